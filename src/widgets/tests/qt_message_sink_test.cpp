/*
 * Tests the Qt side of the platform message layer. It covers the text and colour conversions of
 * qt_convert, and QtMessageSink, which shows platform messages in a QMessageBox or a TMessageBox2.
 * Each box test first arms RecordAndPress or WhenModal and then calls the blocking sink method;
 * the recorded Shown is checked after that call returns. The sink is reached either directly or
 * through platform::Messages() while it is installed in a TPlatformRun. It must put its boxes on
 * the user interface thread and over the dialog in front.
 */
#include "widgets/qt_message_sink.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <atomic>
#include <thread>

#include "platform/app_settings.h"
#include "widgets/colors.h"
#include "widgets/message_box2.h"
#include "widgets/qt_convert.h"
#include "widgets/tests/widget_test_support.h"

namespace ruvato::widgets {
namespace {

using platform::MsgButtons;
using platform::MsgKind;
using platform::MsgResult;
using testing::PumpUntil;
using testing::WhenModal;

QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

TEST(QtConvertTest, TextRoundTripsThroughUtf8) {
    // Half-width kana, symbols, an emoji outside the basic plane, a backslash and a tilde all have
    // to come back byte for byte, so no character may be remapped in either direction.
    const std::string text = "株式会社ﾃｽﾄ ①～－ ㈱髙 😀 \\ ~";
    const QString q = ToQString(text);
    EXPECT_EQ(q, Q("株式会社ﾃｽﾄ ①～－ ㈱髙 😀 \\ ~"));
    EXPECT_EQ(FromQString(q), text);
    // The string_view carries a length of 3, so the embedded NUL survives both conversions; the
    // text is not cut at the first zero.
    EXPECT_EQ(FromQString(ToQString(std::string_view("a\0b", 3))), std::string("a\0b", 3));
    // Broken UTF-8 is shown as replacement characters, never dropped silently.
    EXPECT_EQ(ToQString("\x93\xFA"), QString(2, QChar(0xFFFD)));
}

TEST(QtConvertTest, CarriageReturnsBecomeLineBreaks) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A trailing run of \r is dropped rather than shown as empty lines, and "\r\r" alone gives an
    // empty text. \r\n and a lone \n each become one break, and an inner \r\r keeps its blank
    // line.
    const Case cases[] = {
        {"中間ファイルが作成されました。\r", "中間ファイルが作成されました。"},
        {"一行目\r二行目", "一行目\n二行目"},
        {"一\r\r三", "一\n\n三"},
        {"一\r\n二\n三", "一\n二\n三"},
        {"このアプリケーションは…\rバージョン:16.0.0以降を…\r\rアプリケーションを強制終了します。",
         "このアプリケーションは…\nバージョン:16.0.0以降を…\n\nアプリケーションを強制終了します。"},
        {"\r\r", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DisplayText(c.in), Q(c.out)) << c.in;
}

TEST(QtConvertTest, PlatformColourNumbers) {
    EXPECT_EQ(ToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(ToQColor(clNavy), QColor(0, 0, 128));
    // Red sits in the low byte: 4227327 is 0x4080FF, which gives red 0xFF, green 0x80 and blue
    // 0x40. Likewise 12632256 is 0xC0C0C0, which gives 192 in each channel.
    EXPECT_EQ(ToQColor(4227327), QColor(255, 128, 64));
    EXPECT_EQ(ToQColor(12632256), QColor(192, 192, 192));
    QPalette pal;
    pal.setColor(QPalette::Active, QPalette::Button, QColor(1, 2, 3));
    pal.setColor(QPalette::Active, QPalette::WindowText, QColor(4, 5, 6));
    // System colour constants are looked up in the Active group of the palette passed in rather
    // than mapped to fixed values.
    EXPECT_EQ(ToQColor(clBtnFace, pal), QColor(1, 2, 3));
    EXPECT_EQ(ToQColor(clWindowText, pal), QColor(4, 5, 6));
}

// Holds what RecordAndPress captured from a QMessageBox.
struct Shown {
    QString title;
    QString text;
    QStringList buttons;
    QString defaultButton;
    Qt::TextFormat format = Qt::AutoText;
};

// Records the box and presses the button with `press` as its text (or Escape
// when `press` is empty).
void RecordAndPress(Shown& shown, const QString& press) {
    // press is captured by value because RecordAndPress returns before the timer fires. shown is
    // captured by reference, so callers keep it alive until the sink call returns.
    WhenModal([&shown, press](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        shown.title = box->windowTitle();
        shown.text = box->text();
        shown.format = box->textFormat();
        for (QAbstractButton* b : box->buttons())
            shown.buttons << b->text();
        // Sorting makes the comparison independent of the order the box lays its buttons out in;
        // the tests sort their expected lists the same way.
        shown.buttons.sort();
        if (box->defaultButton() != nullptr)
            shown.defaultButton = box->defaultButton()->text();
        if (press.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == press) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        }
        // When no button matches, the failure is recorded and the box is closed so that the sink
        // call still returns.
        ADD_FAILURE() << "no button " << press.toStdString();
        box->close();
    });
}

TEST(QtMessageSinkTest, ShowsKindTitleTextAndPlatformButtons) {
    struct Case {
        MsgKind kind;
        MsgButtons buttons;
        const char* press;  // "" = Escape
        const char* title;
        QStringList expectButtons;
        const char* expectDefault;
        MsgResult expected;
    };
    // Escape gives Ok for OK alone, Cancel for OK/Cancel and Yes/No/Cancel, No for Yes/No, and Yes
    // when Yes is the only button. The default button is always OK or Yes.
    const Case cases[] = {
        {MsgKind::Information, MsgButtons::Ok, "OK", "情報", {"OK"}, "OK", MsgResult::Ok},
        {MsgKind::Information, MsgButtons::Ok, "", "情報", {"OK"}, "OK", MsgResult::Ok},
        {MsgKind::Error,
         MsgButtons::OkCancel,
         "キャンセル",
         "エラー",
         {"OK", Q("キャンセル")},
         "OK",
         MsgResult::Cancel},
        {MsgKind::Warning,
         MsgButtons::OkCancel,
         "",
         "警告",
         {"OK", Q("キャンセル")},
         "OK",
         MsgResult::Cancel},
        {MsgKind::Confirmation,
         MsgButtons::YesNo,
         "いいえ(&N)",
         "確認",
         {Q("いいえ(&N)"), Q("はい(&Y)")},
         "はい(&Y)",
         MsgResult::No},
        {MsgKind::Confirmation,
         MsgButtons::YesNo,
         "",
         "確認",
         {Q("いいえ(&N)"), Q("はい(&Y)")},
         "はい(&Y)",
         MsgResult::No},
        {MsgKind::Confirmation,
         MsgButtons::YesNoCancel,
         "はい(&Y)",
         "確認",
         {Q("いいえ(&N)"), Q("キャンセル"), Q("はい(&Y)")},
         "はい(&Y)",
         MsgResult::Yes},
        {MsgKind::Confirmation,
         MsgButtons::YesNoCancel,
         "",
         "確認",
         {Q("いいえ(&N)"), Q("キャンセル"), Q("はい(&Y)")},
         "はい(&Y)",
         MsgResult::Cancel},
        {MsgKind::Error,
         MsgButtons::Yes,
         "",
         "エラー",
         {Q("はい(&Y)")},
         "はい(&Y)",
         MsgResult::Yes},
    };
    QtMessageSink sink;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " press '" + c.press + "'");
        Shown shown;
        RecordAndPress(shown, Q(c.press));
        // The text holds <b> tags and a trailing \r. It must be shown in plain format with the
        // tags as written and without the final break.
        EXPECT_EQ(sink.Show(c.kind, "一行目\r<b>二行目</b>\r", c.buttons), c.expected);
        EXPECT_EQ(shown.title, Q(c.title));
        EXPECT_EQ(shown.text, Q("一行目\n<b>二行目</b>"));
        EXPECT_EQ(shown.format, Qt::PlainText);
        QStringList expectButtons = c.expectButtons;
        expectButtons.sort();
        EXPECT_EQ(shown.buttons, expectButtons);
        EXPECT_EQ(shown.defaultButton, Q(c.expectDefault));
    }
}

