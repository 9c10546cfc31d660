/*
 * Tests TMessageBox2, the multi-line message window built from a TMessage2InfoRec. The record's
 * kind sets the title and the buttons, and each added line becomes its own plain-text label with
 * its own colour. Only the first ten lines are kept, and SetInfo rebuilds an existing box. Execute
 * runs the box modally and blocks, so every case first arms WhenModal with the press or key to
 * send, then reads the answer from Execute and Result. ShowMessageBox2 builds and shows a box in
 * one call.
 */
#include "widgets/message_box2.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <string>

#include "widgets/qt_convert.h"
#include "widgets/tests/widget_test_support.h"

namespace ruvato::widgets {
namespace {

using platform::MsgKind;
using platform::MsgResult;
using testing::WhenModal;

// The expected texts are Japanese, so literals are converted as UTF-8 to compare equal with what
// the box shows.
QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

TEST(MessageBox2Test, TitleAndButtonsFollowTheKind) {
    struct Case {
        MsgKind kind;
        const char* title;
        bool cancel;
    };
    // Only Confirmation gets a cancel button. The other three kinds show OK alone, and
    // CancelButton then returns null.
    const Case cases[] = {
        {MsgKind::Warning, "警告", false},
        {MsgKind::Error, "エラー", false},
        {MsgKind::Information, "情報", false},
        {MsgKind::Confirmation, "確認", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TMessage2InfoRec info;
        info.kind = c.kind;
        info.Add("一行目");
        TMessageBox2 box(info);
        EXPECT_EQ(box.windowTitle(), Q(c.title));
        ASSERT_NE(box.OkButton(), nullptr);
        // The OK caption is the same for every kind. Its &O makes the O key a mnemonic, which the
        // letter O case below relies on.
        EXPECT_EQ(box.OkButton()->text(), Q("OK(&O)"));
        EXPECT_TRUE(box.OkButton()->isDefault());
        EXPECT_EQ(box.HasCancel(), c.cancel);
        if (c.cancel)
            EXPECT_EQ(box.CancelButton()->text(), Q("ｷｬﾝｾﾙ(&C)"));
        else
            EXPECT_EQ(box.CancelButton(), nullptr);
    }
}

TEST(MessageBox2Test, LinesKeepTheirTextsColoursAndOrder) {
    TMessage2InfoRec info;
    info.kind = MsgKind::Information;
    info.caption = "選択データの状態";
    // Add returns the record, so calls chain. A line added without a colour is drawn in the
    // window's text colour, as checked against the palette below.
    info.Add("【データフォルダ】")
        .Add("　/srv/data/株式会社<テスト>&1")
        .Add("")
        .Add(
            "このデータは使用中のため処理が行えません。\r前回、異常終了した場合は情報ボタンを押"
            "してデータの状態を回復して下さい。",
            clRed)
        .Add("青い行", clBlue);
    TMessageBox2 box(info);
    EXPECT_EQ(box.windowTitle(), Q("選択データの状態"));
    ASSERT_EQ(box.LineCount(), 5);
    EXPECT_EQ(box.LineText(0), Q("【データフォルダ】"));
    // Plain text: markup characters in a path are shown as they are.
    EXPECT_EQ(box.LineLabel(1)->textFormat(), Qt::PlainText);
    EXPECT_EQ(box.LineText(1), Q("　/srv/data/株式会社<テスト>&1"));
    EXPECT_EQ(box.LineText(2), QString());
    EXPECT_GT(box.LineLabel(2)->minimumHeight(), 0);  // an empty line still takes a line
    // The \r in the added line comes out as \n, so one record line may show as two lines but still
    // counts as one label.
    EXPECT_EQ(box.LineText(3),
              Q("このデータは使用中のため処理が行えません。\n前回、異常終了した場合"
                "は情報ボタンを押してデータの状態を回復して下さい。"));
    EXPECT_EQ(box.LineColor(0), box.palette().color(QPalette::Active, QPalette::WindowText));
    EXPECT_EQ(box.LineColor(3), QColor(255, 0, 0));
    EXPECT_EQ(box.LineColor(4), QColor(0, 0, 255));
}

TEST(MessageBox2Test, ShowsAtMostTenLines) {
    TMessage2InfoRec info;
    for (int i = 1; i <= 12; ++i)
        info.Add("行" + std::to_string(i));
    TMessageBox2 box(info);
    // Of the twelve lines added, the last two are dropped. Index 9 holds 行10, and LineLabel past
    // the end returns null rather than failing.
    ASSERT_EQ(box.LineCount(), 10);
    EXPECT_EQ(box.LineText(9), Q("行10"));
    EXPECT_EQ(box.LineLabel(10), nullptr);

    // Replacing the contents rebuilds the box.
    TMessage2InfoRec other;
    other.kind = MsgKind::Confirmation;
    other.Add("一行だけ", clRed);
    // SetInfo replaces the line count, the title and the buttons from the new record, not just the
    // texts.
    box.SetInfo(other);
    EXPECT_EQ(box.LineCount(), 1);
    EXPECT_EQ(box.windowTitle(), Q("確認"));
    EXPECT_TRUE(box.HasCancel());
}

TEST(MessageBox2Test, AnswersWhichButtonWasPressed) {
    struct Case {
        const char* name;
        MsgKind kind;
        std::function<void(TMessageBox2&)> press;
        MsgResult expected;
    };
    // Escape answers Cancel when the box has a cancel button and Ok when it has none. Closing the
    // window on a question counts as Cancel.
    const Case cases[] = {
        {"ok click", MsgKind::Confirmation,
         [](TMessageBox2& b) { QTest::mouseClick(b.OkButton(), Qt::LeftButton); }, MsgResult::Ok},
        {"cancel click", MsgKind::Confirmation,
         [](TMessageBox2& b) { QTest::mouseClick(b.CancelButton(), Qt::LeftButton); },
         MsgResult::Cancel},
        {"enter takes the default", MsgKind::Confirmation,
         [](TMessageBox2& b) { QTest::keyClick(&b, Qt::Key_Return); }, MsgResult::Ok},
        {"escape on a question", MsgKind::Confirmation,
         [](TMessageBox2& b) { QTest::keyClick(&b, Qt::Key_Escape); }, MsgResult::Cancel},
        {"escape on information", MsgKind::Information,
         [](TMessageBox2& b) { QTest::keyClick(&b, Qt::Key_Escape); }, MsgResult::Ok},
        {"window closed on a question", MsgKind::Confirmation, [](TMessageBox2& b) { b.close(); },
         MsgResult::Cancel},
        {"letter C", MsgKind::Confirmation, [](TMessageBox2& b) { QTest::keyClick(&b, Qt::Key_C); },
         MsgResult::Cancel},
        {"letter O", MsgKind::Confirmation, [](TMessageBox2& b) { QTest::keyClick(&b, Qt::Key_O); },
         MsgResult::Ok},
        {"letter C without a cancel button", MsgKind::Warning,
         [](TMessageBox2& b) {
             // Warning has no cancel button, so C must do nothing and the box stays visible. The
             // case then clicks OK itself so that Execute returns.
             QTest::keyClick(&b, Qt::Key_C);
             EXPECT_TRUE(b.isVisible());
             QTest::mouseClick(b.OkButton(), Qt::LeftButton);
         },
         MsgResult::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMessage2InfoRec info;
        info.kind = c.kind;
        info.Add("データの接続に失敗しました。")
            .Add("データ選択画面を開き、別のデータを選択しますか？");
        TMessageBox2 box(info);
        bool seen = false;
        // This is armed before Execute because Execute blocks in its own event loop. The action
        // runs from a timer inside that loop once the box is the active modal widget.
        WhenModal([&](QWidget* w) {
            seen = true;
            EXPECT_EQ(w, &box);
            c.press(box);
        });
        EXPECT_EQ(box.Execute(), c.expected);
        EXPECT_TRUE(seen);
        EXPECT_EQ(box.Result(), c.expected);
        // Once Execute has returned, the box is hidden and Result keeps the same answer.
        EXPECT_FALSE(box.isVisible());
    }
}

TEST(MessageBox2Test, ShowMessageBox2ShowsTheRecordModally) {
    TMessage2InfoRec info;
    info.kind = MsgKind::Confirmation;
    info.Add("このデータを扱う権限がありません。")
        .Add("データ選択画面を開き、別のデータを選択しますか？");
    QString title;
    int lines = 0;
    WhenModal([&](QWidget* w) {
        // ShowMessageBox2 makes its own box, so the test reaches it only as the active modal
        // widget, cast back to TMessageBox2.
        auto* box = qobject_cast<TMessageBox2*>(w);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        lines = box->LineCount();
        QTest::mouseClick(box->CancelButton(), Qt::LeftButton);
    });
    EXPECT_EQ(ShowMessageBox2(info), MsgResult::Cancel);
    EXPECT_EQ(title, Q("確認"));
    EXPECT_EQ(lines, 2);
}

}  // namespace
}  // namespace ruvato::widgets
