#include "sjis.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace ruvato::util {
namespace {

// One converter per direction and thread; iconv descriptors are not thread-safe.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
        }
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much as possible. Returns false with `in` pointing at the
    // offending input when a sequence cannot be converted.
    bool Run(const char*& in, std::size_t& inLeft, std::string& out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buf[4096];
        while (inLeft > 0) {
            char* dst = buf;
            std::size_t dstLeft = sizeof buf;
            std::size_t rc = iconv(cd_, const_cast<char**>(&in), &inLeft, &dst, &dstLeft);
            out.append(buf, static_cast<std::size_t>(dst - buf));
            if (rc == static_cast<std::size_t>(-1)) {
                if (errno == E2BIG) continue;
                return false;
            }
        }
        return true;
    }

private:
    iconv_t cd_;
};

Converter& ToSjis() {
    thread_local Converter c("CP932", "UTF-8");
    return c;
}
Converter& FromSjis() {
    thread_local Converter c("UTF-8", "CP932");
    return c;
}

// Windows' CP932 single-byte extras and their private-use code points.
struct ExtraByte {
    unsigned char byte;
    char32_t code;
};
constexpr ExtraByte kExtraBytes[] = {
    {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3}};

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Length of the UTF-8 sequence starting at s[0] (1 for an invalid lead byte)
// and its code point (U+FFFD when invalid).
std::size_t DecodeUtf8(std::string_view s, char32_t& code) {
    auto b0 = static_cast<unsigned char>(s[0]);
    std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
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

}  // namespace

static std::string Encode(std::string_view utf8, bool& lossy) {
    lossy = false;
    std::string out;
    out.reserve(utf8.size());
    const char* in = utf8.data();
    std::size_t left = utf8.size();
    while (!ToSjis().Run(in, left, out)) {
        // `in` stands on a character iconv refused: map Windows' extras, else '?'.
        char32_t code;
        std::size_t len = DecodeUtf8(std::string_view(in, left), code);
        char replacement = '?';
        bool mapped = false;
        for (const auto& e : kExtraBytes) {
            if (e.code == code) {
                replacement = static_cast<char>(e.byte);
                mapped = true;
            }
        }
        lossy = lossy || !mapped;
        out += replacement;
        in += len;
        left -= len;
    }
    return out;
}

std::string FromCp932(std::string_view cp932) {
    std::string out;
    out.reserve(cp932.size() * 3 / 2);
    const char* in = cp932.data();
    std::size_t left = cp932.size();
    while (!FromSjis().Run(in, left, out)) {
        auto b = static_cast<unsigned char>(*in);
        char32_t code = 0xFFFD;
        for (const auto& e : kExtraBytes) {
            if (e.byte == b) code = e.code;
        }
        AppendUtf8(out, code);
        ++in;
        --left;
    }
    return out;
}

std::string ToCp932(std::string_view utf8) {
    bool lossy;
    return Encode(utf8, lossy);
}

bool IsCp932Encodable(std::string_view utf8) {
    bool lossy;
    Encode(utf8, lossy);
    return !lossy;
}

std::size_t Cp932Length(std::string_view utf8) { return ToCp932(utf8).size(); }

}  // namespace ruvato::util
