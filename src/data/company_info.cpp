// The company basic settings of the open dataset: ACCDEF1 and what is derived from it.
#include "data/company_info.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

#include "data/data_module.h"
#include "data/data_run.h"
#include "data/db_error.h"
#include "data/report_failure.h"
#include "util/date.h"
#include "util/text.h"
#include "util/version.h"

namespace ruvato::data {

namespace {

// The 62-character alphabet and the key word of the stored data password. The
// accounting product writes the password in this form; both sides use the same
// table, so neither may change.
constexpr std::string_view kScrambleAlphabet =
    "Q7mZ2kR9xA4vL0cT6pH1wN8eJ3bY5gU"
    "fDsKaXoMiCrVlPzBtWhEqGjnyFuOdIS";
// Each byte of this key, taken in turn and cycling, adds to the running sum that sets the shift of
// one character. Changing its text or length changes every stored password's meaning.
constexpr std::string_view kScrambleKey = "MaroZaimu";
// Only the first 8 characters are transformed; the rest of a longer text is dropped.
constexpr std::size_t kScrambleMaxLength = 8;

// Transform wraps indexes modulo 62, so the alphabet must hold exactly that many characters.
static_assert(kScrambleAlphabet.size() == 62);

// Returns the position of the first occurrence of c in the alphabet, or -1 when c is not in it.
int AlphabetIndex(char c) {
    const auto pos = kScrambleAlphabet.find(c);
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

// Direction +1 scrambles and -1 unscrambles. At position i the character's alphabet index moves by
// direction times the sum of the key bytes up to i, wrapped into 0..61. The sum depends only on i
// and not on the text, so unscrambling a scrambled text gives back the same indexes.
std::string Transform(std::string_view text, int direction) {
    std::string out;
    int sum = 0;
    // The output is never longer than 8 characters or than the input.
    for (std::size_t i = 0; i < text.size() && i < kScrambleMaxLength; ++i) {
        const int index = AlphabetIndex(text[i]);
        // Stops at the first character outside the alphabet. A text whose third character is not
        // in it yields only two characters, and the rest is lost.
        if (index < 0) {
            break;
        }
        // The sum is cumulative and reads each key character as an unsigned byte, so it grows by
        // 0..255 per step. Over 8 steps it stays at most 2040, far from int overflow.
        sum += static_cast<unsigned char>(kScrambleKey[i % kScrambleKey.size()]);
        // With direction -1 the C++ remainder keeps the sign of the dividend. For example, index 5
        // and sum 300 give (5 - 300) % 62 = -47.
        int shifted = (index + direction * sum) % 62;
        // This moves a negative remainder back into range: -47 becomes 15.
        if (shifted < 0) {
            shifted += 62;
        }
        out.push_back(kScrambleAlphabet[static_cast<std::size_t>(shifted)]);
    }
    return out;
}

// ACCTOTALNAME columns that may be asked for by name.
bool IsTotalNameColumn(const std::string& column) {
    // These two names are the only column names fnGetAccTotalName pastes into SQL text.
    return column == "PLUSNAME" || column == "KGROUP";
}

// Builds the message as the sentence followed by "(label=value)", for example the data-type
// sentence with "(DataType=4)".
std::runtime_error TypeError(std::string_view sentence, const char* label, int value) {
    return std::runtime_error(std::string(sentence) + "(" + label + "=" + std::to_string(value) +
                              ")");
}

constexpr std::string_view kDataTypeSentence =
    "このプログラムでは、該当のデータタイプを処理することが出来ません。";
constexpr std::string_view kCodeTypeSentence =
    "このプログラムでは、該当のコードタイプを処理することが出来ません。";

// Data kind and code type as fnGetAccInfo accepts them; raises with the message
// the user sees otherwise.
void CheckTypes(int dataType, int codeType) {
    // Accepted pairs are data type 1 with code type 1, data type 2 with code types 1 to 4, and
    // data type 3 with code type 1. A data type outside 1..3 raises with the data-type sentence.
    if (dataType < 1 || dataType > 3) {
        throw TypeError(kDataTypeSentence, "DataType", dataType);
    }
    // A corporation with a code type other than 1 also gets the data-type sentence, labelled
    // CodeType. For example, (1, 2) reads "...(CodeType=2)".
    if (dataType == 1 && codeType != 1) {
        throw TypeError(kDataTypeSentence, "CodeType", codeType);
    }
    // For data types 2 and 3 a bad code type raises with the code-type sentence instead. For
    // example, (2, 5) reads "...(CodeType=5)".
    if ((dataType == 2 && (codeType < 1 || codeType > 4)) || (dataType == 3 && codeType != 1)) {
        throw TypeError(kCodeTypeSentence, "CodeType", codeType);
    }
}

// Returns the position of name in kSpecialAccountNames. When the name is not listed it returns the
// list's size.
std::size_t SpecialIndex(std::string_view name) {
    for (std::size_t i = 0; i < kSpecialAccountNames.size(); ++i) {
        if (kSpecialAccountNames[i] == name) {
            return i;
        }
    }
    return kSpecialAccountNames.size();
}

}  // namespace

// Any data type other than 1, 2 or 3 gives an empty name.
std::string GetDataTypeName(int dataType) {
    switch (dataType) {
        case 1:
            return "法人";
        case 2:
            return "個人";
        case 3:
            return "医療法人";
        default:
            return {};
    }
}

// Only data type 2 has code-type names. With combined set, the data type name comes first and is
// joined by "／". For example, (2, 3, true) gives "個人／クリニック", and (1, 1, true) gives just "法人".
std::string GetCodeTypeName(int dataType, int codeType, bool combined) {
    std::string name;
    if (dataType == 2) {
        switch (codeType) {
            case 1:
                name = "一般";
                break;
            case 2:
                name = "不動産";
                break;
            case 3:
                name = "クリニック";
                break;
            case 4:
                name = "農業";
                break;
            default:
                break;
        }
    }
    // Without combined, any data type other than 2 returns an empty string.
    if (!combined) {
        return name;
    }
    std::string text = GetDataTypeName(dataType);
    if (!name.empty()) {
        text += "／" + name;
    }
    return text;
}

// Reads whatever CompanyInfo holds at the moment. fnGetAccInfo calls it only after the ACCDEF1 row
// has filled DATATYPE and CODETYPE.
bool IsMedicalCorporation() {
    const TACCINF& info = CompanyInfo();
    return info.DATATYPE == 3 && info.CODETYPE == 1;
}

// Recovers the plain text only for up to 8 alphabet characters, as Transform allows.
std::string UnscrambleDataPassword(std::string_view stored) {
    return Transform(stored, -1);
}

// The result holds at most 8 characters and stops before the first character that is not in the
// alphabet.
std::string ScrambleDataPassword(std::string_view plain) {
    return Transform(plain, +1);
}

// Writing through a volatile pointer keeps the compiler from dropping the zeroing stores as dead.
// clear then sets the length to 0, and only the first size() bytes are overwritten.
void WipeSecret(std::string& secret) noexcept {
    volatile char* p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) {
        p[i] = '\0';
    }
    secret.clear();
}

namespace {

// One ACCDEF1 column and the member it fills.
struct TAccDef1Column {
    // The ACCDEF1 column name passed to the result set.
    std::string_view name;
    // A pointer to the TACCINF member. Its type decides how ReadColumn reads the column and what
    // ResetColumn sets.
    std::variant<int TACCINF::*, std::string TACCINF::*, util::TDateTime TACCINF::*> member;
};

// Read before the kinds are checked.
const TAccDef1Column kAccDef1Head[] = {
    {"GROUPID", &TACCINF::GROUPID},   {"ENTTEXT", &TACCINF::ENTTEXT},
    {"SERIAL", &TACCINF::SERIAL},     {"TANTOU", &TACCINF::TANTOU},
    {"GYOUSHU", &TACCINF::GYOUSHU},   {"DATATYPE", &TACCINF::DATATYPE},
    {"CODETYPE", &TACCINF::CODETYPE},
};

// Read once the kinds are accepted, in this order.
const TAccDef1Column kAccDef1Body[] = {
    {"SCODE1", &TACCINF::SCODE1},
    {"SCODE2", &TACCINF::SCODE2},
    {"SKANA", &TACCINF::SKANA},
    {"SHOUGOU", &TACCINF::SHOUGOU},
    {"POST", &TACCINF::POST},
    {"ADD1", &TACCINF::ADD1},
    {"ADD2", &TACCINF::ADD2},
    {"TEL", &TACCINF::TEL},
    {"AO_ADD1", &TACCINF::AO_ADD1},
    {"AO_ADD2", &TACCINF::AO_ADD2},
    {"AO_KANA", &TACCINF::AO_KANA},
    {"AO_SIMEI", &TACCINF::AO_SIMEI},
    {"AO_GYOUSHU", &TACCINF::AO_GYOUSHU},
    {"AO_YAGO", &TACCINF::AO_YAGO},
    {"AO_KANYU", &TACCINF::AO_KANYU},
    {"AO_TEL", &TACCINF::AO_TEL},
    {"AO_SHOKUGYO1", &TACCINF::AO_SHOKUGYO1},
    {"AO_SHOKUGYO2", &TACCINF::AO_SHOKUGYO2},
    {"MAIL", &TACCINF::MAIL},
    {"ZZKISHU", &TACCINF::zzKISHU},
    {"ZKISHU", &TACCINF::zKISHU},
    {"NENDO", &TACCINF::NENDO},
    {"KISHU", &TACCINF::KISHU},
    {"KIMATU", &TACCINF::KIMATU},
    {"KAISI", &TACCINF::KAISI},
    {"SIME", &TACCINF::SIME},
    {"KAISINO", &TACCINF::KAISINO},
    {"GENGOU_FLG", &TACCINF::GENGOU_FLG},
    {"GENGOU_HOSEI", &TACCINF::GENGOU_HOSEI},
    {"GENGOU_NAME", &TACCINF::GENGOU_NAME},
};

// Read after the tax rates.
const TAccDef1Column kAccDef1Tail[] = {
    {"KANSA_FIXDATE", &TACCINF::KANSA_FIXDATE},
    {"KANSA_DATE", &TACCINF::KANSA_DATE},
    {"CALCU", &TACCINF::CALCU},
    {"TAXU_HASUU", &TACCINF::TAXU_HASUU},
    {"TAXH_HASUU", &TACCINF::TAXH_HASUU},
    {"TAXDEFUH", &TACCINF::TAXDEFUH},
    {"TAXKANNI", &TACCINF::TAXKANNI},
    {"TAXJIGYOU", &TACCINF::TAXJIGYOU},
    {"GENKAPRINT", &TACCINF::GENKAPRINT},
    {"KANSA_LOCK", &TACCINF::KANSA_LOCK},
    {"TEGATADICSW", &TACCINF::TEGATADICSW},
    {"CASHFLOWSW", &TACCINF::CASHFLOWSW},
    {"SDAI_HASUU1", &TACCINF::SDAI_HASUU1},
    {"SDAI_HASUU2", &TACCINF::SDAI_HASUU2},
    {"CONVERT", &TACCINF::CONVERT},
    {"SHOUHYOU", &TACCINF::SHOUHYOU},
    {"SITEN", &TACCINF::SITEN},
    {"BUMON", &TACCINF::BUMON},
    {"DATALOCK", &TACCINF::DATALOCK},
    {"GENKA_USE", &TACCINF::GENKA_USE},
};

// Columns older datasets lack. Absent, a member with `reset` becomes zero or
// empty; the others keep what they hold.
struct TOptionalColumn {
    // The column as the other tables describe it.
    TAccDef1Column column;
    // When true, a missing column clears the member. When false, the member keeps its value from
    // an earlier load.
    bool reset;
};
// The first four members may carry a value over from a previous dataset. SDAI_HASUU3 and
// WEB_HOLDER start clean.
const TOptionalColumn kAccDef1Optional[] = {
    {{"KESSAN_KIKAN", &TACCINF::KESSAN_KIKAN}, false},
    {{"CASHFLOW_KIKAN1", &TACCINF::CASHFLOW_KIKAN1}, false},
    {{"CASHFLOW_KIKAN2", &TACCINF::CASHFLOW_KIKAN2}, false},
    {{"GENKA_HWORD6", &TACCINF::GENKA_HWORD6}, false},
    {{"SDAI_HASUU3", &TACCINF::SDAI_HASUU3}, true},
    {{"WEB_HOLDER", &TACCINF::WEB_HOLDER}, true},
};

// Strings are read trimmed, dates as dates and every other member as an int, chosen at compile
// time from the member's type.
void ReadColumn(const fb::ResultSet& rs, TACCINF& c, const TAccDef1Column& col) {
    std::visit(
        [&](auto member) {
            using T = std::remove_reference_t<decltype(c.*member)>;
            if constexpr (std::is_same_v<T, std::string>) {
                c.*member = rs.getTrimmedString(col.name);
            } else if constexpr (std::is_same_v<T, util::TDateTime>) {
                c.*member = rs.getDate(col.name);
            } else {
                c.*member = rs.getInt(col.name);
            }
        },
        col.member);
}

// Value-initialises the member, giving 0 for numbers and dates and an empty string for text.
void ResetColumn(TACCINF& c, const TAccDef1Column& col) {
    std::visit([&](auto member) { c.*member = {}; }, col.member);
}

// Suffixes are 1-based: k = 0 with "YAKUMEI" gives "YAKUMEI1".
std::string Numbered(std::string_view prefix, std::size_t k) {
    return std::string(prefix) + std::to_string(k + 1);
}

// The ACCDEF1 row into `c`; raises with the user's message when the row is
// missing or its kinds are not handled.
void ReadAccDef1Row(fb::ResultSet& rs, TACCINF& c) {
    // Only the first row of ACCDEF1 is used; if there is none the read raises. c is filled in
    // place, so a throw later in this function leaves earlier columns from the new row beside
    // older values in the rest of c.
    if (!rs.next()) {
        throw std::runtime_error("基本設定(ACCDEF1)のレコードが見つかりませんでした。");
    }
    for (const auto& col : kAccDef1Head) {
        ReadColumn(rs, c, col);
    }
    // The data type name is set before the check, so it is updated even when the check raises. The
    // code type name is set only after the check passes.
    c.DataTypeName = GetDataTypeName(c.DATATYPE);
    CheckTypes(c.DATATYPE, c.CODETYPE);
    c.CodeTypeName = GetCodeTypeName(c.DATATYPE, c.CODETYPE, false);
    for (const auto& col : kAccDef1Body) {
        ReadColumn(rs, c, col);
    }
    // The array sizes decide how many numbered columns are asked for. The dataset must have every
    // one of them.
    for (std::size_t k = 0; k < c.YAKUMEI.size(); ++k) {
        c.YAKUMEI[k] = rs.getTrimmedString(Numbered("YAKUMEI", k));
    }
    // The size of OLD_TAX_RATE also indexes NEW_TAX_RATE and CHG_DAYS, so those arrays must be at
    // least as long.
    for (std::size_t k = 0; k < c.OLD_TAX_RATE.size(); ++k) {
        c.OLD_TAX_RATE[k] = rs.getAmount(Numbered("OLD_TAX_RATE", k));
        c.NEW_TAX_RATE[k] = rs.getAmount(Numbered("NEW_TAX_RATE", k));
        c.CHG_DAYS[k] = rs.getDate(Numbered("CHG_DAYS", k));
    }
    for (const auto& col : kAccDef1Tail) {
        ReadColumn(rs, c, col);
    }
    for (std::size_t k = 0; k < c.GENKA_HWORD.size(); ++k) {
        c.GENKA_HWORD[k] = rs.getTrimmedString(Numbered("GENKA_HWORD", k));
    }
    // Zeroes the old password's bytes before the new value replaces it.
    WipeSecret(c.PASWORD);
    c.PASWORD = rs.getTrimmedString("PASWORD");
    c.FUMEI_KCODE = rs.getTrimmedString("FUMEI_KCODE");

    // Optional columns are checked by name, so older datasets load without error.
    for (const auto& opt : kAccDef1Optional) {
        if (rs.hasField(opt.column.name)) {
            ReadColumn(rs, c, opt.column);
        } else if (opt.reset) {
            ResetColumn(c, opt.column);
        }
    }
    // CLOUD_TIME is read only when CLOUD_LINE exists. A dataset with CLOUD_TIME alone gets 0 for
    // both.
    c.CLOUD_LINE = 0;
    c.CLOUD_TIME = 0;
    if (rs.hasField("CLOUD_LINE")) {
        c.CLOUD_LINE = rs.getInt("CLOUD_LINE");
        c.CLOUD_TIME = rs.hasField("CLOUD_TIME") ? rs.getTimestamp("CLOUD_TIME") : 0;
    }
    c.READ_ONLY = rs.hasField("READ_ONLY") ? rs.getInt("READ_ONLY") : 0;
    // The fallback uses TAXDEFUH, which is read from the tail table above. That table must
    // therefore be read before these lines.
    c.KURIKOSI1 = rs.hasField("KURIKOSI1") ? rs.getInt("KURIKOSI1") : c.TAXDEFUH;
    c.KURIKOSI2 = rs.hasField("KURIKOSI2") ? rs.getInt("KURIKOSI2") : c.TAXDEFUH;
}

// Everything here comes from KAISINO, SIME, KISHU, KAISI and KIMATU, so it must run after
// ReadAccDef1Row.
void DeriveFiscalYears(TACCINF& c) {
    c.StartCell = util::MonthCell(c.KAISINO);
    c.EndCell = util::PeriodCell(c.SIME, 0, c.KISHU, c.KIMATU, c.KIMATU);
    c.StartMonthOffset = util::MonthsBetween(c.SIME, c.KISHU, c.KAISI);
    c.EndMonthOffset = util::MonthsBetween(c.SIME, c.KISHU, c.KIMATU);
}

// Index 0 is the current fiscal year, 1 the year before and 2 the year before that. Each past year
// ends the day before the next year's start.
void DerivePastYears(TACCINF& c) {
    c.YearStart[0] = c.KISHU;
    c.YearEnd[0] = c.KIMATU;
    c.YearFrom[0] = c.KAISI;
    // A zKISHU of 0 means no stored start, so it is computed 12 months back from KISHU.
    c.YearStart[1] = c.zKISHU != 0 ? c.zKISHU : util::AddMonthsClamped(-12, c.KISHU);
    c.YearEnd[1] = util::AddDays(-1, c.KISHU);
    c.YearFrom[1] = c.YearStart[1];
    // Year 2 is computed from YearStart[1], so a computed start for year 1 also moves year 2.
    c.YearStart[2] = c.zzKISHU != 0 ? c.zzKISHU : util::AddMonthsClamped(-12, c.YearStart[1]);
    c.YearEnd[2] = util::AddDays(-1, c.YearStart[1]);
    c.YearFrom[2] = c.YearStart[2];
}

constexpr std::string_view kBasicGroup = "基本設定";

}  // namespace

// Returns MB_JIGYOU of the first SISETUMST row with this SCODE. It returns -1 both when there is
// no row and when ReportOnFailure catches a failure.
int TCompanySettings::fnGetJigyoukubun(const std::string& facilityCode) {
    static constexpr std::string_view kMessage = "事業区分の取得に失敗しました。";
    return ReportOnFailure("TDM.fnGetJigyoukubun", kMessage, -1, [&] {
        TOwnTransaction own(dm_.IBTransactionDAT());
        fb::Statement st = dm_.IBTransactionDAT().Prepare(
            "SELECT MB_JIGYOU FROM SISETUMST\n"
            "WHERE (SCODE=:SCODE)");
        st.setString("SCODE", facilityCode);
        fb::ResultSet rs = st.openCursor(dm_.IBTransactionDAT().Handle());
        const int value = rs.next() ? rs.getInt("MB_JIGYOU") : -1;
        rs.close();
        own.Commit();
        return value;
    });
}

// Both outputs are cleared first, so they stay empty when the account name has no ACCDEF2 row
// joined to KAMOKUMST. A database error is reported and then rethrown to the caller.
void TCompanySettings::SetSystemCode(const std::string& accountName, std::string& kcode,
                                     std::string& userCode) {
    kcode.clear();
    userCode.clear();
    try {
        TOwnTransaction own(dm_.IBTransactionDAT());
        fb::Statement st = dm_.IBTransactionDAT().Prepare(
            "SELECT A.KCODE,K.USERCODE FROM ACCDEF2 A\n"
            "INNER JOIN KAMOKUMST K ON (A.KCODE=K.KCODE)\n"
            "WHERE A.KNAME=:NAME");
        st.setString("NAME", accountName);
        fb::ResultSet rs = st.openCursor(dm_.IBTransactionDAT().Handle());
        // Only the first matching row is used.
        if (rs.next()) {
            kcode = rs.getTrimmedString("KCODE");
            userCode = rs.getTrimmedString("USERCODE");
        }
        rs.close();
        own.Commit();
    } catch (const fb::Error& e) {
        ReportDatabaseError(e, "TDM.SetSystemCode", "", true);
        throw;
    }
}

// An unlisted column returns an empty string without touching the database.
std::string TCompanySettings::fnGetAccTotalName(const std::string& group,
                                                const std::string& column) {
    // The column name goes into the SQL text, so only known columns are accepted.
    if (!IsTotalNameColumn(column)) {
        return {};
    }
    static constexpr std::string_view kMessage = "集計名称の取得に失敗しました。";
    return ReportOnFailure("TDM.fnGetAccTotalName", kMessage, std::string(), [&] {
        TOwnTransaction own(dm_.IBTransactionDAT());
        fb::Statement st = dm_.IBTransactionDAT().Prepare("SELECT " + column +
                                                          " FROM ACCTOTALNAME\n"
                                                          "WHERE KGROUP=:KGROUP");
        st.setString("KGROUP", group);
        fb::ResultSet rs = st.openCursor(dm_.IBTransactionDAT().Handle());
        std::string value;
        // No ORDER BY is given, so when several rows share the KGROUP the value comes from
        // whichever row is read last.
        while (rs.next()) {
            value = rs.getTrimmedString(column);
        }
        own.Commit();
        return value;
    });
}

// The slots that depend on the data type are cleared first, so codes from a dataset of another
// type do not remain. The shared names are then filled, followed by the names of the current type.
void TCompanySettings::ReadSpecialAccounts(TACCINF& c) {
    auto setCode = [&](std::string_view name, std::size_t slot) {
        SetSystemCode(std::string(name), c.SystemKCode[slot], c.SystemUserCode[slot]);
    };
    for (std::string_view name :
         {"事業主貸", "事業主借", "元入金", "給料", "賞与", "賞与引当金繰入額", "退職給付費用"}) {
        const std::size_t slot = SpecialIndex(name);
        c.SystemKCode[slot].clear();
        c.SystemUserCode[slot].clear();
    }
    for (std::size_t k = 0; k < c.BillKCode.size(); ++k) {
        c.BillKCode[k].clear();
        c.BillUserCode[k].clear();
    }
    // These five names are looked up for every data type.
    for (std::string_view name : {"現金", "仮払消費税", "仮受消費税", "繰越利益剰余金", "諸口"}) {
        setCode(name, SpecialIndex(name));
    }
    // Only data type 1 fills the three bill slots, in the order of kBills.
    if (c.DATATYPE == 1) {
        static constexpr std::array<std::string_view, 3> kBills = {"受取手形", "割引手形",
                                                                   "裏書手形"};
        for (std::size_t k = 0; k < kBills.size(); ++k) {
            SetSystemCode(std::string(kBills[k]), c.BillKCode[k], c.BillUserCode[k]);
        }
    } else if (c.DATATYPE == 2) {
        for (std::string_view name : {"事業主貸", "事業主借", "元入金"}) {
            setCode(name, SpecialIndex(name));
        }
    } else if (c.DATATYPE == 3 && c.CODETYPE == 1) {
        // For the medical corporation the lookup that follows replaces the retained-earnings slot
        // filled by the shared loop above.
        for (std::string_view name : {"給料", "賞与", "賞与引当金繰入額", "退職給付費用"}) {
            setCode(name, SpecialIndex(name));
        }
        // A medical corporation keeps its retained earnings as "前期繰越利益".
        setCode("前期繰越利益", SpecialIndex("繰越利益剰余金"));
    }

    // This statement opens no transaction of its own. It relies on the one fnGetAccInfo holds open
    // while calling this method.
    c.FumeiUserCode.clear();
    if (!util::TrimBlanks(c.FUMEI_KCODE).empty()) {
        fb::Statement st = dm_.IBTransactionDAT().Prepare(
            "SELECT USERCODE FROM KAMOKUMST\n"
            "WHERE KCODE=:KCODE");
        st.setString("KCODE", c.FUMEI_KCODE);
        fb::ResultSet rs = st.openCursor(dm_.IBTransactionDAT().Handle());
        if (rs.next()) {
            c.FumeiUserCode = rs.getTrimmedString("USERCODE");
        }
    }
}

// Integer reads default to "0" and raise on failure. The only exception is the combined-data flag,
// which falls back to false when its read throws.
void TCompanySettings::ReadBasicRegSettings(TACCINF& c) {
    const std::string basic(kBasicGroup);
    auto readInt = [&](const std::string& group, const std::string& code) {
        return dm_.Settings().ReadAccReg(group, code, kRegInteger, "0").AsInteger();
    };
    c.PastDetailsImport = readInt(basic, "過去明細取り込み");
    try {
        c.CombinedData = readInt(basic, "合算データ区分") != 0;
    } catch (const std::exception&) {
        c.CombinedData = false;
    }
    c.CombinedDataCount = readInt(basic, "合算データ数");
    // The value is not kept, and BulkTaxExclusion is fixed at 0 whatever is stored.
    readInt(basic, "一括税抜処理");
    c.BulkTaxExclusion = 0;
    // The casts keep the low 8 bits, so a stored 300 would become 44.
    c.CodeDigits[0] = static_cast<std::uint8_t>(readInt(basic, "科目コード桁数"));
    c.CodeDigits[1] = static_cast<std::uint8_t>(readInt(basic, "補助コード桁数"));
    c.CodeDigits[2] = static_cast<std::uint8_t>(readInt(basic, "部門コード桁数"));
    // Both depreciation values are read and discarded.
    readInt("減価償却設定", "250%定率法で償却する経過措置");
    readInt("減価償却設定", "200%定率法で償却する経過措置");
    c.PrintPeriodInUse = readInt(basic, "印刷用期間使用区分");
    c.PrintPeriod[0] =
        dm_.Settings().ReadAccReg(basic, "印刷用期間（期首）", kRegDate, "0").AsDate();
    c.PrintPeriod[1] =
        dm_.Settings().ReadAccReg(basic, "印刷用期間（期末）", kRegDate, "0").AsDate();
    c.JobCostingInUse = readInt(basic, "個別原価使用区分");
    c.JobCostingName =
        dm_.Settings().ReadAccReg(basic, "個別原価別名", kRegText, "個別原価").AsText();
    c.JobCostCodeDigits = static_cast<std::uint8_t>(readInt(basic, "個別原価コード桁数"));
    c.CloudKind = readInt("通信設定", "クラウド区分");
}

// The department count is taken only when BUMON is not 0, and it counts rows with a non-blank
// BCODE.
void TCompanySettings::ReadDatasetCounts(TACCINF& c) {
    c.DepartmentCount = 0;
    if (c.BUMON != 0) {
        fb::Statement st = dm_.IBTransactionDAT().Prepare(
            "SELECT COUNT(BCODE) AS RECCNT FROM BUMONMST\n"
            "WHERE BCODE<>''");
        fb::ResultSet rs = st.openCursor(dm_.IBTransactionDAT().Handle());
        if (rs.next()) {
            c.DepartmentCount = rs.getInt("RECCNT");
        }
    }
    {
        // Counts SISETUMST rows whose XSTR contains "RENDOCODE=". When SITEN is 1, rows with a
        // blank SCODE are not counted.
        std::string sql =
            "SELECT COUNT(*) AS RECCNT FROM SISETUMST\n"
            "WHERE (XSTR LIKE '%RENDOCODE=%')";
        if (c.SITEN == 1) {
            sql += "\nAND (SCODE<>'')";
        }
        fb::Statement st = dm_.IBTransactionDAT().Prepare(sql);
        fb::ResultSet rs = st.openCursor(dm_.IBTransactionDAT().Handle());
        c.LinkedFacilities = rs.next() && rs.getInt("RECCNT") > 0;
    }
    // The highest version comes from the descending order. An empty ACCVERSION leaves {0,0,0}.
    fb::Statement st = dm_.IBTransactionDAT().Prepare(
        "SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION\n"
        "ORDER BY MAJOR DESC,MINOR1 DESC,MINOR2 DESC");
    fb::ResultSet rs = st.openCursor(dm_.IBTransactionDAT().Handle());
    c.DataVersion = {0, 0, 0};
    if (rs.next()) {
        c.DataVersion = {rs.getInt("MAJOR"), rs.getInt("MINOR1"), rs.getInt("MINOR2")};
    }
}

// Runs after fnGetAccInfo has committed, so the registry reads here are not covered by that
// rollback. It uses DataVersion, SITEN and YearStart[0], which must already be loaded.
void TCompanySettings::ReadAfterCommit(TACCINF& c) {
    const std::string basic(kBasicGroup);
    // The data password: plain before data version 7, scrambled from then on.
    WipeSecret(c.DataPassword);
    // A fresh load makes the password checkable again by fnCheckDataPassword.
    c.DataPasswordWiped = false;
    {
        TRegValue v = dm_.Settings().ReadAccReg(basic, "データパスワード", kRegText, "");
        c.DataPassword = util::TrimWide(v.text);
        WipeSecret(v.text);
    }
    // From major version 7 the V2 entry is unscrambled and replaces the plain one. For example,
    // version {7,0,0} uses V2 and {6,9,9} keeps the plain entry.
    if (c.DataVersion[0] > 6) {
        TRegValue v = dm_.Settings().ReadAccReg(basic, "データパスワードV2", kRegText, "");
        std::string stored = util::TrimWide(v.text);
        WipeSecret(c.DataPassword);
        c.DataPassword = UnscrambleDataPassword(stored);
        WipeSecret(stored);
        WipeSecret(v.text);
    }

    // Without branches the numbering is fixed at 1.
    c.BranchNumbering = c.SITEN == 0 ? 1 : OperatorSettings().BranchNumbering();
    // By default the 3% and 5% rates are off and 8% is on. The last two slots are always on.
    c.UseTaxRate[0] =
        dm_.Settings().ReadAccReg(basic, "使用税率3%", kRegBool, "FALSE").AsBool() ? 1 : 0;
    c.UseTaxRate[1] =
        dm_.Settings().ReadAccReg(basic, "使用税率5%", kRegBool, "FALSE").AsBool() ? 1 : 0;
    c.UseTaxRate[2] =
        dm_.Settings().ReadAccReg(basic, "使用税率8%", kRegBool, "TRUE").AsBool() ? 1 : 0;
    c.UseTaxRate[3] = 1;
    c.UseTaxRate[4] = 1;
    // For example, {11,0,5} gives "11.0.5", which is below 11.1.0, so the list holds 3 rates.
    // {11,1,0} gives 5.
    const std::string version = std::to_string(c.DataVersion[0]) + "." +
                                std::to_string(c.DataVersion[1]) + "." +
                                std::to_string(c.DataVersion[2]);
    c.TaxRateListSize = util::VersionIsAtLeast(version, "11.1.0") ? 5 : 3;

    // The first three quarter ends come from ClosingDate with 2, 5 and 8 as its first argument.
    // The fourth is KIMATU.
    for (std::size_t k = 0; k < 3; ++k) {
        c.QuarterEnd[k] = util::ClosingDate(static_cast<int>(2 + 3 * k), c.SIME, c.YearStart[0]);
    }
    c.QuarterEnd[3] = c.KIMATU;
    // True only when KANSA_FIXDATE is set and equals one of the four quarter ends. It chooses only
    // the default passed to ReadAccReg.
    const bool onQuarter =
        c.KANSA_FIXDATE != 0 &&
        std::find(c.QuarterEnd.begin(), c.QuarterEnd.end(), c.KANSA_FIXDATE) != c.QuarterEnd.end();
    c.AuditIncludesClosing =
        dm_.Settings()
            .ReadAccReg(basic, "監査処理＿決算仕訳含む", kRegBool, onQuarter ? "TRUE" : "FALSE")
            .AsBool();
}

// Returns true once everything is loaded. On failure it returns false after ReportOnFailure shows
// kMessage. The steps run in dependency order: ACCDEF1 first, then the derived years, account
// codes and counts, and finally ReadAfterCommit.
bool TCompanySettings::fnGetAccInfo() {
    static constexpr std::string_view kMessage = "基本情報の取得に失敗しました。\r";
    TACCINF& c = CompanyInfo();
    return ReportOnFailure("TDM.fnGetAccInfo", kMessage, false, [&] {
        // A failure part way leaves nothing behind: the defaults ReadAccReg creates
        // are rolled back with the rest.
        TOwnTransaction own(dm_.IBTransactionDAT());
        {
            fb::Statement st = dm_.IBTransactionDAT().Prepare("SELECT * FROM ACCDEF1");
            fb::ResultSet rs = st.openCursor(dm_.IBTransactionDAT().Handle());
            ReadAccDef1Row(rs, c);
        }

        // The five groups fill TotalNames[0..4] in order, and group 5688 fills TotalName6.
        static constexpr std::array<std::string_view, 5> kTotalGroups = {"5880", "5580", "5680",
                                                                         "5780", "5790"};
        for (std::size_t k = 0; k < kTotalGroups.size(); ++k) {
            c.TotalNames[k] = fnGetAccTotalName(std::string(kTotalGroups[k]), "PLUSNAME");
        }
        c.TotalName6 = fnGetAccTotalName("5688", "PLUSNAME");

        c.MedicalMode = IsMedicalCorporation();
        // Only data type 3 with MB_JIGYOU 16 for facility "00" sets 1. A failed lookup returns -1,
        // which gives 0.
        c.HeadOfficeKind = (c.DATATYPE == 3 && fnGetJigyoukubun("00") == 16) ? 1 : 0;
        DeriveFiscalYears(c);
        ReadSpecialAccounts(c);

        // Credential slot 0 comes from ACCDEF1 PASWORD and WEB_HOLDER. Slot 1 is loaded from
        // TUSIN_ID row 1.
        WipeSecret(c.TusinPasswords[0]);
        c.TusinPasswords[0] = c.PASWORD;
        c.TusinHolders[0] = c.WEB_HOLDER;
        GetTusinId(1, 1);

        DerivePastYears(c);
        ReadBasicRegSettings(c);
        ReadDatasetCounts(c);
        // Commits before ReadAfterCommit, which reads only settings.
        own.Commit();

        ReadAfterCommit(c);
        return true;
    });
}

// An empty password passes without a prompt and without setting the wiped flag. Otherwise it
// allows up to 3 attempts. The plain text is then wiped whatever the outcome, so a later call
// returns false until fnGetAccInfo runs again.
bool TCompanySettings::fnCheckDataPassword() {
    TACCINF& info = CompanyInfo();
    if (info.DataPasswordWiped) {
        // The plain text was dropped after an earlier check: load the settings again.
        return false;
    }
    if (info.DataPassword.empty()) {
        return true;
    }
    bool passed = false;
    const DataPasswordPrompt& prompt = CurrentDataRun().Hooks.PasswordPrompt;
    // With no prompt hook, passed stays false and the password is still wiped.
    if (prompt) {
        for (int attempt = 1; attempt <= 3 && !passed; ++attempt) {
            TPasswordPromptText text;
            text.Attempt = attempt;
            // The first attempt shows the first message. Attempts 2 and 3 show the retry message
            // and mark it as a warning.
            text.Message = attempt == 1 ? kPasswordMessageFirst : kPasswordMessageRetry;
            text.MessageWarning = attempt > 1;
            std::optional<std::string> entry = prompt(text);
            // A prompt that returns nothing ends the attempts as a failure.
            if (!entry) {
                break;
            }
            // The entry is trimmed before it is compared, as the stored password was trimmed when
            // it was loaded.
            std::string typed = util::TrimWide(*entry);
            passed = typed == info.DataPassword;
            WipeSecret(typed);
            WipeSecret(*entry);
        }
    }
    WipeSecret(info.DataPassword);
    info.DataPasswordWiped = true;
    return passed;
}

// A slot outside the range of TusinHolders is ignored. The slot is cleared first, so it stays
// empty when TUSIN_ID is missing or has no row with this REC.
void TCompanySettings::GetTusinId(int rec, int slot) {
    TACCINF& info = CompanyInfo();
    if (slot < 0 || slot >= static_cast<int>(info.TusinHolders.size())) {
        return;
    }
    const auto index = static_cast<std::size_t>(slot);
    info.TusinHolders[index].clear();
    WipeSecret(info.TusinPasswords[index]);
    if (!dm_.Dataset().fnExistence_Table("TUSIN_ID")) {
        return;
    }
    TOwnTransaction own(dm_.IBTransactionDAT());
    fb::Statement st = dm_.IBTransactionDAT().Prepare(
        "SELECT REC,HOLDER,PASWORD FROM TUSIN_ID\n"
        "WHERE REC=:REC");
    st.setInt("REC", rec);
    fb::ResultSet rs = st.openCursor(dm_.IBTransactionDAT().Handle());
    // If several rows match, the last one read wins, and the password it replaces is zeroed first.
    while (rs.next()) {
        info.TusinHolders[index] = rs.getTrimmedString("HOLDER");
        WipeSecret(info.TusinPasswords[index]);
        info.TusinPasswords[index] = rs.getTrimmedString("PASWORD");
    }
    own.Commit();
}

}  // namespace ruvato::data
