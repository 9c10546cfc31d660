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
using platform::MsgResult;

QColor Rgb(unsigned rgb) {
    return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>(rgb & 0xFF));
}

// A display-settings colour (0x00BBGGRR); 0 = not set, then `fallback`.
QColor SettingColor(int value, QColor fallback) {
    if (value == 0) {
        return fallback;
    }
    return widgets::ToQColor(static_cast<widgets::TColor>(value));
}

// Trims half-width and full-width spaces at both ends.
std::string TrimPath(const std::string& path) {
    return util::TrimWide(path);
}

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
    return util::AsciiEqualNoCase(a, b);
}

bool IsFreeSlot(const TDataListRec& r) {
    return r.Kishu == 0 && r.Kimatu == 0;
}

// The grid column of a stored sort column code, and back.
int ColumnOfSort(int sortCol) {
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
std::optional<int> SortOfColumn(int column) {
    switch (column) {
        case kColNo:
            return kSortColNo;
        case kColCode:
            return kSortColCode;
        case kColName:
            return kSortColName;
        case kColNendo:
            return kSortColYear;
        case kColKikan:
            return kSortColPeriod;
        case kColFolder:
            return kSortColFolder;
        case kColVersion:
            return kSortColVersion;
        default:
            return std::nullopt;
    }
}

constexpr std::string_view kKeyCaptions[13] = {
    "ESC:ｷｬﾝｾﾙ", "F1:ヘルプ", "F2:ｺﾋﾟｰ", "F3:新規", "F4:共有解除", "F5:削除", "F6:保存", "F7:復元",
    "F8:印刷",   "",          "",        "",        "F12:選択",
};

// F4 releases a share in stand-alone mode and adds slots in client/server mode.
constexpr std::string_view kServerF4Caption = "F4:領域追加";

std::string KeyName(int n) {
    return n == 0 ? "ESC:" : "F" + std::to_string(n) + ":";
}

constexpr char kHintProperty[] = "ruvatoHint";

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

// --- TDataSentakuModel

TDataSentakuModel::TDataSentakuModel(QObject* parent) : QAbstractTableModel(parent) {}

int TDataSentakuModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TDataSentakuModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kSentakuColumnCount;
}

std::string_view TDataSentakuModel::HeaderText(int column) {
    static constexpr std::string_view kHeaders[kSentakuColumnCount] = {"No",
                                                                       "コード",
                                                                       "ｸﾗｳﾄﾞ",
                                                                       "データ名  ",
                                                                       "会計年度",
                                                                       "会計期間",
                                                                       "データフォルダ",
                                                                       "バージョン",
                                                                       "鍵",
                                                                       "共有",
                                                                       "",
                                                                       "",
                                                                       "",
                                                                       "データ更新",
                                                                       "合算区分",
                                                                       "",
                                                                       "",
                                                                       "データステータス",
                                                                       "",
                                                                       ""};
    if (column < 0 || column >= kSentakuColumnCount) {
        return {};
    }
    return kHeaders[column];
}

QVariant TDataSentakuModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    std::string text(HeaderText(section));
    if (section == sortColumn_) {
        text += descending_ ? "▼" : "▲";
    }
    return widgets::ToQString(text);
}

QVariant TDataSentakuModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) {
        return {};
    }
    const TSentakuRow& row = rows_[static_cast<std::size_t>(index.row())];
    const auto& cells = row.Cells;
    switch (role) {
        case Qt::DisplayRole:
            if (index.column() == kColLock || index.column() == kColShare ||
                index.column() == kColCloudIcon) {
                return {};
            }
            return widgets::ToQString(cells[static_cast<std::size_t>(index.column())]);
        case Qt::DecorationRole: {
            const QStyle* style = QApplication::style();
            if (index.column() == kColLock && server_ && cells[kColDataLock] != "0" &&
                !cells[kColDataLock].empty()) {
                return style->standardIcon(QStyle::SP_MessageBoxWarning);
            }
            if (index.column() == kColShare && !server_ && !cells[kColShareState].empty()) {
                return style->standardIcon(cells[kColShareState] == "1" ? QStyle::SP_DriveNetIcon
                                                                        : QStyle::SP_DirIcon);
            }
            return {};
        }
        case Qt::BackgroundRole: {
            if (cells[kColDataStatus] == "1") {
                return Rgb(kDamagedRgb);
            }
            const auto& sysdef = data::OperatorSettings().SysDef;
            if (index.row() % 2 == 0) {
                return SettingColor(sysdef.NetColor1, QColor(Qt::white));
            }
            return server_ ? Rgb(kServerAlternateRgb)
                           : SettingColor(sysdef.NetColor2, QColor(240, 240, 240));
        }
        case Qt::ForegroundRole:
            if (cells[kColUpdateNeeded] == "1") {
                return Rgb(kUpdateNeededRgb);
            }
            if (index.row() == focused_) {
                return server_ ? Rgb(kServerFocusRgb)
                               : SettingColor(data::OperatorSettings().SysDef.ActiveColor,
                                              QColor(Qt::black));
            }
            return {};
        default:
            return {};
    }
}

void TDataSentakuModel::SetRows(std::vector<TSentakuRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    focused_ = -1;
    endResetModel();
}

std::string TDataSentakuModel::Cell(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0 ||
        column >= kSentakuColumnCount) {
        return {};
    }
    return rows_[static_cast<std::size_t>(row)].Cells[static_cast<std::size_t>(column)];
}

