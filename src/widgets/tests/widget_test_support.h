#pragma once
// Shared helpers of the widget tests: one QApplication per test process
// (created by a gtest environment), waiting for modal windows, pumping events,
// finding a window's widgets by object name (`Child`, header only).
#include <gtest/gtest.h>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "util/date.h"

namespace ruvato::widgets::testing {

// Runs `action` on the active modal window as soon as one is shown (call it
// before the code that opens the window). A window still open ten seconds
// after the action is closed and the test fails, so that no test can hang.
void WhenModal(std::function<void(QWidget*)> action);

// Lets events run until `done` holds or about ten seconds pass; the result of
// `done` at the end.
bool PumpUntil(const std::function<bool()>& done);

// Shows a top-level window and waits until it is active (so that focus and
// focus-dependent behaviour work under the offscreen platform).
void ShowActive(QWidget& window);

// A picture of a top-level window for review, shown first when it is not. On
// a real display (the xcb platform, e.g. under Xvfb) it is what the display
// shows of the window (QScreen::grabWindow on its window id); on the offscreen
// platform the widget's own rendering. A title strip with the window's caption
// stands above it, as no window manager draws a frame there.
QImage WindowPicture(QWidget& window);
// Saves WindowPicture(window) as `dir`/`name`.
bool SaveWindowPicture(QWidget& window, const QString& dir, const char* name);

// Runs `action` from the event loop, after the caller has returned. A click
// that opens a modal window must be made this way from a script step, so that
// the step's poll keeps running while the window waits for its answer.
void Later(std::function<void()> action);
void ClickLater(QWidget* button);

// What a message box shows: the text of a QMessageBox, or the lines of a
// TMessageBox2 joined with "\n". Empty for other windows.
std::string BoxText(QWidget* window);
// Clicks the button of a QMessageBox or TMessageBox2 whose text is
// `buttonText` (as shown, with any "&"); false when there is none.
bool AnswerBox(QWidget* window, const QString& buttonText);

// A script for the windows a test cannot reach by a direct call: the modal
// dialogs the code under test shows inside its own event loops, and the main
// window between them. Every 10 ms the first step not yet done is offered the
// active modal window (null when none is shown); a step that returns true is
// done and the next one waits for the following poll. A modal window that a
// step acted on is not offered again until another window was seen, so a step
// is never given the box whose answer is still on its way. A step that waits
// longer than `patienceMs` fails the test, and so does a modal window still
// open that long after the last step; then every modal window and event loop
// is closed so that the test ends. The polls end with the script object.
class TDialogScript : public QObject {
  public:
    using Step = std::function<bool(QWidget* modal)>;

    explicit TDialogScript(int patienceMs = 20000);
    ~TDialogScript() override;

    // Adds a step; `what` names it in a failure.
    TDialogScript& Then(std::string what, Step step);
    void Start();
    bool Done() const { return steps_.empty(); }
    // The name of the step that waits, empty when all are done.
    std::string Waiting() const;

  private:
    void Poll();
    void GiveUp();

    struct Entry {
        std::string what;
        Step step;
    };
    std::deque<Entry> steps_;
    QPointer<QWidget> lastActedOn_;
    int patienceMs_;
    int waitedMs_ = 0;
    int timerId_ = 0;

  protected:
    void timerEvent(QTimerEvent* event) override;
};

// The widget named `name` in the window `root`: a widget of that window, or a
// window that it owns (a dialog created with it). The widgets of an owned
// window are not searched, so the dialogs' common names ("btnOK") stay apart.
// A missing or twice used name fails the test and throws, so that no test
// goes on with a null pointer.
template <class W>
W* Child(QObject& root, const char* name) {
    static_assert(std::is_base_of_v<QWidget, W>, "Child finds widgets");
    auto* window = qobject_cast<QWidget*>(&root);
    W* found = nullptr;
    int count = 0;
    for (W* child : root.findChildren<W*>(QString::fromLatin1(name))) {
        const QWidget* parent = child->parentWidget();
        if (window == nullptr || (parent != nullptr && parent->window() == window)) {
            found = child;
            ++count;
        }
    }
    if (count == 1) {
        return found;
    }
    const std::string message = std::string(count == 0 ? "no " : "more than one ") +
                                W::staticMetaObject.className() + " named \"" + name + "\" in " +
                                root.metaObject()->className();
    ADD_FAILURE() << message;
    throw std::logic_error(message);
}

inline util::TDateTime Date(int y, int m, int d) {
    return util::EncodeDate(y, m, d);
}

}  // namespace ruvato::widgets::testing
