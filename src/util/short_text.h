#pragma once
// Short texts (names, codes) read for every row of a register, eight bytes a step
// where a byte-wise loop would cost a few instructions per byte of every name.
#include <cstdint>
#include <cstring>
#include <string_view>

namespace ruvato::util {

// A hash for the small direct-mapped caches of repeated texts; callers take the
// top bits.
inline std::uint64_t ShortTextHash(std::string_view text) {
    constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = text.size() * kMix;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, sizeof word);
        h = ((h ^ word) * kMix) ^ (h >> 29);
    }
    std::uint64_t rest = 0;
    if (i < text.size()) {
        std::memcpy(&rest, text.data() + i, text.size() - i);
    }
    return (h ^ rest) * kMix;
}

// Whether every byte is below 0x80.
inline bool IsAscii(std::string_view text) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, sizeof word);
        if ((word & kHighBits) != 0) {
            return false;
        }
    }
    for (; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace ruvato::util
