// The look-ups of the system database beside the settings tables.
#include "data/system_tables.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "data/data_module.h"
#include "data/report_failure.h"
#include "platform/app_settings.h"
#include "util/ascii.h"
#include "util/era.h"
#include "util/text.h"
#include "util/version.h"

namespace ruvato::data {

// Removes the logged-on operator's LOGONUSERLIST rows in a committed transaction. A failure is
// only reported with the message; the caller gets no result.
void TSystemQueries::DeleteLogonInfo() {
    static constexpr std::string_view kMessage = "ログイン情報の削除に失敗しました。";
    ReportOnFailure("TDM.DeleteLogonInfo", kMessage, [&] {
        TOwnTransaction own(dm_.IBTransactionDEF());
        fb::Statement st =
            dm_.IBTransactionDEF().Prepare("DELETE FROM LOGONUSERLIST WHERE OPCODE=:OPCODE");
        st.setInt("OPCODE", platform::AppSettings().OperatorCode);
        st.execute(dm_.IBTransactionDEF().Handle());
        own.Commit();
    });
}

// Keeps the highest MAJOR, MINOR1, MINOR2 row of VERSION, which the descending sort puts first. An
// empty table or any exception leaves version_ default-constructed.
void TSystemQueries::GetSystemDbVersion() {
    try {
        TOwnTransaction own(dm_.IBTransactionDEF());
        fb::Statement st = dm_.IBTransactionDEF().Prepare(
            "SELECT MAJOR,MINOR1,MINOR2 FROM VERSION\n"
            "ORDER BY MAJOR DESC,MINOR1 DESC,MINOR2 DESC");
        fb::ResultSet rs = st.openCursor(dm_.IBTransactionDEF().Handle());
        TSystemDbVersion v;
        if (rs.next()) {
            v.Major = rs.getInt("MAJOR");
            v.Minor1 = rs.getInt("MINOR1");
            v.Minor2 = rs.getInt("MINOR2");
        }
        rs.close();
        own.Commit();
        version_ = v;
    } catch (...) {
        version_ = TSystemDbVersion{};
    }
}

// Builds the era table from GENGO, largest YEAROFFSET first, and hands it to util. When no row
// could be read, util's default eras are loaded instead.
void TSystemQueries::LoadGengoTable() {
    std::vector<util::TGengoRec> eras;
    std::optional<TOwnTransaction> own;
    try {
        own.emplace(dm_.IBTransactionDEF());
        {
            fb::Statement count =
                dm_.IBTransactionDEF().Prepare("SELECT COUNT(*) AS RECCNT FROM GENGO");
            fb::ResultSet rs = count.openCursor(dm_.IBTransactionDEF().Handle());
            if (rs.next()) {
                // The count only sizes the reservation; max keeps a negative value from reaching
                // reserve.
                eras.reserve(static_cast<std::size_t>(std::max(0, rs.getInt("RECCNT"))));
            }
        }
        fb::Statement st = dm_.IBTransactionDEF().Prepare(
            "SELECT GNAME,GSIGN,STARTDATE,YEAROFFSET FROM GENGO\n"
            "ORDER BY YEAROFFSET DESC");
        fb::ResultSet rs = st.openCursor(dm_.IBTransactionDEF().Handle());
        while (rs.next()) {
            util::TGengoRec era;
            era.name = rs.getTrimmedString("GNAME");
            era.sign = rs.getTrimmedString("GSIGN");
            era.startDate = rs.getDate("STARTDATE");
            era.yearOffset = rs.getInt("YEAROFFSET");
            eras.push_back(std::move(era));
        }
    } catch (...) {
        // The loading ends silently; what was read so far stands.
    }
    // The commit is attempted whenever the transaction was started, even after a read failed.
    if (own) {
        try {
            own->Commit();
        } catch (...) {
            // Read-only work: nothing to keep.
        }
    }
    if (eras.empty()) {
        util::LoadDefaultEras();
    } else {
        util::SetEraTable(std::move(eras));
    }
}

namespace {

// A local dataset folder names its place: ".../DATA/<rec>/<sub>" (or CB_DATA).
TDataListPos DataListPosOfLocalFolder(const std::string& folder) {
    TDataListPos pos;
    // Spaces are removed before splitting on '/', and the last part runs to the end of the text:
    // "C:/APP/data/12/3" gives Rec 12 and Sub 3.
    const std::string path = util::RemoveSpaces(folder);
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto sep = path.find('/', start);
        parts.push_back(path.substr(start, sep == std::string::npos ? sep : sep - start));
        if (sep == std::string::npos) {
            break;
        }
        start = sep + 1;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string upper = util::AsciiUpper(parts[i]);
        // Only the first DATA or CB_DATA part counts, in any ASCII case; a missing or non-numeric
        // part after it leaves that field 0.
        if (upper == "DATA" || upper == "CB_DATA") {
            if (i + 1 < parts.size()) {
                pos.Rec = util::ToIntDef(parts[i + 1], 0);
            }
            if (i + 2 < parts.size()) {
                pos.Sub = util::ToIntDef(parts[i + 2], 0);
            }
            break;
        }
    }
    return pos;
}

}  // namespace

