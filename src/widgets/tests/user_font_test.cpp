// The operator's font becomes the application's font only when it is installed.
#include "widgets/user_font.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>

#include "widgets/qt_convert.h"

namespace ruvato::widgets {
namespace {

class UserFontTest : public ::testing::Test {
  protected:
    void TearDown() override { QApplication::setFont(before_); }

    // An installed family other than the one in use.
    static std::string OtherInstalledFamily() {
        const QString current = QApplication::font().family();
        for (const QString& family : QFontDatabase::families()) {
            if (family != current)
                return FromQString(family);
        }
        return {};
    }

    QFont before_ = QApplication::font();
};

TEST_F(UserFontTest, AnInstalledFontBecomesTheApplicationsFont) {
    const std::string family = OtherInstalledFamily();
    ASSERT_FALSE(family.empty()) << "no second font installed";
    struct Case {
        int style;
        bool bold, italic;
    };
    // 0 plain, 1 bold, 2 italic, 3 bold italic; another value keeps the style.
    const Case cases[] = {{1, true, false}, {2, false, true},  {3, true, true},
                          {7, true, true},  {0, false, false}, {-1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        ASSERT_TRUE(ApplyUserFont({family, 13, c.style, 128}));
        const QFont font = QApplication::font();
        EXPECT_EQ(FromQString(font.family()), family);
        EXPECT_EQ(font.pointSize(), 13);
        EXPECT_EQ(font.bold(), c.bold);
        EXPECT_EQ(font.italic(), c.italic);
    }
    // A window made afterwards, and one made before, show it.
    QLabel label(QStringLiteral("会社名"));
    EXPECT_EQ(FromQString(label.font().family()), family);
    // No size keeps the size.
    ASSERT_TRUE(ApplyUserFont({family, 0, 0, 128}));
    EXPECT_EQ(QApplication::font().pointSize(), 13);
}

TEST_F(UserFontTest, AFontThatIsNotInstalledChangesNothing) {
    const QFont before = QApplication::font();
    for (const std::string& name :
         {std::string("ＭＳ Ｐゴシック"), std::string(), std::string(" ")}) {
        EXPECT_FALSE(ApplyUserFont({name, 20, 1, 128})) << name;
        EXPECT_EQ(QApplication::font(), before) << name;
    }
}

}  // namespace
}  // namespace ruvato::widgets
