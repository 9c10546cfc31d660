#pragma once
// The one place where the program's values meet Qt's: UTF-8 std::string text
// and QString, platform colour numbers and QColor, message texts and what a
// message box shows.
#include <QColor>
#include <QPalette>
#include <QString>
#include <string>
#include <string_view>

#include "widgets/colors.h"

namespace ruvato::widgets {

// UTF-8 to QString. Invalid UTF-8 sequences become U+FFFD.
QString ToQString(std::string_view utf8);
// QString to UTF-8. Lone surrogates become U+FFFD.
std::string FromQString(const QString& text);

// A platform colour as Qt paints it. System colours come from the palette
// (window, window text, button face, grey text); an unknown system colour
// gives the palette's window text colour.
QColor ToQColor(TColor color, const QPalette& palette = QPalette());

// A message text as a message box shows it. The program's messages separate
// their lines with a single "\r"; each "\r", "\r\n" and "\n" becomes one line
// break. Breaks at the very end (most messages end with "\r") only add empty
// space below the text and are dropped; empty lines inside the text stay.
QString DisplayText(std::string_view text);

}  // namespace ruvato::widgets
