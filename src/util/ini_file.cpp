/*
 * Keeps an ini file as its lines, each with the raw CP932 bytes, the decoded text and its own line
 * end, so Serialize gives back unchanged lines byte for byte. Lookups go through FindSection,
 * SectionEnd and FindKey, which compare section and key names in ASCII without case and take the
 * first match; the other readers build on ReadString. Writers change lines_ and set dirty_ but
 * leave the disk alone until Save, which writes through WriteFileAtomically to a temporary file
 * renamed over the target. ReadWholeFile loads the bytes for the constructor and refuses anything
 * that is not a regular file.
 */
#include "ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <random>

#include "sjis.h"
#include "util/ascii.h"
#include "util/errno_text.h"

namespace ruvato::util {
namespace fs = std::filesystem;

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Only spaces and tabs are trimmed; CR and LF never reach a line's text, since Parse splits on
// them.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// "[name]" → name (trimmed); not a header → nullopt.
std::optional<std::string_view> HeaderName(std::string_view line) {
    std::string_view t = Trim(line);
    if (t.size() < 2 || t.front() != '[')
        return std::nullopt;
    // Text after the first ']' is ignored: "[ a ] x" names "a", and "[]" names an empty section.
    auto close = t.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return Trim(t.substr(1, close - 1));
}

bool IsComment(std::string_view line) {
    std::string_view t = Trim(line);
    return !t.empty() && t.front() == ';';
}

// Key of a "key=value" line (trimmed), or nullopt for lines without "=".
std::optional<std::string_view> KeyOf(std::string_view line) {
    // A comment line never yields a key, even when it contains '='.
    if (IsComment(line))
        return std::nullopt;
    auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    // A line starting with '=' gives an empty key, which ReadSection leaves out.
    return Trim(line.substr(0, eq));
}

std::string_view ValueOf(std::string_view line) {
    std::string_view v = Trim(line.substr(line.find('=') + 1));
    // One pair of matching outer quotes, double or single, is removed; a value opening with one
    // kind and closing with the other is returned as it stands.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    }
    return v;
}

// Drops every CR and LF so a written name or value cannot split into extra lines.
std::string OneLine(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c != '\r' && c != '\n')
            out += c;
    }
    return out;
}

}  // namespace

IniFile::IniFile(fs::path path) : path_(std::move(path)) {
    std::error_code ec;
    existed_ = fs::exists(path_, ec);
    // A missing file leaves lines_ empty; Save then creates it.
    if (!existed_)
        return;
    auto bytes = ReadWholeFile(path_, &notAFile_);
    if (!bytes) {
        // Save refuses once this is cleared, so a file that exists but cannot be read is not
        // overwritten by the empty contents held here.
        loadedOk_ = false;
        lastError_ =
            notAFile_ ? path_.string() + " is not a regular file" : "cannot read " + path_.string();
        return;
    }
    Parse(*bytes);
}

IniFile::Line IniFile::NewLine(std::string text) {
    Line line;
    // Stored both encoded and decoded, ending in CRLF.
    line.raw = ToCp932(text);
    line.text = std::move(text);
    line.end = "\r\n";
    return line;
}

void IniFile::AppendLine(Line line) {
    // The last line may have ended the file without a line end.
    if (!lines_.empty() && lines_.back().end.empty())
        lines_.back().end = "\r\n";
    lines_.push_back(std::move(line));
}

void IniFile::Parse(std::string_view bytes) {
    // A UTF-8 byte order mark would only come from a foreign editor: it is no
    // CP932 text, so it is looked for in the bytes, skipped, and kept for Save().
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bom_ = bytes.substr(0, 3);
        bytes.remove_prefix(3);
    }
    // CR and LF are never the second byte of a CP932 pair: the bytes split into
    // lines before decoding.
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", pos);
        Line line;
        if (end == std::string_view::npos) {
            line.raw = bytes.substr(pos);
            pos = bytes.size();
        } else {
            line.raw = bytes.substr(pos, end - pos);
            // CR, LF and CRLF each end one line: "a\n\rb" gives a, an empty line ended by CR, and
            // b. A last line without a line end keeps end empty.
            std::size_t next = end + 1;
            if (bytes[end] == '\r' && next < bytes.size() && bytes[next] == '\n')
                ++next;
            line.end = bytes.substr(end, next - end);
            pos = next;
        }
        line.text = FromCp932(line.raw);
        lines_.push_back(std::move(line));
    }
}

// True when a non-blank line that is no comment comes before the first header and so belongs to no
// section.
bool IniFile::HasUnplacedText() const {
    for (const auto& line : lines_) {
        if (HeaderName(line.text))
            return false;
        if (!Trim(line.text).empty() && !IsComment(line.text))
            return true;
    }
    return false;
}

std::optional<std::size_t> IniFile::FindSection(std::string_view section) const {
    // The wanted name is trimmed like the stored ones; with duplicate headers only the first copy
    // is found.
    std::string_view want = Trim(section);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        auto name = HeaderName(lines_[i].text);
        if (name && AsciiEqualNoCase(*name, want))
            return i;
    }
    return std::nullopt;
}

