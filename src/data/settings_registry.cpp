// The settings tables: ACCREG and ACCREG_BLOB_BINARY in the dataset database,
// SYSREG, SYSTEMINI and STYLECOLOR in the system database (SYSDEF: settings_sysdef.cpp).
#include <stdlib.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "data/data_module.h"
#include "data/db_error.h"
#include "data/report_failure.h"
#include "platform/app_settings.h"
#include "platform/folders.h"
#include "util/era.h"
#include "util/ini_file.h"
#include "util/sjis.h"
#include "util/text.h"

namespace ruvato::data {

namespace detail {

// Text as a list of lines saves it: every line ends with CR LF.
std::string AsLines(std::string_view text) {
    // Splits on CR, LF or a CR LF pair and ends each line with CR LF. "a\nb" gives "a\r\nb\r\n",
    // "a\r\n" stays "a\r\n", "a\n\nb" keeps its empty line, and empty text stays empty.
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        out.append(text.substr(start, end - start));
        out += "\r\n";
        // A CR LF pair counts as one break; without this step it would add an empty line.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n') {
            ++end;
        }
        start = end + 1;
    }
    return out;
}

}  // namespace detail

namespace {

// The typed-value rows of ACCREG and SYSREG are written in one statement; an
// existing row keeps its stored type, only a new row takes the given one.
struct TTypedValueWrite {
    // The statement, the names of its type and text parameters, and the table whose encoding rules
    // apply.
    std::string_view sql;
    std::string_view typeParam;
    std::string_view textParam;
    RegTable table;
};
// COALESCE takes the stored ATYPE when the (AGROUP, ACODE) row exists and :ATYPE only for a new
// row.
constexpr TTypedValueWrite kAccRegWrite = {
    "UPDATE OR INSERT INTO ACCREG(AGROUP,ACODE,ATYPE,ATEXT)\n"
    "VALUES(:AGROUP,:ACODE,COALESCE((SELECT ATYPE FROM ACCREG\n"
    "WHERE AGROUP=:AGROUP AND ACODE=:ACODE),:ATYPE),:ATEXT)\n"
    "MATCHING (AGROUP,ACODE)",
    "ATYPE", "ATEXT", RegTable::AccReg};
// The same rule for SYSREG, keyed by (OPCODE, SCODE).
constexpr TTypedValueWrite kSysRegWrite = {
    "UPDATE OR INSERT INTO SYSREG(OPCODE,SCODE,STYPE,STEXT)\n"
    "VALUES(:OPCODE,:SCODE,COALESCE((SELECT STYPE FROM SYSREG\n"
    "WHERE OPCODE=:OPCODE AND SCODE=:SCODE),:STYPE),:STEXT)\n"
    "MATCHING (OPCODE,SCODE)",
    "STYPE", "STEXT", RegTable::SysReg};

// A value that its type cannot encode is stored as NULL.
template <class BindKey>
void WriteTypedValue(TIBTransaction& tra, const TTypedValueWrite& table, std::string_view type,
                     const TRegValue& value, BindKey&& bindKey) {
    // Starts a transaction only when tra is not already active, so a caller can group several
    // writes into one commit.
    TOwnTransaction own(tra);
    fb::Statement st = tra.Prepare(table.sql);
    bindKey(st);
    st.setString(table.typeParam, type);
    std::string text;
    // The text is encoded by the given type even where the row keeps a different stored type; when
    // EncodeRegValue fails, the text parameter stays unbound.
    if (EncodeRegValue(value, type, table.table, text)) {
        st.setString(table.textParam, text);
    }
    st.execute(tra.Handle());
    own.Commit();
}

}  // namespace

// OperatorBase times 10000 plus 9999: OperatorBase 3 gives 39999.
int PlaceWideOperatorCode() {
    return platform::AppSettings().OperatorBase * 10000 + 9999;
}

// --- ACCREG

// --- SYSREG

// --- SYSTEMINI

// --- SYSDEF

