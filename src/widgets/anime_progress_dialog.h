#pragma once
// The small progress window shown while the user-interface thread works on a
// long call (the creation run, opening a dataset, a rebuild). The call keeps
// the window alive by letting pending events run in its wait loops; the
// activity indicator moves on a timer that those loops serve.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

namespace ruvato::widgets {

// A drawn busy indicator (a ring of dots, one bright dot walking round), in the
// place where the original plays its animation file.
class TxActivityIndicator : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kFrames = 12;
    static constexpr int kIntervalMs = 80;

    explicit TxActivityIndicator(QWidget* parent = nullptr);

    void Start();
    void Stop();
    bool IsRunning() const;
    // The frame drawn now (0 to kFrames - 1).
    int Frame() const { return frame_; }
    // Frames advanced since construction.
    long long Steps() const { return steps_; }

    QSize sizeHint() const override { return {32, 32}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void Advance();

    QTimer* timer_ = nullptr;
    int frame_ = 0;
    long long steps_ = 0;
};

class TxAnimeProgressDialog : public QObject {
    Q_OBJECT

  public:
    enum class LabelPosition { xlpRight, xlpBottom };
    // The platform's standard animations; any of them shows the indicator.
    enum class CommonAvi {
        aviNone,
        aviFindFolder,
        aviFindFile,
        aviFindComputer,
        aviCopyFiles,
        aviCopyFile,
        aviRecycleFile,
        aviEmptyRecycle,
        aviDeleteFile
    };

    explicit TxAnimeProgressDialog(QObject* owner = nullptr);
    // Closes the window (enabling the parent again) without raising OnClose.
    ~TxAnimeProgressDialog() override;

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    QString InfoLabel() const { return infoLabel_; }
    // While shown the text is repainted at once.
    void SetInfoLabel(const QString& text);
    LabelPosition GetLabelPosition() const { return labelPosition_; }
    void SetLabelPosition(LabelPosition position) { labelPosition_ = position; }
    CommonAvi GetCommonAvi() const { return commonAvi_; }
    void SetCommonAvi(CommonAvi avi) { commonAvi_ = avi; }
    // The animation file of the original. This build draws its own indicator,
    // so the file is not read: a non-empty name asks for the indicator.
    QString AviFile() const { return aviFile_; }
    void SetAviFile(const QString& path) { aviFile_ = path; }
    bool AnimeActive() const { return animeActive_; }
    // Starts or stops the indicator (when the window has one).
    void SetAnimeActive(bool active);
    bool CancelBtnShow() const { return cancelBtnShow_; }
    void SetCancelBtnShow(bool show) { cancelBtnShow_ = show; }

    // Whether the window shows an indicator: a standard animation or a file is set.
    bool HasAnimation() const;
    // The window the progress window sits over (disabled while shown); null
    // without one or when closed.
    QWidget* ParentHandle() const { return parent_.data(); }
    // The progress window while shown, else null.
    QWidget* Handle() const { return window_.data(); }
    bool IsShown() const { return shown_; }
    // Set by the "キャンセル" button; cleared by Show.
    bool Cancelled() const { return cancelled_; }

    // The label, indicator and cancel button of the shown window (null when
    // absent or closed).
    QLabel* Label() const;
    TxActivityIndicator* Indicator() const { return indicator_.data(); }
    QPushButton* CancelButton() const;

    // Opens the window over `owner`'s window: centred on it, the owner's window
    // disabled, the progress window itself not modal. Without an owner the
    // window is topmost and centred on the screen. Lets pending events run for
    // about 50 ms so the window is drawn before the caller's work starts.
    // Showing an already shown window only brings it to the front.
    void Show(QWidget* owner);
    // Enables the parent window again and removes the window. Safe to call
    // when not shown.
    void Close();

  Q_SIGNALS:
    void OnShow();
    void OnClose();

  private:
    void CloseWindow(bool notify);

    QString caption_;
    QString infoLabel_;
    LabelPosition labelPosition_ = LabelPosition::xlpRight;
    CommonAvi commonAvi_ = CommonAvi::aviNone;
    QString aviFile_;
    bool animeActive_ = false;
    bool cancelBtnShow_ = true;
    bool cancelled_ = false;
    bool shown_ = false;
    bool disabledParent_ = false;
    // The control that had the focus in the window the progress window greys;
    // it gets the focus back when the window is usable again.
    QPointer<QWidget> parentFocus_;

    QPointer<QWidget> parent_;
    QPointer<QWidget> window_;
    QPointer<QLabel> label_;
    QPointer<TxActivityIndicator> indicator_;
    QPointer<QPushButton> cancelButton_;
};

}  // namespace ruvato::widgets
