/*
 * Google Test cases for TxAnimeProgressDialog, shown over the fixture's main window or with no
 * owner. They check that Show disables the owner and Close re-enables it, that repeated Show and
 * Close calls are harmless, and that OnShow and OnClose fire once per round. Other cases check
 * that the indicator advances while events are pumped, that the cancel flag survives Close and is
 * reset by Show, and that the window system cannot close the dialog. The rest cover an owner that
 * was already disabled, destruction of the component or owner while shown, and the label layouts.
 */
#include "widgets/anime_progress_dialog.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "widgets/tests/widget_test_support.h"

namespace ruvato::widgets {
namespace {

using testing::PumpUntil;
using testing::ShowActive;

// Builds a QString from a UTF-8 literal such as the Japanese texts below.
QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The creation run's settings: caption, text, animation file, no cancel button.
void SetUpAsCreationRun(TxAnimeProgressDialog& dialog) {
    dialog.SetCaption(Q("連動データの作成中"));
    dialog.SetInfoLabel(Q("連動データの作成中です…"));
    // Setting an animation file makes HasAnimation true, so Show creates an indicator.
    dialog.SetAviFile(QStringLiteral("/opt/ruvato/progress.avi"));
    dialog.SetCancelBtnShow(false);
}

class ProgressDialogTest : public ::testing::Test {
  protected:
    // A shown, active main window holding one button, so Show can be given a child widget and must
    // resolve its top-level window.
    void SetUp() override {
        main_.resize(500, 400);
        auto* layout = new QVBoxLayout(&main_);
        button_ = new QPushButton(Q("次へ(&N) >"), &main_);
        layout->addWidget(button_);
        ShowActive(main_);
    }

    QWidget main_;
    QPushButton* button_ = nullptr;
};

TEST_F(ProgressDialogTest, ShowDisablesTheOwnerWindowAndCloseEnablesItAgain) {
    TxAnimeProgressDialog dialog;
    SetUpAsCreationRun(dialog);
    int shows = 0;
    int closes = 0;
    QObject::connect(&dialog, &TxAnimeProgressDialog::OnShow, [&] { ++shows; });
    QObject::connect(&dialog, &TxAnimeProgressDialog::OnClose, [&] { ++closes; });

    // Three rounds check that the dialog can be shown again after each Close and that each counter
    // grows by exactly one per round.
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        dialog.Show(button_);  // any widget of the window: its window is the parent
        QWidget* window = dialog.Handle();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(dialog.IsShown());
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->isWindow());
        // The dialog is not modal. Instead the owner is disabled, which also disables its child
        // button, while the dialog's own window stays enabled.
        EXPECT_FALSE(window->isModal());
        EXPECT_EQ(dialog.ParentHandle(), &main_);
        EXPECT_FALSE(main_.isEnabled());
        EXPECT_FALSE(button_->isEnabled());
        EXPECT_TRUE(window->isEnabled());
        EXPECT_EQ(window->windowTitle(), Q("連動データの作成中"));
        ASSERT_NE(dialog.Label(), nullptr);
        EXPECT_EQ(dialog.Label()->text(), Q("連動データの作成中です…"));
        EXPECT_EQ(dialog.CancelButton(), nullptr);
        ASSERT_NE(dialog.Indicator(), nullptr);
        EXPECT_TRUE(dialog.Indicator()->IsRunning());
        EXPECT_TRUE(dialog.AnimeActive());
        // Centred over the owner's window.
        EXPECT_LE(
            std::abs(window->frameGeometry().center().x() - main_.frameGeometry().center().x()), 2);
        EXPECT_EQ(shows, round);

        // Showing again while shown changes nothing.
        dialog.Show(button_);
        EXPECT_EQ(dialog.Handle(), window);
        EXPECT_EQ(shows, round);

        // The QPointer becomes null when the window object is actually deleted, which happens only
        // after Close returns.
        QPointer<QWidget> gone(window);
        dialog.Close();
        EXPECT_EQ(closes, round);
        EXPECT_FALSE(dialog.IsShown());
        EXPECT_EQ(dialog.Handle(), nullptr);
        EXPECT_EQ(dialog.ParentHandle(), nullptr);
        EXPECT_TRUE(main_.isEnabled());
        EXPECT_TRUE(button_->isEnabled());
        // The window goes once deferred deletions run.
        EXPECT_TRUE(QTest::qWaitFor([&] { return gone == nullptr; }));
        // A second Close is harmless.
        dialog.Close();
        EXPECT_EQ(closes, round);
    }
}

