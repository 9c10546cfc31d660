/*
 * Draws a sixteen-cell period bar for one fiscal year: twelve month cells, a quarter marker after
 * every third month and a final settlement cell. On it the user picks a start and an end by click,
 * drag or arrow keys. SetPeriod lays the cells out from the closing day, the fiscal start and end
 * and the data start, disabling cells before the data start and after the year end. The range is
 * kept twice: stno_/edno_ hold the stored selection and anchor_/current_ the one being made. The
 * mouse and key handlers move the latter, PaintRange recolours cells_, and StoreSelection copies
 * the result back. paintEvent draws cells_ into the rects_ that LayoutCells computes.
 */
#include "wizard/kikan_panel16.h"

#include <QApplication>
#include <QDate>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "widgets/colors.h"
#include "widgets/qt_convert.h"

namespace ruvato::wizard {
using namespace ruvato::widgets;

namespace {

// The size the panel starts from; LayoutCells then widens it to a whole number of cells, so 242
// becomes 248.
constexpr int kInitialWidth = 242;
constexpr int kInitialHeight = 22;
// Cell 14 is the last month cell of a twelve-month year, and cell 15 stands for the year end.
constexpr int kLastMonthCell = 14;
constexpr int kYearEndCell = 15;
const QColor kSilver(192, 192, 192);
const QColor kGray(128, 128, 128);

// Closing days 1 to 28, or 99.
bool ValidClosingDay(int day) {
    return (day >= 1 && day <= 28) || day == 99;
}

// Fiscal month (from 0) whose closing date a cell shows.
int MonthOfCell(int cell) {
    // Every fourth cell is a quarter marker: cells 0, 1 and 2 hold months 0 to 2, cell 3 is a
    // marker, cell 4 holds month 3, and so on. The markers 3, 7 and 11 give months 3, 6 and 9, the
    // same as the cells after them.
    return cell - cell / 4;
}

bool IsQuarterCell(int cell) {
    return cell == 3 || cell == 7 || cell == 11;
}

// (panel width - 8) / 16, a half going to the even neighbour.
int CellWidthFor(int panelWidth) {
    // Example: width 242 leaves 234, which is 14 remainder 10, giving 15. A remainder of exactly 8
    // rounds up only from an odd width, so 232 gives 14 and 248 gives 16.
    const int avail = std::max(0, panelWidth - 8);
    int width = avail / 16;
    const int rest = avail % 16;
    if (rest > 8 || (rest == 8 && width % 2 == 1))
        ++width;
    return width;
}

}  // namespace

// Starts on the current calendar year with closing day 99, so the cells have a layout before the
// caller's first SetPeriod.
TxKikanPanel16::TxKikanPanel16(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    backColor_ = ToQColor(clNavy);
    fontColor_ = ToQColor(clWhite);
    disabledColor_ = ToQColor(12632256);
    kakuteiBackColor_ = ToQColor(4227327);
    kakuteiFontColor_ = ToQColor(clWhite);
    resize(kInitialWidth, kInitialHeight);
    const int year = QDate::currentDate().year();
    SetPeriod(99, util::EncodeDate(year, 1, 1), util::EncodeDate(year, 12, 31),
              util::EncodeDate(year, 1, 1));
}

TxKikanPanel16::~TxKikanPanel16() = default;

util::TDateTime TxKikanPanel16::MonthClosingDate(int month) {
    // An invalid closing day beeps and falls back to the fiscal start.
    if (!ValidClosingDay(closingDay_)) {
        Beep();
        return fiscalStart_;
    }
    return util::ClosingDate(month, closingDay_, fiscalStart_);
}

int TxKikanPanel16::CellOfDate(util::TDateTime date) {
    util::TDateTime from = fiscalStart_;
    util::TDateTime to = date;
    // Both dates are moved to their closing dates before months are counted; an invalid closing
    // day beeps twice and counts the raw dates.
    if (ValidClosingDay(closingDay_)) {
        from = util::ClosingDate(0, closingDay_, from);
        to = util::ClosingDate(0, closingDay_, to);
    } else {
        Beep();
        Beep();
    }
    const util::DateParts a = util::DecodeDate(from);
    const util::DateParts b = util::DecodeDate(to);
    // A year of 0 from either decode places the date on the year-end cell.
    if (a.year == 0 || b.year == 0)
        return kYearEndCell;
    // Example: with the fiscal start in April, a date in July gives distance 3 and cell 3 + 1 = 4,
    // while eleven months gives 11 + 3 = 14. Anything before the start or past twelve months lands
    // on cell 15.
    const int distance = 12 * (b.year - a.year) + (b.month - a.month);
    if (distance < 0 || distance > 11)
        return kYearEndCell;
    return distance + distance / 3;
}

void TxKikanPanel16::SetPeriod(int closingDay, util::TDateTime fiscalStart,
                               util::TDateTime fiscalEnd, util::TDateTime dataStart) {
    closingDay_ = closingDay;
    fiscalStart_ = fiscalStart;
    fiscalEnd_ = fiscalEnd;
    dataStart_ = dataStart;

    // A year end outside twelve closing months (a longer year, or an end before
    // the start) is laid out as a full year: the row has no cell beyond 15.
    const int endCell = std::min(CellOfDate(fiscalEnd_), kLastMonthCell);
    // Example: a year end eleven months after the start gives end cell 14. Without settlement the
    // last selectable cell is 14 and cell 15 is the blank, disabled year end; with settlement,
    // cell 15 is selectable too. A six-month year ends at cell 6, with its year-end cell at 7.
    lastSelectable_ = endCell;
    if (kessan_) {
        lastSelectable_ = endCell + 1;
        lastNo_ = lastSelectable_;
    } else {
        lastNo_ = lastSelectable_ + 1;
    }

    // Cells before the data start stay disabled, and a new period selects from that cell: a single
    // cell, or up to the last selectable cell when ranges move.
    firstDataCell_ = CellOfDate(dataStart_);
    stno_ = firstDataCell_;
    edno_ = kikanMove_ ? lastSelectable_ : firstDataCell_;

    const QColor face = palette().color(QPalette::Active, QPalette::Button);
    const QColor windowText = palette().color(QPalette::Active, QPalette::WindowText);
    for (int k = 0; k < kCellCount; ++k) {
        Cell& c = cells_[static_cast<std::size_t>(k)];
        c = Cell{QString(), true, -1, backColor_, fontColor_};
        if (k < firstDataCell_) {
            c.enabled = false;
            c.fill = face;
            c.textColor = windowText;
        }
    }
    // The cell at lastNo_ shows the settlement mark and always numbers 15, so EdMonthNo reports 15
    // for it even when a short year puts it at cell 7; every other cell numbers as its index.
    for (int k = 0; k <= lastNo_; ++k) {
        Cell& c = cells_[static_cast<std::size_t>(k)];
        const util::TDateTime closing = MonthClosingDate(MonthOfCell(k));
        if (k == lastNo_) {
            c.text = QString::fromUtf8("決");
            c.number = kYearEndCell;
        } else if (IsQuarterCell(k)) {
            c.text = QString::fromUtf8("・");
            c.number = k;
        } else if (k == kYearEndCell) {
            c.text = QString::fromUtf8("決");
            c.number = k;
        } else {
            c.text = QString::number(util::DecodeDate(closing).month);
            c.number = k;
        }
    }
    // Without settlement the year-end cell itself is blanked and disabled; SetKESSAN(true) enables
    // it again.
    for (int k = kessan_ ? lastNo_ + 1 : lastNo_; k < kCellCount; ++k) {
        Cell& c = cells_[static_cast<std::size_t>(k)];
        c.enabled = false;
        c.text.clear();
        c.fill = face;
    }

    // Any drag in progress is dropped, and the in-progress range starts from the stored one.
    anchor_ = stno_;
    current_ = edno_;
    dragging_ = false;
    LayoutCells();
    PaintCells();
}

void TxKikanPanel16::SetStno(int cell) {
    stno_ = cell;
    // During a drag the range being drawn keeps its own ends; only the stored start changes.
    if (!dragging_) {
        anchor_ = stno_;
        current_ = edno_;
    }
    PaintCells();
}

void TxKikanPanel16::SetEdno(int cell) {
    // Clamped so the end never passes the year-end cell.
    edno_ = std::min(cell, lastNo_);
    if (!dragging_) {
        anchor_ = stno_;
        current_ = edno_;
    }
    PaintCells();
}

int TxKikanPanel16::StMonthNo() const {
    // An index outside the cells gives -1.
    return IsCell(stno_) ? cells_[static_cast<std::size_t>(stno_)].number : -1;
}

int TxKikanPanel16::EdMonthNo() const {
    return IsCell(edno_) ? cells_[static_cast<std::size_t>(edno_)].number : -1;
}

void TxKikanPanel16::SetKikanMove(bool on) {
    kikanMove_ = on;
    // With range moving off, the selection collapses to its start cell.
    if (!on) {
        edno_ = stno_;
        anchor_ = stno_;
        current_ = edno_;
    }
    PaintCells();
}

void TxKikanPanel16::SetKESSAN(bool on) {
    // Only a change acts, so repeated calls cannot shift the last selectable cell twice; lastNo_
    // and the cell numbers stay as SetPeriod set them.
    if (on == kessan_)
        return;
    kessan_ = on;
    if (!on) {
        if (IsCell(lastSelectable_)) {
            Cell& c = cells_[static_cast<std::size_t>(lastSelectable_)];
            c.enabled = false;
            c.text.clear();
        }
        --lastSelectable_;
    } else {
        ++lastSelectable_;
        if (IsCell(lastSelectable_)) {
            Cell& c = cells_[static_cast<std::size_t>(lastSelectable_)];
            c.enabled = true;
            c.text = QString::fromUtf8("決");
        }
    }
    PaintCells();
}

void TxKikanPanel16::SetBackColor(const QColor& color) {
    backColor_ = color;
    PaintCells();
}

void TxKikanPanel16::SetFontColor(const QColor& color) {
    fontColor_ = color;
    PaintCells();
}

void TxKikanPanel16::SetDisabledColor(const QColor& color) {
    disabledColor_ = color;
    PaintCells();
}

void TxKikanPanel16::SetKakuteiMode(bool on) {
    kakuteiMode_ = on;
    PaintCells();
}

void TxKikanPanel16::SetKakuteiMNo(int cell) {
    kakuteiMNo_ = cell;
    PaintCells();
}

void TxKikanPanel16::SetKakuteiBackColor(const QColor& color) {
    kakuteiBackColor_ = color;
    PaintCells();
}

void TxKikanPanel16::SetKakuteiFontColor(const QColor& color) {
    kakuteiFontColor_ = color;
    PaintCells();
}

QString TxKikanPanel16::CellText(int cell) const {
    return IsCell(cell) ? cells_[static_cast<std::size_t>(cell)].text : QString();
}

bool TxKikanPanel16::CellEnabled(int cell) const {
    return IsCell(cell) && cells_[static_cast<std::size_t>(cell)].enabled;
}

int TxKikanPanel16::CellNumber(int cell) const {
    return IsCell(cell) ? cells_[static_cast<std::size_t>(cell)].number : -1;
}

QColor TxKikanPanel16::CellFillColor(int cell) const {
    return IsCell(cell) ? cells_[static_cast<std::size_t>(cell)].fill : QColor();
}

QColor TxKikanPanel16::CellTextColor(int cell) const {
    return IsCell(cell) ? cells_[static_cast<std::size_t>(cell)].textColor : QColor();
}

QRect TxKikanPanel16::CellRect(int cell) const {
    return IsCell(cell) ? rects_[static_cast<std::size_t>(cell)] : QRect();
}

// Gives -1 for points in the margins around the cells.
int TxKikanPanel16::CellAt(const QPoint& pos) const {
    for (int k = 0; k < kCellCount; ++k) {
        if (rects_[static_cast<std::size_t>(k)].contains(pos))
            return k;
    }
    return -1;
}

QColor TxKikanPanel16::FrameColor() const {
    // The margin turns grey while the panel has focus.
    return hasFocus() ? kGray : palette().color(QPalette::Active, QPalette::Button);
}

QSize TxKikanPanel16::sizeHint() const {
    const QFontMetrics fm(font());
    const int textWidth = std::max(fm.horizontalAdvance(QStringLiteral("12")),
                                   fm.horizontalAdvance(QString::fromUtf8("決")));
    // Wide enough for "12" or the settlement mark plus 4 pixels, and never narrower than the cells
    // at the initial width.
    const int cell = std::max(CellWidthFor(kInitialWidth), textWidth + 4);
    return {16 * cell + 8, std::max(kInitialHeight, fm.height() + 8)};
}

QSize TxKikanPanel16::minimumSizeHint() const {
    return sizeHint();
}

void TxKikanPanel16::LayoutCells() {
    cellWidth_ = CellWidthFor(width());
    const int cellHeight = std::max(0, height() - 6);
    for (int k = 0; k < kCellCount; ++k)
        rects_[static_cast<std::size_t>(k)] = QRect(4 + k * cellWidth_, 3, cellWidth_, cellHeight);
    const int fitted = 16 * cellWidth_ + 8;
    // The resize comes back through resizeEvent, which lays out again; at 248 the width already
    // fits, so it stops there.
    if (fitted != width())
        resize(fitted, height());
}

void TxKikanPanel16::PaintRange(int from, int to) {
    const int lo = std::min(from, to);
    const int hi = std::max(from, to);
    const bool enabled = isEnabled();
    const QColor face = palette().color(QPalette::Active, QPalette::Button);
    const QColor windowText = palette().color(QPalette::Active, QPalette::WindowText);
    for (int k = 0; k < kCellCount; ++k) {
        Cell& c = cells_[static_cast<std::size_t>(k)];
        // Order of precedence: a disabled panel paints silver inside the range and grey text
        // everywhere. Otherwise the range takes the selection colours, cells before kakuteiMNo_
        // take the kakutei colours when that mode is on, and the rest take the button face.
        const bool inside = k >= lo && k <= hi;
        if (!enabled) {
            c.fill = inside ? kSilver : face;
            c.textColor = kGray;
        } else if (inside) {
            c.fill = backColor_;
            c.textColor = fontColor_;
        } else if (kakuteiMode_ && k < kakuteiMNo_) {
            c.fill = kakuteiBackColor_;
            c.textColor = kakuteiFontColor_;
        } else {
            c.fill = face;
            c.textColor = windowText;
        }
    }
    // Only colours change here; update schedules the repaint.
    update();
}

void TxKikanPanel16::PaintCells() {
    PaintRange(stno_, edno_);
}

void TxKikanPanel16::Beep() {
    QApplication::beep();
}

void TxKikanPanel16::StoreSelection() {
    dragging_ = false;
    // The stored range is put in order with its end clamped to lastNo_, whichever way the drag or
    // the keys went.
    stno_ = std::min(anchor_, current_);
    edno_ = std::min(std::max(anchor_, current_), lastNo_);
    PaintCells();
}

void TxKikanPanel16::StoreAndNotify() {
    StoreSelection();
    // OnMouseUp follows every stored selection, whether it came from the mouse, Enter or leaving
    // the panel after a key selection.
    Q_EMIT OnMouseUp();
}

void TxKikanPanel16::CellDblClick(int /*cell*/) {
    Q_EMIT OnDblClick();
}

void TxKikanPanel16::CellMouseDown(int cell, Qt::MouseButton button) {
    if (button != Qt::LeftButton || !IsCell(cell))
        return;
    setFocus(Qt::MouseFocusReason);
    // A press beyond the last selectable cell starts no drag and restores the in-progress range to
    // the stored one; the release still stores it and emits OnMouseUp.
    if (cell > lastSelectable_) {
        anchor_ = stno_;
        current_ = edno_;
        return;
    }
    anchor_ = cell;
    current_ = cell;
    dragging_ = true;
    PaintRange(cell, cell);
}

void TxKikanPanel16::CellMouseMove(const QPoint& pos) {
    // Dragging widens the range only with range moving on; otherwise a click selects a single
    // cell.
    if (!hasFocus() || !kikanMove_ || !dragging_)
        return;
    const int cell = CellAt(pos);
    // A disabled cell or a margin under the pointer keeps the previous end.
    if (CellEnabled(cell))
        current_ = cell;
    PaintRange(anchor_, current_);
}

void TxKikanPanel16::CellMouseUp(Qt::MouseButton button) {
    if (button != Qt::LeftButton)
        return;
    StoreAndNotify();
}

void TxKikanPanel16::MoveByKey(bool left, bool extend) {
    // Shift extends by moving only the current end, within first data cell .. last selectable
    // cell, while the anchor stays put.
    if (extend) {
        if (left && current_ > firstDataCell_)
            --current_;
        else if (!left && current_ < lastSelectable_)
            ++current_;
    } else {
        // The range moves as a whole and only while both ends stay inside
        // first data cell .. last selectable cell.
        const int lo = std::min(anchor_, current_);
        const int hi = std::max(anchor_, current_);
        if (left && lo > firstDataCell_) {
            --anchor_;
            --current_;
        } else if (!left && hi < lastSelectable_) {
            ++anchor_;
            ++current_;
        }
    }
    // The stored ends are updated at once but not put in order, and OnMouseUp waits for Enter or
    // for focus to leave; StoreSelection orders them then.
    stno_ = anchor_;
    edno_ = std::min(current_, lastNo_);
    PaintRange(anchor_, current_);
}

void TxKikanPanel16::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    // The margin colour fills the whole area before the frame and the cells are drawn over it.
    p.fillRect(rect(), FrameColor());
    drawFrame(&p);
    const bool enabled = isEnabled();
    for (int k = 0; k < kCellCount; ++k) {
        const Cell& c = cells_[static_cast<std::size_t>(k)];
        const QRect& r = rects_[static_cast<std::size_t>(k)];
        p.fillRect(r, c.fill);
        if (c.text.isEmpty())
            continue;
        // Text is grey when the panel or the cell is disabled, whatever colour the cell holds.
        p.setPen(enabled && c.enabled ? c.textColor : kGray);
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, c.text);
    }
}

