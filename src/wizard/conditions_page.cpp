/*
 * Builds three wizard pages: the calculation conditions, the business overview form and the
 * statement of changes in equity. The conditions page reads the chosen dataset's company record
 * each time it is shown and fills the period panel and the tax and income choices from it. It
 * re-applies the edition's period rule after every mouse release on the panel and again on
 * leaving. Conditions() collects the choices together with the derived start and end dates, and
 * TakeConditions copies them into the export record. The equity page enables its assignment
 * widgets with its checkbox and withdraws the statement for datasets of type 3.
 */
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "widgets/colors.h"
#include "widgets/message_box2.h"
#include "wizard/kikan_panel16.h"
#include "wizard/page_widgets.h"
#include "wizard/wizard_pages.h"

namespace ruvato::wizard {

using platform::MsgButtons;
using platform::MsgKind;

namespace {

inline constexpr const char* kWagesBreakdown = "「給料賃金の内訳」を始めとした情報を含める";
inline constexpr const char* kIncomeBreakdown = "「収入金額の内訳」を始めとした情報を含める";

// The oldest period a consumption-tax business prefix can link, and the red
// line that says so.
struct TPrefixLimit {
    const char* Prefix;
    int Year, Month, Day;
    const char* RedLine;
};
// PeriodWithinPrefix compares the export's business prefix with each entry. On a match, a period
// ending before that entry's date is refused and RedLine is shown in red.
constexpr TPrefixLimit kPrefixLimits[] = {
    {"SY31", 2019, 10, 1, "※本連動コンポーネントは令和元年度以降の申告書に対応しています"},
    {"SY35", 2023, 10, 1, "※本連動コンポーネントは令和5年10月改正の申告書に対応しています"}};

}  // namespace

TConditionsPage::TConditionsPage(const TPageContext& context, const TDatasetPage& dataset)
    : TWizardPage(PageId::Conditions), ctx_(context), dataset_(dataset) {
    Build();
    const TEdition& edition = ctx_.Edition;
    if (edition.Period == PeriodRule::HalfOrFullYear) {
        periodPanel_->setEnabled(false);
        periodPanel_->setEnabled(true);
    }
    // The edition decides whether the start cell may move; otherwise PeriodChanged pins it to the
    // company's start cell.
    periodPanel_->SetKikanMove(edition.PeriodRange);
    // Consumption-tax editions hide the tax-mode choice, but Conditions() still reports the radio
    // button that InitializePage checked.
    if (edition.ConsumptionTax)
        taxModeGroup_->hide();
    // The linked-items group is shown only here, for income-choice editions, and its checkbox
    // starts unchecked.
    if (edition.IncomeChoice) {
        linkedItemsGroup_->show();
        includeBreakdown_->setChecked(false);
    }
}

void TConditionsPage::Build() {
    QVBoxLayout* l = Layout();
    headText_ = WrappedLabel(QStringLiteral("計算条件を指定してください。"), this);
    periodComment_ = WrappedLabel(
        QStringLiteral(
            "期首月～６ヶ月目までを選ぶと上期、７ヶ月目以降を選ぶと通期として処理します。"),
        this);
    // Shown only by InitializePage, for editions with an equity statement.
    periodComment_->hide();
    periodGroup_ = new QGroupBox(QStringLiteral("計算対象期間"), this);
    auto* gk = new QVBoxLayout(periodGroup_);
    periodPanel_ = new TxKikanPanel16(periodGroup_);
    periodPanel_->setObjectName(QStringLiteral("periodPanel"));
    // Start and end cells stay at 0 until InitializePage sets them from the company record.
    periodPanel_->SetStno(0);
    periodPanel_->SetEdno(0);
    periodPanel_->SetBackColor(widgets::ToQColor(widgets::clNavy));
    periodPanel_->SetKikanMove(false);
    periodPanel_->SetKBDMOUSE(true);
    periodPanel_->setFocusPolicy(Qt::StrongFocus);
    gk->addWidget(periodPanel_);
    taxModeGroup_ = new QGroupBox(QStringLiteral("消費税計算区分"), this);
    auto* g3b = new QHBoxLayout(taxModeGroup_);
    taxIncluded_ = new QRadioButton(QStringLiteral("税込み"), taxModeGroup_);
    taxExcluded_ = new QRadioButton(QStringLiteral("税抜き"), taxModeGroup_);
    g3b->addWidget(taxIncluded_);
    g3b->addWidget(taxExcluded_);
    incomeGroup_ = new QGroupBox(QStringLiteral("所得種類（一般）"), this);
    auto* g3c = new QHBoxLayout(incomeGroup_);
    businessIncome_ = new QRadioButton(QStringLiteral("営業所得用"), incomeGroup_);
    otherIncome_ = new QRadioButton(QStringLiteral("その他所得用"), incomeGroup_);
    g3c->addWidget(businessIncome_);
    g3c->addWidget(otherIncome_);
    // The income and linked-items groups start hidden; the constructor and PrepareIncomeChoice
    // show them by edition and income kind.
    incomeGroup_->hide();
    linkedItemsGroup_ = new QGroupBox(QStringLiteral("連動対象項目"), this);
    auto* gs = new QVBoxLayout(linkedItemsGroup_);
    includeBreakdown_ = new QCheckBox(QString::fromUtf8(kWagesBreakdown), linkedItemsGroup_);
    gs->addWidget(includeBreakdown_);
    linkedItemsGroup_->hide();
    footText_ = WrappedLabel(
        QStringLiteral("計算条件が正しく指定されているか確認し、[次へ]をクリックしてください。"),
        this);
    l->addWidget(headText_);
    l->addWidget(periodComment_);
    l->addWidget(periodGroup_);
    l->addWidget(taxModeGroup_);
    l->addWidget(incomeGroup_);
    l->addWidget(linkedItemsGroup_);
    l->addStretch(1);
    l->addWidget(footText_);
    // Each mouse release on the panel re-applies the edition's period rule through PeriodChanged.
    connect(periodPanel_, &TxKikanPanel16::OnMouseUp, this, [this] { PeriodChanged(); });
}

void TConditionsPage::InitializePage() {
    // Without a chosen dataset, company_ keeps its earlier value, so the page is filled from that.
    if (const std::optional<TChosenDataset> chosen = dataset_.Chosen())
        company_ = chosen->Company;
    const data::TACCINF& info = company_;
    // The panel takes the company's period fields and its start and end cells. After that,
    // TAXDEFUH 0 checks tax-included and any other value checks tax-excluded.
    periodPanel_->SetPeriod(info.SIME, info.KISHU, info.KIMATU, info.KAISI);
    periodPanel_->SetStno(info.StartCell);
    periodPanel_->SetEdno(info.EndCell);
    (info.TAXDEFUH == 0 ? taxIncluded_ : taxExcluded_)->setChecked(true);
    if (ctx_.Edition.IncomeChoice)
        PrepareIncomeChoice(IncomeKindOf(info));
    if (ctx_.Edition.EquityStatement)
        periodComment_->show();
}

// Turns the page into the income-choice form: the period group is hidden and the tax mode is
// disabled. Kinds 1 and 2 offer business or other income, default to business and use the wages
// breakdown label. Kind 4 uses the income breakdown label, and any other kind keeps the label
// already set.
void TConditionsPage::PrepareIncomeChoice(int incomeKind) {
    headText_->setText(QStringLiteral("連動情報を指定してください。"));
    footText_->setText(QStringLiteral("正しく指定されているか確認し、[次へ]をｸﾘｯｸしてください。"));
    periodGroup_->hide();
    taxModeGroup_->setEnabled(false);
    if (incomeKind == 1 || incomeKind == 2) {
        incomeGroup_->show();
        businessIncome_->setChecked(true);
        includeBreakdown_->setText(QString::fromUtf8(kWagesBreakdown));
    } else {
        incomeGroup_->hide();
        if (incomeKind == 4)
            includeBreakdown_->setText(QString::fromUtf8(kIncomeBreakdown));
    }
}

// Maps a panel cell to a closing date. Cells are clamped to 0..15, and each quarter has four
// cells: the first three give its months and the fourth repeats its third month. For example, cell
// 7 is quarter 1, within 3, giving month 1*3+2 = 5; cell 15 gives month 11.
util::TDateTime TConditionsPage::CellDate(int cell) const {
    if (cell < 0)
        cell = 0;
    if (cell > 15)
        cell = 15;
    const int quarter = cell / 4;
    const int within = cell % 4;
    const int month = quarter * 3 + (within == 3 ? 2 : within);
    return util::ClosingDate(month, company_.SIME, company_.KISHU);
}

TSummaryConditions TConditionsPage::PeriodDates() const {
    TSummaryConditions c;
    const int st = periodPanel_->Stno();
    int ed = periodPanel_->Edno();
    // OneCell is judged on the panel's cells before the end adjustment below.
    c.OneCell = st == ed;
    c.StartDate = CellDate(st);
    // When the panel's last cell is not 15 and the end sits on it, the end date is taken one cell
    // earlier. For example, LastNo 11 with Edno 11 gives the date of cell 10; an end at cell 0 is
    // left as it is.
    if (periodPanel_->LastNo() != 15 && ed == periodPanel_->LastNo() && ed > 0)
        --ed;
    c.EndDate = CellDate(ed);
    return c;
}

TConditions TConditionsPage::Conditions() const {
    TConditions c;
    c.StartCell = periodPanel_->Stno();
    c.EndCell = periodPanel_->Edno();
    c.LastCell = periodPanel_->LastNo();
    // 0 for tax-included, 1 for tax-excluded.
    c.TaxMode = taxIncluded_->isChecked() ? 0 : 1;
    c.Dates = PeriodDates();
    if (ctx_.Edition.IncomeChoice) {
        // IncomeKind stays unset while the income group is hidden; otherwise it is 1 for business
        // income and 2 for other income.
        if (!incomeGroup_->isHidden())
            c.IncomeKind = businessIncome_->isChecked() ? 1 : 2;
        c.IncludeBreakdown = includeBreakdown_->isChecked();
    }
    return c;
}

// Copies the page's choices into the export record. The income kind is replaced only when the page
// chose one and the export already holds kind 1 or 2, so any other kind in the export is kept.
void TakeConditions(link::TComDataExport& ex, const TConditions& conditions) {
    if (conditions.IncomeKind && (ex.IncomeKind == 1 || ex.IncomeKind == 2))
        ex.IncomeKind = *conditions.IncomeKind;
    ex.IncludeBreakdown = conditions.IncludeBreakdown;
    ex.StartCell = conditions.StartCell;
    ex.EndCell = conditions.EndCell;
    ex.LastCell = conditions.LastCell;
    ex.TaxMode = conditions.TaxMode;
}

// The editions whose period is the first half or the whole year: the start
// stays at the data start; a dataset that starts later in the year takes the
// whole year, which the user is told (on leaving after the change, on a click
// before it).
void TConditionsPage::KeepHalfOrFullYear(bool onLeaving) {
    const data::TACCINF& info = company_;
    const std::string_view text = onLeaving ? kMidYearLeaveText : kMidYearClickText;
    if (periodPanel_->Stno() != info.StartCell)
        periodPanel_->SetStno(info.StartCell);
    // With KAISINO 1 the end snaps to cell 7 when it is at or before 7, and to 15 otherwise: Edno
    // 5 becomes 7 and Edno 9 becomes 15.
    if (info.KAISINO == 1) {
        periodPanel_->SetEdno(periodPanel_->Edno() <= 7 ? 7 : 15);
    } else if (info.KAISINO > 1 &&
               !(periodPanel_->Stno() == info.StartCell && periodPanel_->Edno() == 15)) {
        // Reached when KAISINO is above 1 and the panel does not already run from the start cell
        // to 15; the whole year is then forced.
        if (!onLeaving)
            ctx_.Messages.Show(MsgKind::Information, text, MsgButtons::Ok);
        periodPanel_->SetStno(info.StartCell);
        periodPanel_->SetEdno(15);
        if (onLeaving)
            ctx_.Messages.Show(MsgKind::Information, text, MsgButtons::Ok);
    }
}

// Shows a box and returns false when the export's business prefix has an entry in kPrefixLimits
// and the period's end date falls before that entry's date. Returns true for any other prefix.
bool TConditionsPage::PeriodWithinPrefix() {
    const std::string& prefix = ctx_.Export.BusinessPrefix;
    for (const TPrefixLimit& limit : kPrefixLimits) {
        if (prefix == limit.Prefix &&
            PeriodDates().EndDate < util::EncodeDate(limit.Year, limit.Month, limit.Day)) {
            widgets::TMessage2InfoRec box;
            box.kind = MsgKind::Information;
            box.Add("指定した集計期間は本連動コンポーネントの対象外の期間です。")
                .Add(limit.RedLine, widgets::clRed);
            widgets::ShowMessageBox2(box, window());
            return false;
        }
    }
    return true;
}

// Applies the edition's period rule once more before the page is left. Then, for consumption-tax
// editions only, it refuses periods older than the business prefix allows.
bool TConditionsPage::ValidatePage() {
    switch (ctx_.Edition.Period) {
        case PeriodRule::HalfOrFullYear:
            KeepHalfOrFullYear(true);
            break;
        case PeriodRule::NoSettlementStart:
            // A start on the fourth cell of a quarter (3, 7, 11 or 15) moves back one cell, so 7
            // becomes 6.
            if (periodPanel_->Stno() % 4 == 3)
                periodPanel_->SetStno(periodPanel_->Stno() - 1);
            break;
        case PeriodRule::Free:
        case PeriodRule::SettlementEnd:
            break;
    }
    return !ctx_.Edition.ConsumptionTax || PeriodWithinPrefix();
}

void TConditionsPage::PeriodChanged() {
    // Without KikanMove the start cell is reset to the company's start cell after every change.
    if (!periodPanel_->KikanMove())
        periodPanel_->SetStno(company_.StartCell);
    switch (ctx_.Edition.Period) {
        case PeriodRule::HalfOrFullYear:
            KeepHalfOrFullYear(false);
            break;
        case PeriodRule::NoSettlementStart:
            if (periodPanel_->Stno() % 4 == 3)
                periodPanel_->SetStno(periodPanel_->Stno() - 1);
            break;
        case PeriodRule::SettlementEnd: {
            // An end on the cell before the last jumps to 15. An end on a quarter's third cell
            // moves to its fourth: for ed 6, (6+1)%4 == 3, so the end becomes 7.
            const int ed = periodPanel_->Edno();
            if (ed == periodPanel_->LastNo() - 1)
                periodPanel_->SetEdno(15);
            else if (ed < 15 && (ed + 1) % 4 == 3)
                periodPanel_->SetEdno(ed + 1);
            break;
        }
        case PeriodRule::Free:
            break;
    }
}

// --- the form of the business overview

TOverviewFormPage::TOverviewFormPage() : TWizardPage(PageId::OverviewForm) {
    QVBoxLayout* l = Layout();
    l->addWidget(
        WrappedLabel(QStringLiteral("連動先の法人事業概況説明書の様式を選択してください。"), this));
    auto* g = new QGroupBox(QStringLiteral("様式の種類"), this);
    auto* gl = new QVBoxLayout(g);
    oldForm_ = new QRadioButton(QStringLiteral("法人事業概況説明書　【旧様式】"), g);
    newForm_ = new QRadioButton(QStringLiteral("法人事業概況説明書　【新様式】"), g);
    // The new form is preselected.
    newForm_->setChecked(true);
    gl->addWidget(oldForm_);
    gl->addWidget(newForm_);
    l->addWidget(g);
    l->addStretch(1);
    l->addWidget(WrappedLabel(
        QStringLiteral("様式の種類が正しく指定されているか確認し、[次へ]をクリックしてください。"),
        this));
}

bool TOverviewFormPage::NewForm() const {
    return newForm_->isChecked();
}

// --- the statement of changes in equity

TEquityPage::TEquityPage(const TDatasetPage& dataset)
    : TWizardPage(PageId::Equity), dataset_(dataset) {
    QVBoxLayout* l = Layout();
    createStatement_ = new QCheckBox(QStringLiteral("株主資本等変動計算書を作成する"), this);
    assignmentText_ = WrappedLabel(
        QStringLiteral("株主資本等変動計算書で使用する勘定科目と変動事由の割り当てを設定します。"),
        this);
    accountsLabel_ = new QLabel(QStringLiteral("[勘定科目]"), this);
    // Grids of 8 and 7 rows, each with two 200-pixel columns that the user cannot edit.
    accountsGrid_ = new QTableWidget(8, 2, this);
    reasonsLabel_ = new QLabel(QStringLiteral("[変動事由]"), this);
    reasonsGrid_ = new QTableWidget(7, 2, this);
    for (QTableWidget* grid : {accountsGrid_, reasonsGrid_}) {
        grid->setColumnWidth(0, 200);
        grid->setColumnWidth(1, 200);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    helpText_ = ReadOnlyText(this, true);
    helpText_->setMaximumHeight(40);
    createLedger_ = new QCheckBox(QStringLiteral("総勘定元帳を作成する"), this);
    medicalNotice_ = new QWidget(this);
    auto* pl = new QVBoxLayout(medicalNotice_);
    auto* head = new QLabel(QStringLiteral("※ 注意 ※"), medicalNotice_);
    head->setStyleSheet(QStringLiteral("color: red;"));
    pl->addWidget(head);
    for (const char* text :
         {"損益計算書の 「剰余金増加額」 または 「剰余金減少額」の 科目残高が発生して",
          "いる場合は該当科目の連動は行われません。",
          "データ連動後に、「法人税のルヴァト」より残高を入力する必要があります。"}) {
        auto* lbl = new QLabel(QString::fromUtf8(text), medicalNotice_);
        QFont bold = lbl->font();
        bold.setBold(true);
        lbl->setFont(bold);
        pl->addWidget(lbl);
    }
    // The notice starts hidden; InitializePage shows it for medical-corporation datasets.
    medicalNotice_->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{
             createStatement_, assignmentText_, accountsLabel_, accountsGrid_, reasonsLabel_,
             reasonsGrid_, helpText_, createLedger_, medicalNotice_})
        l->addWidget(w);
    l->addWidget(WrappedLabel(
        QStringLiteral("以上の設定でよろしければ、[次へ]をクリックしてください。"), this));
    connect(createStatement_, &QCheckBox::clicked, this, [this] { StatementToggled(); });
    // QCheckBox::clicked is emitted for user clicks but not for setChecked, so StatementToggled is
    // called directly to match the widgets to the initial checked state.
    createStatement_->setChecked(true);
    StatementToggled();
    createLedger_->setChecked(true);
}

bool TEquityPage::CreatesStatement() const {
    return createStatement_->isChecked();
}

bool TEquityPage::CreatesLedger() const {
    return createLedger_->isChecked();
}

// Enables the assignment widgets and the grids with the statement checkbox. It also sets the
// grids' text colour to black when the checkbox is on and to the gray-text colour when it is off.
void TEquityPage::StatementToggled() {
    const bool on = createStatement_->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{assignmentText_, accountsLabel_, reasonsLabel_, helpText_,
                                         accountsGrid_, reasonsGrid_})
        w->setEnabled(on);
    for (QTableWidget* grid : {accountsGrid_, reasonsGrid_}) {
        QPalette pal = grid->palette();
        pal.setColor(QPalette::Text,
                     on ? QColor(Qt::black) : widgets::ToQColor(widgets::clGrayText, pal));
        grid->setPalette(pal);
    }
}

// A medical corporation's dataset has no statement of changes in equity.
void TEquityPage::InitializePage() {
    const std::optional<TChosenDataset> chosen = dataset_.Chosen();
    // DATATYPE 3 disables and unchecks the statement choice and shows the notice. Other datasets,
    // or no chosen dataset, get the choice enabled again with its checked state unchanged.
    if (chosen && chosen->Company.DATATYPE == 3) {
        createStatement_->setEnabled(false);
        createStatement_->setChecked(false);
        medicalNotice_->show();
    } else {
        createStatement_->setEnabled(true);
        medicalNotice_->hide();
    }
}

}  // namespace ruvato::wizard