void TDataSentakuModel::SetCell(int row, int column, std::string value) {
    if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0 ||
        column >= kSentakuColumnCount) {
        return;
    }
    rows_[static_cast<std::size_t>(row)].Cells[static_cast<std::size_t>(column)] = std::move(value);
    Q_EMIT dataChanged(index(row, 0), index(row, kSentakuColumnCount - 1));
}

void TDataSentakuModel::SetSort(int column, bool descending) {
    sortColumn_ = column;
    descending_ = descending;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, kSentakuColumnCount - 1);
}

void TDataSentakuModel::SetFocusedRow(int row) {
    const int old = focused_;
    focused_ = row;
    for (int r : {old, row}) {
        if (r >= 0 && r < static_cast<int>(rows_.size())) {
            Q_EMIT dataChanged(index(r, 0), index(r, kSentakuColumnCount - 1));
        }
    }
}

// --- TDataSentakuBox

void TDataSentakuBox::Register() {
    RegisterProcessClass(std::string(kProcessName), [](QWidget* owner) {
        return std::unique_ptr<QObject>(new TDataSentakuBox(owner));
    });
}

TDataSentakuBox::TDataSentakuBox(QWidget* parent) : QDialog(parent) {
    ShowBox2 = [this](const widgets::TMessage2InfoRec& info) {
        return widgets::ShowMessageBox2(info, this);
    };
    list_ = std::make_unique<TDataSentakuListCtl>();
    info_ = std::make_unique<TDataInformation>();
    info_->PlaceKind = platform::AppSettings().PlaceKind;
    list_->PlaceKind = platform::AppSettings().PlaceKind;
    placePath_ = platform::AppSettings().SystemDataFolder;
    PlaceBoxRunner = [](TDataPlaceBox& box) { box.exec(); };
    SearchRunner = [](TDataListKensakuBox& box) { return box.exec() == QDialog::Accepted; };
    BuildUi();
}

TDataSentakuBox::~TDataSentakuBox() = default;

void TDataSentakuBox::BuildUi() {
    const bool server = platform::AppSettings().PlaceKind == platform::kPlaceServer;
    setWindowTitle(widgets::ToQString(server ? "データ選択（サーバー）" : "データ選択"));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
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
    placeLabel->setVisible(PlaceMode());
    places_->setVisible(PlaceMode());
    placeSet_->setVisible(PlaceMode());
    SetHint(places_, kHintPlace);
    SetHint(placeSet_, kHintPlaceSet);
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
        top->removeWidget(cloudButton_);
        top->insertWidget(top->indexOf(shareTakeButton_), cloudButton_);
    }
    layout->addLayout(top);
    layout->addWidget(autoShare_);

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
    const int lockWidth = 32;
    const int widths[kSentakuColumnCount] = {40,  70,  0,  280 - lockWidth, 80,
                                             180, 200, 90, server ? 32 : 0, server ? 0 : 32};
    for (int c = 0; c < kSentakuColumnCount; ++c) {
        if (c >= kColDataLock || widths[c] == 0) {
            grid_->setColumnHidden(c, true);
        } else {
            grid_->setColumnWidth(c, widths[c]);
        }
    }
    layout->addWidget(grid_, 1);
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
                model_->SetFocusedRow(current.isValid() ? current.row() : -1);
                UpdateFunctionKeys();
            });

    hint_ = new QLabel(this);
    hint_->setObjectName("HintArea");
    hint_->setWordWrap(true);
    hint_->setFrameShape(QFrame::StyledPanel);
    hint_->setMinimumHeight(36);
    hint_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(hint_);

    auto* keys = new QHBoxLayout;
    for (int n = 0; n <= 12; ++n) {
        if (n >= 9 && n <= 11) {
            continue;
        }
        const bool serverF4 = server && n == 4;
        keyCaptions_[static_cast<std::size_t>(n)] =
            widgets::ToQString(serverF4 ? kServerF4Caption : kKeyCaptions[n]);
        auto* b = new QPushButton(keyCaptions_[static_cast<std::size_t>(n)], this);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        SetHint(b, serverF4 ? kServerF4Hint : kKeyHints[n]);
        keys_[static_cast<std::size_t>(n)] = b;
        keys->addWidget(b);
    }
    layout->addLayout(keys);
    connect(keys_[0], &QPushButton::clicked, this, [this] { CancelBox(); });
    connect(keys_[12], &QPushButton::clicked, this, [this] { AcceptFocused(); });
    for (int n = 1; n <= 8; ++n) {
        connect(keys_[static_cast<std::size_t>(n)], &QPushButton::clicked, this,
                [this, n] { FunctionKeyPressed(n); });
    }
    connect(shareTakeButton_, &QPushButton::clicked, this, [this] { TakeShare(); });
    connect(shareStoreButton_, &QPushButton::clicked, this, [this] { StoreShare(); });
    connect(searchButton_, &QPushButton::clicked, this, [this] { OpenSearch(); });
    connect(searchClearButton_, &QPushButton::clicked, this, [this] { ClearSearch(); });

    connect(refreshButton_, &QPushButton::clicked, this, [this] { RefreshAll(); });
    connect(infoButton_, &QPushButton::clicked, this, [this] { ShowDetail(); });
    connect(autoShare_, &QCheckBox::clicked, this, [](bool checked) {
        data::OperatorSettings().Reserve4Bits[1] = checked ? 1 : 0;
        data::DM().Settings().fnPutSysDef();
    });

    searchTimer_ = new QTimer(this);
    searchTimer_->setSingleShot(true);
    connect(searchTimer_, &QTimer::timeout, this, [this] { FinishIncrementalSearch(); });
    resize(1000, 560);
}

