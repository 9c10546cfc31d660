/*
 * Builds and drives the data selection dialog: a top row of share, search, info, refresh and cloud
 * buttons with a data place drop-down, a grid of datasets, a hint area and a row of function-key
 * buttons. SetParameters reads the caller's lines; Execute calls Prepare, which merges the stored
 * and the caller's search conditions, sets the data place and loads the list through
 * TDataSentakuListCtl. LoadList filters the parents by cond_ into shown_, and FillGrid turns each
 * shown parent and its children into TSentakuRow rows for TDataSentakuModel. RowRecord maps a grid
 * row back to its record, and UpdateFunctionKeys enables the keys for the focused record.
 */
#include "datasel/data_sentaku_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "data/data_module.h"
#include "data/operator_settings.h"
#include "datasel/data_list_kensaku_box.h"
#include "datasel/data_place_box.h"
#include "datasel/data_sentaku_parts.h"
#include "datasel/data_syosai_info_box.h"
#include "datasel/data_syosai_logic.h"
#include "datasel/share_actions.h"
#include "platform/app_settings.h"
#include "platform/folders.h"
#include "util/ascii.h"
#include "util/text.h"
#include "util/version.h"
#include "widgets/anime_progress_dialog.h"
#include "widgets/colors.h"
#include "widgets/qt_convert.h"

namespace ruvato::datasel {

namespace {

using platform::MsgButtons;
using platform::MsgKind;
using sentaku::IsFreeSlot;

// Trailing '/' and '\\' are stripped, but a single character is kept: "C:\\Data\\" gives
// "C:\\Data", while "/" stays "/".
std::string WithoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) {
        path.pop_back();
    }
    return path;
}

// `text` with every occurrence of `folder` (compared case-insensitively)
// replaced by "~".
std::string Tilde(const std::string& text, const std::string& folder) {
    if (folder.empty()) {
        return text;
    }
    // Both strings are lowered only in ASCII, so lengths do not change and positions found in lt
    // hold for text as well; text "D:\\Data\\X" with folder "d:\\data" gives "~\\X".
    const std::string lt = util::AsciiLower(text);
    const std::string lf = util::AsciiLower(folder);
    std::string out;
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = lt.find(lf, pos);
        if (hit == std::string::npos) {
            out += text.substr(pos);
            return out;
        }
        out += text.substr(pos, hit - pos);
        out += "~";
        pos = hit + lf.size();
    }
}

bool SamePath(const std::string& a, const std::string& b) {
    // ASCII letters are compared without case; separators are not normalised, so "a/b" and "a\\b"
    // differ.
    return util::AsciiEqualNoCase(a, b);
}

// The grid column of a stored sort column code, and back.
int ColumnOfSort(int sortCol) {
    // Any code not listed falls back to the No column.
    switch (sortCol) {
        case kSortColCode:
            return kColCode;
        case kSortColName:
            return kColName;
        case kSortColYear:
            return kColNendo;
        case kSortColPeriod:
            return kColKikan;
        case kSortColFolder:
            return kColFolder;
        case kSortColVersion:
            return kColVersion;
        default:
            return kColNo;
    }
}

// Indexed by key number with ESC at 0; entries 9 to 11 are empty because no buttons are built for
// those keys.
constexpr std::string_view kKeyCaptions[13] = {
    "ESC:ｷｬﾝｾﾙ", "F1:ヘルプ", "F2:ｺﾋﾟｰ", "F3:新規", "F4:共有解除", "F5:削除", "F6:保存", "F7:復元",
    "F8:印刷",   "",          "",        "",        "F12:選択",
};

// F4 releases a share in stand-alone mode and adds slots in client/server mode.
constexpr std::string_view kServerF4Caption = "F4:領域追加";

// The bare caption a disabled key shows: 0 gives "ESC:", 5 gives "F5:".
std::string KeyName(int n) {
    return n == 0 ? "ESC:" : "F" + std::to_string(n) + ":";
}

