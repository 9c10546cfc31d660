#include "row_list.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace ruvato::link {

namespace {

void CheckSize(std::size_t size) {
    if (size > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("TRowList: block text exceeds 4 GiB");
    }
}

}  // namespace

void TRowBuffer::Reset(std::size_t width) {
    text_.clear();
    cells_.assign(width, Span{});
}

void TRowBuffer::Set(std::size_t column, std::string_view text) {
    if (column >= cells_.size())
        throw std::out_of_range("TRowBuffer: no such cell");
    CheckSize(text_.size() + text.size());
    cells_[column] =
        Span{static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(text.size())};
    text_.append(text);
}

void TRowBuffer::SetInt(std::size_t column, long long value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    Set(column, std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

void TRowBuffer::Copy(std::size_t to, std::size_t from) {
    if (to >= cells_.size() || from >= cells_.size())
        throw std::out_of_range("TRowBuffer: no such cell");
    cells_[to] = cells_[from];
}

std::string_view TRowBuffer::Cell(std::size_t column) const {
    if (column >= cells_.size())
        throw std::out_of_range("TRowBuffer: no such cell");
    const Span s = cells_[column];
    return std::string_view(text_).substr(s.begin, s.size);
}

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

void TRowList::Reset(std::size_t width) {
    width_ = width;
    text_.clear();
    ends_.clear();
    text_.shrink_to_fit();
    ends_.shrink_to_fit();
}

void TRowList::Append(const std::vector<std::string>& row) {
    if (row.size() != width_)
        throw std::invalid_argument("TRowList: row of the wrong width");
    std::size_t added = 0;
    for (const auto& cell : row)
        added += cell.size();
    if (text_.size() + added > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("TRowList: block text exceeds 4 GiB");
    }
    // One resize of each buffer per row, then plain copies: a block appends a
    // hundred thousand rows of about sixty cells.
    std::size_t at = text_.size();
    text_.resize(at + added);
    char* out = text_.data();
    const std::size_t first = ends_.size();
    ends_.resize(first + width_);
    std::uint32_t* end = ends_.data() + first;
    for (const auto& cell : row) {
        if (!cell.empty()) {
            std::memcpy(out + at, cell.data(), cell.size());
            at += cell.size();
        }
        *end++ = static_cast<std::uint32_t>(at);
    }
}

void TRowList::Append(const TRowBuffer& row) {
    if (row.Width() != width_)
        throw std::invalid_argument("TRowList: row of the wrong width");
    const std::size_t added = row.TextSize();
    CheckSize(text_.size() + added);
    std::size_t at = text_.size();
    text_.resize(at + added);
    char* out = text_.data();
    const std::size_t first = ends_.size();
    ends_.resize(first + width_);
    std::uint32_t* end = ends_.data() + first;
    const char* text = row.text_.data();
    for (const TRowBuffer::Span cell : row.cells_) {
        if (cell.size != 0) {
            std::memcpy(out + at, text + cell.begin, cell.size);
            at += cell.size;
        }
        *end++ = static_cast<std::uint32_t>(at);
    }
}

std::string_view TRowList::Cell(std::size_t row, std::size_t column) const {
    if (column >= width_ || row >= Count())
        throw std::out_of_range("TRowList: no such cell");
    std::size_t i = row * width_ + column;
    std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(begin, ends_[i] - begin);
}

void TRowList::RowCells(std::size_t row, std::span<std::string_view> out) const {
    if (out.size() != width_)
        throw std::invalid_argument("TRowList: cell list of the wrong width");
    if (row >= Count())
        throw std::out_of_range("TRowList: no such row");
    const std::uint32_t* end = ends_.data() + row * width_;
    std::uint32_t begin = row == 0 ? 0 : end[-1];
    const char* text = text_.data();
    for (std::string_view& cell : out) {
        cell = std::string_view(text + begin, *end - begin);
        begin = *end++;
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
