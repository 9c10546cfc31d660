#pragma once
// The pages of the link wizard, one class each. A page owns its widgets and
// its checks; what it holds for the pages after it and for the window comes
// out as typed results (the chosen dataset, the period and conditions, the
// intermediate file). TPageContext is what every page reads and none changes.
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/company_info.h"
#include "link/com_data_export.h"
#include "platform/message_sink.h"
#include "wizard/dataset_handoff.h"
#include "wizard/edition.h"
#include "wizard/tx_wizard.h"
#include "wizard/wizard_rules.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTreeWidget;

namespace ruvato::wizard {

class TxKikanPanel16;

// What the save dialog of "参照" is opened with.
struct TSaveDialogRequest {
    std::string Title;          // "中間ﾌｧｲﾙの指定"
    std::string InitialFolder;  // the documents folder
    std::string Filter;      // "中間ﾌｧｲﾙ (*.xml)|*.XML|すべてのﾌｧｲﾙ(*.*)|*.*"
    std::string DefaultExt;  // "xml"
    std::string FileName;    // preset only when the current text names an existing file
};
// The chosen path, or nothing when cancelled.
using SaveDialogHook = std::function<std::optional<std::string>(const TSaveDialogRequest&)>;

struct TPageContext {
    const TEdition& Edition;
    // The export's identity: product and target names, selection kind,
    // versions, business prefix, the initial file name.
    const link::TComDataExport& Export;
    bool Called = false;
    std::string DocumentsFolder;
    std::string SystemDrive = "/";
    int WindowsMajor = 6;
    platform::IMessageSink& Messages;
};

// "page1": what the wizard does.
class TIntroductionPage final : public TWizardPage {
  public:
    explicit TIntroductionPage(const TPageContext& context);
    QString Purpose() const;
    QString Instructions() const;

  private:
    QPlainTextEdit* purposeText_;
    QPlainTextEdit* instructionsText_;
};

// The dataset the user chose on the dataset page.
struct TChosenDataset {
    std::string Folder;
    data::TACCINF Company;
};

// "page2": the dataset, chosen through the data selection dialog.
class TDatasetPage final : public TWizardPage {
  public:
    // `handOff`: null when no dataset can be chosen.
    TDatasetPage(const TPageContext& context, TDatasetHandOff* handOff);

    // The button "データ選択を開く": the selection and the opening of a dataset.
    void ChooseDataset();
    // The chosen and opened dataset; nothing before one was chosen in this run.
    std::optional<TChosenDataset> Chosen() const;
    // The information list: name and value per line.
    std::vector<std::pair<std::string, std::string>> InfoRows() const;
    // Told on Next with the chosen dataset, before the edition's checks on it.
    std::function<void(const TChosenDataset&)> OnTaken;

    void PageShown() override;
    bool ValidatePage() override;

  private:
    const TPageContext& ctx_;
    TDatasetHandOff* handOff_;
    std::optional<TChosenDataset> chosen_;
    QPushButton* chooseButton_;
    QTreeWidget* infoList_;
};

// What the conditions page holds.
struct TConditions {
    int StartCell = 0;
    int EndCell = 0;
    int LastCell = 0;
    int TaxMode = 0;  // 0 tax included, 1 excluded
    TSummaryConditions Dates;
    // The editions with the income choice: the chosen kind when the page
    // asked for it, and whether the breakdown statements go along.
    std::optional<int> IncomeKind;
    bool IncludeBreakdown = false;
};

// The conditions into the export object: the period cells, the tax mode and,
// for the editions with the income choice, the income kind and breakdown.
void TakeConditions(link::TComDataExport& ex, const TConditions& conditions);

// "page3": the calculation period and the tax mode, or for the editions with
// the income choice the income kind and the breakdown statements.
class TConditionsPage final : public TWizardPage {
  public:
    TConditionsPage(const TPageContext& context, const TDatasetPage& dataset);

    TConditions Conditions() const;
    // The period panel after the user changed the period.
    void PeriodChanged();

    void InitializePage() override;
    bool ValidatePage() override;

  private:
    void Build();
    void PrepareIncomeChoice(int incomeKind);
    void KeepHalfOrFullYear(bool onLeaving);
    bool PeriodWithinPrefix();
    util::TDateTime CellDate(int cell) const;
    TSummaryConditions PeriodDates() const;

    const TPageContext& ctx_;
    const TDatasetPage& dataset_;
    data::TACCINF company_;
    QLabel* headText_ = nullptr;
    QLabel* periodComment_ = nullptr;
    QGroupBox* periodGroup_ = nullptr;
    TxKikanPanel16* periodPanel_ = nullptr;
    QGroupBox* taxModeGroup_ = nullptr;
    QRadioButton* taxIncluded_ = nullptr;
    QRadioButton* taxExcluded_ = nullptr;
    QGroupBox* incomeGroup_ = nullptr;
    QRadioButton* businessIncome_ = nullptr;
    QRadioButton* otherIncome_ = nullptr;
    QGroupBox* linkedItemsGroup_ = nullptr;
    QCheckBox* includeBreakdown_ = nullptr;
    QLabel* footText_ = nullptr;
};

// "page10": the form of the business overview the data goes to.
class TOverviewFormPage final : public TWizardPage {
  public:
    TOverviewFormPage();
    // True for the new form (the default).
    bool NewForm() const;

  private:
    QRadioButton* oldForm_;
    QRadioButton* newForm_;
};

// "page9": the statement of changes in equity.
class TEquityPage final : public TWizardPage {
  public:
    explicit TEquityPage(const TDatasetPage& dataset);

    bool CreatesStatement() const;
    bool CreatesLedger() const;
    // The check box "株主資本等変動計算書を作成する": its lists follow it.
    void StatementToggled();

    void InitializePage() override;

  private:
    const TDatasetPage& dataset_;
    QCheckBox* createStatement_;
    QLabel* assignmentText_;
    QLabel* accountsLabel_;
    QTableWidget* accountsGrid_;
    QLabel* reasonsLabel_;
    QTableWidget* reasonsGrid_;
    QPlainTextEdit* helpText_;
    QCheckBox* createLedger_;
    QWidget* medicalNotice_;
};

// "page4": the intermediate file.
class TFilePage final : public TWizardPage {
  public:
    // `saveDialog`: null for Qt's own file dialog.
    TFilePage(const TPageContext& context, SaveDialogHook saveDialog);

    // The file as typed or chosen (relative names are taken from the
    // documents folder).
    std::string File() const;
    void SetFile(const std::string& file);
    // The button "参照": the save dialog, its choice into the field.
    void Browse();

    bool ValidatePage() override;

  private:
    const TPageContext& ctx_;
    SaveDialogHook saveDialog_;
    QLineEdit* fileEdit_;
    // The resolved file whose replacement the user has agreed to (in the save
    // dialog or on leaving the page); a changed name asks again.
    std::string confirmedFile_;
};

// "page5": the summary of what the finish button will do.
class TSummaryPage final : public TWizardPage {
  public:
    TSummaryPage();

    void SetLines(const std::vector<std::string>& lines);
    // One entry per line.
    QStringList Lines() const;
    // "内容の確認": the preview of the file (TLinkWizard::ShowPreview).
    QPushButton* PreviewButton() const { return previewButton_; }

  private:
    QPlainTextEdit* summaryText_;
    QPushButton* previewButton_;
};

}  // namespace ruvato::wizard
