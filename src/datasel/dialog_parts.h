#pragma once
// Parts the data selection's small dialogs share: the white strip at the top
// with an icon and two lines, and the row of the OK and cancel buttons.
#include <QStyle>

class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace ruvato::datasel {

// The strip of `dialog` with the standard `icon` (32 pixels) beside the lines
// `first` over `second`, which the strip takes as its children.
QWidget* HeaderStrip(QDialog& dialog, QStyle::StandardPixmap icon, QLabel* first, QLabel* second);

// "OK" (Enter presses it only once the focus is on it) and "キャンセル", right
// aligned; named btnOK and btnCancel.
struct TOkCancel {
    QPushButton* Ok = nullptr;
    QPushButton* Cancel = nullptr;
    QHBoxLayout* Row = nullptr;
};
TOkCancel OkCancelRow(QDialog& dialog);

}  // namespace ruvato::datasel