TEST(QtMessageSinkTest, InstalledSinkServesTheLowerLayers) {
    QWidget main;
    QtMessageSink sink(&main);
    EXPECT_EQ(sink.Parent(), &main);
    platform::TPlatformRun run;
    // The sink is installed only between this assignment and the reset below; during that time
    // platform::Messages() routes to it.
    run.Sink = &sink;
    Shown shown;
    RecordAndPress(shown, Q("OK"));
    EXPECT_EQ(platform::Messages().Show(MsgKind::Error, "中間ファイルの作成に失敗しました。\r",
                                        MsgButtons::Ok),
              MsgResult::Ok);
    run.Sink = nullptr;
    EXPECT_EQ(shown.text, Q("中間ファイルの作成に失敗しました。"));
}

// The lower layers reach the multi-line box through the installed sink.
TEST(QtMessageSinkTest, LinesAreShownInTheMultiLineBox) {
    QWidget main;
    QtMessageSink sink(&main);
    platform::TPlatformRun run;
    run.Sink = &sink;
    QString title;
    QStringList texts;
    QList<QColor> colors;
    WhenModal([&](QWidget* modal) {
        auto* box = qobject_cast<TMessageBox2*>(modal);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        for (int i = 0; i < box->LineCount(); ++i) {
            texts << box->LineText(i);
            colors << box->LineColor(i);
        }
        box->OkButton()->click();
    });
    // ShowLines, with a caption and coloured lines, reaches TMessageBox2 rather than QMessageBox,
    // and the caption becomes the window title.
    EXPECT_EQ(platform::Messages().ShowLines(MsgKind::Information, "選択データの状態",
                                             {{"一行目", clWindowText}, {"赤い行", clRed}}),
              MsgResult::Ok);
    run.Sink = nullptr;
    EXPECT_EQ(title, Q("選択データの状態"));
    EXPECT_EQ(texts, (QStringList{Q("一行目"), Q("赤い行")}));
    ASSERT_EQ(colors.size(), 2);
    EXPECT_EQ(colors[1], ToQColor(clRed));
}

