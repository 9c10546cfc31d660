#pragma once
// The plain records the depreciation schedules are built from.
#include <cstdint>
#include <string>

#include "data/asset_record.h"
#include "util/amount.h"
#include "util/date.h"

namespace ruvato::link {

using data::TAssetRecord;

// What the schedules take from the dataset's basic settings.
struct TDepreciationSettings {
    util::TDateTime KISHU = 0;       // first day of the fiscal year
    util::TDateTime KIMATU = 0;      // last day of the fiscal year
    std::int32_t PeriodMonths = 12;  // EndMonthOffset - StartMonthOffset + 1
    std::int32_t SDAI_HASUU1 = 0;    // rounding mode of the lump-sum third
};

}  // namespace ruvato::link
