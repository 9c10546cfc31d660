/*
 * Handles what the user does in the data selection dialog. Enter, F12 and double accept go through
 * AcceptFocused, which checks the focused dataset's folder and, by syoriType_, either closes the
 * dialog, offers to create data, or refuses. Every close goes through CloseWith or done, which
 * call StoreOnClose; StoreOnClose saves the sort, search conditions, place and data folder once,
 * guarded by prepared_. Searching rebuilds the shown rows from cond_ and keeps focus on the same
 * parent/child pair when it can. The share buttons act on the parent of the focused row and refill
 * the grid afterwards.
 */
#include "datasel/data_sentaku_box.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include "data/data_module.h"
#include "data/operator_settings.h"
#include "datasel/data_list_kensaku_box.h"
#include "datasel/share_actions.h"
#include "platform/app_settings.h"
#include "platform/folders.h"
#include "widgets/anime_progress_dialog.h"
#include "widgets/colors.h"
#include "widgets/qt_convert.h"

// What the user does in the data selection dialog: accepting and cancelling,
// closing, sorting, the searches, the keys, the hints and the share buttons.

namespace ruvato::datasel {

namespace {

using platform::MsgButtons;
using platform::MsgKind;
using platform::MsgResult;

// Maps a grid column to a sort code; columns without a code (icons, flags and similar) return
// nullopt, so clicking their header does nothing.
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

constexpr char kHintProperty[] = "ruvatoHint";

}  // namespace

// Flow: a stand-alone share precheck, then CheckPath, then one action per check result and
// syoriType_; only a Usable path for types other than 2 and 4 can reach the normal selection at
// the end.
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
    // In local mode, a row stored on the share server, with KyoyuLock 0 and auto-share off, must
    // be taken with the share action before it can be selected; types 2 and 4 skip this check.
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
    // If CheckPath throws, the host's verify hook decides: a hook result of 0 marks the folder
    // Damaged, and anything else refuses it.
    try {
        check = CheckPath(path);
    } catch (const std::exception&) {
        check = data::DM().CallDatasetVerifyHook(app.HostName, path, 0, 0) == 0
                    ? TPathCheck::Damaged
                    : TPathCheck::Refused;
    }
    // Type 3 needs an existing database, so an empty folder is downgraded to Refused after the
    // warning.
    if (check == TPathCheck::NoDatabase && syoriType_ == 3) {
        // Selection for an outside tool: a folder without a database is refused.
        platform::Messages().Show(MsgKind::Warning, kNoDataMessage, MsgButtons::Ok);
        check = TPathCheck::Refused;
    }
    switch (check) {
        case TPathCheck::Refused:
        case TPathCheck::Empty:
            // Refused and Empty rows are re-read from their folder without the damaged flag;
            // Damaged rows are re-read with it.
            RefreshRowFromFolder(row, false);
            return;
        case TPathCheck::Damaged:
            RefreshRowFromFolder(row, true);
            return;
        case TPathCheck::NoDatabase:
            if (syoriType_ == 2 || syoriType_ == 4) {
                // Types 2 and 4 want an empty slot: the result carries the local path and the
                // share path as two \r-separated lines, and the dialog closes with 1.
                resultText_ = "PATH1=" + path + "\rPATH2=" + sharePath;
                CloseWith(1);
                return;
            }
            if (syoriType_ == 0 || syoriType_ == 1) {
                // The folder is created before the question, so it stays even if the user answers
                // No.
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
        // A slot that already holds data is not a valid target for types 2 and 4, so nothing
        // happens.
        return;  // only a slot without a database is a target
    }
    // Only types 0 and 1 refuse update-locked data; other types select it normally.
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
    // The chosen folder is written to the application settings before closing; StoreOnClose later
    // copies it into the operator's DataDir.
    platform::AppSettings().DatasetFolder = path;
    SelectedDataset().SelectedSharePath = sharePath;
    CloseWith(1);
}

void TDataSentakuBox::CancelBox() {
    // For types 1 and 3, cancelling tries to go back to the previously selected data.
    if (syoriType_ == 3 || syoriType_ == 1) {
        const TPathCheck check = CheckPath(previous_);
        if (check == TPathCheck::Usable) {
            platform::AppSettings().DatasetFolder = previous_;
            SelectedDataset().SelectedSharePath.clear();
        } else if (check == TPathCheck::NoDatabase) {
            platform::Messages().Show(MsgKind::Information,
                                      "前回、選択したデータは削除されています。\r", MsgButtons::Ok);
        }
        // For type 1 the dialog stays open unless the previous data is still usable, so the user
        // must pick a dataset or quit.
        if (syoriType_ == 1 && check != TPathCheck::Usable) {
            return;
        }
    }
    CloseWith(2);
}

void TDataSentakuBox::CloseWith(int result) {
    // Setting closing_ first lets the reject or close that done() triggers pass straight through
    // instead of re-entering CancelBox.
    closing_ = true;
    done(result);
}

// Every close path, including Qt's own, stores the dialog state before the dialog ends.
void TDataSentakuBox::done(int result) {
    StoreOnClose();
    QDialog::done(result);
}

void TDataSentakuBox::reject() {
    // Esc and the window close are routed to CancelBox unless a close is already under way.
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
    // The window-close event is ignored; the dialog closes only through CloseWith.
    event->ignore();
    // For type 1 the window close means quitting the application, so the result is 3 instead of
    // the cancel result 2.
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
    // prepared_ makes this run at most once per preparation, since done() can be reached more than
    // once during one close.
    if (!prepared_) {
        return;
    }
    prepared_ = false;
    // Puts back the operator's auto-share bit if the dialog changed it temporarily.
    if (savedAutoShare_) {
        data::OperatorSettings().Reserve4Bits[1] = *savedAutoShare_;
        savedAutoShare_.reset();
    }
    TDataKensakuRec store = cond_;
    store.SortCol = sortCol_;
    store.SortType = descending_ ? 1 : 0;
    // When the conditions came from the caller or were cleared this run, only the sort is saved;
    // otherwise the whole search record is saved.
    if (jyokenSet_ || conditionsDropped_) {
        // The caller's conditions hold for this run only, and conditions
        // dropped with "検索解除" only for the rest of it: the operator keeps
        // his own.
        UpdateKensakuSortField(store);
    } else {
        UpdateKensakuRecord(store);
    }
    // Type 5 never saves the place; type 2 also writes it to the system registry because it skips
    // the display defaults.
    if (PlaceMode() && syoriType_ != 5) {
        const data::TRegValue place = data::TRegValue::Integer(place_);
        data::OperatorSettings().Reg[std::string(kPlaceRegName)] = place;
        if (syoriType_ == 2) {
            // The display defaults are not saved for this type; the place is.
            data::DM().Settings().funcPutSysReg(std::string(kPlaceRegName), data::kRegInteger,
                                                place);
        }
    }
    // Types 2 and 5 leave the operator's data folder unchanged.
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
    // Clicking the current sort column reverses the order; a new column always starts ascending,
    // and the list is reloaded in both cases.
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

// Incremental search by code is limited to 8 characters; extra key presses are ignored.
void TDataSentakuBox::AppendSearchChar(QChar c) {
    if (searchText_.size() >= 8) {
        return;
    }
    searchText_.append(c);
    searchBox_->setText(searchText_);
    // The search box sits 22 px above the grid's top-left corner and is a tenth of the grid's
    // width, but at least 40 px wide.
    searchBox_->setGeometry(grid_->x(), grid_->y() - 22, std::max(40, grid_->width() / 10), 20);
    searchBox_->show();
    searchBox_->raise();
    // The wait before searching grows with the text: 500 ms after one character, then capped at
    // 1000 ms from the second.
    searchTimer_->start(std::min(500 * static_cast<int>(searchText_.size()), 1000));
}

void TDataSentakuBox::FinishIncrementalSearch() {
    searchTimer_->stop();
    const QString text = searchText_;
    // The text is cleared before searching, so the next key press starts a new search.
    searchText_.clear();
    searchBox_->hide();
    if (text.isEmpty() || model_->rowCount() == 0) {
        return;
    }
    const int count = model_->rowCount();
    const int start = FocusedRow();
    // Scans from the row after focus and wraps; with 5 rows and focus on 3 it tries 4, 0, 1, 2 and
    // finally 3, and with no focus (-1) it starts at row 0.
    for (int step = 1; step <= count; ++step) {
        const int row = (start + step) % count;
        const QString code = widgets::ToQString(model_->Cell(row, kColCode));
        // A case-insensitive prefix match on the code column; the first match in scan order wins.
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
            // Hovering shows the hint only for enabled widgets, while focus shows it for any
            // widget.
            if (!hint.isEmpty() && (event->type() == QEvent::FocusIn || w->isEnabled())) {
                hint_->setText(hint);
            }
        }
    }
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the grid accepts rather than moving down a row.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            AcceptFocused();
            return true;
        }
        const QString text = key->text();
        // Printable ASCII from 0x21 to 0x7E, without Ctrl or Alt, feeds the search; space and
        // control keys pass through to the grid.
        if (text.size() == 1 && text[0].unicode() > 0x20 && text[0].unicode() < 0x7F &&
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0) {
            AppendSearchChar(text[0]);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TDataSentakuBox::keyPressEvent(QKeyEvent* event) {
    // F1 to F8 become key numbers 1 to 8; F12 accepts and Esc cancels, as elsewhere in the dialog.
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

// Stores the hint as a dynamic property and filters the widget's events so eventFilter can show it
// on focus or hover.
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
    // F3 is the only function key with an action; the others return once checked.
    if (n != 3) {
        return;  // list maintenance without a function in this program
    }
    const TDataListRec* rec = RowRecord(FocusedRow());
    if (rec == nullptr) {
        return;
    }
    // The window id is masked to 31 bits so it fits a signed 32-bit value in the child's
    // parameters.
    const std::string handle = std::to_string(static_cast<long long>(winId()) & 0x7FFFFFFF);
    StartRegisteredProcess(
        std::string(kKihonWizName), true,
        JoinParameterLines({"DataPath=" + rec->LocalPath, "DataListRec=" + std::to_string(rec->Rec),
                            "PHandle=" + handle}));
}

void TDataSentakuBox::ApplyConditions() {
    const int focused = FocusedRow();
    // Remembers the focused dataset by its parent/child pair, since row numbers change after
    // filtering.
    std::optional<std::pair<int, int>> keep;
    if (focused >= 0) {
        const TSentakuRow& r = model_->Rows()[static_cast<std::size_t>(focused)];
        keep = std::make_pair(r.Parent, r.Child);
    }
    shown_ = FilterRows(list_->Parents(), cond_);
    // The current index is cleared before FillGrid so no stale index points into the rebuilt rows.
    grid_->setCurrentIndex(QModelIndex());
    FillGrid();
    // Falls back to the first row when the old dataset is filtered out, and to no focus when
    // nothing is shown.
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
    // Type 3 never allows searching, even if the button is enabled.
    if (!searchButton_->isEnabled() || syoriType_ == 3) {
        return;
    }
    // The dialog starts from the current conditions, with the live sort column and direction
    // copied in.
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
    // Clearing both flags makes StoreOnClose save the full search record, not just the sort.
    jyokenSet_ = false;
    conditionsDropped_ = false;
    ApplyConditions();
    grid_->setFocus();
}

void TDataSentakuBox::ClearSearch() {
    if (!searchClearButton_->isEnabled() || syoriType_ == 3) {
        return;
    }
    // Keeps only the operator, list type, condition use and sort; every other field returns to its
    // default, which removes all filters.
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

// Re-creates a row from its record and writes every cell through SetCell; each call signals the
// whole row.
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
    // Each Show replaces any earlier window; processEvents lets it paint before the transfer
    // blocks the event loop.
    void Show(std::string_view caption, std::string_view text) override {
        window_ = std::make_unique<widgets::TxAnimeProgressDialog>();
        window_->SetCaption(widgets::ToQString(caption));
        window_->SetInfoLabel(widgets::ToQString(text));
        window_->SetCancelBtnShow(false);
        window_->Show(owner_);
        QApplication::processEvents();
    }
    // Safe to call more than once or before Show.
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
    // Share buttons exist only in stand-alone (local) mode, so client/server returns with the
    // buttons unchanged.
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
    // The current button states are passed in, so ShareButtonsFor can keep them for cases it does
    // not decide.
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
    // The transfer always works on the parent dataset, even when a dispersed child row is focused.
    const auto parent =
        static_cast<std::size_t>(model_->Rows()[static_cast<std::size_t>(row)].Parent);
    TShareProgressWindow progress(this);
    TShareActions actions(*list_, *info_, &progress);
    if (take) {
        actions.Take(list_->Parents(), parent, false);
    } else {
        actions.Store(list_->Parents(), parent, false);
    }
    // After the transfer the grid is rebuilt and focus goes to the parent's own row (Child < 0),
    // not to the child that was focused before.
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

}  // namespace ruvato::datasel
