#pragma once
// Walking a window with Tab, as a keyboard user does.
#include <QWidget>
#include <string>
#include <vector>

namespace ruvato::widgets::testing {

// Presses Tab from the focused widget of the active window `window` until the
// focus comes back to where it started, and returns each stop once, in order.
// Every stop must be a visible, enabled widget of `window` that holds the focus
// and shows it: its picture with the focus differs from its picture after the
// focus moved on. A cycle longer than `limit` stops fails the test.
std::vector<QWidget*> WalkTabStops(QWidget& window, int limit = 60);
// The object names of `widgets`, sorted.
std::vector<std::string> SortedNames(const std::vector<QWidget*>& widgets);

}  // namespace ruvato::widgets::testing
