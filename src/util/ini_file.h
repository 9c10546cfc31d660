#pragma once
// Ini files with the semantics of Windows private profiles, stored in CP932.
//
// Sections and keys match case-insensitively (ASCII letters) and keep the case,
// order, comments and unknown lines as written; the first of duplicate sections
// or keys is the one read and written. Values are trimmed of blanks, and one
// pair of matching quotes around a value is removed when read. A missing file,
// section or key reads as the default. Text is UTF-8 through the interface and
// CP932 on disk. The file is kept as its bytes: a line that no call changed is
// written back exactly as read (its own line end, bytes that are no CP932
// character, a UTF-8 byte order mark at the start, which is skipped when
// reading); a changed or new line is encoded anew and ends with CRLF (CR, LF
// and CRLF are all read). Only regular files are read: anything else (a FIFO,
// a device, a folder) is never opened for reading, reads as empty and is not
// overwritten. Changes stay in memory until Save(), which replaces the file
// atomically.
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
    // The file exists but is not a regular file (a FIFO, a device, a folder).
    bool NotAFile() const { return notAFile_; }
    // Lines before the first section that are neither blank nor comments: text
    // the reader cannot place (another encoding, a damaged file).
    bool HasUnplacedText() const;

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

    // The whole file as it would be saved (CP932 bytes): the bytes as read
    // wherever nothing was changed.
    std::string Serialize() const;

  private:
    struct Line {
        std::string text;  // the line decoded to UTF-8, no line end
        std::string raw;   // its bytes as read, or CP932 of text for a changed line
        std::string end;   // the line end as read ("\r\n", "\r", "\n", or none at the file's end)
    };
    static Line NewLine(std::string text);
    void AppendLine(Line line);

    std::optional<std::size_t> FindSection(std::string_view section) const;
    std::size_t SectionEnd(std::size_t headerIndex) const;
    std::optional<std::size_t> FindKey(std::size_t headerIndex, std::string_view key) const;
    void Parse(std::string_view bytes);

    std::filesystem::path path_;
    std::vector<Line> lines_;
    std::string bom_;  // a UTF-8 byte order mark the file began with, kept as it was
    bool loadedOk_ = true;
    bool existed_ = false;
    bool notAFile_ = false;
    bool dirty_ = false;
    std::filesystem::perms createMode_ =
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
        std::filesystem::perms::group_read | std::filesystem::perms::others_read;
    std::optional<std::filesystem::perms> forcedMode_;
    std::string lastError_;
};

// Writes a whole byte string to `target` through a temporary file in the same
// folder, flushed to disk and renamed over the target. On failure the target is
// untouched, the temporary file is removed, and the reason is put in `error`.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         std::filesystem::perms createMode, std::string* error = nullptr,
                         std::optional<std::filesystem::perms> forcedMode = std::nullopt);

// Reads a whole regular file. Empty optional when it cannot be opened or read,
// or is no regular file: a FIFO or device is never waited on (it is opened
// without blocking and refused before anything is read), so a FIFO put in a
// file's place cannot stop the program. `notAFile` (optional) is set when the
// path names something other than a regular file.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path,
                                         bool* notAFile = nullptr);

}  // namespace ruvato::util