TRegValue TSettingsTables::ReadAccReg(const std::string& group, const std::string& code,
                                      std::string_view type, const std::string& defaultText) {
    // The read and the insert of a missing row share one transaction, so the default is stored and
    // committed together with the read.
    TOwnTransaction own(dm_.IBTransactionDAT());
    std::string stored;
    bool found = false;
    {
        fb::Statement st = dm_.IBTransactionDAT().Prepare(
            "SELECT ATYPE,ATEXT FROM ACCREG WHERE AGROUP=:AGROUP AND ACODE=:ACODE ");
        st.setString("AGROUP", group);
        st.setString("ACODE", code);
        fb::ResultSet rs = st.openCursor(dm_.IBTransactionDAT().Handle());
        // Only the first matching row is used; the value is decoded by the requested type, not by
        // the fetched ATYPE.
        if (rs.next()) {
            found = true;
            stored = rs.getString("ATEXT");
        }
    }
    // A missing value is created with the requested type and the default text, and that default is
    // what gets decoded, so a later read finds the row.
    if (!found) {
        stored = defaultText;
        fb::Statement ins = dm_.IBTransactionDAT().Prepare(
            "INSERT INTO ACCREG(AGROUP,ACODE,ATYPE,ATEXT) VALUES(:AGROUP,:ACODE,:ATYPE,:ATEXT)");
        ins.setString("AGROUP", group);
        ins.setString("ACODE", code);
        ins.setString("ATYPE", type);
        ins.setString("ATEXT", defaultText);
        ins.execute(dm_.IBTransactionDAT().Handle());
    }
    own.Commit();
    return DecodeRegValue(stored, type, RegTable::AccReg);
}

void TSettingsTables::WriteAccReg(const std::string& group, const std::string& code,
                                  std::string_view type, const TRegValue& value) {
    // Binds the key for kAccRegWrite; an existing row keeps its stored type.
    WriteTypedValue(dm_.IBTransactionDAT(), kAccRegWrite, type, value, [&](fb::Statement& st) {
        st.setString("AGROUP", group);
        st.setString("ACODE", code);
    });
}

// Deleting an absent key is not an error; the statement simply removes no row.
void TSettingsTables::DeleteAccReg(const std::string& group, const std::string& code) {
    TOwnTransaction own(dm_.IBTransactionDAT());
    fb::Statement st = dm_.IBTransactionDAT().Prepare(
        "DELETE FROM ACCREG\n"
        "WHERE (AGROUP=:AGROUP) AND (ACODE=:ACODE)");
    st.setString("AGROUP", group);
    st.setString("ACODE", code);
    st.execute(dm_.IBTransactionDAT().Handle());
    own.Commit();
}

std::optional<std::string> TSettingsTables::ReadAccRegBlob(const std::string& group,
                                                           const std::string& key,
                                                           std::string_view /*type*/) {
    // The stored FTYPE decides the result: a memo comes back as text, a picture as the path of a
    // file holding its bytes, and any other type or a missing row as nullopt.
    TOwnTransaction own(dm_.IBTransactionDAT());
    std::string ftype;
    std::string bytes;
    bool found = false;
    {
        fb::Statement st = dm_.IBTransactionDAT().Prepare(
            "SELECT FGROUP,FKEY,FTYPE,FVALUE FROM ACCREG_BLOB_BINARY\n"
            "WHERE FGROUP=:FGROUP AND FKEY=:FKEY");
        st.setString("FGROUP", group);
        st.setString("FKEY", key);
        fb::ResultSet rs = st.openCursor(dm_.IBTransactionDAT().Handle());
        if (rs.next()) {
            found = true;
            ftype = rs.getTrimmedString("FTYPE");
            bytes = rs.getBlob("FVALUE");
        }
    }
    // Commits before any file work, so no transaction stays open while the picture is written.
    own.Commit();
    if (!found) {
        return std::nullopt;
    }
    if (ftype == "メモ") {
        // Memo bytes are CP932; they are converted to UTF-8 and given CR LF line ends.
        return detail::AsLines(util::FromCp932(bytes));
    }
    std::string extension;
    if (ftype == "画像" || ftype == "BMP") {
        extension = ".bmp";
    } else if (ftype == "JPG") {
        extension = ".jpg";
    } else {
        return std::nullopt;
    }
    // Pictures go to a private folder of this run with a unique name, never to a
    // fixed name in a shared folder.
    if (scratchFolder_.empty()) {
        // The folder is made once per object and then reused. The first choice is a mkdtemp folder
        // under the configured scratch folder, then the platform's private temp folder; if both
        // fail, an exception is thrown.
        const std::string base = platform::AppSettings().ScratchFolder;
        std::error_code ec;
        if (!base.empty() && std::filesystem::is_directory(base, ec)) {
            std::string pattern = base + "/ruvato-accreg-XXXXXX";
            if (::mkdtemp(pattern.data()) != nullptr) {
                scratchFolder_ = pattern;
            }
        }
        if (scratchFolder_.empty()) {
            scratchFolder_ = platform::MakePrivateTempFolder("accreg");
        }
        if (scratchFolder_.empty()) {
            throw std::runtime_error("no temporary folder for the picture");
        }
    }
    // serial tells apart pictures written within the same second, since the stamp resolves only to
    // the second.
    static unsigned serial = 0;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &tm);
    const std::string path =
        scratchFolder_ + "/accreg-" + stamp + "-" + std::to_string(++serial) + extension;
    std::string error;
    // The file is readable and writable by its owner only; a write failure is thrown, not reported
    // here.
    if (!util::WriteFileAtomically(
            path, bytes, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
            &error)) {
        throw std::runtime_error(error);
    }
    return path;
}

