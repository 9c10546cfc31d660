#pragma once
// Constant tables of the depreciation schedules: form codes, line element names and
// the tag lists (element names of the values of one line), block by block.
//
// Blocks are numbered in file order: 1 straight-line, 2 declining-balance, 3 lease,
// 4 equal amortisation, 5 small-amount, 6 lump-sum.
#include <array>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ruvato::link {

inline constexpr int kBlockTeigaku = 1;
inline constexpr int kBlockTeiritu = 2;
inline constexpr int kBlockLease = 3;
inline constexpr int kBlockKintou = 4;
inline constexpr int kBlockShougaku = 5;
inline constexpr int kBlockIkkatu = 6;
inline constexpr int kBlockCount = 6;

namespace tags {

inline constexpr std::array<std::string_view, 61> kTeigaku{
    "ZOKUSEI", "0100", "0200", "0300", "0410", "0420", "0430", "0440", "0510", "0520", "0530",
    "0540",    "0550", "0600", "0700", "0800", "0900", "1000", "1100", "1200", "1300", "1400",
    "1500",    "1600", "1700", "1800", "1900", "2000", "2100", "2210", "2220", "2310", "2320",
    "2400",    "2500", "2600", "2700", "2810", "2820", "2900", "3000", "3110", "3120", "3130",
    "3210",    "3220", "3300", "3400", "3500", "3600", "3700", "3800", "3900", "4000", "4100",
    "4200",    "4300", "4400", "4500", "4600", "4700"};

// 2510 stands before 2500 and 2610 before 2600.
inline constexpr std::array<std::string_view, 69> kTeiritu{
    "ZOKUSEI", "0100", "0200", "0300", "0410", "0420", "0430", "0440", "0450", "0510",
    "0520",    "0530", "0540", "0550", "0600", "0700", "0800", "0900", "0910", "1000",
    "1100",    "1200", "1300", "1400", "1500", "1600", "1700", "1800", "1900", "2000",
    "2100",    "2210", "2220", "2310", "2320", "2400", "2510", "2500", "2610", "2600",
    "2700",    "2800", "2900", "3000", "3100", "3210", "3220", "3300", "3400", "3510",
    "3520",    "3530", "3610", "3620", "3700", "3800", "3900", "4000", "4100", "4200",
    "4300",    "4400", "4500", "4600", "4700", "4800", "4900", "5000", "5100"};

inline constexpr std::array<std::string_view, 60> kLease{
    "ZOKUSEI", "0100", "0200", "0300", "0410", "0420", "0430", "0440", "0510", "0520",
    "0530",    "0600", "0700", "0800", "0900", "1000", "1110", "1120", "1130", "1140",
    "1150",    "1160", "1170", "1180", "1200", "1300", "1400", "1500", "1600", "1700",
    "1800",    "1900", "2000", "2100", "2200", "2300", "2410", "2420", "2500", "2600",
    "2710",    "2720", "2730", "2810", "2820", "2900", "3000", "3100", "3200", "3300",
    "3400",    "3500", "3600", "3700", "3800", "3900", "4000", "4100", "4200", "4300"};

inline constexpr std::array<std::string_view, 17> kKintou{
    "ZOKUSEI", "0110", "0120", "0130", "0210", "0220", "0230", "0300", "0400",
    "0500",    "0600", "0700", "0800", "0900", "1000", "1100", "1200"};

inline constexpr std::array<std::string_view, 15> kShougaku{"0110", "0120", "0130", "0210", "0220",
                                                            "0230", "0310", "0320", "0330", "0410",
                                                            "0420", "0430", "0500", "0600", "0700"};

inline constexpr std::array<std::string_view, 15> kIkkatu{"0110", "0120", "0130", "0140", "0150",
                                                          "0160", "0200", "0300", "0400", "0500",
                                                          "0600", "0700", "0800", "0900", "1000"};

inline constexpr std::array<std::string_view, 9> kIkkatuTouki{
    "0200", "0300", "0400", "0500", "0600", "0700", "0800", "0900", "1000"};

inline constexpr std::array<std::string_view, 2> kLeaseOther{"LEASE_BIKOU_UP", "LEASE_BIKOU_DW"};

// Position of a suffix in a list; used in constant expressions, so a suffix that is
// not in the list does not compile.
template <std::size_t N>
consteval std::size_t At(const std::array<std::string_view, N>& list, std::string_view suffix) {
    for (std::size_t i = 0; i < N; ++i) {
        if (list[i] == suffix)
            return i;
    }
    throw std::logic_error("tag suffix not in list");
}

}  // namespace tags

// "HJK160119" ... "HJK160819" for blocks 1 to 6; empty for any other block.
std::string_view FormCode(int block);
// Variant 0: the line element of the block; variant 1: the element after the last
// line (blocks 3 and 6 only). Empty when there is none.
std::string_view LineNodeName(int block, int variant);
// The tag suffixes of a block in file order (empty span for any other block).
std::span<const std::string_view> TagSuffixes(int block);
// The full element names of a block's values (line element name, "_", suffix).
const std::vector<std::string>& TagList(int block);
// The nine element names of IKKATU_TOUKI.
const std::vector<std::string>& IkkatuToukiTags();
// Index of a suffix in a block's list; npos when absent.
std::size_t TagIndex(int block, std::string_view suffix);

}  // namespace ruvato::link
