#pragma once
// TDataSyosaiInfoBox: the dataset detail dialog ("データの詳細情報"), and the
// backup/restore worker it runs a rebuild with. The rules live in
// data_syosai_logic.h.
#include <QDialog>
#include <QThread>
#include <array>
#include <atomic>
#include <functional>

#include "datasel/data_syosai_logic.h"

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ruvato::datasel {

// The worker of a save, restore or rebuild. Its body does not do the work: it
// hands the operation to the thread of `ui` (the user-interface thread) and
// waits for it there, then marks itself ended; the user-interface thread runs
// the operation from its wait loop (the data module is not shared between
// threads). Created not started; its owner frees it after it ended.
class TBackupRestoreThread : public QThread {
    Q_OBJECT
  public:
    TBackupRestoreThread(QObject* ui, std::function<bool(const TBackupRestoreParams&)> work);

    TBackupRestoreParams Params;
    bool Result = false;
    bool Error = false;
    bool Ended() const { return ended_.load(); }

    // Starts the worker and lets the calling (user-interface) thread's events
    // run in steps of `stepMs` until it has ended. The result of the operation.
    bool RunAndWait(int stepMs = 300);

  protected:
    void run() override;

  private:
    QObject* ui_;
    std::function<bool(const TBackupRestoreParams&)> work_;
    std::atomic<bool> ended_{false};
};

class TDataSyosaiInfoBox : public QDialog {
    Q_OBJECT
  public:
    explicit TDataSyosaiInfoBox(QWidget* parent = nullptr);
    ~TDataSyosaiInfoBox() override;

    // Inputs, set by the caller before FillDialog.
    TDataSyosaiInput Input;
    // Results, read after the dialog has closed.
    TDataSyosaiResult Result;

    // Fills every control from the inputs and the dataset information; run
    // before each showing (the result rebuilt is reset here only by the caller).
    void FillDialog();
    const TDataSyosaiView& View() const { return view_; }
    // The function-key captions, recomputed from the rebuild flag and the
    // input method state of the name box.
    void UpdateFunctionKeys();
    // The input method state of the name box (switched on: F7 does nothing).
    void SetImeActive(bool on);

    // The OK button's work: sets the results and closes, or asks about an empty name.
    void OkClicked();
    // F1 to F7 (only F7 acts).
    void FunctionKey(int number);
    // F7: the checks, the question and the rebuild; true after a successful rebuild.
    bool Rebuild();
    // Replaces the parts of the rebuild (tests).
    std::function<void(TDataRebuild&)> RebuildSetup;

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The parts of the window: the management group, the basic group, the
    // row of function keys and buttons, and the hints of the controls.
    QGroupBox* BuildKanri();
    QGroupBox* BuildKihon();
    QHBoxLayout* BuildKeys();
    void SetHints();
    void SetHint(QWidget* widget, const std::string& hint);
    void ShowHint(QWidget* widget);
    bool RunRebuild();

    QPlainTextEdit* memoFolder_ = nullptr;
    QLabel* lblStatus_ = nullptr;
    QCheckBox* chkClear_ = nullptr;
    QLabel* lblUpdateLockCap_ = nullptr;
    QCheckBox* chkUpdateLock_ = nullptr;
    QLabel* lblReadOnlyCap_ = nullptr;
    QCheckBox* chkReadOnly_ = nullptr;
    QLabel* imgRestriction_ = nullptr;
    QLabel* lblRestriction_ = nullptr;
    QLabel* lblCode_ = nullptr;
    QLabel* lblKind_ = nullptr;
    QLabel* lblShougou_ = nullptr;
    QLabel* lblKana_ = nullptr;
    QLineEdit* edtListName_ = nullptr;
    QLabel* lblNendo_ = nullptr;
    QLabel* lblKikan_ = nullptr;
    QLabel* lblTanto_ = nullptr;
    QLabel* lblBumon_ = nullptr;
    QLabel* lblSiten_ = nullptr;
    QLabel* lblSiwake_ = nullptr;
    QPlainTextEdit* memoHint_ = nullptr;
    std::array<QPushButton*, 8> btnKeys_{};  // ESC, F1..F7
    QPushButton* btnOK_ = nullptr;
    QPushButton* btnCancel_ = nullptr;

    TDataSyosaiView view_;
    bool imeActive_ = false;
};

inline constexpr std::string_view kDataSyosaiCaption = "データの詳細情報";

}  // namespace ruvato::datasel
