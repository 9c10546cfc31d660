/*
 * Puts a Qt dialog over TDataPlaceLogic: a four-column grid of the place rows, side buttons whose
 * captions and enabled state come from the logic's ButtonsFor, a hint memo and a close button.
 * Each button and its F-key goes through Run, which calls one logic action on the focused row,
 * reports a thrown error, and then always rebuilds the grid from the logic's list, focusing the
 * row the action answered. The file also holds the default place-name input dialog and the helper
 * that fills the data selection dialog's drop-down with the named places.
 */
#include "datasel/data_place_box.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <exception>

#include "data/db_error.h"
#include "data/fb/fb.h"
#include "widgets/qt_convert.h"

namespace ruvato::datasel {

namespace {

using widgets::FromQString;
using widgets::ToQString;

// Grid column indices; kColRec is hidden and holds each row's REC next to the shown columns.
enum Column { kColNo = 0, kColName = 1, kColPath = 2, kColRec = 3 };

// Cells are selectable but not editable; together with NoEditTriggers the grid only displays, and
// every change goes through the actions.
QTableWidgetItem* Cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

}  // namespace

TDataPlaceBox::TDataPlaceBox(int rememberedRec, QWidget* parent) : QDialog(parent) {
    setWindowTitle(ToQString(kDataPlaceCaption));
    setObjectName("DataPlaceBox");
    // The default prompt is parented to this dialog; SetNamePrompt can replace it, and the actions
    // read prompt_ only when they run.
    prompt_ = [this](const TPlaceNameRequest& request) { return AskPlaceName(request, this); };

    const std::string hint = TDataPlaceLogic::HintText();
    // Text before the first '|' of the hint becomes the grid's tooltip and the rest goes to the
    // memo; with no '|', substr(0, npos) gives the whole text to both.
    const auto bar = hint.find('|');
    grdPlace_ = new QTableWidget(0, 4, this);
    grdPlace_->setObjectName("grdPlace");
    grdPlace_->setHorizontalHeaderLabels(
        {ToQString("No"), ToQString("名称"), ToQString("フォルダパス"), ToQString("REC")});
    grdPlace_->setColumnWidth(kColNo, 40);
    grdPlace_->setColumnWidth(kColName, 230);
    grdPlace_->setColumnWidth(kColPath, 230);
    grdPlace_->setColumnHidden(kColRec, true);
    grdPlace_->verticalHeader()->setVisible(false);
    grdPlace_->verticalHeader()->setDefaultSectionSize(20);
    grdPlace_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdPlace_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdPlace_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPlace_->setToolTip(ToQString(hint.substr(0, bar)));

    btnF2_ = new QPushButton(this);
    btnF2_->setObjectName("btnF2");
    btnF3_ = new QPushButton(this);
    btnF3_->setObjectName("btnF3");
    btnF5_ = new QPushButton(this);
    btnF5_->setObjectName("btnF5");
    btnUp_ = new QPushButton(ToQString("上へ"), this);
    btnUp_->setObjectName("btnUp");
    btnDown_ = new QPushButton(ToQString("下へ"), this);
    btnDown_->setObjectName("btnDown");
    // With autoDefault off, a button with focus does not become the default one that Enter
    // presses.
    for (QPushButton* b : {btnF2_, btnF3_, btnF5_, btnUp_, btnDown_}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(100);
    }
    auto* side = new QVBoxLayout;
    side->addWidget(btnF2_);
    side->addWidget(btnF3_);
    side->addWidget(btnF5_);
    side->addSpacing(16);
    side->addWidget(btnUp_);
    side->addWidget(btnDown_);
    side->addStretch(1);
    auto* upper = new QHBoxLayout;
    upper->addWidget(grdPlace_, 1);
    upper->addLayout(side);

    memHint_ = new QPlainTextEdit(this);
    memHint_->setObjectName("memHint");
    memHint_->setReadOnly(true);
    memHint_->setFocusPolicy(Qt::NoFocus);
    memHint_->setFixedHeight(56);
    // CRLF line breaks of the hint become the "\n" that Qt text widgets break lines on.
    memHint_->setPlainText(ToQString(bar == std::string::npos ? hint : hint.substr(bar + 1))
                               .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    btnClose_ = new QPushButton(ToQString("閉じる"), this);
    btnClose_->setObjectName("btnClose");
    btnClose_->setAutoDefault(false);
    auto* lower = new QHBoxLayout;
    lower->addStretch(1);
    lower->addWidget(btnClose_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(upper, 1);
    layout->addWidget(memHint_);
    layout->addLayout(lower);
    resize(700, 420);

    connect(btnF2_, &QPushButton::clicked, this, [this] { CreateClicked(); });
    connect(btnF3_, &QPushButton::clicked, this, [this] { RenameClicked(); });
    connect(btnF5_, &QPushButton::clicked, this, [this] { DeleteClicked(); });
    connect(btnUp_, &QPushButton::clicked, this, [this] { UpClicked(); });
    connect(btnDown_, &QPushButton::clicked, this, [this] { DownClicked(); });
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::accept);
    // Moving the focus refreshes the button captions; Fill blocks this signal while it rebuilds
    // and calls UpdateButtons itself.
    connect(grdPlace_, &QTableWidget::currentCellChanged, this, [this] { UpdateButtons(); });

    // Every row is read, named or not; a failed read leaves an empty list, so the grid opens
    // empty.
    logic_.Load(false);
    // IndexOfRec answers -1 for a place not in the list, and max turns that into row 0; on an
    // empty list row 0 is out of range and only the buttons are set.
    Fill(std::max(logic_.IndexOfRec(rememberedRec), 0));
}

int TDataPlaceBox::FocusedRow() const {
    // An empty list answers -1 whatever the grid reports, so ButtonsFor and the actions get an
    // index they treat as no row.
    return logic_.Count() == 0 ? -1 : grdPlace_->currentRow();
}

void TDataPlaceBox::FocusRow(int row) {
    // A row out of range, such as -1 or the old last row after a delete, leaves the current cell
    // alone but still refreshes the buttons.
    if (row >= 0 && row < grdPlace_->rowCount()) {
        grdPlace_->setCurrentCell(row, kColName);
        grdPlace_->scrollToItem(grdPlace_->item(row, kColNo));
        // Resets the horizontal scroll so the grid shows its leftmost columns again.
        grdPlace_->horizontalScrollBar()->setValue(0);
    }
    UpdateButtons();
}

void TDataPlaceBox::Fill(int focusRow) {
    // No cell-change signals are emitted while the rows are rebuilt half-filled; the blocker is
    // released only after FocusRow has run.
    const QSignalBlocker block(grdPlace_);
    grdPlace_->clearContents();
    grdPlace_->setRowCount(logic_.Count());
    int row = 0;
    for (const TDataPlaceEntry& entry : logic_.List()) {
        // The No column counts rows from 1 in list order, not by REC.
        grdPlace_->setItem(row, kColNo, Cell(QString::number(row + 1)));
        grdPlace_->setItem(row, kColName, Cell(ToQString(entry.Name)));
        grdPlace_->setItem(row, kColPath, Cell(ToQString(entry.Path)));
        grdPlace_->setItem(row, kColRec, Cell(QString::number(entry.Rec)));
        ++row;
    }
    FocusRow(focusRow);
}

void TDataPlaceBox::UpdateButtons() {
    const TDataPlaceButtons b = logic_.ButtonsFor(FocusedRow());
    btnF2_->setText(ToQString(b.F2));
    btnF3_->setText(ToQString(b.F3));
    btnF5_->setText(ToQString(b.F5));
    btnUp_->setEnabled(b.UpEnabled);
    btnDown_->setEnabled(b.DownEnabled);
}

template <typename Action>
void TDataPlaceBox::Run(const char* place, Action action) {
    const int row = FocusedRow();
    // The row stays the default focus, so a failed action brings the focus back to the same row.
    int focus = row;
    try {
        focus = action(row);
    } catch (const data::fb::Error& e) {
        // Database errors are reported with the name of the handler; the logic has already read
        // the list again, so the Fill below shows what the database holds.
        data::ReportDatabaseError(e, place, kMsgPlaceWriteFailed, true);
    } catch (const std::exception& e) {
        data::ShowErrorWithDetail(kMsgPlaceWriteFailed, e.what());
    }
    // The grid is rebuilt after success and after failure alike.
    Fill(focus);
}

void TDataPlaceBox::CreateClicked() {
    // The answer of Create, Rename and Delete is not used; the focus stays at the same index,
    // which after a delete is the next row.
    Run("TDataPlaceBox.btnF2Click", [this](int row) {
        logic_.Create(row, prompt_);
        return row;
    });
}

void TDataPlaceBox::RenameClicked() {
    Run("TDataPlaceBox.btnF3Click", [this](int row) {
        logic_.Rename(row, prompt_);
        return row;
    });
}

void TDataPlaceBox::DeleteClicked() {
    Run("TDataPlaceBox.btnF5Click", [this](int row) {
        logic_.Delete(row);
        return row;
    });
}

void TDataPlaceBox::UpClicked() {
    // MoveUp and MoveDown answer the row's new index, so the focus follows the moved row; row 3
    // moved up is focused at row 2.
    Run("TDataPlaceBox.btnUpClick", [this](int row) { return logic_.MoveUp(row); });
}

void TDataPlaceBox::DownClicked() {
    Run("TDataPlaceBox.btnDownClick", [this](int row) { return logic_.MoveDown(row); });
}

void TDataPlaceBox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_F2:
            CreateClicked();
            return;
        case Qt::Key_F3:
            RenameClicked();
            return;
        case Qt::Key_F5:
            DeleteClicked();
            return;
        // These keys are swallowed so they never reach QDialog's handling.
        case Qt::Key_F4:
        case Qt::Key_F6:
        case Qt::Key_F7:
        case Qt::Key_F8:
        case Qt::Key_F12:
            return;
        default:
            QDialog::keyPressEvent(event);  // ESC closes
    }
}

