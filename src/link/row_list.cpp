/*
 * Keeps schedule lines as cell texts. TRowBuffer holds one line's texts in a single growing char
 * array and refers to each cell by a (begin, size) span. TRowList copies finished lines into large
 * blocks. Each row is stored as its cell end offsets followed by the joined text, and rows_ keeps
 * the row's address plus a width flag. Reset sizes either one; Set, SetInt and Copy fill a buffer;
 * Append(TRowBuffer) reads the buffer's private spans as a friend; Cell, RowCells and Row read the
 * texts back. Returned views point into that storage and last only as long as it does.
 */
#include "row_list.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace ruvato::link {

namespace {

// Spans and four-byte ends are 32-bit, so any size above 4294967295 is refused before it could be
// cut short.
void CheckSize(std::size_t size) {
    if (size > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("TRowList: text exceeds 4 GiB");
    }
}

}  // namespace

void TRowBuffer::Reset(std::size_t width) {
    size_ = 0;
    // Every span becomes {0, 0}, so an unset cell reads as empty. text_ and capacity_ stay, and
    // the memory is reused.
    cells_.assign(width, Span{});
}

void TRowBuffer::NoSuchCell() {
    throw std::out_of_range("TRowBuffer: no such cell");
}

// Checks the total after growth. The new capacity at least doubles: with capacity 256, size 250
// and 40 more bytes, it becomes max(512, 290, 256) = 512.
void TRowBuffer::Grow(std::size_t more) {
    CheckSize(size_ + more);
    const std::size_t capacity = std::max<std::size_t>({capacity_ * 2, size_ + more, 256});
    auto bigger = std::unique_ptr<char[]>(new char[capacity]);
    // The old bytes are copied, so the offsets in cells_ stay valid; with nothing stored yet there
    // is nothing to copy.
    if (size_ != 0)
        std::memcpy(bigger.get(), text_.get(), size_);
    text_ = std::move(bigger);
    capacity_ = capacity;
}

