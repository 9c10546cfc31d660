/*
 * A dialog that asks for the data server's host name and data folder and hands them to logic_,
 * closing only when logic_.Ok reports they were stored. When the program shows it, the entries are
 * filled from logic_.Show(). F12 anywhere in the form acts as OK, through an event filter put on
 * every child at construction. The 参照 button opens an editable chooser listing this computer's
 * name and the host names of /etc/hosts.
 */
#include "datasel/app_ini_create_box.h"

#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <exception>

#include "datasel/dialog_parts.h"
#include "platform/app_settings.h"

namespace ruvato::datasel {

namespace {

QString Q(std::string_view s) {
    // The explicit length lets views that are not NUL-terminated convert correctly.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Host names this computer knows: itself and the names of /etc/hosts.
QStringList KnownComputers() {
    QStringList names;
    const QString self = QString::fromStdString(platform::AppSettings().ComputerName);
    if (!self.isEmpty()) {
        names << self;
    }
    QFile hosts("/etc/hosts");
    if (hosts.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!hosts.atEnd()) {
            QString line = QString::fromUtf8(hosts.readLine());
            // Text from # on is a comment and is cut; simplified() turns tabs and runs of spaces
            // into single spaces so the split on ' ' works.
            line = line.left(line.indexOf('#')).simplified();
            const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
            // Index 0 is the address and is skipped; each name is added once, compared without
            // case, after this computer's own name.
            for (qsizetype i = 1; i < parts.size(); ++i) {
                if (!names.contains(parts[i], Qt::CaseInsensitive)) {
                    names << parts[i];
                }
            }
        }
    }
    return names;
}

}  // namespace

std::optional<std::string> ChooseComputer(QWidget* parent, const std::string& title) {
    QInputDialog chooser(parent);
    chooser.setObjectName("ComputerChooser");
    chooser.setWindowTitle(Q(kAppIniCreateCaption));
    chooser.setLabelText(QString::fromStdString(title));
    chooser.setComboBoxItems(KnownComputers());
    chooser.setComboBoxEditable(true);
    chooser.setOkButtonText(Q("OK"));
    chooser.setCancelButtonText(Q("キャンセル"));
    // Cancel gives no value; otherwise the trimmed text, which may be typed by hand or be empty.
    if (chooser.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return chooser.textValue().trimmed().toStdString();
}

TAppIniCreateBox::TAppIniCreateBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Q(kAppIniCreateCaption));
    setObjectName("AppIniCreateBox");

    QWidget* top = BuildHeader();
    QGroupBox* group = BuildServerGroup();

    const TOkCancel okCancel = OkCancelRow(*this);
    btnOK_ = okCancel.Ok;
    btnCancel_ = okCancel.Cancel;
    QHBoxLayout* buttons = okCancel.Row;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(top);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 0, 10, 0);
    body->addWidget(group);
    body->addStretch(1);
    body->addLayout(buttons);
    layout->addLayout(body);
    setFixedSize(506, 233);

    connect(btnOK_, &QPushButton::clicked, this, [this] { OkClicked(); });
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnCompShow_, &QPushButton::clicked, this, [this] { BrowseComputers(); });

    // The form sees the keys before its controls.
    for (QWidget* w : findChildren<QWidget*>()) {
        // Only children that exist now get the filter, so this must follow BuildHeader,
        // BuildServerGroup and OkCancelRow.
        w->installEventFilter(this);
    }

    // BrowseComputers calls whatever is stored here; an empty function makes the button do
    // nothing.
    chooser_ = [this](const std::string& title) { return ChooseComputer(this, title); };
}

QWidget* TAppIniCreateBox::BuildHeader() {
    QWidget* top = HeaderStrip(*this, QStyle::SP_DriveNetIcon,
                               new QLabel(Q("データサーバーを利用するための設定を行います。")),
                               new QLabel(Q("データサーバーの情報を入力して下さい。")));
    top->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return top;
}

