/*
 * Keeps a process-wide table of named dialog factories and starts a dialog by name. The registry
 * holds names and factories in two vectors kept at the same indexes by every insert and erase.
 * StartRegisteredProcess shows the wait cursor and makes the instance. It checks that the instance
 * implements IProcessForm and hands it the caller's lines plus a FormStyle line. It then restores
 * the cursor and gives up ownership before Execute, because the form governs its own lifetime from
 * there.
 */
#include "datasel/process_registry.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>
#include <algorithm>
#include <exception>

#include "platform/message_sink.h"

namespace ruvato::datasel {

namespace {

// Names and classes in the same order; a name is found by its position.
struct Registry {
    // The factory of names[i] is classes[i]; every change to one vector is mirrored at the same
    // index in the other.
    std::vector<std::string> names;
    std::vector<ProcessFactory> classes;
};
// A function-local static, so the table exists at its first use by any registration, whatever
// order static initialisers run in.
Registry& Classes() {
    static Registry registry;
    return registry;
}

// A wait cursor already set is read as another start under way, which StartRegisteredProcess
// refuses with -1.
bool HourglassShowing() {
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

// The hourglass while the instance is made and given its parameters.
class Hourglass {
  public:
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { Restore(); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
    // shown_ guards the pop, so a manual Restore followed by the destructor removes only the one
    // override cursor pushed in the constructor; Qt stacks override cursors, so a second pop would
    // remove someone else's.
    void Restore() {
        if (shown_) {
            shown_ = false;
            QApplication::restoreOverrideCursor();
        }
    }

  private:
    bool shown_ = true;
};

}  // namespace

IProcessForm::~IProcessForm() = default;

void RegisterProcessClass(const std::string& name, ProcessFactory factory) {
    Registry& r = Classes();
    const auto it = std::find(r.names.begin(), r.names.end(), name);
    // Replacing an existing name keeps its position and leaves the names vector as it is.
    if (it != r.names.end()) {
        r.classes[static_cast<std::size_t>(it - r.names.begin())] = std::move(factory);
        return;
    }
    r.names.push_back(name);
    r.classes.push_back(std::move(factory));
}

void UnregisterProcessClass(const std::string& name) {
    Registry& r = Classes();
    const auto it = std::find(r.names.begin(), r.names.end(), name);
    if (it != r.names.end()) {
        const auto index = it - r.names.begin();
        r.names.erase(it);
        r.classes.erase(r.classes.begin() + index);
    }
}

// Example: {"a=1", "b=2\n"} gives "a=1\rb=2".
std::string JoinParameterLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        if (!text.empty()) {
            text.push_back('\r');
        }
        for (char c : line) {
            if (c != '\r' && c != '\n') {
                text.push_back(c);
            }
        }
    }
    return text;
}

int StartRegisteredProcess(const std::string& name, bool modal, std::string_view parameters) {
    if (name.empty() || HourglassShowing()) {
        return -1;
    }
    Hourglass hourglass;
    std::unique_ptr<QObject> instance;
    {
        const Registry& r = Classes();
        const auto it = std::find(r.names.begin(), r.names.end(), name);
        if (it != r.names.end()) {
            const ProcessFactory& make = r.classes[static_cast<std::size_t>(it - r.names.begin())];
            // An empty factory, a factory that throws a std::exception, or an unknown name all
            // leave instance null, which the check below reports as a missing interface; other
            // exception types propagate.
            if (make) {
                try {
                    instance = make(nullptr);  // owned by the application
                } catch (const std::exception&) {
                    // A dialog that cannot be made counts as no instance.
                    instance.reset();
                }
            }
        }
    }
    // dynamic_cast also turns away an object that exists but does not implement IProcessForm; that
    // object is deleted before the message.
    auto* form = dynamic_cast<IProcessForm*>(instance.get());
    if (form == nullptr) {
        // The cursor is restored first so the error box does not show under the hourglass.
        hourglass.Restore();
        instance.reset();
        platform::Messages().Show(platform::MsgKind::Error, kNoInterfaceMessage,
                                  platform::MsgButtons::Ok);
        return -1;
    }
    std::vector<std::string> lines = SplitParameterLines(parameters);
    // Appended after the caller's own lines: modal gives "FormStyle=2", otherwise "FormStyle=0".
    lines.push_back("FormStyle=" + std::to_string(modal ? 2 : 0));
    try {
        form->SetParameters(lines);
    } catch (const std::exception& e) {
        hourglass.Restore();
        instance.reset();
        platform::Messages().Show(platform::MsgKind::Error, e.what(), platform::MsgButtons::Ok);
        return -1;
    }
    // The dialog runs with the normal cursor; from here the form owns itself
    // (IProcessForm::Execute), so the pointer is let go, not deleted.
    hourglass.Restore();
    static_cast<void>(instance.release());
    return form->Execute(modal);
}

}  // namespace ruvato::datasel
