#pragma once
// TRowBuffer: one schedule line being built (the export streams each line to the
// file as soon as it is built). TRowList: lines of a schedule block kept compactly:
// the texts of a block share large blocks of memory, so a hundred thousand lines of
// 61 values cost their text plus two bytes per value, not a string object each.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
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
    // column past Width(). Inline: a line sets some thirty texts.
    void Set(std::size_t column, std::string_view text) {
        if (column >= cells_.size())
            NoSuchCell();
        if (text.size() > capacity_ - size_)
            Grow(text.size());
        if (!text.empty())
            std::memcpy(text_.get() + size_, text.data(), text.size());
        cells_[column] =
            Span{static_cast<std::uint32_t>(size_), static_cast<std::uint32_t>(text.size())};
        size_ += text.size();
    }
    // The decimal form of `value` ("-12", "0").
    void SetInt(std::size_t column, long long value);
    // Gives column `to` the text of column `from`.
    void Copy(std::size_t to, std::size_t from);
    std::string_view Cell(std::size_t column) const;
    // The Width() texts into `out` (std::invalid_argument unless out.size() == Width()):
    // the line as the XML writer takes it.
    void Cells(std::span<std::string_view> out) const;
    // Every byte the buffer holds since Reset(): the texts of the cells, and texts set
    // before a later Set() of the same cell replaced them. A byte absent here is in no cell.
    std::string_view Bytes() const { return std::string_view(text_.get(), size_); }
    // The total length of the texts.
    std::size_t TextSize() const;
    std::vector<std::string> ToRow() const;

  private:
    friend class TRowList;
    struct Span {
        std::uint32_t begin = 0;
        std::uint32_t size = 0;
    };
    [[noreturn]] static void NoSuchCell();
    // Room for `more` bytes; std::length_error beyond 4 GiB of text.
    void Grow(std::size_t more);

    std::unique_ptr<char[]> text_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::vector<Span> cells_;
};

class TRowList {
  public:
    explicit TRowList(std::size_t width = 0) : width_(width) {}

    // Empties the list (its memory is given back) and sets the number of texts per row.
    void Reset(std::size_t width);
    // Appends a row; it must have exactly Width() texts (std::invalid_argument otherwise).
    void Append(const std::vector<std::string>& row);
    void Append(const TRowBuffer& row);

    std::size_t Width() const { return width_; }
    std::size_t Count() const { return rows_.size(); }
    bool Empty() const { return rows_.empty(); }
    std::string_view Cell(std::size_t row, std::size_t column) const;
    // The Width() texts of a row into `out` (std::invalid_argument unless
    // out.size() == Width(), std::out_of_range for a row past the end).
    void RowCells(std::size_t row, std::span<std::string_view> out) const;
    std::vector<std::string> Row(std::size_t row) const;

  private:
    // Room for a row of `textSize` bytes of text; its start is recorded as the last row.
    // Answers where the cell ends go; the text follows them.
    char* NewRow(std::size_t textSize);

    // Rows are stored whole, one after the other, in blocks that are never moved
    // (growing does not copy and touches only the memory it keeps): the end of every
    // cell relative to the row's text (two bytes each, four in a row of more than
    // 64 KiB of text), then the text.
    std::size_t width_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t blockUsed_ = 0;
    std::size_t blockSize_ = 0;
    std::vector<std::uintptr_t> rows_;  // row start; bit 0 set for four-byte ends
};

}  // namespace ruvato::link
