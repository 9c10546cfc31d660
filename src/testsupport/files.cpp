/*
 * File helpers for checks: whole-file reads and writes in binary mode, and a sorted folder
 * listing.
 */
#include "testsupport/files.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

namespace ruvato::testsupport {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    // A file that cannot be opened gives no characters, so the result is empty.
    out << in.rdbuf();
    return out.str();
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error_code form, a missing or unreadable folder gives an empty list instead of
    // throwing. Sorting makes the order independent of the file system.
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace ruvato::testsupport
