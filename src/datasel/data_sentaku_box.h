#pragma once
// The data selection dialog ("データ選択"): lists the dataset catalogue of the
// operator's group through the dataset list, lets the user sort and search it,
// checks the dataset the user accepts and writes its working folder into
// DatasetFolder. Registered as the processing dialog "QxDataSenkaku".
//
// The link wizard runs it with processing type 3 (selection only): only an
// existing, free, undamaged dataset of the required kind and version can be
// accepted, and a folder without a database is refused, never offered for a
// new dataset.
#include <QAbstractTableModel>
#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/acc_classes.h"
#include "catalogue/com_data_sentaku.h"
#include "datasel/data_place.h"
#include "datasel/process_registry.h"
#include "dbupdate/db_update.h"
#include "platform/message_sink.h"
#include "widgets/message_box2.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QTimer;
class QVBoxLayout;

namespace ruvato::datasel {

class TDataListKensakuBox;
class TDataPlaceBox;
class TDataSyosaiInfoBox;

// The operator setting (SYSREG, integer) that remembers the chosen data place.
inline constexpr std::string_view kPlaceRegName = "サーバのデータの場所";

// Grid columns; 10 and up are hidden and carry row data.
enum TSentakuColumn : int {
    kColNo = 0,
    kColCode = 1,
    kColCloudIcon = 2,
    kColName = 3,
    kColNendo = 4,
    kColKikan = 5,
    kColFolder = 6,
    kColVersion = 7,
    kColLock = 8,
    kColShare = 9,
    kColDataLock = 10,
    kColShareState = 11,
    kColVersionNumbers = 12,
    kColUpdateNeeded = 13,
    kColGassan = 14,
    kColParentIndex = 15,
    kColChildIndex = 16,
    kColDataStatus = 17,
    kColCloud = 18,
    kColReadOnly = 19,
    kSentakuColumnCount = 20,
};

// Colours of the grid in RGB.
inline constexpr unsigned kServerAlternateRgb = 0xE1F0FF;  // RGB(225,240,255)
inline constexpr unsigned kServerFocusRgb = 0x004080;      // RGB(0,64,128)
inline constexpr unsigned kUpdateNeededRgb = 0x808080;     // RGB(128,128,128)
inline constexpr unsigned kDamagedRgb = 0xFF0000;

// One shown row: a parent of the list, or one of its dispersed children.
struct TSentakuRow {
    int Parent = 0;  // index into the list's parents
    int Child = -1;  // index into the parent's Children; -1 for the parent
    std::array<std::string, kSentakuColumnCount> Cells;
};

// The grid's model: the cells of every shown row (hidden columns included),
// the alternating and state colours, and the sort mark of the header.
class TDataSentakuModel final : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit TDataSentakuModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void SetRows(std::vector<TSentakuRow> rows);
    const std::vector<TSentakuRow>& Rows() const { return rows_; }
    std::string Cell(int row, int column) const;
    void SetCell(int row, int column, std::string value);

    // The header text of a column without its sort mark.
    static std::string_view HeaderText(int column);
    void SetSort(int column, bool descending);
    void SetServerMode(bool server) { server_ = server; }
    void SetFocusedRow(int row);

  private:
    std::vector<TSentakuRow> rows_;
    int sortColumn_ = kColNo;
    bool descending_ = false;
    bool server_ = false;
    int focused_ = -1;
};

// The outcome of checking a path (the "Checking a path" rule).
enum class TPathCheck { NoDatabase = 0, Usable = 1, Refused, Damaged, Empty };

inline constexpr std::string_view kNoDataMessage = "このフォルダには財務データがありません。\r";
inline constexpr std::string_view kProcessTypeRangeMessage =
    "処理タイプに範囲外の値が設定されました。";
inline constexpr std::string_view kLockBoxCaption = "ロックデータの状態";
inline constexpr std::string_view kOtherOperatorLockMessage =
    "このデータは違うオペレータによりロックされているため解除は行えません。";
// The basic-settings wizard that F3 starts for the focused slot.
inline constexpr std::string_view kKihonWizName = "QxKihonWiz";

class TDataSentakuBox final : public QDialog, public IProcessForm {
    Q_OBJECT

  public:
    static constexpr std::string_view kProcessName = "QxDataSenkaku";
    // Registers the dialog class under kProcessName.
    static void Register();

    explicit TDataSentakuBox(QWidget* parent = nullptr);
    ~TDataSentakuBox() override;