TEST_F(ProgressDialogTest, IndicatorMovesWhileALongCallLetsEventsRun) {
    TxAnimeProgressDialog dialog;
    SetUpAsCreationRun(dialog);
    dialog.Show(&main_);
    TxActivityIndicator* indicator = dialog.Indicator();
    ASSERT_NE(indicator, nullptr);
    // The grabbed images confirm that the indicator is actually repainted, not only that its
    // counters change.
    const QImage before = indicator->grab().toImage();
    const long long start = indicator->Steps();
    const int startFrame = indicator->Frame();
    // A long call on this thread that lets pending events run in its wait
    // loop, as the database services and the backup tool do.
    EXPECT_TRUE(PumpUntil([&] { return indicator->Steps() >= start + 3; }));
    EXPECT_NE(indicator->Frame(), startFrame);
    const QImage after = indicator->grab().toImage();
    EXPECT_NE(before, after);

    dialog.SetAnimeActive(false);
    EXPECT_FALSE(indicator->IsRunning());
    const long long stopped = indicator->Steps();
    // Three intervals with no new step show that the timer really stopped.
    QTest::qWait(3 * TxActivityIndicator::kIntervalMs);
    EXPECT_EQ(indicator->Steps(), stopped);
    dialog.SetAnimeActive(true);
    EXPECT_TRUE(indicator->IsRunning());
    dialog.Close();
}

// With neither SetAviFile nor SetCommonAvi, HasAnimation is false, Show creates no indicator, and
// SetAnimeActive(true) does nothing. A common animation set afterwards takes effect at the next
// Show.
TEST_F(ProgressDialogTest, WithoutAnAnimationOnlyTheTextShows) {
    TxAnimeProgressDialog dialog;
    dialog.SetCaption(Q("接続中"));
    dialog.SetInfoLabel(Q("会計データに接続中です…"));
    dialog.SetCancelBtnShow(false);
    EXPECT_FALSE(dialog.HasAnimation());
    dialog.Show(&main_);
    EXPECT_EQ(dialog.Indicator(), nullptr);
    EXPECT_FALSE(dialog.AnimeActive());
    ASSERT_NE(dialog.Label(), nullptr);
    EXPECT_TRUE(dialog.Label()->isVisible());
    dialog.SetAnimeActive(true);  // nothing to start
    dialog.Close();

    dialog.SetCommonAvi(TxAnimeProgressDialog::CommonAvi::aviCopyFiles);
    EXPECT_TRUE(dialog.HasAnimation());
    dialog.Show(&main_);
    EXPECT_NE(dialog.Indicator(), nullptr);
    dialog.Close();
}

TEST_F(ProgressDialogTest, TextChangesWhileShownAndCancelButtonMarksTheDialog) {
    TxAnimeProgressDialog dialog;
    dialog.SetCaption(Q("更新中"));
    dialog.SetInfoLabel(Q("データリストの更新中…"));
    // The cancel button is shown by default.
    EXPECT_TRUE(dialog.CancelBtnShow());
    dialog.Show(&main_);
    ASSERT_NE(dialog.CancelButton(), nullptr);
    EXPECT_EQ(dialog.CancelButton()->text(), Q("キャンセル"));
    EXPECT_TRUE(dialog.CancelButton()->isEnabled());
    dialog.SetInfoLabel(Q("データリスト（5行目）の更新中…"));
    EXPECT_EQ(dialog.Label()->text(), Q("データリスト（5行目）の更新中…"));
    dialog.SetCaption(Q("更新中２"));
    EXPECT_EQ(dialog.Handle()->windowTitle(), Q("更新中２"));

    EXPECT_FALSE(dialog.Cancelled());
    // A click only sets the flag and leaves the dialog open. The flag survives Close and is
    // cleared by the next Show.
    QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog.Cancelled());
    EXPECT_TRUE(dialog.IsShown());  // the caller decides when to stop
    dialog.Close();
    EXPECT_TRUE(dialog.Cancelled());
    dialog.Show(&main_);
    EXPECT_FALSE(dialog.Cancelled());
    dialog.Close();
}