std::optional<std::string> AskPlaceName(const TPlaceNameRequest& request, QWidget* parent) {
    // The dialog lives on the stack and owns its child widgets, which go with it when the function
    // returns.
    QDialog dialog(parent);
    dialog.setWindowTitle(ToQString(request.Caption));
    auto* text = new QLabel(ToQString(request.Text), &dialog);
    auto* edit = new QLineEdit(ToQString(request.Initial), &dialog);
    edit->setObjectName("txtName");
    edit->setMaxLength(request.MaxLength);
    edit->setToolTip(ToQString(request.Hint));
    auto* hint = new QLabel(ToQString(request.Hint), &dialog);
    hint->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(ToQString("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(ToQString("キャンセル"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(text);
    layout->addWidget(edit);
    layout->addWidget(hint);
    layout->addWidget(buttons);
    // The width is fixed at 380 and the height is taken from the layout's size hint.
    dialog.resize(380, dialog.sizeHint().height());
    // Cancel and closing the window both answer nothing; an accepted entry is returned as typed,
    // empty text included.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return FromQString(edit->text());
}

TPlaceChoice FillPlaceCombo(QComboBox* combo, const TDataPlaceLogic& named, int remembered) {
    // Clearing and refilling emit no change signals from the combo.
    const QSignalBlocker block(combo);
    combo->clear();
    for (const TDataPlaceEntry& entry : named.List()) {
        // Only named rows become items, each carrying its Rec as item data, so combo indices
        // differ from list indices whenever unnamed rows exist.
        if (entry.Named()) {
            combo->addItem(ToQString(entry.Name), entry.Rec);
        }
    }
    TPlaceChoice choice = ChoosePlace(named, remembered);
    // findData answers -1 when choice.Rec is not among the items, which leaves the combo with no
    // current item.
    combo->setCurrentIndex(combo->findData(choice.Rec));
    return choice;
}

}  // namespace ruvato::datasel
