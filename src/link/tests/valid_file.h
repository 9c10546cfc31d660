#pragma once
// Every whole intermediate file a test writes is checked against the schema of the
// file (schema/intermediate-file.xsd) with the same check `ruvato-export --check`
// runs: well-formed, Shift_JIS, valid, names of their byte widths, lines numbered.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "link/file_check.h"

namespace ruvato::testing {

inline std::string SourceSchemaPath() {
    return std::string(RUVATO_SOURCE_DIR) + "/schema/" + link::kFileSchemaName;
}

inline std::string DescribeCheck(const link::TFileCheck& check) {
    std::string out = "state " + std::to_string(static_cast<int>(check.State));
    for (const link::TFileProblem& p : check.Problems)
        out += "\n  line " + std::to_string(p.Line) + ": " + p.Message;
    return out;
}

// Fails the test when the file at `path` is not a valid intermediate file.
inline void ExpectValidFile(const std::filesystem::path& path) {
    const link::TFileCheck check = link::CheckIntermediateFile(path.string(), SourceSchemaPath());
    EXPECT_EQ(check.State, link::TFileState::Valid) << path << ": " << DescribeCheck(check);
}

}  // namespace ruvato::testing
