// The two dialogs driven through their controls (offscreen): the code and
// password limits, the mode buttons, Enter, F12 and Escape, and the server
// settings opened from the logon. With RUVATO_SCREENSHOT_DIR set, pictures of
// both dialogs are saved there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <string>
#include <vector>

#include "datasel/app_ini_create_box.h"
#include "datasel/logon_box.h"
#include "logon_test_support.h"
#include "platform/app_settings.h"
#include "util/ini_file.h"
#include "widgets/focus_style.h"
#include "widgets/tests/tab_walk.h"
#include "widgets/tests/widget_test_support.h"

namespace ruvato::datasel {
namespace {

using widgets::testing::Child;

QApplication& App() {
    static int argc = 1;
    static char name[] = "datasel_tests";
    static char* argv[] = {name, nullptr};
    // The QApplication is created once, on the first call, and kept for the whole run. argc and
    // argv are static because QApplication keeps referring to them.
    static QApplication* app = [] {
        auto* created = new QApplication(argc, argv);
        // The focus marks, as ruvato-rendo draws them.
        widgets::ShowKeyboardFocus();
        return created;
    }();
    return *app;
}

class Dialogs : public test::LogonTest {
  protected:
    void SetUp() override {
        App();
        LogonTest::SetUp();
        // Each test gets a system database built from the standard fixture. It also gets a product
        // ini with host "FileSrv" and data path "E:data", which the server settings test expects
        // to see.
        BuildSystemDb(sysDir_, test::StandardSystem());
        WriteProductIni(0, sysDir_.string(), "FileSrv", "E:data");
    }
};

TEST_F(Dialogs, LogonLayoutAndModeButtons) {
    TLogonBox box;
    EXPECT_EQ(box.windowTitle(), QString::fromUtf8("ログイン"));
    EXPECT_EQ(Child<QLabel>(box, "lblHeader1")->text(),
              QString::fromUtf8("ルヴァト連動コンポーネント を利用するには"));
    EXPECT_EQ(Child<QLabel>(box, "lblHeader2")->text(),
              QString::fromUtf8("オペレータコードとパスワードを入力して下さい。"));
    EXPECT_TRUE(Child<QRadioButton>(box, "rbStandAlone")->isChecked());
    EXPECT_FALSE(Child<QPushButton>(box, "btnServer")->isEnabled());
    EXPECT_EQ(Child<TAppIniCreateBox>(box, "AppIniCreateBox")->isVisible(), false);

    // A mode click immediately enables or disables btnServer and writes PlaceKind into the app
    // settings.
    Child<QRadioButton>(box, "rbClientServer")->click();
    EXPECT_TRUE(Child<QPushButton>(box, "btnServer")->isEnabled());
    EXPECT_EQ(platform::AppSettings().PlaceKind, platform::kPlaceServer);
    Child<QRadioButton>(box, "rbStandAlone")->click();
    EXPECT_FALSE(Child<QPushButton>(box, "btnServer")->isEnabled());
    EXPECT_EQ(platform::AppSettings().PlaceKind, platform::kPlaceLocal);

    util::IniFile ini(platform::AppSettings().ProductIniPath);
    // CONNECT 1 in the APPLICATION section makes a newly made logon box start in client/server
    // mode with btnServer enabled.
    ini.WriteString("APPLICATION", "CONNECT", "1");
    ASSERT_TRUE(ini.Save());
    TLogonBox again;
    EXPECT_TRUE(Child<QRadioButton>(again, "rbClientServer")->isChecked());
    EXPECT_TRUE(Child<QPushButton>(again, "btnServer")->isEnabled());
}

TEST_F(Dialogs, CodeTakesNineDigitsOnlyAndPasswordSixteenCharacters) {
    TLogonBox box;
    auto* code = Child<QLineEdit>(box, "edtCode");
    auto* password = Child<QLineEdit>(box, "edtPassword");
    // Only digits are kept, and only the first nine: the digits typed are 1234567890123, and the
    // box keeps 123456789.
    QTest::keyClicks(code, "12ab3.4-5 67890123");
    EXPECT_EQ(code->text(), QString("123456789"));
    // Twenty-one letters are typed and the first sixteen remain.
    QTest::keyClicks(password, "abcdefghijklmnopqrstu");
    EXPECT_EQ(password->text(), QString("abcdefghijklmnop"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(
        password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password),
        '*');
}

TEST_F(Dialogs, EnterInThePasswordOnlyMovesTheFocus) {
    TLogonBox box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_EQ(box.focusWidget(), Child<QLineEdit>(box, "edtCode"));
    QTest::keyClicks(Child<QLineEdit>(box, "edtCode"), "123");
    Child<QLineEdit>(box, "edtPassword")->setFocus();
    QTest::keyClicks(Child<QLineEdit>(box, "edtPassword"), "Pass-123");
    // Return in the password box only moves focus to OK. No logon is tried, so no message appears
    // and OperatorCode stays 0.
    QTest::keyClick(Child<QLineEdit>(box, "edtPassword"), Qt::Key_Return);
    EXPECT_EQ(box.focusWidget(), Child<QPushButton>(box, "btnOK"));
    EXPECT_TRUE(box.isVisible());
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(platform::AppSettings().OperatorCode, 0);
}

// Tab visits each control that can be used, each shown with the focus; in the
// client/server mode the server settings button too.
TEST_F(Dialogs, TabVisitsEveryControlAndShowsIt) {
    TLogonBox box;
    box.show();
    box.activateWindow();
    // Focus moves only inside the active window, so the test waits for activation before walking
    // the tab stops.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    auto stops = [&box] {
        // Names are sorted, so the expected lists fix which controls are visited, not the order of
        // the visit.
        return widgets::testing::SortedNames(widgets::testing::WalkTabStops(box));
    };
    EXPECT_EQ(stops(), (std::vector<std::string>{"btnCancel", "btnOK", "edtCode", "edtPassword",
                                                 "rbStandAlone"}));
    // The other mode chosen with the arrow key, as a keyboard user does.
    Child<QRadioButton>(box, "rbStandAlone")->setFocus(Qt::TabFocusReason);
    // The Right arrow in the radio group checks the client/server button, and that makes btnServer
    // a tab stop.
    QTest::keyClick(Child<QRadioButton>(box, "rbStandAlone"), Qt::Key_Right);
    ASSERT_TRUE(Child<QRadioButton>(box, "rbClientServer")->isChecked());
    EXPECT_EQ(stops(), (std::vector<std::string>{"btnCancel", "btnOK", "btnServer", "edtCode",
                                                 "edtPassword", "rbClientServer"}));
}

TEST_F(Dialogs, F12LogsOnLikeOk) {
    TLogonBox box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QTest::keyClicks(Child<QLineEdit>(box, "edtCode"), "5");
    // The key release alone is enough to trigger the logon. Code 5 with an empty password is
    // refused, and focus goes back to the code box.
    QTest::keyRelease(Child<QLineEdit>(box, "edtCode"), Qt::Key_F12);
    EXPECT_EQ(Texts(), std::vector<std::string>{std::string(kMsgWrongCodeOrPassword)});
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.focusWidget(), Child<QLineEdit>(box, "edtCode"));

