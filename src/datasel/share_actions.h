#pragma once
// The two share buttons of the data selection dialog ("共有取得", "共有保管") and
// the automatic transfer around a selection, without a window: the question,
// the progress window, the verification before a store, the transfer through
// the list controller and its result applied to the row. The dialog owns the
// buttons and the progress window; it hands both in here.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "catalogue/acc_classes.h"
#include "platform/message_sink.h"

class QWidget;

namespace ruvato::widgets {
class TxAnimeProgressDialog;
struct TMessage2InfoRec;
}  // namespace ruvato::widgets

namespace ruvato::datasel {

class TDataSentakuListCtl;

// The multi-line boxes of the share operations (caption "選択データの状態"):
// shown as the program's multi-line box when the installed message sink is the
// window one, else handed to the sink as one text (lines joined with "\r").
platform::MsgResult ShowShareBox(const widgets::TMessage2InfoRec& info);

// The progress window of a transfer ("共有データ受信中" / "共有データから受信中…",
// "共有データ送信中" / "共有データへ送信中…"; no cancel button). Show is called
// once before the transfer and Close once after it, also when it raised.
class IShareProgress {
  public:
    virtual ~IShareProgress();
    virtual void Show(std::string_view caption, std::string_view text) = 0;
    virtual void Close() = 0;
};

// The program's progress window (copy animation, no cancel button) over
// `owner`'s window (null: centred on the screen).
class TWindowShareProgress final : public IShareProgress {
  public:
    explicit TWindowShareProgress(QWidget* owner);
    ~TWindowShareProgress() override;
    void Show(std::string_view caption, std::string_view text) override;
    void Close() override;

  private:
    QWidget* owner_;
    std::unique_ptr<widgets::TxAnimeProgressDialog> dialog_;
};

// Enabled state of the two buttons.
struct TShareButtons {
    bool Take = false;   // "共有取得"
    bool Store = false;  // "共有保管"
    bool operator==(const TShareButtons&) const = default;
};

// The enable rule of stand-alone mode for the focused row (null: no row).
// With automatic sharing on the buttons keep `current`. A named shared-server
// row (display name not empty, "空き領域" nor "新しい領域"): take while its
// KYOYULOCK is 0, store while it is 1 and the row is not marked damaged. A
// row used in place: neither (registering a shared dataset into a free slot is
// the communication subsystem's server data dialog, not this program's). No
// row: both off.
TShareButtons ShareButtonsFor(const TDataListRec* row, bool autoShare, TShareButtons current);

// Whether a row counts as a named shared-server row for the buttons.
bool IsNamedShareRow(const TDataListRec& row);

// The results of Take and Store.
enum TShareResult : int {
    kShareRefused = -1,  // damaged, in use elsewhere, or the share copy is being written
    kShareFailed = 0,    // failed, declined, or nothing to do
    kShareDone = 1,
};

class TShareActions {
  public:
    // `list` and `info` must outlive the actions; `progress` may be null (no window).
    TShareActions(TDataSentakuListCtl& list, TDataInformation& info,
                  IShareProgress* progress = nullptr);

    // "共有取得" on parent row `index` of `rows` (the list's parents); on a row
    // used in place it does nothing (0; the button is off there). Quiet
    // (automatic transfer): no question and no warnings of the copy; the state
    // box of a refused take (damaged, in use elsewhere) shows in any case. Result 1:
    // the row and its children are marked taken and the row is refreshed from
    // its working copy; any other result writes share status 1 into the
    // working copy. An error of the transfer is shown as a warning (result 0).
    int Take(TDataSentakuRecArray& rows, std::size_t index, bool quiet);

    // "共有保管" on parent row `index`: verifies the dataset and each child not
    // yet marked damaged (silent when quiet), stops on damage (with its
    // message unless quiet) and when a verification could not tell (it said
    // why itself), asks unless quiet, sends the data back and refreshes the
    // row. Result 1 stored, 0 not.
    int Store(TDataSentakuRecArray& rows, std::size_t index, bool quiet);

  private:
    bool VerifyForStore(const TDataSentakuRec& row, bool quiet);

    TDataSentakuListCtl& list_;
    TDataInformation& info_;
    IShareProgress* progress_;
};

// Closes the progress window when it leaves scope.
class TShareProgressScope {
  public:
    TShareProgressScope(IShareProgress* progress, std::string_view caption, std::string_view text);
    ~TShareProgressScope();
    TShareProgressScope(const TShareProgressScope&) = delete;
    TShareProgressScope& operator=(const TShareProgressScope&) = delete;

  private:
    IShareProgress* progress_;
};

// Captions and texts of the two progress windows.
inline constexpr std::string_view kShareReceiveCaption = "共有データ受信中";
inline constexpr std::string_view kShareReceiveText = "共有データから受信中…";
inline constexpr std::string_view kShareSendCaption = "共有データ送信中";
inline constexpr std::string_view kShareSendText = "共有データへ送信中…";

}  // namespace ruvato::datasel
