#pragma once
// "内容の確認" of the summary page: what the finish button would write for the
// chosen dataset, before anything is written to the target. The creation run
// writes into a temporary folder of its own, which goes again; the window shows
// per schedule the number of lines and the totals of the year's depreciation and
// the book values, read back from that file by the check of ruvato-export
// --check, and every asset that stops the run, so that the user can mend them in
// the accounting product first.
#include <QDialog>
#include <string>
#include <vector>

#include "link/file_check.h"
#include "link/stopping_assets.h"

class QPlainTextEdit;
class QTableWidget;

namespace ruvato::wizard {

struct TPreviewResult {
    bool Written = false;  // the run wrote its file
    // The file's blocks as the check read them back (none when nothing was written).
    std::vector<link::TBlockTotals> Blocks;
    // What the run said when it wrote no file: the export error's text, lines
    // joined by "\r".
    std::vector<std::string> RunMessages;
    // Every asset whose line the run refuses.
    std::vector<link::TStoppingAsset> Stops;
};

class TPreviewWindow final : public QDialog {
  public:
    TPreviewWindow(const TPreviewResult& result, QWidget* parent);

    // The table's cells row by row, as shown.
    std::vector<std::vector<std::string>> Rows() const;
    // The lines of the stops box, as shown.
    std::vector<std::string> StopLines() const;

  private:
    QTableWidget* table_;
    QPlainTextEdit* stops_;
};

// The schedule's name on the form ("定額法" for "HJK160119"); the form code for
// any other.
std::string ScheduleTitle(const std::string& form);
// Whole yen with thousands separators ("1,234,567", "-300").
std::string GroupedYen(std::int64_t yen);

}  // namespace ruvato::wizard
