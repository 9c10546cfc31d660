#pragma once
// The program ruvato-rendo from its arguments to its exit status: the start-up
// sequence, the main window, the logon dialog at the first showing, the event
// loop and the end (the dataset and the logon record released, the export
// settings written, a calling program told). main() only makes the
// QApplication and calls RunRendo; tests call it the same way.
#include <functional>
#include <string>
#include <vector>

#include "application/run_context.h"

class QDialog;

namespace ruvato::datasel {
class TDatasetVerifier;
}  // namespace ruvato::datasel

namespace ruvato::wizard {

struct TRendoOptions {
    // Told once, when the logon dialog is on the screen and takes input. The
    // start-up time probe closes the dialog from here, which ends the program
    // as a cancelled logon does.
    std::function<void(QDialog& logon)> OnLogonShown;
};

// Needs a QApplication and the program's run context, whose hooks it fills for
// the run. 0 when the event loop ended after a logon; 1 when the program ended
// early (another instance, a start-up failure, no logon, a lost connection).
int RunRendo(application::TRunContext& context, const std::vector<std::string>& args,
             const std::string& exeFolder, const TRendoOptions& options = {});

// The data hooks of the wizard: the dataset check through `verifier`, the usage
// marks through `usage`, the data password dialog, and the end of every event
// loop on a lost connection (`ended` set). The referenced objects outlive the run.
void FillRendoHooks(data::TDataHooks& hooks, datasel::TDatasetVerifier& verifier,
                    data::IDatasetUsageRecorder& usage, bool& ended);

// After an accepted logon: the operator's display defaults and the era table;
// false (the logon record removed) when the defaults cannot be read.
bool AfterLogon();
// The logon record goes when the window closes.
void ReleaseLogon();

}  // namespace ruvato::wizard