// The hints of the hint memo, by control.
constexpr std::string_view kHintGrid =
    "処理するデータを選択します。見出しをクリックすると並び替えます。";
constexpr std::string_view kHintShareStore = "取得した共有データを共有サーバーに保管します。";
constexpr std::string_view kHintShareTake = "共有サーバーのデータをこのコンピュータに取得します。";
constexpr std::string_view kHintSearchClear = "検索条件を解除して全てのデータを表示します。";
constexpr std::string_view kHintSearch = "検索条件を設定してデータを絞り込みます。";
constexpr std::string_view kHintInfo = "選択中のデータの詳細情報を表示します。";
constexpr std::string_view kHintRefresh = "データリストを最新の状態に更新します。";
constexpr std::string_view kHintCloud = "クラウド共有の設定を行います。";
constexpr std::string_view kHintPlace = "表示するデータの場所を選択します。";
constexpr std::string_view kHintPlaceSet = "データの場所を設定します。";
constexpr std::string_view kHintAutoShare =
    "共有データの取得と保管をデータの選択時に自動で行います。";
constexpr std::string_view kKeyHints[13] = {
    "画面を閉じます。",
    "ヘルプを表示します。",
    "データをコピーします。",
    "新規にデータを作成します。",
    "データの共有を解除します。",
    "データを削除します。",
    "データを保存します。",
    "データを復元します。",
    "データリストを印刷します。",
    "",
    "",
    "",
    "選択したデータで処理を開始します。",
};
constexpr std::string_view kServerF4Hint = "データの領域を追加します。";

}  // namespace

// --- TDataSentakuBox

void TDataSentakuBox::Register() {
    // Each call of the factory makes a new dialog handed over in a unique_ptr.
    RegisterProcessClass(std::string(kProcessName), [](QWidget* owner) {
        return std::unique_ptr<QObject>(new TDataSentakuBox(owner));
    });
}

TDataSentakuBox::TDataSentakuBox(QWidget* parent) : QDialog(parent) {
    // ShowBox2, PlaceBoxRunner and SearchRunner are replaceable hooks; by default they open their
    // dialogs modally on top of this one.
    ShowBox2 = [this](const widgets::TMessage2InfoRec& info) {
        return widgets::ShowMessageBox2(info, this);
    };
    list_ = std::make_unique<TDataSentakuListCtl>();
    info_ = std::make_unique<TDataInformation>();
    info_->PlaceKind = platform::AppSettings().PlaceKind;
    list_->PlaceKind = platform::AppSettings().PlaceKind;
    // The place path starts as SystemDataFolder until FillPlaces or the drop-down chooses a place.
    placePath_ = platform::AppSettings().SystemDataFolder;
    PlaceBoxRunner = [](TDataPlaceBox& box) { box.exec(); };
    SearchRunner = [](TDataListKensakuBox& box) { return box.exec() == QDialog::Accepted; };
    BuildUi();
}

TDataSentakuBox::~TDataSentakuBox() = default;

