#pragma once
// Text routines that count the way Shift_JIS files do.
//
// Texts are UTF-8. Widths, cuts and padding are counted on the CP932 bytes of
// the text (one byte for ASCII and half-width katakana, two for the rest); a
// character CP932 cannot hold counts as one byte and comes back as '?'. The
// *Bytes variants work on raw CP932 bytes.
#include <string>
#include <string_view>
#include <vector>

#include "util/amount.h"
#include "util/date.h"

namespace ruvato::util {

// Removes the characters up to and including the blank (control characters
// and half-width spaces) at both ends.
std::string TrimBlanks(std::string_view text);
// TrimBlanks, then every full-width space "　" at the start and at the end.
std::string TrimWide(std::string_view text);
// Drops every half-width space and every full-width space "　".
std::string RemoveSpaces(std::string_view text);

// Exactly n CP932 bytes: the first n bytes, padded on the right with blanks,
// then RepairDoubleByteCut (a character cut in half at the end becomes a blank).
// The 16-byte name of the intermediate file is FixedWidthLeft(text, 16).
std::string FixedWidthLeft(std::string_view text, int n);
std::string FixedWidthLeftBytes(std::string_view cp932, int n);
// Exactly n CP932 bytes: the last n bytes, padded on the left with blanks. The
// second half of a character cut at the start becomes a blank.
std::string FixedWidthRight(std::string_view text, int n);
std::string FixedWidthRightBytes(std::string_view cp932, int n);

// Scanning from the first byte: a lead byte at the very end becomes a blank; a
// lead byte followed by a byte that cannot be a second byte becomes a blank
// together with that byte. The length never changes.
std::string RepairDoubleByteCutBytes(std::string_view cp932);
// The same on the CP932 form of a UTF-8 text.
std::string RepairDoubleByteCut(std::string_view text);

// Drops everything from the first "//" on, splits the rest at each separator
// into `parts` (replacing its content) and returns the number of separators.
int SplitText(std::string_view text, char separator, std::vector<std::string>& parts);

// n half-width spaces; empty for n above 510 (and for n below 1).
std::string Spaces(int n);
// "TRUE" or "FALSE".
std::string BoolToText(bool value);
// A decimal text as an amount (1/10000 yen); 0 when it is not a number.
Amount TextToAmount(std::string_view text);
// A date in the system's short form "yyyy/MM/dd"; 0 when it cannot be read.
TDateTime TextToDate(std::string_view text);

}  // namespace ruvato::util
