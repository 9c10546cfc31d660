// The stop signals in a child process of their own (the handlers are
// process-wide): the first signal runs the stop action on the watcher thread
// and is visible to the program; a second signal, or the grace time without
// the program ending, ends the process with the hard status and its line.
#include "platform/stop_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace ruvato::platform {
namespace {

struct Ended {
    int status = -1;   // exit status; -1 when ended by a signal
    int stopSeen = 0;  // the signal the stop action was given
    bool flagSeen = false;
    std::string err;
};

// In a child: catches the signals, sends itself `first`, waits until the stop
// action ran, then sends `second` (0: none) and waits for ever.
Ended RunChild(int first, int second, std::chrono::milliseconds grace) {
    int report[2];
    int err[2];
    EXPECT_EQ(::pipe(report), 0);
    EXPECT_EQ(::pipe(err), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(err[1], 2);
        int seen[2];
        if (::pipe(seen) != 0) {
            ::_exit(100);
        }
        // The stop action reports at once: with a short grace time the process
        // ends right after it.
        TStopSignals stop(
            [&](int sig) {
                const char flag = StopRequested() && StopSignal() == sig ? 1 : 0;
                (void)!::write(report[1], &sig, sizeof sig);
                (void)!::write(report[1], &flag, 1);
                (void)!::write(seen[1], &sig, sizeof sig);
            },
            grace, 7, "stopped hard");
        ::kill(::getpid(), first);
        int sig = 0;
        if (::read(seen[0], &sig, sizeof sig) != sizeof sig) {
            ::_exit(101);
        }
        if (second != 0) {
            ::kill(::getpid(), second);
        }
        for (;;) {
            ::pause();  // a program that never notices the request
        }
    }
    ::close(report[1]);
    ::close(err[1]);
    Ended out;
    char flag = 0;
    EXPECT_EQ(::read(report[0], &out.stopSeen, sizeof out.stopSeen),
              static_cast<ssize_t>(sizeof out.stopSeen));
    EXPECT_EQ(::read(report[0], &flag, 1), 1);
    out.flagSeen = flag == 1;
    char buf[256];
    ssize_t n = 0;
    while ((n = ::read(err[0], buf, sizeof buf)) > 0) {
        out.err.append(buf, static_cast<std::size_t>(n));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::close(report[0]);
    ::close(err[0]);
    return out;
}

TEST(StopSignals, TheFirstSignalStopsASecondOrTheGraceTimeEndsTheProcess) {
    struct Case {
        int first;
        int second;
        std::chrono::milliseconds grace;
    };
    for (const Case& c : {
             Case{SIGINT, SIGINT, std::chrono::minutes(10)},
             Case{SIGTERM, SIGHUP, std::chrono::minutes(10)},
             Case{SIGHUP, 0, std::chrono::milliseconds(1)},
             Case{SIGTERM, 0, std::chrono::milliseconds(1)},
         }) {
        SCOPED_TRACE(StopSignalName(c.first) + " " + std::to_string(c.second));
        const Ended e = RunChild(c.first, c.second, c.grace);
        EXPECT_EQ(e.stopSeen, c.first);
        EXPECT_TRUE(e.flagSeen);
        EXPECT_EQ(e.status, 7);
        EXPECT_EQ(e.err, "stopped hard\n");
    }
    // This process caught nothing.
    EXPECT_FALSE(StopRequested());
}

}  // namespace
}  // namespace ruvato::platform
