#pragma once
// The plain records the depreciation schedules are built from.
#include <cstdint>
#include <string>

#include "util/amount.h"
#include "util/date.h"

namespace ruvato::link {

// One asset of the fixed-asset register (KS_SISAN) with the name of its account
// (KAMOKUMST.KNAME). Texts are UTF-8 (decoded from CP932); amounts are 1/10000
// yen; dates are day counts (0 = no date). A NULL column reads as 0, the empty
// text or the zero date; TEIRITU250, TEIRITU200 and SYUTOKUKAGAKUCHOSEI read as 0
// in a register without those columns.
struct TAssetRecord {
    std::int32_t REC = 0;
    std::string KANRI;
    std::string KCODE;
    std::string MEISYOU;
    std::string KNAME;
    std::int32_t GSHOUHOU = 1;
    util::TDateTime SYUTODATE = 0;
    std::int32_t TAIYOUYY = 0;
    util::Amount SYUTOKIN = 0;
    util::Amount KISOKIN = 0;
    util::Amount SYOURITU = 0;  // a rate held as a four-decimal amount (0.2500 = 2500)
    std::int32_t SYOUKIKANSTR = 0;
    std::int32_t SYOUKIKANEND = 0;
    util::Amount FUTUSYOUKIN = 0;
    util::Amount WARISYOUKIN = 0;
    util::Amount SYOUKINKEI = 0;
    util::Amount MATUMISYOUKIN = 0;
    util::Amount KAITEISYUTOKUKAGAKU = 0;
    std::int32_t ISINPKAITEISYUTOKUKAGAKU = 0;
    util::Amount KAITEISYUTOKUKAGAKU_INPUT = 0;
    util::Amount ZANKAHOSYOUGAKU = 0;
    std::int32_t TEIRITU250 = 0;
    std::int32_t TEIRITU200 = 0;
    util::Amount SYUTOKUKAGAKUCHOSEI = 0;  // read only when TEIRITU200 is 1
};

// What the schedules take from the dataset's basic settings.
struct TDepreciationSettings {
    util::TDateTime KISHU = 0;       // first day of the fiscal year
    util::TDateTime KIMATU = 0;      // last day of the fiscal year
    std::int32_t PeriodMonths = 12;  // EndMonthOffset - StartMonthOffset + 1
    std::int32_t SDAI_HASUU1 = 0;    // rounding mode of the lump-sum third
};

}  // namespace ruvato::link
