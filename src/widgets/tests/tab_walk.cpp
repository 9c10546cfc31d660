/*
 * Walks a window's Tab order as a keyboard user would, by pressing Tab on the focused widget until
 * the focus returns to where it started. Each stop must belong to the window, be visible and
 * enabled, hold the focus and accept Tab focus. A stop must also draw itself differently while it
 * has the focus: StopPicture is taken on arrival and compared with a new picture once the focus
 * has moved on. SortedNames turns the stops into an order-independent list of names to compare.
 */
#include "widgets/tests/tab_walk.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <algorithm>

namespace ruvato::widgets::testing {

namespace {

// What a stop shows of itself, without the focus's state of the window around it.
QImage StopPicture(QWidget& widget) {
    // grab renders the widget alone, so the picture changes only with the widget's own drawing,
    // such as its focus mark.
    return widget.grab().toImage();
}

}  // namespace

std::vector<QWidget*> WalkTabStops(QWidget& window, int limit) {
    std::vector<QWidget*> stops;
    QWidget* start = QApplication::focusWidget();
    if (start == nullptr) {
        ADD_FAILURE() << "nothing has the focus in " << window.metaObject()->className();
        return stops;
    }
    // The user works with the keyboard: the focus marks are drawn from the start.
    window.setAttribute(Qt::WA_KeyboardFocusChange);
    QWidget* current = start;
    QImage shown = StopPicture(*current);
    for (int step = 0; step < limit; ++step) {
        QTest::keyClick(current, Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        if (next == nullptr) {
            ADD_FAILURE() << "Tab left no widget with the focus after "
                          << current->objectName().toStdString();
            return stops;
        }
        // When Tab leaves the focus on the same widget there is no "after" picture, so the
        // focus-mark check is skipped.
        if (next != current) {
            EXPECT_NE(StopPicture(*current), shown)
                << current->objectName().toStdString() << " (" << current->metaObject()->className()
                << ") does not show that it has the focus";
        }
        // The start widget is pushed when the cycle closes, so each stop appears once and the
        // vector ends with the start.
        stops.push_back(next);
        const std::string name =
            next->objectName().toStdString() + " (" + next->metaObject()->className() + ")";
        EXPECT_EQ(next->window(), &window) << name;
        EXPECT_TRUE(next->isVisible()) << name;
        EXPECT_TRUE(next->isEnabled()) << name;
        EXPECT_TRUE(next->hasFocus()) << name;
        EXPECT_TRUE((next->focusPolicy() & Qt::TabFocus) != 0) << name;
        if (next == start)
            return stops;
        current = next;
        shown = StopPicture(*current);
    }
    // This is reached only after limit presses without a return to the start; the stops found so
    // far are still returned.
    ADD_FAILURE() << "Tab does not come back to " << start->objectName().toStdString() << " within "
                  << limit << " stops";
    return stops;
}

std::vector<std::string> SortedNames(const std::vector<QWidget*>& widgets) {
    std::vector<std::string> names;
    names.reserve(widgets.size());
    for (const QWidget* w : widgets)
        names.push_back(w->objectName().toStdString());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace ruvato::widgets::testing
