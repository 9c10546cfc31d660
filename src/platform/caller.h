#pragma once
// Messages to a calling program, the stand-in for posting window messages to
// the window whose handle the caller passed on the command line.
//
// The handle names a caller endpoint: a Unix stream socket at
// <RuntimeFolder()>/caller-<handle>.sock on which the calling program listens.
// Each message is one connection that carries one line and is then closed:
//   "DISABLE"                          the caller disables its window
//   "ENABLE"                           the caller enables its window and raises it
//   "POST <message> <wparam> <lparam>" the result message (decimal numbers)
// Lines end with "\n". A message goes only to a socket file of this user held
// by a listening process of this user (checked with SO_PEERCRED); anything else
// gets nothing. Connecting and sending give up after about two seconds.
// docs/platform.md describes the protocol for writers of calling programs.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvato::platform {

// The one command-line argument of a calling program: "handle,message,param,file".
struct CallerArgument {
    std::uint64_t window = 0;
    std::uint32_t message = 0;
    std::int64_t param = 0;
    std::string file;  // everything after the third comma, commas included; may be empty
};

// Splits at the first three commas only, so the file name may hold commas.
// The three numbers are decimal (blanks around them allowed; the param may
// carry a sign). Empty when there are fewer than three commas or any number is
// not a number of its range.
std::optional<CallerArgument> ParseCallerArgument(std::string_view argument);

// The socket path of a handle; empty for handle 0.
std::string CallerSocketPath(std::uint64_t handle);

class CallerEndpoint {
  public:
    // Handle 0 means no caller: every call then does nothing and returns true.
    explicit CallerEndpoint(std::uint64_t handle);

    std::uint64_t Handle() const { return handle_; }

    // Each returns whether the line was handed to the caller's socket.
    bool Disable();
    bool EnableAndRaise();
    // The result message. Only the first call of an object tries to send it;
    // later calls send nothing and return false.
    bool PostResult(std::uint32_t message, std::int64_t wparam, std::int64_t lparam);

  private:
    bool Send(std::string_view line) const;

    std::uint64_t handle_;
    bool posted_ = false;
};

// What a calling program does: listens on the endpoint of its handle and takes
// the lines sent to it. The socket file (mode 0600) is removed when the object
// goes. Lines from peers of another user are dropped.
class CallerListener {
  public:
    explicit CallerListener(std::uint64_t handle);
    ~CallerListener();
    CallerListener(const CallerListener&) = delete;
    CallerListener& operator=(const CallerListener&) = delete;

    // False when the socket could not be made (for example a live listener
    // already holds the handle).
    bool Ok() const { return fd_ >= 0; }
    const std::string& SocketPath() const { return path_; }
    // The listening socket, for a caller's own event loop (readable = a connection waits).
    int Fd() const { return fd_; }

    // The next line (without its "\n"), waiting at most `timeout`.
    std::optional<std::string> NextLine(std::chrono::milliseconds timeout);
    // Every line that arrives until none has come for `quiet`.
    std::vector<std::string> Collect(std::chrono::milliseconds quiet);

  private:
    std::string path_;
    int fd_ = -1;
    unsigned long long dev_ = 0;  // the socket file this object made
    unsigned long long ino_ = 0;
};

}  // namespace ruvato::platform
