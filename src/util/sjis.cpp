#include "sjis.h"

#include <iconv.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "util/cp932_table.h"
#include "util/utf8.h"

namespace ruvato::util {
namespace {

// Windows' CP932 single-byte extras and their private-use code points. iconv
// knows neither direction; they are mapped here so that such bytes survive a
// round trip.
struct ExtraByte {
    unsigned char byte;
    char32_t code;
};
constexpr ExtraByte kExtraBytes[] = {
    {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3}};

// The answer for a character iconv refused: its extra byte, else '?' (lossy).
char RefusedReplacement(char32_t code, bool& lossy) {
    for (const auto& e : kExtraBytes) {
        if (e.code == code) {
            return static_cast<char>(e.byte);
        }
    }
    lossy = true;
    return '?';
}

char32_t RefusedByteCode(unsigned char b) {
    for (const auto& e : kExtraBytes) {
        if (e.byte == b) {
            return e.code;
        }
    }
    return 0xFFFD;
}

class Iconv {
  public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
        }
    }
    ~Iconv() { iconv_close(cd_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Converts the whole input alone; false when iconv refuses any of it.
    bool Whole(const char* in, std::size_t inLen, char* out, std::size_t outCap,
               std::size_t& outLen) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in);
        char* dst = out;
        std::size_t dstLeft = outCap;
        const std::size_t rc = iconv(cd_, &src, &inLen, &dst, &dstLeft);
        outLen = outCap - dstLeft;
        return rc != static_cast<std::size_t>(-1) && inLen == 0;
    }

  private:
    iconv_t cd_;
};

// The whole CP932 mapping of iconv, asked once per process: every character of
// the Basic Multilingual Plane (iconv CP932 holds nothing beyond it) and every
// one- and two-byte sequence. The answers already include the handling of the
// characters iconv refuses, so the tables alone give the converted text.
struct Cp932Tables {
    // UTF-8 to CP932, by code point.
    using Encoded = Cp932Char;
    std::array<Encoded, 0x10000> encode{};
    // CP932 to UTF-8. Single bytes: the code point, or kLead for a byte that
    // starts a pair, or the replacement when iconv refuses the byte alone.
    static constexpr char32_t kLead = 0xFFFFFFFF;
    std::array<char32_t, 256> single{};
    // Pairs, by (lead byte << 8 | trail byte): the code point, or kNoPair when
    // iconv refuses the pair (the lead byte is then replaced on its own).
    static constexpr char16_t kNoPair = 0xFFFF;  // a noncharacter, never in CP932
    std::unique_ptr<std::array<char16_t, 0x10000>> pair =
        std::make_unique<std::array<char16_t, 0x10000>>();
    // True when bytes 0x00 to 0x7F map to the same code points both ways.
    bool asciiSame = true;

    Cp932Tables() {
        Iconv to("CP932", "UTF-8");
        Iconv from("UTF-8", "CP932");
        FillEncode(to);
        pair->fill(kNoPair);
        FillDecode(from);
        for (unsigned b = 0; b < 0x80; ++b) {
            asciiSame = asciiSame && single[b] == b && encode[b].len == 1 && !encode[b].lossy &&
                        static_cast<unsigned char>(encode[b].bytes[0]) == b;
        }
    }

    void FillEncode(Iconv& to) {
        char buf[16];
        std::size_t n = 0;
        for (char32_t c = 0; c < 0x10000; ++c) {
            std::string utf8;
            AppendUtf8(utf8, c);
            Encoded& e = encode[c];
            if (to.Whole(utf8.data(), utf8.size(), buf, sizeof buf, n) && (n == 1 || n == 2)) {
                e.len = static_cast<std::uint8_t>(n);
                e.bytes = {buf[0], n == 2 ? buf[1] : '\0'};
            } else {
                bool lossy = false;
                e.len = 1;
                e.bytes = {RefusedReplacement(c, lossy), '\0'};
                e.lossy = lossy ? 1 : 0;
                e.refused = 1;
            }
        }
    }

    void FillDecode(Iconv& from) {
        char buf[16];
        std::size_t n = 0;
        for (unsigned b = 0; b < 256; ++b) {
            const char in[1] = {static_cast<char>(b)};
            char32_t code = 0;
            if (from.Whole(in, 1, buf, sizeof buf, n) && DecodeOne(buf, n, code)) {
                single[b] = code;
            } else {
                // Refused alone: a lead byte when some pair starting with it converts.
                single[b] =
                    FillPairs(from, b) ? kLead : RefusedByteCode(static_cast<unsigned char>(b));
            }
        }
    }

    // The pairs that start with lead byte b; true when any of them converts.
    bool FillPairs(Iconv& from, unsigned b) {
        char buf[16];
        std::size_t n = 0;
        char32_t code = 0;
        bool lead = false;
        for (unsigned trail = 0; trail < 256; ++trail) {
            const char two[2] = {static_cast<char>(b), static_cast<char>(trail)};
            if (from.Whole(two, 2, buf, sizeof buf, n) && DecodeOne(buf, n, code) &&
                code < kNoPair) {
                (*pair)[b << 8 | trail] = static_cast<char16_t>(code);
                lead = true;
            }
        }
        return lead;
    }

