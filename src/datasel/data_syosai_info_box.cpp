/*
 * Shows and edits one dataset's detail record: folder, status, update and journal-entry locks, and
 * the list name, built from Input by FillDataSyosai into view_. OK copies the edited values into
 * Result, and F7 runs a rebuild through TDataRebuild. The rebuild's backup/restore step runs on a
 * TBackupRestoreThread that calls its work back on the dialog's thread and waits with short nested
 * event loops. Hints are widget properties of the form "tooltip|long text": the first part becomes
 * the tooltip and the second part is shown in the hint memo on focus or hover.
 */
#include "datasel/data_syosai_info_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/app_settings.h"
#include "platform/message_sink.h"
#include "widgets/anime_progress_dialog.h"

namespace ruvato::datasel {

namespace {

// Converts UTF-8 text of known length, so embedded NULs and missing terminators are harmless.
QString Q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Same property name as the selection dialog, though each dialog reads only its own widgets.
constexpr char kHintProperty[] = "ruvatoHint";

// The object names of the function-key buttons: ESC, then F1 to F7.
constexpr std::array<const char*, 8> kKeyButtonNames = {"btnEsc", "btnF1", "btnF2", "btnF3",
                                                        "btnF4",  "btnF5", "btnF6", "btnF7"};

// Builds a plain caption label; the parent owns it.
QLabel* Caption(const char* text, QWidget* parent) {
    return new QLabel(QString::fromUtf8(text), parent);
}

// Value labels get an object name and a 260 px minimum width so the right-hand column lines up.
QLabel* Value(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setMinimumWidth(260);
    return label;
}

}  // namespace

// --- worker

TBackupRestoreThread::TBackupRestoreThread(QObject* ui,
                                           std::function<bool(const TBackupRestoreParams&)> work)
    : ui_(ui), work_(std::move(work)) {}

// The work runs on ui_'s thread and this thread blocks until it returns, so `result` can be
// captured by reference.
void TBackupRestoreThread::run() {
    bool result = false;
    QMetaObject::invokeMethod(
        ui_, [this, &result] { result = work_(Params); }, Qt::BlockingQueuedConnection);
    Result = result;
    Error = !result;
    // ended_ is set last so that Result and Error are already written when RunAndWait sees it.
    ended_.store(true);
}

// Must run on ui_'s thread: the nested loops let that thread serve the blocking queued call, which
// would deadlock on a plain wait().
bool TBackupRestoreThread::RunAndWait(int stepMs) {
    ended_.store(false);
    start();
    while (!ended_.load()) {
        QEventLoop loop;
        // Each pass spins the event loop for stepMs, so end detection lags by at most one step.
        QTimer::singleShot(stepMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Joins the finished thread before Result is read.
    wait();
    return Result;
}

// --- dialog

TDataSyosaiInfoBox::TDataSyosaiInfoBox(QWidget* parent) : QDialog(parent) {
    // Widgets are created before SetHints and UpdateFunctionKeys, which both use them.
    setWindowTitle(Q(kDataSyosaiCaption));
    setObjectName("DataSyosaiInfoBox");
    resize(932, 457);

    QGroupBox* kanri = BuildKanri();
    QGroupBox* kihon = BuildKihon();
    memoHint_ = new QPlainTextEdit(this);
    memoHint_->setObjectName("memoHint");
    memoHint_->setReadOnly(true);
    memoHint_->setFocusPolicy(Qt::NoFocus);
    // The hint memo is three lines tall and never takes focus, so clicking it cannot steal the
    // hint's source.
    memoHint_->setFixedHeight(3 * fontMetrics().lineSpacing() + 12);

    QHBoxLayout* keys = BuildKeys();

    auto* groups = new QHBoxLayout;
    groups->addWidget(kanri, 1);
    groups->addWidget(kihon, 1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(groups, 1);
    main->addWidget(memoHint_);
    main->addLayout(keys);

    SetHints();
    UpdateFunctionKeys();
}

// Management group laid out on a grid: folder, status, the recover checkbox, the two locks, a
// stretch row 5, then the restriction note spanning both columns on row 6.
QGroupBox* TDataSyosaiInfoBox::BuildKanri() {
    auto* kanri = new QGroupBox(QString::fromUtf8("管理情報"), this);
    memoFolder_ = new QPlainTextEdit(kanri);
    memoFolder_->setObjectName("memoFolder");
    memoFolder_->setReadOnly(true);
    memoFolder_->setFixedHeight(2 * fontMetrics().lineSpacing() + 12);
    lblStatus_ = Value(kanri, "lblStatus");
    chkClear_ = new QCheckBox(QString::fromUtf8("データの状態を回復する"), kanri);
    chkClear_->setObjectName("chkClear");
    chkClear_->setStyleSheet("color: red;");
    lblUpdateLockCap_ = Caption("データの更新:", kanri);
    lblUpdateLockCap_->setObjectName("lblUpdateLockCap");
    chkUpdateLock_ = new QCheckBox(QString::fromUtf8("禁止する"), kanri);
    chkUpdateLock_->setObjectName("chkUpdateLock");
    lblReadOnlyCap_ = Caption("仕訳の入力:", kanri);
    lblReadOnlyCap_->setObjectName("lblReadOnlyCap");
    chkReadOnly_ = new QCheckBox(QString::fromUtf8("禁止する"), kanri);
    chkReadOnly_->setObjectName("chkReadOnly");
    imgRestriction_ = new QLabel(kanri);
    imgRestriction_->setObjectName("imgRestriction");
    imgRestriction_->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(24, 24));
    lblRestriction_ = new QLabel(
        QString::fromUtf8("現在、オペレータ毎のデータ選択は制限されていません。"), kanri);
    lblRestriction_->setObjectName("lblRestriction");
    lblRestriction_->setStyleSheet("color: blue; font-weight: bold;");
    lblRestriction_->setWordWrap(true);

    auto* kg = new QGridLayout(kanri);
    kg->addWidget(Caption("データフォルダ:", kanri), 0, 0, Qt::AlignTop);
    kg->addWidget(memoFolder_, 0, 1);
    kg->addWidget(Caption("データの状態:", kanri), 1, 0);
    kg->addWidget(lblStatus_, 1, 1);
    kg->addWidget(chkClear_, 2, 1);
    kg->addWidget(lblUpdateLockCap_, 3, 0);
    kg->addWidget(chkUpdateLock_, 3, 1);
    kg->addWidget(lblReadOnlyCap_, 4, 0);
    kg->addWidget(chkReadOnly_, 4, 1);
    kg->setRowStretch(5, 1);
    auto* restriction = new QHBoxLayout;
    restriction->addWidget(imgRestriction_);
    restriction->addWidget(lblRestriction_, 1);
    kg->addLayout(restriction, 6, 0, 1, 2);
    return kanri;
}

// Basic group: eleven caption/value pairs on consecutive grid rows; only the list name is an
// editor, limited to 40 characters.
QGroupBox* TDataSyosaiInfoBox::BuildKihon() {
    auto* kihon = new QGroupBox(QString::fromUtf8("基本情報"), this);
    lblCode_ = Value(kihon, "lblCode");
    lblKind_ = Value(kihon, "lblKind");
    lblShougou_ = Value(kihon, "lblShougou");
    lblKana_ = Value(kihon, "lblKana");
    edtListName_ = new QLineEdit(kihon);
    edtListName_->setObjectName("edtListName");
    edtListName_->setMaxLength(40);
    lblNendo_ = Value(kihon, "lblNendo");
    lblKikan_ = Value(kihon, "lblKikan");
    lblTanto_ = Value(kihon, "lblTanto");
    lblBumon_ = Value(kihon, "lblBumon");
    lblSiten_ = Value(kihon, "lblSiten");
    lblSiwake_ = Value(kihon, "lblSiwake");
    auto* bg = new QGridLayout(kihon);
    const std::pair<const char*, QWidget*> rows[] = {
        {"コード:", lblCode_},      {"データ区分:", lblKind_},         {"会社名:", lblShougou_},
        {"フリガナ:", lblKana_},    {"データリスト名:", edtListName_}, {"会計年度:", lblNendo_},
        {"会計期間:", lblKikan_},   {"担当者コード:", lblTanto_},      {"部門管理:", lblBumon_},
        {"本支店管理:", lblSiten_}, {"仕訳件数:", lblSiwake_},
    };
    int r = 0;
    for (const auto& [text, widget] : rows) {
        bg->addWidget(Caption(text, kihon), r, 0);
        bg->addWidget(widget, r, 1);
        ++r;
    }
    return kihon;
}

QHBoxLayout* TDataSyosaiInfoBox::BuildKeys() {
    auto* keys = new QHBoxLayout;
    // Button 0 is ESC and buttons 1 to 7 are F1 to F7; btnKeys_ must hold no more than the eight
    // names.
    for (std::size_t i = 0; i < btnKeys_.size(); ++i) {
        btnKeys_[i] = new QPushButton(this);
        btnKeys_[i]->setObjectName(QString::fromLatin1(kKeyButtonNames[i]));
        btnKeys_[i]->setFocusPolicy(Qt::NoFocus);
        keys->addWidget(btnKeys_[i]);
    }
    // ESC and Cancel both reject without filling Result.
    connect(btnKeys_[0], &QPushButton::clicked, this, &QDialog::reject);
    for (int n = 1; n <= 7; ++n) {
        connect(btnKeys_[static_cast<std::size_t>(n)], &QPushButton::clicked, this,
                [this, n] { FunctionKey(n); });
    }
    btnOK_ = new QPushButton(QString::fromUtf8("OK"), this);
    btnOK_->setObjectName("btnOK");
    btnCancel_ = new QPushButton(QString::fromUtf8("キャンセル"), this);
    btnCancel_->setObjectName("btnCancel");
    connect(btnOK_, &QPushButton::clicked, this, &TDataSyosaiInfoBox::OkClicked);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    keys->addStretch(1);
    keys->addWidget(btnOK_);
    keys->addWidget(btnCancel_);
    return keys;
}

void TDataSyosaiInfoBox::SetHints() {
    // The text before '|' becomes the tooltip and the text after it goes into the hint memo.
    SetHint(
        chkClear_,
        "データ状態を回復します。|"
        "「データ処理中にアプリケーションが異常終了した」等でデータが「使用"
        "中」になってしまった場合に、この項目にチェックを入れて［OK］を押すと次回よりデータの選択が"
        "可能となります。");
    SetHint(chkUpdateLock_,
            "データ更新の許可／禁止を設定します。|"
            "この項目にチェックを入れると、「データ選択」画面から古"
            "いバージョンのデータ（更新が必要なデータ）の選択を不可にします。\r\n※選択不可データは"
            "グレー"
            "表示されます。");
    SetHint(chkReadOnly_,
            "仕訳入力の許可／禁止を設定します。|"
            "この項目にチェックを入れると、仕訳の入力、訂正及び削除処"
            "理を禁止にします。");
    SetHint(btnOK_, "内容を登録して画面を閉じます。|内容を登録して画面を閉じます。");
    SetHint(btnCancel_, "画面を閉じます。|画面を閉じます。");
    // The folder memo and the name box get their hints only in FillDialog, so here only their
    // filter is installed.
    for (QWidget* w : {static_cast<QWidget*>(memoFolder_), static_cast<QWidget*>(edtListName_)}) {
        w->installEventFilter(this);
    }
}

TDataSyosaiInfoBox::~TDataSyosaiInfoBox() = default;

void TDataSyosaiInfoBox::SetHint(QWidget* widget, const std::string& hint) {
    widget->setProperty(kHintProperty, QString::fromStdString(hint));
    // Without '|', npos makes the whole hint the tooltip.
    const std::size_t bar = hint.find('|');
    widget->setToolTip(QString::fromStdString(hint.substr(0, bar)));
    widget->installEventFilter(this);
}

void TDataSyosaiInfoBox::ShowHint(QWidget* widget) {
    const QString hint = widget->property(kHintProperty).toString();
    const qsizetype bar = hint.indexOf('|');
    // Without '|', the whole hint goes to the memo; \r\n becomes \n for the plain-text widget.
    QString text = bar < 0 ? hint : hint.mid(bar + 1);
    text.replace("\r\n", "\n");
    memoHint_->setPlainText(text);
}

bool TDataSyosaiInfoBox::eventFilter(QObject* watched, QEvent* event) {
    // The input method counts as switched on while it composes text in the name box.
    if (watched == edtListName_ && event->type() == QEvent::InputMethod) {
        const auto* im = static_cast<QInputMethodEvent*>(event);
        const bool composing = !im->preeditString().isEmpty();
        if (composing != imeActive_) {
            SetImeActive(composing);
        }
    }
    // Hints follow both keyboard focus and the mouse pointer.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::Enter) {
        if (auto* w = qobject_cast<QWidget*>(watched)) {
            ShowHint(w);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TDataSyosaiInfoBox::FillDialog() {
    const auto& app = platform::AppSettings();
    TDataInformation info;
    info.PlaceKind = app.PlaceKind;
    // Each fill rebuilds view_, which later drives the function keys, Rebuild and OkClicked.
    view_ = FillDataSyosai(Input, info);
    const TDataSyosaiView& v = view_;

    memoFolder_->setPlainText(Q(v.FolderText));
    SetHint(memoFolder_, v.FolderHint);
    lblStatus_->setText(Q(v.StatusText));
    // The recover box is unchecked on every fill, so it never carries over after a rebuild
    // refresh.
    chkClear_->setChecked(false);
    chkClear_->setVisible(v.ClearVisible);
    chkUpdateLock_->setChecked(v.UpdateLockChecked);
    chkReadOnly_->setChecked(v.ReadOnlyChecked);
    imgRestriction_->setVisible(v.RestrictionVisible);
    lblRestriction_->setVisible(v.RestrictionVisible);

    lblCode_->setText(Q(v.Code));
    lblKind_->setText(Q(v.KindName));
    lblShougou_->setText(Q(v.Shougou));
    lblKana_->setText(Q(v.Kana));
    edtListName_->setText(Q(v.ListName));
    lblNendo_->setText(Q(v.Nendo));
    lblKikan_->setText(Q(v.Kikan));
    lblTanto_->setText(Q(v.Tanto));
    lblBumon_->setText(Q(v.Bumon));
    lblSiten_->setText(Q(v.Siten));
    lblSiwake_->setText(Q(v.Siwake));

    chkUpdateLock_->setEnabled(v.UpdateLockEnabled);
    lblUpdateLockCap_->setEnabled(v.UpdateLockEnabled);
    chkReadOnly_->setEnabled(v.ReadOnlyEnabled);
    lblReadOnlyCap_->setEnabled(v.ReadOnlyEnabled);
    // A read-only name box loses its frame and focus and takes the window background, so it looks
    // like a label.
    edtListName_->setReadOnly(!v.Editable);
    edtListName_->setFrame(v.Editable);
    edtListName_->setFocusPolicy(v.Editable ? Qt::StrongFocus : Qt::NoFocus);
    QPalette pal = edtListName_->palette();
    pal.setColor(QPalette::Base,
                 v.Editable ? palette().color(QPalette::Base) : palette().color(QPalette::Window));
    edtListName_->setPalette(pal);
    SetHint(edtListName_, v.NameHint);

    btnOK_->setVisible(v.OkVisible);
    UpdateFunctionKeys();
}

void TDataSyosaiInfoBox::UpdateFunctionKeys() {
    // A captions entry longer than three bytes counts as an active key: "F7:" alone stays
    // disabled, "F7:" followed by a label enables it; ESC is always enabled.
    const auto captions = DataSyosaiFunctionKeys(view_.RebuildAllowed, imeActive_);
    for (std::size_t i = 0; i < btnKeys_.size(); ++i) {
        btnKeys_[i]->setText(Q(captions[i]));
        btnKeys_[i]->setEnabled(i == 0 || captions[i].size() > 3);
    }
}

void TDataSyosaiInfoBox::SetImeActive(bool on) {
    imeActive_ = on;
    UpdateFunctionKeys();
}

// Focus goes to the name box only when it can be edited; otherwise Cancel takes focus.
void TDataSyosaiInfoBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (view_.Editable && edtListName_->isEnabled()) {
        edtListName_->setFocus();
    } else {
        btnCancel_->setFocus();
    }
}

void TDataSyosaiInfoBox::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key >= Qt::Key_F1 && key <= Qt::Key_F7) {
        FunctionKey(key - Qt::Key_F1 + 1);
        return;
    }
    // F8 is swallowed so it does nothing in this dialog.
    if (key == Qt::Key_F8) {
        return;
    }
    if (key == Qt::Key_F12) {
        // F12 acts like OK only when the OK button is shown and enabled.
        if (btnOK_->isVisible() && btnOK_->isEnabled()) {
            btnOK_->click();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void TDataSyosaiInfoBox::OkClicked() {
    const std::string text = edtListName_->text().toStdString();
    // A blank name is not accepted: on Yes the company name is copied into the box, and the user
    // must press OK again to save.
    if (ListNameIsBlank(text)) {
        const auto answer = platform::Messages().Show(
            platform::MsgKind::Confirmation, kEmptyListNameQuestion, platform::MsgButtons::YesNo);
        if (answer == platform::MsgResult::Yes) {
            edtListName_->setText(lblShougou_->text());
        }
        return;
    }
    Result.ListName = text;
    // Recovery is requested only when the view offered it and the box is checked; a hidden checked
    // box has no effect.
    Result.ClearStatus = view_.ClearOffered && chkClear_->isChecked() ? 1 : 0;
    Result.UpdateLock = chkUpdateLock_->isChecked() ? 1 : 0;
    Result.ReadOnly = chkReadOnly_->isChecked() ? 1 : 0;
    accept();
}

void TDataSyosaiInfoBox::FunctionKey(int number) {
    if (number == 7) {
        Rebuild();
    }
}

bool TDataSyosaiInfoBox::Rebuild() {
    // A bare "F7:" caption means rebuilding is not offered, matching the disabled key in
    // UpdateFunctionKeys.
    if (btnKeys_[7]->text() == QStringLiteral("F7:")) {
        return false;
    }
    TDataInformation info;
    info.PlaceKind = platform::AppSettings().PlaceKind;
    {
        // Any refusal from the pre-check stops the rebuild before the user is asked.
        TDataRebuild check(Input, view_.Info);
        if (check.Check(info) != TRebuildRefusal::None) {
            return false;
        }
    }
    std::string question = std::string(kRebuildQuestion1) + "\r" + std::string(kRebuildQuestion2);
    // A broken dataset adds a third line to the confirmation.
    if (view_.Info.Status == kStatusBroken) {
        question += "\r" + std::string(kRebuildQuestion3);
    }
    const auto answer = platform::Messages().Show(platform::MsgKind::Confirmation, question,
                                                  platform::MsgButtons::YesNo);
    if (answer != platform::MsgResult::Yes) {
        return false;
    }
    if (!RunRebuild()) {
        return false;
    }
    platform::Messages().Show(platform::MsgKind::Information, kRebuildDoneMessage,
                              platform::MsgButtons::Ok);
    // After a successful rebuild the dialog is refilled from Input, and Result.Rebuilt tells the
    // caller.
    FillDialog();
    Result.Rebuilt = 1;
    return true;
}

bool TDataSyosaiInfoBox::RunRebuild() {
    widgets::TxAnimeProgressDialog progress(this);
    progress.SetCaption(QString::fromUtf8("再構築中"));
    progress.SetInfoLabel(QString::fromUtf8("再構築中、しばらくお待ちください…"));
    // The animation file is read from the executable's folder.
    progress.SetAviFile(
        QString::fromStdString(platform::AppSettings().ExeFolder + "/progress.avi"));
    progress.SetCancelBtnShow(false);
    progress.Show(this);
    progress.SetAnimeActive(true);

    TDataInformation info;
    info.PlaceKind = platform::AppSettings().PlaceKind;
    TDataRebuild rebuild(Input, view_.Info);
    auto& hooks = rebuild.GetHooks();
    hooks.StopAnimation = [&progress] { progress.SetAnimeActive(false); };
    // Each backup/restore request from the rebuild runs on a worker thread, with the work called
    // back on this dialog's thread and events processed during it.
    hooks.RunWorker = [this](const TBackupRestoreParams& params) {
        TBackupRestoreThread worker(this, [](const TBackupRestoreParams& p) {
            return RunBackupRestore(p, [] { QCoreApplication::processEvents(); });
        });
        worker.Params = params;
        return worker.RunAndWait(300);
    };
    // An optional caller hook may adjust the rebuild before it runs.
    if (RebuildSetup) {
        RebuildSetup(rebuild);
    }
    const bool ok = rebuild.Run(info);

    // Raises and activates the dialog again after the long operation, before the progress window
    // closes.
    raise();
    activateWindow();
    progress.Close();
    return ok;
}

}  // namespace ruvato::datasel
