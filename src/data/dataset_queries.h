#pragma once
// The look-ups of the open dataset database: its version and tables, the
// operator's rights on its facilities, the tax categories and the journal counts.
#include <string>
#include <vector>

#include "util/date.h"

namespace ruvato::data {

class TDM;

// One consumption tax category (TAXMST), texts UTF-8.
struct TTaxMstRec {
    std::string Code;       // TAX_CODE
    int Rec = 0;            // TAX_REC
    std::string GroupName;  // TAX_GNAM
    std::string Name;       // TAX_NAME
    int Housiki = 0;        // TAX_HOUSIKI
    int Uh = 0;             // TAX_UH
    int Dac = 0;            // TAX_DAC
    std::string Name2;      // TAX_NAME2
};

// The journal tables that are counted: this year's entries and those of the
// two previous fiscal years.
enum class TSiwakeTable { Siwake, KakoSiwake1, KakoSiwake2 };

class TDatasetQueries final {
  public:
    explicit TDatasetQueries(TDM& dm) : dm_(dm) {}

    void fnGetDataBaseVer(std::string& version);
    bool fnExistence_Table(const std::string& table);
    bool fnExistence_Field(const std::string& table, const std::string& field);
    bool fnGetExistsOpeDefSisetu();
    bool IsUnrestrictedOperator() const;
    // Raises the fb::Error after reporting it.
    bool fnCheckSitenRights(int operatorCode);
    // Raises a Firebird error after rolling back what it started.
    void ClearOpInf();
    // The audit lock of a date (closingEntry: the entry is a closing entry).
    bool IsAuditLocked(util::TDateTime date, bool closingEntry);
    // The consumption tax categories in code order; `list` is emptied first and
    // stays empty after a failure (false).
    bool fnGetTaxMst(std::vector<TTaxMstRec>& list);
    // The facility (branch) the operator normally works with: the operator's
    // own default, or for an unrestricted operator the one with the smallest
    // code. False, with empty texts, when there is none or after a failure.
    bool GetOpeDefSisetu(std::string& facilityName, std::string* facilityCode = nullptr);
    // Journal counts of a table: valid entries (DELFLG 0), and entries replaced
    // by a change or deleted (DELFLG not 0). 0 after a failure.
    int GetYukouSiwakeCount(TSiwakeTable table = TSiwakeTable::Siwake);
    int GetUpDelSiwakeCount(TSiwakeTable table = TSiwakeTable::Siwake);
    // The running entry number of a facility (SISETUMST.SIWAKECOUNT; a blank
    // code is the company-wide row). 0 when there is no such row or after a failure.
    int GetSiwakeCount(const std::string& facilityCode);

  private:
    int CountSiwakeRows(TSiwakeTable table, std::string_view condition, const char* place);
    TDM& dm_;
};

}  // namespace ruvato::data