    Child<QLineEdit>(box, "edtCode")->setText("123");
    Child<QLineEdit>(box, "edtPassword")->setText("Pass-123");
    QTest::keyRelease(Child<QLineEdit>(box, "edtPassword"), Qt::Key_F12);
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_FALSE(box.isVisible());
    // The typed code 123 is stored as 100000123.
    EXPECT_EQ(platform::AppSettings().OperatorCode, 100000123);
}

TEST_F(Dialogs, CancelClosesWithCancel) {
    TLogonBox box;
    box.show();
    Child<QPushButton>(box, "btnCancel")->click();
    EXPECT_EQ(box.result(), QDialog::Rejected);
    EXPECT_EQ(platform::AppSettings().OperatorCode, 0);
}

TEST_F(Dialogs, ServerSettingsFromTheLogon) {
    TLogonBox box;
    Child<QRadioButton>(box, "rbClientServer")->click();
    auto* settings = Child<TAppIniCreateBox>(box, "AppIniCreateBox");
    EXPECT_EQ(settings->windowTitle(), QString::fromUtf8("データサーバーの設定"));
    EXPECT_TRUE(Child<QLineEdit>(*settings, "txtDataPath")->isEnabled());
    EXPECT_TRUE(Child<QLineEdit>(*settings, "txtPassWord")->text().isEmpty());

    // Shown modally from the button; the test answers inside the dialog.
    bool checked = false;
    // A zero-delay timer fires inside the modal loop that the btnServer click opens, so the
    // answers are given while the dialog is shown.
    QTimer::singleShot(0, settings, [&] {
        checked = true;
        EXPECT_EQ(Child<QLineEdit>(*settings, "txtHostName")->text(), QString("FileSrv"));
        // The older drive-letter folder is shown, and refused until replaced.
        EXPECT_EQ(Child<QLineEdit>(*settings, "txtDataPath")->text(), QString("E:data"));
        Child<QLineEdit>(*settings, "txtHostName")->setText("NewServer");
        QTest::keyRelease(Child<QLineEdit>(*settings, "txtHostName"), Qt::Key_F12);
        // The first F12 is refused, and the message is kMsgBadDataPath followed by the
        // drive-letter path.
        EXPECT_EQ(Texts(), std::vector<std::string>{std::string(kMsgBadDataPath) + "E:data"});
        Child<QLineEdit>(*settings, "txtDataPath")->setText(QString::fromUtf8("/srv/Marlo Data"));
        QTest::keyRelease(Child<QLineEdit>(*settings, "txtHostName"), Qt::Key_F12);
    });
    // A safety net so that a missed answer cannot hang the run.
    QTimer::singleShot(20000, settings, [settings] { settings->reject(); });
    Child<QPushButton>(box, "btnServer")->click();
    EXPECT_TRUE(checked);
    EXPECT_EQ(settings->result(), QDialog::Accepted);
    util::IniFile ini(platform::AppSettings().ProductIniPath);
    // The host name is stored in lower case: "NewServer" becomes "newserver".
    EXPECT_EQ(ini.ReadString("SERVER", "HOSTNAME"), "newserver");
    EXPECT_EQ(ini.ReadString("SERVER", "SYSDIR"), "/srv/Marlo Data");
}

TEST_F(Dialogs, ServerSettingsEscapeAndRefusals) {
    platform::AppSettings().PlaceKind = platform::kPlaceServer;
    // The ini bytes are taken before any input, so the final check proves that Escape wrote
    // nothing.
    const std::string before = IniBytes();
    TAppIniCreateBox box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_EQ(box.size(), QSize(506, 233));
    Child<QLineEdit>(box, "txtHostName")->clear();
    QTest::keyRelease(Child<QLineEdit>(box, "txtHostName"), Qt::Key_F12);
    // An empty host name is refused by F12 and the dialog stays open; clicking OK gives the same
    // refusal, making two messages.
    EXPECT_EQ(Texts(), std::vector<std::string>{std::string(kMsgNoComputerName)});
    EXPECT_TRUE(box.isVisible());
    Child<QPushButton>(box, "btnOK")->click();
    EXPECT_EQ(Texts().size(), 2u);
    EXPECT_TRUE(box.isVisible());
    // A name containing ":" and "/" is refused with kMsgBadComputerName.
    Child<QLineEdit>(box, "txtHostName")->setText("srv:/x");
    Child<QPushButton>(box, "btnOK")->click();
    EXPECT_EQ(Texts().back(), std::string(kMsgBadComputerName));

    QTest::keyClick(Child<QLineEdit>(box, "txtHostName"), Qt::Key_Escape);
    EXPECT_EQ(box.result(), QDialog::Rejected);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(IniBytes(), before);
}

TEST_F(Dialogs, ComputerBrowserFillsTheName) {
    TAppIniCreateBox box;
    // The default chooser speaks Japanese and takes a typed name.
    QStringList buttons;
    QTimer::singleShot(0, &box, [&] {
        // The default chooser is found by its object name while it is open, and its button
        // captions are collected.
        auto* chooser = box.findChild<QInputDialog*>("ComputerChooser");
        ASSERT_NE(chooser, nullptr);
        for (const auto* b : chooser->findChildren<QPushButton*>()) {
            buttons << b->text();
        }
        // Surrounding spaces in the typed name are removed before it reaches txtHostName.
        chooser->setTextValue(" fileserver02 ");
        chooser->accept();
    });
    Child<QPushButton>(box, "btnCompShow")->click();
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({"OK", QString::fromUtf8("キャンセル")}));
    EXPECT_EQ(Child<QLineEdit>(box, "txtHostName")->text(), QString("fileserver02"));