TEST_F(ProgressDialogTest, WindowSystemCannotCloseIt) {
    TxAnimeProgressDialog dialog;
    SetUpAsCreationRun(dialog);
    dialog.Show(&main_);
    QWidget* window = dialog.Handle();
    // close() returns false because the dialog refuses the close event, and the frame offers no
    // close button.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    dialog.Close();
    EXPECT_TRUE(main_.isEnabled());
}

TEST_F(ProgressDialogTest, OwnerThatWasAlreadyDisabledStaysDisabled) {
    TxAnimeProgressDialog dialog;
    SetUpAsCreationRun(dialog);
    // The owner is disabled before Show, so Close must restore that state rather than enable the
    // owner.
    main_.setEnabled(false);
    dialog.Show(&main_);
    EXPECT_TRUE(dialog.Handle()->isEnabled());
    dialog.Close();
    EXPECT_FALSE(main_.isEnabled());
    main_.setEnabled(true);
}

// Destroying the component while it is shown re-enables the owner but emits no OnClose, so closes
// stays 0.
TEST_F(ProgressDialogTest, DestroyingTheComponentWhileShownEnablesTheOwner) {
    int closes = 0;
    {
        TxAnimeProgressDialog dialog;
        SetUpAsCreationRun(dialog);
        QObject::connect(&dialog, &TxAnimeProgressDialog::OnClose, [&] { ++closes; });
        dialog.Show(&main_);
        EXPECT_FALSE(main_.isEnabled());
    }
    EXPECT_TRUE(main_.isEnabled());
    EXPECT_EQ(closes, 0);
}

// The dialog window is a child of the owner and is deleted with it. Handle then reads null, Close
// still works, and a later Show with no owner succeeds.
TEST(ProgressDialogOwnerTest, OwnerDestroyedWhileShown) {
    TxAnimeProgressDialog dialog;
    SetUpAsCreationRun(dialog);
    auto owner = std::make_unique<QWidget>();
    owner->show();
    dialog.Show(owner.get());
    EXPECT_NE(dialog.Handle(), nullptr);
    owner.reset();  // takes its child window with it
    EXPECT_EQ(dialog.Handle(), nullptr);
    dialog.Close();
    EXPECT_FALSE(dialog.IsShown());
    // Usable again afterwards.
    dialog.Show(nullptr);
    EXPECT_NE(dialog.Handle(), nullptr);
    dialog.Close();
}

// With no owner the window has no parent and is kept on top of other windows.
TEST(ProgressDialogOwnerTest, WithoutOwnerTheWindowIsTopmost) {
    TxAnimeProgressDialog dialog;
    SetUpAsCreationRun(dialog);
    dialog.Show(nullptr);
    QWidget* window = dialog.Handle();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(dialog.ParentHandle(), nullptr);
    EXPECT_EQ(window->parentWidget(), nullptr);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->isVisible());
    dialog.Close();
    EXPECT_EQ(dialog.Handle(), nullptr);
}

// xlpBottom puts the label below the indicator and the cancel button below the label; xlpRight
// puts the label to the right of the indicator. Each new position applies from the next Show.
TEST(ProgressDialogOwnerTest, LabelUnderTheAnimation) {
    TxAnimeProgressDialog dialog;
    SetUpAsCreationRun(dialog);
    dialog.SetLabelPosition(TxAnimeProgressDialog::LabelPosition::xlpBottom);
    dialog.SetCancelBtnShow(true);
    dialog.Show(nullptr);
    ASSERT_NE(dialog.Indicator(), nullptr);
    EXPECT_GE(dialog.Label()->geometry().top(), dialog.Indicator()->geometry().bottom());
    EXPECT_GE(dialog.CancelButton()->geometry().top(), dialog.Label()->geometry().top());
    dialog.Close();

    dialog.SetLabelPosition(TxAnimeProgressDialog::LabelPosition::xlpRight);
    dialog.Show(nullptr);
    EXPECT_GT(dialog.Label()->geometry().left(), dialog.Indicator()->geometry().right());
    dialog.Close();
}

}  // namespace
}  // namespace ruvato::widgets