// An empty folder gives a default position, and a local place reads the position from the path.
// Other places look up REC by the operator's base group and the folder in ASCII upper case, which
// leaves Sub as constructed.
TDataListPos TSystemQueries::FindDataListRec(const std::string& folder) {
    TDataListPos pos;
    if (folder.empty()) {
        return pos;
    }
    const auto& app = platform::AppSettings();
    if (app.PlaceKind == platform::kPlaceLocal) {
        return DataListPosOfLocalFolder(folder);
    }
    std::optional<TOwnTransaction> own;
    try {
        own.emplace(dm_.IBTransactionDEF());
        fb::Statement st = dm_.IBTransactionDEF().Prepare(
            "SELECT REC FROM DATALIST\n"
            "WHERE (GROUPID=:GROUPID) AND (UPPER(PASNAME)=:PASNAME)");
        st.setInt("GROUPID", app.OperatorBase);
        st.setString("PASNAME", util::AsciiUpper(folder));
        fb::ResultSet rs = st.openCursor(dm_.IBTransactionDEF().Handle());
        // When several rows match, the last REC read wins.
        while (rs.next()) {
            pos.Rec = rs.getInt("REC");
        }
    } catch (...) {
        // Not found: the caller goes on without a catalogue row.
    }
    if (own) {
        try {
            own->Commit();
        } catch (...) {
        }
    }
    return pos;
}

// Decides whether the operator's job level may run processName. A level with no JOBCONTROL2 rows
// allows everything. Otherwise a row for the process must exist, and when option is given, its
// PROC_OPTION must contain option. A failure is reported and gives false.
bool TSystemQueries::SetJobControl(const std::string& processName, const std::string& option) {
    static constexpr std::string_view kMessage = "メニュー制御情報の取得に失敗しました。";
    // Medical mode moves to a separate range of levels, so level 3 becomes 1003.
    const int level = LogonOperator().OperatorJobLevel + (CompanyInfo().MedicalMode ? 1000 : 0);
    return ReportOnFailure("TDM.SetJobControl", kMessage, false, [&] {
        TOwnTransaction own(dm_.IBTransactionDEF());
        int rows = 0;
        {
            fb::Statement count = dm_.IBTransactionDEF().Prepare(
                "SELECT COUNT(PROC_ID) AS REC_CNT FROM JOBCONTROL2\n"
                "WHERE LEVELNO=:LEVELNO");
            count.setInt("LEVELNO", level);
            fb::ResultSet rs = count.openCursor(dm_.IBTransactionDEF().Handle());
            if (rs.next()) {
                rows = rs.getInt("REC_CNT");
                rs.close();
            }
        }
        bool allowed = true;
        if (rows > 0) {
            std::string sql =
                "SELECT PROC_ID,PROC_OPTION FROM JOBCONTROL2\n"
                "WHERE (LEVELNO=:LEVELNO) AND (PROC_ID=:PROC_ID)";
            if (!option.empty()) {
                sql += "\nAND (PROC_OPTION LIKE :PROC_OPTION)";
            }
            fb::Statement st = dm_.IBTransactionDEF().Prepare(sql);
            st.setInt("LEVELNO", level);
            st.setString("PROC_ID", processName);
            if (!option.empty()) {
                // The option "A" becomes the pattern "%A%", which matches any PROC_OPTION
                // containing it.
                st.setString("PROC_OPTION", "%" + option + "%");
            }
            fb::ResultSet rs = st.openCursor(dm_.IBTransactionDEF().Handle());
            allowed = rs.next();
            if (allowed) {
                rs.close();
            }
        }
        own.Commit();
        return allowed;
    });
}

}  // namespace ruvato::data
