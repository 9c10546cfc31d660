#include "widgets/tests/widget_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <memory>

namespace ruvato::widgets::testing {

namespace {

class QtEnvironment final : public ::testing::Environment {
  public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "wizard_widgets_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

  private:
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const g_qt_environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

constexpr int kPatienceMs = 10000;

}  // namespace

void WhenModal(std::function<void(QWidget*)> action) {
    auto* poll = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, clock, action = std::move(action)] {
        QWidget* window = QApplication::activeModalWidget();
        if (window != nullptr && window->isVisible()) {
            poll->stop();
            poll->deleteLater();
            QPointer<QWidget> guard(window);
            QTimer::singleShot(kPatienceMs, window, [guard] {
                if (guard != nullptr && guard->isVisible()) {
                    ADD_FAILURE() << "a modal window stayed open";
                    guard->close();
                }
            });
            action(window);
            return;
        }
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
    return done();
}

void ShowActive(QWidget& window) {
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
}

}  // namespace ruvato::widgets::testing
