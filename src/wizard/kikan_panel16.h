#pragma once
// The one-row period panel of sixteen cells: the months of one fiscal year in
// four quarters, each quarter followed by a settlement cell, the last one the
// year-end settlement "決". The user selects a contiguous range of cells (the
// calculation period) with the mouse or the arrow keys.
//
// Cell k stands for fiscal month 1, 2, 3, settlement, 4, 5, 6, settlement,
// 7, 8, 9, settlement, 10, 11, 12, year-end settlement (k = 0 to 15).
#include <QColor>
#include <QFrame>
#include <QRect>
#include <QString>
#include <array>

#include "util/date.h"

namespace ruvato::wizard {

class TxKikanPanel16 : public QFrame {
    Q_OBJECT

  public:
    static constexpr int kCellCount = 16;

    explicit TxKikanPanel16(QWidget* parent = nullptr);
    ~TxKikanPanel16() override;

    // Lays out the fiscal year: closing day (1 to 28, or 99 for month end;
    // any other value beeps and leaves every closing date at the fiscal
    // start), fiscal start and end dates and the date from which the data
    // exists. Selects from the first data cell to the last selectable cell
    // (with KikanMove) or the first data cell alone.
    virtual void SetPeriod(int closingDay, util::TDateTime fiscalStart, util::TDateTime fiscalEnd,
                           util::TDateTime dataStart);

    // First and last selected cell. Edno is never stored above LastNo. Between
    // an arrow key with Shift and the release of Shift, Stno may exceed Edno.
    int Stno() const { return stno_; }
    void SetStno(int cell);
    int Edno() const { return edno_; }
    void SetEdno(int cell);
    // The cell number stored for Stno / Edno: the cell itself, 15 for the
    // year-end settlement cell, -1 outside the year.
    int StMonthNo() const;
    int EdMonthNo() const;
    // Last cell of the fiscal year (its settlement cell with KESSAN).
    int LastNo() const { return lastNo_; }

    bool KikanMove() const { return kikanMove_; }
    // Whether the range can be dragged or extended with Shift+arrows. Turning
    // it off collapses the selection to Stno.
    void SetKikanMove(bool on);
    bool KESSAN() const { return kessan_; }
    // Whether the year ends with the settlement cell "決" after its last month.
    void SetKESSAN(bool on);
    // Kept with the control; nothing depends on it.
    bool KBDMOUSE() const { return kbdMouse_; }
    void SetKBDMOUSE(bool on) { kbdMouse_ = on; }

    QColor BackColor() const { return backColor_; }
    void SetBackColor(const QColor& color);
    QColor FontColor() const { return fontColor_; }
    void SetFontColor(const QColor& color);
    // Kept with the control; a disabled panel paints in silver whatever it says.
    QColor DisabledColor() const { return disabledColor_; }
    void SetDisabledColor(const QColor& color);
    bool KakuteiMode() const { return kakuteiMode_; }
    void SetKakuteiMode(bool on);
    // Cells below this number count as confirmed.
    int KakuteiMNo() const { return kakuteiMNo_; }
    void SetKakuteiMNo(int cell);
    QColor KakuteiBackColor() const { return kakuteiBackColor_; }
    void SetKakuteiBackColor(const QColor& color);
    QColor KakuteiFontColor() const { return kakuteiFontColor_; }
    void SetKakuteiFontColor(const QColor& color);

    // What each cell shows (out-of-range cells give empty values).
    QString CellText(int cell) const;
    bool CellEnabled(int cell) const;
    int CellNumber(int cell) const;
    QColor CellFillColor(int cell) const;
    QColor CellTextColor(int cell) const;
    QRect CellRect(int cell) const;
    // The cell under a point of the panel, -1 for none.
    int CellAt(const QPoint& pos) const;
    int CellWidth() const { return cellWidth_; }
    // Fill around the cells: grey while the panel has the focus.
    QColor FrameColor() const;

    int FirstDataCell() const { return firstDataCell_; }
    int LastSelectableCell() const { return lastSelectable_; }
    int AnchorCell() const { return anchor_; }
    int CurrentCell() const { return current_; }
    bool Dragging() const { return dragging_; }
    bool KeySelectionPending() const { return keyPending_; }

    int ClosingDay() const { return closingDay_; }
    util::TDateTime FiscalStart() const { return fiscalStart_; }
    util::TDateTime FiscalEnd() const { return fiscalEnd_; }
    util::TDateTime DataStart() const { return dataStart_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  Q_SIGNALS:
    // A mouse selection (or an Enter, or leaving the panel after arrow keys)
    // has been stored in Stno and Edno.
    void OnMouseUp();
    void OnDblClick();

  protected:
    virtual void CellDblClick(int cell);
    virtual void CellMouseDown(int cell, Qt::MouseButton button);
    virtual void CellMouseMove(const QPoint& pos);
    virtual void CellMouseUp(Qt::MouseButton button);
    // Colours every cell after Stno..Edno, the confirmed months and the
    // panel's enabled state.
    virtual void PaintCells();
    // The sound of an invalid closing day.
    virtual void Beep();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    struct Cell {
        QString text;
        bool enabled = true;
        int number = -1;
        QColor fill;
        QColor textColor;
    };

    // The closing date of fiscal month m (from 0) counted from the fiscal start.
    util::TDateTime MonthClosingDate(int month);
    // The cell of a date by its distance in closing months from the fiscal start.
    int CellOfDate(util::TDateTime date);
    void LayoutCells();
    // Paints lo..hi (either order) as selected and the rest as unselected.
    void PaintRange(int from, int to);
    // Stores the selection in progress, ordered, as on mouse release.
    void StoreSelection();
    void StoreAndNotify();
    bool IsCell(int cell) const { return cell >= 0 && cell < kCellCount; }
    void MoveByKey(bool left, bool extend);

    std::array<Cell, kCellCount> cells_{};
    std::array<QRect, kCellCount> rects_{};
    int cellWidth_ = 0;

    int stno_ = 0;
    int edno_ = 0;
    int lastNo_ = 15;
    int firstDataCell_ = 0;
    int lastSelectable_ = 15;
    int anchor_ = 0;
    int current_ = 0;
    bool dragging_ = false;
    bool pressedOnCell_ = false;
    bool keyPending_ = false;

    bool kikanMove_ = true;
    bool kessan_ = true;
    bool kbdMouse_ = false;
    bool kakuteiMode_ = false;
    int kakuteiMNo_ = 0;
    QColor backColor_;
    QColor fontColor_;
    QColor disabledColor_;
    QColor kakuteiBackColor_;
    QColor kakuteiFontColor_;

    int closingDay_ = 99;
    util::TDateTime fiscalStart_ = 0;
    util::TDateTime fiscalEnd_ = 0;
    util::TDateTime dataStart_ = 0;
};

}  // namespace ruvato::wizard
