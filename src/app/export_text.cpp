/*
 * Escapes outside text for a single output line: Printable walks the bytes once, sends ASCII
 * through AppendAscii, checks each high byte's UTF-8 sequence with Utf8SequenceAt, and writes any
 * byte that fails as a hex escape.
 */
#include "export_text.h"

namespace ruvato::exportcmd {

namespace {

// Appends prefix and then two lowercase hex digits, high nibble first; 0x1B with prefix \x gives
// \x1b.
void AppendHex(std::string& out, const char* prefix, unsigned char c) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += prefix;
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

// An ASCII byte as Printable shows it: the backslash, C0 and DEL escaped.
void AppendAscii(std::string& out, unsigned char c) {
    switch (c) {
        case '\\':
            out += "\\\\";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default:
            break;
    }
    if (c < 0x20 || c == 0x7F) {
        AppendHex(out, "\\x", c);
    } else {
        out += static_cast<char>(c);
    }
}

// The length of the UTF-8 sequence that starts at text[i] (a byte of 0x80 or
// above): shortest form, no surrogate, at most U+10FFFF. 0: no such sequence.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Lead bytes 0x80 to 0xC1 are continuation bytes or overlong two-byte starts, so they get 0;
    // 0xF5 and above fail the next test.
    const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (len == 0 || c > 0xF4 || i + len > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    if (len > 2) {
        const auto c1 = static_cast<unsigned char>(text[i + 1]);
        // Second-byte limits catch what the lead byte alone cannot: E0 80 80 is an overlong
        // three-byte form, ED A0 80 a surrogate, F0 8F.. overlong, and F4 90.. above U+10FFFF.
        if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0) || (c == 0xF0 && c1 < 0x90) ||
            (c == 0xF4 && c1 >= 0x90)) {
            return 0;
        }
    }
    return len;
}

}  // namespace

std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t len = c < 0x80 ? 0 : Utf8SequenceAt(text, i);
        if (c < 0x80) {
            AppendAscii(out, c);
            ++i;
        } else if (len == 0) {
            AppendHex(out, "\\x", c);
            ++i;
        } else if (len == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            AppendHex(out, "\\u00", static_cast<unsigned char>(text[i + 1]));
            i += 2;
        } else {
            out.append(text.substr(i, len));
            i += len;
        }
    }
    return out;
}

}  // namespace ruvato::exportcmd
