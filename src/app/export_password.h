#pragma once
// The data password of ruvato-export: a dataset protected by one opens with the
// first line of a password file (--data-password-file) or, without one, with
// what the user types on the terminal (standard input, not echoed). Without
// either, a protected dataset is refused as a cancelled entry is.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "data/data_module.h"

namespace ruvato::exportcmd {

// The first line of `file` (a regular file; the line end, "\n" or "\r\n", is
// not part of it). False with `error` set (in the command's English) when the
// file cannot be read or holds no line.
bool ReadPasswordFile(const std::string& file, std::string& password, std::string& error);

// `message` on standard error and a line read from standard input (a terminal)
// with echo off; nothing when the input ends or a stop signal arrives.
std::optional<std::string> AskOnTerminal(std::string_view message);

// The password prompt of the run. With a password from a file: that password
// at the first attempt of each dataset and no further attempt (the same entry
// would fail again). Else, when standard input is a terminal: the prompt's
// message on standard error and a line read from standard input with echo off
// (nothing when the input ends or a stop signal arrives). Else nothing.
// `filePassword` is wiped when the last copy of the prompt goes.
data::DataPasswordPrompt PasswordPrompt(std::string filePassword);

}  // namespace ruvato::exportcmd
