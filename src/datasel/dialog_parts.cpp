/*
 * Builds two pieces that the data selection's small dialogs share: a header strip with a 32-pixel
 * standard icon beside two stacked labels, and a right-aligned OK and cancel row. The widgets are
 * created as children of the dialog. The caller places the strip and adds the returned row layout
 * to its own layout.
 */
#include "datasel/dialog_parts.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace ruvato::datasel {

QWidget* HeaderStrip(QDialog& dialog, QStyle::StandardPixmap icon, QLabel* first, QLabel* second) {
    auto* strip = new QWidget(&dialog);
    strip->setAutoFillBackground(true);
    QPalette pal = strip->palette();
    // The strip's Window role takes the dialog's Base colour, so it stands apart from the dialog's
    // own Window background.
    pal.setColor(QPalette::Window, dialog.palette().color(QPalette::Base));
    strip->setPalette(pal);
    auto* picture = new QLabel(strip);
    picture->setPixmap(dialog.style()->standardIcon(icon).pixmap(32, 32));
    first->setParent(strip);
    second->setParent(strip);
    auto* lines = new QVBoxLayout;
    lines->addWidget(first);
    lines->addWidget(second);
    auto* row = new QHBoxLayout(strip);
    row->addWidget(picture);
    row->addLayout(lines, 1);
    return strip;
}

TOkCancel OkCancelRow(QDialog& dialog) {
    TOkCancel parts;
    parts.Ok = new QPushButton(QStringLiteral("OK"), &dialog);
    parts.Ok->setObjectName("btnOK");
    parts.Ok->setAutoDefault(true);
    parts.Cancel = new QPushButton(QString::fromUtf8("キャンセル"), &dialog);
    parts.Cancel->setObjectName("btnCancel");
    parts.Cancel->setAutoDefault(false);
    parts.Row = new QHBoxLayout;
    // The stretch before the buttons pushes both of them to the right edge.
    parts.Row->addStretch(1);
    parts.Row->addWidget(parts.Ok);
    parts.Row->addWidget(parts.Cancel);
    return parts;
}

}  // namespace ruvato::datasel
