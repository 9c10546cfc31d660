#pragma once
// The program ruvato-rendo from its arguments to its exit status: the start-up
// sequence, the main window, the logon dialog at the first showing, the event
// loop and the end (the dataset and the logon record released, the export
// settings written, a calling program told). main() only makes the
// QApplication and calls RunRendo; tests call it the same way.
#include <functional>
#include <string>
#include <vector>

class QDialog;

namespace ruvato::wizard {

struct TRendoOptions {
    // Told once, when the logon dialog is on the screen and takes input. The
    // start-up time probe closes the dialog from here, which ends the program
    // as a cancelled logon does.
    std::function<void(QDialog& logon)> OnLogonShown;
};

// Needs a QApplication. 0 when the event loop ended after a logon; 1 when the
// program ended early (another instance, a start-up failure, no logon).
int RunRendo(const std::vector<std::string>& args, const std::string& exeFolder,
             const TRendoOptions& options = {});

// After an accepted logon: the operator's display defaults and the era table;
// false (the logon record removed) when the defaults cannot be read.
bool AfterLogon();
// The logon record goes when the window closes.
void ReleaseLogon();

}  // namespace ruvato::wizard
