// The operator's SYSDEF row and the SYSREG values loaded with it.
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "data/data_module.h"
#include "data/report_failure.h"
#include "platform/app_settings.h"
#include "util/era.h"

namespace ruvato::data {

namespace {

// True when the application settings mark the OEM edition, meaning any nonzero OemEdition; it
// chooses between the standard and OEM columns of the tables below.
bool IsOem() {
    return platform::AppSettings().OemEdition != 0;
}

// Relies on detail::AsLines ending every line with CR LF, so each search finds a terminator and
// the step of two skips past it; the terminators are not kept in the lines.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string all = detail::AsLines(text);
    std::size_t start = 0;
    while (start < all.size()) {
        const auto end = all.find("\r\n", start);
        lines.push_back(all.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Returns the part after the first '=' of the first line whose part before it equals name exactly,
// so "NAME=A=B" gives "A=B"; lines without '=' are skipped and an absent name gives an empty
// string.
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
    // Default texts passed to funcGetSysReg; an empty one makes LoadOperatorRegValues use the
    // value already in the operator's Reg map, or "0" when there is none.
    std::string_view defaultStandard;
    std::string_view defaultOem;
    // Entries marked true are read and written only in the OEM edition.
    bool oemOnly;
};

// Loaded and saved in this order. "元帳付箋マーク出力区" appears twice: in the OEM edition the first entry
// reads it with default 0 and the second reads it again with that result as default; in the
// standard edition only the second entry runs.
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
// Written once, when a new operator's SYSDEF row is inserted; this list is written in both
// editions.
constexpr TFirstReg kFirstRegsStandard[] = {
    {"摘要＿辞書開く区分", 1},   {"摘要＿連想開く区分", 0},   {"摘要＿自動開く区分", 1},
    {"摘要＿入力なし区分", 0},   {"取引先＿辞書開く区分", 1}, {"取引先＿連想開く区分", 0},
    {"取引先＿自動開く区分", 1}, {"取引先＿入力なし区分", 0},
};
// Written after the standard list and in the OEM edition only, so for names in both lists, such as
// "摘要＿辞書開く区分", the OEM value is the last one written.
constexpr TFirstReg kFirstRegsOem[] = {
    {"次項目移動区分", 1},       {"科目コード桁数", 0},       {"補助コード桁数", 0},
    {"部門コード桁数", 1},       {"仕訳日付フォーカス", 1},   {"元帳最終行残高出力区", 1},
    {"試算表集計出力区分", 1},   {"元帳１行出力区分", 0},     {"元帳付箋マーク出力区", 0},
    {"連想辞書抽出条件区分", 1}, {"摘要＿辞書開く区分", 0},   {"摘要＿連想開く区分", 1},
    {"摘要＿自動開く区分", 1},   {"摘要＿入力なし区分", 0},   {"取引先＿辞書開く区分", 1},
    {"取引先＿連想開く区分", 0}, {"取引先＿自動開く区分", 0}, {"取引先＿入力なし区分", 0},
};

// The columns of a SYSDEF row beside SSTR (read untrimmed) and OPCODE, in the
// order of the row. Column names are constants: they go into SQL text.
struct TSysDefColumn {
    // Used as the SQL column name for reading and as both column and parameter name in
    // SysDefUpdateSql.
    std::string_view name;
    // The member pointer's type decides the binding: int members go through getInt and setInt,
    // std::string members through getTrimmedString and setString.
    std::variant<int TSysDefRow::*, std::string TSysDefRow::*> member;
};
// ReadSysDefRow and fnPutSysDef both walk this table, so a new column needs only an entry here and
// the matching TSysDefRow member.
const TSysDefColumn kSysDefColumns[] = {
    {"DataDir", &TSysDefRow::DataDir},
    {"PrinterName", &TSysDefRow::PrinterName},
    {"MFTop", &TSysDefRow::MFTop},
    {"MFLeft", &TSysDefRow::MFLeft},
    {"MFWidth", &TSysDefRow::MFWidth},
    {"MFHeight", &TSysDefRow::MFHeight},
    {"LastMenu", &TSysDefRow::LastMenu},
    {"FontName", &TSysDefRow::FontName},
    {"FontSize", &TSysDefRow::FontSize},
    {"FontStyle", &TSysDefRow::FontStyle},
    {"FontCharSet", &TSysDefRow::FontCharSet},
    {"FontHeight", &TSysDefRow::FontHeight},
    {"GridResize", &TSysDefRow::GridResize},
    {"ShowHint", &TSysDefRow::ShowHint},
    {"GridMaxRow", &TSysDefRow::GridMaxRow},
    {"GridRsiz", &TSysDefRow::GridRsiz},
    {"ClientColor", &TSysDefRow::ClientColor},
    {"ClientColor1", &TSysDefRow::ClientColor1},
    {"ClientColor2", &TSysDefRow::ClientColor2},
    {"ClientColor3", &TSysDefRow::ClientColor3},
    {"ForeColor", &TSysDefRow::ForeColor},
    {"BorderColor", &TSysDefRow::BorderColor},
    {"ActiveColor", &TSysDefRow::ActiveColor},
    {"ThruBorderColor", &TSysDefRow::ThruBorderColor},
    {"ColHeaderColor", &TSysDefRow::ColHeaderColor},
    {"FixedTopColor", &TSysDefRow::FixedTopColor},
    {"RowHeaderColor", &TSysDefRow::RowHeaderColor},
    {"FixedLeftColor", &TSysDefRow::FixedLeftColor},
    {"TotalColor", &TSysDefRow::TotalColor},
    {"NetColor1", &TSysDefRow::NetColor1},
    {"NetColor2", &TSysDefRow::NetColor2},
    {"PLineColor1", &TSysDefRow::PLineColor1},
    {"PLineColor2", &TSysDefRow::PLineColor2},
    {"PreviewZOOM", &TSysDefRow::PreviewZOOM},
    {"PanelColor", &TSysDefRow::PanelColor},
    {"PanelBackColor", &TSysDefRow::PanelBackColor},
    {"MenuPrintSw", &TSysDefRow::MenuPrintSw},
    {"Shouhyou", &TSysDefRow::Shouhyou},
    {"HojWait", &TSysDefRow::HojWait},
    {"DicSwitch", &TSysDefRow::DicSwitch},
    {"DicTekAuto", &TSysDefRow::DicTekAuto},
    {"DicTorAuto", &TSysDefRow::DicTorAuto},
    {"DicUsednt", &TSysDefRow::DicUsednt},
    {"DicType", &TSysDefRow::DicType},
    {"DicNum1", &TSysDefRow::DicNum1},
    {"DicNum2", &TSysDefRow::DicNum2},
    {"DicSortType", &TSysDefRow::DicSortType},
    {"ColHeaderGradColor1", &TSysDefRow::ColHeaderGradColor1},
    {"ColHeaderGradColor2", &TSysDefRow::ColHeaderGradColor2},
    {"ShowDataSentaku", &TSysDefRow::ShowDataSentaku},
    {"ZenkaiDrive", &TSysDefRow::ZenkaiDrive},
    {"UserPrint", &TSysDefRow::UserPrint},
    {"SwkTotal", &TSysDefRow::SwkTotal},
    {"SwkLine", &TSysDefRow::SwkLine},
    {"KingakuPlus", &TSysDefRow::KingakuPlus},
    {"ZeroPrint", &TSysDefRow::ZeroPrint},
    {"SankakuPlus", &TSysDefRow::SankakuPlus},
    {"TEK_AUTOUP", &TSysDefRow::TEK_AUTOUP},
    {"TOR_AUTOUP", &TSysDefRow::TOR_AUTOUP},
    {"Reserve1", &TSysDefRow::Reserve1},
    {"Reserve2", &TSysDefRow::Reserve2},
    {"Reserve3", &TSysDefRow::Reserve3},
    {"Reserve4", &TSysDefRow::Reserve4},
    {"Reserve5", &TSysDefRow::Reserve5},
};

// "UPDATE SYSDEF SET Col=:Col,...,SSTR=:SSTR WHERE OPCODE=:OPCODE".
std::string SysDefUpdateSql() {
    std::string sql = "UPDATE SYSDEF SET\n";
    for (const auto& col : kSysDefColumns) {
        // Every column ends with a comma; the SSTR assignment appended after the loop closes the
        // list, so no trailing comma reaches the SQL.
        sql.append(col.name).append("=:").append(col.name).append(",");
    }
    return sql + "SSTR=:SSTR\nWHERE OPCODE=:OPCODE";
}

// The colours of a new operator's SYSDEF row: standard and OEM edition.
struct TSysDefDefault {
    // Must match a parameter name in the INSERT text of InsertSysDefDefaults, such as DICSWITCH.
    std::string_view name;
    int standard;
    int oem;
};
// Only ClientColor2, TotalColor, ActiveColor and the three dictionary entries differ between the
// editions.
constexpr TSysDefDefault kSysDefDefaults[] = {
    {"ColHeaderColor", 14408667, 14408667},
    {"ColHeaderGradColor1", 16777215, 16777215},
    {"ColHeaderGradColor2", 14408667, 14408667},
    {"ClientColor", 16777215, 16777215},
    {"ClientColor1", 16777215, 16777215},
    {"ClientColor2", 14807295, 15925230},
    {"TotalColor", 9357311, 14090184},
    {"ActiveColor", 2386943, 32768},
    {"NetColor1", 14155735, 14155735},
    {"NetColor2", 14155735, 14155735},
    {"PLineColor1", 30976, 30976},
    {"PLineColor2", 30976, 30976},
    {"DICSWITCH", 0, 2},
    {"DicTekAuto", 1, 2},
    {"DicTorAuto", 1, 0},
};

// Bit n is counted from 1 at the lowest bit: Bit(6, 2) is (6 >> 1) & 1 = 1, and Bit(6, 1) is 0.
int Bit(int value, int n) {
    return (value >> (n - 1)) & 1;
}

}  // namespace

// Creates the logged-on operator's SYSDEF row with the edition's colours and SankakuPlus fixed at
// 1, leaving unlisted columns to the table, then writes the first SYSREG values. It opens no
// transaction of its own: fnGetSysDef calls it inside its transaction on IBTransactionDEF and
// reads the row back afterwards.
void TSettingsTables::InsertSysDefDefaults() {
    const bool oem = IsOem();
    fb::Statement st = dm_.IBTransactionDEF().Prepare(
        "INSERT INTO "
        "SYSDEF(OPCODE,SankakuPlus,ColHeaderColor,ColHeaderGradColor1,ColHeaderGradColor2,\n"
        "ClientColor,ClientColor1,ClientColor2,TotalColor,ActiveColor,NetColor1,NetColor2,"
        "PLineColor1,PLineColor2,DICSWITCH,DicTekAuto,DicTorAuto)\n"
        "VALUES(:OPCODE,1,:ColHeaderColor,:ColHeaderGradColor1,:ColHeaderGradColor2,\n"
        ":ClientColor,:ClientColor1,:ClientColor2,:TotalColor,:ActiveColor,:NetColor1,:NetColor2,"
        ":PLineColor1,:PLineColor2,:DICSWITCH,:DicTekAuto,:DicTorAuto)");
    st.setInt("OPCODE", platform::AppSettings().OperatorCode);
    // Binds each parameter by the entry's name, so every entry in kSysDefDefaults needs a matching
    // :name in the INSERT text.
    for (const auto& col : kSysDefDefaults) {
        st.setInt(col.name, oem ? col.oem : col.standard);
    }
    st.execute(dm_.IBTransactionDEF().Handle());

    // funcPutSysReg reports its own failures; its result is ignored here, so a value that fails to
    // be written does not stop the others.
    for (const auto& r : kFirstRegsStandard) {
        funcPutSysReg(std::string(r.name), kRegInteger, TRegValue::Integer(r.value));
    }
    if (oem) {
        for (const auto& r : kFirstRegsOem) {
            funcPutSysReg(std::string(r.name), kRegInteger, TRegValue::Integer(r.value));
        }
    }
}

// Replaces the operator's SysDef with the current result row, then unpacks its bit fields into the
// operator settings. Resetting to TSysDefRow{} first keeps nothing from an earlier read.
void TSettingsTables::ReadSysDefRow(fb::ResultSet& rs) {
    TSysDefRow& d = OperatorSettings().SysDef;
    d = TSysDefRow{};
    for (const auto& col : kSysDefColumns) {
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(d.*member)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    // String columns are trimmed; SSTR, read below, keeps its spaces.
                    d.*member = rs.getTrimmedString(col.name);
                } else {
                    d.*member = rs.getInt(col.name);
                }
            },
            col.member);
    }
    // Rows written before the gradient colours existed hold 0.
    if (d.ColHeaderGradColor1 == 0) {
        d.ColHeaderGradColor1 = 16777215;
    }
    if (d.ColHeaderGradColor2 == 0) {
        d.ColHeaderGradColor2 = 12303291;
    }
    d.SSTR = rs.getString("SSTR");

    TOperatorSettings& s = OperatorSettings();
    // The bit arrays are indexed from 1 to match Bit's numbering, and slot 0 stays 0: Reserve2 = 3
    // gives {0, 1, 1}.
    s.Reserve2Bits = {0, Bit(d.Reserve2, 1), Bit(d.Reserve2, 2)};
    for (int n = 1; n <= 11; ++n) {
        s.Reserve4Bits[static_cast<std::size_t>(n)] = Bit(d.Reserve4, n);
    }
    // Bit 5 wins over bit 6. Reserve4 = 48 has both bits set and gives 1, Reserve4 = 32 gives 2,
    // and neither bit set gives 0. fnPutSysDef packs only Reserve4Bits, not this value.
    s.Reserve4ThreeWay = Bit(d.Reserve4, 5) != 0 ? 1 : (Bit(d.Reserve4, 6) != 0 ? 2 : 0);
}

