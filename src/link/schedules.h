#pragma once
// The lines of the six depreciation schedules, as pure functions of one asset
// record and the dataset's settings. Each function returns the texts of one line
// in the order of its block's tag list (schedule_tables.h); tags a rule does not
// name are empty texts.
//
// Errors are export errors (EDataExportError), which stop the whole export:
//   code 4  an asset without acquisition date (straight-line, declining-balance,
//           equal amortisation, small-amount and lease lines; never lump-sum);
//   code 5  a declining-balance asset of the current method whose useful life has
//           no row in the statutory tables (below 0 or above 100 years): its
//           guarantee and revised rates are unknown, so the line cannot be filled
//           and the export names the asset instead of writing a wrong schedule;
//   code 6  an amount whose sum, difference or product leaves the 64-bit range (a damaged
//           record);
//   code 8  a text of the line holds a character that an XML file cannot carry
//           (CheckLineTexts).
// The Detail of each names the asset: "資産名:" + MEISYOU.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/asset_record.h"
#include "link/row_list.h"
#include "util/amount.h"

namespace ruvato::link {

using TRow = std::vector<std::string>;

// Block 1, method 1 (straight-line), 61 texts.
TRow BuildTeigakuRow(const TAssetRecord& asset, const TDepreciationSettings& settings);
// Block 2, method 2 (declining-balance), 69 texts.
TRow BuildTeirituRow(const TAssetRecord& asset, const TDepreciationSettings& settings);
// Block 3, method 6 (lease-period straight-line), 60 texts.
TRow BuildLeaseRow(const TAssetRecord& asset);
// Block 4, method 3 (equal amortisation of deferred assets), 17 texts.
TRow BuildKintouRow(const TAssetRecord& asset);
// Block 5, method 5 (small-amount assets), 15 texts.
TRow BuildShougakuRow(const TAssetRecord& asset);
// Block 6, method 4 (lump-sum assets), 15 texts.
TRow BuildIkkatuRow(const TAssetRecord& asset);
// The nine IKKATU_TOUKI texts for the sum of KISOKIN over the lump-sum lines;
// roundingMode is SDAI_HASUU1 (0 truncate, 2 up, otherwise half away from zero).
TRow BuildIkkatuTotals(util::Amount kisokinSum, std::int32_t roundingMode);

// The same lines written into a reusable buffer (Reset to the block's width first):
// the form the export uses, without a string per text.
void BuildTeigakuRow(const TAssetRecord& asset, const TDepreciationSettings& settings,
                     TRowBuffer& row);
void BuildTeirituRow(const TAssetRecord& asset, const TDepreciationSettings& settings,
                     TRowBuffer& row);
void BuildLeaseRow(const TAssetRecord& asset, TRowBuffer& row);
void BuildKintouRow(const TAssetRecord& asset, TRowBuffer& row);
void BuildShougakuRow(const TAssetRecord& asset, TRowBuffer& row);
void BuildIkkatuRow(const TAssetRecord& asset, TRowBuffer& row);

// Export error 8 when a text of the built line holds a character XML 1.0 does not
// allow (a C0 control other than tab, line feed and carriage return, NUL included;
// U+FFFE, U+FFFF): written raw it would leave a file that no reader parses, and NUL
// would cut the text short. The Detail names the asset with such characters shown as
// "<U+0001>" (VisibleText), and the account name too when it holds one.
void CheckLineTexts(const TAssetRecord& asset, const TRowBuffer& row);
// Whether a text holds a character CheckLineTexts refuses.
bool HoldsNonXmlCharacter(std::string_view text);
// The text with every character CheckLineTexts refuses written as "<U+XXXX>".
std::string VisibleText(std::string_view text);

// Adds KISOKIN to a running lump-sum total; export error 6 on overflow.
util::Amount AddToIkkatuTotal(util::Amount total, const TAssetRecord& asset);

// The 16-byte fixed-width form of a name (CP932 bytes counted).
std::string FixedWidthName(std::string_view name);

// Cuts a name into lines of at most `width` CP932 bytes without splitting a
// two-byte character (a line ends one byte early rather than split one); lines are
// not padded; an empty name gives one empty line. A character CP932 cannot hold
// counts as one byte.
std::vector<std::string> SplitNameLines(std::string_view name, std::size_t width = 16);
// The end of the line of SplitNameLines that starts at byte `from` of `name`.
std::size_t NameLineEnd(std::string_view name, std::size_t from, std::size_t width = 16);

}  // namespace ruvato::link