    // IProcessForm. SetParameters raises std::out_of_range with
    // kProcessTypeRangeMessage for a processing type above 5.
    int Execute(bool modal) override;
    void SetParameters(const std::vector<std::string>& lines) override;

    // Loads the conditions and the list and fills the grid (done by Execute);
    // false when the list could not be read (reported, the list stays empty).
    bool Prepare();

    int SyoriType() const { return syoriType_; }
    int FormStyle() const { return formStyle_; }
    bool ManualFree() const { return manualFree_; }
    const TDataKensakuRec& Conditions() const { return cond_; }
    const TDataSentakuListCtl& List() const { return *list_; }
    // Types 2 and 4: "PATH1=%s" "\r" "PATH2=%s" after an accepted slot.
    const std::string& ResultText() const { return resultText_; }
    const std::string& PreviousSelection() const { return previous_; }

    QTableView* Grid() const { return grid_; }
    TDataSentakuModel* Model() const { return model_; }
    // F1..F12 (nullptr for F9 to F11), 0 for the ESC button.
    QPushButton* FunctionKey(int n) const;
    QPushButton* SearchButton() const { return searchButton_; }
    QPushButton* SearchClearButton() const { return searchClearButton_; }
    QPushButton* CloudButton() const { return cloudButton_; }
    QPushButton* ShareTakeButton() const { return shareTakeButton_; }
    QPushButton* ShareStoreButton() const { return shareStoreButton_; }
    QCheckBox* AutoShareBox() const { return autoShare_; }
    // The note under the list of the datasets it leaves out and why ("" when
    // none is left out).
    static std::string HiddenText(const THiddenDatasets& hidden);
    // The hint memo under the list ("HintArea"): the hint of the focused control.
    QLabel* HintArea() const { return hint_; }
    // The hint a control shows in the hint memo ("" for none).
    static QString HintOf(const QWidget* widget);

    // A function key (button or key) 1..8: does nothing while the key is
    // disabled. F3 starts the basic-settings wizard for the focused row; the
    // other list maintenance keys have no function in this program.
    void FunctionKeyPressed(int n);

    // "検索": the search-condition dialog; its OK (which stores the conditions)
    // filters the list with them. Nothing while the button is disabled.
    void OpenSearch();
    // Runs the search-condition dialog and answers whether it ended with OK
    // (tests replace it).
    std::function<bool(TDataListKensakuBox&)> SearchRunner;
    // "検索解除": the list without conditions for the rest of this run; the
    // operator's stored conditions stay as they are.
    void ClearSearch();

    // Stand-alone mode, "共有取得" / "共有保管" on the focused row's dataset (a
    // dispersed row acts through its parent); nothing while the button is
    // disabled. The row is shown again afterwards.
    void TakeShare();
    void StoreShare();

    // Client/server mode, a click on the lock column of a row: locks a free
    // row for the current operator, unlocks the operator's own lock, and
    // explains another operator's lock or any other status in a box; the
    // catalogue row is written back.
    void LockClicked(int row);
    QLabel* SearchBox() const { return searchBox_; }

    int FocusedRow() const;
    void FocusRow(int row);
    // F12 / Enter / double-click on the focused row.
    void AcceptFocused();
    // ESC (and closing the window).
    void CancelBox();
    // A click on the header of a column.
    void SortByColumn(int column);
    // What the incremental search timer does when it fires.
    void FinishIncrementalSearch();
    QString SearchText() const;

    // Checks a row's path by the rules of the processing type and place kind.
    TPathCheck CheckPath(const std::string& path);

    // "更新": every shown row refreshed from its data folder after a question,
    // under a cancellable progress window.
    void RefreshAll();
    QPushButton* RefreshButton() const { return refreshButton_; }

    // "情報": the detail dialog of the focused row (a dated row not yet marked
    // damaged is verified first); its results go to the row, the catalogue and
    // mracc.ini.
    void ShowDetail();
    QPushButton* InfoButton() const { return infoButton_; }
    // Runs the detail dialog and answers whether it ended with OK (tests replace it).
    std::function<bool(TDataSyosaiInfoBox&)> DetailRunner;

    // The multi-line boxes (state boxes, the update-lock refusal); tests replace it.
    std::function<platform::MsgResult(const widgets::TMessage2InfoRec&)> ShowBox2;

