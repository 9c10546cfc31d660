/*
 * Builds the preview dialog from a TPreviewResult: a read-only table with one row per block the
 * file check read back, and a text box with the assets that stop the run, or else the run's own
 * messages, or else a fixed line saying that nothing stops it. The free functions format the
 * table's schedule titles and yen amounts. Rows and StopLines read the shown texts back out of the
 * two widgets.
 */
#include "wizard/preview_window.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>

#include "widgets/qt_convert.h"
#include "wizard/page_widgets.h"

namespace ruvato::wizard {

namespace {

constexpr int kColumns = 4;

// Only ItemIsEnabled is set, so a cell can be neither selected nor edited; number cells are
// right-aligned.
QTableWidgetItem* Cell(const std::string& text, bool number) {
    auto* item = new QTableWidgetItem(Q(text));
    item->setFlags(Qt::ItemIsEnabled);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// One row per block. The first column joins the schedule's name with its form code in full-width
// brackets, and the book value column shows "－" when the block carries none.
QTableWidget* BlockTable(const TPreviewResult& result, QWidget* parent) {
    auto* table = new QTableWidget(static_cast<int>(result.Blocks.size()), kColumns, parent);
    table->setObjectName(QStringLiteral("previewTable"));
    table->setHorizontalHeaderLabels({QStringLiteral("明細書"), QStringLiteral("行数"),
                                      QStringLiteral("当期償却額"),
                                      QStringLiteral("期末帳簿価額")});
    table->verticalHeader()->setVisible(false);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    int row = 0;
    for (const link::TBlockTotals& b : result.Blocks) {
        table->setItem(row, 0, Cell(ScheduleTitle(b.Form) + "（" + b.Form + "）", false));
        table->setItem(row, 1, Cell(std::to_string(b.Lines), true));
        table->setItem(row, 2, Cell(GroupedYen(b.Depreciation), true));
        table->setItem(row, 3, Cell(b.BookValue ? GroupedYen(*b.BookValue) : "－", true));
        ++row;
    }
    // The title column takes the spare width; the three number columns fit their contents.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < kColumns; ++c)
        table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    return table;
}

// Stopping assets come first. The run's messages appear only when no asset stops the run, each
// flattened to one line by joining its "\r" pieces with spaces (empty pieces dropped). The fixed
// sentence appears only when both are empty, so the box is never blank.
QString StopsText(const TPreviewResult& result) {
    QStringList lines;
    for (const link::TStoppingAsset& s : result.Stops)
        lines << Q(s.Detail + "　" + s.Message);
    if (lines.isEmpty()) {
        for (const std::string& m : result.RunMessages)
            lines << Q(m).split(QLatin1Char('\r'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
    }
    if (lines.isEmpty())
        lines << QStringLiteral("作成を止める資産はありません。");
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

std::string ScheduleTitle(const std::string& form) {
    const std::string_view name = link::ScheduleName(form);
    return name.empty() ? form : std::string(name);
}

std::string GroupedYen(std::int64_t yen) {
    // The magnitude is negated in unsigned arithmetic, so even the most negative int64 yields its
    // digits without signed overflow.
    const unsigned long long magnitude = yen < 0 ? 0ULL - static_cast<unsigned long long>(yen)
                                                 : static_cast<unsigned long long>(yen);
    const std::string digits = std::to_string(magnitude);
    std::string out;
    if (yen < 0)
        out.push_back('-');
    // A comma goes before digit i when the digits left from i number a multiple of three. For
    // 1234567 (7 digits) only i = 1 and i = 4 qualify, giving "1,234,567"; 300 gets none.
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0)
            out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

TPreviewWindow::TPreviewWindow(const TPreviewResult& result, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("previewWindow"));
    setWindowTitle(QStringLiteral("内容の確認"));
    auto* layout = new QVBoxLayout(this);
    // The heading tells whether the table shows what the finish button would write, or introduces
    // the reasons it cannot write.
    layout->addWidget(WrappedLabel(
        result.Written ? QStringLiteral("完了ボタンで作成される中間ファイルの内容です。")
                       : QStringLiteral("次の理由により中間ファイルを作成できません。"),
        this));
    table_ = BlockTable(result, this);
    // Stretch factor 1: the table takes whatever height the stops box, capped at 110 pixels,
    // leaves.
    layout->addWidget(table_, 1);
    layout->addWidget(new QLabel(QStringLiteral("作成を止める資産"), this));
    stops_ = ReadOnlyText(this, false);
    stops_->setObjectName(QStringLiteral("previewStops"));
    stops_->setPlainText(StopsText(result));
    stops_->setMaximumHeight(110);
    layout->addWidget(stops_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(QStringLiteral("閉じる"), QDialogButtonBox::AcceptRole);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(600, 430);
}

// BlockTable sets every cell of each row, so item() is not null here.
std::vector<std::vector<std::string>> TPreviewWindow::Rows() const {
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < table_->rowCount(); ++r) {
        std::vector<std::string> row;
        row.reserve(kColumns);
        for (int c = 0; c < kColumns; ++c)
            row.push_back(widgets::FromQString(table_->item(r, c)->text()));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::string> TPreviewWindow::StopLines() const {
    std::vector<std::string> lines;
    // Splits on "\n" as StopsText joined, so each entry matches one shown line.
    for (const QString& l : stops_->toPlainText().split(QLatin1Char('\n')))
        lines.push_back(widgets::FromQString(l));
    return lines;
}

}  // namespace ruvato::wizard
