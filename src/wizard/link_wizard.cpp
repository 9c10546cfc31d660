#include "wizard/main_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "data/data_module.h"
#include "export/creation_run.h"
#include "link/db_asset_source.h"
#include "link/hojin_zei_genka_data_export.h"
#include "platform/app_settings.h"
#include "widgets/anime_progress_dialog.h"
#include "widgets/colors.h"
#include "widgets/message_box2.h"
#include "widgets/qt_convert.h"
#include "widgets/qt_message_sink.h"
#include "wizard/data_layer_steps.h"
#include "wizard/kikan_panel16.h"
#include "wizard/tx_wizard.h"

namespace ruvato::wizard {

using platform::MsgButtons;
using platform::MsgKind;
using platform::MsgResult;
using widgets::FromQString;
using widgets::ToQString;

namespace {

inline constexpr int kClientWidth = 771;
inline constexpr int kClientHeight = 543;

QString Q(std::string_view text) {
    return ToQString(text);
}

QPlainTextEdit* ReadOnlyText(QWidget* parent, bool borderless) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setReadOnly(true);
    if (borderless) {
        memo->setFrameShape(QFrame::NoFrame);
        QPalette pal = memo->palette();
        pal.setColor(QPalette::Base, pal.color(QPalette::Window));
        memo->setPalette(pal);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    return memo;
}

QLabel* WrappedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// The fixed-pitch Japanese font of the summary; IPA Gothic stands in where
// the named face is not installed.
QFont SummaryFont(const QFont& base) {
    QFont font(base);
    font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"),
                      QStringLiteral("IPAゴシック"), QStringLiteral("Noto Sans Mono CJK JP"),
                      QStringLiteral("monospace")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

// Splits "a|b|c|d" (description|pattern pairs) into Qt file dialog filters.
// The dialog shows the descriptions only; file names match without regard to
// case as they do on the system the filter texts were written for, so each
// pattern comes in its lower- and upper-case form.
QStringList QtFilters(std::string_view filter) {
    const QStringList parts = Q(filter).split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            for (const QString& form : {p.toLower(), p.toUpper()}) {
                if (!patterns.contains(form))
                    patterns << form;
            }
        }
        out << parts.at(i) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QStringLiteral(")");
    }
    return out;
}

}  // namespace

TForm1::TForm1(TWizardContext context, QWidget* parent)
    : QWidget(parent), ctx_(std::move(context)) {
    if (ctx_.Export == nullptr)
        throw std::invalid_argument("TForm1 needs an export object");
    productCode_ = ctx_.Export->ProductCode;
    if (ctx_.Messages == nullptr) {
        ownSink_ = std::make_unique<widgets::QtMessageSink>(this);
        messages_ = ownSink_.get();
    } else {
        messages_ = ctx_.Messages;
    }
    if (!ctx_.Confirm) {
        ctx_.Confirm = [this](const widgets::TMessage2InfoRec& info) {
            return widgets::ShowMessageBox2(info, this) == MsgResult::Ok;
        };
    }

    // The hooks the lower layers call while the window exists.
    SetHostMenuHook([](int, const std::string&) { return 0; });
    SetStartRegisteredProcess(ctx_.StartProcess);
    if (ctx_.VerifyDataset)
        data::SetDatasetVerifyHook(ctx_.VerifyDataset);

    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    QFont font = this->font();
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"),
                      QStringLiteral("IPAPゴシック"), font.family()});
    setFont(font);
    setWindowTitle(Q(ctx_.Export->Title));

    progress_ = new widgets::TxAnimeProgressDialog(this);
    progress_->SetAnimeActive(false);

    BuildPages();
    if (ctx_.Datasets != nullptr) {
        handOff_ =
            std::make_unique<TDatasetHandOff>(*ctx_.Datasets, ctx_.Confirm, [this](bool show) {
                if (show) {
                    progress_->SetCaption(QStringLiteral("接続中"));
                    progress_->SetInfoLabel(QStringLiteral("会計データに接続中です…"));
                    progress_->SetAviFile(Q(platform::AppSettings().ExeFolder + "/progress.avi"));
                    progress_->SetCancelBtnShow(false);
                    progress_->Show(this);
                } else {
                    progress_->Close();
                }
            });
    }
    PreparePages();
    Wizard1->setCurrentIndex(0);
    PageChanged();
}

TForm1::~TForm1() {
    // The destruction's order: the hooks go, then the caller hears the result.
    SetHostMenuHook({});
    SetStartRegisteredProcess({});
    if (ctx_.VerifyDataset)
        data::SetDatasetVerifyHook({});
    if (!destroyedTold_ && ctx_.OnDestroyed) {
        destroyedTold_ = true;
        ctx_.OnDestroyed(LinkResult);
    }
}