    std::string title;
    // A chooser function replaces the dialog. It receives kComputerBrowserTitle, and its answer
    // becomes the host name.
    box.SetComputerChooser([&](const std::string& t) -> std::optional<std::string> {
        title = t;
        return std::string("nas01");
    });
    Child<QPushButton>(box, "btnCompShow")->click();
    EXPECT_EQ(title, std::string(kComputerBrowserTitle));
    EXPECT_EQ(Child<QLineEdit>(box, "txtHostName")->text(), QString("nas01"));
    // A chooser that returns no value leaves the earlier name unchanged.
    box.SetComputerChooser([](const std::string&) { return std::optional<std::string>(); });
    Child<QPushButton>(box, "btnCompShow")->click();
    EXPECT_EQ(Child<QLineEdit>(box, "txtHostName")->text(), QString("nas01"));
}

TEST_F(Dialogs, Screenshots) {
    const char* dir = std::getenv("RUVATO_SCREENSHOT_DIR");
    // The test is skipped when the variable is unset or empty, so normal runs write no picture.
    if (dir == nullptr || *dir == '\0') {
        GTEST_SKIP() << "RUVATO_SCREENSHOT_DIR not set";
    }
    TLogonBox logon;
    Child<QRadioButton>(logon, "rbClientServer")->click();
    logon.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&logon));
    Child<QLineEdit>(logon, "edtCode")->setText("123");
    Child<QLineEdit>(logon, "edtPassword")->setText("Pass-123");
    ASSERT_TRUE(logon.grab().save(QString::fromStdString(std::string(dir) + "/logon.png")));

    TAppIniCreateBox settings;
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    // As an office enters it: the server's data folder is a path on the server.
    Child<QLineEdit>(settings, "txtDataPath")->setText(QStringLiteral("/srv/ruvato/data"));
    ASSERT_TRUE(settings.grab().save(
        QString::fromStdString(std::string(dir) + "/logon-server-settings.png")));
}

}  // namespace
}  // namespace ruvato::datasel
