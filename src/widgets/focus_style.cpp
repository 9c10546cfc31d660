/*
 * Installs an application-wide proxy style that draws controls as the current style does and then
 * adds a focus mark on push buttons and on the frames of scroll areas. The mark appears only when
 * the focus arrived by keyboard. ShowKeyboardFocus builds a fresh instance of the current style
 * for the proxy to wrap, then makes the proxy the application's style.
 */
#include "widgets/focus_style.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace ruvato::widgets {

namespace {

class TFocusStyle final : public QProxyStyle {
  public:
    explicit TFocusStyle(QStyle* base) : QProxyStyle(base) {}

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        QProxyStyle::drawControl(element, option, painter, widget);
        // The base drawing comes first, so the mark lies on top of it.
        if (!KeyboardFocused(*option))
            return;
        if (element == CE_PushButton) {
            // A dotted line inside the bevel, in the text's colour.
            const QRect rect = subElementRect(SE_PushButtonFocusRect, option, widget);
            // A non-antialiased drawRect with a 1-pixel pen reaches one pixel past the rectangle's
            // right and bottom edges, hence the extra -1 on those sides.
            Mark(*painter, rect.adjusted(1, 1, -2, -2), option->palette.color(QPalette::ButtonText),
                 Qt::DotLine);
        } else if (element == CE_ShapedFrame &&
                   qobject_cast<const QAbstractScrollArea*>(widget) != nullptr) {
            // The frame of a text area or list in the selection colour.
            Mark(*painter, option->rect.adjusted(0, 0, -1, -1),
                 option->palette.color(QPalette::Highlight), Qt::SolidLine);
        }
    }

  private:
    static bool KeyboardFocused(const QStyleOption& option) {
        // Both flags are required. State_KeyboardFocusChange is set only when focus was moved with
        // the keyboard, so clicking a button with the mouse draws no mark.
        return (option.state & State_HasFocus) != 0 &&
               (option.state & State_KeyboardFocusChange) != 0;
    }
    static void Mark(QPainter& painter, const QRect& rect, const QColor& colour,
                     Qt::PenStyle line) {
        // save and restore keep the pen, brush and render hints that the base style's painting
        // relies on.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colour, 1, line));
        painter.drawRect(rect);
        painter.restore();
    }
};

}  // namespace

void ShowKeyboardFocus() {
    // QProxyStyle takes ownership of its base style, so the base is a new instance made from the
    // current style's name rather than the application's own style object.
    QStyle* base = QStyleFactory::create(QApplication::style()->name());
    QApplication::setStyle(new TFocusStyle(base));
}

}  // namespace ruvato::widgets
