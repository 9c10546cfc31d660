#pragma once
// The registry of processing dialogs: a dialog class registers under a name
// when the program starts, and callers start it by name with parameter lines
// ("key=value") and a modal flag.
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/com_data_sentaku.h"

class QWidget;

namespace ruvato::datasel {

// The processing interface {42B77FEA-D7D9-48D1-A3A2-095AB52ACC8A} of every
// registered dialog.
class IProcessForm {
  public:
    virtual ~IProcessForm();
    // Modal: runs the dialog and returns its result; non-modal: shows it and
    // returns 1. The form governs its own lifetime after the call.
    virtual int Execute(bool modal) = 0;
    // The caller's lines, each "key=value".
    virtual void SetParameters(const std::vector<std::string>& lines) = 0;
};
inline constexpr std::string_view kProcessFormGuid = "{42B77FEA-D7D9-48D1-A3A2-095AB52ACC8A}";

// Makes an instance of a registered class with the given owner.
using ProcessFactory = std::function<std::unique_ptr<QObject>(QWidget* owner)>;

// Registers (or replaces) the class of a name. Names are looked up exactly.
void RegisterProcessClass(const std::string& name, ProcessFactory factory);
void UnregisterProcessClass(const std::string& name);

// Lines joined by "\r". A CR or LF inside a line is dropped, so that no value
// can add a line of its own.
std::string JoinParameterLines(const std::vector<std::string>& lines);

inline constexpr std::string_view kNoInterfaceMessage =
    "処理を起動するためのインターフェースが実装されていません。\rライブラリのロードに失敗した可能"
    "性があります。";

// Starts the class registered under `name`: -1 for an empty name, while the
// hourglass cursor shows (another start is under way), or when no class
// implementing IProcessForm is registered (then with kNoInterfaceMessage).
// Otherwise the lines of `parameters` plus "FormStyle=2" (modal) or
// "FormStyle=0" go to SetParameters, and Execute's result is returned. An
// exception from SetParameters is shown as an error and gives -1.
int StartRegisteredProcess(const std::string& name, bool modal, std::string_view parameters);

}  // namespace ruvato::datasel
