// ruvato-rendo: the link wizard with its window. The start-up sequence,
// then the logon at the first showing, the wizard pages, the
// creation run and the caller's one result. Without a display it shows the
// reason on the console and ends as a cancel would.
#include <QApplication>
#include <QDialog>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "data/data_module.h"
#include "datasel/data_sentaku_box.h"
#include "datasel/logon_box.h"
#include "datasel/open_dataset.h"
#include "datasel/process_registry.h"
#include "link/hojin_zei_genka_data_export.h"
#include "platform/app_settings.h"
#include "platform/folders.h"
#include "platform/message_sink.h"
#include "startup/application.h"
#include "widgets/qt_message_sink.h"
#include "wizard/data_layer_steps.h"
#include "wizard/main_form.h"

using namespace ruvato;

namespace {

bool DisplayAvailable() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

// The logon of the first showing, the display defaults and the era table.
bool LogonAtFirstShowing(QWidget* window) {
    datasel::TLogonBox logon(window);
    if (logon.exec() != QDialog::Accepted) {
        if (data::DataModuleExists() && data::DM().IBDatabaseDEF.Connected())
            data::DM().IBDatabaseDEF.ForceClose();
        return false;
    }
    data::TDM& dm = data::DM();
    if (!dm.fnGetSysDef()) {
        dm.DeleteLogonInfo();
        return false;
    }
    dm.LoadGengoTable();
    return true;
}

// The logon record goes when the window closes.
void ReleaseLogon() {
    if (!data::DataModuleExists())
        return;
    data::TDM& dm = data::DM();
    if (dm.fnAccDefConnected(platform::AppSettings().HostName, 0)) {
        dm.DeleteLogonInfo();
        dm.IBDatabaseDEF.ForceClose();
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!DisplayAvailable()) {
        platform::ConsoleMessageSink console;
        console.Show(platform::MsgKind::Error,
                     "画面を表示できません。(DISPLAY が設定されていません)",
                     platform::MsgButtons::Ok);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(startup::kApplicationTitle));
    widgets::QtMessageSink sink;
    platform::SetMessages(&sink);

    int status = 1;
    {
        startup::TApplicationRun run(sink, [](std::int32_t mode, bool called, std::string file) {
            return std::make_unique<link::THojinZeiGenkaDataExport>(mode, called, std::move(file));
        });
        if (!run.Guard())
            return 1;
        if (!run.CreateMainForm(args, platform::ExecutableFolder()))
            return 1;
        if (!run.InitializeApplication([] { data::CreateDataModule(); }))
            return 1;

        datasel::TDataSentakuBox::Register();
        datasel::TDatasetVerifier verifier(data::DM());
        wizard::TDataLayerSteps steps(data::DM());

        wizard::TWizardContext ctx;
        ctx.Export = run.Export();
        ctx.Called = run.Caller().called;
        ctx.DocumentsFolder = run.DocumentsFolder;
        ctx.SystemDrive = run.SystemDrive;
        ctx.Datasets = &steps;
        ctx.StartProcess = [](const std::string& name, bool modal, const std::string& params) {
            return datasel::StartRegisteredProcess(name, modal, params);
        };
        wizard::TForm1* window = nullptr;
        ctx.Logon = [&window] { return LogonAtFirstShowing(window); };
        ctx.ReleaseLogon = ReleaseLogon;
        ctx.OnDestroyed = [&run](int linkResult) {
            run.LinkResult = linkResult;
            run.Finish();
        };
        auto form = std::make_unique<wizard::TForm1>(std::move(ctx));
        datasel::InstallDatasetVerifier(&verifier);
        window = form.get();
        sink.SetParent(window);
        window->show();
        status = QApplication::exec();
        sink.SetParent(nullptr);
        datasel::InstallDatasetVerifier(nullptr);
        form.reset();
        data::DestroyDataModule();
    }
    platform::SetMessages(nullptr);
    return status == 0 ? 0 : 1;
}
