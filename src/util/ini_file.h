#pragma once
// Ini files with the semantics of Windows private profiles, stored in CP932.
//
// Sections and keys match case-insensitively (ASCII letters) and keep the case,
// order, comments and unknown lines as written; the first of duplicate sections
// or keys is the one read and written. Values are trimmed of blanks, and one
// pair of matching quotes around a value is removed when read. A missing file,
// section or key reads as the default. Text is UTF-8 in memory and CP932 on
// disk; lines end with CRLF when written (CR, LF and CRLF are all read).
// Changes stay in memory until Save(), which replaces the file atomically.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvato::util {

class IniFile {
public:
    // Loads the file when it exists; a missing file is an empty ini.
    explicit IniFile(std::filesystem::path path);

    const std::filesystem::path& Path() const { return path_; }
    // False when the file exists but could not be read (then it reads as empty
    // and Save() refuses to overwrite it).
    bool LoadedOk() const { return loadedOk_; }
    bool ExistedOnLoad() const { return existed_; }

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def = {}) const;
    // The whole trimmed value as a decimal integer (optionally signed, or 0x hex);
    // anything else gives the default.
    int ReadInteger(std::string_view section, std::string_view key, int def) const;
    // "1"/"0" as written by WriteBool; any other integer is true, a non-number the default.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> ReadSections() const;
    // The key names of a section, in file order.
    std::vector<std::string> ReadSection(std::string_view section) const;
    // "name=value" lines of a section, values as ReadString gives them.
    std::vector<std::string> ReadSectionValues(std::string_view section) const;

    // CR and LF inside a section, key or value are dropped: one value is one line.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, long long value);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    void DeleteKey(std::string_view section, std::string_view key);
    void EraseSection(std::string_view section);
    // Replaces the body of a section by "name=value" lines (creating it when missing).
    void ReplaceSection(std::string_view section, const std::vector<std::string>& lines);

    // Permission bits given to a file this object creates; an existing file keeps its own.
    void SetCreateMode(std::filesystem::perms mode) { createMode_ = mode; }
    // Forces these permission bits on every save (for files holding secrets).
    void SetForcedMode(std::filesystem::perms mode) { forcedMode_ = mode; }

    // Writes to a temporary file beside the target and renames it over the target.
    // On failure the old file is untouched and LastError() says why.
    bool Save();
    bool Dirty() const { return dirty_; }
    const std::string& LastError() const { return lastError_; }

    // The whole file as it would be saved (CP932 bytes).
    std::string Serialize() const;

private:
    struct Line {
        std::string text;  // the line as read or written, UTF-8, no line end
    };

    std::optional<std::size_t> FindSection(std::string_view section) const;
    std::size_t SectionEnd(std::size_t headerIndex) const;
    std::optional<std::size_t> FindKey(std::size_t headerIndex, std::string_view key) const;
    void Parse(const std::string& utf8);

    std::filesystem::path path_;
    std::vector<Line> lines_;
    bool loadedOk_ = true;
    bool existed_ = false;
    bool dirty_ = false;
    std::filesystem::perms createMode_ = std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read;
    std::optional<std::filesystem::perms> forcedMode_;
    std::string lastError_;
};

// Writes a whole byte string to `target` through a temporary file in the same
// folder, flushed to disk and renamed over the target. On failure the target is
// untouched, the temporary file is removed, and the reason is put in `error`.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         std::filesystem::perms createMode, std::string* error = nullptr,
                         std::optional<std::filesystem::perms> forcedMode = std::nullopt);

// Reads a whole file. Empty optional when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

}  // namespace ruvato::util
