#include "row_list.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace ruvato::link {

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

std::string_view TRowList::Cell(std::size_t row, std::size_t column) const {
    if (column >= width_ || row >= Count())
        throw std::out_of_range("TRowList: no such cell");
    std::size_t i = row * width_ + column;
    std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(begin, ends_[i] - begin);
}

std::vector<std::string> TRowList::Row(std::size_t row) const {
    std::vector<std::string> out;
    out.reserve(width_);
    for (std::size_t c = 0; c < width_; ++c)
        out.emplace_back(Cell(row, c));
    return out;
}

}  // namespace ruvato::link
