// The calling program's argument "HANDLE,MESSAGE,NUMBER,FILE" and the count rule.
//
// The input is split at NUL bytes into at most four arguments. Invariants: no
// argument is "not called"; more than one is refused; one argument is accepted
// exactly when it has three commas and three decimal numbers in range, and then
// the file is every byte after the third comma and writing the values back in the
// same form parses to the same values.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "startup/caller_args.h"

namespace {

using namespace ruvato;
using fuzz::Check;
using startup::ArgsError;

std::string Format(const startup::TCallerArgs& a) {
    return std::to_string(a.window) + "," + std::to_string(a.message) + "," +
           std::to_string(a.param) + "," + a.file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string all(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args;
    if (!all.empty()) {
        std::size_t begin = 0;
        while (args.size() < 4) {
            const std::size_t nul = all.find('\0', begin);
            args.push_back(
                all.substr(begin, nul == std::string::npos ? std::string::npos : nul - begin));
            if (nul == std::string::npos) {
                break;
            }
            begin = nul + 1;
        }
    }

    const startup::ArgsResult r = startup::ParseCallerArguments(args);
    if (args.empty()) {
        Check(r.error == ArgsError::None && !r.args.called, "no argument is not called");
        return 0;
    }
    if (args.size() > 1) {
        Check(r.error == ArgsError::TooMany && !r.args.called, "two arguments are refused", all);
        return 0;
    }
    const std::string& arg = args[0];
    std::size_t commas = 0;
    std::size_t third = std::string::npos;
    for (std::size_t i = 0; i < arg.size() && commas < 3; ++i) {
        if (arg[i] == ',' && ++commas == 3) {
            third = i;
        }
    }
    if (r.error != ArgsError::None) {
        Check(r.error == ArgsError::Malformed && !r.args.called, "a refused argument is malformed",
              arg);
        return 0;
    }
    Check(r.args.called, "an accepted argument is called mode", arg);
    Check(third != std::string::npos, "an accepted argument has three commas", arg);
    Check(r.args.file == arg.substr(third + 1), "the file is everything after the third comma",
          arg);
    const startup::ArgsResult again = startup::ParseCallerArguments({Format(r.args)});
    Check(again.error == ArgsError::None && again.args.window == r.args.window &&
              again.args.message == r.args.message && again.args.param == r.args.param &&
              again.args.file == r.args.file,
          "the values written back parse the same", arg);
    return 0;
}
