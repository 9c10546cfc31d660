#pragma once
// TLinkWizard: the link wizard's main window. It holds the wizard container
// with the pages of the export object's edition, the Back, Next and Cancel
// buttons and the creation run, and the dataset hand-off of the dataset page.
// What lies outside the window (the logon, the data layer, the dialogs of other
// layers, the caller's result) comes in through TWizardContext, so that the
// window can run with stand-ins.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "data/data_module.h"
#include "link/com_data_export.h"
#include "platform/message_sink.h"
#include "wizard/dataset_handoff.h"
#include "wizard/edition.h"
#include "wizard/preview_window.h"
#include "wizard/wizard_pages.h"

class QPushButton;

namespace ruvato::widgets {
class QtMessageSink;
class TxAnimeProgressDialog;
}  // namespace ruvato::widgets

namespace ruvato::wizard {

class TxWizard;

struct TWizardContext {
    link::TComDataExport* Export = nullptr;  // required; not owned
    bool Called = false;                     // started by a calling program
    std::string DocumentsFolder;
    std::string SystemDrive = "/";
    int WindowsMajor = 6;
    // Message boxes; null: the window's own Qt boxes.
    platform::IMessageSink* Messages = nullptr;
    // The dataset steps of the dataset page; null: no dataset can be chosen.
    IDatasetSteps* Datasets = nullptr;
    // The offers to choose again; null: TMessageBox2 over the window.
    ConfirmHook Confirm;
    // First showing: the logon with the display defaults and eras. False ends
    // the wizard.
    std::function<bool()> Logon;
    // Closing, after the dataset was released: the logon record goes.
    std::function<void()> ReleaseLogon;
    // The save dialog of "参照". Null: a Qt file dialog.
    SaveDialogHook SaveDialog;
    // Told once when the window is destroyed, with LinkResult.
    std::function<void(int linkResult)> OnDestroyed;
};

class TLinkWizard : public QWidget {
    Q_OBJECT

  public:
    explicit TLinkWizard(TWizardContext context, QWidget* parent = nullptr);
    ~TLinkWizard() override;

    // 0 file created, 1 cancelled, 2 failed.
    int LinkResult = 2;

    const TEdition& Edition() const { return edition_; }
    std::vector<PageId> Pages() const;
    PageId CurrentPage() const;
    bool LoggedOn() const { return loggedOn_; }
    bool Closed() const { return closed_; }
    TDatasetHandOff* HandOff() const { return handOff_.get(); }
    bool ProgressShown() const;

    // The pages of the edition; null for a page the run does not have.
    TIntroductionPage* IntroductionPage() const { return introduction_; }
    TDatasetPage* DatasetPage() const { return dataset_; }
    TConditionsPage* ConditionsPage() const { return conditions_; }
    TEquityPage* EquityPage() const { return equity_; }
    TFilePage* FilePage() const { return file_; }
    // The summary shown on the last page, one entry per line.
    QStringList SummaryLines() const;

    // The buttons' work: "次へ" / "完了", "戻る", "ｷｬﾝｾﾙ".
    void Next();
    void Back();
    void Cancel();
    // The creation run of the finish button; the result of CreateLinkFile.
    int CreateLinkFileRun();
    // The connection to the server is lost (the user was told): the window
    // closes with LinkResult 2 and releases what it still can.
    void EndAfterLostConnection();
    // "内容の確認" of the summary page (preview_run.cpp): the run into a temporary
    // folder and what it would write; ShowPreview opens its window.
    TPreviewResult PreviewRun();
    void ShowPreview();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Enter: the focused push button, else "次へ" / "完了" (the default button
    // of every page). Fields, lists and other controls pass Enter up to here.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void BuildFrame();
    void AddPages();
    void DatasetTaken(const TChosenDataset& chosen);
    void BuildSummary();
    void ShowProgress(const QString& caption, const QString& text);
    void CloseBySelf();

    TWizardContext ctx_;
    const TEdition& edition_;
    std::unique_ptr<widgets::QtMessageSink> ownSink_;
    std::unique_ptr<TPageContext> pageContext_;
    std::unique_ptr<TDatasetHandOff> handOff_;
    widgets::TxAnimeProgressDialog* progress_ = nullptr;
    TxWizard* wizard_ = nullptr;
    QPushButton* backButton_ = nullptr;
    QPushButton* nextButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    TIntroductionPage* introduction_ = nullptr;
    TDatasetPage* dataset_ = nullptr;
    TConditionsPage* conditions_ = nullptr;
    TEquityPage* equity_ = nullptr;
    TFilePage* file_ = nullptr;
    TSummaryPage* summary_ = nullptr;
    bool shownOnce_ = false;
    bool loggedOn_ = false;
    bool closed_ = false;
    bool closingBySelf_ = false;
    bool destroyedTold_ = false;
};

}  // namespace ruvato::wizard
