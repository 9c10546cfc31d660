#pragma once
// The output side of the XML writer (xml_save_doc.cpp): the bytes not yet
// written, and the iconv encoder of the output encodings other than CP932 and
// UTF-8. Internal to the writer.
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace ruvato::link::xml_output {

// Output bytes of one character in the target encoding, or none (len 0) when the
// encoding cannot hold it: the character is then written as "&#N;".
struct EncodedChar {
    std::uint8_t len = 0;
    std::array<char, 7> bytes{};
};

// UTF-8 to an output encoding other than CP932 (which has its table in
// util/sjis.h), one character at a time, through iconv; the answers for the
// characters of the Basic Multilingual Plane are kept, so every character is
// asked once per document.
class Encoder {
  public:
    // Throws EXmlSaveError for an encoding iconv does not know.
    explicit Encoder(const std::string& iconvName);
    ~Encoder() { ::iconv_close(cd_); }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // True when the code points 1 to 127 are written as the same single bytes.
    bool AsciiSame() const { return asciiSame_; }

    const EncodedChar& Lookup(char32_t c) {
        if (c < 0x10000) {
            if (!bmp_) {
                bmp_ = std::make_unique<std::array<EncodedChar, 0x10000>>();
                known_ = std::make_unique<std::array<bool, 0x10000>>();
            }
            EncodedChar& e = (*bmp_)[c];
            if (!(*known_)[c]) {
                e = Convert(c);
                (*known_)[c] = true;
            }
            return e;
        }
        other_ = Convert(c);
        return other_;
    }

  private:
    EncodedChar Convert(char32_t c);

    iconv_t cd_;
    bool asciiSame_ = false;
    std::unique_ptr<std::array<EncodedChar, 0x10000>> bmp_;
    std::unique_ptr<std::array<bool, 0x10000>> known_;
    EncodedChar other_;
};

// The bytes not yet written to the file: a std::string's appends without its
// out-of-line calls (the writer appends a few times for each of a million elements).
class OutBuffer {
  public:
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    const char* data() const { return data_.get(); }
    void clear() { size_ = 0; }
    // Only ever shortens.
    void resize(std::size_t n) { size_ = std::min(n, size_); }
    void reserve(std::size_t n) {
        if (n > cap_)
            Grow(n - size_);
    }
    void push_back(char c) {
        if (size_ == cap_)
            Grow(1);
        data_[size_++] = c;
    }
    // Room for `n` more bytes at the end; commit() keeps those written there.
    char* room(std::size_t n) {
        if (n > cap_ - size_)
            Grow(n);
        return data_.get() + size_;
    }
    void commit(std::size_t n) { size_ += n; }
    // `text` must not lie in this buffer unless reserve() made room for it first.
    void append(std::string_view text) {
        if (text.size() > cap_ - size_)
            Grow(text.size());
        if (!text.empty())
            std::memcpy(data_.get() + size_, text.data(), text.size());
        size_ += text.size();
    }
    void append(const char* bytes, std::size_t n) { append(std::string_view(bytes, n)); }

  private:
    void Grow(std::size_t more);
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t cap_ = 0;
};

}  // namespace ruvato::link::xml_output
