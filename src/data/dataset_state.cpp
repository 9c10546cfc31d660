/*
 * Turns a dataset's recorded state into the name users see and the open-or-refuse decision, and
 * reads that state from the dataset folder. ReadDatasetState reads section DATASTS of the ini file
 * named after the dataset database file. Its Status is what IsOpenableStatus judges.
 * StatusRefusalText builds its text around DataStatusName.
 */
#include "data/dataset_state.h"

#include <filesystem>

#include "data/data_module.h"
#include "util/ini_file.h"

namespace ruvato::data {

std::string_view DataStatusName(int status) {
    switch (status) {
        // Unknown shows the same dash as free, but IsOpenableStatus still refuses it because it
        // accepts only free and in-use codes.
        case kStatusUnknown:
        case kStatusFree:
            return "－";
        case kStatusInUse:
            return "使用中";
        case kStatusLocked:
            return "データロック中";
        case kStatusSaving:
            return "保存中";
        case kStatusRestoring:
            return "復元中";
        case kStatusCopying:
            return "コピー中";
        case kStatusPasting:
            return "貼り付け中";
        case kStatusDeleting:
            return "削除中";
        case kStatusCreating:
            return "新規作成中";
        case kStatusBroken:
            return "破損";
        default:
            return "状態不明";
    }
}

bool IsOpenableStatus(int status, int placeKind) {
    // For example, status 2 (in use) opens with placeKind 1 but not with 0, and status 0 (unknown)
    // never opens.
    return status == kStatusFree || (placeKind != 0 && status == kStatusInUse);
}

std::string StatusRefusalText(int status) {
    std::string text =
        "このデータは" + std::string(DataStatusName(status)) + "のため処理が行えません。";
    // Only the in-use state adds the recovery hint, after a "\r" line break.
    if (status == kStatusInUse) {
        text += "\r前回、異常終了した場合は情報ボタンを押してデータの状態を回復して下さい。";
    }
    return text;
}

TDatasetState ReadDatasetState(const std::string& folder) {
    namespace fs = std::filesystem;
    // The ini shares the database file's stem, so a name such as "a.fdb" gives folder/a.ini.
    const fs::path ini = fs::path(folder) / fs::path(DatasetDbFileName()).replace_extension(".ini");
    const util::IniFile file(ini);
    // A missing key takes the given fallback, not ReadInteger's 0, so an absent STATUS reads as
    // free (1) rather than unknown (0).
    auto integer = [&](std::string_view key, int missing) {
        return file.ValueExists("DATASTS", key) ? file.ReadInteger("DATASTS", key, 0) : missing;
    };
    TDatasetState state;
    // Bytes, as the selection's list holds them.
    state.Status = static_cast<std::uint8_t>(integer("STATUS", kStatusFree));
    state.OpCode = integer("OPCODE", 0);
    state.OpName = file.ReadString("DATASTS", "OPERATOR");
    state.ShareStatus = static_cast<std::uint8_t>(integer("SHARE_STATUS", kStatusFree));
    state.ShareOpCode = integer("SHARE_OPCODE", 0);
    state.ShareOpName = file.ReadString("DATASTS", "SHARE_OPERATOR");
    // A state file that is there but cannot be read tells nothing: never "free".
    if (file.ExistedOnLoad() && !file.LoadedOk()) {
        state.Status = kStatusUnknown;
    }
    return state;
}

}  // namespace ruvato::data
