#pragma once
// The state of a dataset as its information file (mracc.ini, section DATASTS)
// records it, and the rule every program of the suite applies before it opens
// a dataset for work: the data selection dialog and ruvato-export refuse the
// same states with the same text.
#include <cstdint>
#include <string>
#include <string_view>

namespace ruvato::data {

// Status codes of mracc.ini (STATUS, SHARE_STATUS).
enum TDataStatus : int {
    kStatusUnknown = 0,  // the database did not open
    kStatusFree = 1,
    kStatusInUse = 2,
    kStatusLocked = 3,
    kStatusSaving = 4,
    kStatusRestoring = 5,
    kStatusCopying = 6,
    kStatusPasting = 7,
    kStatusDeleting = 8,
    kStatusCreating = 9,
    kStatusBroken = 10,
};
// "－", "使用中", … "破損"; "状態不明" for any other code.
std::string_view DataStatusName(int status);

// Whether a dataset in `status` may be opened for work in place kind
// `placeKind` (0 stand-alone, else client/server): stand-alone only a free
// dataset; on a database server also one in use, which several operators share.
bool IsOpenableStatus(int status, int placeKind);

// The refusal of a dataset in `status`: "このデータは%sのため処理が行えません。"
// with the status name, and for a dataset in use the hint to recover the state
// of a program that ended abnormally.
std::string StatusRefusalText(int status);

// The state part of mracc.ini in `folder`: a missing file or key reads as free
// without operator, as every program of the suite reads it.
struct TDatasetState {
    int Status = kStatusFree;
    std::int32_t OpCode = 0;  // group × 10000 + operator; 0 none
    std::string OpName;
    // The shared-server copy's state (SHARE_STATUS, SHARE_OPCODE, SHARE_OPERATOR).
    int ShareStatus = kStatusFree;
    std::int32_t ShareOpCode = 0;
    std::string ShareOpName;
};
TDatasetState ReadDatasetState(const std::string& folder);

}  // namespace ruvato::data
