#pragma once
// THojinZeiGenka19DataMake: reads the asset register one depreciation method at a
// time, builds every schedule line in memory and, when all methods were read
// without error, writes the DATA part of the intermediate file.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "link/asset_record.h"
#include "link/asset_source.h"
#include "link/row_list.h"
#include "link/schedules.h"
#include "link/xml_save_doc.h"

namespace ruvato::link {

// Result codes of MakeXmlData.
inline constexpr int kMakeLinesWritten = 1;  // at least one line; DATA written
inline constexpr int kMakeNoAssets = 3;      // no asset of any method; DATA written empty
inline constexpr int kMakeFailed = 16;       // reading failed; nothing written

// Common base of the accounting-data loaders.
class TZaimuDataLoad {
  public:
    virtual ~TZaimuDataLoad() = default;
};

class THojinZeiGenka19DataMake : public TZaimuDataLoad {
  public:
    // Shows a multi-line error text (lines separated by "\r") in an error box with an
    // OK button. May be empty (nothing is shown).
    using TErrorBox = std::function<void(const std::string& text)>;

    explicit THojinZeiGenka19DataMake(IAssetSource& source, TErrorBox showError = {});

    // Form code of block 1 to 6.
    virtual std::string_view GetFormCode(int block) const;
    // Line element name (variant 0) or the element after the last line (variant 1).
    virtual std::string_view GetLineNodeName(int block, int variant) const;
    // The export run: reads every method (inside the dataset's transaction, started
    // and committed here only when none was active), then adds DATA under the
    // document element and writes the blocks in file order. Returns 1, 3 or 16; on
    // 16 an error box was shown and the document was not touched.
    virtual int MakeXmlData(TXmlSaveDoc& doc);

    // Method builders, in the order the run calls them. Each resets its block, reads
    // its method and appends one line per asset; sets the result code to 1 when the
    // block has a line. Errors propagate (EDataExportError, EAssetSourceError).
    void MakeTeigaku();
    void MakeTeiritu();
    void MakeKintou();
    void MakeShougaku();
    void MakeIkkatu();
    void MakeLease();

    int ResultCode() const { return resultCode_; }
    const TRowList& Rows(int block) const;
    const std::vector<std::string>& TagNames(int block) const;
    // The nine IKKATU_TOUKI texts; empty when block 6 has no line.
    const TRow& IkkatuTotals() const { return ikkatuTotals_; }

  private:
    template <typename Build>
    void ReadMethod(int method, int block, Build build);
    void Discard();
    void WriteBlocks(TXmlSaveDoc& doc);

    IAssetSource& source_;
    TErrorBox showError_;
    TDepreciationSettings settings_;
    int resultCode_ = kMakeNoAssets;
    std::array<TRowList, 7> rows_;  // by block 1 to 6; [0] unused
    TRow ikkatuTotals_;
};

}  // namespace ruvato::link
