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

    // The OK button's work: closes with OK on a logon, with cancel when the
    // logon query failed, else stays with the focus where it can be corrected.
    void OkClicked();

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ModeClicked();

    QLabel* lblHeader1_ = nullptr;
    QLabel* lblHeader2_ = nullptr;
    QLineEdit* edtCode_ = nullptr;
    QLineEdit* edtPassword_ = nullptr;
    QRadioButton* rbStandAlone_ = nullptr;
    QRadioButton* rbClientServer_ = nullptr;
    QPushButton* btnServer_ = nullptr;
    QPushButton* btnOK_ = nullptr;
    QPushButton* btnCancel_ = nullptr;

    TLogonLogic logic_;
    TAppIniCreateBox* serverBox_ = nullptr;
};

}  // namespace ruvato::datasel
