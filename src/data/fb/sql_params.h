#pragma once
// Named parameters (":NAME") in SQL texts.
#include <string>
#include <string_view>
#include <vector>

namespace ruvato::data::fb {

struct ParsedSql {
    std::string sql;                 // the text with every :NAME replaced by '?'
    std::vector<std::string> names;  // upper-cased name of each '?' in order
};

// Replaces each :NAME (a letter or '_' followed by letters, digits, '_' or '$')
// by '?'. Text inside '...' literals, "..." identifiers, -- and /* */ comments is
// left alone. The same name may appear several times. A bare '?' outside those
// raises std::invalid_argument: parameters are bound by name only.
ParsedSql ParseNamedParameters(std::string_view sql);

}  // namespace ruvato::data::fb
