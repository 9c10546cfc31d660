#pragma once
// TForm1: the link wizard's main window. It holds the wizard container with
// the pages of the export object's product code, the Back, Next and Cancel
// buttons, the summary and the creation run, and the dataset hand-off of the
// dataset page. What lies outside the window (the logon, the data layer, the
// dialogs of other layers, the caller's result) comes in through
// TWizardContext, so that the window can run with stand-ins.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "data/data_module.h"
#include "link/com_data_export.h"
#include "platform/message_sink.h"
#include "wizard/dataset_handoff.h"
#include "wizard/wizard_hooks.h"
#include "wizard/wizard_rules.h"

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTreeWidget;

namespace ruvato::widgets {
class QtMessageSink;
class TxAnimeProgressDialog;
}  // namespace ruvato::widgets

namespace ruvato::wizard {

class TxKikanPanel16;
class TxWizard;

// What the save dialog of "参照" is opened with.
struct TSaveDialogRequest {
    std::string Title;          // "中間ﾌｧｲﾙの指定"
    std::string InitialFolder;  // the documents folder
    std::string Filter;      // "中間ﾌｧｲﾙ (*.xml)|*.XML|すべてのﾌｧｲﾙ(*.*)|*.*"
    std::string DefaultExt;  // "xml"
    std::string FileName;    // preset only when the current text names an existing file
};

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
    // The registered-process starter and the dataset verification installed
    // while the window exists (empty: none).
    StartRegisteredProcessHook StartProcess;
    data::DatasetVerifyHook VerifyDataset;
    // First showing: the logon with the display defaults and eras. False ends
    // the wizard.
    std::function<bool()> Logon;
    // Closing, after the dataset was released: the logon record goes.
    std::function<void()> ReleaseLogon;
    // The save dialog of "参照": the chosen path, or nothing when cancelled.
    // Null: a Qt file dialog.
    std::function<std::optional<std::string>(const TSaveDialogRequest&)> SaveDialog;
    // Told once when the window is destroyed, with LinkResult.
    std::function<void(int linkResult)> OnDestroyed;
};

class TForm1 : public QWidget {
    Q_OBJECT

  public:
    explicit TForm1(TWizardContext context, QWidget* parent = nullptr);
    ~TForm1() override;

    // 0 file created, 1 cancelled, 2 failed.
    int LinkResult = 2;

    TxWizard* Wizard() const { return Wizard1; }
    QString CurrentPage() const;
    bool LoggedOn() const { return loggedOn_; }
    bool Closed() const { return closed_; }
    TDatasetHandOff* HandOff() const { return handOff_.get(); }
    link::TComDataExport& Export() const { return *ctx_.Export; }
    widgets::TxAnimeProgressDialog* Progress() const { return progress_; }

    // The summary shown on the last page, one entry per line.
    QStringList SummaryLines() const;

    // Event handlers.
    void NextClick();
    void BackClick();
    void btnCancelClick();
    void BitBtn4aClick();
    void btnDataSentakuClick();
    void xKikanPanel3aMouseUp();
    void SakuseiCheck9Click();
    // The creation run of the finish button; the result of CreateLinkFile.
    int CreateLinkFileRun();

    // The window's parts, by the names their texts and rules use.
    TxWizard* Wizard1 = nullptr;
    QPushButton* BackButton = nullptr;
    QPushButton* NextButton = nullptr;
    QPushButton* btnCancel = nullptr;
    QPlainTextEdit* Memo1a = nullptr;
    QPlainTextEdit* Memo1b = nullptr;
    QLabel* Label2a = nullptr;
    QPushButton* btnDataSentaku = nullptr;
    QTreeWidget* listDataInfo = nullptr;
    QLabel* Label2c = nullptr;
    QLabel* Label3a = nullptr;
    QLabel* lblKikanComment = nullptr;
    QGroupBox* GroupKikan = nullptr;
    TxKikanPanel16* xKikanPanel3a = nullptr;
    QGroupBox* GroupBox3b = nullptr;
    QRadioButton* RadioButton3a = nullptr;
    QRadioButton* RadioButton3b = nullptr;
    QGroupBox* GroupBox3c = nullptr;
    QRadioButton* RadioButton3c = nullptr;
    QRadioButton* RadioButton3d = nullptr;
    QGroupBox* GroupSyotokuRendo = nullptr;
    QCheckBox* checkSinkokuUtiwake = nullptr;
    QLabel* Label3b = nullptr;
    QRadioButton* rbtn10a = nullptr;
    QRadioButton* rbtn10b = nullptr;
    QCheckBox* SakuseiCheck9 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QTableWidget* KamokuList9a = nullptr;
    QTableWidget* KamokuList9b = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QCheckBox* cboxMotochoSakusei = nullptr;
    QWidget* pnlHojinIryou = nullptr;
    QLabel* Label4a = nullptr;
    QLineEdit* Edit4a = nullptr;
    QPushButton* BitBtn4a = nullptr;
    QLabel* Label4b = nullptr;
    QPlainTextEdit* Memo5a = nullptr;
    QPlainTextEdit* Memo5b = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildPages();
    void PreparePages();
    void NextClicking(bool& allow);
    bool LeaveDatasetPage();
    bool LeavePeriodPage();
    bool LeaveFilePage();
    void BuildSummary();
    void AfterNext(bool finalState);
    void PageChanged();
    void CloseBySelf();
    void Warn(std::string_view text);
    TSummaryConditions PeriodConditions() const;
    util::TDateTime CellDate(int cell) const;
    const data::TACCINF& Company() const;

    TWizardContext ctx_;
    std::unique_ptr<widgets::QtMessageSink> ownSink_;
    platform::IMessageSink* messages_ = nullptr;
    std::unique_ptr<TDatasetHandOff> handOff_;
    widgets::TxAnimeProgressDialog* progress_ = nullptr;
    std::string productCode_;
    bool shownOnce_ = false;
    bool loggedOn_ = false;
    bool closed_ = false;
    bool closingBySelf_ = false;
    bool destroyedTold_ = false;
};

}  // namespace ruvato::wizard
