#pragma once
// Small helpers shared by the fuzz targets: reading typed pieces off the fuzzer's
// bytes, and the checks that stop the run with a readable reason.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace ruvato::fuzz {

// Where the targets write their files: memory-backed when the machine has it
// (every save is flushed to disk, which would make the search crawl).
inline std::filesystem::path ScratchRoot() {
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec)) {
        return "/dev/shm";
    }
    return std::filesystem::temp_directory_path();
}

// A folder of this process under ScratchRoot(), removed when the process ends.
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string& purpose)
        : path_(ScratchRoot() / ("ruvato-fuzz-" + purpose + "-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Stops the run: libFuzzer keeps the input that got here as a crash.
[[noreturn]] inline void Fail(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    if (!detail.empty()) {
        std::fprintf(stderr, "  detail (%zu bytes):", detail.size());
        for (char c : detail) {
            std::fprintf(stderr, " %02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
        }
        std::fprintf(stderr, "\n");
    }
    std::abort();
}

inline void Check(bool ok, const char* what, std::string_view detail = {}) {
    if (!ok) {
        Fail(what, detail);
    }
}

// Consumes the fuzzer's bytes front to back.
class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size)
        : data_(reinterpret_cast<const char*>(data)), size_(size) {}

    bool Empty() const { return pos_ >= size_; }
    std::uint8_t Byte() { return pos_ < size_ ? static_cast<std::uint8_t>(data_[pos_++]) : 0; }
    // A piece of at most `max` bytes, its length taken from one byte.
    std::string Piece(std::size_t max) {
        std::size_t n = Byte();
        if (n > max) {
            n %= max + 1;
        }
        if (n > size_ - pos_) {
            n = size_ - pos_;
        }
        std::string out(data_ + pos_, n);
        pos_ += n;
        return out;
    }
    std::string Rest() {
        std::string out(data_ + pos_, size_ - pos_);
        pos_ = size_;
        return out;
    }

  private:
    const char* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// True when `s` is well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
inline bool IsUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t need = 0;
        char32_t c = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            c = b & 0x07;
        } else {
            return false;
        }
        if (s.size() - i <= need) {
            return false;
        }
        for (std::size_t k = 1; k <= need; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) {
                return false;
            }
            c = (c << 6) | (t & 0x3F);
        }
        if ((need == 2 && c < 0x800) || (need == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
            (c >= 0xD800 && c <= 0xDFFF)) {
            return false;
        }
        i += need + 1;
    }
    return true;
}

// The nine characters CP932 writes with the code of a look-alike, so that they
// read back as that one: cent, pound, not (the full-width forms), yen and
// overline (ASCII backslash and tilde), em dash, double vertical line, minus and
// wave dash (the CP932 dash, parallel, full-width minus and tilde). Every other
// character CP932 holds reads back as itself.
inline std::string Cp932Canonical(std::string_view s) {
    static const char* const kPairs[][2] = {
        {"\xC2\xA2", "\xEF\xBF\xA0"},
        {"\xC2\xA3", "\xEF\xBF\xA1"},
        {"\xC2\xA5", "\\"},
        {"\xC2\xAC", "\xEF\xBF\xA2"},
        {"\xE2\x80\x94", "\xE2\x80\x95"},
        {"\xE2\x80\x96", "\xE2\x88\xA5"},
        {"\xE2\x80\xBE", "~"},
        {"\xE2\x88\x92", "\xEF\xBC\x8D"},
        {"\xE3\x80\x9C", "\xEF\xBD\x9E"},
    };
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        bool replaced = false;
        for (const auto& pair : kPairs) {
            const std::string_view from(pair[0]);
            if (s.substr(i, from.size()) == from) {
                out += pair[1];
                i += from.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            out += s[i++];
        }
    }
    return out;
}

// Without the language tag characters U+E0000 to U+E007F, which the CP932
// conversion drops as iconv does.
inline std::string WithoutTagCharacters(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (i + 3 < s.size() && static_cast<unsigned char>(s[i]) == 0xF3 &&
            static_cast<unsigned char>(s[i + 1]) == 0xA0 &&
            (static_cast<unsigned char>(s[i + 2]) == 0x80 ||
             static_cast<unsigned char>(s[i + 2]) == 0x81)) {
            i += 3;
            continue;
        }
        out += s[i];
    }
    return out;
}

}  // namespace ruvato::fuzz
