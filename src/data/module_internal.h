#pragma once
// Small helpers shared by the data module's source files. Not for use outside data/.
#include <string>
#include <string_view>

namespace ruvato::data::detail {

// ASCII letters changed; every other byte (Japanese text included) kept.
inline std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

inline std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

}  // namespace ruvato::data::detail
