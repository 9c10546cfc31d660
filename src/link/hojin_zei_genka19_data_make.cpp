/*
 * Builds the DATA element of the intermediate file from an asset source. MakeXmlData opens a
 * transaction if none is active, reads the settings, adds DATA and runs one builder per
 * depreciation method. Each builder goes through ReadMethod, which streams the method's assets,
 * builds one row per asset and writes it as a numbered line under the block's form element. doc_
 * switches between writing and only checking, and lineCounts_ and resultCode_ record the outcome.
 * Any exception ends in fail, which commits a transaction started here, discards the run's state,
 * shows the error box and returns kMakeFailed.
 */
#include "hojin_zei_genka19_data_make.h"

#include <charconv>
#include <exception>
#include <stdexcept>

#include "link/data_export_error.h"
#include "link/schedule_tables.h"

namespace ruvato::link {
namespace {

// Method numbers passed to the asset source; their order is not the block order, since the lease
// method 6 fills the file's third block.
constexpr int kMethodTeigaku = 1;
constexpr int kMethodTeiritu = 2;
constexpr int kMethodKintou = 3;
constexpr int kMethodIkkatu = 4;
constexpr int kMethodShougaku = 5;
constexpr int kMethodLease = 6;

}  // namespace

THojinZeiGenka19DataMake::THojinZeiGenka19DataMake(IAssetSource& source, TErrorBox showError)
    : source_(source), showError_(std::move(showError)) {}

std::string_view THojinZeiGenka19DataMake::GetFormCode(int block) const {
    return FormCode(block);
}

std::string_view THojinZeiGenka19DataMake::GetLineNodeName(int block, int variant) const {
    return LineNodeName(block, variant);
}

std::size_t THojinZeiGenka19DataMake::LineCount(int block) const {
    // Valid blocks are 1 to kBlockCount; index 0 of lineCounts_ is unused.
    if (block < 1 || block > kBlockCount)
        throw std::out_of_range("no such block");
    return lineCounts_[static_cast<std::size_t>(block)];
}

const std::vector<std::string>& THojinZeiGenka19DataMake::TagNames(int block) const {
    return TagList(block);
}

// The block's count is reset first and stored only after ReadAssets returns, so a failed read
// leaves it 0. The block element is created with the first asset, so a method with no assets adds
// nothing and returns a null node. Each line's "line" attribute is the running count in decimal
// from 1, the numbering the file check requires.
template <typename Build>
TXmlNode THojinZeiGenka19DataMake::ReadMethod(int method, int block, Build build) {
    const auto at = static_cast<std::size_t>(block);
    lineCounts_[at] = 0;
    std::size_t count = 0;
    TXmlNode blockNode;
    TXmlNameList names;
    const std::string_view lineName = GetLineNodeName(block, 0);
    // One cell view per tag of the block, filled by Cells for each line.
    cells_.resize(TagList(block).size());
    source_.ReadAssets(method, [&](const TAssetRecord& asset) {
        build(asset, line_);
        ++count;
        if (doc_ == nullptr) {
            CheckLineTexts(asset, line_);
            return;
        }
        if (count == 1) {
            names = doc_->PrepareNames(TagList(block));
            blockNode = doc_->AddElement(data_, GetFormCode(block));
        }
        char number[24];
        // 24 characters hold any std::size_t in decimal; to_chars writes no terminator, so the
        // length is taken from end.
        const auto [end, ec] = std::to_chars(number, number + sizeof number, count);
        const TXmlNode lineNode =
            doc_->AddElement(blockNode, lineName, "line",
                             std::string_view(number, static_cast<std::size_t>(end - number)));
        line_.Cells(cells_);
        // The writer sees every byte of the line anyway: only a line it could not
        // write whole is checked, to name the asset (the document has failed then).
        if (!doc_->AddTextElements(lineNode, names, cells_))
            CheckLineTexts(asset, line_);
    });
    lineCounts_[at] = count;
    // Any block with a line turns the result from kMakeNoAssets into kMakeLinesWritten, and
    // nothing in the run turns it back.
    if (count != 0)
        resultCode_ = kMakeLinesWritten;
    return blockNode;
}

void THojinZeiGenka19DataMake::MakeTeigaku() {
    ReadMethod(kMethodTeigaku, kBlockTeigaku, [this](const TAssetRecord& a, TRowBuffer& row) {
        BuildTeigakuRow(a, settings_, row);
    });
}

void THojinZeiGenka19DataMake::MakeTeiritu() {
    ReadMethod(kMethodTeiritu, kBlockTeiritu, [this](const TAssetRecord& a, TRowBuffer& row) {
        BuildTeirituRow(a, settings_, row);
    });
}

void THojinZeiGenka19DataMake::MakeKintou() {
    ReadMethod(kMethodKintou, kBlockKintou,
               [](const TAssetRecord& a, TRowBuffer& row) { BuildKintouRow(a, row); });
}

void THojinZeiGenka19DataMake::MakeShougaku() {
    ReadMethod(kMethodShougaku, kBlockShougaku,
               [](const TAssetRecord& a, TRowBuffer& row) { BuildShougakuRow(a, row); });
}

void THojinZeiGenka19DataMake::MakeIkkatu() {
    // Cleared first so the totals stay empty when the block has no line.
    ikkatuTotals_.clear();
    util::Amount total = 0;
    const TXmlNode block =
        ReadMethod(kMethodIkkatu, kBlockIkkatu, [&total](const TAssetRecord& a, TRowBuffer& row) {
            BuildIkkatuRow(a, row);
            // The running total over all lump-sum assets, the only value kept across lines.
            total = AddToIkkatuTotal(total, a);
        });
    if (lineCounts_[kBlockIkkatu] == 0)
        return;
    // Built before the null check, so the totals exist even in a read that writes nothing.
    ikkatuTotals_ = BuildIkkatuTotals(total, settings_.SDAI_HASUU1);
    if (block.IsNull())
        return;
    const TXmlNode touki = doc_->AddElement(block, GetLineNodeName(kBlockIkkatu, 1));
    const std::vector<std::string>& names = IkkatuToukiTags();
    // A total missing from ikkatuTotals_ is written as empty text.
    for (std::size_t t = 0; t < names.size(); ++t)
        doc_->AddTextElement(touki, names[t], t < ikkatuTotals_.size() ? ikkatuTotals_[t] : "");
}

void THojinZeiGenka19DataMake::MakeLease() {
    const TXmlNode block =
        ReadMethod(kMethodLease, kBlockLease,
                   [](const TAssetRecord& a, TRowBuffer& row) { BuildLeaseRow(a, row); });
    if (block.IsNull())
        return;
    const TXmlNode other = doc_->AddElement(block, GetLineNodeName(kBlockLease, 1));
    // Written only when the block has a line: each child of the element after the last line is
    // empty.
    for (std::string_view name : tags::kLeaseOther)
        doc_->AddTextElement(other, name, "");
}

void THojinZeiGenka19DataMake::Discard() {
    // Clearing doc_ stops every builder writing; counts and totals go back to their values for no
    // run.
    doc_ = nullptr;
    lineCounts_ = {};
    ikkatuTotals_.clear();
}

int THojinZeiGenka19DataMake::MakeXmlData(TXmlSaveDoc& doc) {
    resultCode_ = kMakeNoAssets;
    lineCounts_ = {};
    bool startedHere = false;
    bool committed = false;
    // Commits only a transaction this run started and has not committed yet, so a commit that
    // itself failed is not tried again.
    auto fail = [&](const std::string& boxText) {
        // The run only reads: a transaction it started is committed, not rolled back.
        if (startedHere && !committed) {
            try {
                source_.Commit();
            } catch (...) {
                // Nothing was saved; the connection's own cleanup ends the transaction.
            }
        }
        Discard();
        if (showError_)
            showError_(boxText);
        resultCode_ = kMakeFailed;
        return kMakeFailed;
    };
    try {
        if (!source_.TransactionActive()) {
            source_.StartTransaction();
            startedHere = true;
        }
        settings_ = source_.Settings();
        doc_ = &doc;
        // An empty parent node puts DATA under the document element.
        data_ = doc.AddElement({}, "DATA");
        // Blocks in file order: 1, 2, the lease block 3 (method 6), then 4, 5, 6.
        MakeTeigaku();
        MakeTeiritu();
        std::exception_ptr leaseError;
        try {
            // A lease error is held and doc_ cleared, so the three builders that follow only read
            // and check. An error they throw propagates first; otherwise the held one is rethrown
            // once they have finished.
            MakeLease();
        } catch (...) {
            // Methods 3, 5 and 4 come before the lease method in the order errors
            // are named: read on without writing, and name theirs first.
            leaseError = std::current_exception();
            doc_ = nullptr;
        }
        MakeKintou();
        MakeShougaku();
        MakeIkkatu();
        if (leaseError)
            std::rethrow_exception(leaseError);
        doc_ = nullptr;
        if (startedHere) {
            // Set before Commit so that fail does not commit again when Commit throws.
            committed = true;
            source_.Commit();
        }
    } catch (const EAssetSourceError& e) {
        // Error box lines are separated by "\r": a title, the message, then the detail of an
        // EDataExportError or an empty line.
        return fail(std::string("ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ") + "\r" + e.what() + "\r\r");
    } catch (const EDataExportError& e) {
        return fail(std::string("例外エラー") + "\r" + e.what() + "\r" + e.Detail + "\r");
    } catch (const std::exception& e) {
        return fail(std::string("例外エラー") + "\r" + e.what() + "\r\r");
    }
    return resultCode_;
}

}  // namespace ruvato::link
