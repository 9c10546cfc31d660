#pragma once
// The search-condition dialog of the data selection ("検索条件の設定"): code
// prefix, data kind, part of the list name, person in charge and data version,
// and whether the conditions apply every time the list opens. Its OK stores
// every column of the operator's record and hands the conditions back to the
// data selection, which filters its list with them.
//
// The rules between the controls and a TDataKensakuRec are plain functions
// (KensakuViewOf, KensakuRecOf) so that they can be tested without a window.
#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/acc_classes.h"
#include "catalogue/com_data_sentaku.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ruvato::datasel {

inline constexpr std::string_view kKensakuCaption = "検索条件の設定";
inline constexpr std::string_view kKensakuEveryTimeText = "この検索条件を毎回有効にする";
// Shown when the person in charge is not a number (the field takes digits only).
inline constexpr std::string_view kKensakuTantoMessage = "担当者には数字を入力して下さい。";

// Longest code prefix, list name part and person-in-charge code the dialog takes.
inline constexpr int kKensakuCodeMax = 10;
inline constexpr int kKensakuNameMax = 20;
inline constexpr int kKensakuTantoMax = 9;

// One choice of the data version drop-down.
struct TKensakuVersionItem {
    std::string Label;    // shown, stored as SEIHINNAME; "" for the first item
    std::string Version;  // stored as DATAVER: "major" for an edition covering
                          // every minor of its major, else "major.minor"; "" = none
};
// "選択なし", then the edition labels of the version list in its order.
std::vector<TKensakuVersionItem> KensakuVersionItems(const TSeihinVersionList& versions);
inline constexpr std::string_view kKensakuNoChoice = "選択なし";

// The version rule of a stored version text: a major alone lists every
// version of that major (rule 1), "major.minor" that version exactly (rule 0).
int VersionRuleOfText(const std::string& dataVer);

// What the controls of the dialog hold.
struct TKensakuView {
    std::string Code;
    int KindIndex = 0;  // into kDataKindChoices
    std::string Name;
    std::string Tanto;     // digits; "" = no person in charge
    int VersionIndex = 0;  // into the version items
    bool EveryTime = false;

    bool operator==(const TKensakuView&) const = default;
};

// The controls for a record. A data kind or version the drop-downs do not
// offer shows as the first item ("選択なし").
TKensakuView KensakuViewOf(const TDataKensakuRec& rec,
                           const std::vector<TKensakuVersionItem>& items);
// The record of the controls on top of `base` (operator, list kind and sort are
// kept). Texts are trimmed of half-width and full-width spaces. nullopt when
// the person in charge is not a number that fits.
std::optional<TDataKensakuRec> KensakuRecOf(const TKensakuView& view, const TDataKensakuRec& base,
                                            const std::vector<TKensakuVersionItem>& items);
// Whether a record restricts the list at all.
bool HasSearchConditions(const TDataKensakuRec& rec);

class TDataListKensakuBox final : public QDialog {
    Q_OBJECT

  public:
    explicit TDataListKensakuBox(const TSeihinVersionList& versions, QWidget* parent = nullptr);
    ~TDataListKensakuBox() override;

    // Fills the controls from `rec`; `rec` is also the base of the result.
    void SetConditions(const TDataKensakuRec& rec);
    TKensakuView View() const;
    void SetView(const TKensakuView& view);
    // The conditions after OK.
    const TDataKensakuRec& Conditions() const { return result_; }
    const std::vector<TKensakuVersionItem>& VersionItems() const { return items_; }

    // OK: checks the controls, stores every column of the operator's record
    // (a failed write is reported; the conditions still apply to this run) and
    // closes with Accepted. false (the dialog stays open) for a person in
    // charge that is not a number.
    bool OkClicked();

  private:
    QLineEdit* edtCode_ = nullptr;
    QComboBox* cmbKind_ = nullptr;
    QLineEdit* edtName_ = nullptr;
    QLineEdit* edtTanto_ = nullptr;
    QComboBox* cmbVersion_ = nullptr;
    QCheckBox* chkEveryTime_ = nullptr;
    QPushButton* btnOK_ = nullptr;
    QPushButton* btnCancel_ = nullptr;

    std::vector<TKensakuVersionItem> items_;
    TDataKensakuRec base_;
    TDataKensakuRec result_;
};

}  // namespace ruvato::datasel
