#pragma once
// The stop requests of a program without a window: SIGINT (Ctrl-C), SIGTERM and
// SIGHUP, caught for the lifetime of a TStopSignals. The signals are blocked in
// every thread and taken by a watcher thread of their own (sigtimedwait), so no
// handler runs inside the program's threads: the database client installs
// handlers of its own for SIGINT and SIGTERM when it first attaches (they shut
// every connection down under the program's feet), and those never run either.
// The watcher records the signal and runs the program's stop action (for
// example cancelling a database operation so that a blocked fetch returns); the
// program's own thread notices StopRequested() at its next check, undoes what
// it started and ends on its ordinary way out.
//
// A process that cannot notice the request (blocked on a file that never
// answers) still ends: a second signal, or the grace time after the first
// without the process having ended, ends it at once with _exit, after one line
// on standard error. Nothing but the process itself is torn down then: files it
// holds are closed by the kernel, advisory marks it wrote stay as they are.
//
// Make the object before the program starts any thread (threads inherit the
// blocked signals); a signal sent to one thread alone (raise, pthread_kill)
// is not seen.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace ruvato::platform {

// The first stop signal caught since the start (0: none). Any thread.
int StopSignal() noexcept;
bool StopRequested() noexcept;
// "SIGINT", "SIGTERM", "SIGHUP"; the number for any other signal.
std::string StopSignalName(int signal);

class TStopSignals final {
  public:
    // `onStop` runs once on the watcher thread with the signal, as soon as the
    // first one arrived; it must only use what is safe from another thread.
    // `hardLine` is written (with a newline) before a hard end with `hardStatus`.
    TStopSignals(std::function<void(int)> onStop, std::chrono::milliseconds grace, int hardStatus,
                 std::string hardLine);
    // Ends the watcher; the signals stay blocked (a late one must not end the
    // program by its former handling). A request already recorded stays
    // visible through StopRequested().
    ~TStopSignals();
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

  private:
    void Watch();

    std::function<void(int)> onStop_;
    std::chrono::milliseconds grace_;
    int hardStatus_;
    std::string hardLine_;
    std::atomic<bool> quit_{false};
    std::thread watcher_;
};

}  // namespace ruvato::platform
