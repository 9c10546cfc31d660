/*
 * Parses a dataset's dotted version text and decides whether a database update is still due by
 * comparing it with a fixed list of update steps. CheckDataVersion clears the box, splits the text
 * on '.', converts the items only when there are exactly three, then scans Steps() for an entry
 * strictly newer than the parsed version and stops at the first one. The results stay in the box
 * for the accessors until the next call.
 */
#include "dbupdate/db_update.h"

#include <charconv>

#include "util/moji_bunkatu.h"

namespace ruvato::dbupdate {
namespace {

// An item that is not a decimal integer counts as 0.
int ToIntOrZero(const std::string& s) {
    int value = 0;
    // The whole item must be consumed: "7x" gives 0, an empty item gives 0, and an out-of-range
    // value gives 0; a leading '-' is accepted, so "-1" gives -1.
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || ptr != s.data() + s.size())
        return 0;
    return value;
}

bool IsNewer(const TDbUpdateStep& a, int major, int minor, int revision) {
    if (a.major != major)
        return a.major > major;
    if (a.minor != minor)
        return a.minor > minor;
    return a.revision > revision;
}

}  // namespace

// A function-local static, built once on the first call and shared by every box.
const std::vector<TDbUpdateStep>& TDbUpdateBox::Steps() {
    // Only the descriptions the product shows are kept; the check needs none.
    // clang-format off
    static const std::vector<TDbUpdateStep> steps = {
        {0, 1, 1, "減価償却処理を追加　他"}, {0, 1, 2, ""}, {0, 1, 3, ""}, {0, 1, 4, ""},
        {0, 1, 5, ""}, {0, 2, 0, ""}, {0, 2, 1, ""}, {0, 2, 2, ""}, {0, 3, 0, ""},
        {0, 3, 1, ""}, {0, 3, 2, ""}, {0, 3, 3, ""}, {0, 3, 4, ""}, {0, 4, 0, ""},
        {0, 4, 1, ""}, {1, 0, 0, ""}, {1, 0, 1, ""}, {1, 0, 2, ""}, {1, 0, 3, ""},
        {1, 0, 5, ""}, {2, 0, 0, ""}, {2, 0, 4, ""}, {3, 0, 0, ""}, {3, 0, 1, ""},
        {3, 0, 3, ""}, {3, 0, 4, ""}, {3, 0, 6, ""}, {3, 0, 7, ""}, {4, 0, 0, ""},
        {4, 0, 2, ""}, {5, 0, 0, ""}, {5, 0, 2, ""}, {5, 0, 5, ""}, {6, 0, 0, ""},
        {6, 1, 0, ""}, {6, 1, 3, ""}, {7, 0, 0, ""}, {7, 0, 2, ""}, {7, 0, 3, ""},
        {7, 0, 4, ""}, {8, 0, 0, ""}, {8, 0, 2, ""}, {8, 0, 3, ""}, {9, 0, 0, ""},
        {9, 0, 1, ""}, {9, 0, 2, ""}, {9, 0, 3, ""}, {9, 0, 4, ""}, {9, 0, 5, ""},
        {10, 0, 0, ""}, {10, 0, 1, ""}, {10, 0, 3, ""}, {10, 0, 4, ""}, {10, 0, 5, ""},
        {11, 0, 0, ""}, {11, 0, 1, ""}, {11, 1, 0, ""}, {12, 0, 0, ""}, {13, 0, 0, ""},
        {13, 0, 3, ""}, {14, 0, 0, ""}, {15, 0, 0, ""}, {15, 1, 0, "インボイス対応 他"},
        {16, 0, 0, "所得税青色申告決算書（一般用）様式の変更 他"},
    };
    // clang-format on
    return steps;
}

void TDbUpdateBox::CheckDataVersion(std::string_view versionText) {
    updateNeeded_ = false;
    // Without this reset, a malformed text checked after a valid one would keep the earlier
    // numbers.
    major_ = minor_ = revision_ = 0;
    util::TMojiBunkatu split;
    split.Delimiter = '.';
    split.Split(versionText);
    // "16.0" has two items and stays 0.0.0, which the first step 0.1.1 is newer than; a bad item
    // on its own counts as 0, so "16.x.0" reads as 16.0.0.
    if (split.Count == 3) {
        major_ = ToIntOrZero(split.Item(0));
        minor_ = ToIntOrZero(split.Item(1));
        revision_ = ToIntOrZero(split.Item(2));
    }
    for (const auto& step : Steps()) {
        if (IsNewer(step, major_, minor_, revision_)) {
            updateNeeded_ = true;
            break;
        }
    }
}

}  // namespace ruvato::dbupdate
