// ruvato-rendo: the link wizard with its window. Without a display it shows
// the reason on the console and ends as a cancel would.
//
// RUVATO_STARTUP_PROBE (diagnostics): when set, the program prints the time
// from its launch to the moment the logon dialog is on the screen, then
// cancels the logon and so ends. A value of nanoseconds since the epoch (as
// `date +%s%N` prints it) names the launch; any other value measures from the
// entry of main.
#include <QApplication>
#include <QDialog>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/message_sink.h"
#include "startup/application.h"
#include "wizard/rendo_program.h"

using namespace ruvato;

namespace {

bool DisplayAvailable() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

// Nanoseconds since the epoch on the system clock.
long long NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    const long long entered = NowNs();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!DisplayAvailable()) {
        platform::ConsoleMessageSink console;
        console.Show(platform::MsgKind::Error,
                     "画面を表示できません。(DISPLAY が設定されていません)",
                     platform::MsgButtons::Ok);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(startup::kApplicationTitle));

    wizard::TRendoOptions options;
    if (const char* probe = std::getenv("RUVATO_STARTUP_PROBE"); probe != nullptr) {
        char* end = nullptr;
        const long long launched = std::strtoll(probe, &end, 10);
        // A launch time later than 2001 and not after the entry; else the entry.
        const bool isLaunch =
            end != probe && *end == '\0' && launched > 1000000000000000000LL && launched <= entered;
        const long long from = isLaunch ? launched : entered;
        options.OnLogonShown = [from](QDialog& logon) {
            const double ms = static_cast<double>(NowNs() - from) / 1e6;
            std::printf("first window after %.1f ms\n", ms);
            std::fflush(stdout);
            logon.reject();
        };
    }
    return wizard::RunRendo(args, platform::ExecutableFolder(), options);
}
