#pragma once
// TRowList: the lines of one schedule block, kept compactly until the file is
// written. All texts of a block share one buffer, so a hundred thousand lines of 61
// values cost their text plus four bytes per value, not a string object each.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ruvato::link {

// One line being built: Width() texts kept in one reusable buffer, set in any order
// (a text set twice keeps the last). Reset() empties it without freeing, so a run
// that builds a hundred thousand lines allocates only while its longest line grows.
class TRowBuffer {
  public:
    // Width() empty texts.
    void Reset(std::size_t width);
    std::size_t Width() const { return cells_.size(); }
    // `text` must not lie in this buffer (use Copy for that). std::out_of_range for a
    // column past Width().
    void Set(std::size_t column, std::string_view text);
    // The decimal form of `value` ("-12", "0").
    void SetInt(std::size_t column, long long value);
    // Gives column `to` the text of column `from`.
    void Copy(std::size_t to, std::size_t from);
    std::string_view Cell(std::size_t column) const;
    // The total length of the texts.
    std::size_t TextSize() const;
    std::vector<std::string> ToRow() const;

  private:
    friend class TRowList;
    struct Span {
        std::uint32_t begin = 0;
        std::uint32_t size = 0;
    };
    std::string text_;
    std::vector<Span> cells_;
};

class TRowList {
  public:
    explicit TRowList(std::size_t width = 0) : width_(width) {}

    // Empties the list and sets the number of texts per row.
    void Reset(std::size_t width);
    // Appends a row; it must have exactly Width() texts (std::invalid_argument otherwise).
    void Append(const std::vector<std::string>& row);
    void Append(const TRowBuffer& row);

    std::size_t Width() const { return width_; }
    std::size_t Count() const { return width_ == 0 ? 0 : ends_.size() / width_; }
    bool Empty() const { return ends_.empty(); }
    std::string_view Cell(std::size_t row, std::size_t column) const;
    // The Width() texts of a row into `out` (std::invalid_argument unless
    // out.size() == Width(), std::out_of_range for a row past the end).
    void RowCells(std::size_t row, std::span<std::string_view> out) const;
    std::vector<std::string> Row(std::size_t row) const;

  private:
    std::size_t width_;
    std::string text_;
    std::vector<std::uint32_t> ends_;  // end offset of every cell in text_, row by row
};

}  // namespace ruvato::link
