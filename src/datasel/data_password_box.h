#pragma once
// TDataPasswordBox: the data password dialog ("パスワードの確認") shown when a
// dataset with a data password is opened. One dialog is one attempt; the data
// layer asks up to three times (TPasswordPromptText.Attempt).
#include <QDialog>
#include <optional>
#include <string>

#include "data/data_module.h"

class QLabel;
class QLineEdit;

namespace ruvato::datasel {

class TDataPasswordBox : public QDialog {
    Q_OBJECT
  public:
    explicit TDataPasswordBox(const data::TPasswordPromptText& text, QWidget* parent = nullptr);

    // The entry once the dialog was accepted; the field is emptied as it is read.
    std::string TakeEntry();

  private:
    QLabel* message_ = nullptr;
    QLineEdit* password_ = nullptr;
};

// The run's password prompt of the wizard: the dialog over the active window;
// nothing when the user cancels.
std::optional<std::string> AskDataPassword(const data::TPasswordPromptText& text);

}  // namespace ruvato::datasel
