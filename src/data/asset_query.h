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
#include "link/asset_record.h"
#include "util/amount.h"
#include "util/date.h"

namespace ruvato::data {

using link::TAssetRecord;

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
                   util::TDateTime kimatu, const std::function<void(const TAssetRecord&)>& onRow);

}  // namespace ruvato::data
