/*
 * Implements IMessageSink with Qt dialogs. Show falls back to the console sink without a
 * QApplication. On the GUI thread it calls ShowHere directly; from any other thread it runs
 * ShowHere there through a blocking queued call. ShowHere builds a QMessageBox from the button
 * set, marks its default and escape buttons, and maps the clicked button back to a MsgResult.
 * ShowLines uses TMessageBox2, and ShowFileCreated adds a button that opens the file's folder.
 * BoxParent picks the owner of every box, falling back on parent_. Because parent_ is a QPointer,
 * it becomes null once that window is destroyed.
 */
#include "widgets/qt_message_sink.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QThread>
#include <QUrl>
#include <filesystem>
#include <utility>
#include <vector>

#include "widgets/message_box2.h"
#include "widgets/qt_convert.h"

namespace ruvato::widgets {

namespace {

QMessageBox::Icon KindIcon(platform::MsgKind kind) {
    switch (kind) {
        case platform::MsgKind::Warning:
            return QMessageBox::Warning;
        case platform::MsgKind::Error:
            return QMessageBox::Critical;
        case platform::MsgKind::Confirmation:
            return QMessageBox::Question;
        case platform::MsgKind::Information:
            break;
    }
    return QMessageBox::Information;
}

// Gives the answers in the order ShowHere adds their buttons. A value outside the listed
// enumerators gives a single Ok.
std::vector<platform::MsgResult> ButtonsOf(platform::MsgButtons buttons) {
    using platform::MsgResult;
    switch (buttons) {
        case platform::MsgButtons::Ok:
            return {MsgResult::Ok};
        case platform::MsgButtons::OkCancel:
            return {MsgResult::Ok, MsgResult::Cancel};
        case platform::MsgButtons::YesNo:
            return {MsgResult::Yes, MsgResult::No};
        case platform::MsgButtons::Yes:
            return {MsgResult::Yes};
        case platform::MsgButtons::YesNoCancel:
            return {MsgResult::Yes, MsgResult::No, MsgResult::Cancel};
    }
    return {MsgResult::Ok};
}

// The answer of Escape and of closing the window: Cancel where the box has it,
// No for a yes/no question, else the only button.
platform::MsgResult EscapeAnswer(platform::MsgButtons buttons) {
    using platform::MsgResult;
    // Ok, Yes and any unlisted value are answered by DefaultAnswer.
    switch (buttons) {
        case platform::MsgButtons::OkCancel:
        case platform::MsgButtons::YesNoCancel:
            return MsgResult::Cancel;
        case platform::MsgButtons::YesNo:
            return MsgResult::No;
        case platform::MsgButtons::Ok:
        case platform::MsgButtons::Yes:
            break;
    }
    return platform::DefaultAnswer(buttons);
}

// The role decides where QMessageBox places the button; Cancel and any unlisted value get
// RejectRole.
QMessageBox::ButtonRole RoleOf(platform::MsgResult button) {
    switch (button) {
        case platform::MsgResult::Ok:
            return QMessageBox::AcceptRole;
        case platform::MsgResult::Yes:
            return QMessageBox::YesRole;
        case platform::MsgResult::No:
            return QMessageBox::NoRole;
        case platform::MsgResult::Cancel:
            break;
    }
    return QMessageBox::RejectRole;
}

}  // namespace

QtMessageSink::QtMessageSink(QWidget* parent) : parent_(parent) {}

QtMessageSink::~QtMessageSink() = default;

void QtMessageSink::SetParent(QWidget* parent) {
    parent_ = parent;
}

// Ok and Cancel carry no mnemonic; a value outside the enumerators gives an empty string.
QString QtMessageSink::ButtonText(platform::MsgResult button) {
    switch (button) {
        case platform::MsgResult::Ok:
            return QStringLiteral("OK");
        case platform::MsgResult::Cancel:
            return QString::fromUtf8("キャンセル");
        case platform::MsgResult::Yes:
            return QString::fromUtf8("はい(&Y)");
        case platform::MsgResult::No:
            return QString::fromUtf8("いいえ(&N)");
    }
    return {};
}

platform::MsgResult QtMessageSink::Show(platform::MsgKind kind, std::string_view text,
                                        platform::MsgButtons buttons) {
    QCoreApplication* app = QCoreApplication::instance();
    // qobject_cast yields null both for a plain QCoreApplication and when no application exists,
    // so both cases use the console sink.
    if (qobject_cast<QApplication*>(app) == nullptr) {
        platform::ConsoleMessageSink console;
        return console.Show(kind, text, buttons);
    }
    if (QThread::currentThread() == app->thread())
        return ShowHere(kind, text, buttons);
    // Widgets live on the user-interface thread only.
    platform::MsgResult result = platform::DefaultAnswer(buttons);
    const std::string copy(text);
    // Capturing by reference holds because BlockingQueuedConnection makes this thread wait until
    // the GUI thread has run the lambda. If the call never runs, result keeps the default answer.
    QMetaObject::invokeMethod(
        app, [&] { result = ShowHere(kind, copy, buttons); }, Qt::BlockingQueuedConnection);
    return result;
}

platform::MsgResult QtMessageSink::ShowLines(platform::MsgKind kind, std::string_view caption,
                                             const std::vector<platform::TMessageLine>& lines) {
    // Without a widget application, the call defers to IMessageSink's own ShowLines.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return IMessageSink::ShowLines(kind, caption, lines);
    // Every line is copied into the record; lines past kMaxLines are cut off by the box itself.
    TMessage2InfoRec info;
    info.kind = kind;
    info.caption = std::string(caption);
    for (const platform::TMessageLine& line : lines)
        info.Add(line.text, line.color);
    return ShowMessageBox2(info, BoxParent());
}

// An open modal dialog comes first, so the box stacks in front of it. Next comes the active window
// if it is visible, then parent_, which is null after that window is destroyed and so gives a box
// with no parent.
QWidget* QtMessageSink::BoxParent() const {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow(); active != nullptr && active->isVisible())
        return active;
    return parent_.data();
}

