#include "wizard/rendo_program.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <exception>
#include <memory>

#include "application/application.h"
#include "application/run_context.h"
#include "catalogue/com_data_sentaku.h"
#include "catalogue/operator_logon.h"
#include "data/data_module.h"
#include "data/db_error.h"
#include "data/operator_settings.h"
#include "datasel/data_password_box.h"
#include "datasel/data_sentaku_box.h"
#include "datasel/logon_box.h"
#include "datasel/open_dataset.h"
#include "datasel/process_registry.h"
#include "link/hojin_zei_genka_data_export.h"
#include "platform/app_settings.h"
#include "platform/message_sink.h"
#include "widgets/qt_message_sink.h"
#include "widgets/user_font.h"
#include "wizard/data_layer_steps.h"
#include "wizard/link_wizard.h"

namespace ruvato::wizard {

namespace {

// Tells `onShown` once the dialog's window is exposed. The poll belongs to the
// dialog and ends with it.
void WhenExposed(QDialog& dialog, const std::function<void(QDialog&)>& onShown) {
    auto* poll = new QTimer(&dialog);
    poll->setInterval(1);
    QPointer<QDialog> guard(&dialog);
    QObject::connect(poll, &QTimer::timeout, &dialog, [poll, guard, onShown] {
        if (guard == nullptr)
            return;
        const QWindow* window = guard->windowHandle();
        if (window == nullptr || !window->isExposed())
            return;
        poll->stop();
        onShown(*guard);
    });
    poll->start();
}

// The logon of the first showing, the display defaults and the era table.
bool LogonAtFirstShowing(QWidget* window, const TRendoOptions& options) {
    datasel::TLogonBox logon(window);
    if (options.OnLogonShown)
        WhenExposed(logon, options.OnLogonShown);
    if (logon.exec() != QDialog::Accepted) {
        if (data::DataModuleExists() && data::DM().IBDatabaseDEF().Connected())
            data::DM().IBDatabaseDEF().ForceClose();
        return false;
    }
    return AfterLogon();
}

}  // namespace

bool AfterLogon() {
    data::TDM& dm = data::DM();
    if (!dm.Settings().fnGetSysDef()) {
        dm.System().DeleteLogonInfo();
        return false;
    }
    dm.System().LoadGengoTable();
    // The operator's font, when the machine has it, for every window from here on.
    const data::TSysDefRow& sysdef = data::OperatorSettings().SysDef;
    widgets::ApplyUserFont(
        {sysdef.FontName, sysdef.FontSize, sysdef.FontStyle, sysdef.FontCharSet});
    return true;
}

void ReleaseLogon() {
    if (!data::DataModuleExists())
        return;
    // Called from the window's close: nothing raises here.
    datasel::ReleaseOperatorLogon();
    data::DM().IBDatabaseDEF().ForceClose();
}

namespace {

// The run's message sink while the program runs; the console after it.
class SinkInstalled {
  public:
    SinkInstalled(platform::TPlatformRun& run, platform::IMessageSink& sink) : run_(run) {
        run_.Sink = &sink;
    }
    ~SinkInstalled() { run_.Sink = nullptr; }
    SinkInstalled(const SinkInstalled&) = delete;
    SinkInstalled& operator=(const SinkInstalled&) = delete;

  private:
    platform::TPlatformRun& run_;
};

// A lost connection ends the program in order: every event loop returns, then
// the run releases what it holds and tells the caller, as a close does.
void EndAfterLostConnection(bool& ended) {
    ended = true;
    QCoreApplication::exit(1);
}

// After a lost connection a window that still opens while the callers unwind
// (a dialog they were about to show, a warning) closes at once, and the event
// loops keep ending, until the program is out of them.
void CloseWhatOpensAfterTheEnd() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
    QCoreApplication::exit(1);
}

}  // namespace

void FillRendoHooks(data::TDataHooks& hooks, datasel::TDatasetVerifier& verifier,
                    data::IDatasetUsageRecorder& usage, bool& ended) {
    hooks.VerifyDataset = [&verifier](const std::string& host, const std::string& folder,
                                      int silent) { return verifier.Verify(host, folder, silent); };
    hooks.UsageRecorder = &usage;
    hooks.PasswordPrompt = datasel::AskDataPassword;
    hooks.Terminate = [&ended] { EndAfterLostConnection(ended); };
}

int RunRendo(application::TRunContext& context, const std::vector<std::string>& args,
             const std::string& exeFolder, const TRendoOptions& options) {
    widgets::QtMessageSink sink;
    const SinkInstalled installed(context.Platform, sink);

    application::TApplicationRun run(sink, [](std::int32_t mode, bool called, std::string file) {
        return std::make_unique<link::THojinZeiGenkaDataExport>(mode, called, std::move(file));
    });
    if (!run.Guard())
        return 1;
    if (!run.CreateMainForm(args, exeFolder))
        return 1;
    if (!run.InitializeApplication([&context] { context.Data.CreateDataModule(); }))
        return 1;

    int status = 1;
    {
        datasel::TDataSentakuBox::Register();
        data::TDM& dm = context.Data.DataModule();
        datasel::TDatasetVerifier verifier(dm);
        // The opening and the release of a dataset are recorded in its mracc.ini
        // and catalogue row, so that other programs see it in use.
        datasel::TDatasetUsageRecorder usage;
        bool ended = false;
        FillRendoHooks(context.Data.Hooks, verifier, usage, ended);
        QTimer afterTheEnd;
        afterTheEnd.setInterval(100);
        QObject::connect(&afterTheEnd, &QTimer::timeout, [&ended] {
            if (ended)
                CloseWhatOpensAfterTheEnd();
        });
        afterTheEnd.start();
        context.RequireHooks();
        TDataLayerSteps steps(dm,
                              [](const std::string& name, bool modal, const std::string& params) {
                                  return datasel::StartRegisteredProcess(name, modal, params);
                              });

        TWizardContext ctx;
        ctx.Export = run.Export();
        ctx.Called = run.Caller().called;
        ctx.DocumentsFolder = run.DocumentsFolder;
        ctx.SystemDrive = run.SystemDrive;
        ctx.Datasets = &steps;
        TLinkWizard* window = nullptr;
        ctx.Logon = [&window, &options] { return LogonAtFirstShowing(window, options); };
        ctx.ReleaseLogon = ReleaseLogon;
        ctx.OnDestroyed = [&run](int linkResult) {
            run.LinkResult = linkResult;
            run.Finish();
        };
        auto form = std::make_unique<TLinkWizard>(std::move(ctx));
        window = form.get();
        sink.SetParent(window);
        // The logon runs inside the first showing; without it the program ends
        // here, before any event loop of its own.
        window->show();
        if (window->LoggedOn() && !window->Closed() && !ended) {
            status = QApplication::exec() == 0 ? 0 : 1;
        } else {
            window->hide();
        }
        if (ended)
            window->EndAfterLostConnection();
        sink.SetParent(nullptr);
        form.reset();
        context.Data.Hooks = {};
    }
    context.Data.DestroyDataModule();
    return status;
}

}  // namespace ruvato::wizard
