/*
 * Makes Japanese the default locale and installs Qt's own Japanese translation, with the
 * application as owner.
 */
#include "widgets/qt_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ruvato::widgets {

bool InstallJapaneseQtTexts(QCoreApplication& app) {
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    // The translator is parented to the application. If loading fails it is deleted at once and
    // false is returned, but the Japanese locale set above stays in effect.
    auto* texts = new QTranslator(&app);
    if (!texts->load(QStringLiteral("qtbase_ja"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete texts;
        return false;
    }
    return QCoreApplication::installTranslator(texts);
}

}  // namespace ruvato::widgets
