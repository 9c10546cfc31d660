#pragma once
// The settings tables: ACCREG and ACCREG_BLOB_BINARY in the dataset database,
// SYSREG, SYSDEF, SYSTEMINI and STYLECOLOR in the system database.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "data/operator_settings.h"
#include "data/reg_value.h"

namespace ruvato::data {

class TDM;

namespace fb {
class ResultSet;
}

// The colours of one print style (24-bit RGB integers) and its further text.
struct TStyleColor {
    std::array<int, 5> LineColor{};  // LINECOLOR1..5
    std::array<int, 2> NetColor{};   // NETCOLOR1, NETCOLOR2
    std::string Sstr;
    bool operator==(const TStyleColor&) const = default;
};

namespace detail {
// Text as a list of lines saves it: every line ends with CR LF.
std::string AsLines(std::string_view text);
}  // namespace detail

class TSettingsTables final {
  public:
    explicit TSettingsTables(TDM& dm) : dm_(dm) {}

    // ACCREG and ACCREG_BLOB_BINARY: failures pass to the caller (fb::Error).
    TRegValue ReadAccReg(const std::string& group, const std::string& code, std::string_view type,
                         const std::string& defaultText);
    void WriteAccReg(const std::string& group, const std::string& code, std::string_view type,
                     const TRegValue& value);
    void DeleteAccReg(const std::string& group, const std::string& code);
    // A picture is written to a new file in a private folder under ScratchFolder
    // and its path returned; a memo comes back as text; nothing otherwise.
    std::optional<std::string> ReadAccRegBlob(const std::string& group, const std::string& key,
                                              std::string_view type);
    void WriteAccRegBlob(const std::string& group, const std::string& key, std::string_view type,
                         const std::string& value);
    // SYSREG, SYSDEF, SYSTEMINI: failures are reported.
    std::optional<TRegValue> funcGetSysReg(const std::string& name, std::string_view type,
                                           int operatorCode, const std::string& defaultText);
    std::optional<TRegValue> funcGetSysReg(const std::string& name, std::string_view type,
                                           const std::string& defaultText);
    bool funcPutSysReg(const std::string& name, std::string_view type, int operatorCode,
                       const TRegValue& value);
    bool funcPutSysReg(const std::string& name, std::string_view type, const TRegValue& value);
    bool fnGetSysDef();
    bool fnPutSysDef();
    bool GetSysIni(TSysIniRec& rec);
    bool SetSysIni(const TSysIniRec& rec);
    // Print style colours of the logged-on operator (STYLECOLOR). Get: false when
    // the style has no row or after a failure (`color` then left as it was).
    bool GetStyleColor(const std::string& styleName, TStyleColor& color);
    // Inserts the style's row or updates it. False after a failure.
    bool PutStyleColor(const std::string& styleName, const TStyleColor& color);

  private:
    void ReadSysDefRow(fb::ResultSet& rs);
    void InsertSysDefDefaults();
    void LoadOperatorRegValues();
    void SaveOperatorRegValues();
    TDM& dm_;
    std::string scratchFolder_;  // private folder of the blob pictures
};

}  // namespace ruvato::data
