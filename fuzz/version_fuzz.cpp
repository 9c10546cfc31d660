// The version texts: splitting, the two comparisons and the packed start-up check.
//
// Invariants: comparisons are an order (a text is at least itself; "newer" is
// "at least and not the other way round"); a text that packs to a number above 0
// passes IsVersionAtLeast against itself; SplitVersion keeps the text; ToIntDef
// agrees with the decimal reading of the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "util/version.h"

namespace {

using namespace ruvato;
using fuzz::Check;

// Reference reading for ToIntDef: leading spaces, an optional sign, decimal digits
// within int; nothing else.
bool ReferenceInt(const std::string& s, int& out) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    const std::size_t digits = i;
    long long v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        v = v * 10 + (s[i] - '0');
        if (v > 2147483648LL) {
            return false;
        }
        ++i;
    }
    if (i == digits) {
        return false;
    }
    if (i != s.size()) {
        return false;
    }
    v = negative ? -v : v;
    if (v > 2147483647LL) {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::string a = in.Piece(24);
    const std::string b = in.Piece(24);

    const util::TVersionRec rec = util::SplitVersion(a);
    Check(rec.text == a, "SplitVersion keeps the text", a);

    Check(util::VersionIsAtLeast(a, a), "a version is at least itself", a);
    Check(!util::VersionIsNewer(a, a), "a version is not newer than itself", a);
    const bool ab = util::VersionIsAtLeast(a, b);
    const bool ba = util::VersionIsAtLeast(b, a);
    Check(ab || ba, "two versions are ordered", a + "|" + b);
    Check(util::VersionIsNewer(a, b) == (ab && !ba), "newer is at least and not equal",
          a + "|" + b);

    const long long pa = util::PackedVersionNumber(a);
    Check(util::IsVersionAtLeast(a, a) == (pa > 0), "a packed version above 0 passes itself", a);
    const long long pb = util::PackedVersionNumber(b);
    Check(util::IsVersionAtLeast(a, b) == (pa > 0 && pa >= pb), "the check compares packed numbers",
          a + "|" + b);

    int expected = 0;
    const int got = util::ToIntDef(a, -12345);
    if (ReferenceInt(a, expected)) {
        Check(got == expected, "ToIntDef reads a decimal integer", a);
    }
    return 0;
}