    // Client/server mode: the drop-down of the named data places and "設定".
    // The chosen place decides the catalogue the list reads (0 = the standard
    // place); it starts as the operator's remembered place and is remembered
    // again when the dialog closes. Stand-alone mode always uses place 0.
    QComboBox* PlaceBox() const { return places_; }
    QPushButton* PlaceSetButton() const { return placeSet_; }
    int DataPlace() const { return place_; }
    const std::string& DataPlacePath() const { return placePath_; }
    // The user chose the drop-down item `index`: the list is read for that place.
    void ChoosePlaceItem(int index);
    // "設定": the data place dialog for the chosen place; afterwards the
    // drop-down and the list are read again (the standard place when the
    // chosen one is gone).
    void OpenPlaceSettings();
    // Runs the data place dialog (tests replace it).
    std::function<void(TDataPlaceBox&)> PlaceBoxRunner;

  protected:
    void done(int result) override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void BuildUi();
    void BuildTopRow(QVBoxLayout* layout, bool server);
    void BuildGrid(QVBoxLayout* layout, bool server);
    void BuildKeys(QVBoxLayout* layout, bool server);
    bool LoadList();
    void FillGrid();
    TSentakuRow MakeRow(int parent, int child, const TDataListRec& rec);
    TDataListRec* RowRecord(int row);
    void UpdateFunctionKeys();
    void SetKey(int n, bool enabled);
    // The status of a data folder; `read` receives the information read.
    // lockColumn: statuses 1 to 3 are accepted silently (the lock column).
    int LookStatus(const std::string& path, bool report, TDataInformationRec* read = nullptr,
                   bool lockColumn = false);
    widgets::TMessage2InfoRec StateBoxHead(const std::string& path,
                                           const TDataInformationRec& rec) const;
    void ShowStateBox(const std::string& path, const TDataInformationRec& rec, int status);
    // CheckPath for the types that open the dataset (0, 1, 3), and for those
    // that look for a slot to fill (2, 4).
    TPathCheck CheckSelectionPath(const std::string& path);
    TPathCheck CheckSlotPath(const std::string& path);
    void RedrawRow(int row);
    void UpdateShareButtons(const TDataListRec* focused);
    void RunShareAction(bool take);
    void ApplyConditions();
    void SetHint(QWidget* widget, std::string_view hint);
    void RefreshRowFromFolder(int row, bool damaged);
    void AppendSearchChar(QChar c);
    void CloseWith(int result);
    void StoreOnClose();
    bool PlaceMode() const;
    void FillPlaces(int remembered);
    void ReadPlaceList();

    // Parameters.
    int syoriType_ = 0;
    int formStyle_ = 0;
    bool jyokenSet_ = false;
    bool manualFree_ = false;
    TDataKensakuRec callerCond_;
    std::optional<std::string> onlySaSyori_, onlySaBackupPath_;

    TDataKensakuRec cond_;
    std::unique_ptr<TDataSentakuListCtl> list_;
    TDataSentakuRecDispArray shown_;
    std::unique_ptr<TDataInformation> info_;
    dbupdate::TDbUpdateBox updateCheck_;
    std::string previous_;
    std::string resultText_;
    int sortCol_ = kSortColNo;
    bool descending_ = false;
    bool prepared_ = false;
    std::optional<int> savedAutoShare_;  // type 2: the setting put back on close
    bool closing_ = false;
    bool conditionsDropped_ = false;  // "検索解除": only the sort is stored on close

    TDataSentakuModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QLabel* searchBox_ = nullptr;
    QLabel* hiddenNote_ = nullptr;
    QTimer* searchTimer_ = nullptr;
    QString searchText_;
    std::array<QPushButton*, 13> keys_{};
    std::array<QString, 13> keyCaptions_{};
    QPushButton* searchButton_ = nullptr;
    QPushButton* searchClearButton_ = nullptr;
    QPushButton* infoButton_ = nullptr;
    QPushButton* refreshButton_ = nullptr;
    QPushButton* cloudButton_ = nullptr;
    QPushButton* shareStoreButton_ = nullptr;
    QPushButton* shareTakeButton_ = nullptr;
    QCheckBox* autoShare_ = nullptr;
    QComboBox* places_ = nullptr;
    QPushButton* placeSet_ = nullptr;
    TDataPlaceLogic namedPlaces_;
    int place_ = 0;
    std::string placePath_;
    QLabel* hint_ = nullptr;
};

}  // namespace ruvato::datasel
