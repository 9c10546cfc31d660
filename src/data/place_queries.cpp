/*
 * Reads and writes the data places in the system database: the DATAPLACEMAN rows and the slot rows
 * of each place in DATALIST_EX. The first time the table is read empty, it is seeded with
 * kDataPlaceRows rows built from the system data folder. Each function takes the system
 * transaction through Def() and wraps its statements in one TOwnTransaction. That way seeding and
 * reading commit together, and WriteDataPlaces commits only after every changed row is applied.
 * StandardPlaceName and SeedDataPlaceRows touch no database; they build the rows that
 * ReadDataPlaces inserts.
 */
#include "data/place_queries.h"

#include <cstdio>

#include "data/data_module.h"
#include "util/sjis.h"

namespace ruvato::data {

namespace {

TIBTransaction& Def() {
    return DM().IBTransactionDEF();
}

// The longest data folder that still names the standard place, in CP932
// bytes: what NAME (VARCHAR(20) in SJIS) holds.
constexpr std::size_t kStandardNameBytes = 40;

// The count is 0 when the cursor yields no row, and ReadDataPlaces then seeds the table.
int CountPlaces() {
    fb::Statement st = Def().Prepare("SELECT COUNT(REC) AS RECCNT FROM DATAPLACEMAN");
    fb::ResultSet rs = st.openCursor(Def().Handle());
    const int count = rs.next() ? rs.getInt("RECCNT") : 0;
    rs.close();
    return count;
}

}  // namespace

std::string StandardPlaceName(std::string_view systemDataFolder) {
    // Counted in CP932 bytes, not UTF-8 bytes, because NAME stores SJIS. Twenty full-width
    // characters are 40 bytes and are kept; 21 are 42 bytes and give kStandardPlaceName. A
    // 40-character ASCII folder is also kept.
    if (util::Cp932Length(systemDataFolder) > kStandardNameBytes) {
        return std::string(kStandardPlaceName);
    }
    return std::string(systemDataFolder);
}

std::vector<TDataPlaceRow> SeedDataPlaceRows(std::string_view systemDataFolder) {
    std::vector<TDataPlaceRow> rows;
    rows.reserve(kDataPlaceRows);
    for (int rec = 0; rec < kDataPlaceRows; ++rec) {
        TDataPlaceRow row;
        row.Rec = rec;
        row.OrderKbn = rec + 1;
        if (rec == 0) {
            // Only row 0 gets a name and the bare folder as PATH; rows 1 to 99 keep an empty Name,
            // which marks them free.
            row.Name = StandardPlaceName(systemDataFolder);
            row.Path = std::string(systemDataFolder);
        } else {
            char number[12];
            // %.2d pads to at least two digits: rec 7 gives "07", so folder "/data" yields
            // "/data07", and rec 42 gives "42". Twelve bytes hold any int.
            std::snprintf(number, sizeof number, "%.2d", rec);
            row.Path = std::string(systemDataFolder) + number;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<TDataPlaceRow> ReadDataPlaces(bool namedOnly, std::string_view systemDataFolder) {
    TOwnTransaction own(Def());
    // Seeding runs inside the same transaction as the read below, so the read sees the new rows
    // and both commit at once.
    if (CountPlaces() == 0) {
        fb::Statement ins = Def().Prepare(
            "INSERT INTO DATAPLACEMAN(REC,ORDERKBN,NAME,PATH)\n"
            "VALUES(:REC,:ORDERKBN,:NAME,:PATH)");
        // The insert is prepared once and rebound for each seed row.
        for (const TDataPlaceRow& row : SeedDataPlaceRows(systemDataFolder)) {
            ins.setInt("REC", row.Rec);
            ins.setInt("ORDERKBN", row.OrderKbn);
            ins.setString("NAME", row.Name);
            ins.setString("PATH", row.Path);
            ins.execute(Def().Handle());
        }
    }
    std::vector<TDataPlaceRow> rows;
    {
        // Free rows (empty NAME) are dropped only when namedOnly is set; both queries sort by
        // ORDERKBN, with REC breaking ties.
        fb::Statement st =
            Def().Prepare(namedOnly ? "SELECT REC,ORDERKBN,NAME,PATH FROM DATAPLACEMAN\n"
                                      "WHERE NAME<>''\n"
                                      "ORDER BY ORDERKBN,REC"
                                    : "SELECT REC,ORDERKBN,NAME,PATH FROM DATAPLACEMAN\n"
                                      "ORDER BY ORDERKBN,REC");
        fb::ResultSet rs = st.openCursor(Def().Handle());
        while (rs.next()) {
            // NAME is read trimmed, PATH exactly as stored.
            rows.push_back(TDataPlaceRow{rs.getInt("REC"), rs.getInt("ORDERKBN"),
                                         rs.getTrimmedString("NAME"), rs.getString("PATH")});
        }
        rs.close();
    }
    own.Commit();
    return rows;
}

std::vector<std::string> ReadDataPlaceFolders(int placeRec) {
    TOwnTransaction own(Def());
    std::vector<std::string> folders;
    {
        fb::Statement st = Def().Prepare(
            "SELECT PASNAME FROM DATALIST_EX\n"
            "WHERE (DATAPLACEREC=:REC)\n"
            "ORDER BY REC");
        st.setInt("REC", placeRec);
        fb::ResultSet rs = st.openCursor(Def().Handle());
        while (rs.next()) {
            // Slots come back in REC order; a place without slots gives an empty list.
            folders.push_back(rs.getString("PASNAME"));
        }
        rs.close();
    }
    own.Commit();
    return folders;
}

void WriteDataPlaces(const std::vector<TDataPlaceWrite>& rows, int slotCount) {
    TOwnTransaction own(Def());
    fb::Statement update = Def().Prepare(
        "UPDATE DATAPLACEMAN SET ORDERKBN=:ORDERKBN,NAME=:NAME\n"
        "WHERE REC=:REC");
    for (const TDataPlaceWrite& row : rows) {
        if (row.Change == TDataPlaceChange::None) {
            continue;
        }
        // ORDERKBN and NAME are written alike for Created, Changed and Deleted rows; a
        // DATAPLACEMAN row is only ever updated here, never removed.
        update.setInt("ORDERKBN", row.OrderKbn);
        update.setString("NAME", row.Name);
        update.setInt("REC", row.Rec);
        update.execute(Def().Handle());
        if (row.Change == TDataPlaceChange::Created) {
            fb::Statement slots =
                Def().Prepare("SELECT REC FROM SP_DATALIST_INSERT(:REC,:PATH,:MAXCNT)");
            slots.setInt("REC", row.Rec);
            slots.setString("PATH", row.Path);
            slots.setInt("MAXCNT", slotCount);
            // The procedure makes a slot per row fetched.
            fb::ResultSet rs = slots.openCursor(Def().Handle());
            // Draining the cursor to its end is what creates every slot; stopping early would
            // leave the place with fewer slots.
            while (rs.next()) {
            }
            rs.close();
        } else if (row.Change == TDataPlaceChange::Deleted) {
            // A deleted place loses all its DATALIST_EX slots within the same transaction as its
            // DATAPLACEMAN update.
            fb::Statement del = Def().Prepare(
                "DELETE FROM DATALIST_EX\n"
                "WHERE DATAPLACEREC=:REC");
            del.setInt("REC", row.Rec);
            del.execute(Def().Handle());
        }
    }
    own.Commit();
}

}  // namespace ruvato::data
