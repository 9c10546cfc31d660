#pragma once
// The basic settings of the open dataset (ACCDEF1 and the values derived from it),
// published in one process-wide record by fnGetAccInfo.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/amount.h"
#include "util/date.h"

namespace ruvato::data {

// Fixed-point rate with four decimals (the CURRENCY columns: 8.0000 = 8 %).
using TRate4 = std::int64_t;

struct TACCINF {
    int GROUPID = 0;
    std::string ENTTEXT;
    std::string SERIAL;
    int TANTOU = 0;
    int GYOUSHU = 0;
    int DATATYPE = 0;  // 1 corporation, 2 individual, 3 medical corporation
    std::string DataTypeName;
    int CODETYPE = 0;
    std::string CodeTypeName;
    int DepartmentCount = 0;
    std::string SCODE1, SCODE2;
    std::string SKANA;
    std::string SHOUGOU;
    std::string POST, ADD1, ADD2, TEL;
    std::string AO_ADD1, AO_ADD2, AO_KANA, AO_SIMEI, AO_GYOUSHU, AO_YAGO, AO_KANYU, AO_TEL,
        AO_SHOKUGYO1, AO_SHOKUGYO2;
    std::string MAIL;
    util::TDateTime zzKISHU = 0;
    util::TDateTime zKISHU = 0;
    int NENDO = 0;
    util::TDateTime KISHU = 0;
    util::TDateTime KIMATU = 0;
    util::TDateTime KAISI = 0;
    int SIME = 0;  // 1-28, or 99 for month end
    int KAISINO = 0;
    int StartCell = 0, EndCell = 0, StartMonthOffset = 0, EndMonthOffset = 0;
    int GENGOU_FLG = 0, GENGOU_HOSEI = 0;
    std::string GENGOU_NAME;
    std::array<std::string, 3> YAKUMEI;  // YAKUMEI1 to YAKUMEI3
    std::array<TRate4, 5> OLD_TAX_RATE{};
    std::array<TRate4, 5> NEW_TAX_RATE{};
    std::array<util::TDateTime, 5> CHG_DAYS{};
    util::TDateTime KANSA_FIXDATE = 0;
    bool AuditIncludesClosing = false;
    util::TDateTime KANSA_DATE = 0;
    int CALCU = 0, TAXU_HASUU = 0, TAXH_HASUU = 0, TAXDEFUH = 0, TAXKANNI = 0, TAXJIGYOU = 0;
    int GENKAPRINT = 0, KANSA_LOCK = 0, TEGATADICSW = 0;
    int KESSAN_KIKAN = 0, CASHFLOW_KIKAN1 = 0, CASHFLOW_KIKAN2 = 0;
    int CASHFLOWSW = 0;
    int SDAI_HASUU1 = 0, SDAI_HASUU2 = 0;
    int SDAI_HASUU3 = 0;
    int CONVERT = 0, SHOUHYOU = 0;
    int SITEN = 0;
    int BUMON = 0;
    int DATALOCK = 0;
    int GENKA_USE = 0;
    std::array<std::string, 5> GENKA_HWORD;  // GENKA_HWORD1 to GENKA_HWORD5
    // PLUSNAME of the total groups "5880", "5580", "5680", "5780", "5790".
    std::array<std::string, 5> TotalNames;
    std::string PASWORD;  // never logged or shown
    std::string WEB_HOLDER;
    // Entry 0: PASWORD / WEB_HOLDER; entries 1-5: TUSIN_ID rows (GetTusinId).
    std::array<std::string, 6> TusinPasswords;  // never logged or shown
    std::array<std::string, 6> TusinHolders;
    // Account codes and user codes of the special accounts, in the order of
    // kSpecialAccountNames.
    std::array<std::string, 12> SystemKCode;
    std::array<std::string, 12> SystemUserCode;
    std::string FUMEI_KCODE;
    std::string FumeiUserCode;
    bool MedicalMode = false;
    int HeadOfficeKind = 0;
    std::array<util::TDateTime, 3> YearStart{}, YearEnd{}, YearFrom{};
    int PastDetailsImport = 0;                        // "過去明細取り込み"
    bool CombinedData = false;                        // "合算データ区分"
    int CombinedDataCount = 0;                        // "合算データ数"
    std::array<std::uint8_t, 3> CodeDigits{0, 0, 0};  // account, sub-account, department
    int BulkTaxExclusion = 0;  // "一括税抜処理"; always 0 after loading
    // The dataset's data password in plain text; empty when none. Never logged or
    // shown; fnCheckDataPassword wipes it after the check.
    std::string DataPassword;
    bool DataPasswordWiped = false;
    int PrintPeriodInUse = 0;
    std::array<util::TDateTime, 2> PrintPeriod{};
    std::array<std::string, 3> BillKCode;  // "受取手形", "割引手形", "裏書手形"
    std::array<std::string, 3> BillUserCode;
    int KURIKOSI1 = 0, KURIKOSI2 = 0;
    std::string GENKA_HWORD6;
    std::string TotalName6;  // total group "5688"
    std::array<int, 3> DataVersion{0, 0, 0};
    int JobCostingInUse = 0;             // "個別原価使用区分"
    std::string JobCostingName;          // "個別原価別名"
    std::uint8_t JobCostCodeDigits = 0;  // "個別原価コード桁数"
    int CloudKind = 0;                   // "クラウド区分"
    int BranchNumbering = 0;
    int CLOUD_LINE = 0;
    util::TDateTime CLOUD_TIME = 0;
    std::array<std::uint8_t, 5> UseTaxRate{0, 0, 0, 0, 0};
    int READ_ONLY = 0;
    std::array<util::TDateTime, 4> QuarterEnd{};
    bool LinkedFacilities = false;
    // The consumption-tax rates the tax code checks offer: 5 from data version
    // 11.1.0, else 3.
    int TaxRateListSize = 3;
};

// The names of the special accounts, in the order of SystemKCode.
inline constexpr std::array<std::string_view, 12> kSpecialAccountNames = {
    "現金",     "仮払消費税", "仮受消費税", "諸口", "繰越利益剰余金",   "事業主貸",
    "事業主借", "元入金",     "給料",       "賞与", "賞与引当金繰入額", "退職給付費用"};

// The process-wide record of the open dataset; written only by fnGetAccInfo and
// GetTusinId.
TACCINF& CompanyInfo();

// "法人", "個人", "医療法人"; empty for another kind.
std::string GetDataTypeName(int dataType);
// The code type name ("一般", "不動産", "クリニック", "農業" for individuals);
// with `combined` the data kind name, then "／" and the code type name when not empty.
std::string GetCodeTypeName(int dataType, int codeType, bool combined);
bool IsMedicalCorporation();

// The data password as the accounting product stores it ("データパスワードV2")
// and back. Letters and digits only; at most 8 characters are transformed, and
// unscrambling ends at the first character outside the alphabet.
std::string UnscrambleDataPassword(std::string_view stored);
std::string ScrambleDataPassword(std::string_view plain);

// Overwrites the bytes of a secret before it is dropped.
void WipeSecret(std::string& secret) noexcept;

class TDM;

// The readers of the company basic settings of the open dataset.
class TCompanySettings final {
  public:
    explicit TCompanySettings(TDM& dm) : dm_(dm) {}

    // Fills CompanyInfo(); false after a failure, which leaves no work committed.
    bool fnGetAccInfo();
    int fnGetJigyoukubun(const std::string& facilityCode);
    // Raises fb::Error after logging it.
    void SetSystemCode(const std::string& accountName, std::string& kcode, std::string& userCode);
    // column: one of the ACCTOTALNAME columns ("PLUSNAME", "KGROUP"); anything else
    // gives an empty text without touching the database.
    std::string fnGetAccTotalName(const std::string& group, const std::string& column);
    // Asks for the data password (up to three attempts) when the dataset has one.
    bool fnCheckDataPassword();
    void GetTusinId(int rec, int slot);

  private:
    // The parts of fnGetAccInfo, in its transaction but the last.
    void ReadSpecialAccounts(TACCINF& c);
    void ReadBasicRegSettings(TACCINF& c);
    void ReadDatasetCounts(TACCINF& c);
    void ReadAfterCommit(TACCINF& c);
    TDM& dm_;
};

}  // namespace ruvato::data
