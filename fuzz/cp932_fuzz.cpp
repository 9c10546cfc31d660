// CP932 conversion and the byte-width routines on arbitrary bytes, read both as
// CP932 and as UTF-8.
//
// Invariants:
// - FromCp932 always gives UTF-8; ToCp932 of it gives a stable CP932 form (a second
//   round trip changes nothing) of the width Cp932Length says.
// - A UTF-8 text that IsCp932Encodable accepts comes back unchanged from
//   FromCp932(ToCp932(text)) but for the nine characters CP932 writes with the
//   code of a look-alike (yen as 0x5C, wave dash as 0x8160, ...) and the language
//   tag characters, which are dropped; its width is the byte count of its CP932
//   form.
// - The fixed-width routines give exactly n CP932 bytes; the left cut keeps a
//   prefix, the right cut a suffix, and no character is cut in half.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "util/sjis.h"
#include "util/text.h"

namespace {

using namespace ruvato;
using fuzz::Check;

// No lead byte at the end and none followed by a byte that cannot follow it.
bool WholeCharacters(const std::string& cp932) {
    for (std::size_t i = 0; i < cp932.size(); ++i) {
        if (util::IsLeadByte(static_cast<unsigned char>(cp932[i]))) {
            if (i + 1 >= cp932.size() ||
                !util::IsTrailByte(static_cast<unsigned char>(cp932[i + 1]))) {
                return false;
            }
            ++i;
        }
    }
    return true;
}

void BytesAsCp932(const std::string& bytes) {
    const std::string utf8 = util::FromCp932(bytes);
    Check(fuzz::IsUtf8(utf8), "FromCp932 gives UTF-8", bytes);
    const std::string once = util::ToCp932(utf8);
    Check(util::Cp932Length(utf8) == once.size(), "Cp932Length is the width of ToCp932", bytes);
    const std::string twice = util::ToCp932(util::FromCp932(once));
    Check(twice == once, "a second CP932 round trip changes nothing", bytes);

    const std::string repaired = util::RepairDoubleByteCutBytes(bytes);
    Check(repaired.size() == bytes.size(), "RepairDoubleByteCutBytes keeps the length", bytes);
    Check(WholeCharacters(repaired), "RepairDoubleByteCutBytes leaves whole characters", bytes);
}

void TextAsUtf8(const std::string& text, int n) {
    const std::string cp932 = util::ToCp932(text);
    Check(util::Cp932Length(text) == cp932.size(), "Cp932Length is the width of ToCp932", text);
    // (The conversion reads UTF-8 as iconv does, which takes an overlong form of
    // a character it maps, E0 82 80 for U+0080, as that character: only
    // well-formed texts are held to the round trip.)
    if (fuzz::IsUtf8(text) && util::IsCp932Encodable(text)) {
        Check(util::FromCp932(cp932) == fuzz::WithoutTagCharacters(fuzz::Cp932Canonical(text)),
              "an encodable text comes back unchanged (but for the nine look-alikes)", text);
    }
    // A text made of CP932 characters only (what the program's own conversions make).
    const std::string clean = util::FromCp932(cp932);
    const std::string cleanBytes = util::ToCp932(clean);

    const std::string left = util::FixedWidthLeft(clean, n);
    const std::string leftBytes = util::ToCp932(left);
    Check(leftBytes.size() == static_cast<std::size_t>(n), "FixedWidthLeft gives n bytes", text);
    Check(WholeCharacters(leftBytes), "FixedWidthLeft cuts no character", text);
    std::size_t same = 0;
    while (same < leftBytes.size() && same < cleanBytes.size() &&
           leftBytes[same] == cleanBytes[same]) {
        ++same;
    }
    // After the common start only blanks: the padding, or the blank of a
    // character cut at the end.
    Check(leftBytes.find_first_not_of(' ', same) == std::string::npos,
          "FixedWidthLeft keeps the start of the text", text);

    const std::string right = util::FixedWidthRight(clean, n);
    const std::string rightBytes = util::ToCp932(right);
    Check(rightBytes.size() == static_cast<std::size_t>(n), "FixedWidthRight gives n bytes", text);
    Check(WholeCharacters(rightBytes), "FixedWidthRight cuts no character", text);
    if (cleanBytes.size() <= static_cast<std::size_t>(n)) {
        Check(rightBytes.substr(rightBytes.size() - cleanBytes.size()) == cleanBytes,
              "FixedWidthRight pads a short text on the left", text);
    } else {
        // All but the first byte of the result are the last bytes of the text
        // (the first may be the blank of a cut character).
        Check(n == 0 || rightBytes.substr(1) ==
                            cleanBytes.substr(cleanBytes.size() - static_cast<std::size_t>(n) + 1),
              "FixedWidthRight keeps the end of the text", text);
    }

    const std::string fixedBytes = util::FixedWidthLeftBytes(cp932, n);
    Check(fixedBytes.size() == static_cast<std::size_t>(n), "FixedWidthLeftBytes gives n bytes",
          text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const int n = data[0] % 48;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    BytesAsCp932(bytes);
    TextAsUtf8(bytes, n);
    return 0;
}