void TSettingsTables::WriteAccRegBlob(const std::string& group, const std::string& key,
                                      std::string_view type, const std::string& value) {
    // For picture types, value is a file path whose bytes are stored. A memo's text is given CR LF
    // line ends and stored as CP932. Any other type stores FTYPE with FVALUE unbound.
    std::optional<std::string> blob;
    if (type == "画像" || type == "BMP" || type == "JPG") {
        // The file is read before the transaction starts, so an unreadable file throws without
        // touching the database.
        blob = util::ReadWholeFile(value);
        if (!blob) {
            throw std::runtime_error("cannot read " + value);
        }
    } else if (type == "メモ") {
        blob = util::ToCp932(detail::AsLines(value));
    }
    TOwnTransaction own(dm_.IBTransactionDAT());
    fb::Statement st = dm_.IBTransactionDAT().Prepare(
        "UPDATE OR INSERT INTO ACCREG_BLOB_BINARY(FGROUP,FKEY,FTYPE,FVALUE)\n"
        "VALUES(:FGROUP,:FKEY,:FTYPE,:FVALUE)\n"
        "MATCHING (FGROUP,FKEY)");
    st.setString("FGROUP", group);
    st.setString("FKEY", key);
    st.setString("FTYPE", type);
    if (blob) {
        st.setBlob("FVALUE", *blob);
    }
    st.execute(dm_.IBTransactionDAT().Handle());
    own.Commit();
}

std::optional<TRegValue> TSettingsTables::funcGetSysReg(const std::string& name,
                                                        std::string_view type, int operatorCode,
                                                        const std::string& defaultText) {
    static constexpr std::string_view kMessage = "システム共通変数の取得に失敗しました。";
    // After ReportOnFailure has shown an error the result is nullopt, so callers can tell a
    // failure from a stored value.
    return ReportOnFailure("TDM.funcGetSysReg", kMessage, std::optional<TRegValue>(), [&] {
        TOwnTransaction own(dm_.IBTransactionDEF());
        std::string stored;
        bool found = false;
        {
            fb::Statement st = dm_.IBTransactionDEF().Prepare(
                "SELECT STEXT FROM SYSREG WHERE OPCODE=:OPCODE AND SCODE=:SCODE ");
            st.setInt("OPCODE", operatorCode);
            st.setString("SCODE", name);
            fb::ResultSet rs = st.openCursor(dm_.IBTransactionDEF().Handle());
            if (rs.next()) {
                found = true;
                stored = rs.getString("STEXT");
            }
        }
        // A missing name is inserted for this operator code with the requested type and the
        // default text, which is then decoded as if it had been read.
        if (!found) {
            fb::Statement ins = dm_.IBTransactionDEF().Prepare(
                "INSERT INTO SYSREG(OPCODE,SCODE,STYPE,STEXT) VALUES(:OPCODE,:SCODE,:STYPE,:STEXT "
                ")");
            ins.setInt("OPCODE", operatorCode);
            ins.setString("SCODE", name);
            ins.setString("STYPE", type);
            ins.setString("STEXT", defaultText);
            ins.execute(dm_.IBTransactionDEF().Handle());
            stored = defaultText;
        }
        own.Commit();
        return DecodeRegValue(stored, type, RegTable::SysReg);
    });
}