// The row of buttons and the data place above the list, and the automatic
// share switch under it.
void TDataSentakuBox::BuildTopRow(QVBoxLayout* layout, bool server) {
    auto* top = new QHBoxLayout;
    // Each button is added to the top row in the order of these calls.
    auto button = [this, top](std::string_view text) {
        auto* b = new QPushButton(widgets::ToQString(text), this);
        b->setAutoDefault(false);
        top->addWidget(b);
        return b;
    };
    shareStoreButton_ = button("共有保管");
    shareTakeButton_ = button("共有取得");
    searchClearButton_ = button("検索解除");
    searchButton_ = button("検索");
    infoButton_ = button("情報");
    refreshButton_ = button("更新");
    cloudButton_ = button("ｸﾗｳﾄﾞ");
    SetHint(shareStoreButton_, kHintShareStore);
    SetHint(shareTakeButton_, kHintShareTake);
    SetHint(searchClearButton_, kHintSearchClear);
    SetHint(searchButton_, kHintSearch);
    SetHint(infoButton_, kHintInfo);
    SetHint(refreshButton_, kHintRefresh);
    SetHint(cloudButton_, kHintCloud);
    top->addStretch();
    auto* placeLabel = new QLabel(widgets::ToQString("データの場所:"), this);
    places_ = new QComboBox(this);
    placeSet_ = new QPushButton(widgets::ToQString("設定"), this);
    placeSet_->setAutoDefault(false);
    top->addWidget(placeLabel);
    top->addWidget(places_);
    top->addWidget(placeSet_);
    // The data place controls exist only when the place kind is not local.
    placeLabel->setVisible(PlaceMode());
    places_->setVisible(PlaceMode());
    placeSet_->setVisible(PlaceMode());
    SetHint(places_, kHintPlace);
    SetHint(placeSet_, kHintPlaceSet);
    // activated fires only on a user's choice, not when FillPlaceCombo sets the current item.
    connect(places_, &QComboBox::activated, this, [this](int index) { ChoosePlaceItem(index); });
    connect(placeSet_, &QPushButton::clicked, this, [this] { OpenPlaceSettings(); });
    autoShare_ = new QCheckBox(widgets::ToQString("共有データの取得と保管を自動化する"), this);
    autoShare_->setVisible(!server);
    SetHint(autoShare_, kHintAutoShare);
    autoShare_->setChecked(data::OperatorSettings().AutoShareData());
    if (server) {
        // "ｸﾗｳﾄﾞ" takes the place of "共有取得".
        shareStoreButton_->hide();
        shareTakeButton_->hide();
        // removeWidget comes first, so indexOf is taken on the row without the cloud button, which
        // then lands where the share-take button sits.
        top->removeWidget(cloudButton_);
        top->insertWidget(top->indexOf(shareTakeButton_), cloudButton_);
    }
    layout->addLayout(top);
    layout->addWidget(autoShare_);
}

// The search conditions' box and the list.
void TDataSentakuBox::BuildGrid(QVBoxLayout* layout, bool server) {
    searchBox_ = new QLabel(this);
    searchBox_->setAutoFillBackground(true);
    searchBox_->setStyleSheet("background-color: #FFFF80; border: 1px solid #808080;");
    searchBox_->hide();
    layout->addWidget(searchBox_);

    model_ = new TDataSentakuModel(this);
    model_->SetServerMode(server);
    grid_ = new QTableView(this);
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionsClickable(true);
    grid_->installEventFilter(this);
    SetHint(grid_, kHintGrid);
    // The name column gives up lockWidth to the lock column; of the last two columns only one is
    // shown, depending on server mode.
    const int lockWidth = 32;
    const int widths[kSentakuColumnCount] = {40,  70,  0,  280 - lockWidth, 80,
                                             180, 200, 90, server ? 32 : 0, server ? 0 : 32};
    for (int c = 0; c < kSentakuColumnCount; ++c) {
        // Columns from kColDataLock on are always hidden; they carry values, such as the data
        // status, that the key logic reads back through the model.
        if (c >= kColDataLock || widths[c] == 0) {
            grid_->setColumnHidden(c, true);
        } else {
            grid_->setColumnWidth(c, widths[c]);
        }
    }
    // Tab leaves the list for the buttons and the check box.
    grid_->setTabKeyNavigation(false);
    layout->addWidget(grid_, 1);
    hiddenNote_ = new QLabel(this);
    hiddenNote_->setObjectName("lblHidden");
    hiddenNote_->setWordWrap(true);
    hiddenNote_->hide();
    layout->addWidget(hiddenNote_);
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { SortByColumn(column); });
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.column() != kColLock) {
            AcceptFocused();
        }
    });
    connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.column() == kColLock) {
            LockClicked(index.row());
        }
    });
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                // The model is told the focused row, -1 when there is none, before the keys are
                // refreshed.
                model_->SetFocusedRow(current.isValid() ? current.row() : -1);
                UpdateFunctionKeys();
            });
}

