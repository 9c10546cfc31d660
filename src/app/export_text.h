#pragma once
// Text from outside in ruvato-export's output lines.
#include <string>
#include <string_view>

namespace ruvato::exportcmd {

// Text from outside (folder and file names) as part of one line of output: the
// backslash, the control characters (C0, DEL and the C1 range) and bytes that are
// no UTF-8 are written as escapes, so that a name can neither end the line nor
// forge another.
std::string Printable(std::string_view text);

}  // namespace ruvato::exportcmd
