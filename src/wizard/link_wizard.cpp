/*
 * The link wizard window: it fills in a message sink and a confirm callback when the caller gives
 * none, builds a fixed-size frame around a TxWizard with Back, Next and Cancel buttons, and adds
 * the pages its edition lists for called or standalone use. Next on the Summary page copies the
 * dataset, conditions and file into the export object and rebuilds the summary lines, while Next
 * in the final state runs the file creation behind a progress window and the hourglass. The wizard
 * closes itself through CloseBySelf, and closeEvent runs its release steps once, freeing the
 * dataset and the logon. The destructor reports LinkResult to OnDestroyed once.
 */
#include "wizard/link_wizard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/data_module.h"
#include "export/creation_run.h"
#include "link/hojin_zei_genka_data_export.h"
#include "platform/app_settings.h"
#include "widgets/anime_progress_dialog.h"
#include "widgets/message_box2.h"
#include "widgets/qt_message_sink.h"
#include "wizard/page_widgets.h"
#include "wizard/tx_wizard.h"

namespace ruvato::wizard {

using platform::MsgButtons;
using platform::MsgKind;
using platform::MsgResult;

namespace {

inline constexpr int kClientWidth = 771;
inline constexpr int kClientHeight = 543;

// The boxes of the creation run: the progress window and the hourglass go
// before the first box, so that no box stands behind them; the success box
// names the file that was created.
class TRunBoxes final : public platform::IMessageSink {
  public:
    TRunBoxes(platform::IMessageSink& boxes, std::function<void()> beforeBox, std::string file)
        : boxes_(boxes), beforeBox_(std::move(beforeBox)), file_(std::move(file)) {}

    MsgResult Show(MsgKind kind, std::string_view text, MsgButtons buttons) override {
        beforeBox_();
        // The information box carrying exactly kCreatedText is replaced by the file-created box
        // naming the stored file. It answers Ok without asking the wrapped sink.
        if (kind == MsgKind::Information && text == exportrun::kCreatedText) {
            boxes_.ShowFileCreated(text, file_);
            return MsgResult::Ok;
        }
        return boxes_.Show(kind, text, buttons);
    }
    MsgResult ShowLines(MsgKind kind, std::string_view caption,
                        const std::vector<platform::TMessageLine>& lines) override {
        beforeBox_();
        return boxes_.ShowLines(kind, caption, lines);
    }
    void ShowFileCreated(std::string_view text, const std::string& file) override {
        beforeBox_();
        boxes_.ShowFileCreated(text, file);
    }

  private:
    platform::IMessageSink& boxes_;
    std::function<void()> beforeBox_;
    std::string file_;
};

// Runs in the member initializer, so a context without an export object throws before the
// constructor body dereferences ctx_.Export. The edition is chosen by the export's ProductCode.
const TEdition& EditionOf(const TWizardContext& context) {
    if (context.Export == nullptr)
        throw std::invalid_argument("TLinkWizard needs an export object");
    return EditionFor(context.Export->ProductCode);
}

}  // namespace

TLinkWizard::TLinkWizard(TWizardContext context, QWidget* parent)
    : QWidget(parent), ctx_(std::move(context)), edition_(EditionOf(ctx_)) {
    // Later code reads ctx_.Messages without checking it, so a window-owned QtMessageSink takes
    // its place when the caller gives none.
    if (ctx_.Messages == nullptr) {
        ownSink_ = std::make_unique<widgets::QtMessageSink>(this);
        ctx_.Messages = ownSink_.get();
    }
    if (!ctx_.Confirm) {
        // The default confirmation is true only when the box is answered Ok.
        ctx_.Confirm = [this](const widgets::TMessage2InfoRec& info) {
            return widgets::ShowMessageBox2(info, this) == MsgResult::Ok;
        };
    }

    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    QFont font = this->font();
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"),
                      QStringLiteral("IPAPゴシック"), font.family()});
    // The whole font is the window's own: its fixed layout does not follow the
    // operator's font, which the dialogs take from the logon on.
    font.setPointSizeF(font.pointSizeF());
    font.setWeight(font.weight());
    font.setItalic(font.italic());
    setFont(font);
    setWindowTitle(Q(ctx_.Export->Title));

    // One progress dialog serves both the dataset connection and the creation run. Its animation
    // starts only when a run begins.
    progress_ = new widgets::TxAnimeProgressDialog(this);
    progress_->SetAnimeActive(false);
    // Without Datasets there is no hand-off, so the dataset page gets null, no asset register is
    // opened and closeEvent releases no dataset.
    if (ctx_.Datasets != nullptr) {
        handOff_ =
            std::make_unique<TDatasetHandOff>(*ctx_.Datasets, ctx_.Confirm, [this](bool show) {
                if (show)
                    ShowProgress(QStringLiteral("接続中"),
                                 QStringLiteral("会計データに接続中です…"));
                else
                    progress_->Close();
            });
    }
    // Built after the default sink at 270, because the page context keeps a reference to
    // *ctx_.Messages.
    pageContext_ = std::make_unique<TPageContext>(
        TPageContext{edition_, *ctx_.Export, ctx_.Called, ctx_.DocumentsFolder, ctx_.SystemDrive,
                     ctx_.WindowsMajor, *ctx_.Messages});
    BuildFrame();
    AddPages();
    wizard_->setCurrentIndex(0);
    wizard_->CurrentPage()->PageShown();
}

