#pragma once
// The CP932 table behind ToCp932 (util/sjis.h), for writers that handle the
// characters CP932 has no code for in their own way.
#include <array>
#include <cstdint>

namespace ruvato::util {

// The CP932 form of a character of the Basic Multilingual Plane, as iconv's
// CP932 gives it: `len` bytes (1 or 2) in `bytes`. `refused` is set for a
// character iconv has no code for; `bytes` then holds what ToCp932 writes for
// it, the Windows single-byte extra or '?' (then `lossy` is set too).
struct Cp932Char {
    std::uint8_t len;
    std::uint8_t lossy;
    std::uint8_t refused;
    std::array<char, 2> bytes;
};

// Its 0x10000 entries by code point, built once per process (thread-safe);
// nothing beyond the plane has a CP932 code. Throws std::runtime_error when
// iconv has no CP932.
const Cp932Char* Cp932Table();

}  // namespace ruvato::util
