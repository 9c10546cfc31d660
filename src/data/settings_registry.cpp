// The settings tables: ACCREG and ACCREG_BLOB_BINARY in the dataset database,
// SYSREG, SYSDEF and SYSTEMINI in the system database.
#include <stdlib.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "data/data_module.h"
#include "data/db_error.h"
#include "platform/app_settings.h"
#include "platform/folders.h"
#include "util/era.h"
#include "util/ini_file.h"
#include "util/sjis.h"
#include "util/text.h"

namespace ruvato::data {

namespace {

bool IsOem() {
    return platform::AppSettings().OemEdition != 0;
}

// Text as a list of lines saves it: every line ends with CR LF.
std::string AsLines(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        out.append(text.substr(start, end - start));
        out += "\r\n";
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n') {
            ++end;
        }
        start = end + 1;
    }
    return out;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string all = AsLines(text);
    std::size_t start = 0;
    while (start < all.size()) {
        const auto end = all.find("\r\n", start);
        lines.push_back(all.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string LineValue(const std::vector<std::string>& lines, std::string_view name) {
    for (const auto& line : lines) {
        const auto eq = line.find('=');
        if (eq != std::string::npos && line.substr(0, eq) == name) {
            return line.substr(eq + 1);
        }
    }
    return {};
}

// One operator value of SYSREG read at logon and written back by fnPutSysDef.
struct TOperatorRegDef {
    std::string_view name;
    std::string_view type;
    std::string_view defaultStandard;
    std::string_view defaultOem;
    bool oemOnly;
};

constexpr TOperatorRegDef kOperatorRegs[] = {
    {"次項目移動区分", kRegInteger, "1", "1", true},
    {"科目コード桁数", kRegInteger, "0", "0", true},
    {"補助コード桁数", kRegInteger, "0", "0", true},
    {"部門コード桁数", kRegInteger, "1", "1", true},
    {"仕訳日付フォーカス", kRegInteger, "1", "1", true},
    {"元帳１行出力区分", kRegInteger, "0", "0", true},
    {"元帳付箋マーク出力区", kRegInteger, "0", "0", true},
    {"連想辞書抽出条件区分", kRegInteger, "1", "1", true},
    {"元帳最終行残高出力区", kRegInteger, "", "1", false},  // standard: bit 7 of Reserve4
    {"試算表集計出力区分", kRegInteger, "0", "1", false},
    {"元帳タイトル出力区分", kRegInteger, "0", "1", false},
    {"試算表ＢＳ改ページ区", kRegInteger, "1", "0", false},
    {"試算表タイトル出力区", kRegInteger, "0", "1", false},
    {"試算表期間出力区分", kRegInteger, "0", "1", false},
    {"試算表タイトル", kRegText, "試　算　表", "試　算　表", false},
    {"２期試算表タイトル", kRegText, "２期比較試算表", "２期比較試算表", false},
    {"全科目ＢＳタイトル", kRegText, "資産・負債・純資産", "資産・負債・純資産", false},
    {"全科目資産タイトル", kRegText, "資産の部", "資産の部", false},
    {"全科目負債タイトル", kRegText, "負債・純資産の部", "負債・純資産の部", false},
    {"全科目ＰＬタイトル", kRegText, "損益", "損益", false},
    {"定形A4資産タイトル", kRegText, "資産の部", "資産の部", false},
    {"定形A4負債タイトル", kRegText, "負債・純資産の部", "負債・純資産の部", false},
    {"定形A4ＰＬタイトル", kRegText, "損益", "損益", false},
    {"定形A4販売費タイトル", kRegText, "販売費・一般管理費", "販売費・一般管理費", false},
    {"定形A3ＢＳタイトル", kRegText, "資産・負債・純資産", "資産・負債・純資産", false},
    {"定形A3ＰＬタイトル", kRegText, "損益", "損益", false},
    {"サーバのデータの場所", kRegInteger, "0", "0", false},
    {"摘要項目の編集モード", kRegInteger, "0", "0", false},
    {"摘要項目の入力区分", kRegInteger, "0", "0", false},
    {"取引先項目の入力区分", kRegInteger, "0", "0", false},
    {"裏面の罫線印刷区分", kRegInteger, "0", "0", false},
    {"消費税コード印刷区分", kRegInteger, "1", "1", false},
    {"決算書手形相殺区分", kRegInteger, "0", "0", false},
    {"決算書販売費組入区分", kRegInteger, "0", "0", false},
    {"試算表行数調整区分", kRegInteger, "0", "0", false},
    {"連想辞書コード入力区", kRegInteger, "0", "0", false},
    {"連想辞書リスト並び順", kRegInteger, "0", "0", false},
    {"元帳付箋マーク出力区", kRegInteger, "", "", false},  // default: its current value
    {"摘要＿辞書開く区分", kRegInteger, "1", "1", false},
    {"摘要＿連想開く区分", kRegInteger, "0", "0", false},
    {"摘要＿自動開く区分", kRegInteger, "0", "0", false},
    {"摘要＿入力なし区分", kRegInteger, "0", "0", false},
    {"取引先＿辞書開く区分", kRegInteger, "1", "1", false},
    {"取引先＿連想開く区分", kRegInteger, "0", "0", false},
    {"取引先＿自動開く区分", kRegInteger, "0", "0", false},
    {"取引先＿入力なし区分", kRegInteger, "0", "0", false},
    {"試算表製造集計行出区", kRegInteger, "1", "1", false},
};

struct TFirstReg {
    std::string_view name;
    int value;
};
constexpr TFirstReg kFirstRegsStandard[] = {
    {"摘要＿辞書開く区分", 1},   {"摘要＿連想開く区分", 0},   {"摘要＿自動開く区分", 1},
    {"摘要＿入力なし区分", 0},   {"取引先＿辞書開く区分", 1}, {"取引先＿連想開く区分", 0},
    {"取引先＿自動開く区分", 1}, {"取引先＿入力なし区分", 0},
};
constexpr TFirstReg kFirstRegsOem[] = {
    {"次項目移動区分", 1},       {"科目コード桁数", 0},       {"補助コード桁数", 0},
    {"部門コード桁数", 1},       {"仕訳日付フォーカス", 1},   {"元帳最終行残高出力区", 1},
    {"試算表集計出力区分", 1},   {"元帳１行出力区分", 0},     {"元帳付箋マーク出力区", 0},
    {"連想辞書抽出条件区分", 1}, {"摘要＿辞書開く区分", 0},   {"摘要＿連想開く区分", 1},
    {"摘要＿自動開く区分", 1},   {"摘要＿入力なし区分", 0},   {"取引先＿辞書開く区分", 1},
    {"取引先＿連想開く区分", 0}, {"取引先＿自動開く区分", 0}, {"取引先＿入力なし区分", 0},
};

int Bit(int value, int n) {
    return (value >> (n - 1)) & 1;
}

}  // namespace

TOperatorLogon& LogonOperator() {
    static TOperatorLogon logon;
    return logon;
}

TOperatorSettings& OperatorSettings() {
    static TOperatorSettings settings;
    return settings;
}

int PlaceWideOperatorCode() {
    return platform::AppSettings().OperatorBase * 10000 + 9999;
}

// --- ACCREG

TRegValue TDM::ReadAccReg(const std::string& group, const std::string& code, std::string_view type,
                          const std::string& defaultText) {
    TOwnTransaction own(IBTransactionDAT);
    std::string stored;
    bool found = false;
    {
        fb::Statement st = IBTransactionDAT.Prepare(
            "SELECT ATYPE,ATEXT FROM ACCREG WHERE AGROUP=:AGROUP AND ACODE=:ACODE ");
        st.setString("AGROUP", group);
        st.setString("ACODE", code);
        fb::ResultSet rs = st.openCursor(IBTransactionDAT.Handle());
        if (rs.next()) {
            found = true;
            stored = rs.getString("ATEXT");
        }
    }
    if (!found) {
        stored = defaultText;
        fb::Statement ins = IBTransactionDAT.Prepare(
            "INSERT INTO ACCREG(AGROUP,ACODE,ATYPE,ATEXT) VALUES(:AGROUP,:ACODE,:ATYPE,:ATEXT)");
        ins.setString("AGROUP", group);
        ins.setString("ACODE", code);
        ins.setString("ATYPE", type);
        ins.setString("ATEXT", defaultText);
        ins.execute(IBTransactionDAT.Handle());
    }
    own.Commit();
    return DecodeRegValue(stored, type, RegTable::AccReg);
}

void TDM::WriteAccReg(const std::string& group, const std::string& code, std::string_view type,
                      const TRegValue& value) {
    TOwnTransaction own(IBTransactionDAT);
    // An existing row keeps its type: only a new row takes the given one.
    fb::Statement st = IBTransactionDAT.Prepare(
        "UPDATE OR INSERT INTO ACCREG(AGROUP,ACODE,ATYPE,ATEXT)\n"
        "VALUES(:AGROUP,:ACODE,COALESCE((SELECT ATYPE FROM ACCREG\n"
        "WHERE AGROUP=:AGROUP AND ACODE=:ACODE),:ATYPE),:ATEXT)\n"
        "MATCHING (AGROUP,ACODE)");
    st.setString("AGROUP", group);
    st.setString("ACODE", code);
    st.setString("ATYPE", type);
    std::string text;
    if (EncodeRegValue(value, type, RegTable::AccReg, text)) {
        st.setString("ATEXT", text);
    }
    st.execute(IBTransactionDAT.Handle());
    own.Commit();
}

void TDM::DeleteAccReg(const std::string& group, const std::string& code) {
    TOwnTransaction own(IBTransactionDAT);
    fb::Statement st = IBTransactionDAT.Prepare(
        "DELETE FROM ACCREG\n"
        "WHERE (AGROUP=:AGROUP) AND (ACODE=:ACODE)");
    st.setString("AGROUP", group);
    st.setString("ACODE", code);
    st.execute(IBTransactionDAT.Handle());
    own.Commit();
}

std::optional<std::string> TDM::ReadAccRegBlob(const std::string& group, const std::string& key,
                                               std::string_view /*type*/) {
    TOwnTransaction own(IBTransactionDAT);
    std::string ftype;
    std::string bytes;
    bool found = false;
    {
        fb::Statement st = IBTransactionDAT.Prepare(
            "SELECT FGROUP,FKEY,FTYPE,FVALUE FROM ACCREG_BLOB_BINARY\n"
            "WHERE FGROUP=:FGROUP AND FKEY=:FKEY");
        st.setString("FGROUP", group);
        st.setString("FKEY", key);
        fb::ResultSet rs = st.openCursor(IBTransactionDAT.Handle());
        if (rs.next()) {
            found = true;
            ftype = rs.getTrimmedString("FTYPE");
            bytes = rs.getBlob("FVALUE");
        }
    }
    own.Commit();
    if (!found) {
        return std::nullopt;
    }
    if (ftype == "メモ") {
        return AsLines(util::FromCp932(bytes));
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
    static unsigned serial = 0;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &tm);
    const std::string path =
        scratchFolder_ + "/accreg-" + stamp + "-" + std::to_string(++serial) + extension;
    std::string error;
    if (!util::WriteFileAtomically(
            path, bytes, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
            &error)) {
        throw std::runtime_error(error);
    }
    return path;
}

void TDM::WriteAccRegBlob(const std::string& group, const std::string& key, std::string_view type,
                          const std::string& value) {
    std::optional<std::string> blob;
    if (type == "画像" || type == "BMP" || type == "JPG") {
        blob = util::ReadWholeFile(value);
        if (!blob) {
            throw std::runtime_error("cannot read " + value);
        }
    } else if (type == "メモ") {
        blob = util::ToCp932(AsLines(value));
    }
    TOwnTransaction own(IBTransactionDAT);
    fb::Statement st = IBTransactionDAT.Prepare(
        "UPDATE OR INSERT INTO ACCREG_BLOB_BINARY(FGROUP,FKEY,FTYPE,FVALUE)\n"
        "VALUES(:FGROUP,:FKEY,:FTYPE,:FVALUE)\n"
        "MATCHING (FGROUP,FKEY)");
    st.setString("FGROUP", group);
    st.setString("FKEY", key);
    st.setString("FTYPE", type);
    if (blob) {
        st.setBlob("FVALUE", *blob);
    }
    st.execute(IBTransactionDAT.Handle());
    own.Commit();
}

// --- SYSREG

std::optional<TRegValue> TDM::funcGetSysReg(const std::string& name, std::string_view type,
                                            int operatorCode, const std::string& defaultText) {
    static constexpr std::string_view kMessage = "システム共通変数の取得に失敗しました。";
    try {
        TOwnTransaction own(IBTransactionDEF);
        std::string stored;
        bool found = false;
        {
            fb::Statement st = IBTransactionDEF.Prepare(
                "SELECT STEXT FROM SYSREG WHERE OPCODE=:OPCODE AND SCODE=:SCODE ");
            st.setInt("OPCODE", operatorCode);
            st.setString("SCODE", name);
            fb::ResultSet rs = st.openCursor(IBTransactionDEF.Handle());
            if (rs.next()) {
                found = true;
                stored = rs.getString("STEXT");
            }
        }
        if (!found) {
            fb::Statement ins = IBTransactionDEF.Prepare(
                "INSERT INTO SYSREG(OPCODE,SCODE,STYPE,STEXT) VALUES(:OPCODE,:SCODE,:STYPE,:STEXT "
                ")");
            ins.setInt("OPCODE", operatorCode);
            ins.setString("SCODE", name);
            ins.setString("STYPE", type);
            ins.setString("STEXT", defaultText);
            ins.execute(IBTransactionDEF.Handle());
            stored = defaultText;
        }
        own.Commit();
        return DecodeRegValue(stored, type, RegTable::SysReg);
    } catch (const fb::Error& e) {
        ReportDatabaseError(e, "TDM.funcGetSysReg", kMessage, true);
    } catch (const std::exception& e) {
        ShowErrorWithDetail(kMessage, e.what());
    }
    return std::nullopt;
}

std::optional<TRegValue> TDM::funcGetSysReg(const std::string& name, std::string_view type,
                                            const std::string& defaultText) {
    return funcGetSysReg(name, type, platform::AppSettings().OperatorCode, defaultText);
}

bool TDM::funcPutSysReg(const std::string& name, std::string_view type, int operatorCode,
                        const TRegValue& value) {
    static constexpr std::string_view kMessage = "システム共通変数の保存に失敗しました。";
    try {
        TOwnTransaction own(IBTransactionDEF);
        // An existing row keeps its type: only a new row takes the given one.
        fb::Statement st = IBTransactionDEF.Prepare(
            "UPDATE OR INSERT INTO SYSREG(OPCODE,SCODE,STYPE,STEXT)\n"
            "VALUES(:OPCODE,:SCODE,COALESCE((SELECT STYPE FROM SYSREG\n"
            "WHERE OPCODE=:OPCODE AND SCODE=:SCODE),:STYPE),:STEXT)\n"
            "MATCHING (OPCODE,SCODE)");
        st.setInt("OPCODE", operatorCode);
        st.setString("SCODE", name);
        st.setString("STYPE", type);
        std::string text;
        if (EncodeRegValue(value, type, RegTable::SysReg, text)) {
            st.setString("STEXT", text);
        }
        st.execute(IBTransactionDEF.Handle());
        own.Commit();
        return true;
    } catch (const fb::Error& e) {
        ReportDatabaseError(e, "TDM.funcPutSysReg", kMessage, true);
    } catch (const std::exception& e) {
        ShowErrorWithDetail(kMessage, e.what());
    }
    return false;
}

bool TDM::funcPutSysReg(const std::string& name, std::string_view type, const TRegValue& value) {
    return funcPutSysReg(name, type, platform::AppSettings().OperatorCode, value);
}

// --- SYSTEMINI

bool TDM::GetSysIni(TSysIniRec& rec) {
    const int row = rec.REC;
    rec = TSysIniRec{};
    rec.REC = row;
    std::optional<TOwnTransaction> own;
    try {
        own.emplace(IBTransactionDEF);
        fb::Statement st = IBTransactionDEF.Prepare(
            "SELECT RESERVE1,RESERVE2,RESERVE3,RESERVE4,RESERVE5,SSTR FROM SYSTEMINI\n"
            "WHERE REC=:REC");
        st.setInt("REC", row);
        fb::ResultSet rs = st.openCursor(IBTransactionDEF.Handle());
        int rows = 0;
        TSysIniRec first;
        first.REC = row;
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
        if (rows == 1) {
            rec = first;
            return true;
        }
        return false;
    } catch (const fb::Error& e) {
        if (!own || !own->Started()) {
            throw;  // inside a caller's transaction: the caller handles it
        }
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

bool TDM::SetSysIni(const TSysIniRec& rec) {
    static constexpr std::string_view kMessage =
        "システム情報の書き込みに失敗しました。\r現在のシステム設定は保存されません。";
    try {
        TOwnTransaction own(IBTransactionDEF);
        // REC is not unique: every row of the number is updated, as a plain UPDATE would.
        fb::Statement st = IBTransactionDEF.Prepare(
            "UPDATE OR INSERT INTO "
            "SYSTEMINI(REC,RESERVE1,RESERVE2,RESERVE3,RESERVE4,RESERVE5,SSTR)\n"
            "VALUES(:REC,:RESERVE1,:RESERVE2,:RESERVE3,:RESERVE4,:RESERVE5,:SSTR)\n"
            "MATCHING (REC)");
        st.setInt("REC", rec.REC);
        for (int i = 0; i < 5; ++i) {
            st.setInt("RESERVE" + std::to_string(i + 1), rec.RESERVE[static_cast<std::size_t>(i)]);
        }
        st.setString("SSTR", rec.SSTR);
        st.execute(IBTransactionDEF.Handle());
        own.Commit();
        return true;
    } catch (const fb::Error& e) {
        ReportDatabaseError(e, "TDM.SetSysIni", kMessage, true);
    } catch (const std::exception& e) {
        ShowErrorWithDetail(kMessage, e.what());
    }
    return false;
}

// --- SYSDEF

void TDM::InsertSysDefDefaults() {
    const bool oem = IsOem();
    fb::Statement st = IBTransactionDEF.Prepare(
        "INSERT INTO "
        "SYSDEF(OPCODE,SankakuPlus,ColHeaderColor,ColHeaderGradColor1,ColHeaderGradColor2,\n"
        "ClientColor,ClientColor1,ClientColor2,TotalColor,ActiveColor,NetColor1,NetColor2,"
        "PLineColor1,PLineColor2,DICSWITCH,DicTekAuto,DicTorAuto)\n"
        "VALUES(:OPCODE,1,:ColHeaderColor,:ColHeaderGradColor1,:ColHeaderGradColor2,\n"
        ":ClientColor,:ClientColor1,:ClientColor2,:TotalColor,:ActiveColor,:NetColor1,:NetColor2,"
        ":PLineColor1,:PLineColor2,:DICSWITCH,:DicTekAuto,:DicTorAuto)");
    st.setInt("OPCODE", platform::AppSettings().OperatorCode);
    st.setInt("ColHeaderColor", 14408667);
    st.setInt("ColHeaderGradColor1", 16777215);
    st.setInt("ColHeaderGradColor2", 14408667);
    st.setInt("ClientColor", 16777215);
    st.setInt("ClientColor1", 16777215);
    st.setInt("ClientColor2", oem ? 15925230 : 14807295);
    st.setInt("TotalColor", oem ? 14090184 : 9357311);
    st.setInt("ActiveColor", oem ? 32768 : 2386943);
    st.setInt("NetColor1", 14155735);
    st.setInt("NetColor2", 14155735);
    st.setInt("PLineColor1", 30976);
    st.setInt("PLineColor2", 30976);
    st.setInt("DICSWITCH", oem ? 2 : 0);
    st.setInt("DicTekAuto", oem ? 2 : 1);
    st.setInt("DicTorAuto", oem ? 0 : 1);
    st.execute(IBTransactionDEF.Handle());

    for (const auto& r : kFirstRegsStandard) {
        funcPutSysReg(std::string(r.name), kRegInteger, TRegValue::Integer(r.value));
    }
    if (oem) {
        for (const auto& r : kFirstRegsOem) {
            funcPutSysReg(std::string(r.name), kRegInteger, TRegValue::Integer(r.value));
        }
    }
}

void TDM::ReadSysDefRow(fb::ResultSet& rs) {
    TSysDefRow& d = OperatorSettings().SysDef;
    d = TSysDefRow{};
    auto i = [&rs](const char* name) { return rs.getInt(name); };
    d.DataDir = rs.getTrimmedString("DataDir");
    d.PrinterName = rs.getTrimmedString("PrinterName");
    d.MFTop = i("MFTop");
    d.MFLeft = i("MFLeft");
    d.MFWidth = i("MFWidth");
    d.MFHeight = i("MFHeight");
    d.LastMenu = i("LastMenu");
    d.FontName = rs.getTrimmedString("FontName");
    d.FontSize = i("FontSize");
    d.FontStyle = i("FontStyle");
    d.FontCharSet = i("FontCharSet");
    d.FontHeight = i("FontHeight");
    d.GridResize = i("GridResize");
    d.ShowHint = i("ShowHint");
    d.GridMaxRow = i("GridMaxRow");
    d.GridRsiz = i("GridRsiz");
    d.ClientColor = i("ClientColor");
    d.ClientColor1 = i("ClientColor1");
    d.ClientColor2 = i("ClientColor2");
    d.ClientColor3 = i("ClientColor3");
    d.ForeColor = i("ForeColor");
    d.BorderColor = i("BorderColor");
    d.ActiveColor = i("ActiveColor");
    d.ThruBorderColor = i("ThruBorderColor");
    d.ColHeaderColor = i("ColHeaderColor");
    d.FixedTopColor = i("FixedTopColor");
    d.RowHeaderColor = i("RowHeaderColor");
    d.FixedLeftColor = i("FixedLeftColor");
    d.TotalColor = i("TotalColor");
    d.NetColor1 = i("NetColor1");
    d.NetColor2 = i("NetColor2");
    d.PLineColor1 = i("PLineColor1");
    d.PLineColor2 = i("PLineColor2");
    d.PreviewZOOM = i("PreviewZOOM");
    d.PanelColor = i("PanelColor");
    d.PanelBackColor = i("PanelBackColor");
    d.MenuPrintSw = i("MenuPrintSw");
    d.Shouhyou = i("Shouhyou");
    d.HojWait = i("HojWait");
    d.DicSwitch = i("DicSwitch");
    d.DicTekAuto = i("DicTekAuto");
    d.DicTorAuto = i("DicTorAuto");
    d.DicUsednt = i("DicUsednt");
    d.DicType = i("DicType");
    d.DicNum1 = i("DicNum1");
    d.DicNum2 = i("DicNum2");
    d.DicSortType = i("DicSortType");
    d.ColHeaderGradColor1 = i("ColHeaderGradColor1");
    if (d.ColHeaderGradColor1 == 0) {
        d.ColHeaderGradColor1 = 16777215;
    }
    d.ColHeaderGradColor2 = i("ColHeaderGradColor2");
    if (d.ColHeaderGradColor2 == 0) {
        d.ColHeaderGradColor2 = 12303291;
    }
    d.ShowDataSentaku = i("ShowDataSentaku");
    d.ZenkaiDrive = rs.getTrimmedString("ZenkaiDrive");
    d.UserPrint = i("UserPrint");
    d.SwkTotal = i("SwkTotal");
    d.SwkLine = i("SwkLine");
    d.KingakuPlus = i("KingakuPlus");
    d.ZeroPrint = i("ZeroPrint");
    d.SankakuPlus = i("SankakuPlus");
    d.TEK_AUTOUP = i("TEK_AUTOUP");
    d.TOR_AUTOUP = i("TOR_AUTOUP");
    d.Reserve1 = i("Reserve1");
    d.Reserve2 = i("Reserve2");
    d.Reserve3 = i("Reserve3");
    d.Reserve4 = i("Reserve4");
    d.Reserve5 = i("Reserve5");
    d.SSTR = rs.getString("SSTR");

    TOperatorSettings& s = OperatorSettings();
    s.Reserve2Bits = {0, Bit(d.Reserve2, 1), Bit(d.Reserve2, 2)};
    for (int n = 1; n <= 11; ++n) {
        s.Reserve4Bits[static_cast<std::size_t>(n)] = Bit(d.Reserve4, n);
    }
    s.Reserve4ThreeWay = Bit(d.Reserve4, 5) != 0 ? 1 : (Bit(d.Reserve4, 6) != 0 ? 2 : 0);
}

void TDM::LoadOperatorRegValues() {
    TOperatorSettings& s = OperatorSettings();
    const bool oem = IsOem();
    for (const auto& def : kOperatorRegs) {
        if (def.oemOnly && !oem) {
            continue;
        }
        const std::string name(def.name);
        std::string defaultText(oem ? def.defaultOem : def.defaultStandard);
        if (name == "元帳最終行残高出力区" && !oem) {
            defaultText = std::to_string(s.Reserve4Bits[7]);
        } else if (defaultText.empty()) {
            const auto current = s.Reg.find(name);
            defaultText =
                current == s.Reg.end() ? "0" : std::to_string(current->second.AsInteger());
        }
        std::optional<TRegValue> value = funcGetSysReg(name, def.type, defaultText);
        if (value) {
            if (name == "消費税コード印刷区分" && !oem) {
                value = TRegValue::Integer(1);
            }
            s.Reg[name] = *value;
        }
    }
}

void TDM::SaveOperatorRegValues() {
    const TOperatorSettings& s = OperatorSettings();
    const bool oem = IsOem();
    for (const auto& def : kOperatorRegs) {
        if (def.oemOnly && !oem) {
            continue;
        }
        const auto it = s.Reg.find(std::string(def.name));
        if (it != s.Reg.end()) {
            funcPutSysReg(std::string(def.name), def.type, it->second);
        }
    }
}

bool TDM::fnGetSysDef() {
    static constexpr std::string_view kMessage =
        "システム情報の取得に失敗しました。\rアプリケーションを終了します。";
    auto& app = platform::AppSettings();
    TOperatorSettings& s = OperatorSettings();
    try {
        TOwnTransaction own(IBTransactionDEF);
        auto readRow = [&]() {
            fb::Statement st =
                IBTransactionDEF.Prepare("SELECT * FROM SYSDEF WHERE OPCODE=:OPCODE");
            st.setInt("OPCODE", app.OperatorCode);
            fb::ResultSet rs = st.openCursor(IBTransactionDEF.Handle());
            if (!rs.next()) {
                return false;
            }
            ReadSysDefRow(rs);
            return true;
        };
        if (!readRow()) {
            InsertSysDefDefaults();
            if (!readRow()) {
                throw std::runtime_error("SYSDEF row of the operator missing after insert");
            }
        }
        app.DatasetFolder = s.SysDef.DataDir;

        TSysIniRec office;
        office.REC = 10;
        if (GetSysIni(office)) {
            const std::vector<std::string> lines = SplitLines(office.SSTR);
            s.OfficeName = LineValue(lines, "NAME");
            s.OfficeAddress = LineValue(lines, "JYUSHO");
            s.OfficeTel = LineValue(lines, "TEL");
            s.OfficeValues = {office.RESERVE[0], office.RESERVE[1], office.RESERVE[2]};
        }
        TSysIniRec place;
        place.REC = 20;
        s.PlaceWideSwitch = GetSysIni(place) ? place.RESERVE[0] : 0;

        LoadOperatorRegValues();
        const std::optional<TRegValue> damage =
            funcGetSysReg("データ破損チェック区", kRegInteger, PlaceWideOperatorCode(), "1");
        s.DamageCheck = damage ? damage->AsInteger() : 1;

        GetSystemDbVersion();
        util::SetEraDisplay(s.EraDisplay());
        own.Commit();
        s.Loaded = true;
        return true;
    } catch (const fb::Error& e) {
        ReportDatabaseError(e, "TDM.fnGetSysDef", kMessage, true);
    } catch (const std::exception& e) {
        ShowErrorWithDetail(kMessage, e.what());
    }
    return false;
}

bool TDM::fnPutSysDef() {
    static constexpr std::string_view kMessage =
        "システム情報の書き込みに失敗しました。\r現在のシステム設定は保存されません。";
    TOperatorSettings& s = OperatorSettings();
    TSysDefRow& d = s.SysDef;
    d.Reserve2 = 0;
    for (int n = 1; n <= 2; ++n) {
        if (s.Reserve2Bits[static_cast<std::size_t>(n)] == 1) {
            d.Reserve2 |= 1 << (n - 1);
        }
    }
    d.Reserve4 = 0;
    for (int n = 1; n <= 11; ++n) {
        if (s.Reserve4Bits[static_cast<std::size_t>(n)] == 1) {
            d.Reserve4 |= 1 << (n - 1);
        }
    }
    try {
        TOwnTransaction own(IBTransactionDEF);
        fb::Statement st = IBTransactionDEF.Prepare(
            "UPDATE SYSDEF SET\n"
            "DataDir=:DataDir,PrinterName=:PrinterName,MFTop=:MFTop,MFLeft=:MFLeft,"
            "MFWidth=:MFWidth,MFHeight=:MFHeight,LastMenu=:LastMenu,\n"
            "FontName=:FontName,FontSize=:FontSize,FontStyle=:FontStyle,FontCharSet=:FontCharSet,"
            "FontHeight=:FontHeight,\n"
            "GridResize=:GridResize,ShowHint=:ShowHint,GridMaxRow=:GridMaxRow,GridRsiz=:GridRsiz,\n"
            "ClientColor=:ClientColor,ClientColor1=:ClientColor1,ClientColor2=:ClientColor2,"
            "ClientColor3=:ClientColor3,ForeColor=:ForeColor,BorderColor=:BorderColor,"
            "ActiveColor=:ActiveColor,ThruBorderColor=:ThruBorderColor,"
            "ColHeaderColor=:ColHeaderColor,FixedTopColor=:FixedTopColor,"
            "RowHeaderColor=:RowHeaderColor,FixedLeftColor=:FixedLeftColor,"
            "TotalColor=:TotalColor,NetColor1=:NetColor1,NetColor2=:NetColor2,"
            "PLineColor1=:PLineColor1,PLineColor2=:PLineColor2,\n"
            "PreviewZOOM=:PreviewZOOM,PanelColor=:PanelColor,PanelBackColor=:PanelBackColor,"
            "MenuPrintSw=:MenuPrintSw,Shouhyou=:Shouhyou,HojWait=:HojWait,\n"
            "DicSwitch=:DicSwitch,DicTekAuto=:DicTekAuto,DicTorAuto=:DicTorAuto,"
            "DicUsednt=:DicUsednt,DicType=:DicType,DicNum1=:DicNum1,DicNum2=:DicNum2,"
            "DicSortType=:DicSortType,\n"
            "ColHeaderGradColor1=:ColHeaderGradColor1,ColHeaderGradColor2=:ColHeaderGradColor2,\n"
            "ShowDataSentaku=:ShowDataSentaku,ZenkaiDrive=:ZenkaiDrive,UserPrint=:UserPrint,"
            "SwkTotal=:SwkTotal,SwkLine=:SwkLine,KingakuPlus=:KingakuPlus,ZeroPrint=:ZeroPrint,"
            "SankakuPlus=:SankakuPlus,TEK_AUTOUP=:TEK_AUTOUP,TOR_AUTOUP=:TOR_AUTOUP,\n"
            "Reserve1=:Reserve1,Reserve2=:Reserve2,Reserve3=:Reserve3,Reserve4=:Reserve4,"
            "Reserve5=:Reserve5,SSTR=:SSTR\n"
            "WHERE OPCODE=:OPCODE");
        st.setString("DataDir", d.DataDir);
        st.setString("PrinterName", d.PrinterName);
        st.setInt("MFTop", d.MFTop);
        st.setInt("MFLeft", d.MFLeft);
        st.setInt("MFWidth", d.MFWidth);
        st.setInt("MFHeight", d.MFHeight);
        st.setInt("LastMenu", d.LastMenu);
        st.setString("FontName", d.FontName);
        st.setInt("FontSize", d.FontSize);
        st.setInt("FontStyle", d.FontStyle);
        st.setInt("FontCharSet", d.FontCharSet);
        st.setInt("FontHeight", d.FontHeight);
        st.setInt("GridResize", d.GridResize);
        st.setInt("ShowHint", d.ShowHint);
        st.setInt("GridMaxRow", d.GridMaxRow);
        st.setInt("GridRsiz", d.GridRsiz);
        st.setInt("ClientColor", d.ClientColor);
        st.setInt("ClientColor1", d.ClientColor1);
        st.setInt("ClientColor2", d.ClientColor2);
        st.setInt("ClientColor3", d.ClientColor3);
        st.setInt("ForeColor", d.ForeColor);
        st.setInt("BorderColor", d.BorderColor);
        st.setInt("ActiveColor", d.ActiveColor);
        st.setInt("ThruBorderColor", d.ThruBorderColor);
        st.setInt("ColHeaderColor", d.ColHeaderColor);
        st.setInt("FixedTopColor", d.FixedTopColor);
        st.setInt("RowHeaderColor", d.RowHeaderColor);
        st.setInt("FixedLeftColor", d.FixedLeftColor);
        st.setInt("TotalColor", d.TotalColor);
        st.setInt("NetColor1", d.NetColor1);
        st.setInt("NetColor2", d.NetColor2);
        st.setInt("PLineColor1", d.PLineColor1);
        st.setInt("PLineColor2", d.PLineColor2);
        st.setInt("PreviewZOOM", d.PreviewZOOM);
        st.setInt("PanelColor", d.PanelColor);
        st.setInt("PanelBackColor", d.PanelBackColor);
        st.setInt("MenuPrintSw", d.MenuPrintSw);
        st.setInt("Shouhyou", d.Shouhyou);
        st.setInt("HojWait", d.HojWait);
        st.setInt("DicSwitch", d.DicSwitch);
        st.setInt("DicTekAuto", d.DicTekAuto);
        st.setInt("DicTorAuto", d.DicTorAuto);
        st.setInt("DicUsednt", d.DicUsednt);
        st.setInt("DicType", d.DicType);
        st.setInt("DicNum1", d.DicNum1);
        st.setInt("DicNum2", d.DicNum2);
        st.setInt("DicSortType", d.DicSortType);
        st.setInt("ColHeaderGradColor1", d.ColHeaderGradColor1);
        st.setInt("ColHeaderGradColor2", d.ColHeaderGradColor2);
        st.setInt("ShowDataSentaku", d.ShowDataSentaku);
        st.setString("ZenkaiDrive", d.ZenkaiDrive);
        st.setInt("UserPrint", d.UserPrint);
        st.setInt("SwkTotal", d.SwkTotal);
        st.setInt("SwkLine", d.SwkLine);
        st.setInt("KingakuPlus", d.KingakuPlus);
        st.setInt("ZeroPrint", d.ZeroPrint);
        st.setInt("SankakuPlus", d.SankakuPlus);
        st.setInt("TEK_AUTOUP", d.TEK_AUTOUP);
        st.setInt("TOR_AUTOUP", d.TOR_AUTOUP);
        st.setInt("Reserve1", d.Reserve1);
        st.setInt("Reserve2", d.Reserve2);
        st.setInt("Reserve3", d.Reserve3);
        st.setInt("Reserve4", d.Reserve4);
        st.setInt("Reserve5", d.Reserve5);
        st.setString("SSTR", d.SSTR);
        st.setInt("OPCODE", platform::AppSettings().OperatorCode);
        st.execute(IBTransactionDEF.Handle());
        own.Commit();
    } catch (const fb::Error& e) {
        ReportDatabaseError(e, "TDM.fnPutSysDef", kMessage, true);
        return false;
    } catch (const std::exception& e) {
        ShowErrorWithDetail(kMessage, e.what());
        return false;
    }
    SaveOperatorRegValues();
    return true;
}

}  // namespace ruvato::data
