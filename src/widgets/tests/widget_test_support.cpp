/*
 * Shared support for the widget tests. A gtest global environment creates the single QApplication,
 * with Japanese Qt texts and keyboard focus marks, before any test runs. A modal exec blocks the
 * test's own code, so the helpers act from timers instead. WhenModal and TDialogScript poll for
 * the active modal widget and act on it, Later and ClickLater defer work to the event loop,
 * PumpUntil waits for a condition, and WindowPicture captures a window under a title strip. Each
 * wait gives up after kPatienceMs or the script's patience and records a failure instead of
 * hanging.
 */
#include "widgets/tests/widget_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <memory>

#include "widgets/focus_style.h"
#include "widgets/message_box2.h"
#include "widgets/qt_convert.h"
#include "widgets/qt_texts.h"

namespace ruvato::widgets::testing {

namespace {

class QtEnvironment final : public ::testing::Environment {
  public:
    void SetUp() override {
        // These are static because QApplication keeps using argc and argv for as long as it
        // exists.
        static int argc = 1;
        static char name[] = "wizard_widgets_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        // Qt's texts as ruvato-rendo shows them.
        InstallJapaneseQtTexts(*app_);
        ShowKeyboardFocus();
    }
    void TearDown() override { app_.reset(); }

  private:
    std::unique_ptr<QApplication> app_;
};

// Registering during static initialisation makes SetUp run before the first test; gtest takes
// ownership of the environment.
[[maybe_unused]] ::testing::Environment* const g_qt_environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

constexpr int kPatienceMs = 10000;

}  // namespace

void WhenModal(std::function<void(QWidget*)> action) {
    // The poll timer is parented to qApp, so a timer that is never stopped still goes away with
    // the application.
    auto* poll = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, clock, action = std::move(action)] {
        QWidget* window = QApplication::activeModalWidget();
        // The active modal widget can be reported before it is shown, so the action waits until
        // the window is visible.
        if (window != nullptr && window->isVisible()) {
            // Polling stops before the action runs, so an action that opens a nested modal loop is
            // not entered again by later timeouts.
            poll->stop();
            poll->deleteLater();
            QPointer<QWidget> guard(window);
            // The watchdog has the window as its context and is dropped if the window is destroyed
            // first. After kPatienceMs, a window still visible fails the test and is closed so
            // that its exec returns.
            QTimer::singleShot(kPatienceMs, window, [guard] {
                if (guard != nullptr && guard->isVisible()) {
                    ADD_FAILURE() << "a modal window stayed open";
                    guard->close();
                }
            });
            action(window);
            return;
        }
        // At one poll every 5 ms this is about 2000 polls before the failure is recorded.
        if (clock->elapsed() > kPatienceMs) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << "no modal window was shown";
        }
    });
    poll->start();
}

bool PumpUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < kPatienceMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(2);
    }
    // done is checked once more, so a condition met during the last round still counts as success.
    return done();
}

void ShowActive(QWidget& window) {
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
}

QImage WindowPicture(QWidget& window) {
    if (!window.isVisible())
        window.show();
    window.raise();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(150);  // the first paint and any animation step
    QImage body;
    // The screen grab is tried only on xcb. When it yields a null image, the widget's own
    // rendering is used instead.
    if (QGuiApplication::platformName() == QLatin1String("xcb") && window.screen() != nullptr)
        body = window.screen()->grabWindow(window.winId()).toImage();
    if (body.isNull())
        body = window.grab().toImage();
    // The strip is one text line plus 10 px high. The title is drawn in white over the blue fill,
    // and the window's image is placed below it.
    const int strip = window.fontMetrics().height() + 10;
    QImage out(body.width(), body.height() + strip, QImage::Format_ARGB32);
    out.fill(QColor(0, 84, 153));
    QPainter p(&out);
    p.setPen(Qt::white);
    p.setFont(window.font());
    p.drawText(QRect(8, 0, body.width() - 8, strip), Qt::AlignVCenter | Qt::AlignLeft,
               window.windowTitle());
    p.drawImage(0, strip, body);
    return out;
}

bool SaveWindowPicture(QWidget& window, const QString& dir, const char* name) {
    return WindowPicture(window).save(QDir(dir).filePath(QString::fromLatin1(name)));
}

void Later(std::function<void()> action) {
    // A zero-delay single shot runs the action on the next turn of whichever event loop is
    // running, including a modal exec.
    QTimer::singleShot(0, qApp, std::move(action));
}

