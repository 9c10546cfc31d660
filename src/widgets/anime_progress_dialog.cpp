/*
 * Shows a small non-modal progress window over an owner's window and keeps an animated busy
 * indicator in it. TxAnimeProgressDialog holds the settings and builds the window, indicator,
 * label and optional cancel button in Show. It disables the owner's window while the progress
 * window is shown and tears everything down in CloseWindow, which Close, the destructor and Show
 * itself call. QPointer members track the child widgets. The indicator advances on its own timer,
 * which moves only while some event loop runs.
 */
#include "widgets/anime_progress_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace ruvato::widgets {

// ---------------------------------------------------------------------------
// TxActivityIndicator

TxActivityIndicator::TxActivityIndicator(QWidget* parent) : QWidget(parent) {
    // The timer is a child of the indicator and is deleted with it.
    timer_ = new QTimer(this);
    timer_->setInterval(kIntervalMs);
    connect(timer_, &QTimer::timeout, this, &TxActivityIndicator::Advance);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TxActivityIndicator::Start() {
    // QTimer::start restarts a running timer, so this check keeps repeated Start calls from
    // delaying the next frame.
    if (!timer_->isActive())
        timer_->start();
}

void TxActivityIndicator::Stop() {
    timer_->stop();
}

bool TxActivityIndicator::IsRunning() const {
    return timer_->isActive();
}

void TxActivityIndicator::Advance() {
    // frame_ wraps from kFrames - 1 back to 0, while steps_ keeps counting. update only schedules
    // a repaint.
    frame_ = (frame_ + 1) % kFrames;
    ++steps_;
    update();
}

void TxActivityIndicator::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // All sizes follow the shorter side. For a 32-pixel square the ring radius is about 11.5 and
    // each dot radius about 2.9, so the outer edge of the dots stays inside the widget.
    const double side = std::min(width(), height());
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double ring = side * 0.36;
    const double dot = side * 0.09;
    const QColor ink = palette().color(QPalette::Highlight);
    for (int i = 0; i < kFrames; ++i) {
        // The dot of the current frame is the brightest; the ones behind it fade.
        const int age = (frame_ - i + kFrames) % kFrames;
        QColor c = ink;
        // Alpha drops by 0.12 per frame of age and stops at 0.15: age 0 is opaque, age 5 gives
        // 0.4, and age 8 or more gives 0.15.
        c.setAlphaF(static_cast<float>(std::max(0.15, 1.0 - age * 0.12)));
        // Dot 0 sits at the top, a quarter turn back. Because y grows downward, higher indices run
        // clockwise.
        const double angle = 2.0 * std::numbers::pi * i / kFrames - std::numbers::pi / 2.0;
        const QPointF at(centre.x() + ring * std::cos(angle), centre.y() + ring * std::sin(angle));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(at, dot, dot);
    }
}

// ---------------------------------------------------------------------------
// TxAnimeProgressDialog

namespace {

// The progress window: no close button, and closing it from the window system
// is refused; only its owner component removes it.
class ProgressWindow final : public QWidget {
  public:
    ProgressWindow(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}
    void AllowClose() { allowClose_ = true; }

  protected:
    // Ignoring the event keeps the window open when the window system asks it to close, until
    // AllowClose has been called.
    void closeEvent(QCloseEvent* event) override {
        if (allowClose_)
            event->accept();
        else
            event->ignore();
    }