void QtMessageSink::ShowFileCreated(std::string_view text, const std::string& file) {
    const std::string all = platform::FileCreatedText(text, file);
    // Off the GUI thread, or without a widget application, Show delivers the text without the
    // open-folder button.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr ||
        QThread::currentThread() != QCoreApplication::instance()->thread()) {
        Show(platform::MsgKind::Information, all, platform::MsgButtons::Ok);
        return;
    }
    QMessageBox box(BoxParent());
    box.setIcon(QMessageBox::Information);
    box.setWindowTitle(ToQString(platform::KindTitle(platform::MsgKind::Information)));
    box.setTextFormat(Qt::PlainText);
    box.setText(DisplayText(all));
    // OK is both the default and the escape button, so Enter, Escape and closing all answer OK;
    // only a click on the second button opens the folder.
    QPushButton* ok = box.addButton(ButtonText(platform::MsgResult::Ok), QMessageBox::AcceptRole);
    QPushButton* open =
        box.addButton(QString::fromUtf8("フォルダを開く(&O)"), QMessageBox::ActionRole);
    // The object name lets findChild locate the button.
    open->setObjectName(QStringLiteral("btnOpenFolder"));
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    if (box.clickedButton() == open) {
        // The folder is the directory part of `file`, converted from std::string as UTF-8.
        const QString folder =
            QString::fromStdString(std::filesystem::path(file).parent_path().string());
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    }
}

platform::MsgResult QtMessageSink::ShowHere(platform::MsgKind kind, std::string_view text,
                                            platform::MsgButtons buttons) {
    QMessageBox box(BoxParent());
    box.setIcon(KindIcon(kind));
    box.setWindowTitle(ToQString(platform::KindTitle(kind)));
    box.setTextFormat(Qt::PlainText);
    box.setText(DisplayText(text));

    // Pairs each added button with its answer so that the clicked button can be mapped back
    // afterwards.
    std::vector<std::pair<QAbstractButton*, platform::MsgResult>> answers;
    const platform::MsgResult escape = EscapeAnswer(buttons);
    const platform::MsgResult first = platform::DefaultAnswer(buttons);
    for (platform::MsgResult b : ButtonsOf(buttons)) {
        QPushButton* button = box.addButton(ButtonText(b), RoleOf(b));
        answers.emplace_back(button, b);
        // Example for YesNo: Yes becomes the default button and No the escape button, so closing
        // the window reports the No button as clicked.
        if (b == first)
            box.setDefaultButton(button);
        if (b == escape)
            box.setEscapeButton(button);
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (const auto& [button, answer] : answers) {
        if (button == clicked)
            return answer;
    }
    // A clicked button that matches no entry, including null, gives the escape answer.
    return escape;
}

}  // namespace ruvato::widgets