QPushButton* TDataSentakuBox::FunctionKey(int n) const {
    if (n < 0 || n > 12) {
        return nullptr;
    }
    return keys_[static_cast<std::size_t>(n)];
}

void TDataSentakuBox::SetParameters(const std::vector<std::string>& lines) {
    int type = 0;
    formStyle_ = 0;
    jyokenSet_ = false;
    manualFree_ = false;
    callerCond_ = TDataKensakuRec{};
    std::string dataVer, verRuleKey;
    for (const std::string& line : lines) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (key == "SyoriType") {
            const int t = util::ToIntDef(value, -1);
            if (t > 5) {
                throw std::out_of_range(std::string(kProcessTypeRangeMessage));
            }
            type = t < 0 ? 0 : t;
        } else if (key == "FormStyle") {
            formStyle_ = util::ToIntDef(value, 0);
        } else if (key == "JyokenSet") {
            jyokenSet_ = true;
        } else if (key == "DataType") {
            callerCond_.DataType = util::ToIntDef(value, 0);
        } else if (key == "CodeType") {
            callerCond_.CodeType = util::ToIntDef(value, 0);
        } else if (key == "DataVer") {
            callerCond_.DataVer = value;
            callerCond_.VerRule = 0;
        } else if (key == "DataVerMajor") {
            callerCond_.DataVer = value.substr(0, value.find('.'));
            callerCond_.VerRule = 1;
        } else if (key == "DataVerMore") {
            callerCond_.DataVer = value;
            callerCond_.VerRule = 2;
        } else if (key == "ManualFree") {
            manualFree_ = value == "1";
        } else if (key == "OnlySA_Syori") {
            onlySaSyori_ = value;
        } else if (key == "OnlySA_BackupPath") {
            onlySaBackupPath_ = value;
        }
    }
    syoriType_ = type;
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
    if (!SelectKensakuRecord(app.OperatorCode, 0, saved)) {
        saved = TDataKensakuRec{};
        saved.OpCode = app.OperatorCode;
    }
    // The version rule is not stored: a major alone means every version of it.
    saved.VerRule = VersionRuleOfText(saved.DataVer);
    cond_ = saved;
    conditionsDropped_ = false;
    if (cond_.JyokenUse != 1) {
        TDataKensakuRec cleared;
        cleared.OpCode = saved.OpCode;
        cleared.ListType = saved.ListType;
        cleared.SortCol = saved.SortCol;
        cleared.SortType = saved.SortType;
        cond_ = cleared;
    }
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
    if (syoriType_ == 3) {
        for (int n = 1; n <= 8; ++n) {
            SetKey(n, false);
        }
        cloudButton_->hide();
    } else if (syoriType_ == 4) {
        cloudButton_->hide();
    }
    if (syoriType_ == 2 && !savedAutoShare_) {
        // A copy target is chosen without automatic sharing; the operator's
        // setting comes back when the dialog closes.
        savedAutoShare_ = data::OperatorSettings().Reserve4Bits[1];
        data::OperatorSettings().Reserve4Bits[1] = 0;
    }
    autoShare_->setChecked(data::OperatorSettings().AutoShareData());
    previous_ = WithoutTrailingSeparator(app.DatasetFolder);
    if (PlaceMode()) {
        const auto& reg = data::OperatorSettings().Reg;
        const auto remembered = reg.find(std::string(kPlaceRegName));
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
    const TPlaceChoice choice = FillPlaceCombo(places_, namedPlaces_, remembered);
    place_ = choice.Rec;
    placePath_ = choice.Path;
    list_->SetDataPlace(place_);
}

void TDataSentakuBox::ReadPlaceList() {
    LoadList();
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
        TDataPlaceBox box(place_, this);
        PlaceBoxRunner(box);
    }
    // Every change of the place dialog is written at once, also when it was
    // left with ESC, so the drop-down is read again in either case.
    const int before = place_;
    FillPlaces(place_);
    if (place_ != before) {
        ReadPlaceList();
    }
    UpdateFunctionKeys();
}

bool TDataSentakuBox::LoadList() {
    const bool ok = list_->Execute(0, SortKindOfColumn(sortCol_), "", descending_);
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
    c[kColNo] = child < 0 ? std::to_string(r.Rec) : std::string();
    c[kColCode] = r.DataCode;
    c[kColName] = r.DispName;
    c[kColNendo] = free ? std::string() : std::to_string(r.Nendo) + " 期";
    c[kColKikan] = free ? std::string("～") : r.KikanText;
    c[kColFolder] = Tilde(r.PasName, platform::AppSettings().DataFolder);
    c[kColVersion] = r.VerText;
    c[kColDataLock] = std::to_string(r.DataLock);
    c[kColShareState] = r.NetDrive == 1 ? std::to_string(r.KyoyuLock) : std::string();
    char version[48];
    std::snprintf(version, sizeof version, "%d.%d.%d", r.VerMajor, r.VerMinor1, r.VerMinor2);
    c[kColVersionNumbers] = version;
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
    if (focused >= 0 && focused < model_->rowCount()) {
        FocusRow(focused);
    } else {
        UpdateFunctionKeys();
    }
}

