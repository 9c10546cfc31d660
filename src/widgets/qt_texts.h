#pragma once
// Qt's own texts in Japanese like the rest of the program, whatever the
// machine's locale: the standard dialogs' buttons, labels and questions (the
// save dialog and its overwrite question), and dates and sizes in Japanese form.
class QCoreApplication;

namespace ruvato::widgets {

// Installs Qt's Japanese translation (qtbase_ja from Qt's translations folder,
// Debian package qt6-translations-l10n) into `app`, which owns it, and makes
// Japanese the default locale. False when the translation cannot be loaded
// (Qt's texts then stay English).
bool InstallJapaneseQtTexts(QCoreApplication& app);

}  // namespace ruvato::widgets