// The index of the next header, or lines_.size() when the section runs to the end of the file.
std::size_t IniFile::SectionEnd(std::size_t headerIndex) const {
    std::size_t i = headerIndex + 1;
    while (i < lines_.size() && !HeaderName(lines_[i].text))
        ++i;
    return i;
}

std::optional<std::size_t> IniFile::FindKey(std::size_t headerIndex, std::string_view key) const {
    std::string_view want = Trim(key);
    std::size_t end = SectionEnd(headerIndex);
    // Only the first line with the key counts; later duplicates in the section are ignored by
    // reads and writes.
    for (std::size_t i = headerIndex + 1; i < end; ++i) {
        auto k = KeyOf(lines_[i].text);
        if (k && AsciiEqualNoCase(*k, want))
            return i;
    }
    return std::nullopt;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view def) const {
    auto s = FindSection(section);
    if (!s)
        return std::string(def);
    auto k = FindKey(*s, key);
    if (!k)
        return std::string(def);
    return std::string(ValueOf(lines_[*k].text));
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
    // "0x1F" and "$1F" read as 31 and "-0x10" as -16; text left unparsed, such as "12abc", gives
    // def.
    std::string v = ReadString(section, key);
    std::string_view t = Trim(v);
    if (t.empty())
        return def;
    bool negative = false;
    if (t.front() == '-' || t.front() == '+') {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    int base = 10;
    // Size above 2 keeps a bare "0x" from counting as a prefix; base 10 then parses only the 0 and
    // the result is def.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        t.remove_prefix(2);
    } else if (!t.empty() && t.front() == '$') {
        base = 16;
        t.remove_prefix(1);
    }
    long long value = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value, base);
    if (ec != std::errc() || ptr != t.data() + t.size() || t.empty())
        return def;
    if (negative)
        value = -value;
    // Values that overflow long long already fail in from_chars; values outside the 32-bit range
    // give def here.
    if (value < INT32_MIN || value > INT32_MAX)
        return def;
    return static_cast<int>(value);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    // Any nonzero integer is true; text such as "true" is no integer and gives def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::SectionExists(std::string_view section) const {
    return FindSection(section).has_value();
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
    auto s = FindSection(section);
    return s && FindKey(*s, key);
}

std::vector<std::string> IniFile::ReadSections() const {
    std::vector<std::string> out;
    for (const auto& line : lines_) {
        auto name = HeaderName(line.text);
        if (!name)
            continue;
        bool seen = false;
        // Unique without case, in the order first seen, keeping the spelling of the first header.
        for (const auto& o : out)
            seen = seen || AsciiEqualNoCase(o, *name);
        if (!seen)
            out.emplace_back(*name);
    }
    return out;
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> out;
    auto s = FindSection(section);
    if (!s)
        return out;
    std::size_t end = SectionEnd(*s);
    for (std::size_t i = *s + 1; i < end; ++i) {
        auto k = KeyOf(lines_[i].text);
        // Keys come from the first matching section only, deduplicated the same way, with empty
        // keys skipped.
        if (!k || k->empty())
            continue;
        bool seen = false;
        for (const auto& o : out)
            seen = seen || AsciiEqualNoCase(o, *k);
        if (!seen)
            out.emplace_back(*k);
    }
    return out;
}

std::vector<std::string> IniFile::ReadSectionValues(std::string_view section) const {
    std::vector<std::string> out;
    for (const auto& key : ReadSection(section)) {
        // ReadString reads the first line of each key, matching the deduplication in ReadSection.
        out.push_back(key + "=" + ReadString(section, key));
    }
    return out;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // Trimmed and cleared of line breaks before lookup, so the name searched and the name written
    // agree.
    std::string sec = OneLine(Trim(section));
    std::string k = OneLine(Trim(key));
    std::string line = k + "=" + OneLine(value);
    // Set even when the value does not change.
    dirty_ = true;
    auto s = FindSection(sec);
    if (!s) {
        // A blank line separates a new section from non-blank text before it.
        if (!lines_.empty() && !Trim(lines_.back().text).empty())
            AppendLine(NewLine(""));
        AppendLine(NewLine("[" + sec + "]"));
        AppendLine(NewLine(line));
        return;
    }
    if (auto at = FindKey(*s, k)) {
        // The line keeps its own line end; only its text is encoded anew.
        Line& old = lines_[*at];
        // The line is rewritten as key=value in the new spelling, so the old line's spacing and
        // quotes are not kept.
        old.raw = ToCp932(line);
        old.text = std::move(line);
        return;
    }
    // New keys go after the section's last non-blank line.
    std::size_t end = SectionEnd(*s);
    // For [s], a=1, an empty line and [t], SectionEnd is 3, the loop backs up to 2, and the new
    // key goes between a=1 and the blank line.
    while (end > *s + 1 && Trim(lines_[end - 1].text).empty())
        --end;
    // At the end of the file AppendLine gives a last line without a line end its CRLF first.
    if (end == lines_.size()) {
        AppendLine(NewLine(line));
        return;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(end), NewLine(line));
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, long long value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
    auto s = FindSection(section);
    if (!s)
        return;
    if (auto at = FindKey(*s, key)) {
        // Only the first line of the key is removed, and dirty_ changes only then.
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*at));
        dirty_ = true;
    }
}

