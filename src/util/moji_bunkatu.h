#pragma once
// A small splitter for delimited lines ("16.0.0", "a,\"b c\",d").
#include <string>
#include <string_view>
#include <vector>

namespace ruvato::util {

class TMojiBunkatu {
  public:
    char Delimiter = ',';
    std::vector<std::string> Items;
    int Count = 0;

    // Splits at Delimiter; an item that starts with a double quote runs to the
    // closing quote, with "" standing for one quote (an unclosed quote runs to
    // the end of the text). With the delimiter ',' the comma-text rules apply:
    // blanks and control characters outside quotes also end an item, and those
    // around items are skipped; with any other delimiter they are part of the
    // item. A delimiter at the very end adds an empty last item. A text with
    // no item gives Count 1 and one empty item.
    void Split(std::string_view text);
    // The item at index, or an empty text outside 0..Count-1.
    std::string Item(int index) const;
    void Clear();
};

}  // namespace ruvato::util
