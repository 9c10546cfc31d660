/*
 * Checks that the step list has its expected size and strict ascending order, and that
 * CheckDataVersion parses and compares a table of version texts as expected.
 */
#include "dbupdate/db_update.h"

#include <gtest/gtest.h>

namespace ruvato::dbupdate {
namespace {

TEST(DbUpdate, StepListIsAscendingAndEndsAt16) {
    const auto& steps = TDbUpdateBox::Steps();
    ASSERT_EQ(steps.size(), 64u);
    for (std::size_t i = 1; i < steps.size(); ++i) {
        const auto& a = steps[i - 1];
        const auto& b = steps[i];
        // std::tie compares in the same major, minor, revision order as IsNewer; the strict
        // comparison also rejects duplicate steps.
        EXPECT_LT(std::tie(a.major, a.minor, a.revision), std::tie(b.major, b.minor, b.revision));
    }
    EXPECT_EQ(steps.back().major, 16);
}

TEST(DbUpdate, CheckDataVersion) {
    // Only versions below the last step need an update: "16.0.1" and "17.2.3" are past it, an
    // empty item in "16..0" reads as 0, and a wrong item count gives 0.0.0.
    struct Case {
        const char* version;
        bool needed;
        int major, minor, revision;
    } cases[] = {
        {"16.0.0", false, 16, 0, 0}, {"16.0.1", false, 16, 0, 1},   {"17.2.3", false, 17, 2, 3},
        {"15.1.0", true, 15, 1, 0},  {"15.9.9", true, 15, 9, 9},    {"0.1.0", true, 0, 1, 0},
        {"16.0", true, 0, 0, 0},     {"16.0.0.1", true, 0, 0, 0},   {"16.x.0", false, 16, 0, 0},
        {"", true, 0, 0, 0},         {"a.b.c", true, 0, 0, 0},      {"16..0", false, 16, 0, 0},
        {"-1.0.0", true, -1, 0, 0},  {"\"16.0\".0", true, 0, 0, 0},
    };
    // Reusing one box shows that each call starts from a cleared state.
    TDbUpdateBox box;
    for (const auto& c : cases) {
        box.CheckDataVersion(c.version);  // one box asked about one dataset after another
        EXPECT_EQ(box.UpdateNeeded(), c.needed) << c.version;
        EXPECT_EQ(box.DataMajor(), c.major) << c.version;
        EXPECT_EQ(box.DataMinor(), c.minor) << c.version;
        EXPECT_EQ(box.DataRevision(), c.revision) << c.version;
    }
}

}  // namespace
}  // namespace ruvato::dbupdate
