#pragma once
// UTF-8, one character at a time: the one reader and writer of the sequences
// that the CP932 conversion and the XML writer share.
#include <cstddef>
#include <string>
#include <string_view>

namespace ruvato::util {

// One character of well-formed UTF-8 at `p` (before `end`): its code point, and
// its length in `len`; `len` 0 for bytes that are no UTF-8 (a stray or missing
// continuation byte, an overlong form, a surrogate, a value beyond U+10FFFF).
inline char32_t DecodeUtf8(const unsigned char* p, const unsigned char* end, std::size_t& len) {
    const unsigned char b = p[0];
    std::size_t need = 0;
    char32_t c = 0;
    if (b < 0x80) {
        len = 1;
        return b;
    }
    if (b >= 0xC2 && b <= 0xDF) {
        need = 2;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 3;
        c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 4;
        c = b & 0x07;
    } else {
        len = 0;
        return 0;
    }
    if (static_cast<std::size_t>(end - p) < need) {
        len = 0;
        return 0;
    }
    for (std::size_t i = 1; i < need; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            len = 0;
            return 0;
        }
        c = (c << 6) | (p[i] & 0x3F);
    }
    if ((need == 3 && c < 0x800) || (need == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF)) {
        len = 0;
        return 0;
    }
    len = need;
    return c;
}

// The sequence starting at s[0] read leniently, for text that was refused: its
// length (1 for an invalid lead byte or a broken sequence) and its code point
// (U+FFFD when invalid). Overlong forms and surrogates are read as their value.
inline std::size_t DecodeUtf8Lenient(std::string_view s, char32_t& code) {
    auto b0 = static_cast<unsigned char>(s[0]);
    std::size_t len = b0 < 0x80           ? 1
                      : (b0 >> 5) == 0x6  ? 2
                      : (b0 >> 4) == 0xE  ? 3
                      : (b0 >> 3) == 0x1E ? 4
                                          : 0;
    if (len == 0 || len > s.size()) {
        code = 0xFFFD;
        return 1;
    }
    char32_t c = len == 1 ? b0 : len == 2 ? (b0 & 0x1Fu) : len == 3 ? (b0 & 0x0Fu) : (b0 & 0x07u);
    for (std::size_t i = 1; i < len; ++i) {
        auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) {
            code = 0xFFFD;
            return 1;
        }
        c = (c << 6) | (b & 0x3Fu);
    }
    code = c;
    return len;
}

// Writes the UTF-8 form of `c` (at most U+10FFFF, 1 to 4 bytes) at `w`; answers
// the position after it.
inline char* PutUtf8(char* w, char32_t c) {
    if (c < 0x80) {
        *w++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *w++ = static_cast<char>(0xC0 | (c >> 6));
        *w++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *w++ = static_cast<char>(0xE0 | (c >> 12));
        *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *w++ = static_cast<char>(0xF0 | (c >> 18));
        *w++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return w;
}

inline void AppendUtf8(std::string& out, char32_t c) {
    char buf[4];
    out.append(buf, static_cast<std::size_t>(PutUtf8(buf, c) - buf));
}

}  // namespace ruvato::util