std::optional<TRegValue> TSettingsTables::funcGetSysReg(const std::string& name,
                                                        std::string_view type,
                                                        const std::string& defaultText) {
    // Uses the operator code from the application settings.
    return funcGetSysReg(name, type, platform::AppSettings().OperatorCode, defaultText);
}

bool TSettingsTables::funcPutSysReg(const std::string& name, std::string_view type,
                                    int operatorCode, const TRegValue& value) {
    static constexpr std::string_view kMessage = "システム共通変数の保存に失敗しました。";
    // Answers true after the write commits, and false once ReportOnFailure has shown the error.
    return ReportOnFailure("TDM.funcPutSysReg", kMessage, false, [&] {
        WriteTypedValue(dm_.IBTransactionDEF(), kSysRegWrite, type, value, [&](fb::Statement& st) {
            st.setInt("OPCODE", operatorCode);
            st.setString("SCODE", name);
        });
        return true;
    });
}

bool TSettingsTables::funcPutSysReg(const std::string& name, std::string_view type,
                                    const TRegValue& value) {
    return funcPutSysReg(name, type, platform::AppSettings().OperatorCode, value);
}

bool TSettingsTables::GetSysIni(TSysIniRec& rec) {
    // Everything but REC is cleared first, so rec holds zeros and an empty SSTR whenever this
    // answers false.
    const int row = rec.REC;
    rec = TSysIniRec{};
    rec.REC = row;
    // Held in an optional so the catch blocks can tell whether the own transaction exists and
    // started, and can end it early.
    std::optional<TOwnTransaction> own;
    try {
        own.emplace(dm_.IBTransactionDEF());
        fb::Statement st = dm_.IBTransactionDEF().Prepare(
            "SELECT RESERVE1,RESERVE2,RESERVE3,RESERVE4,RESERVE5,SSTR FROM SYSTEMINI\n"
            "WHERE REC=:REC");
        st.setInt("REC", row);
        fb::ResultSet rs = st.openCursor(dm_.IBTransactionDEF().Handle());
        int rows = 0;
        TSysIniRec first;
        first.REC = row;
        // Every row is fetched so they can be counted; only the first row's values are kept.
        while (rs.next()) {
            if (++rows == 1) {
                for (int i = 0; i < 5; ++i) {
                    first.RESERVE[static_cast<std::size_t>(i)] =
                        rs.getInt("RESERVE" + std::to_string(i + 1));
                }
                first.SSTR = rs.getString("SSTR");
            }
        }
        own->Commit();
        // Exactly one row is required: none or several answer false and leave rec cleared.
        if (rows == 1) {
            rec = first;
            return true;
        }
        return false;
    } catch (const fb::Error& e) {
        // own is also empty when creating it threw; that error is rethrown too.
        if (!own || !own->Started()) {
            throw;  // inside a caller's transaction: the caller handles it
        }
        // The own transaction is ended before the report, so it does not stay open while the
        // message is shown.
        own.reset();
        ReportDatabaseError(e, "TDM.GetSysIni",
                            "システム情報の取得に失敗しました。\rアプリケーションを終了します。",
                            true);
    } catch (const std::exception& e) {
        if (!own || !own->Started()) {
            throw;
        }
        own.reset();
        ShowErrorWithDetail("システム情報の取得に失敗しました。\rアプリケーションを終了します。",
                            e.what());
    }
    return false;
}

bool TSettingsTables::SetSysIni(const TSysIniRec& rec) {
    static constexpr std::string_view kMessage =
        "システム情報の書き込みに失敗しました。\r現在のシステム設定は保存されません。";
    return ReportOnFailure("TDM.SetSysIni", kMessage, false, [&] {
        TOwnTransaction own(dm_.IBTransactionDEF());
        // REC is not unique: every row of the number is updated, as a plain UPDATE would.
        fb::Statement st = dm_.IBTransactionDEF().Prepare(
            "UPDATE OR INSERT INTO "
            "SYSTEMINI(REC,RESERVE1,RESERVE2,RESERVE3,RESERVE4,RESERVE5,SSTR)\n"
            "VALUES(:REC,:RESERVE1,:RESERVE2,:RESERVE3,:RESERVE4,:RESERVE5,:SSTR)\n"
            "MATCHING (REC)");
        st.setInt("REC", rec.REC);
        for (int i = 0; i < 5; ++i) {
            // Binds parameters RESERVE1 to RESERVE5 from RESERVE[0] to RESERVE[4].
            st.setInt("RESERVE" + std::to_string(i + 1), rec.RESERVE[static_cast<std::size_t>(i)]);
        }
        st.setString("SSTR", rec.SSTR);
        st.execute(dm_.IBTransactionDEF().Handle());
        own.Commit();
        return true;
    });
}

