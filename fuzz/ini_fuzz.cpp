// The ini reader and writer.
//
// The first byte chooses the mode:
// - even: the rest is a file as found on disk. Loading never fails on it;
//   unchanged, Serialize() gives back its bytes exactly; a value written into a
//   section of its own reads back, and the file's bytes come before that section
//   unchanged (only a missing line end at the end of the file is added).
// - odd: the rest is a list of writes (section, key, value) with names an ini file
//   can hold. After Save() a fresh IniFile reads back every value as it was
//   written (CP932 text, blanks around it and one pair of quotes removed, as the
//   format defines), the last write of a key winning.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "util/ini_file.h"
#include "util/sjis.h"

namespace {

using namespace ruvato;
using fuzz::Check;
namespace fs = std::filesystem;

const fuzz::ScratchFolder kFolder("ini");

const fs::path& FilePath() {
    static const fs::path path = kFolder.Path() / "fuzz.ini";
    return path;
}

void WriteRaw(const std::string& bytes) {
    std::string error;
    Check(util::WriteFileAtomically(FilePath(), bytes,
                                    fs::perms::owner_read | fs::perms::owner_write, &error),
          "the raw file is written", error);
}

std::string Upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 32);
        }
    }
    return s;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string Trim(std::string s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.erase(s.begin());
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.pop_back();
    }
    return s;
}

// The text as it survives CP932 and one line: no CR or LF, only CP932 characters.
std::string Storable(const std::string& raw) {
    std::string s;
    for (char c : raw) {
        if (c != '\r' && c != '\n') {
            s += c;
        }
    }
    return util::FromCp932(util::ToCp932(s));
}

// A section or key name the format can hold: trimmed, not empty, and none of the
// characters that make a line a header, a comment or a key/value split.
std::string Name(const std::string& raw, bool section) {
    std::string s;
    for (char c : Storable(raw)) {
        if (c != '[' && c != ']' && c != '=' && c != ';') {
            s += c;
        }
    }
    s = Trim(s);
    return s.empty() ? std::string(section ? "S" : "K") : s;
}

std::string Expected(const std::string& value) {
    std::string v = Trim(Storable(value));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    }
    return v;
}

// A section of the fuzzer's own, written into every file as found.
constexpr const char* kOwnSection = "RuvatoFuzz";

void FileAsFound(const std::string& bytes) {
    WriteRaw(bytes);
    util::IniFile first(FilePath());
    Check(first.LoadedOk(), "a file that exists loads", bytes);
    Check(first.Serialize() == bytes, "an unchanged file is written back byte for byte", bytes);
    const bool ownSection = first.SectionExists(kOwnSection);
    first.WriteString(kOwnSection, "K", "v");
    Check(first.ReadString(kOwnSection, "K") == "v", "a written value reads back", bytes);
    const std::string written = first.Serialize();
    if (!ownSection) {
        Check(written.compare(0, bytes.size(), bytes) == 0,
              "a new section leaves every byte of the file before it", bytes);
    }
    WriteRaw(written);
    util::IniFile second(FilePath());
    Check(second.Serialize() == written, "the written file is written back byte for byte", bytes);
    Check(second.ReadString(kOwnSection, "K") == "v", "the written value reads back after loading",
          bytes);
}

void Writes(fuzz::Input& in) {
    std::error_code ec;
    fs::remove(FilePath(), ec);
    util::IniFile ini(FilePath());
    // Upper-cased section and key → (section as written first, value).
    std::map<std::pair<std::string, std::string>, std::string> expected;
    std::map<std::string, std::string> sectionNames;
    int count = 0;
    while (!in.Empty() && count++ < 64) {
        const std::string section = Name(in.Piece(12), true);
        const std::string key = Name(in.Piece(12), false);
        const std::string value = in.Piece(40);
        ini.WriteString(section, key, value);
        expected[{Upper(section), Upper(key)}] = Expected(value);
        sectionNames.emplace(Upper(section), section);
    }
    Check(ini.Save(), "Save succeeds", ini.LastError());
    util::IniFile back(FilePath());
    for (const auto& [where, value] : expected) {
        const std::string& section = sectionNames[where.first];
        const std::string got = back.ReadString(section, where.second, "\x01missing");
        Check(got == value, "a written value reads back", where.second + "=" + value + " / " + got);
    }
    Check(back.ReadSections().size() == sectionNames.size(), "one section per written name");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 4096) {
        return 0;
    }
    fuzz::Input in(data, size);
    if ((in.Byte() & 1) == 0) {
        FileAsFound(in.Rest());
    } else {
        Writes(in);
    }
    return 0;
}
