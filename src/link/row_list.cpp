#include "row_list.h"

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
    for (const auto& cell : row) {
        text_ += cell;
        ends_.push_back(static_cast<std::uint32_t>(text_.size()));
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
