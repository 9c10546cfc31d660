/*
 * Checks TMojiBunkatu, which splits a text at its Delimiter into Items and sets Count to their
 * number. With a comma, blanks outside quotes also end an item and blanks at either end of an item
 * are dropped; other delimiters keep blanks inside items. Double quotes group text that holds the
 * delimiter, a doubled quote inside them gives one quote, and an empty text still gives one empty
 * item.
 */
#include "util/moji_bunkatu.h"

#include <gtest/gtest.h>

namespace ruvato::util {
namespace {

TEST(MojiBunkatuTest, Split) {
    // "\"ab\"cd,e" gives three items because text right after a closing quote starts a new item,
    // and an unterminated quote runs to the end of the text.
    struct Case {
        char delimiter;
        std::string text;
        std::vector<std::string> items;
    } cases[] = {
        {',', "a,b,c", {"a", "b", "c"}},
        {',', "", {""}},
        {',', "   ", {""}},
        {',', "a b,c", {"a", "b", "c"}},  // blanks end items in comma texts
        {',', " a , b ", {"a", "b"}},
        {',', "\"a b\",c", {"a b", "c"}},
        {',', "\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {',', "a,", {"a", ""}},
        {',', ",a", {"", "a"}},
        {',', ",", {"", ""}},
        {',', "a,,b", {"a", "", "b"}},
        {',', "a, ,b", {"a", "", "b"}},
        {',', "\"ab\"cd,e", {"ab", "cd", "e"}},
        {',', "\"unterminated", {"unterminated"}},
        {',', "\"\",x", {"", "x"}},
        {',', "会社 データ,ｶﾅ", {"会社", "データ", "ｶﾅ"}},
        {'.', "16.0.0", {"16", "0", "0"}},
        {'.', "16.0", {"16", "0"}},
        {'.', "16.0.0.1", {"16", "0", "0", "1"}},
        {'.', "16.x.0", {"16", "x", "0"}},
        {'.', "16 .0", {"16 ", "0"}},  // other delimiters keep blanks
        {'.', "16.0.0.", {"16", "0", "0", ""}},
        {'.', "", {""}},
        {'.', "\"1.2\".3", {"1.2", "3"}},
        {'\t', "a b\tc", {"a b", "c"}},
    };
    for (const Case& c : cases) {
        // A new splitter each case, so items from an earlier case cannot leak into the result.
        TMojiBunkatu split;
        split.Delimiter = c.delimiter;
        split.Split(c.text);
        EXPECT_EQ(split.Items, c.items) << c.text;
        EXPECT_EQ(split.Count, static_cast<int>(c.items.size())) << c.text;
    }
}

TEST(MojiBunkatuTest, ItemClearAndReuse) {
    TMojiBunkatu split;
    // A fresh splitter uses a comma, holds no items, and Item returns an empty string for any
    // index.
    EXPECT_EQ(split.Delimiter, ',');
    EXPECT_EQ(split.Count, 0);
    EXPECT_EQ(split.Item(0), "");
    split.Delimiter = '.';
    split.Split("16.0.0");
    EXPECT_EQ(split.Count, 3);
    EXPECT_EQ(split.Item(0), "16");
    EXPECT_EQ(split.Item(2), "0");
    // Item returns "" for any index outside 0 to Count - 1, here 3 and -1.
    EXPECT_EQ(split.Item(3), "");
    EXPECT_EQ(split.Item(-1), "");
    // A second Split replaces the earlier items: Count drops from 3 to 1 and index 1 is already
    // out of range.
    split.Split("1");
    EXPECT_EQ(split.Count, 1);
    EXPECT_EQ(split.Item(1), "");
    split.Clear();
    EXPECT_EQ(split.Count, 0);
    EXPECT_TRUE(split.Items.empty());
    EXPECT_EQ(split.Item(0), "");
}

}  // namespace
}  // namespace ruvato::util
