/*
 * Checks parsing and comparison of version texts in util/version. SplitVersion reads up to four
 * dot-separated integer parts into a TVersionRec and keeps the original text; a part that is no
 * plain whole number, or does not fit in an int, counts as 0. VersionIsNewer and VersionIsAtLeast
 * compare major, minor and release only. IsVersionAtLeast compares packed numbers, and ToIntDef
 * returns its default for anything but an optionally signed decimal int after optional leading
 * blanks.
 */
#include "util/version.h"

#include <gtest/gtest.h>

namespace ruvato::util {
namespace {

TEST(VersionTest, SplitVersion) {
    struct Case {
        const char* text;
        int major, minor, release, build;
    } cases[] = {
        {"11.1.0", 11, 1, 0, 0},   {"16.0.0.1234", 16, 0, 0, 1234},
        {"1.2.3.4.5", 1, 2, 3, 4}, {"abc.2.x", 0, 2, 0, 0},
        {"", 0, 0, 0, 0},          {"1..3", 1, 0, 3, 0},
        {" 7.+8.-1", 7, 8, -1, 0}, {"99999999999.1", 0, 1, 0, 0},
        {"12a.3", 0, 3, 0, 0},     {"16 .0", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // " 7.+8.-1" gives 7, 8 and -1, while "16 .0" gives 0 for the first part, since a trailing
        // blank makes it no number.
        const TVersionRec v = SplitVersion(c.text);
        EXPECT_EQ(v.major, c.major) << c.text;
        EXPECT_EQ(v.minor, c.minor) << c.text;
        EXPECT_EQ(v.release, c.release) << c.text;
        EXPECT_EQ(v.build, c.build) << c.text;
        EXPECT_EQ(v.text, c.text);
    }
    EXPECT_EQ(TVersionRec{}.text, "0.0.0.0");
}

TEST(VersionTest, NewerAndAtLeast) {
    struct Case {
        const char* a;
        const char* b;
        bool newer, atLeast;
    } cases[] = {
        {"11.1.0", "11.1.0", false, true},
        {"11.1.0.5", "11.1.0.9", false, true},  // the build part is ignored
        {"11.1.0.9", "11.1.0.5", false, true},
        {"12.0.0", "11.9.9", true, true},
        {"11.9.9", "12.0.0", false, false},
        {"11.1.1", "11.1.0", true, true},
        {"12.0.0", "12.0", false, true},
        {"garbage", "0.0.0", false, true},
        {"garbage", "0.0.1", false, false},
        {"", "", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VersionIsNewer(c.a, c.b), c.newer) << c.a << " vs " << c.b;
        EXPECT_EQ(VersionIsAtLeast(c.a, c.b), c.atLeast) << c.a << " vs " << c.b;
    }
}

TEST(VersionTest, PackedInstalledVersionCheck) {
    struct Case {
        const char* installed;
        const char* required;
        bool ok;
    } cases[] = {
        {"16.0.0", "16.0.0", true},  {"16.0", "16.0.0", true},
        {"16", "16.0.0", true},      {"16.0.1", "16.0.0", true},
        {"16.10.0", "16.9.0", true}, {"100.0.0", "16.0.0", true},
        {"15.9.9", "16.0.0", false}, {"16.0.0.1", "16.0.0", false},  // four parts count as 0.0.0
        {"", "16.0.0", false},       {"abc", "16.0.0", false},
        {"16.x.0", "16.0.0", true},  // a part that is no number counts 0
        {"0.0.0", "", false},        // the installed number must be above 0
        {"0.0.1", "", true},         {"16.-1.0", "1.0.0", false},  // "16-0100" is not a number
    };
    for (const Case& c : cases) {
        // The installed packed number must be above 0 and not below the required one: "16.10.0"
        // gives 161000 against 160900.
        EXPECT_EQ(IsVersionAtLeast(c.installed, c.required), c.ok)
            << c.installed << " vs " << c.required;
    }
    EXPECT_EQ(PackedVersionNumber("16.0.0"), 160000);
    // Parts pack as major * 10000 + minor * 100 + release, so 9.1.2 gives 90000 + 100 + 2 = 90102.
    EXPECT_EQ(PackedVersionNumber("9.1.2"), 90102);
    EXPECT_EQ(PackedVersionNumber("16"), 160000);
    // Four parts pack to 0, which fails every installed check.
    EXPECT_EQ(PackedVersionNumber("1.2.3.4"), 0);
}

TEST(VersionTest, ToIntDef) {
    EXPECT_EQ(ToIntDef("12", -1), 12);
    EXPECT_EQ(ToIntDef("  -3", -1), -3);
    EXPECT_EQ(ToIntDef("+7", -1), 7);
    // A trailing blank makes the text no number, unlike a leading one.
    EXPECT_EQ(ToIntDef("7 ", -1), -1);
    EXPECT_EQ(ToIntDef("+-7", -1), -1);
    EXPECT_EQ(ToIntDef("-", -1), -1);
    EXPECT_EQ(ToIntDef("", -1), -1);
    // 2147483648 does not fit in a 32-bit int, so the default comes back.
    EXPECT_EQ(ToIntDef("2147483648", -1), -1);
    // The lowest int is written as -2147483647 - 1 because the literal 2147483648 is itself too
    // large for an int.
    EXPECT_EQ(ToIntDef("-2147483648", 0), -2147483647 - 1);
}

}  // namespace
}  // namespace ruvato::util
