#include "data/fb/sql_params.h"
#include "util/ascii.h"

#include <stdexcept>

namespace ruvato::data::fb {
namespace {

bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
// Digits and $ may follow the first character of a name but cannot start one.
bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '$';
}

// Copies a quoted run starting at sql[i] (the opening quote) and returns the index
// after it. A doubled quote inside stands for the quote itself.
std::size_t CopyQuoted(std::string_view sql, std::size_t i, std::string& out) {
    // An unterminated quote copies the rest of the text and returns sql.size(); for example
    // 'it''s' is copied whole as one run.
    const char quote = sql[i];
    out += sql[i++];
    while (i < sql.size()) {
        out += sql[i];
        if (sql[i] == quote) {
            if (i + 1 < sql.size() && sql[i + 1] == quote) {
                out += sql[i + 1];
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

}  // namespace

ParsedSql ParseNamedParameters(std::string_view sql) {
    ParsedSql result;
    result.sql.reserve(sql.size());
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            i = CopyQuoted(sql, i, result.sql);
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            // The comment stops before the newline, which the default branch then copies.
            const std::size_t end = sql.find('\n', i);
            const std::size_t stop = end == std::string_view::npos ? sql.size() : end;
            result.sql.append(sql.substr(i, stop - i));
            i = stop;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const std::size_t end = sql.find("*/", i + 2);
            // An unterminated block comment runs to the end of the text.
            const std::size_t stop = end == std::string_view::npos ? sql.size() : end + 2;
            result.sql.append(sql.substr(i, stop - i));
            i = stop;
        } else if (c == ':' && i + 1 < sql.size() && IsNameStart(sql[i + 1])) {
            std::size_t j = i + 1;
            std::string name;
            while (j < sql.size() && IsNameChar(sql[j])) {
                name += util::AsciiUpper(sql[j]);
                ++j;
            }
            result.sql += '?';
            result.names.push_back(std::move(name));
            i = j;
        } else if (c == '?') {
            throw std::invalid_argument("SQL with a positional parameter '?': use :NAME");
        } else {
            result.sql += c;
            ++i;
        }
    }
    return result;
}

}  // namespace ruvato::data::fb