TDataListRec* TDataSentakuBox::RowRecord(int row) {
    if (row < 0 || row >= model_->rowCount()) {
        return nullptr;
    }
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
    if (syoriType_ == 3 && n >= 1 && n <= 8) {
        enabled = false;
    }
    b->setEnabled(enabled);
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
    for (int n = 1; n <= 8; ++n) {
        SetKey(n, true);
    }
    SetKey(12, true);
    if (rec == nullptr) {
        for (int n = 2; n <= 7; ++n) {
            SetKey(n, false);
        }
        SetKey(12, false);
        return;
    }
    if (model_->Cell(row, kColDataStatus) == "1") {
        for (int n : {2, 3, 4, 6, 12}) {
            SetKey(n, false);
        }
    }
    if (platform::AppSettings().PlaceKind == platform::kPlaceLocal && rec->NetDrive == 1 &&
        rec->KyoyuLock == 0 && !data::OperatorSettings().AutoShareData()) {
        SetKey(12, false);
    }
}

int TDataSentakuBox::LookStatus(const std::string& path, bool report, TDataInformationRec* read,
                                bool lockColumn) {
    const auto& app = platform::AppSettings();
    if (!data::DM().Places().DataFileExists(TDataInformation::DbPath(path), app.PlaceKind)) {
        if (report) {
            platform::Messages().Show(MsgKind::Warning, kNoDataMessage, MsgButtons::Ok);
        }
        return kStatusUnknown;
    }
    TDataInformationRec rec;
    info_->ReadIniFile(app.HostName, path, rec);
    if (read != nullptr) {
        *read = rec;
    }
    const int status = rec.Status;
    const bool accepted = data::IsOpenableStatus(status, app.PlaceKind) ||
                          (lockColumn && (status == kStatusInUse || status == kStatusLocked));
    if (status == kStatusUnknown || status == kStatusBroken || accepted) {
        return status;
    }
    if (report) {
        ShowStateBox(path, rec, status);
    }
    return status;
}

widgets::TMessage2InfoRec TDataSentakuBox::StateBoxHead(const std::string& path,
                                                        const TDataInformationRec& rec) const {
    widgets::TMessage2InfoRec box;
    box.kind = MsgKind::Information;
    const std::string opCode =
        std::to_string(rec.OpCode - platform::AppSettings().OperatorBase * 10000);
    box.Add("【データフォルダ】").Add("　" + path).Add("");
    box.Add("【オペレータ】").Add("　" + opCode).Add("");
    box.Add("【オペレータ名】").Add("　" + rec.OpName);
    return box;
}

void TDataSentakuBox::ShowStateBox(const std::string& path, const TDataInformationRec& rec,
                                   int status) {
    widgets::TMessage2InfoRec box = StateBoxHead(path, rec);
    box.caption = "選択データの状態";
    box.Add(data::StatusRefusalText(status), widgets::clRed);
    ShowBox2(box);
}

TPathCheck TDataSentakuBox::CheckPath(const std::string& rawPath) {
    const std::string path = TrimPath(rawPath);
    if (path.empty()) {
        if (syoriType_ != 3) {
            platform::Messages().Show(MsgKind::Error,
                                      "データフォルダパスが不正です。\r処理を中止します。",
                                      MsgButtons::Ok);
            return TPathCheck::Refused;
        }
        return TPathCheck::Empty;
    }
    const auto& app = platform::AppSettings();
    auto refusedOrDamaged = [](int status) {
        return status == kStatusBroken || SelectedDataset().DataBrokenFlag == 1
                   ? TPathCheck::Damaged
                   : TPathCheck::Refused;
    };
    const bool selection = syoriType_ == 0 || syoriType_ == 1 || syoriType_ == 3;
    const bool slotTarget = syoriType_ == 2 || syoriType_ == 4;
    const std::string db = TDataInformation::DbPath(path);
    if (app.PlaceKind == platform::kPlaceLocal) {
        if (selection) {
            const int status = LookStatus(path, true);
            if (!data::IsOpenableStatus(status, app.PlaceKind)) {
                return refusedOrDamaged(status);
            }
            return data::DM().Places().DataFileExists(db, app.PlaceKind) ? TPathCheck::Usable
                                                                         : TPathCheck::NoDatabase;
        }
        if (slotTarget) {
            if (!data::DM().Places().DataFileExists(db, app.PlaceKind)) {
                return TPathCheck::NoDatabase;
            }
            const int status = LookStatus(path, false);
            return status == kStatusFree ? TPathCheck::Usable : refusedOrDamaged(status);
        }
        return data::DM().Places().DataFileExists(db, app.PlaceKind) ? TPathCheck::Usable
                                                                     : TPathCheck::NoDatabase;
    }
    if (app.PlaceKind == platform::kPlaceServer) {
        if (selection) {
            const int status = LookStatus(path, true);
            if (!data::IsOpenableStatus(status, app.PlaceKind)) {
                return refusedOrDamaged(status);
            }
            if (!data::DM().Places().DataFileExists(db, app.PlaceKind)) {
                platform::Messages().Show(MsgKind::Warning, kNoDataMessage, MsgButtons::Ok);
                return TPathCheck::Refused;
            }
            return TPathCheck::Usable;
        }
        if (slotTarget) {
            return data::DM().Places().DataFileExists(db, app.PlaceKind) ? TPathCheck::Usable
                                                                         : TPathCheck::NoDatabase;
        }
        return TPathCheck::Refused;
    }
    platform::Messages().Show(
        MsgKind::Error, "製品タイプ不整合のためデータを起動できませんでした。\r", MsgButtons::Ok);
    return TPathCheck::Refused;
}