void TForm1::BuildPages() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 8);
    Wizard1 = new TxWizard(this);
    outer->addWidget(Wizard1, 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(8, 0, 12, 0);
    buttons->addStretch(1);
    BackButton = new QPushButton(QStringLiteral("< 戻る(&B)"), this);
    NextButton = new QPushButton(QStringLiteral("次へ(&N) >"), this);
    btnCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    for (QPushButton* b : {BackButton, NextButton, btnCancel}) {
        b->setFixedSize(88, 25);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->insertSpacing(3, 10);
    outer->addLayout(buttons);

    Wizard1->SetNextButton(NextButton);
    Wizard1->SetBackButton(BackButton);
    Wizard1->OnNextClicking = [this](bool, bool& allow) { NextClicking(allow); };
    Wizard1->OnNextClick = [this](bool finalState) { AfterNext(finalState); };
    Wizard1->OnBackClick = [this] { PageChanged(); };
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    auto page = [this](const char* name) {
        auto* w = new QWidget();
        auto* layout = new QVBoxLayout(w);
        layout->setContentsMargins(24, 20, 24, 12);
        Wizard1->AddPage(QString::fromLatin1(name), w);
        return layout;
    };

    {  // introduction
        QVBoxLayout* l = page("page1");
        Memo1a = ReadOnlyText(Wizard1->Page(QStringLiteral("page1")), true);
        Memo1a->setObjectName(QStringLiteral("Memo1a"));
        Memo1a->setMaximumHeight(70);
        Memo1b = ReadOnlyText(Wizard1->Page(QStringLiteral("page1")), true);
        Memo1b->setObjectName(QStringLiteral("Memo1b"));
        l->addWidget(Memo1a);
        l->addWidget(Memo1b, 1);
    }
    {  // the dataset
        QVBoxLayout* l = page("page2");
        QWidget* p = Wizard1->Page(QStringLiteral("page2"));
        Label2a = WrappedLabel(QString(), p);
        btnDataSentaku = new QPushButton(QStringLiteral("データ選択を開く"), p);
        btnDataSentaku->setFixedWidth(160);
        listDataInfo = new QTreeWidget(p);
        listDataInfo->setColumnCount(2);
        listDataInfo->setHeaderHidden(true);
        listDataInfo->setRootIsDecorated(false);
        listDataInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
        listDataInfo->setColumnWidth(0, 150);
        listDataInfo->setColumnWidth(1, 261);
        listDataInfo->setFixedWidth(150 + 261 + 4);
        Label2c = WrappedLabel(
            QStringLiteral(
                "対象のデータが正しく指定されているか確認し、[次へ]をクリックしてください。"),
            p);
        l->addWidget(Label2a);
        l->addSpacing(12);
        l->addWidget(btnDataSentaku);
        l->addWidget(listDataInfo, 1);
        l->addWidget(Label2c);
        connect(btnDataSentaku, &QPushButton::clicked, this, [this] { btnDataSentakuClick(); });
    }
    {  // calculation conditions
        QVBoxLayout* l = page("page3");
        QWidget* p = Wizard1->Page(QStringLiteral("page3"));
        Label3a = WrappedLabel(QStringLiteral("計算条件を指定してください。"), p);
        lblKikanComment = WrappedLabel(
            QStringLiteral(
                "期首月～６ヶ月目までを選ぶと上期、７ヶ月目以降を選ぶと通期として処理します。"),
            p);
        lblKikanComment->hide();
        GroupKikan = new QGroupBox(QStringLiteral("計算対象期間"), p);
        auto* gk = new QVBoxLayout(GroupKikan);
        xKikanPanel3a = new TxKikanPanel16(GroupKikan);
        xKikanPanel3a->SetStno(0);
        xKikanPanel3a->SetEdno(0);
        xKikanPanel3a->SetBackColor(widgets::ToQColor(widgets::clNavy));
        xKikanPanel3a->SetKikanMove(false);
        xKikanPanel3a->SetKBDMOUSE(true);
        xKikanPanel3a->setFocusPolicy(Qt::StrongFocus);
        gk->addWidget(xKikanPanel3a);
        GroupBox3b = new QGroupBox(QStringLiteral("消費税計算区分"), p);
        auto* g3b = new QHBoxLayout(GroupBox3b);
        RadioButton3a = new QRadioButton(QStringLiteral("税込み"), GroupBox3b);
        RadioButton3b = new QRadioButton(QStringLiteral("税抜き"), GroupBox3b);
        g3b->addWidget(RadioButton3a);
        g3b->addWidget(RadioButton3b);
        GroupBox3c = new QGroupBox(QStringLiteral("所得種類（一般）"), p);
        auto* g3c = new QHBoxLayout(GroupBox3c);
        RadioButton3c = new QRadioButton(QStringLiteral("営業所得用"), GroupBox3c);
        RadioButton3d = new QRadioButton(QStringLiteral("その他所得用"), GroupBox3c);
        g3c->addWidget(RadioButton3c);
        g3c->addWidget(RadioButton3d);
        GroupBox3c->hide();
        GroupSyotokuRendo = new QGroupBox(QStringLiteral("連動対象項目"), p);
        auto* gs = new QVBoxLayout(GroupSyotokuRendo);
        checkSinkokuUtiwake = new QCheckBox(
            QStringLiteral("「給料賃金の内訳」を始めとした情報を含める"), GroupSyotokuRendo);
        gs->addWidget(checkSinkokuUtiwake);
        GroupSyotokuRendo->hide();
        Label3b = WrappedLabel(
            QStringLiteral(
                "計算条件が正しく指定されているか確認し、[次へ]をクリックしてください。"),
            p);
        l->addWidget(Label3a);
        l->addWidget(lblKikanComment);
        l->addWidget(GroupKikan);
        l->addWidget(GroupBox3b);
        l->addWidget(GroupBox3c);
        l->addWidget(GroupSyotokuRendo);
        l->addStretch(1);
        l->addWidget(Label3b);
        connect(xKikanPanel3a, &TxKikanPanel16::OnMouseUp, this,
                [this] { xKikanPanel3aMouseUp(); });
    }
    {  // form of the business overview
        QVBoxLayout* l = page("page10");
        QWidget* p = Wizard1->Page(QStringLiteral("page10"));
        l->addWidget(WrappedLabel(
            QStringLiteral("連動先の法人事業概況説明書の様式を選択してください。"), p));
        auto* g = new QGroupBox(QStringLiteral("様式の種類"), p);
        auto* gl = new QVBoxLayout(g);
        rbtn10a = new QRadioButton(QStringLiteral("法人事業概況説明書　【旧様式】"), g);
        rbtn10b = new QRadioButton(QStringLiteral("法人事業概況説明書　【新様式】"), g);
        rbtn10b->setChecked(true);
        gl->addWidget(rbtn10a);
        gl->addWidget(rbtn10b);
        l->addWidget(g);
        l->addStretch(1);
        l->addWidget(WrappedLabel(
            QStringLiteral(
                "様式の種類が正しく指定されているか確認し、[次へ]をクリックしてください。"),
            p));
    }
    {  // statement of changes in equity
        QVBoxLayout* l = page("page9");
        QWidget* p = Wizard1->Page(QStringLiteral("page9"));
        SakuseiCheck9 = new QCheckBox(QStringLiteral("株主資本等変動計算書を作成する"), p);
        Label1 = WrappedLabel(
            QStringLiteral(
                "株主資本等変動計算書で使用する勘定科目と変動事由の割り当てを設定します。"),
            p);
        Label2 = new QLabel(QStringLiteral("[勘定科目]"), p);
        KamokuList9a = new QTableWidget(8, 2, p);
        KamokuList9a->setColumnWidth(0, 200);
        KamokuList9a->setColumnWidth(1, 200);
        KamokuList9a->setEditTriggers(QAbstractItemView::NoEditTriggers);
        Label3 = new QLabel(QStringLiteral("[変動事由]"), p);
        KamokuList9b = new QTableWidget(7, 2, p);
        KamokuList9b->setColumnWidth(0, 200);
        KamokuList9b->setColumnWidth(1, 200);
        KamokuList9b->setEditTriggers(QAbstractItemView::NoEditTriggers);
        Memo1 = ReadOnlyText(p, true);
        Memo1->setMaximumHeight(40);
        cboxMotochoSakusei = new QCheckBox(QStringLiteral("総勘定元帳を作成する"), p);
        pnlHojinIryou = new QWidget(p);
        auto* pl = new QVBoxLayout(pnlHojinIryou);
        auto* head = new QLabel(QStringLiteral("※ 注意 ※"), pnlHojinIryou);
        head->setStyleSheet(QStringLiteral("color: red;"));
        pl->addWidget(head);
        for (const char* text :
             {"損益計算書の 「剰余金増加額」 または 「剰余金減少額」の 科目残高が発生して",
              "いる場合は該当科目の連動は行われません。",
              "データ連動後に、「法人税のルヴァト」より残高を入力する必要があります。"}) {
            auto* lbl = new QLabel(QString::fromUtf8(text), pnlHojinIryou);
            QFont bold = lbl->font();
            bold.setBold(true);
            lbl->setFont(bold);
            pl->addWidget(lbl);
        }
        pnlHojinIryou->hide();
        for (QWidget* w : std::initializer_list<QWidget*>{SakuseiCheck9, Label1, Label2,
                                                          KamokuList9a, Label3, KamokuList9b, Memo1,
                                                          cboxMotochoSakusei, pnlHojinIryou})
            l->addWidget(w);
        l->addWidget(WrappedLabel(
            QStringLiteral("以上の設定でよろしければ、[次へ]をクリックしてください。"), p));
        connect(SakuseiCheck9, &QCheckBox::clicked, this, [this] { SakuseiCheck9Click(); });
    }
    {  // the intermediate file
        QVBoxLayout* l = page("page4");
        QWidget* p = Wizard1->Page(QStringLiteral("page4"));
        Label4a = WrappedLabel(QString(), p);
        auto* g = new QGroupBox(QStringLiteral("中間ﾌｧｲﾙ"), p);
        auto* gl = new QHBoxLayout(g);
        Edit4a = new QLineEdit(g);
        BitBtn4a = new QPushButton(QStringLiteral("参照"), g);
        gl->addWidget(Edit4a, 1);
        gl->addWidget(BitBtn4a);
        Label4b = WrappedLabel(
            QStringLiteral(
                "中間ファイル名が正しく指定されているか確認し、[次へ]をクリックしてください。"),
            p);
        l->addWidget(Label4a);
        l->addSpacing(12);
        l->addWidget(g);
        l->addStretch(1);
        l->addWidget(Label4b);
        connect(BitBtn4a, &QPushButton::clicked, this, [this] { BitBtn4aClick(); });
    }
    {  // the summary
        QVBoxLayout* l = page("page5");
        QWidget* p = Wizard1->Page(QStringLiteral("page5"));
        Memo5a = ReadOnlyText(p, true);
        Memo5a->setPlainText(
            QStringLiteral("以上で設定が完了しました。\n内容を確認し、よろしければ[完了]"
                           "をクリックしてください。"));
        Memo5a->setMaximumHeight(50);
        Memo5b = ReadOnlyText(p, false);
        Memo5b->setFont(SummaryFont(font()));
        Memo5b->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        Memo5b->setLineWrapMode(QPlainTextEdit::NoWrap);
        l->addWidget(Memo5a);
        l->addWidget(Memo5b, 1);
    }
    for (const char* name : {"page6", "page7", "page8"})
        page(name);
}

void TForm1::PreparePages() {
    const link::TComDataExport& ex = *ctx_.Export;
    const bool called = ctx_.Called;
    Memo1a->setPlainText(called ? Q("『" + ex.SourceProductName + "』から『" + ex.TargetName +
                                    "』へデータの連動を行います。")
                                : Q("『" + ex.SourceProductName + "』から『" + ex.TargetName +
                                    "』へデータを連動させるための中間ファイルを作成します。"));
    Memo1b->setPlainText(
        Q("『" + ex.SourceProductName + "』が起動している場合は終了してください。") +
        QStringLiteral("\n\n\n\n\n\n作成を始めるには[次へ]をクリックしてください。"));
    Label2a->setText(
        QStringLiteral("連動元となる対象データを「データ選択を開く」ボタンを押して指定します。"));
    if (!called)
        Label4a->setText(
            Q("連動先となる『" + ex.TargetName + "』で使用する中間ファイルを指定します。"));

    const std::vector<std::string> keep = PagesFor(productCode_, called);
    for (std::string_view name : kAllPages) {
        if (std::find(keep.begin(), keep.end(), name) != keep.end())
            continue;
        // The controls of a removed page stay alive (hidden) so that the rules
        // shared by every product code can read them.
        if (QWidget* removed = Wizard1->TakePage(Q(name))) {
            removed->setParent(this);
            removed->hide();
        }
    }
    if (IsEquityCode(productCode_)) {
        xKikanPanel3a->setEnabled(false);
        xKikanPanel3a->setEnabled(true);
        xKikanPanel3a->SetKikanMove(false);
        SakuseiCheck9->setChecked(true);
        SakuseiCheck9Click();
        cboxMotochoSakusei->setChecked(true);
    }
    if (productCode_ == "SY") {
        xKikanPanel3a->SetKikanMove(true);
        GroupBox3b->hide();
    }
    if (productCode_ == "ST") {
        GroupSyotokuRendo->show();
        checkSinkokuUtiwake->setChecked(false);
    }
    Edit4a->setText(Q(ex.ExportFile));
}

QString TForm1::CurrentPage() const {
    return Wizard1->CurrentPageName();
}

QStringList TForm1::SummaryLines() const {
    return Memo5b->toPlainText().split(QLatin1Char('\n'));
}

const data::TACCINF& TForm1::Company() const {
    static const data::TACCINF kNone{};
    return handOff_ ? handOff_->Steps().Company() : kNone;
}

void TForm1::Warn(std::string_view text) {
    messages_->Show(MsgKind::Warning, text, MsgButtons::Ok);
}

void TForm1::NextClick() {
    Wizard1->NextClick();
}

void TForm1::BackClick() {
    Wizard1->BackClick();
}

void TForm1::PageChanged() {
    if (CurrentPage() == QLatin1String("page2") && listDataInfo->topLevelItemCount() == 0)
        btnDataSentaku->setFocus();
}

void TForm1::NextClicking(bool& allow) {
    const QString page = CurrentPage();
    if (page == QLatin1String("page2"))
        allow = LeaveDatasetPage();
    else if (page == QLatin1String("page3"))
        allow = LeavePeriodPage();
    else if (page == QLatin1String("page4"))
        allow = LeaveFilePage();
    else
        allow = true;
}

bool TForm1::LeaveDatasetPage() {
    if (platform::AppSettings().DatasetFolder.empty() || listDataInfo->topLevelItemCount() == 0) {
        Warn(kNoDatasetText);
        btnDataSentaku->setFocus();
        return false;
    }
    const data::TACCINF& info = Company();
    link::TComDataExport& ex = *ctx_.Export;
    if (Wizard1->HasPage(QStringLiteral("page3"))) {
        xKikanPanel3a->SetPeriod(info.SIME, info.KISHU, info.KIMATU, info.KAISI);
        xKikanPanel3a->SetStno(info.StartCell);
        xKikanPanel3a->SetEdno(info.EndCell);
        (info.TAXDEFUH == 0 ? RadioButton3a : RadioButton3b)->setChecked(true);
    }
    ex.DatabasePath = platform::AppSettings().DatasetFolder;
    ex.CompanyName = info.SHOUGOU;
    ex.FiscalYear = info.NENDO;
    ex.PeriodStart = info.KISHU;
    ex.PeriodEnd = info.KIMATU;
    ex.ClosingDay = info.SIME;
    ex.StartCell = info.StartCell;
    ex.EndCell = info.EndCell;
    ex.LastCell = info.EndCell;
    ex.TaxMode = info.TAXDEFUH;
    ex.SimplifiedTax = info.TAXKANNI;
    ex.TaxBusinessKind = info.TAXJIGYOU;
    ex.PileUpMethod = 0;
    ex.TwentyPercentSpecial = false;
    ex.DataKind = info.DATATYPE;
    ex.CodeKind = info.CODETYPE;
    ex.IncomeKind = 0;
    if (ex.DataKind == 2) {
        ex.IncomeKind = 1;
        if (ex.CodeKind == 2)
            ex.IncomeKind = 3;
        else if (ex.CodeKind == 4)
            ex.IncomeKind = 4;
    }
    if ((productCode_ == "ST" || productCode_ == "ST_G") && ex.DataKind != 2) {
        messages_->Show(MsgKind::Warning, kNotIndividualText, MsgButtons::Ok);
        return false;
    }
    if (productCode_ == "ST") {
        Label3a->setText(QStringLiteral("連動情報を指定してください。"));
        Label3b->setText(
            QStringLiteral("正しく指定されているか確認し、[次へ]をｸﾘｯｸしてください。"));
        GroupKikan->hide();
        GroupBox3b->setEnabled(false);
        if (ex.IncomeKind == 1 || ex.IncomeKind == 2) {
            GroupBox3c->show();
            RadioButton3c->setChecked(true);
            checkSinkokuUtiwake->setText(
                QStringLiteral("「給料賃金の内訳」を始めとした情報を含める"));
        } else {
            GroupBox3c->hide();
            if (ex.IncomeKind == 4)
                checkSinkokuUtiwake->setText(
                    QStringLiteral("「収入金額の内訳」を始めとした情報を含める"));
        }
    } else if (productCode_ == "ST_G") {
        ex.RoundingKind = info.SDAI_HASUU1;
    } else if (IsEquityCode(productCode_)) {
        lblKikanComment->show();
        if (ex.DataKind == 3) {
            SakuseiCheck9->setEnabled(false);
            SakuseiCheck9->setChecked(false);
            pnlHojinIryou->show();
        } else {
            SakuseiCheck9->setEnabled(true);
            pnlHojinIryou->hide();
        }
    }
    if (ctx_.Called && IsDepreciationCode(productCode_))
        BuildSummary();
    return true;
}

util::TDateTime TForm1::CellDate(int cell) const {
    if (cell < 0)
        cell = 0;
    if (cell > 15)
        cell = 15;
    const int quarter = cell / 4;
    const int within = cell % 4;
    const int month = quarter * 3 + (within == 3 ? 2 : within);
    return util::ClosingDate(month, ctx_.Export->ClosingDay, ctx_.Export->PeriodStart);
}

TSummaryConditions TForm1::PeriodConditions() const {
    TSummaryConditions c;
    const int st = xKikanPanel3a->Stno();
    int ed = xKikanPanel3a->Edno();
    c.OneCell = st == ed;
    c.StartDate = CellDate(st);
    if (xKikanPanel3a->LastNo() != 15 && ed == xKikanPanel3a->LastNo() && ed > 0)
        --ed;
    c.EndDate = CellDate(ed);
    return c;
}

bool TForm1::LeavePeriodPage() {
    const data::TACCINF& info = Company();
    if (IsEquityCode(productCode_)) {
        if (xKikanPanel3a->Stno() != info.StartCell)
            xKikanPanel3a->SetStno(info.StartCell);
        if (info.KAISINO == 1) {
            if (xKikanPanel3a->Edno() <= 7)
                xKikanPanel3a->SetEdno(7);
            else
                xKikanPanel3a->SetEdno(15);
        } else if (info.KAISINO > 1 &&
                   !(xKikanPanel3a->Stno() == info.StartCell && xKikanPanel3a->Edno() == 15)) {
            xKikanPanel3a->SetStno(info.StartCell);
            xKikanPanel3a->SetEdno(15);
            messages_->Show(MsgKind::Information, kMidYearLeaveText, MsgButtons::Ok);
        }
    } else if (productCode_ == "SY") {
        if (xKikanPanel3a->Stno() % 4 == 3)
            xKikanPanel3a->SetStno(xKikanPanel3a->Stno() - 1);
        const std::string& prefix = ctx_.Export->BusinessPrefix;
        struct Limit {
            const char* prefix;
            int y, m, d;
            const char* red;
        };
        static constexpr Limit kLimits[] = {
            {"SY31", 2019, 10, 1, "※本連動コンポーネントは令和元年度以降の申告書に対応しています"},
            {"SY35", 2023, 10, 1,
             "※本連動コンポーネントは令和5年10月改正の申告書に対応しています"}};
        for (const Limit& limit : kLimits) {
            if (prefix == limit.prefix &&
                PeriodConditions().EndDate < util::EncodeDate(limit.y, limit.m, limit.d)) {
                widgets::TMessage2InfoRec box;
                box.kind = MsgKind::Information;
                box.Add("指定した集計期間は本連動コンポーネントの対象外の期間です。")
                    .Add(limit.red, widgets::clRed);
                widgets::ShowMessageBox2(box, this);
                return false;
            }
        }
    }
    if (ctx_.Called)
        BuildSummary();
    return true;
}

bool TForm1::LeaveFilePage() {
    if (ctx_.Called)
        return true;
    const std::string text = FromQString(Edit4a->text());
    if (const auto warning =
            CheckFilePage(text, ctx_.DocumentsFolder, ctx_.SystemDrive, ctx_.WindowsMajor)) {
        Warn(*warning);
        NextButton->setText(Wizard1->NextButtonCap);
        return false;
    }
    BuildSummary();
    return true;
}

void TForm1::BuildSummary() {
    link::TComDataExport& ex = *ctx_.Export;
    if (productCode_ == "ST") {
        if ((ex.IncomeKind == 1 || ex.IncomeKind == 2) && GroupBox3c->isVisibleTo(this))
            ex.IncomeKind = RadioButton3c->isChecked() ? 1 : 2;
        ex.IncludeBreakdown = checkSinkokuUtiwake->isChecked();
    }
    std::optional<TSummaryConditions> conditions;
    if (!IsDepreciationCode(productCode_)) {
        ex.StartCell = xKikanPanel3a->Stno();
        ex.EndCell = xKikanPanel3a->Edno();
        ex.LastCell = xKikanPanel3a->LastNo();
        ex.TaxMode = RadioButton3a->isChecked() ? 0 : 1;
        conditions = PeriodConditions();
    } else {
        const data::TACCINF& info = Company();
        ex.StartCell = info.StartCell;
        ex.EndCell = info.EndCell;
        ex.LastCell = info.EndCell;
    }
    if (!ctx_.Called)
        ex.ExportFile = FromQString(Edit4a->text());
    const std::vector<std::string> lines = BuildSummaryLines(ex, ctx_.Called, ctx_.DocumentsFolder,
                                                             conditions ? &*conditions : nullptr);
    QStringList text;
    for (const std::string& line : lines)
        text << Q(line);
    Memo5b->setPlainText(text.join(QLatin1Char('\n')));
}

void TForm1::AfterNext(bool finalState) {
    PageChanged();
    if (finalState)
        CreateLinkFileRun();
}

int TForm1::CreateLinkFileRun() {
    link::TComDataExport& ex = *ctx_.Export;
    if (ctx_.Called) {
        // A calling program's file passes the same checks as a typed one.
        if (const auto warning = CheckFilePage(ex.ExportFile, ctx_.DocumentsFolder,
                                               ctx_.SystemDrive, ctx_.WindowsMajor)) {
            Warn(*warning);
            messages_->Show(MsgKind::Error, exportrun::kFailedText, MsgButtons::Ok);
            LinkResult = exportrun::kLinkFailed;
            CloseBySelf();
            return exportrun::kRunFailed;
        }
    }
    progress_->SetCaption(QStringLiteral("連動データの作成中"));
    progress_->SetInfoLabel(QStringLiteral("連動データの作成中です…"));
    progress_->SetAviFile(Q(platform::AppSettings().ExeFolder + "/progress.avi"));
    progress_->SetCancelBtnShow(false);
    progress_->Show(this);
    progress_->SetAnimeActive(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);

    // With the real data layer the asset register is read through the open
    // dataset's attachment, as ruvato-export reads it; the export object holds
    // the source only for this run.
    std::optional<link::TDbAssetSource> source;
    auto* assetExport = dynamic_cast<link::THojinZeiGenkaDataExport*>(&ex);
    const bool dataLayer = assetExport != nullptr &&
                           dynamic_cast<TDataLayerSteps*>(ctx_.Datasets) != nullptr &&
                           data::DataModuleExists();
    // The dataset chosen on page2 may have lost its connection since (the
    // client/server place keeps none open between steps): it is connected
    // again, as the release on closing does, before the register is read.
    if (dataLayer && !data::DM().IBDatabaseDAT.Connected() && handOff_ && handOff_->Connected() &&
        !platform::AppSettings().DatasetFolder.empty())
        ctx_.Datasets->Connect(platform::AppSettings().DatasetFolder, false);
    if (dataLayer && data::DM().IBDatabaseDAT.Connected()) {
        data::TDM& dm = data::DM();
        const data::TACCINF& company = Company();
        source.emplace(
            dm.IBDatabaseDAT.Attachment(), dm.IBTransactionDAT.Handle(),
            data::fb::TransactionOptions::ReadCommitted(),
            link::MakeDepreciationSettings(company.KISHU, company.KIMATU, company.StartMonthOffset,
                                           company.EndMonthOffset, company.SDAI_HASUU1));
        assetExport->SetAssetSource(&*source);
        assetExport->SetErrorBox([this](const std::string& text) {
            messages_->Show(MsgKind::Error, text, MsgButtons::Ok);
        });
    }
    struct Detach {
        link::THojinZeiGenkaDataExport* ex;
        ~Detach() {
            if (ex != nullptr) {
                ex->SetAssetSource(nullptr);
                ex->SetErrorBox({});
            }
        }
    } detach{source ? assetExport : nullptr};

    const std::string target = ctx_.Called ? ex.ExportFile : FromQString(Edit4a->text());
    const exportrun::TCreationOutcome outcome =
        exportrun::RunCreation(ex, exportrun::ResolveExportFile(target, ctx_.DocumentsFolder),
                               ctx_.Called, *messages_, [this](exportrun::TRunPhase phase) {
                                   if (phase == exportrun::TRunPhase::Stopped)
                                       progress_->SetAnimeActive(false);
                                   QApplication::processEvents();
                               });

    progress_->Close();
    QApplication::restoreOverrideCursor();
    LinkResult = outcome.LinkResult;
    if (outcome.Result != exportrun::kRunStopped)
        CloseBySelf();
    return outcome.Result;
}

void TForm1::btnCancelClick() {
    if (messages_->Show(MsgKind::Information, kCancelQuestion, MsgButtons::YesNo) != MsgResult::Yes)
        return;
    LinkResult = 1;
    CloseBySelf();
}

void TForm1::BitBtn4aClick() {
    TSaveDialogRequest request;
    request.Title = "中間ﾌｧｲﾙの指定";
    request.InitialFolder = ctx_.DocumentsFolder;
    request.Filter = "中間ﾌｧｲﾙ (*.xml)|*.XML|すべてのﾌｧｲﾙ(*.*)|*.*";
    request.DefaultExt = "xml";
    const std::string current = FromQString(Edit4a->text());
    if (!current.empty()) {
        std::error_code ec;
        const std::filesystem::path resolved(ResolveFile(current, ctx_.DocumentsFolder));
        if (std::filesystem::is_regular_file(resolved, ec))
            request.FileName = resolved.string();
    }
    std::optional<std::string> chosen;
    if (ctx_.SaveDialog) {
        chosen = ctx_.SaveDialog(request);
    } else {
        // Qt's own dialog on every platform: the same look and behaviour
        // everywhere, and reachable by the tests without a desktop session.
        QFileDialog dialog(this, Q(request.Title), Q(request.InitialFolder));
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setOption(QFileDialog::HideNameFilterDetails, true);
        dialog.setNameFilters(QtFilters(request.Filter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(Q(request.DefaultExt));
        if (!request.FileName.empty())
            dialog.selectFile(Q(request.FileName));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = FromQString(dialog.selectedFiles().constFirst());
    }
    if (chosen)
        Edit4a->setText(Q(*chosen));
}

void TForm1::btnDataSentakuClick() {
    if (!handOff_)
        return;
    const link::TComDataExport& ex = *ctx_.Export;
    const bool ok = handOff_->SelectDataset(
        true, SelectionParameters(ex.SelectionKind, ex.DataVersionMajor), ex.RequiredVersion);
    if (ok) {
        listDataInfo->clear();
        for (const auto& [name, value] : DatasetInfoRows(Company())) {
            auto* item = new QTreeWidgetItem(listDataInfo);
            item->setText(0, Q(name));
            item->setText(1, Q(value));
        }
    }
    if (!(handOff_->Connected() && !platform::AppSettings().DatasetFolder.empty())) {
        listDataInfo->clear();
        IDatasetSteps& steps = handOff_->Steps();
        if (steps.IsConnected())
            steps.Disconnect(platform::AppSettings().DatasetFolder);
    }
}

void TForm1::xKikanPanel3aMouseUp() {
    const data::TACCINF& info = Company();
    if (!xKikanPanel3a->KikanMove())
        xKikanPanel3a->SetStno(info.StartCell);
    if (IsEquityCode(productCode_)) {
        if (xKikanPanel3a->Stno() != info.StartCell)
            xKikanPanel3a->SetStno(info.StartCell);
        if (info.KAISINO == 1) {
            xKikanPanel3a->SetEdno(xKikanPanel3a->Edno() <= 7 ? 7 : 15);
        } else if (info.KAISINO > 1 &&
                   !(xKikanPanel3a->Stno() == info.StartCell && xKikanPanel3a->Edno() == 15)) {
            messages_->Show(MsgKind::Information, kMidYearClickText, MsgButtons::Ok);
            xKikanPanel3a->SetStno(info.StartCell);
            xKikanPanel3a->SetEdno(15);
        }
    } else if (productCode_ == "SY") {
        if (xKikanPanel3a->Stno() % 4 == 3)
            xKikanPanel3a->SetStno(xKikanPanel3a->Stno() - 1);
    } else if (productCode_ == "UG_G") {
        const int ed = xKikanPanel3a->Edno();
        if (ed == xKikanPanel3a->LastNo() - 1)
            xKikanPanel3a->SetEdno(15);
        else if (ed < 15 && (ed + 1) % 4 == 3)
            xKikanPanel3a->SetEdno(ed + 1);
    }
}

void TForm1::SakuseiCheck9Click() {
    const bool on = SakuseiCheck9->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{Label1, Label2, Label3, Memo1, KamokuList9a, KamokuList9b})
        w->setEnabled(on);
    for (QTableWidget* grid : {KamokuList9a, KamokuList9b}) {
        QPalette pal = grid->palette();
        pal.setColor(QPalette::Text,
                     on ? QColor(Qt::black) : widgets::ToQColor(widgets::clGrayText, pal));
        grid->setPalette(pal);
    }
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    repaint();
    platform::AppSettings().DisplayName = "ルヴァト連動コンポーネント";
    loggedOn_ = ctx_.Logon ? ctx_.Logon() : true;
    if (!loggedOn_)
        CloseBySelf();
}

void TForm1::CloseBySelf() {
    closingBySelf_ = true;
    close();
    if (!isVisible() && !closed_) {
        // A window that was never shown gets no close event: release here.
        QCloseEvent event;
        closeEvent(&event);
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (closed_) {
        event->accept();
        return;
    }
    // The close box is a close the user started; the wizard's own closes keep
    // the result they set.
    if (!closingBySelf_)
        LinkResult = 1;
    closed_ = true;
    if (handOff_)
        handOff_->ReleaseDataset();
    if (loggedOn_ && ctx_.ReleaseLogon)
        ctx_.ReleaseLogon();
    loggedOn_ = false;
    event->accept();
}

}  // namespace ruvato::wizard
