/*
 * Implements the dataset page's steps over the data module, a dataset opener and the data
 * selection list control. Connection and rights checks go to the data module. The shared-data
 * steps read the dataset folder's share state through the list control and move the data to or
 * from the shared server under a progress window. Outcomes are reported through the program's
 * message sink or a multi-line box. EnterShared leaves the dataset disconnected after receiving
 * it, and StoreShared verifies the dataset and stores it back.
 */
#include "wizard/data_layer_steps.h"

#include <QApplication>
#include <filesystem>
#include <optional>

#include "catalogue/acc_classes.h"
#include "catalogue/com_data_sentaku.h"
#include "data/company_info.h"
#include "data/db_asset_source.h"
#include "data/operator_settings.h"
#include "datasel/share_actions.h"
#include "platform/app_settings.h"
#include "platform/message_sink.h"
#include "widgets/message_box2.h"

namespace ruvato::wizard {

using platform::MsgButtons;
using platform::MsgKind;

namespace {

// True only when the application object is a widgets QApplication; under a plain core application,
// or with none, no progress window is used.
bool HasWindows() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void Inform(std::string_view text) {
    platform::Messages().Show(MsgKind::Information, text, MsgButtons::Ok);
}

// Shows all the lines in one information box through the data selection layer.
void InformLines(std::initializer_list<std::string> lines) {
    widgets::TMessage2InfoRec box;
    box.kind = MsgKind::Information;
    for (const std::string& line : lines) {
        box.Add(line);
    }
    datasel::ShowShareBox(box);
}

// `transfer` under the progress window of a share transfer: `chosen` when set,
// else the program's window over the active window when there is a user
// interface. An exception is shown as a warning and gives nullopt.
template <typename Transfer>
auto UnderShareProgress(datasel::IShareProgress* chosen, std::string_view caption,
                        std::string_view text, Transfer&& transfer)
    -> std::optional<decltype(transfer())> {
    // The window is constructed on every call, but it is used only when `chosen` is null and a
    // QApplication exists; otherwise progress is null.
    try {
        datasel::TWindowShareProgress window(QApplication::activeWindow());
        datasel::IShareProgress* progress =
            chosen != nullptr ? chosen : (HasWindows() ? &window : nullptr);
        datasel::TShareProgressScope scope(progress, caption, text);
        return transfer();
    } catch (const std::exception& e) {
        // Any std::exception from the window, the progress scope or the transfer ends here as a
        // warning box.
        platform::Messages().Show(MsgKind::Warning, e.what(), MsgButtons::Ok);
        return std::nullopt;
    }
}

}  // namespace

TDataLayerSteps::TDataLayerSteps(data::TDM& dm, StartRegisteredProcessHook startProcess)
    : dm_(dm),
      opener_(dm),
      list_(std::make_unique<datasel::TDataSentakuListCtl>()),
      startProcess_(std::move(startProcess)) {}

TDataLayerSteps::~TDataLayerSteps() = default;

int TDataLayerSteps::StartSelection(const std::string& parameters) {
    // Returns -1 when no start hook was given.
    return startProcess_ ? startProcess_(kSelectionProcessName, true, parameters) : -1;
}

bool TDataLayerSteps::Connect(const std::string& folder, bool record) {
    const std::string& host = platform::AppSettings().HostName;
    // Recorded opens go through the opener. Otherwise the data module connects directly, and the
    // call succeeds only if the company info also loads.
    if (record)
        return opener_.Connect(host, folder);
    return dm_.fnAccDatConnected(host, folder, 0) && dm_.Company().fnGetAccInfo();
}

void TDataLayerSteps::Disconnect(const std::string& folder) {
    opener_.Release(folder, true);
}

bool TDataLayerSteps::IsConnected() const {
    return dm_.IBDatabaseDAT().Connected();
}

std::string TDataLayerSteps::DataVersion() {
    std::string version;
    dm_.Dataset().fnGetDataBaseVer(version);
    return version;
}

bool TDataLayerSteps::CheckPassword() {
    return dm_.Company().fnCheckDataPassword();
}

bool TDataLayerSteps::HasFacilityRight() {
    return dm_.Dataset().fnGetExistsOpeDefSisetu();
}

bool TDataLayerSteps::HasBranchRights() {
    // Any std::exception counts as no branch rights.
    try {
        return dm_.Dataset().fnCheckSitenRights(platform::AppSettings().OperatorCode);
    } catch (const std::exception&) {
        return false;  // reported by the data module
    }
}

bool TDataLayerSteps::SharedState(std::string_view failure, int& netDrive, int& kyoyuLock,
                                  std::string& sharePath) {
    if (list_->ConvLocalPathToSharePath(platform::AppSettings().DatasetFolder, sharePath, netDrive,
                                        kyoyuLock))
        return true;
    Inform(failure);
    return false;
}

bool TDataLayerSteps::EnterShared() {
    const platform::TSystemDef& settings = platform::AppSettings();
    // Any open connection is dropped before the receive and again after the cloud step, so the
    // dataset is left disconnected whatever the result.
    if (IsConnected())
        Disconnect(settings.DatasetFolder);
    bool ok = ReceiveSharedData(data::OperatorSettings().AutoShareData());
    if (ok)
        ok = CloudShareStep(false);
    if (IsConnected())
        Disconnect(settings.DatasetFolder);
    return ok;
}

bool TDataLayerSteps::ReceiveSharedData(bool autoShare) {
    const platform::TSystemDef& settings = platform::AppSettings();
    // Only the local place with a dataset folder takes part; every other case passes.
    if (settings.PlaceKind != platform::kPlaceLocal || settings.DatasetFolder.empty())
        return true;
    const std::string folder = settings.DatasetFolder;
    int netDrive = 0;
    int kyoyuLock = 0;
    std::string sharePath;
    if (!SharedState("共有データパスの変換に失敗しました。データ選択画面を開きます。", netDrive,
                     kyoyuLock, sharePath))
        return false;
    // Only a network-drive dataset (netDrive 1) with kyoyuLock 0 is received; any other share
    // state passes without a transfer.
    if (netDrive != 1 || kyoyuLock != 0)
        return true;
    if (!autoShare) {
        Inform("このデータは共有取得が行われていません。データ選択画面を開きます。");
        return false;
    }
    const std::optional<int> received = UnderShareProgress(
        ShareProgress, datasel::kShareReceiveCaption, datasel::kShareReceiveText, [&] {
            datasel::TDataSentakuRec row;
            // 0 when the share record cannot be read, otherwise the list control's receive result.
            return list_->ReadShareRecord(folder, row) ? list_->ReceiveFromShare(row, true) : 0;
        });
    // Taken by another computer: the box was shown; a working copy that is not
    // held here is not opened.
    if (!received || *received == -1)
        return false;
    std::error_code ec;
    // Any result other than 1, or a database file missing after the receive, ends with the
    // unreachable box and the share path.
    if (*received != 1 ||
        !std::filesystem::is_regular_file(datasel::TDataInformation::DbPath(folder), ec)) {
        InformLines({std::string(datasel::kShareUnreachableLine), "共有データパス: " + sharePath});
        return false;
    }
    // A trial open without recording checks that the basic information can be read. The dataset is
    // disconnected right away, whether or not the open succeeded.
    const bool opened = Connect(folder, false);
    dm_.AccDatDisconnect(folder, 0, 0);
    if (!opened) {
        Inform("このデータは破損している可能性があり、基本情報が取得できませんでした。");
        return false;
    }
    return true;
}

bool TDataLayerSteps::CloudSend() {
    return CloudShareStep(true);
}

bool TDataLayerSteps::StoreShared() {
    return StoreSharedData();
}

bool TDataLayerSteps::StoreSharedData() {
    const platform::TSystemDef& settings = platform::AppSettings();
    if (settings.PlaceKind != platform::kPlaceLocal || settings.DatasetFolder.empty())
        return true;
    // A dataset flagged broken is never stored back.
    if (datasel::SelectedDataset().DataBrokenFlag != 0)
        return false;
    if (!data::OperatorSettings().AutoShareData())
        return true;
    const std::string folder = settings.DatasetFolder;
    int netDrive = 0;
    int kyoyuLock = 0;
    std::string sharePath;
    if (!SharedState("共有データパスの変換に失敗しました。共有データの自動保管は行えませんでした。",
                     netDrive, kyoyuLock, sharePath))
        return false;
    // Only a network-drive dataset held here (kyoyuLock 1) is sent back.
    if (netDrive != 1 || kyoyuLock != 1)
        return true;
    return UnderShareProgress(
               ShareProgress, datasel::kShareSendCaption, datasel::kShareSendText,
               [&] {
                   datasel::TDataSentakuRec row;
                   if (!list_->ReadShareRecord(folder, row))
                       return false;
                   // The hook must return 1 for the dataset to count as sound.
                   bool sound =
                       dm_.CallDatasetVerifyHook(settings.HostName, row.LocalPath, 0, 1) == 1;
                   if (row.Gassan == datasel::kGassanAggregated ||
                       row.Gassan == datasel::kGassanAggregatedBranches) {
                       // The hook is called before `&& sound` is tested, so every child dataset is
                       // verified even after one has failed.
                       for (const datasel::TDataListRec& child : row.Children) {
                           sound = dm_.CallDatasetVerifyHook(settings.HostName, child.LocalPath, 0,
                                                             1) == 1 &&
                                   sound;
                       }
                   }
                   if (!sound) {
                       InformLines(
                           {"合算・分散データに破損したデータが存在するため、共有データの"
                            "自動保管を中止します。",
                            "データのバックアップを行っている場合は、適正な方法で破損前の"
                            "状態へ戻して下さい。"});
                       return false;
                   }
                   // Only a send result of 1 counts as success. An exception in the transfer gives
                   // nullopt, which value_or turns into false.
                   return list_->SendToShare(row, true) == 1;
               })
        .value_or(false);
}

bool TDataLayerSteps::CloudShareStep(bool) {
    const platform::TSystemDef& settings = platform::AppSettings();
    // OEM edition 1 and the shared-server place pass. Otherwise only a dataset whose CLOUD_LINE is
    // 0 or below passes, and the send flag does not change the result.
    if (settings.OemEdition == 1 || settings.PlaceKind == platform::kPlaceSharedServer)
        return true;
    return data::CompanyInfo().CLOUD_LINE <= 0;
}

const data::TACCINF& TDataLayerSteps::Company() const {
    return data::CompanyInfo();
}

std::unique_ptr<link::IAssetSource> TDataLayerSteps::OpenAssetRegister(
    const std::string& heldFolder) {
    // A held folder is reconnected without recording when its connection is gone. With no folder,
    // or when that connect fails, the result is null.
    if (!dm_.IBDatabaseDAT().Connected() && !heldFolder.empty())
        Connect(heldFolder, false);
    if (!dm_.IBDatabaseDAT().Connected())
        return nullptr;
    const data::TACCINF& company = Company();
    // Depreciation settings come from the company's KISHU, KIMATU, month offsets and SDAI_HASUU1.
    // The source reads through the data module's current attachment and transaction with
    // read-committed options.
    return std::make_unique<data::TDbAssetSource>(
        dm_.IBDatabaseDAT().Attachment(), dm_.IBTransactionDAT().Handle(),
        data::fb::TransactionOptions::ReadCommitted(),
        data::MakeDepreciationSettings(company.KISHU, company.KIMATU, company.StartMonthOffset,
                                       company.EndMonthOffset, company.SDAI_HASUU1));
}

}  // namespace ruvato::wizard
