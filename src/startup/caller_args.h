#pragma once
// The command line of the wizard: nothing, or one argument from a calling
// program: "<window handle>,<message number>,<number>,<file path>".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ruvato::startup {

struct TCallerArgs {
    bool called = false;        // an argument was given: called mode everywhere
    std::uint64_t window = 0;   // CallerWindow (names the caller endpoint)
    std::uint32_t message = 0;  // CallerMessage
    std::int32_t param = 0;     // CallerParam
    std::string file;           // caller file name (may be empty)
};

enum class ArgsError { None, TooMany, Malformed };

struct ArgsResult {
    ArgsError error = ArgsError::None;
    TCallerArgs args;
};

// Splits at the first three commas only, so the path may hold commas; the three
// numbers must be decimal integers in range or the argument is malformed.
ArgsResult ParseCallerArguments(const std::vector<std::string>& args);

}  // namespace ruvato::startup
