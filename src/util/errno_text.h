#pragma once
// The operating system's error numbers in the words a Japanese user reads: the
// one place where an errno becomes text that a window or a console shows.
#include <string>

namespace ruvato::util {

// The Japanese text of `err` (an errno value), a sentence ending in "。". An
// error number without a text of its own is named by its number.
std::string ErrnoText(int err);

}  // namespace ruvato::util
