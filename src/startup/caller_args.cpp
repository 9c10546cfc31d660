#include "startup/caller_args.h"

#include <charconv>
#include <string_view>

namespace ruvato::startup {
namespace {

template <typename T>
std::optional<T> ParseNumber(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    T value{};
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

}  // namespace

ArgsResult ParseCallerArguments(const std::vector<std::string>& args) {
    ArgsResult result;
    if (args.empty()) return result;
    if (args.size() > 1) {
        result.error = ArgsError::TooMany;
        return result;
    }
    std::string_view text = args[0];
    std::string_view items[3];
    for (auto& item : items) {
        auto comma = text.find(',');
        if (comma == std::string_view::npos) {
            result.error = ArgsError::Malformed;
            return result;
        }
        item = text.substr(0, comma);
        text.remove_prefix(comma + 1);
    }
    auto window = ParseNumber<std::uint64_t>(items[0]);
    auto message = ParseNumber<std::uint32_t>(items[1]);
    auto param = ParseNumber<std::int32_t>(items[2]);
    if (!window || !message || !param) {
        result.error = ArgsError::Malformed;
        return result;
    }
    result.args.called = true;
    result.args.window = *window;
    result.args.message = *message;
    result.args.param = *param;
    result.args.file = std::string(text);
    return result;
}

}  // namespace ruvato::startup