// The function keys under the hint memo.
void TDataSentakuBox::BuildKeys(QVBoxLayout* layout, bool server) {
    auto* keys = new QHBoxLayout;
    // No buttons are made for F9 to F11.
    for (int n = 0; n <= 12; ++n) {
        if (n >= 9 && n <= 11) {
            continue;
        }
        const bool serverF4 = server && n == 4;
        // The full caption is kept so SetKey can bring it back after showing the bare key name.
        keyCaptions_[static_cast<std::size_t>(n)] =
            widgets::ToQString(serverF4 ? kServerF4Caption : kKeyCaptions[n]);
        auto* b = new QPushButton(keyCaptions_[static_cast<std::size_t>(n)], this);
        b->setAutoDefault(false);
        // Without focus the keys leave the keyboard focus on the grid.
        b->setFocusPolicy(Qt::NoFocus);
        SetHint(b, serverF4 ? kServerF4Hint : kKeyHints[n]);
        keys_[static_cast<std::size_t>(n)] = b;
        keys->addWidget(b);
    }
    layout->addLayout(keys);
    connect(keys_[0], &QPushButton::clicked, this, [this] { CancelBox(); });
    connect(keys_[12], &QPushButton::clicked, this, [this] { AcceptFocused(); });
    // F1 to F8 go through FunctionKeyPressed with their number; ESC and F12 are bound directly
    // above.
    for (int n = 1; n <= 8; ++n) {
        connect(keys_[static_cast<std::size_t>(n)], &QPushButton::clicked, this,
                [this, n] { FunctionKeyPressed(n); });
    }
}

void TDataSentakuBox::BuildUi() {
    const bool server = platform::AppSettings().PlaceKind == platform::kPlaceServer;
    setWindowTitle(widgets::ToQString(server ? "データ選択（サーバー）" : "データ選択"));
    auto* layout = new QVBoxLayout(this);

    BuildTopRow(layout, server);
    BuildGrid(layout, server);

    hint_ = new QLabel(this);
    hint_->setObjectName("HintArea");
    hint_->setWordWrap(true);
    hint_->setFrameShape(QFrame::StyledPanel);
    hint_->setMinimumHeight(36);
    hint_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(hint_);

    BuildKeys(layout, server);
    connect(shareTakeButton_, &QPushButton::clicked, this, [this] { TakeShare(); });
    connect(shareStoreButton_, &QPushButton::clicked, this, [this] { StoreShare(); });
    connect(searchButton_, &QPushButton::clicked, this, [this] { OpenSearch(); });
    connect(searchClearButton_, &QPushButton::clicked, this, [this] { ClearSearch(); });

    connect(refreshButton_, &QPushButton::clicked, this, [this] { RefreshAll(); });
    connect(infoButton_, &QPushButton::clicked, this, [this] { ShowDetail(); });
    // The check box writes Reserve4Bits[1] and saves the settings with fnPutSysDef at once, not
    // when the dialog closes.
    connect(autoShare_, &QCheckBox::clicked, this, [](bool checked) {
        data::OperatorSettings().Reserve4Bits[1] = checked ? 1 : 0;
        data::DM().Settings().fnPutSysDef();
    });

    searchTimer_ = new QTimer(this);
    // Single-shot, so each start leads to one FinishIncrementalSearch call on timeout.
    searchTimer_->setSingleShot(true);
    connect(searchTimer_, &QTimer::timeout, this, [this] { FinishIncrementalSearch(); });
    resize(1000, 560);
}

QPushButton* TDataSentakuBox::FunctionKey(int n) const {
    // Numbers outside 0 to 12 answer nullptr.
    if (n < 0 || n > 12) {
        return nullptr;
    }
    return keys_[static_cast<std::size_t>(n)];
}

