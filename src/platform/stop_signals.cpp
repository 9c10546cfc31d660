/*
 * Turns SIGINT, SIGTERM and SIGHUP into a recorded stop request, with a hard end as a backstop.
 * The constructor blocks the signals and starts a watcher thread that takes them with sigtimedwait
 * in short ticks, so that it can notice quit_. The first signal goes into g_first, which
 * StopSignal and StopRequested read; it also runs onStop_ and starts the grace deadline. A second
 * signal, or the deadline passing, writes hardLine_ and calls _exit, unless the destructor has set
 * quit_ first.
 */
#include "platform/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <utility>

namespace ruvato::platform {

namespace {

// 0 means no stop yet; only the watcher sets it, and only once, because the exchange succeeds only
// from 0.
std::atomic<int> g_first{0};

sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// How often the watcher looks whether it is to end.
constexpr std::chrono::milliseconds kTick{100};

void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

int StopSignal() noexcept {
    return g_first.load();
}

bool StopRequested() noexcept {
    return StopSignal() != 0;
}

std::string StopSignalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return std::to_string(signal);
    }
}

TStopSignals::TStopSignals(std::function<void(int)> onStop, std::chrono::milliseconds grace,
                           int hardStatus, std::string hardLine)
    : onStop_(std::move(onStop)),
      grace_(grace),
      hardStatus_(hardStatus),
      hardLine_(std::move(hardLine)) {
    // The signals are blocked before the thread starts, so the watcher inherits the mask and the
    // signals wait for sigtimedwait instead of going to any handler.
    const sigset_t set = StopSet();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    watcher_ = std::thread([this] { Watch(); });
}

TStopSignals::~TStopSignals() {
    quit_.store(true);
    if (watcher_.joinable()) {
        watcher_.join();
    }
}

void TStopSignals::Watch() {
    const sigset_t set = StopSet();
    bool stopping = false;
    auto deadline = std::chrono::steady_clock::time_point::max();
    while (!quit_.load()) {
        auto wait = kTick;
        if (stopping) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                break;  // the grace time is over
            }
            // With 30 ms left, the wait shrinks from the 100 ms tick to 30 ms, so the hard end
            // does not come up to a tick late.
            wait = std::min(wait, left);
        }
        timespec timeout{};
        timeout.tv_sec = static_cast<time_t>(wait.count() / 1000);
        timeout.tv_nsec = static_cast<long>(wait.count() % 1000) * 1000000L;
        const int signal = ::sigtimedwait(&set, nullptr, &timeout);
        if (signal < 0) {
            continue;  // the tick (EAGAIN) or an interruption
        }
        if (stopping) {
            break;  // a second signal: the user insists
        }
        int none = 0;
        g_first.compare_exchange_strong(none, signal);
        stopping = true;
        deadline = std::chrono::steady_clock::now() + grace_;
        if (onStop_) {
            onStop_(signal);
        }
    }
    // quit_ still false here means that one of the two breaks ended the loop rather than the
    // destructor.
    if (!quit_.load()) {
        WriteAll(2, hardLine_ + "\n");
        ::_exit(hardStatus_);
    }
}

}  // namespace ruvato::platform
