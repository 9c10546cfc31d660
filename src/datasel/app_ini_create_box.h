#pragma once
// TAppIniCreateBox: the data server settings dialog ("データサーバーの設定").
// The checks and the writing live in TAppIniCreateLogic.
#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "datasel/app_ini_create_box_logic.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace ruvato::datasel {

// The network computer chooser: the chosen name, or nothing when cancelled.
using ComputerChooser = std::function<std::optional<std::string>(const std::string& title)>;

// The default chooser: an editable list of the names this computer knows
// (itself and /etc/hosts) under `title`, with Japanese buttons.
std::optional<std::string> ChooseComputer(QWidget* parent, const std::string& title);

class TAppIniCreateBox : public QDialog {
    Q_OBJECT
  public:
    explicit TAppIniCreateBox(QWidget* parent = nullptr);

    TAppIniCreateLogic& Logic() { return logic_; }
    // Replaces the default chooser (the names this computer knows from /etc/hosts).
    void SetComputerChooser(ComputerChooser chooser) { chooser_ = std::move(chooser); }

    // The OK button's work: stores and closes with OK, or stays.
    void OkClicked();

  protected:
    void showEvent(QShowEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The white header with its two lines, and the data server's group.
    QWidget* BuildHeader();
    QGroupBox* BuildServerGroup();
    void BrowseComputers();

    QLineEdit* txtHostName_ = nullptr;
    QPushButton* btnCompShow_ = nullptr;
    QLineEdit* txtDataPath_ = nullptr;
    QLineEdit* txtUserName_ = nullptr;
    QLineEdit* txtPassWord_ = nullptr;
    QPushButton* btnOK_ = nullptr;
    QPushButton* btnCancel_ = nullptr;

    TAppIniCreateLogic logic_;
    ComputerChooser chooser_;
};

}  // namespace ruvato::datasel
