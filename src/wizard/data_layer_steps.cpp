#include "wizard/data_layer_steps.h"

#include "data/company_info.h"
#include "data/operator_settings.h"
#include "datasel/acc_classes.h"
#include "datasel/com_data_sentaku.h"
#include "platform/app_settings.h"
#include "platform/message_sink.h"
#include "wizard/wizard_hooks.h"

namespace ruvato::wizard {

using platform::MsgButtons;
using platform::MsgKind;

namespace {

// The opening and the release of a dataset are recorded in its mracc.ini and
// catalogue row while the steps exist, so that other programs see it in use.
datasel::TDatasetUsageRecorder& UsageRecorder() {
    static datasel::TDatasetUsageRecorder recorder;
    return recorder;
}

}  // namespace

TDataLayerSteps::TDataLayerSteps(data::TDM& dm)
    : dm_(dm), opener_(dm), list_(std::make_unique<datasel::TDataSentakuListCtl>()) {
    data::SetDatasetUsageRecorder(&UsageRecorder());
}

TDataLayerSteps::~TDataLayerSteps() {
    data::SetDatasetUsageRecorder(nullptr);
}

int TDataLayerSteps::StartSelection(const std::string& parameters) {
    return StartRegisteredProcess(kSelectionProcessName, true, parameters);
}

bool TDataLayerSteps::Connect(const std::string& folder, bool record) {
    const std::string& host = platform::AppSettings().HostName;
    if (record)
        return opener_.Connect(host, folder);
    return dm_.fnAccDatConnected(host, folder, 0) && dm_.fnGetAccInfo();
}

void TDataLayerSteps::Disconnect(const std::string& folder) {
    opener_.Release(folder, true);
}

bool TDataLayerSteps::IsConnected() const {
    return dm_.IBDatabaseDAT.Connected();
}

std::string TDataLayerSteps::DataVersion() {
    std::string version;
    dm_.fnGetDataBaseVer(version);
    return version;
}

bool TDataLayerSteps::CheckPassword() {
    return dm_.fnCheckDataPassword();
}

bool TDataLayerSteps::HasFacilityRight() {
    return dm_.fnGetExistsOpeDefSisetu();
}

bool TDataLayerSteps::HasBranchRights() {
    try {
        return dm_.fnCheckSitenRights(platform::AppSettings().OperatorCode);
    } catch (const std::exception&) {
        return false;  // reported by the data module
    }
}

bool TDataLayerSteps::SharedState(int& netDrive, int& kyoyuLock, std::string& sharePath) {
    return list_->ConvLocalPathToSharePath(platform::AppSettings().DatasetFolder, sharePath,
                                           netDrive, kyoyuLock);
}

bool TDataLayerSteps::EnterShared() {
    const platform::TSystemDef& settings = platform::AppSettings();
    if (IsConnected())
        Disconnect(settings.DatasetFolder);
    bool ok = true;
    if (settings.PlaceKind == platform::kPlaceLocal && !settings.DatasetFolder.empty()) {
        int netDrive = 0;
        int kyoyuLock = 0;
        std::string sharePath;
        if (!SharedState(netDrive, kyoyuLock, sharePath)) {
            platform::Messages().Show(
                MsgKind::Information,
                "共有データパスの変換に失敗しました。データ選択画面を開きます。", MsgButtons::Ok);
            ok = false;
        } else if (netDrive == 1 && kyoyuLock == 0) {
            if (!data::OperatorSettings().AutoShareData()) {
                platform::Messages().Show(
                    MsgKind::Information,
                    "このデータは共有取得が行われていません。データ選択画面を開きます。",
                    MsgButtons::Ok);
            }
            // Receiving from the shared server is not part of this program yet:
            // a dataset that needs it is not opened.
            ok = false;
        }
    }
    if (ok)
        ok = CloudShareStep(false);
    if (IsConnected())
        Disconnect(settings.DatasetFolder);
    return ok;
}

bool TDataLayerSteps::CloudSend() {
    return CloudShareStep(true);
}

bool TDataLayerSteps::StoreShared() {
    const platform::TSystemDef& settings = platform::AppSettings();
    if (settings.PlaceKind != platform::kPlaceLocal || settings.DatasetFolder.empty())
        return true;
    if (datasel::SelectedDataset().DataBrokenFlag != 0)
        return false;
    if (!data::OperatorSettings().AutoShareData())
        return true;
    int netDrive = 0;
    int kyoyuLock = 0;
    std::string sharePath;
    if (!SharedState(netDrive, kyoyuLock, sharePath)) {
        platform::Messages().Show(
            MsgKind::Information,
            "共有データパスの変換に失敗しました。共有データの自動保管は行えませんでした。",
            MsgButtons::Ok);
        return false;
    }
    // Sending to the shared server is not part of this program yet.
    return !(netDrive == 1 && kyoyuLock == 1);
}

bool TDataLayerSteps::CloudShareStep(bool) {
    const platform::TSystemDef& settings = platform::AppSettings();
    if (settings.OemEdition == 1 || settings.PlaceKind == platform::kPlaceSharedServer)
        return true;
    return data::CompanyInfo().CLOUD_LINE <= 0;
}

const data::TACCINF& TDataLayerSteps::Company() const {
    return data::CompanyInfo();
}

}  // namespace ruvato::wizard
