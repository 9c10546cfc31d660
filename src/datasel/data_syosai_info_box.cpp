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

QString Q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

constexpr char kHintProperty[] = "ruvatoHint";

QLabel* Caption(const char* text, QWidget* parent) {
    return new QLabel(QString::fromUtf8(text), parent);
}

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

void TBackupRestoreThread::run() {
    bool result = false;
    QMetaObject::invokeMethod(
        ui_, [this, &result] { result = work_(Params); }, Qt::BlockingQueuedConnection);
    Result = result;
    Error = !result;
    ended_.store(true);
}

bool TBackupRestoreThread::RunAndWait(int stepMs) {
    ended_.store(false);
    start();
    while (!ended_.load()) {
        QEventLoop loop;
        QTimer::singleShot(stepMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    wait();
    return Result;
}

// --- dialog

TDataSyosaiInfoBox::TDataSyosaiInfoBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Q(kDataSyosaiCaption));
    setObjectName("DataSyosaiInfoBox");
    resize(932, 457);

    auto* kanri = new QGroupBox(QString::fromUtf8("管理情報"), this);
    memoFolder = new QPlainTextEdit(kanri);
    memoFolder->setObjectName("memoFolder");
    memoFolder->setReadOnly(true);
    memoFolder->setFixedHeight(2 * fontMetrics().lineSpacing() + 12);
    lblStatus = Value(kanri, "lblStatus");
    chkClear = new QCheckBox(QString::fromUtf8("データの状態を回復する"), kanri);
    chkClear->setObjectName("chkClear");
    chkClear->setStyleSheet("color: red;");
    lblUpdateLockCap = Caption("データの更新:", kanri);
    chkUpdateLock = new QCheckBox(QString::fromUtf8("禁止する"), kanri);
    chkUpdateLock->setObjectName("chkUpdateLock");
    lblReadOnlyCap = Caption("仕訳の入力:", kanri);
    chkReadOnly = new QCheckBox(QString::fromUtf8("禁止する"), kanri);
    chkReadOnly->setObjectName("chkReadOnly");
    imgRestriction = new QLabel(kanri);
    imgRestriction->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(24, 24));
    lblRestriction = new QLabel(
        QString::fromUtf8("現在、オペレータ毎のデータ選択は制限されていません。"), kanri);
    lblRestriction->setStyleSheet("color: blue; font-weight: bold;");
    lblRestriction->setWordWrap(true);

    auto* kg = new QGridLayout(kanri);
    kg->addWidget(Caption("データフォルダ:", kanri), 0, 0, Qt::AlignTop);
    kg->addWidget(memoFolder, 0, 1);
    kg->addWidget(Caption("データの状態:", kanri), 1, 0);
    kg->addWidget(lblStatus, 1, 1);
    kg->addWidget(chkClear, 2, 1);
    kg->addWidget(lblUpdateLockCap, 3, 0);
    kg->addWidget(chkUpdateLock, 3, 1);
    kg->addWidget(lblReadOnlyCap, 4, 0);
    kg->addWidget(chkReadOnly, 4, 1);
    kg->setRowStretch(5, 1);
    auto* restriction = new QHBoxLayout;
    restriction->addWidget(imgRestriction);
    restriction->addWidget(lblRestriction, 1);
    kg->addLayout(restriction, 6, 0, 1, 2);

    auto* kihon = new QGroupBox(QString::fromUtf8("基本情報"), this);
    lblCode = Value(kihon, "lblCode");
    lblKind = Value(kihon, "lblKind");
    lblShougou = Value(kihon, "lblShougou");
    lblKana = Value(kihon, "lblKana");
    edtListName = new QLineEdit(kihon);
    edtListName->setObjectName("edtListName");
    edtListName->setMaxLength(40);
    lblNendo = Value(kihon, "lblNendo");
    lblKikan = Value(kihon, "lblKikan");
    lblTanto = Value(kihon, "lblTanto");
    lblBumon = Value(kihon, "lblBumon");
    lblSiten = Value(kihon, "lblSiten");
    lblSiwake = Value(kihon, "lblSiwake");
    auto* bg = new QGridLayout(kihon);
    const std::pair<const char*, QWidget*> rows[] = {
        {"コード:", lblCode},      {"データ区分:", lblKind},         {"会社名:", lblShougou},
        {"フリガナ:", lblKana},    {"データリスト名:", edtListName}, {"会計年度:", lblNendo},
        {"会計期間:", lblKikan},   {"担当者コード:", lblTanto},      {"部門管理:", lblBumon},
        {"本支店管理:", lblSiten}, {"仕訳件数:", lblSiwake},
    };
    int r = 0;
    for (const auto& [text, widget] : rows) {
        bg->addWidget(Caption(text, kihon), r, 0);
        bg->addWidget(widget, r, 1);
        ++r;
    }

    memoHint = new QPlainTextEdit(this);
    memoHint->setObjectName("memoHint");
    memoHint->setReadOnly(true);
    memoHint->setFocusPolicy(Qt::NoFocus);
    memoHint->setFixedHeight(3 * fontMetrics().lineSpacing() + 12);

    auto* keys = new QHBoxLayout;
    for (std::size_t i = 0; i < btnKeys.size(); ++i) {
        btnKeys[i] = new QPushButton(this);
        btnKeys[i]->setFocusPolicy(Qt::NoFocus);
        keys->addWidget(btnKeys[i]);
    }
    connect(btnKeys[0], &QPushButton::clicked, this, &QDialog::reject);
    for (int n = 1; n <= 7; ++n) {
        connect(btnKeys[static_cast<std::size_t>(n)], &QPushButton::clicked, this,
                [this, n] { FunctionKey(n); });
    }
    btnOK = new QPushButton(QString::fromUtf8("OK"), this);
    btnOK->setObjectName("btnOK");
    btnCancel = new QPushButton(QString::fromUtf8("キャンセル"), this);
    btnCancel->setObjectName("btnCancel");
    connect(btnOK, &QPushButton::clicked, this, &TDataSyosaiInfoBox::OkClicked);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    keys->addStretch(1);
    keys->addWidget(btnOK);
    keys->addWidget(btnCancel);

    auto* groups = new QHBoxLayout;
    groups->addWidget(kanri, 1);
    groups->addWidget(kihon, 1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(groups, 1);
    main->addWidget(memoHint);
    main->addLayout(keys);

    SetHint(
        chkClear,
        "データ状態を回復します。|"
        "「データ処理中にアプリケーションが異常終了した」等でデータが「使用"
        "中」になってしまった場合に、この項目にチェックを入れて［OK］を押すと次回よりデータの選択が"
        "可能となります。");
    SetHint(chkUpdateLock,
            "データ更新の許可／禁止を設定します。|"
            "この項目にチェックを入れると、「データ選択」画面から古"
            "いバージョンのデータ（更新が必要なデータ）の選択を不可にします。\r\n※選択不可データは"
            "グレー"
            "表示されます。");
    SetHint(chkReadOnly,
            "仕訳入力の許可／禁止を設定します。|"
            "この項目にチェックを入れると、仕訳の入力、訂正及び削除処"
            "理を禁止にします。");
    SetHint(btnOK, "内容を登録して画面を閉じます。|内容を登録して画面を閉じます。");
    SetHint(btnCancel, "画面を閉じます。|画面を閉じます。");
    for (QWidget* w : {static_cast<QWidget*>(memoFolder), static_cast<QWidget*>(edtListName)}) {
        w->installEventFilter(this);
    }
    UpdateFunctionKeys();
}

