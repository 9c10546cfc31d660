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
#include <QIcon>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "application/application.h"
#include "application/run_context.h"
#include "platform/folders.h"
#include "platform/message_sink.h"
#include "widgets/focus_style.h"
#include "widgets/qt_texts.h"
#include "wizard/rendo_program.h"

using namespace ruvato;

namespace {

constexpr const char* kUsage =
    "usage: ruvato-rendo [HANDLE,MESSAGE,NUMBER,FILE]\n"
    "       ruvato-rendo --help\n"
    "       ruvato-rendo --version\n";

constexpr const char* kHelp =
    "\n"
    "The link wizard: logs an operator on against the accounting product's system\n"
    "database, lets the user pick a company dataset and writes the depreciation\n"
    "schedules of its fixed-asset register as the intermediate XML file (Shift_JIS)\n"
    "of the tax return. It needs a display (DISPLAY, WAYLAND_DISPLAY or\n"
    "QT_QPA_PLATFORM) and refuses to start beside the accounting product, its tools\n"
    "or another copy of itself.\n"
    "\n"
    "  HANDLE,MESSAGE,NUMBER,FILE\n"
    "      the argument of a calling program: the wizard writes FILE (the file page\n"
    "      is skipped) and sends the result to the caller's endpoint for HANDLE\n"
    "      (0 created, 1 cancelled, 2 failed). The three numbers are decimal\n"
    "      integers; FILE may hold commas.\n"
    "  --help\n"
    "      prints this text.\n"
    "  --version\n"
    "      prints the program's version.\n"
    "\n"
    "Start-up settings: AppInfo.ini beside the program, the accounting product's\n"
    "registry store, the product ini (database account, data server) and\n"
    "RUVATO_ROOT, which moves every machine-wide place under one folder.\n"
    "\n"
    "Exit status:\n"
    "  0  the wizard ran after a logon and was closed\n"
    "  1  it ended early: no display, the accounting product, its tools or another\n"
    "     copy running, start-up settings that fail, or no logon\n";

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
    // A caller's argument always holds commas, so these never meet one.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage << kHelp;
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::cout << "ruvato-rendo " << RUVATO_VERSION << "\n";
        return 0;
    }
    if (!DisplayAvailable()) {
        platform::ConsoleMessageSink console;
        console.Show(platform::MsgKind::Error,
                     "画面を表示できません。(DISPLAY が設定されていません)",
                     platform::MsgButtons::Ok);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(application::kApplicationTitle));
    // The desktop entry and the theme icon of an installed program (the icon is
    // empty when run from the build folder).
    QGuiApplication::setDesktopFileName(QStringLiteral("ruvato-rendo"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("ruvato-rendo")));
    // Qt's own dialogs (the save dialog, input dialogs) speak Japanese like the
    // rest of the program, whatever the machine's locale.
    widgets::InstallJapaneseQtTexts(app);
    // Where the keyboard focus is, on every control.
    widgets::ShowKeyboardFocus();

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
    application::TRunContext context;
    return wizard::RunRendo(context, args, platform::ExecutableFolder(), options);
}
