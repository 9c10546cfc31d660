#pragma once
// Version texts ("11.1.0", "16.0.0.1234") and their comparisons.
#include <string>
#include <string_view>

namespace ruvato::util {

struct TVersionRec {
    int major = 0, minor = 0, release = 0, build = 0;
    std::string text = "0.0.0.0";  // the text the record was made from
};

// Splits at "."; the first four parts become major, minor, release and build.
// A part that is not a decimal integer (optionally signed, within int) counts 0.
TVersionRec SplitVersion(std::string_view text);

// Compare major × 65536 + minor × 256 + release; the build part is ignored
// (so minor and release must stay below 256 for the order to hold).
bool VersionIsNewer(std::string_view a, std::string_view b);    // a > b
bool VersionIsAtLeast(std::string_view a, std::string_view b);  // a >= b

// The installed-version check of start-up and of opening a dataset. Each text
// is split at "." into one to three numbers (major[.minor[.revision]]); any
// other count gives 0.0.0, a part that is not a number counts 0. The numbers
// are written "%.2d%.2d%.2d" one after another and read back as one integer
// (16.0.0 -> 160000, 9.1.2 -> 90102). True when the installed integer is above
// 0 and not below the required one. A joined text that is not an integer
// (a negative minor, say) counts 0.
bool IsVersionAtLeast(std::string_view installed, std::string_view required);
// The packed integer of IsVersionAtLeast for one text.
long long PackedVersionNumber(std::string_view text);

// A whole text as a decimal integer ("12", " -3", "+7"), else the default.
int ToIntDef(std::string_view text, int def);

}  // namespace ruvato::util