  private:
    bool allowClose_ = false;
};

// The layout is given for a 12-pixel font; larger fonts scale it up.
constexpr double kDesignFontHeight = 12.0;

int Scaled(int v, double scale) {
    // Rounds to the nearest pixel, so 380 at scale 1.25 gives 475.
    return static_cast<int>(std::lround(v * scale));
}

void PumpEvents(int milliseconds) {
    // A local event loop that quits after the given time, so timers, paints and input keep being
    // served while Show waits.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

TxAnimeProgressDialog::TxAnimeProgressDialog(QObject* owner) : QObject(owner) {}

TxAnimeProgressDialog::~TxAnimeProgressDialog() {
    // Passes false, so destruction emits no OnClose.
    CloseWindow(false);
}

void TxAnimeProgressDialog::SetCaption(const QString& caption) {
    caption_ = caption;
    if (window_ != nullptr)
        window_->setWindowTitle(caption_);
}

void TxAnimeProgressDialog::SetInfoLabel(const QString& text) {
    infoLabel_ = text;
    if (label_ != nullptr) {
        label_->setText(infoLabel_);
        // repaint draws at once instead of waiting for the event loop, which is busy with the
        // caller's work.
        label_->repaint();
    }
}

void TxAnimeProgressDialog::SetAnimeActive(bool active) {
    animeActive_ = active;
    if (indicator_ == nullptr)
        return;
    if (active)
        indicator_->Start();
    else
        indicator_->Stop();
}

QLabel* TxAnimeProgressDialog::Label() const {
    return label_.data();
}

QPushButton* TxAnimeProgressDialog::CancelButton() const {
    return cancelButton_.data();
}

bool TxAnimeProgressDialog::HasAnimation() const {
    return commonAvi_ != CommonAvi::aviNone || !aviFile_.isEmpty();
}

void TxAnimeProgressDialog::Show(QWidget* owner) {
    // A second Show on a shown window only raises it, and the parent is not disabled a second
    // time.
    if (shown_ && window_ != nullptr) {
        window_->raise();
        return;
    }
    // Clears anything left from an earlier window; this does nothing when no window is shown.
    CloseWindow(false);
    cancelled_ = false;

    QWidget* parentWindow = owner != nullptr ? owner->window() : nullptr;
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    // Without a parent nothing holds the window above other windows, so it is made topmost.
    if (parentWindow == nullptr)
        flags |= Qt::WindowStaysOnTopHint;
    // A child window of the parent so that it stays above it and is not
    // blocked when the parent is itself a modal dialog.
    auto* window = new ProgressWindow(parentWindow, flags);
    window_ = window;
    parent_ = parentWindow;
    if (owner != nullptr)
        window->setFont(owner->font());
    window->setWindowTitle(caption_);

    // scale never goes below 1. A font 15 pixels high gives 1.25, which makes the 380 × 100 client
    // area 475 × 125.
    const double scale = std::max(1.0, QFontMetrics(window->font()).height() / kDesignFontHeight);
    const int clientWidth = Scaled(380, scale);
    const int clientHeight = Scaled(100, scale);
    window->setFixedSize(clientWidth, clientHeight);

    const bool bottom = labelPosition_ == LabelPosition::xlpBottom;
    int animTop = 16;
    int labelTop = bottom ? 52 : 24;
    // Positions are design pixels within the 100-high client area. Without a cancel button the
    // contents move toward the middle. With the label on the right, the indicator top becomes 30
    // and the label top 42. With the label below, the indicator top is (100 - 32 - 4 - 16) / 2 =
    // 24 and the label sits 36 lower, at 60.
    if (!cancelBtnShow_ && !bottom) {
        labelTop = 100 / 2 - 8;
        animTop = 100 / 2 - 20;
    } else if (!cancelBtnShow_) {
        animTop = (100 - 32 - 4 - 16) / 2;
        labelTop = animTop + 36;
    }

    if (HasAnimation()) {
        auto* indicator = new TxActivityIndicator(window);
        indicator->setGeometry(Scaled(20, scale), Scaled(animTop, scale), Scaled(32, scale),
                               Scaled(32, scale));
        indicator_ = indicator;
    }
    auto* label = new QLabel(window);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(infoLabel_);
    const int labelLeft = bottom ? 20 : 60;
    const int labelWidth = bottom ? 340 : 300;
    // The label is at least one text line high, measured on its own font, so a larger font does
    // not clip the text.
    const int labelHeight = std::max(label->fontMetrics().height() + 2, Scaled(16, scale));
    label->setGeometry(Scaled(labelLeft, scale), Scaled(labelTop, scale), Scaled(labelWidth, scale),
                       labelHeight);
    label_ = label;
    if (cancelBtnShow_) {
        auto* button = new QPushButton(QString::fromUtf8("キャンセル"), window);
        button->setGeometry(Scaled(152, scale), Scaled(67, scale), Scaled(76, scale),
                            Scaled(23, scale));
        // The button only sets cancelled_; the caller's work has to poll Cancelled and end itself.
        connect(button, &QPushButton::clicked, this, [this] { cancelled_ = true; });
        cancelButton_ = button;
    }

    if (parentWindow != nullptr) {
        QRect area = parentWindow->frameGeometry();
        QScreen* screen = parentWindow->screen();
        QRect frame(QPoint(0, 0), window->size());
        // The window is centred on the parent's frame and then clamped into the screen's available
        // area. std::max keeps the upper bound from falling below the lower one when the window is
        // larger than that area, which std::clamp does not allow.
        frame.moveCenter(area.center());
        if (screen != nullptr) {
            const QRect avail = screen->availableGeometry();
            frame.moveLeft(std::clamp(frame.left(), avail.left(),
                                      std::max(avail.left(), avail.right() - frame.width())));
            frame.moveTop(std::clamp(frame.top(), avail.top(),
                                     std::max(avail.top(), avail.bottom() - frame.height())));
        }
        window->move(frame.topLeft());
        // Records whether the parent was enabled, so that CloseWindow re-enables only a parent
        // this window actually disabled.
        disabledParent_ = parentWindow->isEnabled();
        parentFocus_ = parentWindow->focusWidget();
        parentWindow->setEnabled(false);
        // Disabling a window disables its child windows too; the progress
        // window stays usable for its cancel button.
        window->setEnabled(true);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }

    if (indicator_ != nullptr) {
        // A window with an indicator always starts animating, whatever SetAnimeActive said
        // beforehand.
        animeActive_ = true;
        indicator_->Start();
    }
    window->show();
    shown_ = true;
    Q_EMIT OnShow();
    // processEvents handles what is already queued. The 50 ms loop then lets the window be mapped
    // and painted before Show returns to the caller's work.
    QCoreApplication::processEvents();
    PumpEvents(50);
}

void TxAnimeProgressDialog::Close() {
    CloseWindow(true);
}

void TxAnimeProgressDialog::CloseWindow(bool notify) {
    if (!shown_)
        return;
    // Cleared first, so a nested call during teardown returns at once.
    shown_ = false;
    if (indicator_ != nullptr)
        indicator_->Stop();
    // A parent that was already disabled before Show stays disabled.
    if (disabledParent_ && parent_ != nullptr) {
        parent_->setEnabled(true);
        // Greying the window took the focus from its control; the keyboard
        // user goes on where they were.
        if (parentFocus_ != nullptr && parentFocus_->isVisible() && parentFocus_->isEnabled() &&
            parent_->focusWidget() == nullptr)
            parentFocus_->setFocus(Qt::OtherFocusReason);
    }
    // These are reset even when the parent is gone, so nothing from this window carries into the
    // next Show.
    parentFocus_ = nullptr;
    disabledParent_ = false;
    parent_ = nullptr;
    if (window_ != nullptr) {
        auto* window = static_cast<ProgressWindow*>(window_.data());
        // After AllowClose, any close request that still reaches the window is accepted.
        window->AllowClose();
        window->hide();
        // Deferred: Close may run inside an event handler of the window.
        window->deleteLater();
    }
    // The pointers are reset by hand because deleteLater keeps the widgets alive until the event
    // loop runs.
    window_ = nullptr;
    label_ = nullptr;
    indicator_ = nullptr;
    cancelButton_ = nullptr;
    if (notify)
        Q_EMIT OnClose();
}

}  // namespace ruvato::widgets
