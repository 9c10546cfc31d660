/*
 * Maps block numbers 1 to 6 to form codes, line element names and tag suffix lists. TagList and
 * IkkatuToukiTags build the full element names on their first call and keep them in function
 * statics. A block outside 1 to 6 gives an empty code, name, span or list.
 */
#include "schedule_tables.h"

namespace ruvato::link {
namespace {

constexpr std::array<std::string_view, kBlockCount> kFormCodes{
    "HJK160119", "HJK160219", "HJK160419", "HJK160619", "HJK160719", "HJK160819"};

constexpr std::array<std::string_view, kBlockCount> kLineNames{
    "TEIGAKU_MEISAI_19",      "TEIRITU_MEISAI_19", "LEASE_MEISAI",
    "KINTOUSHOUKYAKU_MEISAI", "SHOUGAKU_MEISAI",   "IKKATU_MEISAI"};

// Only blocks 3 and 6 have an element after their last line; the empty entries make
// LineNodeName(b, 1) empty for the others.
constexpr std::array<std::string_view, kBlockCount> kTrailingNames{"", "", "LEASE_OTHER",
                                                                   "", "", "IKKATU_TOUKI"};

bool ValidBlock(int block) {
    return block >= 1 && block <= kBlockCount;
}

// "LEASE_MEISAI" with suffix "0100" gives "LEASE_MEISAI_0100".
std::vector<std::string> Join(std::string_view prefix, std::span<const std::string_view> suffixes) {
    std::vector<std::string> names;
    names.reserve(suffixes.size());
    for (std::string_view s : suffixes) {
        names.push_back(std::string(prefix) + "_" + std::string(s));
    }
    return names;
}

}  // namespace

std::string_view FormCode(int block) {
    return ValidBlock(block) ? kFormCodes[static_cast<std::size_t>(block - 1)] : std::string_view();
}

std::string_view LineNodeName(int block, int variant) {
    if (!ValidBlock(block))
        return {};
    auto i = static_cast<std::size_t>(block - 1);
    if (variant == 0)
        return kLineNames[i];
    if (variant == 1)
        return kTrailingNames[i];
    return {};
}

std::span<const std::string_view> TagSuffixes(int block) {
    switch (block) {
        case kBlockTeigaku:
            return tags::kTeigaku;
        case kBlockTeiritu:
            return tags::kTeiritu;
        case kBlockLease:
            return tags::kLease;
        case kBlockKintou:
            return tags::kKintou;
        case kBlockShougaku:
            return tags::kShougaku;
        case kBlockIkkatu:
            return tags::kIkkatu;
        default:
            return {};
    }
}

const std::vector<std::string>& TagList(int block) {
    // The static is built once, on the first call. Slot 0 stays an empty vector and is what
    // invalid blocks receive.
    static const std::array<std::vector<std::string>, kBlockCount + 1> lists = [] {
        std::array<std::vector<std::string>, kBlockCount + 1> l;
        for (int b = 1; b <= kBlockCount; ++b) {
            l[static_cast<std::size_t>(b)] = Join(LineNodeName(b, 0), TagSuffixes(b));
        }
        return l;
    }();
    return lists[ValidBlock(block) ? static_cast<std::size_t>(block) : 0];
}

const std::vector<std::string>& IkkatuToukiTags() {
    static const std::vector<std::string> names = Join("IKKATU_TOUKI", tags::kIkkatuTouki);
    return names;
}

// Linear search answering the first match; for an invalid block the span is empty, so the answer
// is npos.
std::size_t TagIndex(int block, std::string_view suffix) {
    auto list = TagSuffixes(block);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == suffix)
            return i;
    }
    return std::string_view::npos;
}

}  // namespace ruvato::link
