/*
 * Builds and runs a modal message dialog from a TMessage2InfoRec: an icon chosen by kind, one
 * plain-text label per line in that line's colour, an OK button, and a cancel button for
 * confirmations only. Both constructors and SetInfo go through Build, which tears down the
 * previous layout and widgets and rebuilds everything. The line accessors read back the labels
 * that Build recorded. Execute resets result_ to Ok and runs exec. It then returns whatever the
 * button slots, keyPressEvent or reject stored. ShowMessageBox2 wraps construction and Execute for
 * a one-off box.
 */
#include "widgets/message_box2.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayoutItem>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "widgets/qt_convert.h"

namespace ruvato::widgets {

namespace {

const char kOkText[] = "OK(&O)";
const char kCancelText[] = "ｷｬﾝｾﾙ(&C)";

// Information and any value outside the listed enumerators fall through to the information icon.
QStyle::StandardPixmap KindIcon(platform::MsgKind kind) {
    switch (kind) {
        case platform::MsgKind::Warning:
            return QStyle::SP_MessageBoxWarning;
        case platform::MsgKind::Error:
            return QStyle::SP_MessageBoxCritical;
        case platform::MsgKind::Confirmation:
            return QStyle::SP_MessageBoxQuestion;
        case platform::MsgKind::Information:
            break;
    }
    return QStyle::SP_MessageBoxInformation;
}

// Takes items from index 0 until takeAt returns null. It deletes each item's widget and recurses
// into nested layouts before deleting the item, so a rebuild leaves no old labels or buttons
// behind as children of the dialog.
void ClearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            delete w;
        if (QLayout* inner = item->layout())
            ClearLayout(inner);
        delete item;
    }
}

}  // namespace

// The flags give a title bar with only a close button and a fixed-size frame. Building from an
// empty record yields an information box with the kind's title and no lines, so the accessors are
// valid before any SetInfo.
TMessageBox2::TMessageBox2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    Build(TMessage2InfoRec{});
}

// Delegating runs the flags and the empty build first; SetInfo's Build then replaces that content.
TMessageBox2::TMessageBox2(const TMessage2InfoRec& info, QWidget* parent) : TMessageBox2(parent) {
    SetInfo(info);
}

TMessageBox2::~TMessageBox2() = default;

void TMessageBox2::SetInfo(const TMessage2InfoRec& info) {
    Build(info);
}

