/*
 * Gets the data password for an export run, either from the first line of a file or typed on a
 * terminal with echo off. PasswordPrompt builds a callback whose copies share one heap-held
 * password. A file password is offered only at attempt 1; without one, the callback uses
 * AskOnTerminal when standard input is a terminal. AskOnTerminal keeps a TEchoOff alive for the
 * whole read, and ReadLine polls in short steps so a stop request ends it.
 */
#include "export_password.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>

#include "data/company_info.h"
#include "platform/stop_signals.h"
#include "util/errno_text.h"

namespace ruvato::exportcmd {

namespace {

// More than any password holds; a longer first line is cut here.
constexpr std::size_t kMaxLine = 1024;

// Echo off on standard input while it lives (the terminal's state as before
// afterwards).
class TEchoOff final {
  public:
    TEchoOff() {
        if (::tcgetattr(STDIN_FILENO, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            // ECHONL still echoes the newline, so the cursor moves on after Enter while the
            // password stays hidden.
            quiet.c_lflag |= ECHONL;
            // If tcsetattr fails, active_ stays false and the destructor leaves the terminal
            // alone.
            active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~TEchoOff() {
        if (active_)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }
    TEchoOff(const TEchoOff&) = delete;
    TEchoOff& operator=(const TEchoOff&) = delete;

  private:
    termios saved_{};
    bool active_ = false;
};

// One line of standard input; nothing at its end or when a stop signal came
// (looked at between short waits, so that Ctrl-C ends the prompt).
std::optional<std::string> ReadLine() {
    std::string line;
    for (;;) {
        if (platform::StopRequested())
            return std::nullopt;
        pollfd in{STDIN_FILENO, POLLIN, 0};
        // The 100 ms timeout means a stop request is noticed within about a tenth of a second.
        const int ready = ::poll(&in, 1, 100);
        if (ready < 0 && errno != EINTR)
            return std::nullopt;
        if (ready <= 0)
            continue;
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        // At end of input, a partial line without a newline is still returned; an empty one gives
        // nothing.
        if (n <= 0)
            return line.empty() ? std::nullopt : std::optional<std::string>(line);
        if (c == '\n')
            return line;
        // Characters past kMaxLine are read but dropped, so the rest of the line is still consumed
        // up to its newline.
        if (line.size() < kMaxLine)
            line += c;
    }
}

// The password of a file, wiped with the prompt.
struct TFilePassword {
    std::string value;
    ~TFilePassword() { data::WipeSecret(value); }
};

}  // namespace

std::optional<std::string> AskOnTerminal(std::string_view message) {
    std::optional<std::string> entry;
    {
        // Echo goes off before the prompt shows: nothing typed after it is seen
        // or dropped.
        const TEchoOff quiet;
        std::cerr << message << " " << std::flush;
        entry = ReadLine();
    }
    // A cancelled entry never echoed a newline, so this ends the prompt's line.
    if (!entry)
        std::cerr << "\n";
    return entry;
}

bool ReadPasswordFile(const std::string& file, std::string& password, std::string& error) {
    // O_NONBLOCK keeps open from hanging on a FIFO or device, and fstat then refuses anything that
    // is not a regular file.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = util::ErrnoText(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "not a regular file";
        return false;
    }
    // The two bytes past kMaxLine leave room for "\r\n" after a line of kMaxLine characters. If
    // more than kMaxLine bytes hold no newline, the line counts as too long.
    std::string head(kMaxLine + 2, '\0');
    std::size_t got = 0;
    while (got < head.size()) {
        const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    head.resize(got);
    const std::size_t end = head.find('\n');
    if (got == 0 || end == 0 || (end == std::string::npos && got > kMaxLine)) {
        data::WipeSecret(head);
        error = got == 0 || end == 0 ? "the first line is empty" : "the first line is too long";
        return false;
    }
    // With no newline, everything read is the line.
    password.assign(head, 0, end == std::string::npos ? got : end);
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    data::WipeSecret(head);
    // A line holding only "\r" is empty after the strip.
    if (password.empty()) {
        error = "the first line is empty";
        return false;
    }
    return true;
}

data::DataPasswordPrompt PasswordPrompt(std::string filePassword) {
    auto stored = std::make_shared<TFilePassword>();
    // The swap leaves the argument empty, so the secret lives only in the shared holder and is
    // wiped when the last lambda copy drops it.
    stored->value.swap(filePassword);
    // Whether input is a terminal is checked once, when the prompt is built.
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    return [stored, terminal](const data::TPasswordPromptText& text) -> std::optional<std::string> {
        // An empty file password falls through to the terminal path.
        if (!stored->value.empty())
            return text.Attempt == 1 ? std::optional<std::string>(stored->value) : std::nullopt;
        if (terminal)
            return AskOnTerminal(text.Message);
        return std::nullopt;
    };
}

}  // namespace ruvato::exportcmd
