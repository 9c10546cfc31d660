/*
 * Drives TxKikanPanel16, a strip of sixteen period cells, through its setters and through real
 * mouse and key events. A table of SetPeriod cases checks the cell texts, the enabled cells and
 * the selection it lays out. Further tests check the stored cell numbers, the defaults of a fresh
 * panel, the half-to-even cell width, the clamping of Edno, the settlement cell and the colours.
 * PanelInWindowTest places the panel between two line edits, so that focus moves can be seen and
 * OnMouseUp and OnDblClick can be counted.
 */
#include "wizard/kikan_panel16.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <string>
#include <vector>

#include "widgets/tests/widget_test_support.h"

namespace ruvato::wizard {
using namespace ruvato::widgets;
namespace {

using widgets::testing::Date;
using widgets::testing::ShowActive;

// Counts the beeps of invalid closing days instead of sounding them.
class Panel final : public TxKikanPanel16 {
  public:
    using TxKikanPanel16::TxKikanPanel16;
    // Reset before the call under test, so that only that call's beeps count.
    int beeps = 0;

  protected:
    // Counts an invalid closing day instead of sounding it, so tests can assert on it.
    void Beep() override { ++beeps; }
};

// The sixteen cell texts joined by commas; a blank cell leaves an empty field, as in
// "7,8,9,決,,,,".
std::string Texts(const TxKikanPanel16& p) {
    std::string out;
    for (int k = 0; k < TxKikanPanel16::kCellCount; ++k) {
        if (k > 0)
            out += ',';
        out += p.CellText(k).toStdString();
    }
    return out;
}

// "1" for an enabled cell, "0" for a disabled one.
std::string Enabled(const TxKikanPanel16& p) {
    std::string out;
    for (int k = 0; k < TxKikanPanel16::kCellCount; ++k)
        out += p.CellEnabled(k) ? '1' : '0';
    return out;
}

// The number each cell stores, -1 for cells past the year.
std::vector<int> Numbers(const TxKikanPanel16& p) {
    std::vector<int> out;
    for (int k = 0; k < TxKikanPanel16::kCellCount; ++k)
        out.push_back(p.CellNumber(k));
    return out;
}

// Month cells come in groups of three, with "・" at cells 3, 7 and 11 and "決" for the year-end
// settlement in the cell after the last month. Cells past the year are blank and disabled, and
// cells before the data start are disabled. After SetPeriod the anchor equals Stno and the current
// cell equals Edno; with KikanMove off, Edno falls back onto Stno.
TEST(KikanPanel16Test, SetPeriodLaysOutTheYear) {
    struct Case {
        const char* name;
        int closingDay;
        util::TDateTime start, end, dataStart;
        bool kessan;
        bool kikanMove;
        const char* texts;
        const char* enabled;
        int lastNo, lastSelectable, firstData, stno, edno;
        bool beeps;
    };
    // Closing day 99 is month end. With closing day 20, a year starting on the 25th opens on the
    // next month's cell, while one starting on the 21st opens on its own month. Closing days 0 and
    // 29 beep and fill every month cell with the start month, yet ClosingDay still reports them.
    // An end past twelve closing months, or before the start, gives a full year.
    const Case cases[] = {
        {"April to March, month end", 99, Date(2024, 4, 1), Date(2025, 3, 31), Date(2024, 4, 1),
         true, true, "4,5,6,・,7,8,9,・,10,11,12,・,1,2,3,決", "1111111111111111", 15, 15, 0, 0, 15,
         false},
        {"calendar year, KikanMove off", 99, Date(2024, 1, 1), Date(2024, 12, 31), Date(2024, 1, 1),
         true, false, "1,2,3,・,4,5,6,・,7,8,9,・,10,11,12,決", "1111111111111111", 15, 15, 0, 0, 0,
         false},
        {"six-month year", 99, Date(2024, 4, 1), Date(2024, 9, 30), Date(2024, 4, 1), true, true,
         "4,5,6,・,7,8,9,決,,,,,,,,", "1111111100000000", 7, 7, 0, 0, 7, false},
        {"five-month year ends on a month cell", 99, Date(2024, 4, 1), Date(2024, 8, 31),
         Date(2024, 4, 1), true, true, "4,5,6,・,7,8,決,,,,,,,,,", "1111111000000000", 6, 6, 0, 0,
         6, false},
        {"data from the fourth month", 99, Date(2024, 4, 1), Date(2025, 3, 31), Date(2024, 7, 1),
         true, true, "4,5,6,・,7,8,9,・,10,11,12,・,1,2,3,決", "0000111111111111", 15, 15, 4, 4, 15,
         false},
        {"data from the seventh month, KikanMove off", 99, Date(2024, 4, 1), Date(2025, 3, 31),
         Date(2024, 10, 15), true, false, "4,5,6,・,7,8,9,・,10,11,12,・,1,2,3,決",
         "0000000011111111", 15, 15, 8, 8, 8, false},
        {"closing day 20, start on the 25th", 20, Date(2024, 4, 25), Date(2025, 4, 20),
         Date(2024, 4, 25), true, true, "5,6,7,・,8,9,10,・,11,12,1,・,2,3,4,決",
         "1111111111111111", 15, 15, 0, 0, 15, false},
        {"closing day 20, start on the 21st", 20, Date(2024, 3, 21), Date(2025, 3, 20),
         Date(2024, 3, 21), true, true, "4,5,6,・,7,8,9,・,10,11,12,・,1,2,3,決",
         "1111111111111111", 15, 15, 0, 0, 15, false},
        {"closing day 99 from mid-month", 99, Date(2024, 1, 16), Date(2024, 12, 31),
         Date(2024, 1, 16), true, true, "1,2,3,・,4,5,6,・,7,8,9,・,10,11,12,決",
         "1111111111111111", 15, 15, 0, 0, 15, false},
        {"closing day 0 beeps and keeps the start month", 0, Date(2024, 4, 1), Date(2025, 3, 31),
         Date(2024, 4, 1), true, true, "4,4,4,・,4,4,4,・,4,4,4,・,4,4,4,決", "1111111111111111",
         15, 15, 0, 0, 15, true},
        {"closing day 29 is invalid", 29, Date(2024, 4, 1), Date(2025, 3, 31), Date(2024, 4, 1),
         true, true, "4,4,4,・,4,4,4,・,4,4,4,・,4,4,4,決", "1111111111111111", 15, 15, 0, 0, 15,
         true},
        {"without year-end settlement", 99, Date(2024, 4, 1), Date(2025, 3, 31), Date(2024, 4, 1),
         false, true, "4,5,6,・,7,8,9,・,10,11,12,・,1,2,3,", "1111111111111110", 15, 14, 0, 0, 14,
         false},
        {"six months without settlement", 99, Date(2024, 4, 1), Date(2024, 9, 30), Date(2024, 4, 1),
         false, true, "4,5,6,・,7,8,9,,,,,,,,,", "1111111000000000", 7, 6, 0, 0, 6, false},
        {"more than twelve closing months is a full year", 20, Date(2024, 4, 25), Date(2025, 4, 24),
         Date(2024, 4, 25), true, true, "5,6,7,・,8,9,10,・,11,12,1,・,2,3,4,決",
         "1111111111111111", 15, 15, 0, 0, 15, false},
        {"end before start is a full year", 99, Date(2024, 4, 1), Date(2024, 3, 31),
         Date(2024, 4, 1), true, true, "4,5,6,・,7,8,9,・,10,11,12,・,1,2,3,決", "1111111111111111",
         15, 15, 0, 0, 15, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Panel per case, so no earlier period or selection carries over.
        Panel p;
        // KESSAN and KikanMove are set before SetPeriod, which lays out the settlement cell and
        // the selection with them.
        p.SetKESSAN(c.kessan);
        p.SetKikanMove(c.kikanMove);
        p.beeps = 0;
        p.SetPeriod(c.closingDay, c.start, c.end, c.dataStart);
        EXPECT_EQ(Texts(p), c.texts);
        EXPECT_EQ(Enabled(p), c.enabled);
        EXPECT_EQ(p.LastNo(), c.lastNo);
        EXPECT_EQ(p.LastSelectableCell(), c.lastSelectable);
        EXPECT_EQ(p.FirstDataCell(), c.firstData);
        EXPECT_EQ(p.Stno(), c.stno);
        EXPECT_EQ(p.Edno(), c.edno);
        EXPECT_EQ(p.AnchorCell(), c.stno);
        EXPECT_EQ(p.CurrentCell(), c.edno);
        EXPECT_EQ(p.beeps > 0, c.beeps);
        EXPECT_EQ(p.ClosingDay(), c.closingDay);
        EXPECT_EQ(p.FiscalStart(), c.start);
    }
}

// In a full year cell k stores k. StMonthNo and EdMonthNo are the numbers stored in the cells at
// Stno and Edno.
TEST(KikanPanel16Test, StoredCellNumbers) {
    Panel p;
    p.SetPeriod(99, Date(2024, 4, 1), Date(2025, 3, 31), Date(2024, 4, 1));
    std::vector<int> full;
    for (int k = 0; k < 16; ++k)
        full.push_back(k);
    EXPECT_EQ(Numbers(p), full);
    EXPECT_EQ(p.StMonthNo(), 0);
    EXPECT_EQ(p.EdMonthNo(), 15);

    // A short year: the year-end settlement cell reports 15, cells after it -1.
    p.SetPeriod(99, Date(2024, 4, 1), Date(2024, 9, 30), Date(2024, 4, 1));
    // In the six-month year the settlement cell 7 stores 15, so EdMonthNo stays 15 although Edno
    // is 7.
    EXPECT_EQ(Numbers(p),
              (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 15, -1, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(p.EdMonthNo(), 15);
    p.SetStno(10);
    // Cell 10 lies past the short year and stores -1; an Stno outside the cells also yields -1.
    EXPECT_EQ(p.StMonthNo(), -1);
    p.SetStno(-1);
    EXPECT_EQ(p.StMonthNo(), -1);
}

// Without SetPeriod the panel shows the current calendar year with month-end closing and the whole
// year selected.
TEST(KikanPanel16Test, FreshPanelShowsTheCalendarYear) {
    Panel p;
    EXPECT_EQ(Texts(p), "1,2,3,・,4,5,6,・,7,8,9,・,10,11,12,決");
    EXPECT_EQ(p.ClosingDay(), 99);
    EXPECT_EQ(p.FiscalStart(), Date(QDate::currentDate().year(), 1, 1));
    EXPECT_EQ(p.FiscalEnd(), Date(QDate::currentDate().year(), 12, 31));
    EXPECT_EQ(p.Stno(), 0);
    EXPECT_EQ(p.Edno(), 15);
    EXPECT_TRUE(p.KikanMove());
    EXPECT_TRUE(p.KESSAN());
    EXPECT_EQ(p.focusPolicy(), Qt::StrongFocus);
    // 242 wide at creation: cells of (242 - 8) / 16 = 14.625 -> 15 pixels, the
    // panel fitted to 16 * 15 + 8.
    EXPECT_EQ(p.CellWidth(), 15);
    EXPECT_EQ(p.width(), 248);
    EXPECT_EQ(p.height(), 22);
    // Cells start 4 pixels in and 3 down; their height of 16 is the panel's 22 less 6.
    EXPECT_EQ(p.CellRect(0), QRect(4, 3, 15, 16));
    EXPECT_EQ(p.CellRect(15), QRect(4 + 15 * 15, 3, 15, 16));
}

// The cell width is (width - 8) / 16 rounded half to even, and the panel is refitted to 16 cells
// plus 8. For example, 256 gives 15.5 -> 16 and a width of 264; 240 gives 14.5 -> 14 and 232; 272
// gives 16.5 -> 16 and 264; 273 gives 16.5625 -> 17 and 280. A width of 8 leaves zero-wide cells.
TEST(KikanPanel16Test, LayoutRoundsTheCellWidthHalfToEven) {
    struct Case {
        int width;
        int cell;
        int fitted;
    };
    const Case cases[] = {
        {250, 15, 248}, {256, 16, 264}, {264, 16, 264}, {240, 14, 232},
        {272, 16, 264}, {273, 17, 280}, {8, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Panel p;
        p.resize(c.width, 30);
        // The resize event is sent directly, so the layout runs without the panel being shown.
        QResizeEvent e(p.size(), QSize());
        QApplication::sendEvent(&p, &e);
        EXPECT_EQ(p.CellWidth(), c.cell);
        EXPECT_EQ(p.width(), c.fitted);
        // At a height of 30 the cell height is 24, again the height less 6.
        EXPECT_EQ(p.CellRect(3), QRect(4 + 3 * c.cell, 3, c.cell, 24));
    }
}

// Edno is clamped to LastNo: 20 becomes 15 in a full year, and 12 becomes 7 in the six-month one.
TEST(KikanPanel16Test, EdnoNeverAboveLastNo) {
    Panel p;
    p.SetPeriod(99, Date(2024, 4, 1), Date(2025, 3, 31), Date(2024, 4, 1));
    p.SetEdno(20);
    EXPECT_EQ(p.Edno(), 15);
    p.SetPeriod(99, Date(2024, 4, 1), Date(2024, 9, 30), Date(2024, 4, 1));
    p.SetEdno(12);
    EXPECT_EQ(p.Edno(), 7);
    p.SetStno(2);
    p.SetEdno(5);
    EXPECT_EQ(p.Stno(), 2);
    EXPECT_EQ(p.Edno(), 5);
    EXPECT_EQ(p.AnchorCell(), 2);
    EXPECT_EQ(p.CurrentCell(), 5);
    // Turning KikanMove off collapses the range to its start.
    p.SetKikanMove(false);
    EXPECT_EQ(p.Edno(), 2);
    EXPECT_EQ(p.CurrentCell(), 2);
}

// Turning KESSAN off blanks and disables the settlement cell and lowers LastSelectableCell by one,
// while LastNo stays. A second call with the same value changes nothing.
TEST(KikanPanel16Test, KessanSwitchesTheSettlementCell) {
    Panel p;
    p.SetPeriod(99, Date(2024, 4, 1), Date(2025, 3, 31), Date(2024, 4, 1));
    p.SetKESSAN(false);
    EXPECT_EQ(p.LastSelectableCell(), 14);
    EXPECT_EQ(p.LastNo(), 15);
    EXPECT_FALSE(p.CellEnabled(15));
    EXPECT_EQ(p.CellText(15), QString());
    p.SetKESSAN(false);  // no change
    EXPECT_EQ(p.LastSelectableCell(), 14);
    p.SetKESSAN(true);
    EXPECT_EQ(p.LastSelectableCell(), 15);
    EXPECT_TRUE(p.CellEnabled(15));
    EXPECT_EQ(p.CellText(15), QString::fromUtf8("決"));

    // A six-month year: the settlement cell is cell 7.
    p.SetPeriod(99, Date(2024, 4, 1), Date(2024, 9, 30), Date(2024, 4, 1));
    p.SetKESSAN(false);
    EXPECT_EQ(p.LastSelectableCell(), 6);
    EXPECT_FALSE(p.CellEnabled(7));
    EXPECT_EQ(p.LastNo(), 7);
    p.SetKESSAN(true);
    EXPECT_TRUE(p.CellEnabled(7));
    EXPECT_EQ(p.CellText(7), QString::fromUtf8("決"));
}

// Data start in July, so cells 0 to 3 are disabled. The default colours are checked first.
TEST(KikanPanel16Test, ColoursFollowSelectionConfirmedMonthsAndEnabledState) {
    Panel p;
    p.SetPeriod(99, Date(2024, 4, 1), Date(2025, 3, 31), Date(2024, 7, 1));
    const QColor navy(0, 0, 128);
    const QColor white(255, 255, 255);
    const QColor face = p.palette().color(QPalette::Active, QPalette::Button);
    const QColor text = p.palette().color(QPalette::Active, QPalette::WindowText);
    EXPECT_EQ(p.BackColor(), navy);
    EXPECT_EQ(p.FontColor(), white);
    EXPECT_EQ(p.DisabledColor(), QColor(192, 192, 192));
    EXPECT_EQ(p.KakuteiBackColor(), QColor(255, 128, 64));
    EXPECT_EQ(p.KakuteiFontColor(), white);

    p.SetStno(5);
    p.SetEdno(9);
    // The selected cells 5 to 9 take the back and font colours; every other cell takes the
    // palette's button face and window text.
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        const bool inside = k >= 5 && k <= 9;
        EXPECT_EQ(p.CellFillColor(k), inside ? navy : face);
        EXPECT_EQ(p.CellTextColor(k), inside ? white : text);
    }

    // In Kakutei mode, cells before KakuteiMNo take the Kakutei back colour, disabled cells 0 to 3
    // included, but the selection colour wins over it.
    p.SetKakuteiMNo(7);
    p.SetKakuteiMode(true);
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        const bool inside = k >= 5 && k <= 9;
        const QColor fill = inside ? navy : k < 7 ? QColor(255, 128, 64) : face;
        EXPECT_EQ(p.CellFillColor(k), fill);
    }

    // Changed selection colours apply at once; cell 6 lies inside the selection.
    p.SetBackColor(QColor(0, 128, 0));
    p.SetFontColor(QColor(255, 255, 0));
    EXPECT_EQ(p.CellFillColor(6), QColor(0, 128, 0));
    EXPECT_EQ(p.CellTextColor(6), QColor(255, 255, 0));

    // A disabled panel fills the selection light grey and the other cells button face, with all
    // text mid grey. Enabling it again brings the custom colour back.
    p.setEnabled(false);
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        const bool inside = k >= 5 && k <= 9;
        EXPECT_EQ(p.CellFillColor(k), inside ? QColor(192, 192, 192) : face);
        EXPECT_EQ(p.CellTextColor(k), QColor(128, 128, 128));
    }
    p.setEnabled(true);
    EXPECT_EQ(p.CellFillColor(6), QColor(0, 128, 0));
}

// A window with an edit before and after the panel.
class PanelInWindowTest : public ::testing::Test {
  protected:
    // ShowActive makes the window active so that focus changes and key events reach the widgets.
    // The edit before the panel starts with focus.
    void SetUp() override {
        auto* layout = new QHBoxLayout(&window_);
        before_ = new QLineEdit(&window_);
        panel_ = new Panel(&window_);
        after_ = new QLineEdit(&window_);
        layout->addWidget(before_);
        layout->addWidget(panel_);
        layout->addWidget(after_);
        // The range is copied inside the slot, so tests see what was stored when the signal came,
        // not the state after later steps.
        QObject::connect(panel_, &TxKikanPanel16::OnMouseUp, [this] {
            ++mouseUps_;
            atMouseUp_ = {panel_->Stno(), panel_->Edno()};
        });
        QObject::connect(panel_, &TxKikanPanel16::OnDblClick, [this] { ++dblClicks_; });
        ShowActive(window_);
        before_->setFocus();
    }

    // KikanMove is set before SetPeriod for the same reason as in the first test; the period uses
    // month-end closing and an April start.
    void Period(bool kikanMove, util::TDateTime dataStart = Date(2024, 4, 1),
                util::TDateTime end = Date(2025, 3, 31)) {
        panel_->SetKikanMove(kikanMove);
        panel_->SetPeriod(99, Date(2024, 4, 1), end, dataStart);
    }

    // The centre of a cell's rectangle, where presses and moves land.
    QPoint At(int cell) const { return panel_->CellRect(cell).center(); }
    void Press(int cell, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mousePress(panel_, b, Qt::NoModifier, At(cell));
    }
    void Release(int cell, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mouseRelease(panel_, b, Qt::NoModifier, At(cell));
    }
    // A move with the left button held, delivered to the panel as its grab would.
    void DragTo(const QPoint& pos) {
        // A NoButton event with LeftButton among the held buttons is how a move with the button
        // down arrives. sendEvent delivers it to the panel even at a point outside it.
        QMouseEvent e(QEvent::MouseMove, pos, panel_->mapToGlobal(pos), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel_, &e);
    }
    void DragTo(int cell) { DragTo(At(cell)); }

    QWidget window_;
    QLineEdit* before_ = nullptr;
    Panel* panel_ = nullptr;
    QLineEdit* after_ = nullptr;
    int mouseUps_ = 0;
    int dblClicks_ = 0;
    std::pair<int, int> atMouseUp_{-9, -9};
};

TEST_F(PanelInWindowTest, MouseSequences) {
    struct Step {
        enum Kind { Press, Move, Release, RightClick, Between } kind;
        int cell;
    };
    struct Case {
        const char* name;
        bool kikanMove;
        util::TDateTime dataStart;
        util::TDateTime end;
        std::vector<Step> steps;
        int stno, edno, mouseUps;
    };
    const util::TDateTime apr = Date(2024, 4, 1);
    const util::TDateTime mar = Date(2025, 3, 31);
    // A press stores nothing by itself. On release the range is ordered. A move onto a disabled
    // cell or outside the cells keeps the last cell reached. A press on a disabled cell, past the
    // year, with the right button, or in the margin leaves the SetPeriod selection (4 to 15, 0 to
    // 7 or 0 to 15) and raises no OnMouseUp.
    const std::vector<Case> cases = {
        {"click", true, apr, mar, {{Step::Press, 5}, {Step::Release, 5}}, 5, 5, 1},
        {"drag right",
         true,
         apr,
         mar,
         {{Step::Press, 2}, {Step::Move, 4}, {Step::Move, 9}, {Step::Release, 9}},
         2,
         9,
         1},
        {"drag left is ordered",
         true,
         apr,
         mar,
         {{Step::Press, 9}, {Step::Move, 6}, {Step::Move, 2}, {Step::Release, 2}},
         2,
         9,
         1},
        {"drag back over the anchor",
         true,
         apr,
         mar,
         {{Step::Press, 6}, {Step::Move, 10}, {Step::Move, 3}, {Step::Release, 3}},
         3,
         6,
         1},
        {"drag onto a disabled cell keeps the last enabled one",
         true,
         apr,
         Date(2024, 9, 30),
         {{Step::Press, 3}, {Step::Move, 6}, {Step::Move, 12}, {Step::Release, 12}},
         3,
         6,
         1},
        {"drag onto cells before the data",
         true,
         Date(2024, 7, 1),
         mar,
         {{Step::Press, 8}, {Step::Move, 5}, {Step::Move, 1}, {Step::Release, 1}},
         5,
         8,
         1},
        {"drag outside the cells",
         true,
         apr,
         mar,
         {{Step::Press, 4}, {Step::Move, 7}, {Step::Move, -1}, {Step::Release, 7}},
         4,
         7,
         1},
        {"KikanMove off: a drag selects the pressed cell only",
         false,
         apr,
         mar,
         {{Step::Press, 2}, {Step::Move, 9}, {Step::Release, 9}},
         2,
         2,
         1},
        {"press on a disabled cell does nothing",
         true,
         Date(2024, 7, 1),
         mar,
         {{Step::Press, 1}, {Step::Release, 1}},
         4,
         15,
         0},
        {"press after the year does nothing",
         true,
         apr,
         Date(2024, 9, 30),
         {{Step::Press, 12}, {Step::Release, 12}},
         0,
         7,
         0},
        {"right button does nothing", true, apr, mar, {{Step::RightClick, 5}}, 0, 15, 0},
        {"press between cells does nothing", true, apr, mar, {{Step::Between, 0}}, 0, 15, 0},
        {"two clicks",
         true,
         apr,
         mar,
         {{Step::Press, 3}, {Step::Release, 3}, {Step::Press, 11}, {Step::Release, 11}},
         11,
         11,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Focus leaves the panel before each case, so the focus check after a mouse up shows that
        // the press gave the panel focus.
        before_->setFocus();
        Period(c.kikanMove, c.dataStart, c.end);
        mouseUps_ = 0;
        for (const Step& s : c.steps) {
            switch (s.kind) {
                case Step::Press:
                    Press(s.cell);
                    break;
                case Step::Move:
                    // A negative cell means a point 40 pixels past the panel's right edge.
                    DragTo(s.cell < 0 ? QPoint(panel_->width() + 40, 5) : At(s.cell));
                    break;
                case Step::Release:
                    Release(s.cell);
                    break;
                case Step::RightClick:
                    QTest::mouseClick(panel_, Qt::RightButton, Qt::NoModifier, At(s.cell));
                    break;
                case Step::Between:
                    // (1, 1) lies in the margin before cell 0, which begins at x 4 and y 3.
                    QTest::mouseClick(panel_, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
                    break;
            }
        }
        EXPECT_EQ(panel_->Stno(), c.stno);
        EXPECT_EQ(panel_->Edno(), c.edno);
        EXPECT_EQ(mouseUps_, c.mouseUps);
        // Every sequence ends with a release or a click, so no drag may be left open.
        EXPECT_FALSE(panel_->Dragging());
        if (c.mouseUps > 0) {
            EXPECT_EQ(atMouseUp_, std::make_pair(c.stno, c.edno));
            EXPECT_TRUE(panel_->hasFocus());
        }
    }
}

// With 2 to 8 already selected, a press on 12 repaints at once and drops the old range's paint,
// while Stno and Edno change only on release.
TEST_F(PanelInWindowTest, PressPaintsThePressedCellBeforeRelease) {
    Period(true);
    panel_->SetStno(2);
    panel_->SetEdno(8);
    const QColor navy(0, 0, 128);
    Press(12);
    EXPECT_TRUE(panel_->Dragging());
    EXPECT_EQ(panel_->Stno(), 2);  // stored only on release
    EXPECT_EQ(panel_->CellFillColor(12), navy);
    // The old range is no longer painted once the press starts.
    EXPECT_NE(panel_->CellFillColor(5), navy);
    DragTo(14);
    EXPECT_EQ(panel_->CellFillColor(13), navy);
    EXPECT_EQ(panel_->CurrentCell(), 14);
    Release(14);
    EXPECT_EQ(panel_->Stno(), 12);
    EXPECT_EQ(panel_->Edno(), 14);
}

// Once the panel loses focus mid-drag, the move is ignored and the release stores only the pressed
// cell.
TEST_F(PanelInWindowTest, DragNeedsTheFocus) {
    Period(true);
    Press(2);
    ASSERT_TRUE(panel_->hasFocus());
    before_->setFocus();
    DragTo(9);
    EXPECT_EQ(panel_->CurrentCell(), 2);
    Release(9);
    EXPECT_EQ(panel_->Stno(), 2);
    EXPECT_EQ(panel_->Edno(), 2);
}

// KikanMove is off, so the double click selects cell 6 alone.
TEST_F(PanelInWindowTest, DoubleClickSelectsAndRaisesDblClick) {
    Period(false);
    // QTest sends the press and the double click of the second click; the
    // release that ends it comes separately.
    QTest::mouseDClick(panel_, Qt::LeftButton, Qt::NoModifier, At(6));
    QTest::mouseRelease(panel_, Qt::LeftButton, Qt::NoModifier, At(6));
    EXPECT_EQ(dblClicks_, 1);
    EXPECT_EQ(panel_->Stno(), 6);
    EXPECT_EQ(panel_->Edno(), 6);
}

// Arrow keys change Stno and Edno at once, unlike a mouse press, but OnMouseUp waits.
// KeySelectionPending stays true until Enter, which raises the signal once and moves focus to the
// edit after the panel. Plain arrows move a single cell or a whole range, stopping at
// FirstDataCell and LastSelectableCell. Shift extends from the anchor only with KikanMove on.
TEST_F(PanelInWindowTest, KeySequences) {
    struct Key {
        Qt::Key key;
        bool shift;
    };
    struct Case {
        const char* name;
        bool kikanMove;
        util::TDateTime dataStart;
        util::TDateTime end;
        int stno, edno;  // set before the keys
        std::vector<Key> keys;
        int expectStno, expectEdno;
    };
    const util::TDateTime apr = Date(2024, 4, 1);
    const util::TDateTime mar = Date(2025, 3, 31);
    const std::vector<Case> cases = {
        {"right moves the cell",
         false,
         apr,
         mar,
         0,
         0,
         {{Qt::Key_Right, false}, {Qt::Key_Right, false}, {Qt::Key_Right, false}},
         3,
         3},
        {"left stops at the first data cell",
         false,
         Date(2024, 7, 1),
         mar,
         5,
         5,
         {{Qt::Key_Left, false}, {Qt::Key_Left, false}, {Qt::Key_Left, false}},
         4,
         4},
        {"right stops at the last selectable cell",
         false,
         apr,
         Date(2024, 9, 30),
         5,
         5,
         {{Qt::Key_Right, false}, {Qt::Key_Right, false}, {Qt::Key_Right, false}},
         7,
         7},
        {"shift+right extends",
         true,
         apr,
         mar,
         4,
         4,
         {{Qt::Key_Right, true}, {Qt::Key_Right, true}},
         4,
         6},
        {"shift+left extends to the left",
         true,
         apr,
         mar,
         8,
         8,
         {{Qt::Key_Left, true}, {Qt::Key_Left, true}},
         6,
         8},
        {"shift+right stops at the last selectable cell",
         true,
         apr,
         mar,
         13,
         13,
         {{Qt::Key_Right, true}, {Qt::Key_Right, true}, {Qt::Key_Right, true}},
         13,
         15},
        {"shift without KikanMove moves the cell",
         false,
         apr,
         mar,
         4,
         4,
         {{Qt::Key_Right, true}, {Qt::Key_Right, true}},
         6,
         6},
        {"a range moves as a whole", true, apr, mar, 4, 6, {{Qt::Key_Right, false}}, 5, 7},
        {"a range stops at the year's end",
         true,
         apr,
         mar,
         12,
         15,
         {{Qt::Key_Right, false}},
         12,
         15},
        {"a range stops at the first data cell",
         true,
         Date(2024, 7, 1),
         mar,
         4,
         9,
         {{Qt::Key_Left, false}},
         4,
         9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Period(c.kikanMove, c.dataStart, c.end);
        panel_->SetStno(c.stno);
        panel_->SetEdno(c.edno);
        // The fixture leaves focus on the edit before the panel, so the panel must be focused for
        // the keys.
        panel_->setFocus();
        mouseUps_ = 0;
        for (const Key& k : c.keys)
            QTest::keyClick(panel_, k.key, k.shift ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(panel_->Stno(), c.expectStno);
        EXPECT_EQ(panel_->Edno(), c.expectEdno);
        EXPECT_TRUE(panel_->KeySelectionPending());
        EXPECT_EQ(mouseUps_, 0);
        // Enter stores the selection, raises OnMouseUp and moves on.
        QTest::keyClick(panel_, Qt::Key_Return);
        EXPECT_EQ(mouseUps_, 1);
        EXPECT_EQ(atMouseUp_, std::make_pair(c.expectStno, c.expectEdno));
        EXPECT_FALSE(panel_->KeySelectionPending());
        EXPECT_TRUE(after_->hasFocus());
    }
}

// keyPress leaves Shift down, so Edno drops below the anchor and the range is painted from anchor
// 5 back to 3. Only the release of Shift orders it into 3 to 5, and that release raises no
// OnMouseUp.
TEST_F(PanelInWindowTest, ShiftLeftPastTheAnchorIsOrderedWhenShiftIsReleased) {
    Period(true);
    panel_->SetStno(5);
    panel_->SetEdno(5);
    panel_->setFocus();
    QTest::keyPress(panel_, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyPress(panel_, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(panel_->Stno(), 5);
    EXPECT_EQ(panel_->Edno(), 3);
    EXPECT_EQ(panel_->CellFillColor(4), QColor(0, 0, 128));  // painted from the anchor
    QTest::keyRelease(panel_, Qt::Key_Shift);
    EXPECT_EQ(panel_->Stno(), 3);
    EXPECT_EQ(panel_->Edno(), 5);
    EXPECT_EQ(mouseUps_, 0);
}

// While the panel has focus its frame is mid grey. With KikanMove off, two Right presses select
// cell 2; moving focus away then stores it with one OnMouseUp and restores the button-face frame.
TEST_F(PanelInWindowTest, LeavingAfterArrowKeysStoresTheSelection) {
    Period(false);
    panel_->setFocus();
    EXPECT_EQ(panel_->FrameColor(), QColor(128, 128, 128));
    QTest::keyClick(panel_, Qt::Key_Right);
    QTest::keyClick(panel_, Qt::Key_Right);
    EXPECT_EQ(mouseUps_, 0);
    after_->setFocus();
    EXPECT_EQ(mouseUps_, 1);
    EXPECT_EQ(atMouseUp_, std::make_pair(2, 2));
    EXPECT_FALSE(panel_->KeySelectionPending());
    EXPECT_EQ(panel_->FrameColor(), panel_->palette().color(QPalette::Active, QPalette::Button));

    // Without arrow keys, leaving raises nothing.
    panel_->setFocus();
    before_->setFocus();
    EXPECT_EQ(mouseUps_, 1);
}

// Up hands focus to the previous widget without storing anything.
TEST_F(PanelInWindowTest, UpMovesTheFocusBack) {
    Period(false);
    panel_->setFocus();
    QTest::keyClick(panel_, Qt::Key_Up);
    EXPECT_TRUE(before_->hasFocus());
    EXPECT_EQ(mouseUps_, 0);
}

// A disabled panel ignores the click, and the SetPeriod selection 0 to 15 remains.
TEST_F(PanelInWindowTest, DisabledPanelTakesNoMouse) {
    Period(true);
    panel_->setEnabled(false);
    QTest::mouseClick(panel_, Qt::LeftButton, Qt::NoModifier, At(5));
    EXPECT_EQ(mouseUps_, 0);
    EXPECT_EQ(panel_->Stno(), 0);
    EXPECT_EQ(panel_->Edno(), 15);
}

}  // namespace
}  // namespace ruvato::wizard