void IniFile::EraseSection(std::string_view section) {
    // Windows erases every section of that name, not only the first.
    while (auto s = FindSection(section)) {
        std::size_t end = SectionEnd(*s);
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*s),
                     lines_.begin() + static_cast<std::ptrdiff_t>(end));
        dirty_ = true;
    }
}

void IniFile::ReplaceSection(std::string_view section, const std::vector<std::string>& lines) {
    auto s = FindSection(section);
    if (!s) {
        std::string sec = OneLine(Trim(section));
        if (!lines_.empty() && !Trim(lines_.back().text).empty())
            AppendLine(NewLine(""));
        AppendLine(NewLine("[" + sec + "]"));
        s = lines_.size() - 1;
    } else {
        // The header stays; everything after it up to the next header goes, comments and blank
        // lines included.
        std::size_t end = SectionEnd(*s);
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*s + 1),
                     lines_.begin() + static_cast<std::ptrdiff_t>(end));
    }
    std::vector<Line> body;
    body.reserve(lines.size());
    for (const auto& l : lines)
        body.push_back(NewLine(OneLine(l)));
    // Only a header that ended the file can lack a line end, and it needs one before body lines
    // follow.
    if (!body.empty() && lines_[*s].end.empty())
        lines_[*s].end = "\r\n";
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(*s + 1), body.begin(), body.end());
    dirty_ = true;
}

std::string IniFile::Serialize() const {
    // The byte order mark found by Parse comes first, then each raw line with its own end.
    std::string bytes = bom_;
    for (const auto& line : lines_) {
        bytes += line.raw;
        bytes += line.end;
    }
    return bytes;
}

bool IniFile::Save() {
    if (!loadedOk_) {
        lastError_ = "refusing to overwrite unreadable file " + path_.string();
        return false;
    }
    if (!WriteFileAtomically(path_, Serialize(), createMode_, &lastError_, forcedMode_)) {
        return false;
    }
    // Both are set only after the rename succeeded.
    dirty_ = false;
    existed_ = true;
    return true;
}

bool WriteFileAtomically(const fs::path& target, std::string_view bytes, fs::perms createMode,
                         std::string* error, std::optional<fs::perms> forcedMode) {
    auto fail = [&](const std::string& what, int err) {
        if (error)
            *error = what + ": " + ErrnoText(err);
        return false;
    };
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    std::random_device rd;
    std::string tmpName = "." + target.filename().string() + ".tmp" + std::to_string(rd());
    fs::path tmp = folder / tmpName;

    mode_t mode;
    struct stat st {};
    // The mode comes from forcedMode when given, else from the target's current bits, set-id and
    // sticky bits included, else from createMode for a new file.
    if (forcedMode) {
        mode = static_cast<mode_t>(*forcedMode);
    } else if (::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode = static_cast<mode_t>(createMode);
    }
    // Created in the target's folder so rename replaces the target in one step; O_EXCL refuses an
    // existing name, and 0600 keeps others out until fchmod.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail("cannot create " + tmp.string(), errno);
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Saved before close and unlink can change errno.
            int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            return fail("cannot write " + tmp.string(), err);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // The final mode and the data are in place before the rename makes the file visible as the
    // target.
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
        int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        return fail("cannot finish " + tmp.string(), err);
    }
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        return fail("cannot close " + tmp.string(), err);
    }
    // Every failure unlinks the temporary file and leaves the target as it was.
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        return fail("cannot replace " + target.string(), err);
    }
    return true;
}

std::optional<std::string> ReadWholeFile(const fs::path& path, bool* notAFile) {
    if (notAFile)
        *notAFile = false;
    // A FIFO is not even opened: opening it for reading would wait for a writer,
    // or wake one. O_NONBLOCK covers a swap after this look; a regular file
    // reads the same either way.
    struct stat before {};
    // A failed stat is not fatal here: open then reports why, as for a missing file.
    if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
        if (notAFile)
            *notAFile = true;
        return std::nullopt;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == EISDIR && notAFile)
            *notAFile = true;
        return std::nullopt;
    }
    struct stat st {};
    // fstat on the open descriptor catches a path that changed to something else after the stat
    // above.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // st stays zeroed when fstat fails, so st_mode != 0 keeps that failure from counting as
        // not a file.
        if (notAFile && st.st_mode != 0 && !S_ISREG(st.st_mode))
            *notAFile = true;
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    // st_size only reserves space; reading runs to the end of the file, so bytes added meanwhile
    // are read too.
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

}  // namespace ruvato::util
