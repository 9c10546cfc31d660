/*
 * Carries out the share buttons of the data selection dialog and the enable rule behind them.
 * ShareButtonsFor and IsNamedShareRow decide from a list row which of the two buttons is on. Take
 * and Store run in a fixed order: they check the row, ask unless quiet, and run the transfer of
 * the list controller inside UnderProgress. UnderProgress opens the progress window through a
 * scope object and turns a TShareError into a warning and kShareFailed. They then write the result
 * back into the row or the working copy through TDataInformation.
 */
#include "datasel/share_actions.h"

#include "catalogue/com_data_sentaku.h"
#include "data/data_module.h"
#include "platform/app_settings.h"
#include "platform/message_sink.h"
#include "widgets/anime_progress_dialog.h"
#include "widgets/message_box2.h"
#include "widgets/qt_convert.h"

namespace ruvato::datasel {

// The answer of the dataset verification for a damaged database.
inline constexpr int kVerifyDamagedAnswer = 0;

// Each line keeps its text and colour; the box kind and caption come unchanged from info.
platform::MsgResult ShowShareBox(const widgets::TMessage2InfoRec& info) {
    std::vector<platform::TMessageLine> lines;
    for (const auto& line : info.lines)
        lines.push_back({line.text, line.color});
    return platform::Messages().ShowLines(info.kind, info.caption, lines);
}

IShareProgress::~IShareProgress() = default;

// The dialog is made once here and reused by every Show and Close pair.
TWindowShareProgress::TWindowShareProgress(QWidget* owner)
    : owner_(owner), dialog_(std::make_unique<widgets::TxAnimeProgressDialog>()) {}

TWindowShareProgress::~TWindowShareProgress() = default;

void TWindowShareProgress::Show(std::string_view caption, std::string_view text) {
    dialog_->SetCaption(widgets::ToQString(caption));
    dialog_->SetInfoLabel(widgets::ToQString(text));
    dialog_->SetCommonAvi(widgets::TxAnimeProgressDialog::CommonAvi::aviCopyFiles);
    dialog_->SetCancelBtnShow(false);
    dialog_->Show(owner_);
}

void TWindowShareProgress::Close() {
    dialog_->Close();
}

TShareProgressScope::TShareProgressScope(IShareProgress* progress, std::string_view caption,
                                         std::string_view text)
    : progress_(progress) {
    // A null progress makes the scope do nothing, so transfers run without a window.
    if (progress_ != nullptr) {
        progress_->Show(caption, text);
    }
}

TShareProgressScope::~TShareProgressScope() {
    if (progress_ != nullptr) {
        progress_->Close();
    }
}

bool IsNamedShareRow(const TDataListRec& row) {
    return row.NetDrive == 1 && !row.DispName.empty() && row.DispName != kFreeAreaName &&
           row.DispName != kNewAreaName;
}

// Example: a named shared row with KyoyuLock 1 and DataStatus 1 gets neither button; with
// KyoyuLock 0 it gets Take only. A KyoyuLock other than 0 or 1 also leaves both off.
TShareButtons ShareButtonsFor(const TDataListRec* row, bool autoShare, TShareButtons current) {
    // Automatic sharing never changes the buttons, whatever the row.
    if (autoShare) {
        return current;
    }
    TShareButtons b;
    if (row == nullptr) {
        return b;
    }
    if (row->NetDrive == 1) {
        if (IsNamedShareRow(*row)) {
            b.Take = row->KyoyuLock == 0;
            b.Store = row->KyoyuLock == 1 && row->DataStatus != 1;
        }
        return b;
    }
    // A free local slot would take a shared dataset through the communication
    // subsystem's server data dialog, which this program does not have.
    return b;
}

TShareActions::TShareActions(TDataSentakuListCtl& list, TDataInformation& info,
                             IShareProgress* progress)
    : list_(list), info_(info), progress_(progress) {}

namespace {

using platform::MsgButtons;
using platform::MsgKind;
using platform::MsgResult;

// Only an explicit Ok counts as consent; Cancel or closing the box declines.
bool Ask(std::string_view question) {
    return platform::Messages().Show(MsgKind::Confirmation, question, MsgButtons::OkCancel) ==
           MsgResult::Ok;
}

void ShowTransferError(const std::exception& e) {
    platform::Messages().Show(MsgKind::Warning, e.what(), MsgButtons::Ok);
}

// `transfer` (a share result) under the progress window; a share that cannot be
// used is shown and fails.
template <typename Transfer>
int UnderProgress(IShareProgress* progress, std::string_view caption, std::string_view text,
                  Transfer&& transfer) {
    // The scope lives inside the try, so its destructor closes the window during unwinding, before
    // the warning box is shown. Exceptions other than TShareError still propagate, with the window
    // already closed.
    try {
        TShareProgressScope scope(progress, caption, text);
        return transfer();
    } catch (const TShareError& e) {
        ShowTransferError(e);
        return kShareFailed;
    }
}

}  // namespace

int TShareActions::Take(TDataSentakuRecArray& rows, std::size_t index, bool quiet) {
    if (index >= rows.size()) {
        return kShareFailed;
    }
    TDataSentakuRec& row = rows[index];
    // A row used in place is never transferred; only a named one explains why, and both give
    // kShareFailed.
    if (row.NetDrive != 1) {
        if (!row.DispName.empty() && row.DispName != kFreeAreaName &&
            row.DispName != kNewAreaName) {
            platform::Messages().Show(MsgKind::Information,
                                      "選択したフォルダには既にデータが登録されています。\r",
                                      MsgButtons::Ok);
            return kShareFailed;
        }
        return kShareFailed;
    }
    if (!quiet && !Ask("共有データの取得を行います。よろしいですか？")) {
        return kShareFailed;
    }
    const int result = UnderProgress(progress_, kShareReceiveCaption, kShareReceiveText,
                                     [&] { return list_.ReceiveFromShare(row, quiet); });
    // A taken parent and all its children are marked locked together, so the store button of the
    // refreshed row turns on.
    if (result == kShareDone) {
        row.KyoyuLock = 1;
        for (TDataListRec& child : row.Children) {
            child.KyoyuLock = 1;
        }
        list_.RefreshRow(info_, rows, index);
    } else {
        // Refused (-1) and failed (0) both reset the working copy's share status to kStatusFree.
        info_.SetShareStatus(row.LocalPath, kStatusFree);
    }
    return result;
}

bool TShareActions::VerifyForStore(const TDataSentakuRec& row, bool quiet) {
    const std::string& host = platform::AppSettings().HostName;
    const int silent = quiet ? 1 : 0;
    // A row already marked damaged skips its own verification but still goes through the children
    // below.
    bool damaged = row.DataStatus == 1;
    bool undetermined = false;
    auto verify = [&](const std::string& folder) {
        // The hook answers 0 for damaged and 1 for sound; any other answer is taken as
        // undetermined.
        const int answer = data::DM().CallDatasetVerifyHook(host, folder, 0, silent);
        damaged = damaged || answer == kVerifyDamagedAnswer;
        undetermined = undetermined || (answer != kVerifyDamagedAnswer && answer != 1);
    };
    if (!damaged) {
        verify(row.LocalPath);
    }
    // Children are checked only for the two aggregated kinds. A child already marked damaged
    // counts as damaged without a call, and every other child is still verified even after damage
    // is found.
    if (row.Gassan == kGassanAggregated || row.Gassan == kGassanAggregatedBranches) {
        for (const TDataListRec& child : row.Children) {
            if (child.DataStatus == 1) {
                damaged = true;
            } else {
                verify(child.LocalPath);
            }
        }
    }
    // Damage wins over an undetermined answer: the message shows and the store stops.
    if (damaged) {
        if (!quiet) {
            widgets::TMessage2InfoRec box;
            box.kind = MsgKind::Information;
            box.Add(
                "合算・分散データに破損したデータが存在するため、共有データの保管を中止します。");
            box.Add(
                "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。");
            box.Add("ご不明な点がございましたら、お問い合わせ先をご確認の上ご連絡下さい。");
            ShowShareBox(box);
        }
        return false;
    }
    // A verification that could not tell (the database did not open for another
    // reason) refuses this time; it reported its reason itself.
    return !undetermined;
}

int TShareActions::Store(TDataSentakuRecArray& rows, std::size_t index, bool quiet) {
    if (index >= rows.size()) {
        return kShareFailed;
    }
    TDataSentakuRec& row = rows[index];
    // Verification comes before the question, so a damaged dataset is refused without asking.
    if (!VerifyForStore(row, quiet)) {
        return kShareFailed;
    }
    if (!quiet && !Ask("共有データの保管を行います。よろしいですか？")) {
        return kShareFailed;
    }
    const int result = UnderProgress(progress_, kShareSendCaption, kShareSendText,
                                     [&] { return list_.SendToShare(row, quiet); });
    // The row is refreshed whatever the result, so it reflects any change the transfer made before
    // it stopped.
    list_.RefreshRow(info_, rows, index);
    return result;
}

}  // namespace ruvato::datasel
