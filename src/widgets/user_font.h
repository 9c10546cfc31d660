#pragma once
// The operator's font: the display setting that every window of the program
// uses from the logon on.
#include <string>

namespace ruvato::widgets {

// A font as the display settings store it. Style: 0 plain, 1 bold, 2 italic,
// 3 bold italic; another value keeps the current style. Size in points; 0
// keeps the current size. The character set chooses nothing here: Qt takes the
// glyphs of each script from the font that has them.
struct TUserFont {
    std::string Name;
    int Size = 0;
    int Style = 0;
    int CharSet = 0;
};

// Makes `font` the application's font when its family is one of the installed
// fonts; false (nothing changed) otherwise.
bool ApplyUserFont(const TUserFont& font);

}  // namespace ruvato::widgets