void TDataSentakuBox::SetParameters(const std::vector<std::string>& lines) {
    // These values are reset before parsing so an earlier call does not carry over; the OnlySA
    // values are kept unless given again.
    int type = 0;
    formStyle_ = 0;
    jyokenSet_ = false;
    manualFree_ = false;
    callerCond_ = CallerConditions(lines);
    std::string key, value;
    for (const std::string& line : lines) {
        if (!SplitParameterLine(line, key, value)) {
            continue;
        }
        if (key == "SyoriType") {
            // A value that is not a number becomes -1 and then 0; above 5 throws, so "7" raises
            // out_of_range while "abc" gives type 0.
            const int t = util::ToIntDef(value, -1);
            if (t > 5) {
                throw std::out_of_range(std::string(kProcessTypeRangeMessage));
            }
            type = t < 0 ? 0 : t;
        } else if (key == "FormStyle") {
            formStyle_ = util::ToIntDef(value, 0);
        } else if (key == "JyokenSet") {
            // Only the key's presence counts; its value is ignored.
            jyokenSet_ = true;
        } else if (key == "ManualFree") {
            manualFree_ = value == "1";
        } else if (key == "OnlySA_Syori") {
            onlySaSyori_ = value;
        } else if (key == "OnlySA_BackupPath") {
            onlySaBackupPath_ = value;
        }
    }
    syoriType_ = type;
    // A FormStyle outside 0 to 2, say 3, keeps the window on top.
    if (formStyle_ != 0 && formStyle_ != 1 && formStyle_ != 2) {
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
}

int TDataSentakuBox::Execute(bool modal) {
    bool initialised = true;
    try {
        // A list that cannot be read was reported by the list controller and
        // leaves an empty list; only a failure to set the dialog up ends it.
        Prepare();
    } catch (const std::exception&) {
        initialised = false;
    }
    if (!modal) {
        // A modeless dialog deletes itself on close unless ManualFree was "1".
        setAttribute(Qt::WA_DeleteOnClose, !manualFree_);
        show();
        return 1;
    }
    if (!initialised) {
        platform::Messages().Show(MsgKind::Error,
                                  widgets::FromQString(windowTitle()) +
                                      "画面の初期化に失敗しました。\r処理を終了します。",
                                  MsgButtons::Ok);
        if (!manualFree_) {
            // deleteLater defers the deletion to the event loop, after the caller has the result.
            deleteLater();
        }
        return -1;
    }
    const int result = exec();
    if (!manualFree_) {
        deleteLater();
    }
    return result;
}

bool TDataSentakuBox::Prepare() {
    const auto& app = platform::AppSettings();
    TDataKensakuRec saved;
    saved.OpCode = app.OperatorCode;
    // With no stored record the conditions start from defaults with only the operator code set.
    if (!SelectKensakuRecord(app.OperatorCode, 0, saved)) {
        saved = TDataKensakuRec{};
        saved.OpCode = app.OperatorCode;
    }
    // The version rule is not stored: a major alone means every version of it.
    saved.VerRule = VersionRuleOfText(saved.DataVer);
    cond_ = saved;
    conditionsDropped_ = false;
    // Unless stored conditions are in use, only operator code, list type and sort survive.
    if (cond_.JyokenUse != 1) {
        TDataKensakuRec cleared;
        cleared.OpCode = saved.OpCode;
        cleared.ListType = saved.ListType;
        cleared.SortCol = saved.SortCol;
        cleared.SortType = saved.SortType;
        cond_ = cleared;
    }
    // The caller's conditions replace the stored ones but keep operator code, list type and sort,
    // and are always in use.
    if (jyokenSet_) {
        TDataKensakuRec caller = callerCond_;
        caller.OpCode = saved.OpCode;
        caller.ListType = saved.ListType;
        caller.JyokenUse = 1;
        caller.SortCol = saved.SortCol;
        caller.SortType = saved.SortType;
        cond_ = caller;
    }
    sortCol_ = cond_.SortCol;
    descending_ = cond_.SortType == 1;
    // Type 3 turns F1 to F8 off and hides the cloud button; SetKey keeps those keys off
    // afterwards.
    if (syoriType_ == 3) {
        for (int n = 1; n <= 8; ++n) {
            SetKey(n, false);
        }
        cloudButton_->hide();
    } else if (syoriType_ == 4) {
        cloudButton_->hide();
    }
    // The operator's setting is saved only while savedAutoShare_ is zero, and then switched off
    // for this dialog.
    if (syoriType_ == 2 && !savedAutoShare_) {
        // A copy target is chosen without automatic sharing; the operator's
        // setting comes back when the dialog closes.
        savedAutoShare_ = data::OperatorSettings().Reserve4Bits[1];
        data::OperatorSettings().Reserve4Bits[1] = 0;
    }
    autoShare_->setChecked(data::OperatorSettings().AutoShareData());
    // previous_ is the current dataset folder; showEvent focuses the row whose local path equals
    // it.
    previous_ = WithoutTrailingSeparator(app.DatasetFolder);
    if (PlaceMode()) {
        const auto& reg = data::OperatorSettings().Reg;
        const auto remembered = reg.find(std::string(kPlaceRegName));
        // The remembered place comes from the operator's registry under kPlaceRegName, 0 when
        // absent.
        FillPlaces(remembered == reg.end() ? 0 : remembered->second.AsInteger());
    }
    prepared_ = true;
    return LoadList();
}

bool TDataSentakuBox::PlaceMode() const {
    return platform::AppSettings().PlaceKind != platform::kPlaceLocal;
}

void TDataSentakuBox::FillPlaces(int remembered) {
    // A failed read leaves the drop-down empty and the list on the standard place.
    namedPlaces_.Load(true);
    // The list controller gets the chosen place before Prepare's LoadList reads the list.
    const TPlaceChoice choice = FillPlaceCombo(places_, namedPlaces_, remembered);
    place_ = choice.Rec;
    placePath_ = choice.Path;
    list_->SetDataPlace(place_);
}

void TDataSentakuBox::ReadPlaceList() {
    LoadList();
    // After a place change the first row gets the focus; an empty list leaves the focus where it
    // was.
    if (model_->rowCount() > 0) {
        FocusRow(0);
        grid_->setFocus();
    }
    UpdateFunctionKeys();
}

void TDataSentakuBox::ChoosePlaceItem(int index) {
    if (!PlaceMode() || index < 0 || index >= places_->count()) {
        return;
    }
    // Item data holds the place's Rec, set by FillPlaceCombo.
    const int rec = places_->itemData(index).toInt();
    place_ = rec;
    placePath_ = namedPlaces_.PathOfRec(rec);
    list_->SetDataPlace(place_);
    ReadPlaceList();
}

void TDataSentakuBox::OpenPlaceSettings() {
    if (!PlaceMode()) {
        return;
    }
    {
        // The dialog's scope ends before the drop-down is read again, so it is gone by then.
        TDataPlaceBox box(place_, this);
        PlaceBoxRunner(box);
    }
    // Every change of the place dialog is written at once, also when it was
    // left with ESC, so the drop-down is read again in either case.
    const int before = place_;
    // A current place that was deleted or unnamed falls back to place 0 in ChoosePlace, and only
    // then is the list read again.
    FillPlaces(place_);
    if (place_ != before) {
        ReadPlaceList();
    }
    UpdateFunctionKeys();
}

bool TDataSentakuBox::LoadList() {
    // A failed read still filters and fills the grid, with whatever the controller holds.
    const bool ok = list_->Execute(0, SortKindOfColumn(sortCol_), "", descending_);
    // shown_ holds indices of parents that pass cond_; FillGrid adds every child of a shown
    // parent.
    shown_ = FilterRows(list_->Parents(), cond_);
    model_->SetSort(ColumnOfSort(sortCol_), descending_);
    FillGrid();
    return ok;
}

TSentakuRow TDataSentakuBox::MakeRow(int parent, int child, const TDataListRec& r) {
    TSentakuRow row;
    row.Parent = parent;
    row.Child = child;
    auto& c = row.Cells;
    const bool free = IsFreeSlot(r);
    // Only parent rows show a number, their Rec; child rows leave it empty.
    c[kColNo] = child < 0 ? std::to_string(r.Rec) : std::string();
    c[kColCode] = r.DataCode;
    c[kColName] = r.DispName;
    // Free slots show no year and "～" as their period.
    c[kColNendo] = free ? std::string() : std::to_string(r.Nendo) + " 期";
    c[kColKikan] = free ? std::string("～") : r.KikanText;
    // The data folder's prefix in the path is shortened to "~".
    c[kColFolder] = Tilde(r.PasName, platform::AppSettings().DataFolder);
    c[kColVersion] = r.VerText;
    c[kColDataLock] = std::to_string(r.DataLock);
    // The share state is filled only for records with NetDrive 1.
    c[kColShareState] = r.NetDrive == 1 ? std::to_string(r.KyoyuLock) : std::string();
    char version[48];
    std::snprintf(version, sizeof version, "%d.%d.%d", r.VerMajor, r.VerMinor1, r.VerMinor2);
    c[kColVersionNumbers] = version;
    // An UpdateLock of 1 is checked again against the version numbers; any other value is shown as
    // stored, and 1 with an empty VerText becomes 0.
    int updateState = r.UpdateLock;
    if (updateState == 1) {
        updateState = 0;
        if (!r.VerText.empty()) {
            updateCheck_.CheckDataVersion(c[kColVersionNumbers]);
            updateState = updateCheck_.UpdateNeeded() ? 1 : 0;
        }
    }
    c[kColUpdateNeeded] = std::to_string(updateState);
    c[kColGassan] = std::to_string(r.Gassan);
    c[kColParentIndex] = std::to_string(parent);
    c[kColChildIndex] = child < 0 ? std::string() : std::to_string(child);
    c[kColDataStatus] = std::to_string(r.DataStatus);
    c[kColCloud] = std::to_string(r.Cloud);
    c[kColReadOnly] = std::to_string(r.ReadOnly);
    return row;
}

void TDataSentakuBox::FillGrid() {
    // The focus is kept by row index, not by record: the same index is focused again if the new
    // grid still has it.
    const int focused = FocusedRow();
    std::vector<TSentakuRow> rows;
    const auto& parents = list_->Parents();
    for (int p : shown_) {
        if (p < 0 || p >= static_cast<int>(parents.size())) {
            continue;
        }
        const TDataSentakuRec& parent = parents[static_cast<std::size_t>(p)];
        rows.push_back(MakeRow(p, -1, parent));
        for (std::size_t ch = 0; ch < parent.Children.size(); ++ch) {
            rows.push_back(MakeRow(p, static_cast<int>(ch), parent.Children[ch]));
        }
    }
    model_->SetRows(std::move(rows));
    // The note counts hidden parents for cond_ and is hidden when it is empty.
    const std::string note = HiddenText(CountHidden(parents, cond_));
    hiddenNote_->setText(widgets::ToQString(note));
    hiddenNote_->setVisible(!note.empty());
    if (focused >= 0 && focused < model_->rowCount()) {
        FocusRow(focused);
    } else {
        UpdateFunctionKeys();
    }
}

std::string TDataSentakuBox::HiddenText(const THiddenDatasets& hidden) {
    if (hidden.Total() == 0) {
        return {};
    }
    // Reasons keep this order and zero counts are left out: OtherKind 2 and Search 1 list just
    // those two, each with its count.
    const std::pair<int, std::string_view> parts[] = {
        {hidden.OtherKind, "データ区分が異なるもの"},
        {hidden.NeedsUpdate, "データの更新が必要なもの"},
        {hidden.OtherVersion, "データバージョンが異なるもの"},
        {hidden.Search, "検索条件に合わないもの"},
    };
    std::string why;
    for (const auto& [count, text] : parts) {
        if (count > 0) {
            why +=
                (why.empty() ? "" : "、") + std::string(text) + " " + std::to_string(count) + " 件";
        }
    }
    std::string note = "このほかに表示されていないデータが " + std::to_string(hidden.Total()) +
                       " 件あります（" + why + "）。";
    // The extra sentence is added only when some data needs an update.
    if (hidden.NeedsUpdate > 0) {
        note += "データの更新が必要なものは、会計ソフトで開いて更新してから選択して下さい。";
    }
    return note;
}

TDataListRec* TDataSentakuBox::RowRecord(int row) {
    if (row < 0 || row >= model_->rowCount()) {
        return nullptr;
    }
    // Grid rows map back through parent and child indices; a stale index answers nullptr instead
    // of a record.
    const TSentakuRow& r = model_->Rows()[static_cast<std::size_t>(row)];
    auto& parents = list_->Parents();
    if (r.Parent < 0 || r.Parent >= static_cast<int>(parents.size())) {
        return nullptr;
    }
    TDataSentakuRec& parent = parents[static_cast<std::size_t>(r.Parent)];
    if (r.Child < 0) {
        return &parent;
    }
    if (r.Child >= static_cast<int>(parent.Children.size())) {
        return nullptr;
    }
    return &parent.Children[static_cast<std::size_t>(r.Child)];
}

int TDataSentakuBox::FocusedRow() const {
    const QModelIndex current = grid_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TDataSentakuBox::FocusRow(int row) {
    if (row < 0 || row >= model_->rowCount()) {
        return;
    }
    // The scroll places the row up to six rows below the top of the view.
    const int top = std::max(0, row - 6);
    grid_->scrollTo(model_->index(top, kColNo), QAbstractItemView::PositionAtTop);
    grid_->setCurrentIndex(model_->index(row, kColCode));
    grid_->selectRow(row);
    model_->SetFocusedRow(row);
    UpdateFunctionKeys();
}

void TDataSentakuBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    for (int row = 0; row < model_->rowCount(); ++row) {
        const TDataListRec* rec = RowRecord(row);
        // The first row whose local path matches previous_, ignoring ASCII case, gets the focus;
        // with no match the focus stays.
        if (rec != nullptr && !previous_.empty() && SamePath(rec->LocalPath, previous_)) {
            FocusRow(row);
            break;
        }
    }
    grid_->setFocus();
}

void TDataSentakuBox::SetKey(int n, bool enabled) {
    QPushButton* b = FunctionKey(n);
    if (b == nullptr) {
        return;
    }
    // Type 3 forces F1 to F8 off whatever the caller asks.
    if (syoriType_ == 3 && n >= 1 && n <= 8) {
        enabled = false;
    }
    b->setEnabled(enabled);
    // A disabled key shows only its bare key name, such as "F5:".
    b->setText(enabled ? keyCaptions_[static_cast<std::size_t>(n)]
                       : widgets::ToQString(KeyName(n)));
}

void TDataSentakuBox::UpdateFunctionKeys() {
    // Selection for an outside tool never searches.
    searchButton_->setEnabled(syoriType_ != 3);
    searchClearButton_->setEnabled(syoriType_ != 3);
    const int row = FocusedRow();
    const TDataListRec* rec = RowRecord(row);
    UpdateShareButtons(rec);
    // Every key is enabled first and then narrowed by the checks below, so their order matters.
    for (int n = 1; n <= 8; ++n) {
        SetKey(n, true);
    }
    SetKey(12, true);
    // With no record F2 to F7 and F12 go off; F1 and F8 stay on.
    if (rec == nullptr) {
        for (int n = 2; n <= 7; ++n) {
            SetKey(n, false);
        }
        SetKey(12, false);
        return;
    }
    // A data status of "1" turns off F2, F3, F4, F6 and F12.
    if (model_->Cell(row, kColDataStatus) == "1") {
        for (int n : {2, 3, 4, 6, 12}) {
            SetKey(n, false);
        }
    }
    // In local mode a record with NetDrive 1 and KyoyuLock 0 cannot be selected while automatic
    // sharing is off.
    if (platform::AppSettings().PlaceKind == platform::kPlaceLocal && rec->NetDrive == 1 &&
        rec->KyoyuLock == 0 && !data::OperatorSettings().AutoShareData()) {
        SetKey(12, false);
    }
}

}  // namespace ruvato::datasel
