/*
 * Connects the search-condition dialog to the search record of the data selection.
 * KensakuVersionItems builds the version drop-down once in the constructor. KensakuViewOf turns a
 * record into control values, View reads the controls, and KensakuRecOf turns them back into a
 * record on top of the base given to SetConditions. OkClicked checks the result, keeps it as the
 * conditions and stores it before accepting. The conversions are free functions over plain
 * structs, so they work the same with or without the window.
 */
#include "datasel/data_list_kensaku_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <iterator>

#include "platform/message_sink.h"
#include "util/text.h"
#include "widgets/qt_convert.h"

namespace ruvato::datasel {

namespace {

// The number of data kinds, used to keep indexes into kDataKindChoices inside the table.
constexpr int kKindCount = static_cast<int>(std::size(kDataKindChoices));

// A line edit named `name` of at most `maxLength` characters on the form row
// `label`; `imeOff` for fields typed in half-width characters only.
QLineEdit* AddLineEdit(QWidget* owner, QFormLayout* form, const char* name, const char* label,
                       int maxLength, bool imeOff) {
    auto* edit = new QLineEdit(owner);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    if (imeOff) {
        // Turning the input method off keeps the field to half-width characters typed straight
        // from the keyboard.
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    }
    form->addRow(widgets::ToQString(label), edit);
    return edit;
}

// A combo box named `name` on the form row `label`, listing `text` of each item.
template <typename Range, typename Text>
QComboBox* AddComboBox(QWidget* owner, QFormLayout* form, const char* name, const char* label,
                       const Range& items, Text text) {
    auto* combo = new QComboBox(owner);
    combo->setObjectName(name);
    for (const auto& item : items) {
        combo->addItem(widgets::ToQString(text(item)));
    }
    form->addRow(widgets::ToQString(label), combo);
    return combo;
}

}  // namespace

std::vector<TKensakuVersionItem> KensakuVersionItems(const TSeihinVersionList& versions) {
    std::vector<TKensakuVersionItem> items;
    // Item 0 is the "no choice" entry with an empty version, so a drop-down index of 0 always
    // means no version condition.
    items.push_back({std::string(kKensakuNoChoice), ""});
    for (const auto& e : versions.Entries()) {
        std::string version = std::to_string(e.Major);
        // An edition covering every minor of its major stores the major alone: Major 5 with Minor
        // 2 gives "5.2", but with AnyMinor it gives "5".
        if (!e.AnyMinor) {
            version += "." + std::to_string(e.Minor);
        }
        items.push_back({e.Label, std::move(version)});
    }
    return items;
}

int VersionRuleOfText(const std::string& dataVer) {
    // No dot means a major alone, which lists every version of that major: "5" gives rule 1 and
    // "5.2" gives rule 0; an empty text also gives 1.
    return dataVer.find('.') == std::string::npos ? 1 : 0;
}

bool HasSearchConditions(const TDataKensakuRec& rec) {
    // The code is trimmed of blanks before testing, but the name counts as a condition even when
    // it holds only spaces.
    return rec.DataType != 0 || rec.CodeType != 0 || !util::TrimWide(rec.DataCode).empty() ||
           !rec.DataName.empty() || rec.Tanto != 0 || !rec.DataVer.empty();
}

TKensakuView KensakuViewOf(const TDataKensakuRec& rec,
                           const std::vector<TKensakuVersionItem>& items) {
    TKensakuView v;
    v.Code = rec.DataCode;
    v.Name = rec.DataName;
    // A person in charge of 0 means none and shows as an empty field.
    v.Tanto = rec.Tanto == 0 ? std::string() : std::to_string(rec.Tanto);
    v.EveryTime = rec.JyokenUse == 1;
    // The search starts at 1, so a kind that matches no later choice is left at index 0, the first
    // entry.
    for (int i = 1; i < kKindCount; ++i) {
        if (kDataKindChoices[i].DataType == rec.DataType &&
            kDataKindChoices[i].CodeType == rec.CodeType) {
            v.KindIndex = i;
            break;
        }
    }
    if (!rec.DataVer.empty()) {
        int byVersion = 0;
        // Several editions may share one version text; the first match is kept unless a later one
        // also matches the stored product name. With items "", "A"/"3" and "B"/"3", DataVer "3"
        // with SeihinName "B" gives 2, and with an empty SeihinName gives 1.
        for (std::size_t i = 1; i < items.size(); ++i) {
            if (items[i].Version != rec.DataVer) {
                continue;
            }
            if (!rec.SeihinName.empty() && items[i].Label == rec.SeihinName) {
                byVersion = static_cast<int>(i);
                break;
            }
            if (byVersion == 0) {
                byVersion = static_cast<int>(i);
            }
        }
        v.VersionIndex = byVersion;
    }
    return v;
}

std::optional<TDataKensakuRec> KensakuRecOf(const TKensakuView& view, const TDataKensakuRec& base,
                                            const std::vector<TKensakuVersionItem>& items) {
    TDataKensakuRec rec;
    // Only the operator, list kind and sort come from the base; every other field starts as a
    // fresh record has it, or is filled from the view.
    rec.OpCode = base.OpCode;
    rec.ListType = base.ListType;
    rec.SortCol = base.SortCol;
    rec.SortType = base.SortType;
    rec.JyokenUse = view.EveryTime ? 1 : 0;
    // An out-of-range kind index falls back to choice 0 instead of reading outside the table.
    const int kind = view.KindIndex >= 0 && view.KindIndex < kKindCount ? view.KindIndex : 0;
    rec.DataType = kDataKindChoices[kind].DataType;
    rec.CodeType = kDataKindChoices[kind].CodeType;
    rec.DataCode = util::TrimWide(view.Code);
    rec.DataName = util::TrimWide(view.Name);
    const std::string tanto = util::TrimWide(view.Tanto);
    if (!tanto.empty()) {
        // More than kKensakuTantoMax characters is refused before parsing, so at most nine digits
        // reach from_chars and always fit in an int.
        if (tanto.size() > static_cast<std::size_t>(kKensakuTantoMax)) {
            return std::nullopt;
        }
        int value = 0;
        const auto [end, ec] = std::from_chars(tanto.data(), tanto.data() + tanto.size(), value);
        // The whole text must parse: "12a" stops early and "-5" parses negative, so both give
        // nullopt; "0" passes and stores 0, which means no person in charge.
        if (ec != std::errc() || end != tanto.data() + tanto.size() || value < 0) {
            return std::nullopt;
        }
        rec.Tanto = value;
    }
    // Index 0 or an index beyond the items leaves the version and product name as the fresh record
    // holds them.
    if (view.VersionIndex > 0 && static_cast<std::size_t>(view.VersionIndex) < items.size()) {
        const auto& item = items[static_cast<std::size_t>(view.VersionIndex)];
        rec.DataVer = item.Version;
        rec.SeihinName = item.Label;
    }
    // The rule is always derived from the version text, never taken from the base.
    rec.VerRule = VersionRuleOfText(rec.DataVer);
    return rec;
}

TDataListKensakuBox::TDataListKensakuBox(const TSeihinVersionList& versions, QWidget* parent)
    : QDialog(parent), items_(KensakuVersionItems(versions)) {
    setWindowTitle(widgets::ToQString(kKensakuCaption));
    setObjectName("DataListKensakuBox");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;

    edtCode_ = AddLineEdit(this, form, "edtCode", "コード", kKensakuCodeMax, true);
    cmbKind_ = AddComboBox(this, form, "cmbKind", "データ区分", kDataKindChoices,
                           [](const auto& choice) { return choice.Text; });
    edtName_ = AddLineEdit(this, form, "edtName", "データリスト名", kKensakuNameMax, false);
    edtTanto_ = AddLineEdit(this, form, "edtTanto", "担当者", kKensakuTantoMax, true);
    // The validator lets only up to nine digits be typed, so KensakuRecOf normally refuses only
    // text set through SetView.
    edtTanto_->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[0-9]{0,9}"), edtTanto_));
    cmbVersion_ = AddComboBox(this, form, "cmbVersion", "データバージョン", items_,
                              [](const auto& item) { return item.Label; });
    layout->addLayout(form);

    chkEveryTime_ = new QCheckBox(widgets::ToQString(kKensakuEveryTimeText), this);
    chkEveryTime_->setObjectName("chkEveryTime");
    layout->addWidget(chkEveryTime_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK_ = new QPushButton(widgets::ToQString("OK(&O)"), this);
    btnOK_->setObjectName("btnOK");
    // OK is the default button and Cancel is kept from becoming one, so Enter in any field runs
    // OkClicked.
    btnOK_->setDefault(true);
    btnCancel_ = new QPushButton(widgets::ToQString("ｷｬﾝｾﾙ(&C)"), this);
    btnCancel_->setObjectName("btnCancel");
    btnCancel_->setAutoDefault(false);
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnCancel_);
    layout->addLayout(buttons);
    connect(btnOK_, &QPushButton::clicked, this, [this] { OkClicked(); });
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(400);
}

TDataListKensakuBox::~TDataListKensakuBox() = default;

void TDataListKensakuBox::SetConditions(const TDataKensakuRec& rec) {
    // The record is kept as the base for the operator, list kind and sort, and as the result, so
    // Conditions() returns it unchanged after a cancel.
    base_ = rec;
    result_ = rec;
    SetView(KensakuViewOf(rec, items_));
}

TKensakuView TDataListKensakuBox::View() const {
    TKensakuView v;
    v.Code = widgets::FromQString(edtCode_->text());
    // currentIndex is -1 when a combo has no current item; clamping keeps the view at the "no
    // choice" index.
    v.KindIndex = std::max(0, cmbKind_->currentIndex());
    v.Name = widgets::FromQString(edtName_->text());
    v.Tanto = widgets::FromQString(edtTanto_->text());
    v.VersionIndex = std::max(0, cmbVersion_->currentIndex());
    v.EveryTime = chkEveryTime_->isChecked();
    return v;
}

void TDataListKensakuBox::SetView(const TKensakuView& view) {
    edtCode_->setText(widgets::ToQString(view.Code));
    cmbKind_->setCurrentIndex(view.KindIndex);
    edtName_->setText(widgets::ToQString(view.Name));
    edtTanto_->setText(widgets::ToQString(view.Tanto));
    cmbVersion_->setCurrentIndex(view.VersionIndex);
    chkEveryTime_->setChecked(view.EveryTime);
}

bool TDataListKensakuBox::OkClicked() {
    // A nullopt result only comes from the person-in-charge check, hence the fixed message and the
    // focus on that field.
    const std::optional<TDataKensakuRec> rec = KensakuRecOf(View(), base_, items_);
    if (!rec) {
        platform::Messages().Show(platform::MsgKind::Warning, kKensakuTantoMessage,
                                  platform::MsgButtons::Ok);
        edtTanto_->setFocus();
        return false;
    }
    result_ = *rec;
    // The result is kept before the record is written, so the conditions are set for this run
    // whatever the write does.
    UpdateKensakuRecord(result_);
    accept();
    return true;
}

}  // namespace ruvato::datasel
