/*
 * Converts single characters from UTF-8 through iconv for the XML writer, and grows the writer's
 * output buffer.
 */
#include "xml_output.h"

#include "util/utf8.h"
#include "xml_save_doc.h"

namespace ruvato::link::xml_output {

Encoder::Encoder(const std::string& iconvName) {
    cd_ = ::iconv_open(iconvName.c_str(), "UTF-8");
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
        throw EXmlSaveError("unknown output encoding: " + iconvName);
    }
    asciiSame_ = true;
    // Goes through Lookup, so the ASCII answers are cached too, and stops at the first code point
    // that is not the same single byte.
    for (char32_t c = 1; c < 0x80 && asciiSame_; ++c) {
        const EncodedChar& e = Lookup(c);
        asciiSame_ = e.len == 1 && static_cast<unsigned char>(e.bytes[0]) == c;
    }
}

EncodedChar Encoder::Convert(char32_t c) {
    char in[4];
    std::size_t inLen = static_cast<std::size_t>(util::PutUtf8(in, c) - in);
    EncodedChar e;
    char* inp = in;
    char* outp = e.bytes.data();
    std::size_t outLeft = e.bytes.size();
    ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    const std::size_t r = ::iconv(cd_, &inp, &inLen, &outp, &outLeft);
    // An iconv error or unconsumed input gives len 0, and the state is reset again for the next
    // character.
    if (r == static_cast<std::size_t>(-1) || inLen != 0) {
        ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        return EncodedChar{};
    }
    e.len = static_cast<std::uint8_t>(e.bytes.size() - outLeft);
    return e;
}

void OutBuffer::Grow(std::size_t more) {
    // Doubles, or takes exactly what is needed when that is more: cap 8, size 7, more 4 gives 16;
    // from empty, more 1 gives 1.
    const std::size_t cap = std::max(cap_ * 2, size_ + more);
    auto bigger = std::make_unique<char[]>(cap);
    if (size_ != 0)
        std::memcpy(bigger.get(), data_.get(), size_);
    data_ = std::move(bigger);
    cap_ = cap;
}

}  // namespace ruvato::link::xml_output
