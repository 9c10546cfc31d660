// Writes pictures of the widgets with Japanese text for review. Runs only when
// RUVATO_SCREENSHOT_DIR names a folder; normal test runs skip it.
// scripts/screenshots.sh runs it on a virtual X display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QVBoxLayout>
#include <cstdlib>

#include "widgets/anime_progress_dialog.h"
#include "widgets/message_box2.h"
#include "widgets/qt_message_sink.h"
#include "widgets/tests/widget_test_support.h"
#include "wizard/kikan_panel16.h"

namespace ruvato::wizard {
using namespace ruvato::widgets;
namespace {

using widgets::testing::Date;
using widgets::testing::WhenModal;

// Converts a UTF-8 literal to QString so that the Japanese text reaches the Qt widgets unchanged.
QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Returns whether the picture was written, so each capture below is checked with EXPECT_TRUE.
bool Save(QWidget& window, const QString& dir, const char* name) {
    return widgets::testing::SaveWindowPicture(window, dir, name);
}

TEST(Screenshots, WriteReviewPictures) {
    // A missing variable and an empty one both skip the test, so an empty value never becomes the
    // current folder.
    const char* dirEnv = std::getenv("RUVATO_SCREENSHOT_DIR");
    if (dirEnv == nullptr || *dirEnv == '\0')
        GTEST_SKIP() << "RUVATO_SCREENSHOT_DIR not set";
    // Environment bytes are in the local 8-bit encoding, so they are decoded that way rather than
    // as UTF-8.
    const QString dir = QString::fromLocal8Bit(dirEnv);
    // mkpath creates any missing parent folders and also succeeds when the folder exists. ASSERT
    // stops here because no picture could be written otherwise.
    ASSERT_TRUE(QDir().mkpath(dir));

    {
        // A confirmation box with three lines and no caption set.
        TMessage2InfoRec info;
        info.kind = platform::MsgKind::Confirmation;
        info.Add("このプログラムで処理できるデータバージョンに達していません。")
            .Add("データバージョン:16.0.0以降のデータを選択して下さい。")
            .Add("データ選択画面を開き、別のデータを選択しますか？");
        TMessageBox2 box(info);
        box.show();
        // The short wait lets the event loop lay out and paint the box before it is captured.
        QTest::qWait(50);
        EXPECT_TRUE(Save(box, dir, "message-box.png"));
    }
    {
        TMessage2InfoRec info;
        info.kind = platform::MsgKind::Information;
        info.caption = "選択データの状態";
        // Empty Add calls give the blank lines between the sections. The last line uses clRed and
        // contains a \r inside one entry.
        info.Add("【データフォルダ】")
            .Add("　/srv/ruvato/data/0001_株式会社ルヴァト商事")
            .Add("")
            .Add("【オペレータ】")
            .Add("　12")
            .Add("")
            .Add("【オペレータ名】")
            .Add("　山田 太郎")
            .Add(
                "このデータは使用中のため処理が行えません。\r前回、異常終了した場合は情報ボタンを"
                "押してデータの状態を回復して下さい。",
                clRed);
        TMessageBox2 box(info);
        box.show();
        QTest::qWait(50);
        EXPECT_TRUE(Save(box, dir, "message-box-state.png"));
    }
    {
        QtMessageSink sink;
        // The callback is registered before Show because Show opens the box modally and does not
        // return while it is up. The Escape key click ends the box, so Show can return.
        WhenModal([&](QWidget* w) {
            QTest::qWait(50);
            EXPECT_TRUE(Save(*w, dir, "message-sink.png"));
            QTest::keyClick(w, Qt::Key_Escape);
        });
        sink.Show(platform::MsgKind::Error,
                  "このアプリケーションはインストールされている「マーロ財務」のバージョンに対応して"
                  "いません。\rバージョン:16.0.0以降をインストールしてください。\r\r"
                  "アプリケーションを強制終了します。",
                  platform::MsgButtons::OkCancel);
    }
    {
        // The progress dialog is shown against this window, so it needs to be visible first.
        QWidget main;
        main.resize(520, 300);
        main.setWindowTitle(
            Q("グループ通算のルヴァト（令和04年度版 以降） from マーロ財務（減価償却）"));
        main.show();
        TxAnimeProgressDialog dialog;
        dialog.SetCaption(Q("連動データの作成中"));
        dialog.SetInfoLabel(Q("連動データの作成中です…"));
        dialog.SetAviFile(QStringLiteral("progress.avi"));
        dialog.SetCancelBtnShow(false);
        dialog.Show(&main);
        // Waiting four indicator intervals lets the animation advance several frames before the
        // capture. With the cancel button shown below, only two intervals are waited.
        QTest::qWait(4 * TxActivityIndicator::kIntervalMs);
        EXPECT_TRUE(Save(*dialog.Handle(), dir, "progress-dialog.png"));
        // The same dialog object is closed and shown again with new texts and the cancel button
        // on, giving a second picture.
        dialog.Close();

        dialog.SetCaption(Q("更新中"));
        dialog.SetInfoLabel(Q("データリスト（5行目）の更新中…"));
        dialog.SetCancelBtnShow(true);
        dialog.Show(&main);
        QTest::qWait(2 * TxActivityIndicator::kIntervalMs);
        EXPECT_TRUE(Save(*dialog.Handle(), dir, "progress-dialog-cancel.png"));
        dialog.Close();
    }
    {
        // One group box per Row is stacked in a vertical layout. Every widget is created with a
        // parent, so the page deletes them when it goes out of scope.
        QWidget page;
        page.setWindowTitle(Q("計算対象期間"));
        auto* layout = new QVBoxLayout(&page);
        // Each field feeds the panel setters in the loop. The rows use a closing day of 99 for the
        // month-end labels and 20 for the 20th-day label.
        struct Row {
            const char* label;
            int closingDay;
            util::TDateTime start, end, data;
            int stno, edno;
            bool kakutei;
        };
        const Row rows[] = {
            {"4月～3月 月末締め（通期選択）", 99, Date(2024, 4, 1), Date(2025, 3, 31),
             Date(2024, 4, 1), 0, 15, false},
            {"4月～3月 上期選択", 99, Date(2024, 4, 1), Date(2025, 3, 31), Date(2024, 4, 1), 0, 7,
             false},
            {"7月からデータ開始", 99, Date(2024, 4, 1), Date(2025, 3, 31), Date(2024, 7, 1), 4, 15,
             false},
            {"6ヶ月決算（4月～9月）", 99, Date(2024, 4, 1), Date(2024, 9, 30), Date(2024, 4, 1), 0,
             7, false},
            {"20日締め 4月25日開始", 20, Date(2024, 4, 25), Date(2025, 4, 20), Date(2024, 4, 25), 4,
             10, false},
            {"確定月の表示（7ヶ月目まで確定）", 99, Date(2024, 4, 1), Date(2025, 3, 31),
             Date(2024, 4, 1), 12, 14, true},
        };
        for (const Row& r : rows) {
            auto* box = new QGroupBox(Q(r.label), &page);
            auto* inner = new QVBoxLayout(box);
            auto* panel = new TxKikanPanel16(box);
            panel->SetPeriod(r.closingDay, r.start, r.end, r.data);
            panel->SetStno(r.stno);
            panel->SetEdno(r.edno);
            // Only the last row sets a month number of 8 and then turns the mode on.
            if (r.kakutei) {
                panel->SetKakuteiMNo(8);
                panel->SetKakuteiMode(true);
            }
            // Sizing to sizeHint keeps each panel at its natural size inside its box.
            panel->resize(panel->sizeHint());
            inner->addWidget(panel);
            layout->addWidget(box);
        }
        page.show();
        QTest::qWait(50);
        EXPECT_TRUE(Save(page, dir, "period-panel.png"));
    }
}

}  // namespace
}  // namespace ruvato::wizard
