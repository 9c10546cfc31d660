#pragma once
// TLogonBox: the logon dialog ("ログイン") shown before the wizard's first page.
// The checks and the logon itself live in TLogonLogic; the data server
// settings dialog is created with it and shown from "サーバー設定".
#include <QDialog>

#include "datasel/logon_box_logic.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ruvato::datasel {

class TAppIniCreateBox;

class TLogonBox : public QDialog {
    Q_OBJECT
  public:
    explicit TLogonBox(QWidget* parent = nullptr);

    TLogonLogic& Logic() { return logic_; }
    TAppIniCreateBox* ServerSettingsBox() { return serverBox_; }

    QLabel* lblHeader1 = nullptr;
    QLabel* lblHeader2 = nullptr;
    QLineEdit* edtCode = nullptr;
    QLineEdit* edtPassword = nullptr;
    QRadioButton* rbStandAlone = nullptr;
    QRadioButton* rbClientServer = nullptr;
    QPushButton* btnServer = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // The OK button's work: closes with OK on a logon, with cancel when the
    // logon query failed, else stays with the focus where it can be corrected.
    void OkClicked();

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ModeClicked();

    TLogonLogic logic_;
    TAppIniCreateBox* serverBox_ = nullptr;
};

}  // namespace ruvato::datasel
