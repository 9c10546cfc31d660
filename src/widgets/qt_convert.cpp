/*
 * Converts the program's UTF-8 strings and colour numbers to and from Qt's QString and QColor, and
 * turns message text into what a box displays.
 */
#include "widgets/qt_convert.h"

#include <QByteArray>

namespace ruvato::widgets {

QString ToQString(std::string_view utf8) {
    // Passing the size explicitly handles views that are not NUL-terminated or contain NUL bytes.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromQString(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QColor ToQColor(TColor color, const QPalette& palette) {
    // A non-system colour is split into its red, green and blue parts. A system colour is looked
    // up in the given palette.
    if (!IsSystemColor(color))
        return QColor(RedOf(color), GreenOf(color), BlueOf(color));
    switch (color) {
        case clWindow:
            return palette.color(QPalette::Active, QPalette::Base);
        case clBtnFace:
            return palette.color(QPalette::Active, QPalette::Button);
        case clGrayText:
            // Grey text is taken from the Disabled group's window text.
            return palette.color(QPalette::Disabled, QPalette::WindowText);
        case clWindowText:
        default:
            return palette.color(QPalette::Active, QPalette::WindowText);
    }
}

// Example: "a\rb\r\n\rc\r" becomes "a\nb\n\nc\n", and trimming the trailing break gives
// "a\nb\n\nc". A lone "\n" is copied unchanged.
QString DisplayText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += '\n';
        } else {
            out += c;
        }
    }
    // All trailing breaks are removed, so a text made only of breaks becomes empty.
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return ToQString(out);
}

}  // namespace ruvato::widgets