TLinkWizard::~TLinkWizard() {
    if (!destroyedTold_ && ctx_.OnDestroyed) {
        destroyedTold_ = true;
        ctx_.OnDestroyed(LinkResult);
    }
}

void TLinkWizard::BuildFrame() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 8);
    wizard_ = new TxWizard(this);
    outer->addWidget(wizard_, 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(8, 0, 12, 0);
    buttons->addStretch(1);
    backButton_ = new QPushButton(QStringLiteral("< 戻る(&B)"), this);
    backButton_->setObjectName(QStringLiteral("backButton"));
    nextButton_ = new QPushButton(QStringLiteral("次へ(&N) >"), this);
    nextButton_->setObjectName(QStringLiteral("nextButton"));
    cancelButton_ = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    // Auto-default is off so that a focused button does not take over the default. Enter is routed
    // in keyPressEvent.
    for (QPushButton* b : {backButton_, nextButton_, cancelButton_}) {
        b->setFixedSize(88, 25);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    // Layout index 3 follows the stretch (0), Back (1) and Next (2), so the 10-pixel gap falls
    // between Next and Cancel.
    buttons->insertSpacing(3, 10);
    outer->addLayout(buttons);
    // Drawn as the default button; Enter reaches it through keyPressEvent.
    nextButton_->setDefault(true);

    wizard_->SetNextButton(nextButton_);
    wizard_->SetBackButton(backButton_);
    // The final state runs the creation. On any other Next, the summary is rebuilt only while the
    // current page is the Summary page.
    wizard_->OnNextClick = [this](bool finalState) {
        if (finalState)
            CreateLinkFileRun();
        else if (CurrentPage() == PageId::Summary)
            BuildSummary();
    };
    connect(cancelButton_, &QPushButton::clicked, this, [this] { Cancel(); });
}

void TLinkWizard::AddPages() {
    const TPageContext& pc = *pageContext_;
    // Pages are added in the edition's order. The Conditions and Equity pages dereference
    // dataset_, so the Dataset page must come before them. Pages the edition leaves out keep a
    // null pointer, which BuildSummary and CreateLinkFileRun test for conditions_ and file_.
    for (PageId id : edition_.PagesOf(ctx_.Called)) {
        TWizardPage* page = nullptr;
        switch (id) {
            case PageId::Introduction:
                page = introduction_ = new TIntroductionPage(pc);
                break;
            case PageId::Dataset:
                page = dataset_ = new TDatasetPage(pc, handOff_.get());
                dataset_->OnTaken = [this](const TChosenDataset& c) { DatasetTaken(c); };
                break;
            case PageId::Conditions:
                page = conditions_ = new TConditionsPage(pc, *dataset_);
                break;
            case PageId::OverviewForm:
                // Nothing reads this page back, so no pointer to it is kept.
                page = new TOverviewFormPage();
                break;
            case PageId::Equity:
                page = equity_ = new TEquityPage(*dataset_);
                break;
            case PageId::File:
                page = file_ = new TFilePage(pc, ctx_.SaveDialog);
                break;
            case PageId::Summary:
                page = summary_ = new TSummaryPage();
                connect(summary_->PreviewButton(), &QPushButton::clicked, this,
                        &TLinkWizard::ShowPreview);
                break;
        }
        wizard_->AddPage(page);
    }
}

std::vector<PageId> TLinkWizard::Pages() const {
    return wizard_->PageIds();
}

PageId TLinkWizard::CurrentPage() const {
    return wizard_->CurrentPage()->Id();
}

QStringList TLinkWizard::SummaryLines() const {
    return summary_->Lines();
}

bool TLinkWizard::ProgressShown() const {
    return progress_->IsShown();
}

void TLinkWizard::Next() {
    wizard_->NextClick();
}

void TLinkWizard::Back() {
    wizard_->BackClick();
}

void TLinkWizard::DatasetTaken(const TChosenDataset& chosen) {
    TakeDataset(*ctx_.Export, chosen.Folder, chosen.Company, edition_);
}

void TLinkWizard::BuildSummary() {
    link::TComDataExport& ex = *ctx_.Export;
    std::optional<TSummaryConditions> dates;
    // The conditions page, when present, supplies both the export settings and the dates shown in
    // the summary. Without it, dataset_ must exist; if no dataset has been chosen, the export is
    // left unchanged and no dates are passed.
    if (conditions_ != nullptr) {
        const TConditions conditions = conditions_->Conditions();
        TakeConditions(ex, conditions);
        dates = conditions.Dates;
    } else if (const auto chosen = dataset_->Chosen()) {
        // The editions without the conditions page link the whole fiscal year.
        exportrun::CopyWholeYear(chosen->Company, ex);
    }
    // Without a file page (for example, when called), the export keeps the ExportFile the caller
    // set.
    if (file_ != nullptr)
        ex.ExportFile = file_->File();
    summary_->SetLines(BuildSummaryLines(edition_, ex, ctx_.Called, ctx_.DocumentsFolder,
                                         dates ? &*dates : nullptr));
}

void TLinkWizard::ShowProgress(const QString& caption, const QString& text) {
    progress_->SetCaption(caption);
    progress_->SetInfoLabel(text);
    progress_->SetAviFile(Q(platform::AppSettings().ExeFolder + "/progress.avi"));
    progress_->SetCancelBtnShow(false);
    progress_->Show(this);
}

// The target is the caller's ExportFile when called and the file page's file otherwise. A called
// target that fails the file-page checks gives a warning box, then the failure box, and closes
// with kLinkFailed before any progress window appears.
int TLinkWizard::CreateLinkFileRun() {
    link::TComDataExport& ex = *ctx_.Export;
    platform::IMessageSink& messages = *ctx_.Messages;
    const std::string target = ctx_.Called ? ex.ExportFile : file_->File();
    if (ctx_.Called) {
        // A calling program's file passes the same checks as a typed one.
        if (const auto warning =
                CheckFilePage(target, ctx_.DocumentsFolder, ctx_.SystemDrive, ctx_.WindowsMajor)) {
            messages.Show(MsgKind::Warning, *warning, MsgButtons::Ok);
            messages.Show(MsgKind::Error, exportrun::kFailedText, MsgButtons::Ok);
            LinkResult = exportrun::kLinkFailed;
            CloseBySelf();
            return exportrun::kRunFailed;
        }
    }
    ShowProgress(QStringLiteral("連動データの作成中"), QStringLiteral("連動データの作成中です…"));
    progress_->SetAnimeActive(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The busy flag makes endBusy run once. The first box of the run, or the end of the run,
    // closes the progress window and restores the single override cursor pushed just above.
    bool busy = true;
    auto endBusy = [this, &busy] {
        if (!busy)
            return;
        busy = false;
        progress_->Close();
        QApplication::restoreOverrideCursor();
    };
    // The resolved path is handed to the boxes, so the success box names the file actually
    // written.
    const std::filesystem::path file = exportrun::ResolveExportFile(target, ctx_.DocumentsFolder);
    TRunBoxes boxes(messages, endBusy, file.string());

    // The asset register is read through the chosen dataset's connection, as
    // ruvato-export reads it; the export object holds the source for this run
    // only.
    std::unique_ptr<link::IAssetSource> source;
    auto* assetExport = dynamic_cast<link::THojinZeiGenkaDataExport*>(&ex);
    // The asset register is opened only for a THojinZeiGenkaDataExport with a dataset hand-off.
    // The dataset folder is passed only while connected and when it is non-empty; otherwise an
    // empty string is passed.
    if (assetExport != nullptr && handOff_) {
        const bool held = handOff_->Connected() && !platform::AppSettings().DatasetFolder.empty();
        source = handOff_->Steps().OpenAssetRegister(held ? platform::AppSettings().DatasetFolder
                                                          : std::string());
    }
    if (source) {
        assetExport->SetAssetSource(source.get());
        // Error texts go through boxes, so the progress window and hourglass are taken down before
        // the error box appears.
        assetExport->SetErrorBox([&boxes](const std::string& text) {
            boxes.Show(MsgKind::Error, text, MsgButtons::Ok);
        });
    }
    // Declared after source and boxes, so its destructor runs first on every way out of the
    // function. It clears the source pointer and the error box, which captures boxes, before
    // either is destroyed.
    struct Detach {
        link::THojinZeiGenkaDataExport* ex;
        ~Detach() {
            if (ex != nullptr) {
                ex->SetAssetSource(nullptr);
                ex->SetErrorBox({});
            }
        }
    } detach{source ? assetExport : nullptr};

    const exportrun::TCreationOutcome outcome =
        exportrun::RunCreation(ex, file, ctx_.Called, boxes, [this](exportrun::TRunPhase phase) {
            if (phase == exportrun::TRunPhase::Stopped)
                progress_->SetAnimeActive(false);
            QApplication::processEvents();
        });

    // This does nothing if a box already ended the busy state.
    endBusy();
    LinkResult = outcome.LinkResult;
    // A stopped run leaves the wizard open; every other result closes it with the outcome's
    // LinkResult.
    if (outcome.Result != exportrun::kRunStopped)
        CloseBySelf();
    return outcome.Result;
}

// Only a Yes answer closes, with LinkResult 1.
void TLinkWizard::Cancel() {
    if (ctx_.Messages->Show(MsgKind::Information, kCancelQuestion, MsgButtons::YesNo) !=
        MsgResult::Yes)
        return;
    LinkResult = 1;
    CloseBySelf();
}

void TLinkWizard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The logon runs on the first show only. The repaint draws the window before the Logon
    // callback is called. Without a callback, the window counts as logged on. A failed logon
    // leaves loggedOn_ false, so closeEvent releases no logon.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    repaint();
    platform::AppSettings().DisplayName = "ルヴァト連動コンポーネント";
    loggedOn_ = ctx_.Logon ? ctx_.Logon() : true;
    if (!loggedOn_)
        CloseBySelf();
}

void TLinkWizard::EndAfterLostConnection() {
    // Once closed, the result set by the earlier close is kept.
    if (closed_)
        return;
    LinkResult = exportrun::kLinkFailed;
    CloseBySelf();
}

void TLinkWizard::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only Enter with no modifier other than the keypad flag is handled here. It clicks the
    // focused push button inside this window, or Next otherwise. The key is consumed even when the
    // target is hidden or disabled.
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
    QPushButton* target = focused != nullptr && isAncestorOf(focused) ? focused : nextButton_;
    if (target->isVisible() && target->isEnabled())
        target->click();
    event->accept();
}

void TLinkWizard::CloseBySelf() {
    // Set before close() so that closeEvent keeps the LinkResult the caller set instead of
    // replacing it with 1.
    closingBySelf_ = true;
    close();
    if (!isVisible() && !closed_) {
        // A window that was never shown gets no close event: release here.
        QCloseEvent event;
        closeEvent(&event);
    }
}

void TLinkWizard::closeEvent(QCloseEvent* event) {
    // A second close only accepts, so the dataset and logon are released once.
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
    // loggedOn_ is cleared so that the logon is never released twice.
    if (loggedOn_ && ctx_.ReleaseLogon)
        ctx_.ReleaseLogon();
    loggedOn_ = false;
    event->accept();
}

}  // namespace ruvato::wizard
