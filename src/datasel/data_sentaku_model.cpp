/*
 * Supplies the table model behind the data selection grid: one row per entry of a vector of
 * TSentakuRow, each holding a fixed array of kSentakuColumnCount text cells. data() shows cell
 * text, except in the lock, share and cloud-icon columns, which carry only icons. Colours come
 * from row state, in this order: a damaged status, an update-needed flag, the focused row, then
 * alternating rows. The sort mark in the header comes from SetSort. Focus is model state: SetRows
 * clears it, and SetFocusedRow repaints the old and new focused rows.
 */
#include "datasel/data_sentaku_box.h"

#include <QApplication>
#include <QStyle>

#include "data/operator_settings.h"
#include "platform/app_settings.h"
#include "widgets/colors.h"
#include "widgets/qt_convert.h"

// The grid's model of the data selection dialog.

namespace ruvato::datasel {

namespace {

// Splits a 0xRRGGBB value into channels; for example 0x123456 gives red 0x12, green 0x34 and blue
// 0x56, and any bits above 24 are ignored.
QColor Rgb(unsigned rgb) {
    return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>(rgb & 0xFF));
}

// A display-settings colour (0x00BBGGRR); 0 = not set, then `fallback`.
QColor SettingColor(int value, QColor fallback) {
    // A zero setting means unset, so a genuinely black colour cannot be chosen here.
    if (value == 0) {
        return fallback;
    }
    return widgets::ToQColor(static_cast<widgets::TColor>(value));
}

// The list's own colours: the first and the second row colour and the focus
// colour. The OEM edition publishes its three at start; they stand in for the
// operator's display settings.
enum class TListColour : std::size_t { FirstRows = 0, OtherRows = 1, Focus = 2 };

// Resolves a list colour in three steps: the published value if it is non-zero, then the
// operator's setting if non-zero, then `fallback`.
QColor ListColour(TListColour which, int setting, QColor fallback) {
    const std::uint32_t published =
        platform::Published().ListColours[static_cast<std::size_t>(which)];
    if (published != 0) {
        return widgets::ToQColor(static_cast<widgets::TColor>(published));
    }
    return SettingColor(setting, fallback);
}

}  // namespace

// --- TDataSentakuModel

TDataSentakuModel::TDataSentakuModel(QObject* parent) : QAbstractTableModel(parent) {}

// Flat table: only the invisible root has children, so Qt never treats a row as a parent.
int TDataSentakuModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TDataSentakuModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kSentakuColumnCount;
}

// Static, so the dialog can read header text without a model instance; the trailing spaces in one
// entry are part of the text.
std::string_view TDataSentakuModel::HeaderText(int column) {
    static constexpr std::string_view kHeaders[kSentakuColumnCount] = {"No",
                                                                       "コード",
                                                                       "ｸﾗｳﾄﾞ",
                                                                       "データ名  ",
                                                                       "会計年度",
                                                                       "会計期間",
                                                                       "データフォルダ",
                                                                       "バージョン",
                                                                       "鍵",
                                                                       "共有",
                                                                       "",
                                                                       "",
                                                                       "",
                                                                       "データ更新",
                                                                       "合算区分",
                                                                       "",
                                                                       "",
                                                                       "データステータス",
                                                                       "",
                                                                       ""};
    // An out-of-range section gets an empty header instead of reading past the array.
    if (column < 0 || column >= kSentakuColumnCount) {
        return {};
    }
    return kHeaders[column];
}

// Only horizontal display text is customised; other roles fall back to Qt defaults.
QVariant TDataSentakuModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    std::string text(HeaderText(section));
    // Appends ▼ or ▲ to the header of sortColumn_, so a SetSort to a column outside
    // 0..kSentakuColumnCount-1 marks no header.
    if (section == sortColumn_) {
        text += descending_ ? "▼" : "▲";
    }
    return widgets::ToQString(text);
}