TDataSyosaiInfoBox::~TDataSyosaiInfoBox() = default;

void TDataSyosaiInfoBox::SetHint(QWidget* widget, const std::string& hint) {
    widget->setProperty(kHintProperty, QString::fromStdString(hint));
    const std::size_t bar = hint.find('|');
    widget->setToolTip(QString::fromStdString(hint.substr(0, bar)));
    widget->installEventFilter(this);
}

void TDataSyosaiInfoBox::ShowHint(QWidget* widget) {
    const QString hint = widget->property(kHintProperty).toString();
    const qsizetype bar = hint.indexOf('|');
    QString text = bar < 0 ? hint : hint.mid(bar + 1);
    text.replace("\r\n", "\n");
    memoHint->setPlainText(text);
}

bool TDataSyosaiInfoBox::eventFilter(QObject* watched, QEvent* event) {
    // The input method counts as switched on while it composes text in the name box.
    if (watched == edtListName && event->type() == QEvent::InputMethod) {
        const auto* im = static_cast<QInputMethodEvent*>(event);
        const bool composing = !im->preeditString().isEmpty();
        if (composing != imeActive_) {
            SetImeActive(composing);
        }
    }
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
    view_ = FillDataSyosai(Input, info);
    const TDataSyosaiView& v = view_;

    memoFolder->setPlainText(Q(v.FolderText));
    SetHint(memoFolder, v.FolderHint);
    lblStatus->setText(Q(v.StatusText));
    chkClear->setChecked(false);
    chkClear->setVisible(v.ClearVisible);
    chkUpdateLock->setChecked(v.UpdateLockChecked);
    chkReadOnly->setChecked(v.ReadOnlyChecked);
    imgRestriction->setVisible(v.RestrictionVisible);
    lblRestriction->setVisible(v.RestrictionVisible);

    lblCode->setText(Q(v.Code));
    lblKind->setText(Q(v.KindName));
    lblShougou->setText(Q(v.Shougou));
    lblKana->setText(Q(v.Kana));
    edtListName->setText(Q(v.ListName));
    lblNendo->setText(Q(v.Nendo));
    lblKikan->setText(Q(v.Kikan));
    lblTanto->setText(Q(v.Tanto));
    lblBumon->setText(Q(v.Bumon));
    lblSiten->setText(Q(v.Siten));
    lblSiwake->setText(Q(v.Siwake));

    chkUpdateLock->setEnabled(v.UpdateLockEnabled);
    lblUpdateLockCap->setEnabled(v.UpdateLockEnabled);
    chkReadOnly->setEnabled(v.ReadOnlyEnabled);
    lblReadOnlyCap->setEnabled(v.ReadOnlyEnabled);
    edtListName->setReadOnly(!v.Editable);
    edtListName->setFrame(v.Editable);
    edtListName->setFocusPolicy(v.Editable ? Qt::StrongFocus : Qt::NoFocus);
    QPalette pal = edtListName->palette();
    pal.setColor(QPalette::Base,
                 v.Editable ? palette().color(QPalette::Base) : palette().color(QPalette::Window));
    edtListName->setPalette(pal);
    SetHint(edtListName, v.NameHint);

    btnOK->setVisible(v.OkVisible);
    UpdateFunctionKeys();
}

