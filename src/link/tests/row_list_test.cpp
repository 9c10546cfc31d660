/*
 * Checks TRowBuffer, a scratch line of fixed width whose cells can be set, copied and cleared in
 * any order, and TRowList, which stores lines of one column count appended either from such a
 * buffer or from a vector of strings. Both append paths must read back the same text. Lines of the
 * wrong width are refused without being added. A list must hold thousands of lines and lines of
 * several megabytes.
 */
#include "link/row_list.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace ruvato::link {
namespace {

TEST(RowBuffer, CellsSetInAnyOrderSharedAndEmptiedByReset) {
    TRowBuffer row;
    row.Reset(5);
    EXPECT_EQ(row.Width(), 5u);
    // Set writes out of column order; Copy then gives column 4 the same text as column 3.
    row.Set(3, "三番");
    row.Set(0, "zero");
    row.Copy(4, 3);
    row.SetInt(1, -12);
    row.Set(0, "again");  // the last text set wins
    EXPECT_EQ(row.ToRow(), (std::vector<std::string>{"again", "-12", "", "三番", "三番"}));
    // TextSize counts the bytes of every cell, and a copied cell counts again: "again" 5, "-12" 3,
    // the empty cell 0, and the UTF-8 text of 三番 6 bytes twice, 19 in all.
    EXPECT_EQ(row.TextSize(), 5u + 3u + 0u + 6u + 6u);

    row.SetInt(2, std::numeric_limits<long long>::min());
    // The most negative long long has no positive counterpart, so SetInt must write it without
    // negating it first.
    EXPECT_EQ(row.Cell(2), "-9223372036854775808");

    row.Reset(3);  // a new line: nothing of the last one is left
    EXPECT_EQ(row.ToRow(), (std::vector<std::string>{"", "", ""}));
    row.SetInt(2, 0);
    EXPECT_EQ(row.ToRow(), (std::vector<std::string>{"", "", "0"}));

    // After Reset(3) the valid columns are 0 to 2: the current width bounds every access, not the
    // earlier width of 5.
    EXPECT_THROW(row.Set(3, "x"), std::out_of_range);
    EXPECT_THROW(row.Copy(0, 3), std::out_of_range);
    EXPECT_THROW(row.Cell(3), std::out_of_range);
}

TEST(RowList, LinesFromBuffersAndFromVectorsReadBackAlike) {
    const std::vector<std::vector<std::string>> lines = {
        {"a", "", "ccc"}, {"", "", ""}, {"株式会社", "1,000", ""}, {"x", "y", "z"}};
    TRowList fromVectors(3);
    TRowList fromBuffers(3);
    TRowBuffer buffer;
    for (const auto& line : lines) {
        fromVectors.Append(line);
        buffer.Reset(3);
        // Set back to front, one text shared, to put the buffer out of column order.
        buffer.Set(2, line[2]);
        buffer.Set(1, line[1]);
        // Only the all-empty line has equal first and second cells, so it is the one built with a
        // shared text.
        if (line[0] == line[1]) {
            buffer.Copy(0, 1);
        } else {
            buffer.Set(0, line[0]);
        }
        fromBuffers.Append(buffer);
    }
    ASSERT_EQ(fromBuffers.Count(), lines.size());
    std::vector<std::string_view> cells(3);
    for (std::size_t r = 0; r < lines.size(); ++r) {
        EXPECT_EQ(fromBuffers.Row(r), lines[r]);
        EXPECT_EQ(fromVectors.Row(r), lines[r]);
        fromBuffers.RowCells(r, cells);
        for (std::size_t c = 0; c < 3; ++c)
            EXPECT_EQ(cells[c], lines[r][c]) << r << "," << c;
    }

    TRowBuffer narrow;
    narrow.Reset(2);
    // A buffer of width 2 cannot enter a list of width 3, and a cell span shorter than the width
    // is refused too.
    EXPECT_THROW(fromBuffers.Append(narrow), std::invalid_argument);
    std::vector<std::string_view> two(2);
    EXPECT_THROW(fromBuffers.RowCells(0, two), std::invalid_argument);
    EXPECT_THROW(fromBuffers.RowCells(lines.size(), cells), std::out_of_range);
    EXPECT_EQ(fromBuffers.Count(), lines.size());  // the refused line was not added
}

// Long lists spread over several blocks of memory; a line of more than 64 KiB of
// text (four-byte cell ends) and one larger than a block sit among ordinary ones.
TEST(RowList, ManyLinesAndVeryLongOnesReadBack) {
    auto line = [](std::size_t i) {
        if (i == 700)
            return std::vector<std::string>{std::string(70000, 'w'), "", "after wide"};
        if (i == 1500)
            return std::vector<std::string>{"", std::string(3 << 20, 'h'), "x"};
        return std::vector<std::string>{"line " + std::to_string(i), std::string(i % 300, 'z'),
                                        i % 2 == 0 ? "" : "株"};
    };
    TRowList rows(3);
    TRowBuffer buffer;
    for (std::size_t i = 0; i < 20000; ++i) {
        const auto texts = line(i);
        // Even lines come from vectors and odd ones from the buffer, so both append paths
        // interleave in the same storage.
        if (i % 2 == 0) {
            rows.Append(texts);
        } else {
            buffer.Reset(3);
            for (std::size_t c = 0; c < 3; ++c)
                buffer.Set(c, texts[c]);
            rows.Append(buffer);
        }
    }
    ASSERT_EQ(rows.Count(), 20000u);
    for (std::size_t i = 0; i < 20000; ++i) {
        ASSERT_EQ(rows.Row(i), line(i)) << i;
    }
    EXPECT_EQ(rows.Cell(700, 2), "after wide");
    EXPECT_EQ(rows.Cell(1500, 1).size(), 3u << 20);

    // Reset drops every line and sets a new width of 2 for the lines that follow.
    rows.Reset(2);
    EXPECT_TRUE(rows.Empty());
    rows.Append(std::vector<std::string>{"a", "b"});
    EXPECT_EQ(rows.Row(0), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace ruvato::link
