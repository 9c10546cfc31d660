#pragma once
// Temporary folders and text files for the fixture tests.
#include <filesystem>
#include <string>

#include "testsupport/temp_dir.h"

namespace ruvato::fixture::test {

using testsupport::TempDir;

// Writes UTF-8 text to a file (descriptions are kept as UTF-8 text).
void WriteText(const std::filesystem::path& file, const std::string& text);

}  // namespace ruvato::fixture::test