// Fills the operator's Reg map from SYSREG, one kOperatorRegs entry at a time. ReadSysDefRow must
// run first, because the standard edition takes one default from Reserve4Bits[7].
void TSettingsTables::LoadOperatorRegValues() {
    TOperatorSettings& s = OperatorSettings();
    const bool oem = IsOem();
    for (const auto& def : kOperatorRegs) {
        if (def.oemOnly && !oem) {
            continue;
        }
        const std::string name(def.name);
        std::string defaultText(oem ? def.defaultOem : def.defaultStandard);
        // In the standard edition this entry's default is bit 7 of Reserve4. The check comes
        // before the empty-default rule below, so its empty table default is never used.
        if (name == "元帳最終行残高出力区" && !oem) {
            defaultText = std::to_string(s.Reserve4Bits[7]);
        } else if (defaultText.empty()) {
            const auto current = s.Reg.find(name);
            defaultText =
                current == s.Reg.end() ? "0" : std::to_string(current->second.AsInteger());
        }
        std::optional<TRegValue> value = funcGetSysReg(name, def.type, defaultText);
        // No result leaves any earlier value of the name in Reg untouched.
        if (value) {
            // The standard edition always uses 1 here, whatever SYSREG holds.
            if (name == "消費税コード印刷区分" && !oem) {
                value = TRegValue::Integer(1);
            }
            s.Reg[name] = *value;
        }
    }
}

