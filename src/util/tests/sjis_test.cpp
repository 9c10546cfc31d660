/*
 * Checks the table-driven CP932 converter in util/sjis against iconv. The reference namespace
 * converts with iconv and, wherever iconv stops on input it refuses, appends a replacement and
 * resumes one character or byte further, so it gives an output for every input.
 * ExpectEncodeLikeIconv and ExpectDecodeLikeIconv compare ToCp932, IsCp932Encodable, Cp932Length
 * and FromCp932 with it, printing at most 20 mismatches while counting all. The exhaustive tests
 * walk every code point, every one- and two-byte sequence and chosen longer ones, then random
 * mixes, and hand-written cases pin down single characters.
 */
#include "util/sjis.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "util/utf8.h"

namespace ruvato::util {
namespace {

// The conversion as iconv does it call by call, with the same handling of the
// characters iconv refuses: the reference the table-driven converter must match
// byte for byte.
namespace reference {

using util::AppendUtf8;

// Used in both directions when iconv refuses input: decoding turns the listed byte into its code,
// and encoding turns that code back into the byte, so these bytes survive a round trip.
constexpr struct {
    unsigned char byte;
    char32_t code;
} kExtras[] = {{0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3}};

class Converter {
  public:
    // iconv_open returns (iconv_t)-1 when it cannot open the pair, and throwing stops the test
    // before any conversion is tried.
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv_open");
    }
    ~Converter() { iconv_close(cd_); }
    // Copying is deleted so that the descriptor is closed by one destructor only.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    // Advances in and inLeft past what was converted and returns false on any error but a full
    // buffer, leaving in at the refused input so the caller can replace and skip it.
    bool Run(const char*& in, std::size_t& inLeft, std::string& out) {
        // Resets the conversion state so nothing left from an earlier call affects this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buf[4096];
        while (inLeft > 0) {
            char* dst = buf;
            std::size_t dstLeft = sizeof buf;
            std::size_t rc = iconv(cd_, const_cast<char**>(&in), &inLeft, &dst, &dstLeft);
            // Output is appended before the error check, so text converted ahead of a refused byte
            // is kept.
            out.append(buf, static_cast<std::size_t>(dst - buf));
            if (rc == static_cast<std::size_t>(-1)) {
                // E2BIG only means the 4096-byte buffer is full; the loop continues with an empty
                // one.
                if (errno == E2BIG)
                    continue;
                return false;
            }
        }
        return true;
    }