namespace {

using TCells = std::array<std::string, kSentakuColumnCount>;

// The lock column's warning (client/server: a locked row) and the share
// column's icon (stand-alone: a shared dataset).
QVariant ColumnIcon(int column, const TCells& cells, bool server) {
    // Lock warnings appear only in client/server mode and share icons only in stand-alone mode, so
    // a row never shows both.
    const QStyle* style = QApplication::style();
    // Both "0" and an empty cell mean unlocked.
    if (column == kColLock && server && cells[kColDataLock] != "0" &&
        !cells[kColDataLock].empty()) {
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    }
    if (column == kColShare && !server && !cells[kColShareState].empty()) {
        // A share state of "1" gives the network-drive icon; any other non-empty state gives the
        // plain folder icon.
        return style->standardIcon(cells[kColShareState] == "1" ? QStyle::SP_DriveNetIcon
                                                                : QStyle::SP_DirIcon);
    }
    return {};
}

// A damaged dataset's row is red; the others alternate.
QVariant RowBackground(int row, const TCells& cells, bool server) {
    // Damage wins over both the alternation and the server colours.
    if (cells[kColDataStatus] == "1") {
        return Rgb(kDamagedRgb);
    }
    const auto& sysdef = data::OperatorSettings().SysDef;
    // Row 0 counts as a first row, so rows 0, 2, 4… use the first colour and odd rows use the
    // second.
    if (row % 2 == 0) {
        return ListColour(TListColour::FirstRows, sysdef.NetColor1, QColor(Qt::white));
    }
    // In server mode odd rows use a fixed colour, and the operator's second colour is ignored.
    return server ? Rgb(kServerAlternateRgb)
                  : ListColour(TListColour::OtherRows, sysdef.NetColor2, QColor(240, 240, 240));
}

// Grey for a dataset that wants an update, the focus colour for the focused row.
QVariant RowForeground(bool focused, const TCells& cells, bool server) {
    // Update-needed grey is checked before focus, so a focused row that needs an update stays
    // grey.
    if (cells[kColUpdateNeeded] == "1") {
        return Rgb(kUpdateNeededRgb);
    }
    if (focused) {
        return server ? Rgb(kServerFocusRgb)
                      : ListColour(TListColour::Focus, data::OperatorSettings().SysDef.ActiveColor,
                                   QColor(Qt::black));
    }
    return {};
}

}  // namespace

QVariant TDataSentakuModel::data(const QModelIndex& index, int role) const {
    // Rows are checked against rows_ here because a view may still hold indexes from before a
    // reset.
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) {
        return {};
    }
    const TSentakuRow& row = rows_[static_cast<std::size_t>(index.row())];
    const auto& cells = row.Cells;
    switch (role) {
        case Qt::DisplayRole:
            // These columns show icons only (DecorationRole), so their cell text is kept but never
            // displayed.
            if (index.column() == kColLock || index.column() == kColShare ||
                index.column() == kColCloudIcon) {
                return {};
            }
            return widgets::ToQString(cells[static_cast<std::size_t>(index.column())]);
        case Qt::DecorationRole:
            return ColumnIcon(index.column(), cells, server_);
        case Qt::BackgroundRole:
            return RowBackground(index.row(), cells, server_);
        case Qt::ForegroundRole:
            // Focus is passed as a flag because RowForeground sees only one row's cells, not the
            // model.
            return RowForeground(index.row() == focused_, cells, server_);
        default:
            return {};
    }
}

// Takes the rows by value and moves them in; focus is cleared inside the reset because old row
// numbers mean nothing for the new rows.
void TDataSentakuModel::SetRows(std::vector<TSentakuRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    focused_ = -1;
    endResetModel();
}

// Out-of-range coordinates return an empty string, so callers comparing with "1" get false instead
// of undefined behaviour.
std::string TDataSentakuModel::Cell(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0 ||
        column >= kSentakuColumnCount) {
        return {};
    }
    return rows_[static_cast<std::size_t>(row)].Cells[static_cast<std::size_t>(column)];
}

// Out-of-range writes are silently dropped.
void TDataSentakuModel::SetCell(int row, int column, std::string value) {
    if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0 ||
        column >= kSentakuColumnCount) {
        return;
    }
    rows_[static_cast<std::size_t>(row)].Cells[static_cast<std::size_t>(column)] = std::move(value);
    // Signals the whole row, not one cell, because the background and foreground of every cell
    // depend on the status and update columns.
    Q_EMIT dataChanged(index(row, 0), index(row, kSentakuColumnCount - 1));
}

void TDataSentakuModel::SetSort(int column, bool descending) {
    sortColumn_ = column;
    descending_ = descending;
    // The sort changes only the header marks; the rows are not reordered here.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, kSentakuColumnCount - 1);
}

void TDataSentakuModel::SetFocusedRow(int row) {
    const int old = focused_;
    focused_ = row;
    // Signals both the old and the new row so the old one loses the focus colour; -1 or a stale
    // row past the end is skipped.
    for (int r : {old, row}) {
        if (r >= 0 && r < static_cast<int>(rows_.size())) {
            Q_EMIT dataChanged(index(r, 0), index(r, kSentakuColumnCount - 1));
        }
    }
}

}  // namespace ruvato::datasel