void TRowBuffer::SetInt(std::size_t column, long long value) {
    // Any long long fits in 24 chars; the longest form has 19 digits plus a sign.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    Set(column, std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

void TRowBuffer::Copy(std::size_t to, std::size_t from) {
    if (to >= cells_.size() || from >= cells_.size())
        throw std::out_of_range("TRowBuffer: no such cell");
    // Only the span is copied: both cells then share the same bytes, and no text is added.
    cells_[to] = cells_[from];
}

std::string_view TRowBuffer::Cell(std::size_t column) const {
    if (column >= cells_.size())
        throw std::out_of_range("TRowBuffer: no such cell");
    const Span s = cells_[column];
    return std::string_view(text_.get() + s.begin, s.size);
}

void TRowBuffer::Cells(std::span<std::string_view> out) const {
    if (out.size() != cells_.size())
        throw std::invalid_argument("TRowBuffer: one text per cell expected");
    const char* text = text_.get();
    for (std::size_t c = 0; c < cells_.size(); ++c)
        out[c] = std::string_view(text + cells_[c].begin, cells_[c].size);
}

// Counts only the live spans, not texts replaced by a later Set. After Set(0, "ab") then Set(0,
// "xyz"), Bytes() holds 5 bytes but this answers 3. This is the size TRowList::Append copies.
std::size_t TRowBuffer::TextSize() const {
    std::size_t n = 0;
    for (const Span& s : cells_)
        n += s.size;
    return n;
}

std::vector<std::string> TRowBuffer::ToRow() const {
    std::vector<std::string> out;
    out.reserve(cells_.size());
    for (std::size_t c = 0; c < cells_.size(); ++c)
        out.emplace_back(Cell(c));
    return out;
}

namespace {

// Rows share 1 MiB blocks unless one row needs more.
constexpr std::size_t kRowBlockSize = 1 << 20;
// Rows start on four-byte boundaries, so bit 0 of a stored row address is free to flag four-byte
// ends.
constexpr std::uintptr_t kWideEnds = 1;

// Cell ends as stored: two bytes each, or four when `wide`.
std::size_t EndSize(bool wide) {
    return wide ? 4 : 2;
}

// Ends are cumulative byte offsets into the row's text, written with memcpy at two or four bytes
// per column.
void PutEnd(char* ends, std::size_t column, std::size_t end, bool wide) {
    if (wide) {
        const auto v = static_cast<std::uint32_t>(end);
        std::memcpy(ends + 4 * column, &v, 4);
    } else {
        const auto v = static_cast<std::uint16_t>(end);
        std::memcpy(ends + 2 * column, &v, 2);
    }
}

std::size_t GetEnd(const char* ends, std::size_t column, bool wide) {
    if (wide) {
        std::uint32_t v = 0;
        std::memcpy(&v, ends + 4 * column, 4);
        return v;
    }
    std::uint16_t v = 0;
    std::memcpy(&v, ends + 2 * column, 2);
    return v;
}

}  // namespace

// Clearing and shrinking give the memory back; blockSize_ 0 with no blocks makes the next NewRow
// allocate.
void TRowList::Reset(std::size_t width) {
    width_ = width;
    blocks_.clear();
    blocks_.shrink_to_fit();
    rows_.clear();
    rows_.shrink_to_fit();
    blockUsed_ = 0;
    blockSize_ = 0;
}

char* TRowList::NewRow(std::size_t textSize) {
    CheckSize(textSize);
    // The last end equals the text size, so texts over 65535 bytes need four-byte ends.
    const bool wide = textSize > std::numeric_limits<std::uint16_t>::max();
    // For example, width 61 and 1000 bytes of text need 122 + 1000 = 1122 bytes.
    const std::size_t need = width_ * EndSize(wide) + textSize;
    // Rounding up, 1122 becomes 1124; this keeps bit 0 of the next row's address clear.
    blockUsed_ = (blockUsed_ + 3) & ~std::size_t{3};  // rows start on four bytes
    // Rounding can push blockUsed_ past blockSize_, and the min keeps the free-space subtraction
    // from wrapping.
    if (blocks_.empty() || need > blockSize_ - std::min(blockUsed_, blockSize_)) {
        // A row larger than a standard block gets a block of exactly its size.
        blockSize_ = std::max(kRowBlockSize, need);
        blocks_.push_back(std::unique_ptr<char[]>(new char[blockSize_]));
        blockUsed_ = 0;
    }
    char* row = blocks_.back().get() + blockUsed_;
    blockUsed_ += need;
    rows_.push_back(reinterpret_cast<std::uintptr_t>(row) | (wide ? kWideEnds : 0));
    return row;
}

void TRowList::Append(const std::vector<std::string>& row) {
    if (row.size() != width_)
        throw std::invalid_argument("TRowList: row of the wrong width");
    // With width zero nothing is stored, so Count() does not grow.
    if (width_ == 0)
        return;
    std::size_t added = 0;
    for (const auto& cell : row)
        added += cell.size();
    char* ends = NewRow(added);
    const bool wide = (rows_.back() & kWideEnds) != 0;
    char* out = ends + width_ * EndSize(wide);
    std::size_t at = 0;
    for (std::size_t c = 0; c < width_; ++c) {
        const std::string& cell = row[c];
        if (!cell.empty()) {
            // NOLINTNEXTLINE(bugprone-not-null-terminated-result): cells end at stored offsets
            std::memcpy(out + at, cell.data(), cell.size());
            at += cell.size();
        }
        // Ends are running totals: cells "ab", "" and "c" store 2, 2, 3.
        PutEnd(ends, c, at, wide);
    }
}

// Copies only the live spans, so text left over from replaced Sets is dropped and the row is
// compact.
void TRowList::Append(const TRowBuffer& row) {
    if (row.Width() != width_)
        throw std::invalid_argument("TRowList: row of the wrong width");
    if (width_ == 0)
        return;
    char* ends = NewRow(row.TextSize());
    const bool wide = (rows_.back() & kWideEnds) != 0;
    char* out = ends + width_ * EndSize(wide);
    const char* text = row.text_.get();
    std::size_t at = 0;
    std::size_t c = 0;
    for (const TRowBuffer::Span cell : row.cells_) {
        if (cell.size != 0) {
            std::memcpy(out + at, text + cell.begin, cell.size);
            at += cell.size;
        }
        PutEnd(ends, c++, at, wide);
    }
}

std::string_view TRowList::Cell(std::size_t row, std::size_t column) const {
    if (column >= width_ || row >= Count())
        throw std::out_of_range("TRowList: no such cell");
    const bool wide = (rows_[row] & kWideEnds) != 0;
    const char* ends = reinterpret_cast<const char*>(rows_[row] & ~kWideEnds);
    const char* text = ends + width_ * EndSize(wide);
    // A cell starts where the previous one ends. With ends 2, 2, 3, column 2 spans bytes 2 to 3,
    // the text "c".
    const std::size_t begin = column == 0 ? 0 : GetEnd(ends, column - 1, wide);
    return std::string_view(text + begin, GetEnd(ends, column, wide) - begin);
}

void TRowList::RowCells(std::size_t row, std::span<std::string_view> out) const {
    if (out.size() != width_)
        throw std::invalid_argument("TRowList: cell list of the wrong width");
    if (row >= Count())
        throw std::out_of_range("TRowList: no such row");
    const bool wide = (rows_[row] & kWideEnds) != 0;
    const char* ends = reinterpret_cast<const char*>(rows_[row] & ~kWideEnds);
    const char* text = ends + width_ * EndSize(wide);
    // Single pass: each end is read once and becomes the next cell's begin.
    std::size_t begin = 0;
    for (std::size_t c = 0; c < width_; ++c) {
        const std::size_t end = GetEnd(ends, c, wide);
        out[c] = std::string_view(text + begin, end - begin);
        begin = end;
    }
}

std::vector<std::string> TRowList::Row(std::size_t row) const {
    std::vector<std::string> out;
    out.reserve(width_);
    for (std::size_t c = 0; c < width_; ++c)
        out.emplace_back(Cell(row, c));
    return out;
}

}  // namespace ruvato::link