  private:
    iconv_t cd_;
};

std::string Encode(std::string_view utf8, bool& lossy) {
    // One descriptor per direction serves the whole program; Run resets its state at each call.
    static Converter to("CP932", "UTF-8");
    lossy = false;
    std::string out;
    const char* in = utf8.data();
    std::size_t left = utf8.size();
    while (!to.Run(in, left, out)) {
        char32_t code;
        // Gives the refused character's code and how many bytes it takes, so the loop can step
        // over exactly that sequence.
        std::size_t len = DecodeUtf8Lenient(std::string_view(in, left), code);
        char replacement = '?';
        bool mapped = false;
        for (const auto& e : kExtras) {
            if (e.code == code) {
                replacement = static_cast<char>(e.byte);
                mapped = true;
            }
        }
        // lossy becomes true as soon as one refused character has no entry in kExtras and
        // therefore turns into '?'.
        lossy = lossy || !mapped;
        out += replacement;
        in += len;
        left -= len;
    }
    return out;
}

std::string FromCp932(std::string_view cp932) {
    static Converter from("UTF-8", "CP932");
    std::string out;
    const char* in = cp932.data();
    std::size_t left = cp932.size();
    // Refused bytes are skipped one at a time, so the byte after a refused one is decoded afresh;
    // "\x81" alone becomes U+FFFD, EF BF BD, as checked below.
    while (!from.Run(in, left, out)) {
        auto b = static_cast<unsigned char>(*in);
        char32_t code = 0xFFFD;
        for (const auto& e : kExtras) {
            if (e.byte == b)
                code = e.code;
        }
        AppendUtf8(out, code);
        ++in;
        --left;
    }
    return out;
}

}  // namespace reference

// Writes each byte as two upper-case hex digits and a blank; buf holds those three characters and
// the terminator, so "A" becomes "41 ".
std::string Hex(std::string_view s) {
    std::string out;
    char buf[4];
    for (unsigned char c : s) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    return out;
}

// Every way to the CP932 side of one UTF-8 text agrees with iconv's.
void ExpectEncodeLikeIconv(const std::string& utf8, int& failures) {
    bool lossy = false;
    const std::string want = reference::Encode(utf8, lossy);
    const std::string got = ToCp932(utf8);
    // A mismatch is any of three: different bytes, IsCp932Encodable disagreeing with the
    // reference's lossy flag, or Cp932Length not equal to the reference's byte count.
    if (got != want || IsCp932Encodable(utf8) != !lossy || Cp932Length(utf8) != want.size()) {
        // The counter keeps rising past 20 so the final check still reports the full number of
        // failures.
        if (++failures <= 20) {
            ADD_FAILURE() << "UTF-8 " << Hex(utf8) << ": iconv " << Hex(want) << "(lossy " << lossy
                          << "), got " << Hex(got) << "(encodable " << IsCp932Encodable(utf8)
                          << ", length " << Cp932Length(utf8) << ")";
        }
    }
}

void ExpectDecodeLikeIconv(const std::string& cp932, int& failures) {
    const std::string want = reference::FromCp932(cp932);
    const std::string got = FromCp932(cp932);
    if (got != want && ++failures <= 20) {
        ADD_FAILURE() << "CP932 " << Hex(cp932) << ": iconv " << Hex(want) << ", got " << Hex(got);
    }
}

TEST(Cp932, EncodesEveryBmpCharacterAsIconv) {
    int failures = 0;
    // The loop runs through 0xFFFF; c is a char32_t, so reaching 0x10000 ends it.
    for (char32_t c = 0; c < 0x10000; ++c) {
        std::string utf8;
        reference::AppendUtf8(utf8, c);  // surrogates too, as the bytes ED A0 80 and on
        ExpectEncodeLikeIconv(utf8, failures);
        // The same character between an ASCII letter and a three-byte sequence checks that it
        // converts alike with neighbours.
        ExpectEncodeLikeIconv("a" + utf8 + "\xE6\x97\xA5", failures);
    }
    EXPECT_EQ(failures, 0);
}

TEST(Cp932, EncodesEveryCharacterBeyondTheBmpAsIconv) {
    int failures = 0;
    for (char32_t c = 0x10000; c <= 0x10FFFF; ++c) {
        // Builds the four-byte form directly: 0xF0 with the top three bits, then three
        // continuation bytes of six bits each; U+10000 gives F0 90 80 80.
        const std::string utf8{
            static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
            static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
        ExpectEncodeLikeIconv(utf8, failures);
        ExpectEncodeLikeIconv("x" + utf8 + "y", failures);
    }
    EXPECT_EQ(failures, 0);
}

TEST(Cp932, EncodesEveryShortByteSequenceAsIconv) {
    int failures = 0;
    // 256 single bytes and all 65536 pairs are checked.
    for (unsigned a = 0; a < 256; ++a) {
        ExpectEncodeLikeIconv(std::string(1, static_cast<char>(a)), failures);
        for (unsigned b = 0; b < 256; ++b) {
            ExpectEncodeLikeIconv(std::string{static_cast<char>(a), static_cast<char>(b)},
                                  failures);
        }
    }
    // Three and four bytes from every lead byte of a longer sequence: overlong forms
    // (E0 80 80, F0 8F A3 B0), cut sequences, code points beyond U+FFFF and U+10FFFF.
    std::vector<unsigned> next = {0x00, 0x41, 0x7F, 0xC0, 0xE3, 0xFF};
    // Adds every continuation byte from 0x80 to 0xBF to the sample second and third bytes.
    for (unsigned b = 0x80; b < 0xC0; ++b)
        next.push_back(b);
    for (unsigned a = 0xC0; a < 0x100; ++a) {
        for (unsigned b : next) {
            for (unsigned c : next) {
                ExpectEncodeLikeIconv(
                    std::string{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)},
                    failures);
                // A fourth byte is tried only after a four-byte lead byte, F0 to F7, and two
                // continuation bytes.
                if (a >= 0xF0 && a < 0xF8 && b >= 0x80 && c >= 0x80) {
                    for (unsigned d : {0x41u, 0x80u, 0xA3u, 0xB0u, 0xBFu}) {
                        ExpectEncodeLikeIconv(
                            std::string{static_cast<char>(a), static_cast<char>(b),
                                        static_cast<char>(c), static_cast<char>(d)},
                            failures);
                    }
                }
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(Cp932, DecodesEveryOneAndTwoByteSequenceAsIconv) {
    int failures = 0;
    for (unsigned a = 0; a < 256; ++a) {
        ExpectDecodeLikeIconv(std::string(1, static_cast<char>(a)), failures);
        // The byte followed by 'A' checks each lead byte when the byte after it is ASCII.
        ExpectDecodeLikeIconv(std::string(1, static_cast<char>(a)) + "A", failures);
        for (unsigned b = 0; b < 256; ++b) {
            ExpectDecodeLikeIconv(std::string{static_cast<char>(a), static_cast<char>(b)},
                                  failures);
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(Cp932, MixedTextsConvertAsIconv) {
    // Random texts of ASCII runs, CP932 pairs and stray bytes, both directions and
    // back, so the run fast paths meet every kind of neighbour.
    std::mt19937 rng(932);
    const std::string pieces[] = {"abc",
                                  " ",
                                  "\\~",
                                  "\x82\xa0",
                                  "\x81\x60",
                                  "\x87\x40",
                                  "\xfb\xfc",
                                  "\xb1",
                                  "\x81",
                                  "\x80",
                                  "\xa0",
                                  "\xfd",
                                  "\xff",
                                  std::string(1, '\0'),
                                  "\xe3\x81\x82",
                                  "\xef\xbd\x9e",
                                  "\xf0\x9f\x98\x80",
                                  "\xe2\x82\xac",
                                  "\xc3\xa9",
                                  "\xed\xa0\x80"};
    int failures = 0;
    // rng is seeded with a constant, so every run builds the same 20000 texts of 0 to 11 pieces
    // each.
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const int count = static_cast<int>(rng() % 12);
        for (int k = 0; k < count; ++k)
            text += pieces[rng() % std::size(pieces)];
        ExpectDecodeLikeIconv(text, failures);
        ExpectEncodeLikeIconv(text, failures);
        // Encoding what the reference decoded checks the way back from UTF-8 as well.
        ExpectEncodeLikeIconv(reference::FromCp932(text), failures);
    }
    EXPECT_EQ(failures, 0);
}

TEST(Cp932, RoundTripsWindowsCharacters) {
    struct Case {
        const char* utf8;
        const char* bytes;
    } cases[] = {
        {"日本語", "\x93\xfa\x96\x7b\x8c\xea"},
        {"ソ表", "\x83\x5c\x95\x5c"},  // trail byte 0x5C
        {"～", "\x81\x60"},
        {"－", "\x81\x7c"},
        {"①", "\x87\x40"},
        {"㈱", "\x87\x8a"},
        {"髙", "\xfb\xfc"},
        {"ｱｲｳ", "\xb1\xb2\xb3"},
        {"\\~", "\\~"},
    };
    for (const auto& c : cases) {
        // Each case must convert exactly in both directions and be reported as encodable.
        EXPECT_EQ(ToCp932(c.utf8), c.bytes) << c.utf8;
        EXPECT_EQ(FromCp932(c.bytes), c.utf8) << c.utf8;
        EXPECT_TRUE(IsCp932Encodable(c.utf8)) << c.utf8;
    }
}

TEST(Cp932, UnmappableAndInvalidInput) {
    // A character with no CP932 form becomes one '?' and makes IsCp932Encodable false.
    EXPECT_EQ(ToCp932("a€b"), "a?b");
    EXPECT_FALSE(IsCp932Encodable("€"));
    EXPECT_EQ(ToCp932("x\xff"), "x?");  // broken UTF-8
    // Single bytes Windows keeps survive a round trip; others become U+FFFD.
    for (std::string b : {"\xa0", "\xfd", "\xfe", "\xff", "\x80"}) {
        EXPECT_EQ(ToCp932(FromCp932(b)), b);
    }
    EXPECT_EQ(FromCp932("\x81"), "\xEF\xBF\xBD");  // lone lead byte at the end
    // A NUL byte in the middle passes through decoding, the length 3 being given so it is not
    // taken as the end.
    EXPECT_EQ(FromCp932(std::string("a\0b", 3)), std::string("a\0b", 3));
    // Four characters of two bytes each plus three ASCII letters give 11 bytes.
    EXPECT_EQ(Cp932Length("株式会社ABC"), 11u);
}

}  // namespace
}  // namespace ruvato::util
