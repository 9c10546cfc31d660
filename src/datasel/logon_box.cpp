/*
 * Builds and drives the logon window: a header strip, the operator code and password fields, the
 * stand-alone or client/server choice with its server settings button, and OK and cancel. The
 * radio buttons feed TLogonLogic's place-kind choice, which also decides whether the server
 * settings button is enabled. OK hands the typed code and password to the logic, and the answer
 * decides whether the dialog closes or stays. The dialog filters the keys of its own widgets, so
 * F12 acts as OK from anywhere and Enter in the password moves the focus to OK.
 */
#include "datasel/logon_box.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <exception>

#include "datasel/app_ini_create_box.h"
#include "datasel/dialog_parts.h"

namespace ruvato::datasel {

namespace {

QString Q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The captions share a minimum width of 80, so the code and password edits start at the same
// column.
QLabel* FixedLabel(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setMinimumWidth(80);
    return label;
}

}  // namespace

TLogonBox::TLogonBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Q(kLogonCaption));
    setObjectName("LogonBox");

    lblHeader1_ = new QLabel(QString::fromStdString(TLogonLogic::HeaderLine()));
    lblHeader1_->setObjectName("lblHeader1");
    lblHeader2_ = new QLabel(Q(TLogonLogic::PromptLine()));
    lblHeader2_->setObjectName("lblHeader2");
    QWidget* header =
        HeaderStrip(*this, QStyle::SP_MessageBoxInformation, lblHeader1_, lblHeader2_);

    auto* entry = new QGroupBox(this);
    edtCode_ = new QLineEdit(entry);
    edtCode_->setObjectName("edtCode");
    edtCode_->setMaxLength(kOperatorCodeMaxLength);
    // Only digits are accepted, at most kOperatorCodeMaxLength of them; the range starts at 0, so
    // an empty text is accepted too.
    edtCode_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QString("[0-9]{0,%1}").arg(kOperatorCodeMaxLength)), edtCode_));
    edtCode_->setToolTip(Q("オペレータコードを入力します。"));
    edtPassword_ = new QLineEdit(entry);
    edtPassword_->setObjectName("edtPassword");
    edtPassword_->setMaxLength(kLogonPasswordMaxLength);
    edtPassword_->setEchoMode(QLineEdit::Password);
    // Masked with "*".
    edtPassword_->setStyleSheet("lineedit-password-character: 42;");
    edtPassword_->setToolTip(Q("パスワードを入力します。"));
    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(FixedLabel("コード:", entry));
    codeRow->addWidget(edtCode_, 1);
    auto* passRow = new QHBoxLayout;
    passRow->addWidget(FixedLabel("パスワード:", entry));
    passRow->addWidget(edtPassword_, 1);
    auto* entryLayout = new QVBoxLayout(entry);
    entryLayout->addLayout(codeRow);
    entryLayout->addLayout(passRow);

    auto* mode = new QGroupBox(this);
    rbStandAlone_ = new QRadioButton(Q("スタンドアロン"), mode);
    rbStandAlone_->setObjectName("rbStandAlone");
    rbStandAlone_->setToolTip(Q("このコンピュータで管理しているデータを処理します。"));
    rbClientServer_ = new QRadioButton(Q("クライアント(C/S)"), mode);
    rbClientServer_->setObjectName("rbClientServer");
    rbClientServer_->setToolTip(
        Q("ネットワークに接続して、サーバーで管理しているデータを処理します。"));
    btnServer_ = new QPushButton(Q("サーバー設定"), mode);
    btnServer_->setObjectName("btnServer");
    btnServer_->setToolTip(Q("データサーバーの情報を設定します。"));
    btnServer_->setAutoDefault(false);
    auto* modeLayout = new QHBoxLayout(mode);
    modeLayout->addWidget(rbStandAlone_);
    modeLayout->addWidget(rbClientServer_);
    modeLayout->addStretch(1);
    modeLayout->addWidget(btnServer_);

    const TOkCancel okCancel = OkCancelRow(*this);
    btnOK_ = okCancel.Ok;
    btnCancel_ = okCancel.Cancel;
    QHBoxLayout* buttons = okCancel.Row;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(header);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 0, 10, 0);
    body->addWidget(entry);
    body->addWidget(mode);
    body->addLayout(buttons);
    layout->addLayout(body);

    serverBox_ = new TAppIniCreateBox(this);

    // The server settings dialog is a child, so findChildren would return it; it and its contents
    // are skipped, so only this dialog's own widgets get the F12 and Enter handling.
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w != serverBox_ && !serverBox_->isAncestorOf(w)) {
            w->installEventFilter(this);
        }
    }
    connect(rbStandAlone_, &QRadioButton::clicked, this, [this] { ModeClicked(); });
    connect(rbClientServer_, &QRadioButton::clicked, this, [this] { ModeClicked(); });
    connect(btnServer_, &QPushButton::clicked, this, [this] { serverBox_->exec(); });
    connect(btnOK_, &QPushButton::clicked, this, [this] { OkClicked(); });
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

    // The logic chose the place kind from the product ini.
    (logic_.ClientServer() ? rbClientServer_ : rbStandAlone_)->setChecked(true);
    // Called once directly because setChecked does not emit clicked; this stores the initial
    // choice in the logic and enables or disables the server button.
    ModeClicked();
}

void TLogonBox::ModeClicked() {
    logic_.SelectClientServer(rbClientServer_->isChecked());
    btnServer_->setEnabled(logic_.ServerSettingsEnabled());
}

void TLogonBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system; only a show made by the program refreshes
    // the header, the server button and the focus.
    if (event->spontaneous()) {
        return;
    }
    // The header is read again so it shows the display name as it is at this show, not as it was
    // at construction.
    lblHeader1_->setText(QString::fromStdString(TLogonLogic::HeaderLine()));
    btnServer_->setEnabled(logic_.ServerSettingsEnabled());
    edtCode_->setFocus();
}

bool TLogonBox::eventFilter(QObject* watched, QEvent* event) {
    // F12 is handled on key release from any filtered widget and runs OK only while OK is enabled;
    // the event is consumed either way, so no widget sees it.
    if (event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F12) {
        if (btnOK_->isEnabled()) {
            OkClicked();
        }
        return true;
    }
    // Enter in the password does not submit; it moves the focus to OK, where autoDefault lets a
    // second Enter press the button.
    if (watched == edtPassword_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnOK_->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TLogonBox::OkClicked() {
    TLogonLogic::Answer answer;
    try {
        // A standard exception becomes a default Answer, the same value Logon returns when the
        // place settings cannot be read, so the switch handles both cases alike.
        answer = logic_.Logon(edtCode_->text().toStdString(), edtPassword_->text().toStdString());
    } catch (const std::exception&) {
        answer = {};
    }
    switch (answer.outcome) {
        case TLogonLogic::Outcome::LoggedOn:
            accept();
            break;
        case TLogonLogic::Outcome::Abort:
            reject();
            break;
        case TLogonLogic::Outcome::Stay:
            // On a refusal that asks for it, the code is focused and selected so it can be retyped
            // at once; otherwise the focus stays where it was.
            if (answer.focusCode) {
                edtCode_->setFocus();
                edtCode_->selectAll();
            }
            break;
    }
}

}  // namespace ruvato::datasel
