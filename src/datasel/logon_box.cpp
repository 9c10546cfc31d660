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

namespace ruvato::datasel {

namespace {

QString Q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QLabel* FixedLabel(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setMinimumWidth(80);
    return label;
}

}  // namespace

TLogonBox::TLogonBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Q(kLogonCaption));
    setObjectName("LogonBox");

    auto* header = new QWidget(this);
    header->setAutoFillBackground(true);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, palette().color(QPalette::Base));
    header->setPalette(pal);
    auto* icon = new QLabel(header);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    lblHeader1 = new QLabel(QString::fromStdString(TLogonLogic::HeaderLine()), header);
    lblHeader2 = new QLabel(Q(TLogonLogic::PromptLine()), header);
    auto* headerText = new QVBoxLayout;
    headerText->addWidget(lblHeader1);
    headerText->addWidget(lblHeader2);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->addWidget(icon);
    headerRow->addLayout(headerText, 1);

    auto* entry = new QGroupBox(this);
    edtCode = new QLineEdit(entry);
    edtCode->setObjectName("edtCode");
    edtCode->setMaxLength(kOperatorCodeMaxLength);
    edtCode->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QString("[0-9]{0,%1}").arg(kOperatorCodeMaxLength)), edtCode));
    edtCode->setToolTip(Q("オペレータコードを入力します。"));
    edtPassword = new QLineEdit(entry);
    edtPassword->setObjectName("edtPassword");
    edtPassword->setMaxLength(kLogonPasswordMaxLength);
    edtPassword->setEchoMode(QLineEdit::Password);
    // Masked with "*".
    edtPassword->setStyleSheet("lineedit-password-character: 42;");
    edtPassword->setToolTip(Q("パスワードを入力します。"));
    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(FixedLabel("コード:", entry));
    codeRow->addWidget(edtCode, 1);
    auto* passRow = new QHBoxLayout;
    passRow->addWidget(FixedLabel("パスワード:", entry));
    passRow->addWidget(edtPassword, 1);
    auto* entryLayout = new QVBoxLayout(entry);
    entryLayout->addLayout(codeRow);
    entryLayout->addLayout(passRow);

    auto* mode = new QGroupBox(this);
    rbStandAlone = new QRadioButton(Q("スタンドアロン"), mode);
    rbStandAlone->setObjectName("rbStandAlone");
    rbStandAlone->setToolTip(Q("このコンピュータで管理しているデータを処理します。"));
    rbClientServer = new QRadioButton(Q("クライアント(C/S)"), mode);
    rbClientServer->setObjectName("rbClientServer");
    rbClientServer->setToolTip(
        Q("ネットワークに接続して、サーバーで管理しているデータを処理します。"));
    btnServer = new QPushButton(Q("サーバー設定"), mode);
    btnServer->setObjectName("btnServer");
    btnServer->setToolTip(Q("データサーバーの情報を設定します。"));
    btnServer->setAutoDefault(false);
    auto* modeLayout = new QHBoxLayout(mode);
    modeLayout->addWidget(rbStandAlone);
    modeLayout->addWidget(rbClientServer);
    modeLayout->addStretch(1);
    modeLayout->addWidget(btnServer);

    btnOK = new QPushButton(Q("OK"), this);
    btnOK->setObjectName("btnOK");
    // Enter presses OK only once the focus is on it.
    btnOK->setAutoDefault(true);
    btnCancel = new QPushButton(Q("キャンセル"), this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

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

    for (QWidget* w : findChildren<QWidget*>()) {
        if (w != serverBox_ && !serverBox_->isAncestorOf(w)) {
            w->installEventFilter(this);
        }
    }
    connect(rbStandAlone, &QRadioButton::clicked, this, [this] { ModeClicked(); });
    connect(rbClientServer, &QRadioButton::clicked, this, [this] { ModeClicked(); });
    connect(btnServer, &QPushButton::clicked, this, [this] { serverBox_->exec(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { OkClicked(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The logic chose the place kind from the product ini.
    (logic_.ClientServer() ? rbClientServer : rbStandAlone)->setChecked(true);
    ModeClicked();
}

void TLogonBox::ModeClicked() {
    logic_.SelectClientServer(rbClientServer->isChecked());
    btnServer->setEnabled(logic_.ServerSettingsEnabled());
}

void TLogonBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) {
        return;
    }
    lblHeader1->setText(QString::fromStdString(TLogonLogic::HeaderLine()));
    btnServer->setEnabled(logic_.ServerSettingsEnabled());
    edtCode->setFocus();
}

bool TLogonBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F12) {
        if (btnOK->isEnabled()) {
            OkClicked();
        }
        return true;
    }
    if (watched == edtPassword && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnOK->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TLogonBox::OkClicked() {
    TLogonLogic::Answer answer;
    try {
        answer = logic_.Logon(edtCode->text().toStdString(), edtPassword->text().toStdString());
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
            if (answer.focusCode) {
                edtCode->setFocus();
                edtCode->selectAll();
            }
            break;
    }
}

}  // namespace ruvato::datasel