QGroupBox* TAppIniCreateBox::BuildServerGroup() {
    auto* group = new QGroupBox(Q("データサーバー"), this);
    txtHostName_ = new QLineEdit(group);
    txtHostName_->setObjectName("txtHostName");
    txtHostName_->setToolTip(Q("接続先のコンピューター名またはIPアドレスを入力して下さい。"));
    btnCompShow_ = new QPushButton(Q("参照"), group);
    btnCompShow_->setObjectName("btnCompShow");
    btnCompShow_->setToolTip(Q("ネットワークに接続されているコンピュータを表示します。"));
    btnCompShow_->setAutoDefault(false);
    // The data folder is a path on the server (a drive means nothing there);
    // the server set-up prints it.
    txtDataPath_ = new QLineEdit(group);
    txtDataPath_->setObjectName("txtDataPath");
    txtDataPath_->setToolTip(Q(kDataPathHint));
    // The placeholder shows the default data path under /srv/ruvato/.
    txtDataPath_->setPlaceholderText(Q("/srv/ruvato/") + Q(logic_.DataPath()));
    // The database account stays hidden and disabled; the password is never
    // put into a control.
    txtUserName_ = new QLineEdit(group);
    txtUserName_->setObjectName("txtUserName");
    txtUserName_->setText(Q(logic_.DatabaseUser()));
    txtUserName_->setEnabled(false);
    txtUserName_->setVisible(false);
    txtPassWord_ = new QLineEdit(group);
    txtPassWord_->setObjectName("txtPassWord");
    txtPassWord_->setEchoMode(QLineEdit::Password);
    txtPassWord_->setStyleSheet("lineedit-password-character: 42;");
    txtPassWord_->setEnabled(false);
    txtPassWord_->setVisible(false);

    auto* hostRow = new QHBoxLayout;
    auto* hostLabel = new QLabel(Q("コンピュータ名:"), group);
    hostLabel->setMinimumWidth(96);
    hostRow->addWidget(hostLabel);
    hostRow->addWidget(txtHostName_, 1);
    hostRow->addWidget(btnCompShow_);
    auto* pathRow = new QHBoxLayout;
    auto* pathLabel = new QLabel(Q("データの場所:"), group);
    pathLabel->setMinimumWidth(96);
    pathRow->addWidget(pathLabel);
    pathRow->addWidget(txtDataPath_, 1);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(hostRow);
    groupLayout->addLayout(pathRow);
    groupLayout->addWidget(txtUserName_);
    groupLayout->addWidget(txtPassWord_);
    return group;
}

void TAppIniCreateBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Show events from the window system are skipped, so the entries are filled only when the
    // program shows the dialog and edits are not overwritten.
    if (event->spontaneous()) {
        return;
    }
    try {
        const auto shown = logic_.Show();
        txtHostName_->setText(QString::fromStdString(shown.hostName));
        txtDataPath_->setText(QString::fromStdString(shown.dataPath));
        txtUserName_->setText(Q(logic_.DatabaseUser()));
    } catch (const std::exception&) {
        // An unreadable product ini shows empty entries.
    }
    // Focus goes to the host name even when the entries could not be filled.
    txtHostName_->setFocus();
}

void TAppIniCreateBox::keyReleaseEvent(QKeyEvent* event) {
    // F12 on the dialog itself; F12 on a child is caught by eventFilter.
    if (event->key() == Qt::Key_F12 && btnOK_->isEnabled()) {
        OkClicked();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

bool TAppIniCreateBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F12) {
        if (btnOK_->isEnabled()) {
            OkClicked();
        }
        // F12 is consumed even when OK is disabled, so no child ever receives it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAppIniCreateBox::OkClicked() {
    bool stored = false;
    try {
        stored = logic_.Ok(txtHostName_->text().toStdString(), txtDataPath_->text().toStdString());
    } catch (const std::exception&) {
        // An exception counts as not stored: the dialog stays open and focus returns to the host
        // name.
        stored = false;
    }
    if (stored) {
        accept();
    } else {
        txtHostName_->setFocus();
    }
}

void TAppIniCreateBox::BrowseComputers() {
    if (!chooser_) {
        return;
    }
    if (const auto name = chooser_(std::string(kComputerBrowserTitle))) {
        txtHostName_->setText(QString::fromStdString(*name));
    }
}

}  // namespace ruvato::datasel
