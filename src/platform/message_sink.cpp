/*
 * Implements the message sinks. The IMessageSink defaults feed ShowLines and ShowFileCreated into
 * Show, and ConsoleMessageSink writes to stderr and answers with the default button.
 * RecordingMessageSink stores every message under a mutex and answers from a queue. Messages()
 * returns the bound run's sink, or else one process-wide console sink.
 */
#include "platform/message_sink.h"

#include "platform/app_settings.h"

#include <cstdio>

namespace ruvato::platform {

IMessageSink::~IMessageSink() = default;

MsgResult IMessageSink::ShowLines(MsgKind kind, std::string_view,
                                  const std::vector<TMessageLine>& lines) {
    // The caption and the colours are dropped. Lines "a" and "b" become "a\rb".
    std::string text;
    for (const TMessageLine& line : lines) {
        if (!text.empty())
            text += '\r';
        text += line.text;
    }
    return Show(kind, text, MsgButtons::Ok);
}

void IMessageSink::ShowFileCreated(std::string_view text, const std::string& file) {
    Show(MsgKind::Information, FileCreatedText(text, file), MsgButtons::Ok);
}

std::string FileCreatedText(std::string_view text, const std::string& file) {
    std::string out(text);
    // A break is added only after non-empty text that lacks one. ("Saved", "/x/y") gives
    // "Saved\r/x/y\r", and an empty text gives "/x/y\r".
    if (!out.empty() && out.back() != '\r')
        out += '\r';
    out += file;
    out += '\r';
    return out;
}

MsgResult DefaultAnswer(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::Ok:
        case MsgButtons::OkCancel:
            return MsgResult::Ok;
        case MsgButtons::YesNo:
        case MsgButtons::Yes:
        case MsgButtons::YesNoCancel:
            return MsgResult::Yes;
    }
    // Reached only for a value outside the enumeration.
    return MsgResult::Ok;
}

std::string_view KindTitle(MsgKind kind) {
    switch (kind) {
        case MsgKind::Information:
            return "情報";
        case MsgKind::Warning:
            return "警告";
        case MsgKind::Error:
            return "エラー";
        case MsgKind::Confirmation:
            return "確認";
    }
    return {};
}

std::string ConsoleMessageSink::Format(MsgKind kind, std::string_view text) {
    std::string out = "[";
    out += KindTitle(kind);
    out += "] ";
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // For example "a\r\nb\rc" becomes "a\nb\nc".
        if (c == '\r') {
            // "\r\n" is one break, a lone "\r" is one break.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += '\n';
        } else {
            out += c;
        }
    }
    // Any run of trailing breaks ends up as exactly one newline: Information with "x\r\r" gives
    // "[情報] x\n".
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    out += '\n';
    return out;
}

MsgResult ConsoleMessageSink::Show(MsgKind kind, std::string_view text, MsgButtons buttons) {
    std::string shown = Format(kind, text);
    std::fwrite(shown.data(), 1, shown.size(), stderr);
    std::fflush(stderr);
    return DefaultAnswer(buttons);
}

MsgResult RecordingMessageSink::Show(MsgKind kind, std::string_view text, MsgButtons buttons) {
    // Each message is recorded before an answer is taken, so queued answers go to the Show calls
    // in the order they arrive.
    std::lock_guard lock(mutex_);
    entries_.push_back(Entry{kind, std::string(text), buttons});
    if (answers_.empty())
        return DefaultAnswer(buttons);
    MsgResult answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void RecordingMessageSink::QueueAnswer(MsgResult answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(answer);
}

std::vector<RecordingMessageSink::Entry> RecordingMessageSink::Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::size_t RecordingMessageSink::Count() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void RecordingMessageSink::Clear() {
    std::lock_guard lock(mutex_);
    // Pending answers are dropped as well, so a cleared sink answers with default buttons again.
    entries_.clear();
    answers_.clear();
}

IMessageSink& Messages() {
    if (PlatformRunBound()) {
        IMessageSink* sink = CurrentPlatformRun().Sink;
        if (sink != nullptr)
            return *sink;
    }
    // A function-local static, built on first use; C++ makes its initialisation thread-safe.
    static ConsoleMessageSink console;
    return console;
}

}  // namespace ruvato::platform
