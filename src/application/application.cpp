#include "application/application.h"

#include "platform/app_settings.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "startup/app_info.h"
#include "startup/product_ini.h"
#include "startup/startup_settings.h"
#include "util/version.h"

namespace ruvato::application {
using platform::MsgButtons;
using platform::MsgKind;

namespace {

struct GuardEntry {
    const char* name;
    const char* message;
};
constexpr GuardEntry kGuards[] = {
    {"ZORVIKA000", "マーロ財務が起動しています。同時に起動することは出来ません。"},
    {"ZORVIKA_TOOLS", "マーロ財務ツールが起動しています。同時に起動することは出来ません。"},
    {"RUVATO_RENDO", "アプリケーションは既に起動しています。"},
};
// The first ones are the accounting product's and its tools'.
constexpr std::size_t kProductGuards = 2;

constexpr const char* kBadArgumentText =
    "不正な引数が渡されました。\r\rアプリケーションを強制終了します。";
constexpr const char* kNoTargetText =
    "起動情報の初期化に失敗しました。アプリケーションを強制終了します。";

// The registry store is where the installed product is looked up: when it is
// itself at fault, that is what the user is told, not that the version is old.
constexpr const char* kRegistryMissingText =
    "レジストリの設定ファイル(registry.ini)が見つかりませんでした。";
constexpr const char* kRegistryUnreadableText =
    "レジストリの設定ファイル(registry.ini)を参照できませんでした。";
constexpr const char* kRegistryEmptyText =
    "レジストリの設定ファイル(registry.ini)に設定がありません。";
constexpr const char* kForcedEndText = "アプリケーションを強制終了します。";

// The message for a store that cannot answer, or empty when the store was read.
std::string RegistryStoreMessage(const platform::Registry& registry) {
    const char* head = nullptr;
    switch (registry.State()) {
        case platform::Registry::StoreState::Ok:
            return {};
        case platform::Registry::StoreState::Missing:
            head = kRegistryMissingText;
            break;
        case platform::Registry::StoreState::NotAFile:
        case platform::Registry::StoreState::Unreadable:
            head = kRegistryUnreadableText;
            break;
        case platform::Registry::StoreState::Empty:
            head = kRegistryEmptyText;
            break;
    }
    return std::string(head) + "\r" + registry.StoreFile().string() + "\r\r" + kForcedEndText;
}

}  // namespace

TApplicationRun::TApplicationRun(platform::IMessageSink& messages, ExportFactory makeExport)
    : messages_(messages), makeExport_(std::move(makeExport)) {}

TApplicationRun::~TApplicationRun() {
    try {
        Finish();
    } catch (...) {
        // The end of the process must not fail on a settings write.
    }
}

bool TApplicationRun::GuardProduct() {
    for (std::size_t i = 0; i < kProductGuards; ++i) {
        const GuardEntry& g = kGuards[i];
        if (platform::NamedMutexExists(g.name)) {
            messages_.Show(MsgKind::Information, g.message, MsgButtons::Ok);
            return false;
        }
    }
    return true;
}

bool TApplicationRun::Guard() {
    if (!GuardProduct()) {
        return false;
    }
    if (platform::NamedMutexExists(kGuards[2].name)) {
        messages_.Show(MsgKind::Information, kGuards[2].message, MsgButtons::Ok);
        return false;
    }
    mutex_ = platform::NamedMutex::Create("RUVATO_RENDO");
    if (!mutex_) {
        // Another copy took the name between the test and the creation.
        messages_.Show(MsgKind::Information, kGuards[2].message, MsgButtons::Ok);
        return false;
    }
    return true;
}

bool TApplicationRun::CreateMainForm(const std::vector<std::string>& args,
                                     const std::string& exeFolder) {
    LinkResult = kLinkFailed;
    SystemDrive = platform::GetSystemDrive();

    startup::ArgsResult parsed = startup::ParseCallerArguments(args);
    if (parsed.error != startup::ArgsError::None) {
        // Nothing is posted for an argument that could not be read whole.
        messages_.Show(MsgKind::Error, kBadArgumentText, MsgButtons::Ok);
        return false;
    }
    caller_ = parsed.args;
    if (caller_.window != 0) {
        endpoint_ = std::make_unique<platform::CallerEndpoint>(caller_.window);
        endpoint_->Disable();
    }

    auto& info = platform::AppInfo();
    std::string badKey;
    int code = startup::ReadAppInfo(exeFolder, info, &badKey);
    if (code != startup::kAppInfoOk) {
        messages_.Show(MsgKind::Error, startup::AppInfoFailureMessage(code, badKey),
                       MsgButtons::Ok);
        return false;
    }
    auto& settings = platform::AppSettings();
    settings.OemEdition = info.Oem() == "Orlimatec" ? 1 : 0;
    startup::PublishApplicationInfo(info, settings.OemEdition == 1);
    // An unreadable DbAccount.ini counts only where the product ini names no
    // account (LoadStartupSettings).
    startup::LoadDefaultDatabaseAccount(exeFolder);

    export_ = makeExport_(caller_.param, caller_.called, caller_.file);
    if (!export_ || export_->TargetName.empty()) {
        messages_.Show(MsgKind::Error, kNoTargetText, MsgButtons::Ok);
        return false;
    }
    if (!util::IsVersionAtLeast(export_->SourceProductVersion, export_->RequiredVersion)) {
        std::string text = RegistryStoreMessage(platform::Registry::LocalMachine());
        if (text.empty())
            text = startup::VersionMismatchMessage(info.AppTitle(), export_->RequiredVersion);
        messages_.Show(MsgKind::Error, text, MsgButtons::Ok);
        return false;
    }
    DocumentsFolder = platform::GetDocumentsFolder();
    title_ = export_->Title;
    return true;
}

bool TApplicationRun::InitializeApplication(const std::function<void()>& createDataModule) {
    std::string failure = startup::WithDisplayName(startup::kInitFailedText);
    try {
        startup::LoadStartupSettings();
        if (export_)
            title_ = export_->Title;
        if (createDataModule)
            createDataModule();
        return true;
    } catch (const startup::StartupFailure& e) {
        failure = e.what();
    } catch (...) {
        // Any other failure shows the generic text.
    }
    messages_.Show(MsgKind::Error, failure, MsgButtons::Yes);
    return false;
}

void TApplicationRun::Finish() {
    if (finished_)
        return;
    finished_ = true;
    export_.reset();  // writes Ruvato.ini
    if (endpoint_) {
        endpoint_->EnableAndRaise();
        endpoint_->PostResult(caller_.message, caller_.param, LinkResult);
    }
    mutex_.reset();
}

}  // namespace ruvato::application
