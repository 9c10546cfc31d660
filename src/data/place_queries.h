#pragma once
// The statements of the data places (DATAPLACEMAN and the slots of a place in
// DATALIST_EX) on the system database. Every function runs in
// DM().IBTransactionDEF(), starts it only when none is active and finishes only
// what it started; a Firebird error passes to the caller (fb::Error) after the
// own transaction was rolled back. Values are always bound, never formatted in.
#include <string>
#include <string_view>
#include <vector>

namespace ruvato::data {

// Number of rows DATAPLACEMAN is seeded with (REC 0 to 99).
inline constexpr int kDataPlaceRows = 100;
// The name of the standard place when the data folder is too long to be one.
inline constexpr std::string_view kStandardPlaceName = "標準の場所";

// One row of DATAPLACEMAN; NAME empty means the row is free.
struct TDataPlaceRow {
    int Rec = 0;
    int OrderKbn = 0;
    std::string Name;
    std::string Path;
    bool operator==(const TDataPlaceRow&) const = default;
};

// The name of row 0 for a system data folder: the folder itself, or
// kStandardPlaceName when it is longer than 40 bytes (CP932).
std::string StandardPlaceName(std::string_view systemDataFolder);
// The 100 seed rows: REC 0 to 99, ORDERKBN REC + 1; row 0 named by
// StandardPlaceName with the folder as PATH, the others free with PATH the
// folder followed directly by the two-digit row number.
std::vector<TDataPlaceRow> SeedDataPlaceRows(std::string_view systemDataFolder);

// Seeds DATAPLACEMAN when it has no row, then reads the rows (only the named
// ones when `namedOnly`) ordered by ORDERKBN, REC. One transaction for both.
std::vector<TDataPlaceRow> ReadDataPlaces(bool namedOnly, std::string_view systemDataFolder);

// PASNAME of every slot of a place, by slot number.
std::vector<std::string> ReadDataPlaceFolders(int placeRec);

// What happened to a row since it was read.
enum class TDataPlaceChange : int { None = 0, Created = 1, Changed = 2, Deleted = 9 };

struct TDataPlaceWrite {
    int Rec = 0;
    TDataPlaceChange Change = TDataPlaceChange::None;
    int OrderKbn = 0;
    std::string Name;
    std::string Path;
};

// Writes ORDERKBN and NAME of every changed row; a created row also gets its
// slots (SP_DATALIST_INSERT up to `slotCount`, fetched to the end), a deleted
// row loses them. Rows with Change None are skipped. All or nothing.
void WriteDataPlaces(const std::vector<TDataPlaceWrite>& rows, int slotCount);

}  // namespace ruvato::data
