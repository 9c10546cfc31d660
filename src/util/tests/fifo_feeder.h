#pragma once
// A FIFO put where a settings file belongs, for the tests that such a file is
// never opened for reading. A thread offers `text` to every reader: a program
// that opens the FIFO for reading gets the text as if it were the file (and
// without that thread would wait for a writer for ever); WasOpened() tells
// whether anybody did, from the kernel's open events on the FIFO (the thread's
// own open completes only when a reader opens, so any event means a reader).
// The thread holds the FIFO itself (not its name), so a file put over the name
// later is never written to. At the end the FIFO is opened for reading here
// without waiting, which lets the thread finish.
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace ruvato::fifotest {

class FifoFeeder {
  public:
    FifoFeeder(const std::filesystem::path& path, std::string text) : text_(std::move(text)) {
        // A reader that closes before the text is written must not end the test.
        ::signal(SIGPIPE, SIG_IGN);
        if (::mkfifo(path.c_str(), 0600) != 0) {
            return;
        }
        const int handle = ::open(path.c_str(), O_PATH | O_CLOEXEC);
        events_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (handle < 0 || events_ < 0 || ::inotify_add_watch(events_, path.c_str(), IN_OPEN) < 0) {
            if (handle >= 0) {
                ::close(handle);
            }
            return;
        }
        handle_ = handle;
        self_ = "/proc/self/fd/" + std::to_string(handle_);
        writer_ = std::thread([this] {
            while (!stop_) {
                const int fd = ::open(self_.c_str(), O_WRONLY | O_CLOEXEC);
                if (fd < 0) {
                    return;
                }
                if (!stop_) {
                    (void)!::write(fd, text_.data(), text_.size());
                }
                ::close(fd);
            }
        });
    }
    ~FifoFeeder() {
        if (events_ >= 0) {
            ::close(events_);
        }
        if (handle_ < 0) {
            return;
        }
        stop_ = true;
        const int fd = ::open(self_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        writer_.join();
        if (fd >= 0) {
            ::close(fd);
        }
        ::close(handle_);
    }
    FifoFeeder(const FifoFeeder&) = delete;
    FifoFeeder& operator=(const FifoFeeder&) = delete;

    bool Made() const { return handle_ >= 0; }
    // Whether somebody opened the FIFO (the event is queued before that open
    // returns to its caller).
    bool WasOpened() {
        alignas(inotify_event) char buf[4096];
        while (::read(events_, buf, sizeof buf) > 0) {
            opened_ = true;
        }
        return opened_;
    }

  private:
    std::string text_;
    int handle_ = -1;
    std::string self_;
    std::atomic<bool> stop_{false};
    int events_ = -1;
    bool opened_ = false;
    std::thread writer_;
};

}  // namespace ruvato::fifotest
