#pragma once
// Shared helpers of the widget tests: one QApplication per test process
// (created by a gtest environment), waiting for modal windows, pumping events.
#include <QWidget>
#include <functional>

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

inline util::TDateTime Date(int y, int m, int d) {
    return util::EncodeDate(y, m, d);
}

}  // namespace ruvato::widgets::testing
