/*
 * Trims, strips and pads text to fixed widths, counting widths on the CP932 bytes of the text. The
 * UTF-8 functions convert with ToCp932, work on the bytes and convert back with FromCp932, while
 * the *Bytes variants take the bytes directly. The left-hand cuts and the repair functions share
 * one in-place scan that blanks a lead byte left without its second byte, so a cut never leaves
 * half a character behind. SplitText, Spaces and the three value conversions stand apart from the
 * width code.
 */
#include "text.h"

#include "util/sjis.h"

namespace ruvato::util {
namespace {

constexpr std::string_view kWideSpace = "　";  // U+3000

// Any byte up to 0x20 counts as blank, which covers control characters and the half-width space.
// The unsigned cast keeps bytes from 0x80 up, such as UTF-8 lead bytes, from reading as negative
// and so as blank.
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

}  // namespace

std::string TrimBlanks(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    // The loop stops at begin, so an all-blank text gives an empty string and the two indices
    // never cross.
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

std::string TrimWide(std::string_view text) {
    const std::string trimmed = TrimBlanks(text);
    std::string_view rest = trimmed;
    // The view points into the trimmed copy, which stays alive until the final std::string is
    // built from the view.
    while (rest.starts_with(kWideSpace))
        rest.remove_prefix(kWideSpace.size());
    while (rest.ends_with(kWideSpace))
        rest.remove_suffix(kWideSpace.size());
    return std::string(rest);
}

std::string RemoveSpaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Bytes are compared one by one, so the full-width space is skipped as a whole three-byte
    // sequence, while every other multibyte character is copied through byte by byte.
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
        } else if (text.substr(i).starts_with(kWideSpace)) {
            i += kWideSpace.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

namespace {

// RepairDoubleByteCutBytes in place.
void RepairCut(std::string& cp932) {
    std::size_t i = 0;
    while (i < cp932.size()) {
        // A byte that is not a lead byte is taken alone. A lead byte always consumes the byte
        // after it as well, so a second byte that looks like a lead byte is never read as one.
        if (!IsLeadByte(static_cast<unsigned char>(cp932[i]))) {
            ++i;
            continue;
        }
        // A lead byte in the last position lost its pair to a cut; it becomes a blank and the loop
        // ends. A lead byte followed by a byte that cannot be a second byte blanks both bytes, so
        // the length stays the same.
        if (i + 1 == cp932.size()) {
            cp932[i] = ' ';
        } else if (!IsTrailByte(static_cast<unsigned char>(cp932[i + 1]))) {
            cp932[i] = ' ';
            cp932[i + 1] = ' ';
        }
        i += 2;
    }
}

// FixedWidthLeftBytes in place.
void FixLeft(std::string& cp932, std::size_t width) {
    // The resize pads short input with blanks and cuts long input to width before the repair. For
    // width 4 and "abc" followed by a two-byte character, the cut leaves "abc" and the lead byte,
    // and the repair turns that lead byte into a blank.
    cp932.resize(width, ' ');
    RepairCut(cp932);
}

}  // namespace

std::string RepairDoubleByteCutBytes(std::string_view cp932) {
    std::string out(cp932);
    RepairCut(out);
    return out;
}

std::string RepairDoubleByteCut(std::string_view text) {
    std::string cp932 = ToCp932(text);
    RepairCut(cp932);
    return FromCp932(cp932);
}

std::string FixedWidthLeftBytes(std::string_view cp932, int n) {
    if (n <= 0)
        return {};
    const auto width = static_cast<std::size_t>(n);
    std::string out(cp932.substr(0, width));
    FixLeft(out, width);
    return out;
}

std::string FixedWidthLeft(std::string_view text, int n) {
    if (n <= 0)
        return {};
    std::string cp932 = ToCp932(text);
    FixLeft(cp932, static_cast<std::size_t>(n));
    return FromCp932(cp932);
}

std::string FixedWidthRightBytes(std::string_view cp932, int n) {
    if (n <= 0)
        return {};
    const auto width = static_cast<std::size_t>(n);
    // Input no longer than width is padded on the left and returned without a scan, since nothing
    // was cut.
    if (cp932.size() <= width) {
        return std::string(width - cp932.size(), ' ') + std::string(cp932);
    }
    const std::size_t start = cp932.size() - width;
    std::string out(cp932.substr(start));
    // Find whether `start` falls on the second byte of a character.
    std::size_t i = 0;
    // The walk goes character by character from the first byte, because a second byte cannot be
    // told from a lead byte on its own. If the walk steps past start, then start sits on a second
    // byte. For "ab" plus a two-byte character and width 1, start is 3, i goes 0, 1, 2, 4, and the
    // orphaned byte becomes a blank.
    while (i < start) {
        const bool pair = IsLeadByte(static_cast<unsigned char>(cp932[i])) &&
                          i + 1 < cp932.size() &&
                          IsTrailByte(static_cast<unsigned char>(cp932[i + 1]));
        i += pair ? 2 : 1;
    }
    if (i > start)
        out[0] = ' ';
    return out;
}

std::string FixedWidthRight(std::string_view text, int n) {
    return FromCp932(FixedWidthRightBytes(ToCp932(text), n));
}

int SplitText(std::string_view text, char separator, std::vector<std::string>& parts) {
    parts.clear();
    // Everything from the first "//" on is dropped before splitting, including a "//" inside a
    // field.
    const std::size_t comment = text.find("//");
    if (comment != std::string_view::npos)
        text = text.substr(0, comment);
    int separators = 0;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == separator) {
            parts.emplace_back(text.substr(begin, i - begin));
            begin = i + 1;
            ++separators;
        }
    }
    // The text after the last separator is always added, so parts holds separators + 1 entries,
    // and an empty text gives one empty part and 0. For "a,b//c" split at ',', the parts are "a"
    // and "b" and the result is 1.
    parts.emplace_back(text.substr(begin));
    return separators;
}

std::string Spaces(int n) {
    if (n < 1 || n > 510)
        return {};
    return std::string(static_cast<std::size_t>(n), ' ');
}

std::string BoolToText(bool value) {
    return value ? "TRUE" : "FALSE";
}

Amount TextToAmount(std::string_view text) {
    // The result is 0 when ParseAmount yields no value.
    return ParseAmount(text).value_or(0);
}

TDateTime TextToDate(std::string_view text) {
    TDateTime value = 0;
    // value is used only when TryParseDate succeeds; a failure gives 0.
    return TryParseDate(text, value) ? value : 0;
}

}  // namespace ruvato::util
