/*
 * Writes test files in binary mode, so the given UTF-8 bytes reach the file with no newline
 * translation.
 */
#include "fixture_test_support.h"

#include <fstream>

namespace ruvato::fixture::test {
namespace fs = std::filesystem;

void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

}  // namespace ruvato::fixture::test
