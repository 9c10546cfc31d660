/*
 * Checks that ParseNamedParameters turns each :NAME marker into a positional ? and returns the
 * names in order, upper-cased, while leaving single- and double-quoted text and comments
 * untouched. A ? outside comments is refused with std::invalid_argument.
 */
#include "data/fb/sql_params.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ruvato::data::fb {
namespace {

TEST(NamedParameters, ReplacesNamesOutsideLiteralsAndComments) {
    // Start from a non-empty value so that an encoder writing "" (the zero date) is told apart
    // from one leaving the string untouched; the text is compared only when encoding is expected
    // to succeed.
    struct Case {
        const char* sql;
        const char* expected;
        std::vector<std::string> names;
    } cases[] = {
        {"SELECT * FROM DATALIST WHERE (PASNAME=:PASNAME) AND (REC>:REC)",
         "SELECT * FROM DATALIST WHERE (PASNAME=?) AND (REC>?)",
         {"PASNAME", "REC"}},
        {"SELECT WBOOL FROM FILEOPERATION(:MODE,:FILEPATH1,:FILEPATH2)",
         "SELECT WBOOL FROM FILEOPERATION(?,?,?)",
         {"MODE", "FILEPATH1", "FILEPATH2"}},
        {"UPDATE T SET A=:a WHERE B=:A OR C=:Name_1$",
         "UPDATE T SET A=? WHERE B=? OR C=?",
         {"A", "A", "NAME_1$"}},
        {"SELECT ':X', 'it''s :Y', \"C:Z\" FROM T WHERE A=:W",
         "SELECT ':X', 'it''s :Y', \"C:Z\" FROM T WHERE A=?",
         {"W"}},
        {"SELECT 1 -- :C1 ?\nFROM T /* :C2 ? */ WHERE X=:P",
         "SELECT 1 -- :C1 ?\nFROM T /* :C2 ? */ WHERE X=?",
         {"P"}},
        {"SELECT '１：:X' FROM T WHERE N=:N", "SELECT '１：:X' FROM T WHERE N=?", {"N"}},
        {"SELECT A FROM T WHERE A = : B", "SELECT A FROM T WHERE A = : B", {}},
        {"SELECT 'unterminated :X", "SELECT 'unterminated :X", {}},
    };
    for (const auto& c : cases) {
        const ParsedSql p = ParseNamedParameters(c.sql);
        EXPECT_EQ(p.sql, c.expected) << c.sql;
        EXPECT_EQ(p.names, c.names) << c.sql;
    }
}

TEST(NamedParameters, RefusesPositionalParameters) {
    EXPECT_THROW(ParseNamedParameters("SELECT * FROM T WHERE A=?"), std::invalid_argument);
}

}  // namespace
}  // namespace ruvato::data::fb
