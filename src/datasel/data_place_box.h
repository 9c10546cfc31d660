#pragma once
// TDataPlaceBox: the data place dialog ("データの場所の設定"), in which the user
// creates, renames, deletes and orders the places on the data server. The rows
// and the actions live in TDataPlaceLogic; every action is written at once, so
// closing with ESC keeps them as well.
#include <QDialog>

#include "datasel/data_place.h"

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace ruvato::datasel {

class TDataPlaceBox : public QDialog {
    Q_OBJECT
  public:
    // Reads every row; the row of `rememberedRec` (the place the data
    // selection dialog started with) gets the focus.
    explicit TDataPlaceBox(int rememberedRec, QWidget* parent = nullptr);

    TDataPlaceLogic& Logic() { return logic_; }
    // Replaces the input dialog of a place name (tests answer it themselves).
    void SetNamePrompt(PlaceNamePrompt prompt) { prompt_ = std::move(prompt); }

    // The focused row; -1 when the grid is empty.
    int FocusedRow() const;
    void FocusRow(int row);

    // The buttons' work on the focused row.
    void CreateClicked();
    void RenameClicked();
    void DeleteClicked();
    void UpClicked();
    void DownClicked();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void Fill(int focusRow);
    void UpdateButtons();
    // Runs an action; a failed write is reported and the grid shows the rows
    // as the database holds them.
    template <typename Action>
    void Run(const char* place, Action action);

    QTableWidget* grdPlace_ = nullptr;
    QPushButton* btnF2_ = nullptr;
    QPushButton* btnF3_ = nullptr;
    QPushButton* btnF5_ = nullptr;
    QPushButton* btnUp_ = nullptr;
    QPushButton* btnDown_ = nullptr;
    QPlainTextEdit* memHint_ = nullptr;
    QPushButton* btnClose_ = nullptr;

    TDataPlaceLogic logic_;
    PlaceNamePrompt prompt_;
};

// The default input dialog of a place name: single line, at most
// request.MaxLength characters.
std::optional<std::string> AskPlaceName(const TPlaceNameRequest& request, QWidget* parent);

// The data selection dialog's drop-down: fills `combo` with the named places
// of `named` (item data: REC) and selects the remembered place, or place 0
// when that is gone. Answers the place chosen.
TPlaceChoice FillPlaceCombo(QComboBox* combo, const TDataPlaceLogic& named, int remembered);

}  // namespace ruvato::datasel
