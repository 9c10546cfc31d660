#pragma once
// Conversion between the program's UTF-8 text and CP932, the Shift_JIS that
// Windows programs write (databases, ini files, the intermediate file, logs).
#include <cstddef>
#include <string>
#include <string_view>

namespace ruvato::util {

// UTF-8 to CP932 bytes. A character CP932 cannot hold becomes '?'; invalid
// UTF-8 bytes become '?' too. Never throws for bad input.
std::string ToCp932(std::string_view utf8);

// CP932 bytes to UTF-8. Every byte sequence decodes: the single bytes that
// Windows maps to the private-use area (0x80, 0xA0, 0xFD to 0xFF) go there and
// come back unchanged through ToCp932; any other undecodable byte becomes U+FFFD.
std::string FromCp932(std::string_view cp932);

// True when every character of the UTF-8 text has a CP932 code.
bool IsCp932Encodable(std::string_view utf8);

// Number of CP932 bytes of a UTF-8 text (its width as the file formats count it).
std::size_t Cp932Length(std::string_view utf8);

// Shift_JIS byte classes: lead 0x81-0x9F and 0xE0-0xFC, trail 0x40-0x7E and 0x80-0xFC.
constexpr bool IsLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
constexpr bool IsTrailByte(unsigned char b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

}  // namespace ruvato::util