void TDataSentakuBox::RefreshRowFromFolder(int row, bool damaged) {
    if (row < 0 || row >= model_->rowCount()) {
        return;
    }
    const TSentakuRow shown = model_->Rows()[static_cast<std::size_t>(row)];
    try {
        list_->RefreshRow(*info_, list_->Parents(), static_cast<std::size_t>(shown.Parent),
                          shown.Child);
    } catch (const std::exception&) {
        // The list controller reports its own failures; the row stays as it was.
    }
    if (damaged) {
        if (TDataListRec* rec = RowRecord(row)) {
            rec->DataStatus = 1;
        }
    }
    const int focused = FocusedRow();
    const TDataListRec* rec = RowRecord(row);
    if (rec != nullptr) {
        auto rows = model_->Rows();
        rows[static_cast<std::size_t>(row)] = MakeRow(shown.Parent, shown.Child, *rec);
        model_->SetRows(std::move(rows));
    }
    if (focused >= 0) {
        FocusRow(focused);
    }
}

void TDataSentakuBox::RefreshAll() {
    if (list_->Busy) {
        platform::Messages().Show(MsgKind::Information,
                                  "データリストが応答状態ではないので処理は行えません。",
                                  MsgButtons::Ok);
        return;
    }
    if (platform::Messages().Show(MsgKind::Confirmation,
                                  "データリストの更新を行います。\rよろしいですか？",
                                  MsgButtons::OkCancel) != MsgResult::Ok) {
        return;
    }
    widgets::TxAnimeProgressDialog progress;
    progress.SetCaption(widgets::ToQString("更新中"));
    progress.SetInfoLabel(widgets::ToQString("データリストの更新中…"));
    progress.SetCancelBtnShow(true);
    progress.Show(this);
    bool failed = false;
    int row = 0;
    auto& parents = list_->Parents();
    // Children from the last one: a dispersed row whose database is gone leaves
    // its parent, which moves the ones after it.
    for (int p : shown_) {
        if (progress.Cancelled() || p < 0 || p >= static_cast<int>(parents.size())) {
            break;
        }
        const auto index = static_cast<std::size_t>(p);
        for (int ch = static_cast<int>(parents[index].Children.size()) - 1; ch >= -1; --ch) {
            if (ch >= static_cast<int>(parents[index].Children.size())) {
                continue;
            }
            ++row;
            if (row % 5 == 0) {
                progress.SetInfoLabel(
                    widgets::ToQString("データリスト（" + std::to_string(row) + "行目）の更新中…"));
            }
            QApplication::processEvents();
            if (progress.Cancelled()) {
                break;
            }
            try {
                list_->RefreshRow(*info_, parents, index, ch);
            } catch (const std::exception&) {
                failed = true;
            }
        }
    }
    progress.Close();
    if (failed) {
        platform::Messages().Show(MsgKind::Error, "データリストの更新に失敗しました。",
                                  MsgButtons::Ok);
    }
    FillGrid();
}

void TDataSentakuBox::ShowDetail() {
    if (list_->Busy) {
        platform::Messages().Show(MsgKind::Information,
                                  "データリストが応答状態ではないので処理は行えません。",
                                  MsgButtons::Ok);
        return;
    }
    const int row = FocusedRow();
    TDataListRec* rec = RowRecord(row);
    if (rec == nullptr) {
        return;
    }
    const TSentakuRow shownRow = model_->Rows()[static_cast<std::size_t>(row)];
    if (!IsFreeSlot(*rec) && rec->DataStatus != 1) {
        // A dataset is verified before its details are shown; damage found now
        // is marked on the row as well.
        if (data::DM().CallDatasetVerifyHook(platform::AppSettings().HostName, rec->LocalPath, 0,
                                             0) == 0) {
            rec->DataStatus = 1;
        }
    }
    TDataSyosaiInfoBox box(this);
    box.Input = DataSyosaiInputFromRow(*rec);
    box.FillDialog();
    const TDataSyosaiView shown = box.View();
    const bool ok = DetailRunner ? DetailRunner(box) : box.exec() == QDialog::Accepted;
    ApplyDataSyosaiResult(*list_, static_cast<std::size_t>(shownRow.Parent), shownRow.Child, shown,
                          box.Result, ok);
    FillGrid();
    FocusRow(row);
}

