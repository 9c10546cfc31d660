// Qt's standard dialogs in Japanese: the save dialog as the file page opens it,
// with the translation ruvato-rendo installs (the test programs install it the
// same way).
#include "widgets/qt_texts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

namespace ruvato::widgets {
namespace {

TEST(QtTextsTest, TheSaveDialogSpeaksJapanese) {
    QFileDialog dialog(nullptr, QString::fromUtf8("中間ﾌｧｲﾙの指定"), QDir::tempPath());
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList buttons;
    for (const QPushButton* b : dialog.findChildren<QPushButton*>())
        buttons << b->text();
    QStringList labels;
    for (const QLabel* l : dialog.findChildren<QLabel*>())
        labels << l->text();
    EXPECT_TRUE(buttons.contains(QString::fromUtf8("保存(&S)"))) << buttons.join('|').toStdString();
    EXPECT_TRUE(buttons.contains(QString::fromUtf8("キャンセル")))
        << buttons.join('|').toStdString();
    EXPECT_FALSE(buttons.contains(QStringLiteral("&Save")));
    EXPECT_FALSE(buttons.contains(QStringLiteral("Cancel")));
    EXPECT_FALSE(labels.contains(QStringLiteral("File &name:"))) << labels.join('|').toStdString();
    EXPECT_FALSE(labels.contains(QStringLiteral("Look in:")));
    EXPECT_EQ(QLocale().language(), QLocale::Japanese);
}

}  // namespace
}  // namespace ruvato::widgets
