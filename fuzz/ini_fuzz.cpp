// The ini reader and writer.
//
// The first byte chooses the mode:
// - even: the rest is a file as found on disk. Loading never fails on it, and what
//   Serialize() writes of it reads back to the same sections and values (a byte
//   sequence that is no CP932 character comes back as '?') and is written again
//   byte for byte the same.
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

using Contents = std::vector<std::pair<std::string, std::vector<std::string>>>;

// A byte sequence that is no CP932 character reads as U+FFFD and is written back
// as '?', as the conversion defines.
std::string Written(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 3, "\xEF\xBF\xBD") == 0) {
            out += '?';
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

Contents Read(const util::IniFile& ini) {
    Contents out;
    for (const std::string& s : ini.ReadSections()) {
        std::vector<std::string> values;
        for (const std::string& v : ini.ReadSectionValues(s)) {
            values.push_back(Written(v));
        }
        out.emplace_back(Written(s), values);
    }
    return out;
}

// Whether a section or key name holds bytes that are no CP932 character. Such a
// name is written back with '?' and may then meet a name that was written with
// '?' from the start: the first of the two wins from then on, as for any
// repeated name.
bool HasLossyName(const util::IniFile& ini) {
    constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    for (const std::string& s : ini.ReadSections()) {
        if (s.find(kReplacement) != std::string::npos) {
            return true;
        }
        for (const std::string& v : ini.ReadSectionValues(s)) {
            if (v.substr(0, v.find('=')).find(kReplacement) != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

void FileAsFound(const std::string& bytes) {
    WriteRaw(bytes);
    util::IniFile first(FilePath());
    Check(first.LoadedOk(), "a file that exists loads", bytes);
    const std::string written = first.Serialize();
    WriteRaw(written);
    util::IniFile second(FilePath());
    if (!HasLossyName(first)) {
        Check(Read(second) == Read(first), "the serialized file reads back the same", bytes);
    }
    Check(second.Serialize() == written, "serializing is stable", bytes);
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
