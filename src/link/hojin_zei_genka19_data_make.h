#pragma once
// THojinZeiGenka19DataMake: reads the asset register one depreciation method at a
// time and writes the DATA part of the intermediate file as the rows arrive: each
// schedule line goes to the document as soon as it is built, so the run holds one
// line and the lump-sum total whatever the size of the register. A failed run
// leaves a document that must not be saved (the export run then discards it, and
// with it the temporary file: no file, an existing one untouched).
#include <array>
#include <cstddef>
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
    // The export run: adds DATA under the document element and reads every method
    // (inside the dataset's transaction, started and committed here only when none
    // was active) in the order of the file's blocks, writing each line as it is
    // built. Returns 1 or 3 with DATA complete; 16 after a failure, when an error box
    // was shown and the document holds a part of DATA: it must not be saved.
    //
    // The error named is the one the register gives first in method order 1, 2, 3,
    // 5, 4, 6 (the order this run has always reported in), although the lease block
    // (method 6) comes third in the file: after an error in it, methods 3, 5 and 4
    // are still read, without writing, and an error there is the one reported.
    virtual int MakeXmlData(TXmlSaveDoc& doc);

    int ResultCode() const { return resultCode_; }
    // Lines of block 1 to 6 of the last run (0 after a failure).
    std::size_t LineCount(int block) const;
    const std::vector<std::string>& TagNames(int block) const;
    // The nine IKKATU_TOUKI texts; empty when block 6 has no line.
    const TRow& IkkatuTotals() const { return ikkatuTotals_; }

  private:
    // Method builders. Each reads its method, builds one line per asset and, while
    // a document is being written (doc_), writes the block; without one it only
    // checks and counts the lines. Sets the result code to 1 when the block has a
    // line. Errors propagate (EDataExportError, EAssetSourceError).
    void MakeTeigaku();
    void MakeTeiritu();
    void MakeKintou();
    void MakeShougaku();
    void MakeIkkatu();
    void MakeLease();

    // Reads `method` into `block`; answers the block's element (null when the block
    // has no line or nothing is written).
    template <typename Build>
    TXmlNode ReadMethod(int method, int block, Build build);
    void Discard();

    IAssetSource& source_;
    TErrorBox showError_;
    TDepreciationSettings settings_;
    int resultCode_ = kMakeNoAssets;
    TXmlSaveDoc* doc_ = nullptr;  // the document being written, if any
    TXmlNode data_;               // its DATA element
    TRowBuffer line_;             // the line being built
    std::vector<std::string_view> cells_;
    std::array<std::size_t, 7> lineCounts_{};  // by block 1 to 6; [0] unused
    TRow ikkatuTotals_;
};

}  // namespace ruvato::link