bool TSettingsTables::GetStyleColor(const std::string& styleName, TStyleColor& color) {
    static constexpr std::string_view kMessage = "印刷スタイルの色情報の取得に失敗しました。";
    return ReportOnFailure("TDM.GetStyleColor", kMessage, false, [&] {
        TOwnTransaction own(dm_.IBTransactionDEF());
        fb::Statement st = dm_.IBTransactionDEF().Prepare(
            "SELECT LINECOLOR1,LINECOLOR2,LINECOLOR3,LINECOLOR4,LINECOLOR5,NETCOLOR1,NETCOLOR2,"
            "SSTR FROM STYLECOLOR\n"
            "WHERE OPCODE=:OPCODE AND STYLENAME=:STYLENAME");
        // Keyed by the current operator's code and the style name.
        st.setInt("OPCODE", platform::AppSettings().OperatorCode);
        st.setString("STYLENAME", styleName);
        fb::ResultSet rs = st.openCursor(dm_.IBTransactionDEF().Handle());
        bool found = false;
        if (rs.next()) {
            found = true;
            // Filled in a temporary and moved out only after every column was read, so color is
            // untouched when the row is missing or a read throws.
            TStyleColor read;
            static constexpr std::array<std::string_view, 5> kLines = {
                "LINECOLOR1", "LINECOLOR2", "LINECOLOR3", "LINECOLOR4", "LINECOLOR5"};
            for (std::size_t i = 0; i < kLines.size(); ++i) {
                read.LineColor[i] = rs.getInt(kLines[i]);
            }
            read.NetColor[0] = rs.getInt("NETCOLOR1");
            read.NetColor[1] = rs.getInt("NETCOLOR2");
            read.Sstr = rs.getTrimmedString("SSTR");
            rs.close();
            own.Commit();
            color = std::move(read);
        } else {
            own.Commit();
        }
        // Answers false for a missing style without any message, and also false after a reported
        // error.
        return found;
    });
}

bool TSettingsTables::PutStyleColor(const std::string& styleName, const TStyleColor& color) {
    static constexpr std::string_view kMessage = "印刷スタイルの色情報の更新に失敗しました。";
    return ReportOnFailure("TDM.PutStyleColor", kMessage, false, [&] {
        // The row is keyed by the current operator code: an existing (OPCODE, STYLENAME) row is
        // updated, otherwise one is inserted.
        const int opcode = platform::AppSettings().OperatorCode;
        TOwnTransaction own(dm_.IBTransactionDEF());
        fb::Statement st = dm_.IBTransactionDEF().Prepare(
            "UPDATE OR INSERT INTO STYLECOLOR (OPCODE,STYLENAME,LINECOLOR1,LINECOLOR2,LINECOLOR3,"
            "LINECOLOR4,LINECOLOR5,NETCOLOR1,NETCOLOR2,SSTR)\n"
            "VALUES (:OPCODE,:STYLENAME,:LINECOLOR1,:LINECOLOR2,:LINECOLOR3,"
            ":LINECOLOR4,:LINECOLOR5,:NETCOLOR1,:NETCOLOR2,:SSTR)\n"
            "MATCHING (OPCODE,STYLENAME)");
        st.setInt("OPCODE", opcode);
        st.setString("STYLENAME", styleName);
        static constexpr std::array<std::string_view, 5> kLines = {
            "LINECOLOR1", "LINECOLOR2", "LINECOLOR3", "LINECOLOR4", "LINECOLOR5"};
        for (std::size_t i = 0; i < kLines.size(); ++i) {
            st.setInt(kLines[i], color.LineColor[i]);
        }
        st.setInt("NETCOLOR1", color.NetColor[0]);
        st.setInt("NETCOLOR2", color.NetColor[1]);
        st.setString("SSTR", color.Sstr);
        st.execute(dm_.IBTransactionDEF().Handle());
        own.Commit();
        return true;
    });
}

}  // namespace ruvato::data
