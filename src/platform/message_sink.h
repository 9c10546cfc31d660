#pragma once
// Message boxes as the lower layers see them: a kind, a text and a fixed set of
// buttons, answered by whatever user interface (or test) is installed.
//
// Texts keep the single "\r" between lines that the program's messages use;
// a sink decides how to show line breaks.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ruvato::platform {

enum class MsgKind { Information, Warning, Error, Confirmation };
enum class MsgButtons { Ok, OkCancel, YesNo, Yes, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

// One line of a multi-line box in its colour (0x00BBGGRR, or one of the
// system colours of the widgets layer).
struct TMessageLine {
    std::string text;
    std::uint32_t color = 0;
};

class IMessageSink {
  public:
    virtual ~IMessageSink();
    virtual MsgResult Show(MsgKind kind, std::string_view text, MsgButtons buttons) = 0;
    // A box of several lines, each in its own colour, with the OK button under
    // `caption` (empty: the kind's title). A sink without such boxes shows the
    // lines joined with "\r" through Show.
    virtual MsgResult ShowLines(MsgKind kind, std::string_view caption,
                                const std::vector<TMessageLine>& lines);
    // The information that a file was created: `text`, then the file's full
    // path on a line of its own. A sink with windows offers to open the
    // file's folder beside OK; the others show the text through Show.
    virtual void ShowFileCreated(std::string_view text, const std::string& file);
};

// The text of ShowFileCreated: `text` (ending in "\r") followed by the path and "\r".
std::string FileCreatedText(std::string_view text, const std::string& file);

// The answer of the first (default) button of a button set: Ok for Ok and
// OkCancel, Yes for the sets that start with Yes.
MsgResult DefaultAnswer(MsgButtons buttons);

// The caption of a kind: "情報", "警告", "エラー", "確認".
std::string_view KindTitle(MsgKind kind);

// Writes "[title] text" to stderr with "\r" turned into newlines, and answers
// the default button without waiting for anyone.
class ConsoleMessageSink final : public IMessageSink {
  public:
    MsgResult Show(MsgKind kind, std::string_view text, MsgButtons buttons) override;
    // The text as the console shows it.
    static std::string Format(MsgKind kind, std::string_view text);
};

// For tests: remembers every message and answers from a queue of prepared
// answers (the default button once the queue is empty). Thread-safe.
class RecordingMessageSink final : public IMessageSink {
  public:
    struct Entry {
        MsgKind kind;
        std::string text;
        MsgButtons buttons;
    };

    MsgResult Show(MsgKind kind, std::string_view text, MsgButtons buttons) override;

    void QueueAnswer(MsgResult answer);
    std::vector<Entry> Entries() const;
    std::size_t Count() const;
    void Clear();

  private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    std::deque<MsgResult> answers_;
};

// The sink of the bound run (TPlatformRun::Sink). Before a run is bound, after
// it ends and while its sink is null, messages go to the console.
IMessageSink& Messages();

}  // namespace ruvato::platform