void TxKikanPanel16::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    LayoutCells();
}

void TxKikanPanel16::mousePressEvent(QMouseEvent* event) {
    const int cell = CellAt(event->position().toPoint());
    if (CellEnabled(cell)) {
        // Only a left press on an enabled cell routes the following moves and the release to the
        // panel's handlers; other buttons reach CellMouseDown and return there.
        if (event->button() == Qt::LeftButton)
            pressedOnCell_ = true;
        CellMouseDown(cell, event->button());
        event->accept();
        return;
    }
    // Presses on disabled cells and margins go on to QFrame.
    QFrame::mousePressEvent(event);
}

void TxKikanPanel16::mouseMoveEvent(QMouseEvent* event) {
    if (pressedOnCell_) {
        CellMouseMove(event->position().toPoint());
        event->accept();
        return;
    }
    QFrame::mouseMoveEvent(event);
}

void TxKikanPanel16::mouseReleaseEvent(QMouseEvent* event) {
    if (pressedOnCell_ && event->button() == Qt::LeftButton) {
        pressedOnCell_ = false;
        CellMouseUp(event->button());
        event->accept();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void TxKikanPanel16::mouseDoubleClickEvent(QMouseEvent* event) {
    const int cell = CellAt(event->position().toPoint());
    if (CellEnabled(cell)) {
        // The second press of a double click selects like any press.
        if (event->button() == Qt::LeftButton)
            pressedOnCell_ = true;
        // The selection starts before OnDblClick is emitted, and the release that follows stores
        // it.
        CellMouseDown(cell, event->button());
        CellDblClick(cell);
        event->accept();
        return;
    }
    QFrame::mouseDoubleClickEvent(event);
}

void TxKikanPanel16::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
            keyPending_ = true;
            MoveByKey(event->key() == Qt::Key_Left,
                      kikanMove_ && (event->modifiers() & Qt::ShiftModifier));
            event->accept();
            return;
        case Qt::Key_Up:
            // Up moves focus to the previous control; Return and Enter store, notify and move
            // focus forward.
            focusNextPrevChild(false);
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            keyPending_ = false;
            StoreAndNotify();
            focusNextPrevChild(true);
            event->accept();
            return;
        default:
            break;
    }
    QFrame::keyPressEvent(event);
}

void TxKikanPanel16::keyReleaseEvent(QKeyEvent* event) {
    // Releasing Shift stores the range built with Shift and the arrows without emitting OnMouseUp;
    // keyPending_ stays set, so Enter or leaving the panel still notifies.
    if (event->key() == Qt::Key_Shift && !event->isAutoRepeat()) {
        StoreSelection();
        event->accept();
        return;
    }
    QFrame::keyReleaseEvent(event);
}

void TxKikanPanel16::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    // Repainted so the margin shows the focus colour.
    update();
}

void TxKikanPanel16::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    // A drag cannot outlive focus; CellMouseMove also ignores moves without focus.
    dragging_ = false;
    // Leaving the panel for another control stores a selection made with the
    // arrow keys; the window losing activation is not leaving the panel.
    const Qt::FocusReason reason = event->reason();
    if (keyPending_ && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
        keyPending_ = false;
        StoreAndNotify();
    }
    update();
}

void TxKikanPanel16::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // PaintRange reads isEnabled and the palette, so either change needs the cells recoloured.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        PaintCells();
}

}  // namespace ruvato::wizard
