// The usage marks a program sets on the dataset it opens and takes back when
// it releases it.
#include "catalogue/com_data_sentaku.h"

#include <filesystem>

#include "catalogue/catalogue_internal.h"
#include "data/data_module.h"
#include "data/operator_settings.h"
#include "platform/app_settings.h"

namespace ruvato::datasel {

namespace fs = std::filesystem;

namespace {

// The shared-server copy's state is the share operations' own: opening and
// releasing the working copy write it back as they found it.
void KeepShareState(const std::string& folder, TDataInformationRec& rec) {
    const data::TDatasetState now = data::ReadDatasetState(folder);
    rec.ShareStatus = static_cast<std::uint8_t>(now.ShareStatus);
    rec.ShareOpCode = now.ShareOpCode;
    rec.ShareOpName = now.ShareOpName;
}

}  // namespace

void TDatasetUsageRecorder::DatasetOpened(const std::string& folder) {
    const auto& app = platform::AppSettings();
    if (app.PlaceKind != platform::kPlaceLocal) {
        return;
    }
    // The status lives in a regular file: a FIFO, device or folder in its place
    // can neither hold it nor be read without waiting, so the dataset is not used.
    const fs::path ini = TDataInformation::IniPath(folder);
    std::error_code ec;
    const fs::file_status st = fs::status(ini, ec);
    if (fs::exists(st) && !fs::is_regular_file(st)) {
        throw data::EDatasetRefused(std::string(kIniNotAFileHead) + ini.filename().string() +
                                    std::string(kIniNotAFileTail) + "\r" + ini.string());
    }
    TDataInformation info;
    info.PlaceKind = app.PlaceKind;
    TDataInformationRec rec;
    if (!info.GetDataInfoRec(rec)) {
        return;
    }
    rec.Status = kStatusInUse;
    rec.OpCode = app.OperatorCode;
    rec.OpName = data::LogonOperator().OperatorName;
    KeepShareState(folder, rec);
    info.WriteIniFile(folder, {}, rec);
}

void TDatasetUsageRecorder::DatasetReleasing(const std::string& folder, bool record, bool list) {
    if (!record && !list) {
        return;
    }
    const auto& app = platform::AppSettings();
    TDataInformation info;
    info.PlaceKind = app.PlaceKind;
    TDataInformationRec rec;
    if (!info.GetDataInfoRec(rec)) {
        return;
    }
    rec.Status = kStatusFree;
    if (record && app.PlaceKind == platform::kPlaceLocal) {
        // Only the mark the opening set is taken back: a state another program
        // wrote meanwhile (damaged, being saved, cleared) stays as it is.
        const bool ownMark = data::ReadDatasetState(folder).Status == kStatusInUse;
        KeepShareState(folder, rec);
        info.WriteIniFile(folder, ownMark ? std::string_view{} : kSectionDataInfo, rec);
    }
    if (!list) {
        return;
    }
    TDataSentakuListCtl ctl;
    ctl.PlaceKind = app.PlaceKind;
    ctl.SetDataPlace(DataPlace);
    TDataListRec row;
    if (!ctl.GetDataListRecord(1, folder, row)) {
        return;
    }
    catalogue_detail::CopyDatasetValues(rec, row);
    ctl.UpdateDataListRecord(row);
}

}  // namespace ruvato::datasel
