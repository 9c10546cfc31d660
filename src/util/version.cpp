/*
 * Reads version texts in two ways. SplitVersion fills a record from up to four dotted parts, and
 * Weight folds that record into one number for VersionIsNewer and VersionIsAtLeast.
 * PackedVersionNumber instead joins up to three parts as two-digit groups and reads the digits
 * back as one integer for IsVersionAtLeast. Both paths read each part with ToIntDef, so a part
 * that does not parse counts 0.
 */
#include "version.h"

#include <charconv>
#include <cstdint>

#include "util/moji_bunkatu.h"

namespace ruvato::util {
namespace {

std::int64_t Weight(const TVersionRec& v) {
    // For "11.1.0" the weight is 11 × 65536 + 1 × 256 + 0 = 721152. The int64 arithmetic keeps a
    // large major from overflowing.
    return static_cast<std::int64_t>(v.major) * 65536 + static_cast<std::int64_t>(v.minor) * 256 +
           v.release;
}

void AppendTwoDigits(std::string& out, int n) {
    // The sign goes before the zero-padded magnitude, so -3 gives "-03" and 5 gives "05". The long
    // long cast lets the lowest int be negated.
    std::string digits = std::to_string(n < 0 ? -static_cast<long long>(n) : n);
    if (digits.size() < 2)
        digits.insert(0, 2 - digits.size(), '0');
    if (n < 0)
        out += '-';
    out += digits;
}

}  // namespace

int ToIntDef(std::string_view text, int def) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    text.remove_prefix(i);
    if (!text.empty() && text.front() == '+') {
        // from_chars accepts a leading '-' but not '+', so a plus is removed here. "+-5" is
        // refused because from_chars would otherwise read the remainder as negative.
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return def;
    }
    if (text.empty())
        return def;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing characters or a value beyond int give the default, so " 12 " and "99999999999" both
    // return def.
    if (ec != std::errc() || end != text.data() + text.size())
        return def;
    return value;
}

TVersionRec SplitVersion(std::string_view text) {
    TVersionRec v;
    v.text = std::string(text);
    int* fields[] = {&v.major, &v.minor, &v.release, &v.build};
    std::size_t begin = 0;
    for (int* field : fields) {
        const std::size_t dot = text.find('.', begin);
        const std::string_view part = text.substr(
            begin, dot == std::string_view::npos ? std::string_view::npos : dot - begin);
        *field = ToIntDef(part, 0);
        // The last part runs to the end of the text. Parts beyond the fourth are ignored because
        // the loop ends after the build field.
        if (dot == std::string_view::npos)
            break;
        begin = dot + 1;
    }
    return v;
}

bool VersionIsNewer(std::string_view a, std::string_view b) {
    return Weight(SplitVersion(a)) > Weight(SplitVersion(b));
}

bool VersionIsAtLeast(std::string_view a, std::string_view b) {
    return Weight(SplitVersion(a)) >= Weight(SplitVersion(b));
}

long long PackedVersionNumber(std::string_view text) {
    TMojiBunkatu split;
    split.Delimiter = '.';
    split.Split(text);
    int parts[3] = {0, 0, 0};
    // A count outside one to three leaves all three parts at 0, so the packed value is 0.
    if (split.Count >= 1 && split.Count <= 3) {
        for (int i = 0; i < split.Count; ++i)
            parts[i] = ToIntDef(split.Item(i), 0);
    }
    std::string joined;
    for (int p : parts)
        AppendTwoDigits(joined, p);
    long long value = 0;
    // For "16.0.0" the joined text is "160000" and the value is 160000.
    const auto [end, ec] = std::from_chars(joined.data(), joined.data() + joined.size(), value);
    if (ec != std::errc() || end != joined.data() + joined.size())
        return 0;
    return value;
}

bool IsVersionAtLeast(std::string_view installed, std::string_view required) {
    const long long have = PackedVersionNumber(installed);
    // An installed text that packs to 0 or below fails whatever is required.
    return have > 0 && have >= PackedVersionNumber(required);
}

}  // namespace ruvato::util
