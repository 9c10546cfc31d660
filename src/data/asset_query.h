#pragma once
// The fixed-asset register (KS_SISAN with the account name of KAMOKUMST) as the
// depreciation export reads it: one query per depreciation method.
//
// The six statements are constants of this unit; the method number picks one of
// them and is never put into SQL text. Method 5 binds the fiscal year's first and
// last day as :KIKAN1 and :KIKAN2.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "data/fb/fb.h"
#include "util/amount.h"
#include "util/date.h"

namespace ruvato::data {

// One row of the register as the export needs it. Texts are UTF-8 (decoded from
// CP932), amounts 1/10000 yen, dates day counts. A NULL column reads as 0, the
// empty text or the zero date; TEIRITU250, TEIRITU200 and SYUTOKUKAGAKUCHOSEI read
// as 0 in a register without those columns, and SYUTOKUKAGAKUCHOSEI is read only
// when TEIRITU200 is 1.
struct TKsSisanRow {
    std::int32_t REC = 0;
    std::string KANRI;
    std::string KCODE;
    std::string MEISYOU;
    std::string KNAME;
    std::int32_t GSHOUHOU = 0;
    util::TDateTime SYUTODATE = 0;
    std::int32_t TAIYOUYY = 0;
    util::Amount SYUTOKIN = 0;
    util::Amount KISOKIN = 0;
    util::Amount SYOURITU = 0;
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
    util::Amount SYUTOKUKAGAKUCHOSEI = 0;
};

// The SQL of a method (1 to 6), lines joined by line feeds. Raises
// std::invalid_argument for any other method.
std::string_view AssetQuerySql(int method);

// Runs the query of `method` in the active transaction `tra` of the dataset
// attachment `att` and calls `onRow` once per row, in the query's order. `kishu`
// and `kimatu` bound :KIKAN1 and :KIKAN2 (method 5 only). The row object is
// reused: `onRow` must copy what it keeps. Database errors raise fb::Error; an
// exception of `onRow` ends the reading and propagates. The cursor is closed on
// every way out.
void ReadAssetRows(fb::Attachment& att, fb::Transaction& tra, int method, util::TDateTime kishu,
                   util::TDateTime kimatu, const std::function<void(const TKsSisanRow&)>& onRow);

}  // namespace ruvato::data