void TDataSentakuBox::AcceptFocused() {
    const int row = FocusedRow();
    TDataListRec* rec = RowRecord(row);
    if (rec == nullptr || !keys_[12]->isEnabled()) {
        return;
    }
    SelectedDataset().DataBrokenFlag = 0;
    const std::string path = rec->LocalPath;
    const std::string sharePath = rec->PasName;
    const auto& app = platform::AppSettings();
    if ((syoriType_ == 0 || syoriType_ == 1 || syoriType_ == 3 || syoriType_ == 5) &&
        app.PlaceKind == platform::kPlaceLocal && rec->NetDrive == 1 && rec->KyoyuLock == 0 &&
        !data::OperatorSettings().AutoShareData()) {
        platform::Messages().Show(
            MsgKind::Information,
            "このデータは共有サーバーに保管されています。\r共有取得を実行してから選択して下さい。",
            MsgButtons::Ok);
        return;
    }
    TPathCheck check = TPathCheck::Refused;
    try {
        check = CheckPath(path);
    } catch (const std::exception&) {
        check = data::DM().CallDatasetVerifyHook(app.HostName, path, 0, 0) == 0
                    ? TPathCheck::Damaged
                    : TPathCheck::Refused;
    }
    if (check == TPathCheck::NoDatabase && syoriType_ == 3) {
        // Selection for an outside tool: a folder without a database is refused.
        platform::Messages().Show(MsgKind::Warning, kNoDataMessage, MsgButtons::Ok);
        check = TPathCheck::Refused;
    }
    switch (check) {
        case TPathCheck::Refused:
        case TPathCheck::Empty:
            RefreshRowFromFolder(row, false);
            return;
        case TPathCheck::Damaged:
            RefreshRowFromFolder(row, true);
            return;
        case TPathCheck::NoDatabase:
            if (syoriType_ == 2 || syoriType_ == 4) {
                resultText_ = "PATH1=" + path + "\rPATH2=" + sharePath;
                CloseWith(1);
                return;
            }
            if (syoriType_ == 0 || syoriType_ == 1) {
                platform::ForceFolder(path);
                const MsgResult answer = platform::Messages().Show(
                    MsgKind::Confirmation,
                    "選択したパスにはデータが存在しません。\r新規にデータを作成しますか？",
                    MsgButtons::YesNo);
                if (answer == MsgResult::Yes) {
                    platform::AppSettings().DatasetFolder = path;
                    SelectedDataset().SelectedSharePath = sharePath;
                    CloseWith(1);
                }
            }
            return;
        case TPathCheck::Usable:
            break;
    }
    if (syoriType_ == 2 || syoriType_ == 4) {
        return;  // only a slot without a database is a target
    }
    if ((syoriType_ == 0 || syoriType_ == 1) && model_->Cell(row, kColUpdateNeeded) == "1") {
        widgets::TMessage2InfoRec box;
        box.kind = MsgKind::Information;
        box.Add("このデータは「データの更新」処理を行うことが禁止されています。")
            .Add(
                "データを選択したい場合は、「データ選択」画面の[情報]ボタンを押し「データの詳"
                "細情報」画面を開き")
            .Add("[データの更新: 禁止する]項目のチェックを外してください。")
            .Add("または、過去バージョンのプログラムを起動し選択してください。");
        ShowBox2(box);
        return;
    }
    platform::AppSettings().DatasetFolder = path;
    SelectedDataset().SelectedSharePath = sharePath;
    CloseWith(1);
}

void TDataSentakuBox::CancelBox() {
    if (syoriType_ == 3 || syoriType_ == 1) {
        const TPathCheck check = CheckPath(previous_);
        if (check == TPathCheck::Usable) {
            platform::AppSettings().DatasetFolder = previous_;
            SelectedDataset().SelectedSharePath.clear();
        } else if (check == TPathCheck::NoDatabase) {
            platform::Messages().Show(MsgKind::Information,
                                      "前回、選択したデータは削除されています。\r", MsgButtons::Ok);
        }
        if (syoriType_ == 1 && check != TPathCheck::Usable) {
            return;
        }
    }
    CloseWith(2);
}

void TDataSentakuBox::CloseWith(int result) {
    closing_ = true;
    done(result);
}

void TDataSentakuBox::done(int result) {
    StoreOnClose();
    QDialog::done(result);
}

void TDataSentakuBox::reject() {
    if (closing_) {
        QDialog::reject();
        return;
    }
    CancelBox();
}

void TDataSentakuBox::closeEvent(QCloseEvent* event) {
    if (closing_) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    if (syoriType_ == 1) {
        const std::string question = widgets::FromQString(QApplication::applicationDisplayName()) +
                                     "を終了します。よろしいですか？";
        if (platform::Messages().Show(MsgKind::Confirmation, question, MsgButtons::YesNo) ==
            MsgResult::Yes) {
            CloseWith(3);
        }
        return;
    }
    CancelBox();
}

void TDataSentakuBox::StoreOnClose() {
    if (!prepared_) {
        return;
    }
    prepared_ = false;
    if (savedAutoShare_) {
        data::OperatorSettings().Reserve4Bits[1] = *savedAutoShare_;
        savedAutoShare_.reset();
    }
    TDataKensakuRec store = cond_;
    store.SortCol = sortCol_;
    store.SortType = descending_ ? 1 : 0;
    if (jyokenSet_ || conditionsDropped_) {
        // The caller's conditions hold for this run only, and conditions
        // dropped with "検索解除" only for the rest of it: the operator keeps
        // his own.
        UpdateKensakuSortField(store);
    } else {
        UpdateKensakuRecord(store);
    }
    if (PlaceMode() && syoriType_ != 5) {
        const data::TRegValue place = data::TRegValue::Integer(place_);
        data::OperatorSettings().Reg[std::string(kPlaceRegName)] = place;
        if (syoriType_ == 2) {
            // The display defaults are not saved for this type; the place is.
            data::DM().Settings().funcPutSysReg(std::string(kPlaceRegName), data::kRegInteger,
                                                place);
        }
    }
    if (syoriType_ != 2 && syoriType_ != 5) {
        data::OperatorSettings().SysDef.DataDir = platform::AppSettings().DatasetFolder;
        data::DM().Settings().fnPutSysDef();
    }
}

