#include "util/errno_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace ruvato::util {
namespace {

// The errors a user meets with files and folders read Japanese.
TEST(ErrnoTextTest, CommonFileErrorsReadJapanese) {
    struct Case {
        int err;
        const char* text;
    };
    const Case cases[] = {
        {ENOENT, "指定されたファイルまたはフォルダが見つかりません。"},
        {EACCES, "アクセスが拒否されました。"},
        {EPERM, "アクセスが拒否されました。"},
        {EISDIR, "同じ名前のフォルダがあります。"},
        {ENAMETOOLONG, "ファイル名が長すぎます。"},
        {ENOSPC, "ディスクに十分な空き領域がありません。"},
        {EFBIG, "ファイルが大きすぎます。"},
        {EROFS, "読み取り専用のディスクには書き込めません。"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrnoText(c.err), c.text) << c.err;
}

// No error number falls through to the C library's English text.
TEST(ErrnoTextTest, NoNumberShowsEnglish) {
    for (int err = 0; err < 140; ++err) {
        const std::string text = ErrnoText(err);
        EXPECT_EQ(text.find(std::strerror(err)), std::string::npos) << err << ": " << text;
        EXPECT_FALSE(text.empty());
    }
    EXPECT_EQ(ErrnoText(9999), "システムエラーが発生しました。(エラー番号 9999)");
}

}  // namespace
}  // namespace ruvato::util
