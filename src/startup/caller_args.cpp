/*
 * Turns the wizard's command line into caller arguments: no argument leaves called false, more
 * than one gives TooMany, and a single one is split by platform::ParseCallerArgument and
 * range-checked before its parts are copied in.
 */
#include "startup/caller_args.h"

#include <limits>

#include "platform/caller.h"

namespace ruvato::startup {

ArgsResult ParseCallerArguments(const std::vector<std::string>& args) {
    ArgsResult result;
    if (args.empty())
        return result;
    if (args.size() > 1) {
        result.error = ArgsError::TooMany;
        return result;
    }
    auto parsed = platform::ParseCallerArgument(args[0]);
    // CallerParam is the export's 32-bit mode: a larger number is not one.
    if (!parsed || parsed->param < std::numeric_limits<std::int32_t>::min() ||
        parsed->param > std::numeric_limits<std::int32_t>::max()) {
        result.error = ArgsError::Malformed;
        return result;
    }
    result.args.called = true;
    result.args.window = parsed->window;
    result.args.message = parsed->message;
    result.args.param = static_cast<std::int32_t>(parsed->param);
    result.args.file = std::move(parsed->file);
    return result;
}

}  // namespace ruvato::startup
