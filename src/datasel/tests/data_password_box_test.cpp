// The data password dialog as the wizard's prompt: a dataset with a data
// password opens after the right entry, with the retry message in red, and
// stays closed when the user cancels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "catalogue/com_data_sentaku.h"
#include "catalogue_test_support.h"
#include "data/data_run.h"
#include "data/reg_value.h"
#include "datasel/data_password_box.h"
#include "datasel/open_dataset.h"
#include "widgets/tests/tab_walk.h"
#include "widgets/tests/widget_test_support.h"

namespace ruvato::datasel {
namespace {

using widgets::testing::WhenModal;

// What one showing of the dialog held, and the entry typed into it.
struct Shown {
    std::string title;
    std::string message;
    bool red = false;
    int maxLength = 0;
    bool masked = false;
};

class DataPasswordBoxTest : public test::CatalogueTest {
  protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        // The prompt ruvato-rendo fills its run with.
        run_->Data.Hooks.PasswordPrompt = AskDataPassword;
        run_->Data.Hooks.UsageRecorder = &recorder_;
        AddDataset(Desc(2, "株式会社二葉", "002"));
        ASSERT_TRUE(data::DM().fnAccDatConnected("", SlotPath(2), 0));
        data::TRegValue v;
        v.text = data::ScrambleDataPassword("abc123");
        data::DM().Settings().WriteAccReg("基本設定", "データパスワードV2", data::kRegText, v);
        data::DM().AccDatDisconnect(SlotPath(2), 0, 0);
    }

    // Answers the next dialog with `entry` (OK) or cancels it (nullptr).
    void Answer(const char* entry) {
        WhenModal([this, entry](QWidget* w) {
            Shown s;
            s.title = w->windowTitle().toStdString();
            auto* message = w->findChild<QLabel*>("lblMessage");
            auto* field = w->findChild<QLineEdit*>("edtPassword");
            ASSERT_NE(message, nullptr);
            ASSERT_NE(field, nullptr);
            s.message = message->text().toStdString();
            s.red = message->styleSheet().contains("red");
            s.maxLength = field->maxLength();
            s.masked = field->echoMode() == QLineEdit::Password;
            shown_.push_back(s);
            if (entry == nullptr) {
                w->findChild<QPushButton*>("btnCancel")->click();
                return;
            }
            field->setText(QString::fromUtf8(entry));
            w->findChild<QPushButton*>("btnOK")->click();
            // The next attempt's dialog, if any, is answered by the next call.
            if (!answers_.empty()) {
                const char* next = answers_.front();
                answers_.erase(answers_.begin());
                Answer(next);
            }
        });
    }

    TDatasetUsageRecorder recorder_;
    std::vector<const char*> answers_;
    std::vector<Shown> shown_;
};

TEST_F(DataPasswordBoxTest, TheRightEntryOnTheSecondAttemptOpens) {
    answers_ = {"abc123"};
    Answer("nope");
    TDatasetOpener opener(data::DM());
    EXPECT_TRUE(opener.Open("", SlotPath(2)).Opened()) << ::testing::PrintToString(Texts());
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[0].title, "パスワードの確認");
    EXPECT_EQ(shown_[0].message, "パスワードを入力して下さい。");
    EXPECT_FALSE(shown_[0].red);
    EXPECT_EQ(shown_[0].maxLength, 8);
    EXPECT_TRUE(shown_[0].masked);
    EXPECT_EQ(shown_[1].message, "正しいパスワードを入力して下さい。");
    EXPECT_TRUE(shown_[1].red);
    opener.Release(SlotPath(2), false);
}

TEST_F(DataPasswordBoxTest, CancelRefusesTheDataset) {
    Answer(nullptr);
    TDatasetOpener opener(data::DM());
    EXPECT_FALSE(opener.Open("", SlotPath(2)).Opened());
    EXPECT_EQ(shown_.size(), 1u);
    EXPECT_FALSE(data::DM().IBDatabaseDAT().Connected());
}

// Tab visits the field, the check box and both buttons, each shown with the focus.
TEST_F(DataPasswordBoxTest, TabVisitsEveryControlAndShowsIt) {
    data::TPasswordPromptText text;
    text.Message = data::kPasswordMessageFirst;
    TDataPasswordBox box(text);
    widgets::testing::ShowActive(box);
    EXPECT_EQ(widgets::testing::SortedNames(widgets::testing::WalkTabStops(box)),
              (std::vector<std::string>{"btnCancel", "btnOK", "chkUnmasked", "edtPassword"}));
}

// What the keyboard can put into the field: letters and digits only (a space,
// a sign or a full-width character is not taken), never through the input
// method, shown in the clear while "伏字にせず入力" is checked.
TEST_F(DataPasswordBoxTest, TheFieldTakesLettersAndDigitsAndShowsThemOnRequest) {
    data::TPasswordPromptText text;
    text.Message = data::kPasswordMessageFirst;
    TDataPasswordBox box(text);
    auto* field = box.findChild<QLineEdit*>("edtPassword");
    auto* unmasked = box.findChild<QCheckBox*>("chkUnmasked");
    auto* hint = box.findChild<QLabel*>("lblHint");
    ASSERT_NE(field, nullptr);
    ASSERT_NE(unmasked, nullptr);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(unmasked->text().toStdString(), "伏字にせず入力");
    EXPECT_FALSE(unmasked->isChecked());
    EXPECT_EQ(hint->text().toStdString(),
              "パスワード(英数字8文字以内)を入力し、[OK]ボタンを押して下さい。3回続けて失敗すると"
              "「データ選択」画面に戻ります。");

    // Typed key by key; a full-width character comes as the text of a key event.
    for (const QChar c : QString::fromUtf8("aB 3-x？９Zq1w2")) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(field, c.toLatin1());
        } else {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &press);
        }
    }
    EXPECT_EQ(field->text().toStdString(), "aB3xZq1w");  // at most 8
    EXPECT_FALSE(field->testAttribute(Qt::WA_InputMethodEnabled));

    unmasked->click();
    EXPECT_EQ(field->echoMode(), QLineEdit::Normal);
    EXPECT_FALSE(field->testAttribute(Qt::WA_InputMethodEnabled));
    unmasked->click();
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_EQ(box.TakeEntry(), "aB3xZq1w");
}

}  // namespace
}  // namespace ruvato::datasel
