/*
 * Applies the operator's stored font to the whole application, changing only the size and style
 * that the stored values ask for.
 */
#include "widgets/user_font.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

#include "widgets/qt_convert.h"

namespace ruvato::widgets {

bool ApplyUserFont(const TUserFont& user) {
    const QString family = ToQString(user.Name);
    if (family.trimmed().isEmpty() || !QFontDatabase::families().contains(family))
        return false;
    QFont font = QApplication::font();
    font.setFamilies({family});
    if (user.Size > 0)
        font.setPointSize(user.Size);
    // Bit 0 sets bold and bit 1 italic, so 3 gives bold italic; values outside 0..3 keep the
    // current style.
    if (user.Style >= 0 && user.Style <= 3) {
        font.setBold((user.Style & 1) != 0);
        font.setItalic((user.Style & 2) != 0);
    }
    QApplication::setFont(font);
    return true;
}

}  // namespace ruvato::widgets
