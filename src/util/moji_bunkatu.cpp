/*
 * Splits one line into the public Items vector, with Count set to the number of items. Split
 * clears the old result, then moves a single position through the text: an item that opens with a
 * quote is read by ExtractQuoted, and any other item runs to the Delimiter (or, for commas, to a
 * blank). The Delimiter field must be set before calling Split. Item reads the stored result,
 * checking the index against both Count and Items.
 */
#include "moji_bunkatu.h"

namespace ruvato::util {
namespace {

constexpr char kQuote = '"';

bool IsBlank(char c) {
    // The unsigned cast keeps bytes 0x80 and above (CP932 or UTF-8) out of the blanks; a NUL byte
    // stays inside an item.
    return c != '\0' && static_cast<unsigned char>(c) <= 0x20;
}

// The quoted item starting at text[pos] (a quote); pos ends after the closing quote.
std::string ExtractQuoted(std::string_view text, std::size_t& pos) {
    std::string out;
    // Skips the opening quote, so for the text "a""b",c the item read is a"b.
    ++pos;
    while (pos < text.size()) {
        const char c = text[pos++];
        if (c != kQuote) {
            out += c;
        } else if (pos < text.size() && text[pos] == kQuote) {
            out += kQuote;
            ++pos;
        } else {
            // A lone quote ends the item; with no closing quote, the loop runs to the end of the
            // text.
            break;
        }
    }
    return out;
}

}  // namespace

void TMojiBunkatu::Split(std::string_view text) {
    // Without this, a second Split would append to the first one's items.
    Clear();
    // Blanks separate items only in comma texts.
    const bool blanks = Delimiter == ',';
    auto skipBlanks = [&](std::size_t& p) {
        if (!blanks)
            return;
        while (p < text.size() && IsBlank(text[p]))
            ++p;
    };
    std::size_t pos = 0;
    skipBlanks(pos);
    while (pos < text.size()) {
        if (text[pos] == kQuote) {
            Items.push_back(ExtractQuoted(text, pos));
        } else {
            const std::size_t begin = pos;
            while (pos < text.size() && text[pos] != Delimiter && !(blanks && IsBlank(text[pos]))) {
                ++pos;
            }
            Items.emplace_back(text.substr(begin, pos - begin));
        }
        skipBlanks(pos);
        // For "a,," the second comma starts an empty item on the next pass, and the last comma
        // adds the final empty item. For "a, " no empty item is added, because the comma is not
        // the last byte.
        if (pos < text.size() && text[pos] == Delimiter) {
            if (pos + 1 == text.size())
                Items.emplace_back();
            ++pos;
            skipBlanks(pos);
        }
    }
    // An empty text, or blanks only with a comma delimiter, still yields one item.
    if (Items.empty())
        Items.emplace_back();
    Count = static_cast<int>(Items.size());
}

std::string TMojiBunkatu::Item(int index) const {
    // Count and Items are public and can drift apart, so both bounds are checked.
    if (index < 0 || index >= Count || static_cast<std::size_t>(index) >= Items.size())
        return {};
    return Items[static_cast<std::size_t>(index)];
}

void TMojiBunkatu::Clear() {
    Items.clear();
    Count = 0;
}

}  // namespace ruvato::util