void ClickLater(QWidget* button) {
    // The button may be deleted before the deferred click; the QPointer then reads null and a
    // failure is recorded instead of a crash.
    QPointer<QWidget> guard(button);
    Later([guard] {
        if (auto* b = qobject_cast<QAbstractButton*>(guard.data()); b != nullptr)
            b->click();
        else
            ADD_FAILURE() << "the button to click is gone";
    });
}

// Returns a QMessageBox's text or a TMessageBox2's lines joined by \n. Any other window, or null,
// gives an empty string.
std::string BoxText(QWidget* window) {
    if (auto* box = qobject_cast<QMessageBox*>(window); box != nullptr)
        return FromQString(box->text());
    if (auto* box = qobject_cast<TMessageBox2*>(window); box != nullptr) {
        QStringList lines;
        for (int i = 0; i < box->LineCount(); ++i)
            lines << box->LineText(i);
        return FromQString(lines.join(QLatin1Char('\n')));
    }
    return {};
}

// For TMessageBox2 only OK and Cancel are searched, and a missing one is null and skipped. true
// means a click has been scheduled, not done.
bool AnswerBox(QWidget* window, const QString& buttonText) {
    QList<QAbstractButton*> buttons;
    if (auto* box = qobject_cast<QMessageBox*>(window); box != nullptr)
        buttons = box->buttons();
    else if (auto* box2 = qobject_cast<TMessageBox2*>(window); box2 != nullptr)
        buttons = {box2->OkButton(), box2->CancelButton()};
    for (QAbstractButton* b : buttons) {
        if (b != nullptr && b->text() == buttonText) {
            ClickLater(b);
            return true;
        }
    }
    return false;
}

TDialogScript::TDialogScript(int patienceMs) : patienceMs_(patienceMs) {}

TDialogScript::~TDialogScript() {
    if (timerId_ != 0)
        killTimer(timerId_);
}

TDialogScript& TDialogScript::Then(std::string what, Step step) {
    steps_.push_back(Entry{std::move(what), std::move(step)});
    return *this;
}

void TDialogScript::Start() {
    // A second Start does not add a second timer.
    if (timerId_ == 0)
        timerId_ = startTimer(10);
}

// Returns the description of the next pending step, or an empty string once every step has run.
std::string TDialogScript::Waiting() const {
    return steps_.empty() ? std::string() : steps_.front().what;
}

void TDialogScript::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timerId_)
        Poll();
}

// Each poll counts as 10 ms of waiting, matching the timer interval set in Start.
void TDialogScript::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && !modal->isVisible())
        modal = nullptr;
    if (steps_.empty()) {
        // After the last step no modal window is to stay open.
        waitedMs_ = modal != nullptr ? waitedMs_ + 10 : 0;
        if (waitedMs_ > patienceMs_)
            GiveUp();
        return;
    }
    // The window the previous step acted on is still up, so no step runs against it again. The
    // script waits for it to close or for another window to appear.
    if (modal != nullptr && modal == lastActedOn_) {
        waitedMs_ += 10;
    } else {
        if (modal != lastActedOn_)
            lastActedOn_ = nullptr;
        // Steps act through Later(): a poll never waits inside a modal window.
        if (steps_.front().step(modal)) {
            steps_.pop_front();
            lastActedOn_ = modal;
            waitedMs_ = 0;
            return;
        }
        waitedMs_ += 10;
    }
    // With a patience of 1000 ms, the 101st poll without progress reaches 1010 ms and gives up.
    if (waitedMs_ > patienceMs_)
        GiveUp();
}

void TDialogScript::GiveUp() {
    QWidget* modal = QApplication::activeModalWidget();
    ADD_FAILURE() << (steps_.empty() ? std::string("a window stayed open after the last step")
                                     : "the step \"" + steps_.front().what + "\" did not happen")
                  << "; the window shown: "
                  << (modal != nullptr ? modal->metaObject()->className() : "none") << " "
                  << BoxText(modal);
    // Steps and timer are cleared first, so no Poll runs while the windows below are being closed.
    steps_.clear();
    killTimer(timerId_);
    timerId_ = 0;
    // In up to 20 rounds the active modal window is rejected or closed, and events are processed
    // so that any window under it becomes the active one.
    for (int i = 0; i < 20; ++i) {
        QWidget* w = QApplication::activeModalWidget();
        if (w == nullptr)
            break;
        if (auto* d = qobject_cast<QDialog*>(w); d != nullptr)
            d->reject();
        else
            w->close();
        QCoreApplication::processEvents();
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
    // The application's event loop is asked to return 3, so a test waiting in exec can tell the
    // script gave up.
    QCoreApplication::exit(3);
}

}  // namespace ruvato::widgets::testing
