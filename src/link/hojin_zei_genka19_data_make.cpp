#include "hojin_zei_genka19_data_make.h"

#include <charconv>
#include <stdexcept>

#include "link/data_export_error.h"
#include "link/schedule_tables.h"

namespace ruvato::link {
namespace {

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

const TRowList& THojinZeiGenka19DataMake::Rows(int block) const {
    if (block < 1 || block > kBlockCount)
        throw std::out_of_range("no such block");
    return rows_[static_cast<std::size_t>(block)];
}

const std::vector<std::string>& THojinZeiGenka19DataMake::TagNames(int block) const {
    return TagList(block);
}

template <typename Build>
void THojinZeiGenka19DataMake::ReadMethod(int method, int block, Build build) {
    TRowList& rows = rows_[static_cast<std::size_t>(block)];
    rows.Reset(TagList(block).size());
    TRowBuffer line;
    source_.ReadAssets(method, [&](const TAssetRecord& asset) {
        build(asset, line);
        rows.Append(line);
    });
    if (!rows.Empty())
        resultCode_ = kMakeLinesWritten;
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
    ikkatuTotals_.clear();
    util::Amount total = 0;
    ReadMethod(kMethodIkkatu, kBlockIkkatu, [&total](const TAssetRecord& a, TRowBuffer& row) {
        BuildIkkatuRow(a, row);
        total = AddToIkkatuTotal(total, a);
    });
    if (!rows_[kBlockIkkatu].Empty())
        ikkatuTotals_ = BuildIkkatuTotals(total, settings_.SDAI_HASUU1);
}

void THojinZeiGenka19DataMake::MakeLease() {
    ReadMethod(kMethodLease, kBlockLease,
               [](const TAssetRecord& a, TRowBuffer& row) { BuildLeaseRow(a, row); });
}

void THojinZeiGenka19DataMake::Discard() {
    for (auto& rows : rows_)
        rows.Reset(0);
    ikkatuTotals_.clear();
}

int THojinZeiGenka19DataMake::MakeXmlData(TXmlSaveDoc& doc) {
    resultCode_ = kMakeNoAssets;
    bool startedHere = false;
    bool committed = false;
    auto fail = [&](const std::string& boxText) {
        // The run only reads: a transaction it started is committed, not rolled back.
        if (startedHere && !committed) {
            try {
                source_.Commit();
            } catch (...) {
                // Nothing was written; the connection's own cleanup ends the transaction.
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
        MakeTeigaku();
        MakeTeiritu();
        MakeKintou();
        MakeShougaku();
        MakeIkkatu();
        MakeLease();
        if (startedHere) {
            committed = true;
            source_.Commit();
        }
    } catch (const EAssetSourceError& e) {
        return fail(std::string("ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ") + "\r" + e.what() + "\r\r");
    } catch (const EDataExportError& e) {
        return fail(std::string("例外エラー") + "\r" + e.what() + "\r" + e.Detail + "\r");
    } catch (const std::exception& e) {
        return fail(std::string("例外エラー") + "\r" + e.what() + "\r\r");
    }
    WriteBlocks(doc);
    return resultCode_;
}

void THojinZeiGenka19DataMake::WriteBlocks(TXmlSaveDoc& doc) {
    const TXmlNode data = doc.AddElement({}, "DATA");
    for (int block = 1; block <= kBlockCount; ++block) {
        const TRowList& rows = rows_[static_cast<std::size_t>(block)];
        if (rows.Empty())
            continue;
        const TXmlNameList tagNames = doc.PrepareNames(TagList(block));
        std::vector<std::string_view> cells(rows.Width());
        const TXmlNode blockNode = doc.AddElement(data, GetFormCode(block));
        const std::string_view lineName = GetLineNodeName(block, 0);
        char number[24];
        for (std::size_t i = 0; i < rows.Count(); ++i) {
            const auto [end, ec] = std::to_chars(number, number + sizeof number, i + 1);
            const TXmlNode line =
                doc.AddElement(blockNode, lineName, "line",
                               std::string_view(number, static_cast<std::size_t>(end - number)));
            rows.RowCells(i, cells);
            doc.AddTextElements(line, tagNames, cells);
        }
        if (block == kBlockLease) {
            const TXmlNode other = doc.AddElement(blockNode, GetLineNodeName(block, 1));
            for (std::string_view name : tags::kLeaseOther)
                doc.AddTextElement(other, name, "");
        } else if (block == kBlockIkkatu) {
            const TXmlNode touki = doc.AddElement(blockNode, GetLineNodeName(block, 1));
            const std::vector<std::string>& names = IkkatuToukiTags();
            for (std::size_t t = 0; t < names.size(); ++t) {
                doc.AddTextElement(touki, names[t],
                                   t < ikkatuTotals_.size() ? ikkatuTotals_[t] : "");
            }
        }
    }
}

}  // namespace ruvato::link