void TDataSentakuBox::SortByColumn(int column) {
    const std::optional<int> sort = SortOfColumn(column);
    if (!sort) {
        return;
    }
    if (*sort == sortCol_) {
        descending_ = !descending_;
    } else {
        sortCol_ = *sort;
        descending_ = false;
    }
    LoadList();
}

QString TDataSentakuBox::SearchText() const {
    return searchText_;
}

void TDataSentakuBox::AppendSearchChar(QChar c) {
    if (searchText_.size() >= 8) {
        return;
    }
    searchText_.append(c);
    searchBox_->setText(searchText_);
    searchBox_->setGeometry(grid_->x(), grid_->y() - 22, std::max(40, grid_->width() / 10), 20);
    searchBox_->show();
    searchBox_->raise();
    searchTimer_->start(std::min(500 * static_cast<int>(searchText_.size()), 1000));
}

void TDataSentakuBox::FinishIncrementalSearch() {
    searchTimer_->stop();
    const QString text = searchText_;
    searchText_.clear();
    searchBox_->hide();
    if (text.isEmpty() || model_->rowCount() == 0) {
        return;
    }
    const int count = model_->rowCount();
    const int start = FocusedRow();
    for (int step = 1; step <= count; ++step) {
        const int row = (start + step) % count;
        const QString code = widgets::ToQString(model_->Cell(row, kColCode));
        if (code.startsWith(text, Qt::CaseInsensitive)) {
            FocusRow(row);
            return;
        }
    }
}

