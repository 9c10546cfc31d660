#pragma once
// Whole files as bytes, for checks.
#include <filesystem>
#include <string>
#include <vector>

namespace ruvato::testsupport {

// The whole contents of a file ("" when it cannot be read).
std::string ReadBytes(const std::filesystem::path& file);
// Replaces the file's contents with `bytes`.
void WriteBytes(const std::filesystem::path& file, const std::string& bytes);
// The names of the entries of a folder, sorted.
std::vector<std::string> Entries(const std::filesystem::path& folder);

}  // namespace ruvato::testsupport