    // True when the UTF-8 in buf is exactly one character (written by iconv, so valid).
    static bool DecodeOne(const char* buf, std::size_t n, char32_t& code) {
        if (n == 0) {
            return false;
        }
        const std::size_t len = DecodeUtf8Lenient(std::string_view(buf, n), code);
        return len == n && code != 0xFFFD;
    }
};

const Cp932Tables& Tables() {
    static const Cp932Tables tables;
    return tables;
}

// The end of the run of ASCII bytes at p: where both directions copy bytes as
// they are when ASCII maps to itself.
const unsigned char* AsciiRunEnd(const unsigned char* p, const unsigned char* end) {
    while (p < end && *p < 0x80) {
        ++p;
    }
    return p;
}

// A sequence the table does not hold (beyond U+FFFF, or not valid UTF-8) at p:
// writes its replacement at out[length] (when out is not null) and answers the
// bytes it takes.
std::size_t EncodeRefused(const unsigned char* p, const unsigned char* end, char* out,
                          std::size_t& length, bool& lossy) {
    char32_t code = 0;
    const std::size_t len = DecodeUtf8Lenient(
        std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p)),
        code);
    if (len == 4 && (code >> 7) == (0xE0000 >> 7)) {
        // iconv drops the language tag characters U+E0000 to U+E007F.
        return len;
    }
    const char replacement = RefusedReplacement(code, lossy);
    if (out != nullptr) {
        out[length] = replacement;
    }
    ++length;
    return len;
}

// Writes the CP932 form of utf8 at out (when out is not null; never more bytes than
// utf8 has) and answers its length; lossy tells whether a character became '?'.
std::size_t Encode(std::string_view utf8, char* out, bool& lossy) {
    const Cp932Tables& t = Tables();
    lossy = false;
    std::size_t length = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        if (t.asciiSame && *p < 0x80) {
            const auto* run = p;
            p = AsciiRunEnd(p, end);
            const auto n = static_cast<std::size_t>(p - run);
            if (out != nullptr) {
                std::memcpy(out + length, run, n);
            }
            length += n;
            continue;
        }
        std::size_t len = 0;
        char32_t code = DecodeUtf8(p, end, len);
        if (len != 0 && code < 0x10000) {
            const Cp932Tables::Encoded& e = t.encode[code];
            if (out != nullptr) {
                out[length] = e.bytes[0];
                if (e.len == 2) {
                    out[length + 1] = e.bytes[1];
                }
            }
            length += e.len;
            lossy = lossy || e.lossy != 0;
        } else {
            len = EncodeRefused(p, end, out, length, lossy);
        }
        p += len;
    }
    return length;
}

}  // namespace

const Cp932Char* Cp932Table() {
    return Tables().encode.data();
}

std::string ToCp932(std::string_view utf8) {
    // One byte of CP932 at most per byte of UTF-8, when ASCII stays one byte.
    std::string out(Tables().asciiSame ? utf8.size() : utf8.size() * 2, '\0');
    bool lossy = false;
    out.resize(Encode(utf8, out.data(), lossy));
    return out;
}

std::string FromCp932(std::string_view cp932) {
    const Cp932Tables& t = Tables();
    // Every byte gives at most three bytes of UTF-8 (a pair at most three for both).
    std::string out(cp932.size() * 3, '\0');
    char* w = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(cp932.data());
    const auto* end = p + cp932.size();
    while (p < end) {
        if (t.asciiSame && *p < 0x80) {
            const auto* run = p;
            p = AsciiRunEnd(p, end);
            std::memcpy(w, run, static_cast<std::size_t>(p - run));
            w += p - run;
            continue;
        }
        const char32_t single = t.single[*p];
        if (single != Cp932Tables::kLead) {
            w = PutUtf8(w, single);
            ++p;
            continue;
        }
        char16_t pair = Cp932Tables::kNoPair;
        if (end - p >= 2) {
            pair = (*t.pair)[static_cast<std::size_t>(p[0]) << 8 | p[1]];
        }
        if (pair != Cp932Tables::kNoPair) {
            w = PutUtf8(w, pair);
            p += 2;
        } else {
            w = PutUtf8(w, RefusedByteCode(*p));
            ++p;
        }
    }
    out.resize(static_cast<std::size_t>(w - out.data()));
    return out;
}

bool IsCp932Encodable(std::string_view utf8) {
    bool lossy = false;
    Encode(utf8, nullptr, lossy);
    return !lossy;
}

std::size_t Cp932Length(std::string_view utf8) {
    bool lossy = false;
    return Encode(utf8, nullptr, lossy);
}

}  // namespace ruvato::util