bool TDataSentakuBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::Enter) {
        if (auto* w = qobject_cast<QWidget*>(watched); w != nullptr && hint_ != nullptr) {
            const QString hint = HintOf(w);
            if (!hint.isEmpty() && (event->type() == QEvent::FocusIn || w->isEnabled())) {
                hint_->setText(hint);
            }
        }
    }
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            AcceptFocused();
            return true;
        }
        const QString text = key->text();
        if (text.size() == 1 && text[0].unicode() > 0x20 && text[0].unicode() < 0x7F &&
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0) {
            AppendSearchChar(text[0]);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TDataSentakuBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() >= Qt::Key_F1 && event->key() <= Qt::Key_F8) {
        FunctionKeyPressed(event->key() - Qt::Key_F1 + 1);
        return;
    }
    switch (event->key()) {
        case Qt::Key_F12:
            AcceptFocused();
            return;
        case Qt::Key_Escape:
            CancelBox();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

void TDataSentakuBox::SetHint(QWidget* widget, std::string_view hint) {
    widget->setProperty(kHintProperty, widgets::ToQString(hint));
    widget->installEventFilter(this);
}

QString TDataSentakuBox::HintOf(const QWidget* widget) {
    return widget == nullptr ? QString() : widget->property(kHintProperty).toString();
}

void TDataSentakuBox::FunctionKeyPressed(int n) {
    QPushButton* key = FunctionKey(n);
    if (key == nullptr || !key->isEnabled() || n < 1 || n > 8) {
        return;
    }
    if (n != 3) {
        return;  // list maintenance without a function in this program
    }
    const TDataListRec* rec = RowRecord(FocusedRow());
    if (rec == nullptr) {
        return;
    }
    const std::string handle = std::to_string(static_cast<long long>(winId()) & 0x7FFFFFFF);
    StartRegisteredProcess(
        std::string(kKihonWizName), true,
        JoinParameterLines({"DataPath=" + rec->LocalPath, "DataListRec=" + std::to_string(rec->Rec),
                            "PHandle=" + handle}));
}

void TDataSentakuBox::ApplyConditions() {
    const int focused = FocusedRow();
    std::optional<std::pair<int, int>> keep;
    if (focused >= 0) {
        const TSentakuRow& r = model_->Rows()[static_cast<std::size_t>(focused)];
        keep = std::make_pair(r.Parent, r.Child);
    }
    shown_ = FilterRows(list_->Parents(), cond_);
    grid_->setCurrentIndex(QModelIndex());
    FillGrid();
    int row = model_->rowCount() > 0 ? 0 : -1;
    if (keep) {
        for (int i = 0; i < model_->rowCount(); ++i) {
            const TSentakuRow& r = model_->Rows()[static_cast<std::size_t>(i)];
            if (r.Parent == keep->first && r.Child == keep->second) {
                row = i;
                break;
            }
        }
    }
    if (row >= 0) {
        FocusRow(row);
    }
    UpdateFunctionKeys();
}

void TDataSentakuBox::OpenSearch() {
    if (!searchButton_->isEnabled() || syoriType_ == 3) {
        return;
    }
    TDataKensakuRec base = cond_;
    base.SortCol = sortCol_;
    base.SortType = descending_ ? 1 : 0;
    TDataListKensakuBox box(info_->VersionList(), this);
    box.SetConditions(base);
    if (!SearchRunner(box)) {
        return;
    }
    // The dialog's OK stored the conditions: they are the operator's own now.
    cond_ = box.Conditions();
    jyokenSet_ = false;
    conditionsDropped_ = false;
    ApplyConditions();
    grid_->setFocus();
}

void TDataSentakuBox::ClearSearch() {
    if (!searchClearButton_->isEnabled() || syoriType_ == 3) {
        return;
    }
    TDataKensakuRec cleared;
    cleared.OpCode = cond_.OpCode;
    cleared.ListType = cond_.ListType;
    cleared.JyokenUse = cond_.JyokenUse;
    cleared.SortCol = cond_.SortCol;
    cleared.SortType = cond_.SortType;
    cond_ = cleared;
    conditionsDropped_ = true;
    ApplyConditions();
    grid_->setFocus();
}

void TDataSentakuBox::RedrawRow(int row) {
    const TDataListRec* rec = RowRecord(row);
    if (rec == nullptr) {
        return;
    }
    const TSentakuRow& shown = model_->Rows()[static_cast<std::size_t>(row)];
    const TSentakuRow fresh = MakeRow(shown.Parent, shown.Child, *rec);
    for (int c = 0; c < kSentakuColumnCount; ++c) {
        model_->SetCell(row, c, fresh.Cells[static_cast<std::size_t>(c)]);
    }
}

namespace {

// The progress window of a share transfer.
class TShareProgressWindow final : public IShareProgress {
  public:
    explicit TShareProgressWindow(QWidget* owner) : owner_(owner) {}
    void Show(std::string_view caption, std::string_view text) override {
        window_ = std::make_unique<widgets::TxAnimeProgressDialog>();
        window_->SetCaption(widgets::ToQString(caption));
        window_->SetInfoLabel(widgets::ToQString(text));
        window_->SetCancelBtnShow(false);
        window_->Show(owner_);
        QApplication::processEvents();
    }
    void Close() override {
        if (window_) {
            window_->Close();
            window_.reset();
        }
    }

  private:
    QWidget* owner_;
    std::unique_ptr<widgets::TxAnimeProgressDialog> window_;
};

}  // namespace

void TDataSentakuBox::UpdateShareButtons(const TDataListRec* focused) {
    if (platform::AppSettings().PlaceKind != platform::kPlaceLocal) {
        return;  // hidden in client/server mode
    }
    // The share is taken and stored per dataset: a dispersed row counts as its parent.
    const int row = FocusedRow();
    if (focused != nullptr && row >= 0) {
        const TSentakuRow& shown = model_->Rows()[static_cast<std::size_t>(row)];
        if (shown.Child >= 0) {
            focused = &list_->Parents()[static_cast<std::size_t>(shown.Parent)];
        }
    }
    const TShareButtons current{shareTakeButton_->isEnabled(), shareStoreButton_->isEnabled()};
    const TShareButtons b =
        ShareButtonsFor(focused, data::OperatorSettings().AutoShareData(), current);
    shareTakeButton_->setEnabled(b.Take);
    shareStoreButton_->setEnabled(b.Store);
}

void TDataSentakuBox::TakeShare() {
    RunShareAction(true);
}

void TDataSentakuBox::StoreShare() {
    RunShareAction(false);
}

void TDataSentakuBox::RunShareAction(bool take) {
    QPushButton* button = take ? shareTakeButton_ : shareStoreButton_;
    const int row = FocusedRow();
    if (platform::AppSettings().PlaceKind != platform::kPlaceLocal || !button->isEnabled() ||
        RowRecord(row) == nullptr) {
        return;
    }
    const auto parent =
        static_cast<std::size_t>(model_->Rows()[static_cast<std::size_t>(row)].Parent);
    TShareProgressWindow progress(this);
    TShareActions actions(*list_, *info_, &progress);
    if (take) {
        actions.Take(list_->Parents(), parent, false);
    } else {
        actions.Store(list_->Parents(), parent, false);
    }
    FillGrid();
    for (int i = 0; i < model_->rowCount(); ++i) {
        const TSentakuRow& r = model_->Rows()[static_cast<std::size_t>(i)];
        if (r.Parent == static_cast<int>(parent) && r.Child < 0) {
            FocusRow(i);
            break;
        }
    }
    UpdateFunctionKeys();
}

void TDataSentakuBox::LockClicked(int row) {
    const auto& app = platform::AppSettings();
    if (app.PlaceKind == platform::kPlaceLocal) {
        return;
    }
    TDataListRec* rec = RowRecord(row);
    if (rec == nullptr) {
        return;
    }
    const std::string path = TrimPath(rec->LocalPath);
    if (path.empty()) {
        return;
    }
    TDataInformationRec read;
    const int status = LookStatus(path, true, &read, true);
    if (status != kStatusFree && status != kStatusInUse && status != kStatusLocked) {
        return;  // the look-up has said why
    }
    if (status != kStatusLocked) {
        rec->DataLock = app.OperatorCode - app.OperatorBase * 10000;
    } else if (read.OpCode == app.OperatorCode) {
        rec->DataLock = 0;
    } else {
        widgets::TMessage2InfoRec box = StateBoxHead(path, read);
        box.caption = std::string(kLockBoxCaption);
        box.Add(std::string(kOtherOperatorLockMessage), widgets::clRed);
        ShowBox2(box);
        return;
    }
    list_->UpdateDataListRecord(*rec);
    RedrawRow(row);
}

}  // namespace ruvato::datasel
