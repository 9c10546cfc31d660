#pragma once
// The small widget makers the wizard's pages share.
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <string_view>

#include "widgets/qt_convert.h"

namespace ruvato::wizard {

inline QString Q(std::string_view text) {
    return widgets::ToQString(text);
}

// A read-only text; `borderless`: without frame on the window colour.
inline QPlainTextEdit* ReadOnlyText(QWidget* parent, bool borderless) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setReadOnly(true);
    if (borderless) {
        memo->setFrameShape(QFrame::NoFrame);
        QPalette pal = memo->palette();
        pal.setColor(QPalette::Base, pal.color(QPalette::Window));
        memo->setPalette(pal);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Read like a label: no Tab stop of its own.
        memo->setFocusPolicy(Qt::NoFocus);
    }
    return memo;
}

inline QLabel* WrappedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace ruvato::wizard