// Writes back each kOperatorRegs name present in Reg and skips OEM-only names in the standard
// edition, so the repeated name is written twice with the same value. funcPutSysReg reports its
// own failures and the loop goes on.
void TSettingsTables::SaveOperatorRegValues() {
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

// Loads the operator's settings at logon inside one transaction: the SYSDEF row, created on first
// use, the office details from SYSTEMINI, the SYSREG values and the system database version. Any
// exception is reported with the message and gives false; Loaded is set only after the commit.
bool TSettingsTables::fnGetSysDef() {
    static constexpr std::string_view kMessage =
        "システム情報の取得に失敗しました。\rアプリケーションを終了します。";
    auto& app = platform::AppSettings();
    TOperatorSettings& s = OperatorSettings();
    return ReportOnFailure("TDM.fnGetSysDef", kMessage, false, [&] {
        TOwnTransaction own(dm_.IBTransactionDEF());
        auto readRow = [&]() {
            fb::Statement st =
                dm_.IBTransactionDEF().Prepare("SELECT * FROM SYSDEF WHERE OPCODE=:OPCODE");
            st.setInt("OPCODE", app.OperatorCode);
            fb::ResultSet rs = st.openCursor(dm_.IBTransactionDEF().Handle());
            if (!rs.next()) {
                return false;
            }
            ReadSysDefRow(rs);
            return true;
        };
        // A missing row means a new operator. Defaults are inserted and read back in the same
        // transaction, so the second SELECT sees the insert; a second miss throws, and the whole
        // load is reported as failed.
        if (!readRow()) {
            InsertSysDefDefaults();
            if (!readRow()) {
                throw std::runtime_error("SYSDEF row of the operator missing after insert");
            }
        }
        app.DatasetFolder = s.SysDef.DataDir;

        // SYSTEMINI record 10 holds the office as NAME=, JYUSHO= and TEL= lines in SSTR; when it
        // can't be read, the office fields keep their earlier values.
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
        // Record 20 supplies PlaceWideSwitch, which is 0 when the record can't be read.
        s.PlaceWideSwitch = GetSysIni(place) ? place.RESERVE[0] : 0;

        // Must come after ReadSysDefRow, whose Reserve4Bits supply a default.
        LoadOperatorRegValues();
        // Read under PlaceWideOperatorCode instead of the operator's own code; the result is 1
        // both when the value is absent and when the read fails.
        const std::optional<TRegValue> damage =
            funcGetSysReg("データ破損チェック区", kRegInteger, PlaceWideOperatorCode(), "1");
        s.DamageCheck = damage ? damage->AsInteger() : 1;

        // GetSystemDbVersion catches its own errors, so a failed version read does not fail the
        // load.
        dm_.System().GetSystemDbVersion();
        util::SetEraDisplay(s.EraDisplay());
        own.Commit();
        s.Loaded = true;
        return true;
    });
}

// Packs the bit settings back into Reserve2 and Reserve4, writes every SYSDEF column of the
// operator's row in one committed UPDATE, then saves the SYSREG values. When the UPDATE fails it
// returns false and saves no SYSREG values.
bool TSettingsTables::fnPutSysDef() {
    static constexpr std::string_view kMessage =
        "システム情報の書き込みに失敗しました。\r現在のシステム設定は保存されません。";
    TOperatorSettings& s = OperatorSettings();
    TSysDefRow& d = s.SysDef;
    // Rebuilt from zero, so a save keeps only bits 1 and 2 of Reserve2 and bits 1 to 11 of
    // Reserve4, and a slot counts only when it is exactly 1. With Reserve4Bits[1] and [7] set,
    // Reserve4 becomes 1 + 64 = 65.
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
    const bool written = ReportOnFailure("TDM.fnPutSysDef", kMessage, false, [&] {
        TOwnTransaction own(dm_.IBTransactionDEF());
        fb::Statement st = dm_.IBTransactionDEF().Prepare(SysDefUpdateSql());
        for (const auto& col : kSysDefColumns) {
            std::visit(
                [&](auto member) {
                    using T = std::remove_reference_t<decltype(d.*member)>;
                    if constexpr (std::is_same_v<T, std::string>) {
                        st.setString(col.name, d.*member);
                    } else {
                        st.setInt(col.name, d.*member);
                    }
                },
                col.member);
        }
        // SSTR and OPCODE are bound separately because they are not in kSysDefColumns; OPCODE only
        // selects the row.
        st.setString("SSTR", d.SSTR);
        st.setInt("OPCODE", platform::AppSettings().OperatorCode);
        st.execute(dm_.IBTransactionDEF().Handle());
        own.Commit();
        return true;
    });
    if (!written) {
        return false;
    }
    SaveOperatorRegValues();
    return true;
}

}  // namespace ruvato::data
