#pragma once
// TRowList: the lines of one schedule block, kept compactly until the file is
// written. All texts of a block share one buffer, so a hundred thousand lines of 61
// values cost their text plus four bytes per value, not a string object each.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ruvato::link {

class TRowList {
  public:
    explicit TRowList(std::size_t width = 0) : width_(width) {}

    // Empties the list and sets the number of texts per row.
    void Reset(std::size_t width);
    // Appends a row; it must have exactly Width() texts (std::invalid_argument otherwise).
    void Append(const std::vector<std::string>& row);

    std::size_t Width() const { return width_; }
    std::size_t Count() const { return width_ == 0 ? 0 : ends_.size() / width_; }
    bool Empty() const { return ends_.empty(); }
    std::string_view Cell(std::size_t row, std::size_t column) const;
    std::vector<std::string> Row(std::size_t row) const;

  private:
    std::size_t width_;
    std::string text_;
    std::vector<std::uint32_t> ends_;  // end offset of every cell in text_, row by row
};

}  // namespace ruvato::link