TEST(QtMessageSinkTest, CallFromAnotherThreadIsShownOnTheUserInterfaceThread) {
    QtMessageSink sink;
    Shown shown;
    RecordAndPress(shown, Q("はい(&Y)"));
    std::atomic<bool> done{false};
    MsgResult answer = MsgResult::No;
    // The worker blocks in Show while the main thread pumps events, so the box has to appear on
    // the main thread for WhenModal's timer to answer it. done is atomic because the worker writes
    // it while the main thread polls it; answer is read only after join.
    std::thread worker([&] {
        answer = sink.Show(MsgKind::Confirmation, "再構築しますか？", MsgButtons::YesNo);
        done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(answer, MsgResult::Yes);
    EXPECT_EQ(shown.text, Q("再構築しますか？"));
}

// A box shown while a dialog is in front of the main window stands over that
// dialog, so the dialog the user works in does not vanish behind the main window.
TEST(QtMessageSinkTest, BoxesStandOverTheDialogInFront) {
    QWidget main;
    main.show();
    QtMessageSink sink(&main);
    QDialog dialog(&main);
    dialog.setModal(true);
    dialog.show();
    // The test waits until the dialog is really the active modal widget, so the sink has a dialog
    // to stand over.
    ASSERT_TRUE(PumpUntil([&] { return QApplication::activeModalWidget() == &dialog; }));
    QWidget* parent = nullptr;
    WhenModal([&parent](QWidget* w) {
        parent = w->parentWidget();
        // Accepting ends the box's modal loop, so Show returns and the recorded parent can be
        // checked.
        static_cast<QDialog*>(w)->accept();
    });
    sink.Show(MsgKind::Error, "再構築に失敗しました。", MsgButtons::Ok);
    EXPECT_EQ(parent, &dialog);
    WhenModal([&parent](QWidget* w) {
        parent = w->parentWidget();
        static_cast<QDialog*>(w)->accept();
    });
    sink.ShowLines(MsgKind::Information, "", {{"一行目", clWindowText}});
    EXPECT_EQ(parent, &dialog);
}

// Receives the URLs the desktop would open (QDesktopServices' handler of a scheme).
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> urls;
  public Q_SLOTS:
    void Open(const QUrl& url) { urls << url; }
};

// The success box names the file and opens its folder on request; either
// button closes it.
TEST(QtMessageSinkTest, FileCreatedBoxNamesTheFileAndOpensItsFolder) {
    UrlCatcher catcher;
    // file: URLs go to catcher.Open instead of the desktop, so opening the folder is recorded
    // rather than performed.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    QtMessageSink sink;
    // Both buttons close the box, but only the folder button opens a URL. After the loop exactly
    // one URL has been caught.
    for (const char* press : {"OK", "フォルダを開く(&O)"}) {
        SCOPED_TRACE(press);
        Shown shown;
        RecordAndPress(shown, Q(press));
        sink.ShowFileCreated("中間ファイルが作成されました。\r", "/home/u/書類/link.xml");
        EXPECT_EQ(shown.title, Q("情報"));
        EXPECT_EQ(shown.text, Q("中間ファイルが作成されました。\n/home/u/書類/link.xml"));
        EXPECT_EQ(shown.buttons, (QStringList{"OK", Q("フォルダを開く(&O)")}));
        EXPECT_EQ(shown.defaultButton, Q("OK"));
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // The URL caught is the file's folder, not the file itself.
    EXPECT_EQ(catcher.urls, (QList<QUrl>{QUrl::fromLocalFile(Q("/home/u/書類"))}));
    // Without windows the text and the path go through Show.
    platform::RecordingMessageSink recording;
    // RecordingMessageSink turns ShowFileCreated into a single Show entry: the text, then the
    // path, then a closing \r.
    recording.ShowFileCreated("中間ファイルが作成されました。\r", "/tmp/link.xml");
    ASSERT_EQ(recording.Count(), 1u);
    EXPECT_EQ(recording.Entries()[0].text, "中間ファイルが作成されました。\r/tmp/link.xml\r");
}

}  // namespace
}  // namespace ruvato::widgets

#include "qt_message_sink_test.moc"