void TMessageBox2::Build(const TMessage2InfoRec& info) {
    // The old layout must go before `new QVBoxLayout(this)`, because Qt does not install a second
    // layout on a widget that already has one.
    if (QLayout* old = layout()) {
        ClearLayout(old);
        delete old;
    }
    // ClearLayout deleted these widgets, so the pointers are reset rather than left dangling;
    // HasCancel and reject depend on cancelButton_ being null when no cancel button exists.
    lineLabels_.clear();
    okButton_ = nullptr;
    cancelButton_ = nullptr;
    kind_ = info.kind;

    const std::string_view title =
        info.caption.empty() ? platform::KindTitle(info.kind) : std::string_view(info.caption);
    setWindowTitle(ToQString(title));

    auto* outer = new QVBoxLayout(this);
    // SetFixedSize makes the dialog follow the layout's size hint, so it resizes itself on each
    // rebuild and the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->setContentsMargins(16, 16, 16, 12);
    outer->setSpacing(14);

    auto* body = new QHBoxLayout;
    body->setSpacing(16);
    iconLabel_ = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    iconLabel_->setPixmap(
        style()->standardIcon(KindIcon(info.kind), nullptr, this).pixmap(iconSize, iconSize));
    iconLabel_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    body->addWidget(iconLabel_, 0, Qt::AlignTop);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    // Extra lines are dropped: a record with 12 lines gives 10 labels and LineCount() == 10.
    const std::size_t count = std::min(info.lines.size(), TMessage2InfoRec::kMaxLines);
    for (std::size_t i = 0; i < count; ++i) {
        const TMessage2Line& line = info.lines[i];
        auto* label = new QLabel(this);
        // Plain text, so anything that looks like markup is shown literally.
        label->setTextFormat(Qt::PlainText);
        label->setText(DisplayText(line.text));
        // An empty line keeps the height of a line of text.
        label->setMinimumHeight(label->fontMetrics().height());
        // The colour is set for the Active and Inactive groups so the line keeps its colour when
        // the dialog loses focus. ToQColor resolves system colours against the label's own
        // palette.
        QPalette pal = label->palette();
        const QColor color = ToQColor(line.color, pal);
        pal.setColor(QPalette::Active, QPalette::WindowText, color);
        pal.setColor(QPalette::Inactive, QPalette::WindowText, color);
        label->setPalette(pal);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lines->addWidget(label);
        lineLabels_.push_back(label);
    }
    // The stretch keeps the lines at the top when the icon is taller than the text.
    lines->addStretch(1);
    body->addLayout(lines, 1);
    outer->addLayout(body);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    okButton_ = new QPushButton(QString::fromUtf8(kOkText), this);
    // OK is the default button, so Enter answers OK.
    okButton_->setDefault(true);
    okButton_->setAutoDefault(true);
    okButton_->setMinimumWidth(88);
    buttons->addWidget(okButton_);
    // The slot stores the answer before done() closes the dialog, so Execute's return value
    // reflects the click.
    connect(okButton_, &QPushButton::clicked, this, [this] {
        result_ = platform::MsgResult::Ok;
        done(QDialog::Accepted);
    });
    // Only a confirmation gets a cancel button; for the other kinds cancelButton_ stays null.
    if (info.kind == platform::MsgKind::Confirmation) {
        cancelButton_ = new QPushButton(QString::fromUtf8(kCancelText), this);
        cancelButton_->setAutoDefault(true);
        cancelButton_->setMinimumWidth(88);
        buttons->addWidget(cancelButton_);
        connect(cancelButton_, &QPushButton::clicked, this, [this] {
            result_ = platform::MsgResult::Cancel;
            done(QDialog::Rejected);
        });
    }
    buttons->addStretch(1);
    outer->addLayout(buttons);
    // Execute sets this focus again, since focus can move between building and showing.
    okButton_->setFocus(Qt::OtherFocusReason);
}

// The reset keeps a previous run's answer from leaking into this one. exec's own return code is
// ignored because result_ carries the answer.
platform::MsgResult TMessageBox2::Execute() {
    result_ = platform::MsgResult::Ok;
    if (okButton_ != nullptr)
        okButton_->setFocus(Qt::OtherFocusReason);
    exec();
    return result_;
}

QString TMessageBox2::LineText(int index) const {
    QLabel* label = LineLabel(index);
    return label != nullptr ? label->text() : QString();
}

QColor TMessageBox2::LineColor(int index) const {
    QLabel* label = LineLabel(index);
    return label != nullptr ? label->palette().color(QPalette::Active, QPalette::WindowText)
                            : QColor();
}

// An out-of-range index gives nullptr. LineText then returns an empty QString and LineColor
// returns an invalid QColor.
QLabel* TMessageBox2::LineLabel(int index) const {
    if (index < 0 || index >= LineCount())
        return nullptr;
    return lineLabels_[static_cast<std::size_t>(index)];
}

void TMessageBox2::keyPressEvent(QKeyEvent* event) {
    // Alt+O / Alt+C reach the buttons through their mnemonics; the bare letters
    // work as well, as the platform's message boxes allow.
    if (event->modifiers() == Qt::NoModifier) {
        // Only unmodified keys are handled here. On a box without a cancel button, C is passed on
        // to QDialog like any other key.
        if (event->key() == Qt::Key_O && okButton_ != nullptr) {
            okButton_->click();
            return;
        }
        if (event->key() == Qt::Key_C && cancelButton_ != nullptr) {
            cancelButton_->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

// Escape and the window's close button both end here: the answer is Cancel when a cancel button
// exists, otherwise Ok. QDialog::reject then closes the dialog with Rejected.
void TMessageBox2::reject() {
    result_ = cancelButton_ != nullptr ? platform::MsgResult::Cancel : platform::MsgResult::Ok;
    QDialog::reject();
}

// The box lives on the stack and is destroyed as soon as Execute returns.
platform::MsgResult ShowMessageBox2(const TMessage2InfoRec& info, QWidget* parent) {
    TMessageBox2 box(info, parent);
    return box.Execute();
}

}  // namespace ruvato::widgets