void TDataSyosaiInfoBox::UpdateFunctionKeys() {
    const auto captions = DataSyosaiFunctionKeys(view_.RebuildAllowed, imeActive_);
    for (std::size_t i = 0; i < btnKeys.size(); ++i) {
        btnKeys[i]->setText(Q(captions[i]));
        btnKeys[i]->setEnabled(i == 0 || captions[i].size() > 3);
    }
}

void TDataSyosaiInfoBox::SetImeActive(bool on) {
    imeActive_ = on;
    UpdateFunctionKeys();
}

void TDataSyosaiInfoBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (view_.Editable && edtListName->isEnabled()) {
        edtListName->setFocus();
    } else {
        btnCancel->setFocus();
    }
}

void TDataSyosaiInfoBox::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key >= Qt::Key_F1 && key <= Qt::Key_F7) {
        FunctionKey(key - Qt::Key_F1 + 1);
        return;
    }
    if (key == Qt::Key_F8) {
        return;
    }
    if (key == Qt::Key_F12) {
        if (btnOK->isVisible() && btnOK->isEnabled()) {
            btnOK->click();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void TDataSyosaiInfoBox::OkClicked() {
    const std::string text = edtListName->text().toStdString();
    if (ListNameIsBlank(text)) {
        const auto answer = platform::Messages().Show(
            platform::MsgKind::Confirmation, kEmptyListNameQuestion, platform::MsgButtons::YesNo);
        if (answer == platform::MsgResult::Yes) {
            edtListName->setText(lblShougou->text());
        }
        return;
    }
    Result.ListName = text;
    Result.ClearStatus = view_.ClearOffered && chkClear->isChecked() ? 1 : 0;
    Result.UpdateLock = chkUpdateLock->isChecked() ? 1 : 0;
    Result.ReadOnly = chkReadOnly->isChecked() ? 1 : 0;
    accept();
}

void TDataSyosaiInfoBox::FunctionKey(int number) {
    if (number == 7) {
        Rebuild();
    }
}

bool TDataSyosaiInfoBox::Rebuild() {
    if (btnKeys[7]->text() == QStringLiteral("F7:")) {
        return false;
    }
    TDataInformation info;
    info.PlaceKind = platform::AppSettings().PlaceKind;
    {
        TDataRebuild check(Input, view_.Info);
        if (check.Check(info) != TRebuildRefusal::None) {
            return false;
        }
    }
    std::string question = std::string(kRebuildQuestion1) + "\r" + std::string(kRebuildQuestion2);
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
    FillDialog();
    Result.Rebuilt = 1;
    return true;
}

bool TDataSyosaiInfoBox::RunRebuild() {
    widgets::TxAnimeProgressDialog progress(this);
    progress_ = &progress;
    progress.SetCaption(QString::fromUtf8("再構築中"));
    progress.SetInfoLabel(QString::fromUtf8("再構築中、しばらくお待ちください…"));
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
    hooks.RunWorker = [this](const TBackupRestoreParams& params) {
        TBackupRestoreThread worker(this, [](const TBackupRestoreParams& p) {
            return RunBackupRestore(p, [] { QCoreApplication::processEvents(); });
        });
        worker.Params = params;
        return worker.RunAndWait(300);
    };
    if (RebuildSetup) {
        RebuildSetup(rebuild);
    }
    const bool ok = rebuild.Run(info);

    raise();
    activateWindow();
    progress.Close();
    progress_ = nullptr;
    return ok;
}

}  // namespace ruvato::datasel
