/*
 * Builds and runs the modal dialog that asks for a dataset's data password. The constructor takes
 * the title, message, hint and length limit from a TPasswordPromptText, showing the message in red
 * when it is marked as a warning. The password field accepts only ASCII letters and digits with
 * the input method off, and a check box switches its masking. AskDataPassword shows one dialog
 * over the active window and returns the entry only when it is accepted.
 */
#include "datasel/data_password_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace ruvato::datasel {

namespace {

QString Q(std::string_view s) {
    // The source texts are UTF-8, so the Japanese strings convert as they are written.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

TDataPasswordBox::TDataPasswordBox(const data::TPasswordPromptText& text, QWidget* parent)
    : QDialog(parent) {
    setObjectName("DataPasswordBox");
    setWindowTitle(Q(text.Title));

    message_ = new QLabel(Q(text.Message), this);
    message_->setObjectName("lblMessage");
    if (text.MessageWarning)
        message_->setStyleSheet("color: red;");
    auto* hint = new QLabel(Q(text.Hint), this);
    hint->setObjectName("lblHint");
    hint->setWordWrap(true);
    password_ = new QLineEdit(this);
    password_->setObjectName("edtPassword");
    password_->setMaxLength(text.MaxLength);
    password_->setEchoMode(QLineEdit::Password);
    // Masked with "*", as the logon dialog does.
    password_->setStyleSheet("lineedit-password-character: 42;");
    // Letters A to Z, a to z and digits only, typed without the input method:
    // a password holds no other character, so nothing else can be typed.
    password_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[A-Za-z0-9]*")), password_));
    // Turning off the input method and hinting Latin-only, non-predictive, sensitive input keep
    // the entry from going through composition or suggestions.
    password_->setAttribute(Qt::WA_InputMethodEnabled, false);
    password_->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText |
                                   Qt::ImhSensitiveData);
    auto* unmasked = new QCheckBox(Q("伏字にせず入力"), this);
    unmasked->setObjectName("chkUnmasked");
    connect(unmasked, &QCheckBox::toggled, this, [this](bool plain) {
        password_->setEchoMode(plain ? QLineEdit::Normal : QLineEdit::Password);
        // Qt gives a plain field its input method back.
        password_->setAttribute(Qt::WA_InputMethodEnabled, false);
        password_->setFocus();
    });

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(Q("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(Q("キャンセル"), QDialogButtonBox::RejectRole);
    cancel->setObjectName("btnCancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message_);
    layout->addWidget(password_);
    layout->addWidget(unmasked);
    layout->addWidget(hint);
    layout->addWidget(buttons);
    setMinimumWidth(360);
    // Focus starts in the password field, so the user can type and press Enter for the default OK
    // button at once.
    password_->setFocus();
}

std::string TDataPasswordBox::TakeEntry() {
    // The text is read as UTF-8, which for the allowed characters is plain ASCII.
    std::string entry = password_->text().toStdString();
    // Emptying the field means the entry is held only by the returned string once read.
    password_->clear();
    return entry;
}

std::optional<std::string> AskDataPassword(const data::TPasswordPromptText& text) {
    // The dialog lives on the stack for one attempt; the active window can be null, in which case
    // the dialog has no parent.
    TDataPasswordBox box(text, QApplication::activeWindow());
    // Any result other than Accepted, including closing the window, counts as a cancel.
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.TakeEntry();
}

}  // namespace ruvato::datasel
