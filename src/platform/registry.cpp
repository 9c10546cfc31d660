/*
 * Answers key and value queries from an ini file that stands in for the local-machine registry.
 * Each query calls Current(), which stats the store and reuses the last Snapshot while the file's
 * identity, size and times are unchanged. Otherwise it builds and loads a new Snapshot under the
 * object's mutex. Snapshots are shared as const pointers, so a query keeps reading the one it got
 * even if a reload replaces it meanwhile.
 */
#include "platform/registry.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <exception>
#include <map>

#include "platform/folders.h"
#include "util/ascii.h"
#include "util/ini_file.h"

namespace ruvato::platform {
namespace fs = std::filesystem;

namespace {

// Path parts in their written case; empty parts dropped.
std::vector<std::string> SplitKeyPath(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The bound includes size() so the part after the last backslash is read too. For
    // "\SOFTWARE\\X ", the parts are "SOFTWARE" and "X", and the leading, doubled and trailing
    // pieces drop out as empty.
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view part = path.substr(start, end - start);
        while (!part.empty() && (part.front() == ' ' || part.front() == '\t'))
            part.remove_prefix(1);
        while (!part.empty() && (part.back() == ' ' || part.back() == '\t'))
            part.remove_suffix(1);
        if (!part.empty())
            parts.emplace_back(part);
        start = end + 1;
    }
    return parts;
}

// Only the first `count` parts are joined; count 0 gives "", the root key, which IndexSections
// uses for ancestors.
std::string JoinUpper(const std::vector<std::string>& parts, std::size_t count) {
    std::string key;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            key += '\\';
        key += util::AsciiUpper(parts[i]);
    }
    return key;
}

std::optional<long long> ParseInteger(std::string_view text) {
    auto parse = [](std::string_view digits, int base) -> std::optional<long long> {
        if (digits.empty())
            return std::nullopt;
        if (base == 16) {
            unsigned long long v = 0;
            auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
            // from_chars takes no "0x" prefix, sign or blank, and the whole text must be consumed,
            // so "dword:1a " fails.
            if (ec != std::errc() || p != digits.data() + digits.size())
                return std::nullopt;
            return static_cast<long long>(v);
        }
        long long v = 0;
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, 10);
        if (ec != std::errc() || p != digits.data() + digits.size())
            return std::nullopt;
        return v;
    };
    // For "DWORD:0000001a" the case-blind prefix matches and "0000001a" parses to 26. Nine or more
    // digits after "dword:" are refused before parsing.
    std::string upper = util::AsciiUpper(text.substr(0, std::min<std::size_t>(text.size(), 6)));
    if (upper.rfind("DWORD:", 0) == 0) {
        std::string_view hex = text.substr(6);
        if (hex.size() > 8)
            return std::nullopt;
        return parse(hex, 16);
    }
    if (upper.rfind("QWORD:", 0) == 0) {
        std::string_view hex = text.substr(6);
        if (hex.size() > 16)
            return std::nullopt;
        return parse(hex, 16);
    }
    // from_chars rejects a leading '+' but accepts '-', so "+5" and "-5" both parse; a decimal out
    // of range fails with result_out_of_range.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    return parse(text, 10);
}

// Looks at the prefix alone, so "dword:zz" counts as an integer form: ReadString refuses it and
// ReadInteger cannot parse it.
bool IsIntegerForm(std::string_view text) {
    std::string upper = util::AsciiUpper(text.substr(0, std::min<std::size_t>(text.size(), 6)));
    return upper.rfind("DWORD:", 0) == 0 || upper.rfind("QWORD:", 0) == 0;
}

// Compared as a whole: a missing file stamps as all defaults, so repeated queries on a missing
// store reuse one Missing snapshot.
struct FileStamp {
    bool exists = false;
    bool regular = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    long long ctimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const fs::path& path) {
    struct stat st {};
    FileStamp s;
    if (::stat(path.c_str(), &st) != 0)
        return s;
    s.exists = true;
    s.regular = S_ISREG(st.st_mode);
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    s.ctimeNs = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    return s;
}

}  // namespace

// Built once by Current() and never changed after it is published.
struct Registry::Snapshot {
    FileStamp stamp;
    Registry::StoreState state = Registry::StoreState::Missing;
    std::unique_ptr<util::IniFile> ini;  // null when the store is missing or unreadable
    // Upper-cased key path of each section -> the section's name as written
    // (the first of sections naming the same key).
    std::map<std::string, std::string> sections;
    // Upper-cased key path (also every ancestor, "" for the root) -> its direct
    // subkeys: upper-cased name -> name as first written.
    std::map<std::string, std::map<std::string, std::string>> children;

    const std::string* Section(std::string_view keyPath) const {
        std::vector<std::string> parts = SplitKeyPath(keyPath);
        auto it = sections.find(JoinUpper(parts, parts.size()));
        return it == sections.end() ? nullptr : &it->second;
    }

    // Reads the store (a regular file when stamped); state stays Unreadable when
    // it cannot be read.
    void Load(const fs::path& storeFile) {
        std::unique_ptr<util::IniFile> file;
        try {
            // A constructor that throws leaves `file` null, and the state stays the Unreadable set
            // by Current().
            file = std::make_unique<util::IniFile>(storeFile);
        } catch (const std::exception&) {
            file.reset();  // an unreadable store reads as empty
        }
        if (file && file->LoadedOk()) {
            IndexSections(*file);
            if (!sections.empty()) {
                state = Registry::StoreState::Ok;
            } else if (!file->HasUnplacedText()) {
                state = Registry::StoreState::Empty;
            }
            ini = std::move(file);
        } else if (file && file->NotAFile()) {
            state = Registry::StoreState::NotAFile;  // swapped since the stamp was taken
        }
    }

    void IndexSections(util::IniFile& file) {
        for (const std::string& section : file.ReadSections()) {
            std::vector<std::string> parts = SplitKeyPath(section);
            if (parts.empty())
                continue;
            sections.emplace(JoinUpper(parts, parts.size()), section);
            // "[A\B\C]" adds section "A\B\C" and the children entries ""→A, "A"→B and "A\B"→C;
            // emplace keeps the first spelling of a name.
            for (std::size_t depth = 0; depth < parts.size(); ++depth) {
                children[JoinUpper(parts, depth)].emplace(util::AsciiUpper(parts[depth]),
                                                          parts[depth]);
            }
        }
    }
};

// The path is recomputed on every call, and entries are never erased, so each object keeps its
// address for the whole process.
const Registry& Registry::LocalMachine() {
    static std::mutex mutex;
    static std::map<fs::path, std::unique_ptr<Registry>> stores;
    fs::path file = fs::path(MachineConfigFolder()) / "registry.ini";
    std::lock_guard lock(mutex);
    auto& slot = stores[file];
    if (!slot)
        slot = std::make_unique<Registry>(file);
    return *slot;
}

Registry::Registry(fs::path storeFile) : storeFile_(std::move(storeFile)) {}

Registry::~Registry() = default;

std::shared_ptr<const Registry::Snapshot> Registry::Current() const {
    // The stat runs outside the lock; building and loading a new snapshot happens under it, so
    // concurrent callers wait for one load instead of loading twice.
    FileStamp stamp = StampOf(storeFile_);
    std::lock_guard lock(mutex_);
    if (snapshot_ && snapshot_->stamp == stamp)
        return snapshot_;
    auto snap = std::make_shared<Snapshot>();
    snap->stamp = stamp;
    // A regular file starts as Unreadable and only Load can raise it to Ok or Empty.
    snap->state = !stamp.exists   ? StoreState::Missing
                  : stamp.regular ? StoreState::Unreadable
                                  : StoreState::NotAFile;
    if (stamp.regular)
        snap->Load(storeFile_);
    snapshot_ = snap;
    return snap;
}

Registry::StoreState Registry::State() const {
    return Current()->state;
}

bool Registry::KeyExists(std::string_view keyPath) const {
    auto snap = Current();
    std::vector<std::string> parts = SplitKeyPath(keyPath);
    std::string key = JoinUpper(parts, parts.size());
    // children also holds every ancestor, so "A\B" exists when only "[A\B\C]" is written. ""
    // exists whenever any section was indexed.
    return snap->sections.count(key) != 0 || snap->children.count(key) != 0;
}

std::vector<std::string> Registry::SubkeyNames(std::string_view keyPath) const {
    auto snap = Current();
    std::vector<std::string> parts = SplitKeyPath(keyPath);
    std::vector<std::string> names;
    auto it = snap->children.find(JoinUpper(parts, parts.size()));
    if (it == snap->children.end())
        return names;
    // The map is ordered by upper-cased name; equal upper-cased names are one key.
    for (const auto& [upper, name] : it->second)
        names.push_back(name);
    return names;
}

std::optional<std::string> Registry::ReadString(std::string_view keyPath,
                                                std::string_view valueName) const {
    auto snap = Current();
    const std::string* section = snap->Section(keyPath);
    if (section == nullptr || !snap->ini)
        return std::nullopt;
    // An empty value name reads the default value, stored under "@".
    std::string_view name = valueName.empty() ? std::string_view("@") : valueName;
    if (!snap->ini->ValueExists(*section, name))
        return std::nullopt;
    std::string value = snap->ini->ReadString(*section, name);
    // A string that looks like an integer is refused here and read through ReadInteger.
    if (IsIntegerForm(value))
        return std::nullopt;
    return value;
}

std::optional<long long> Registry::ReadInteger(std::string_view keyPath,
                                               std::string_view valueName) const {
    auto snap = Current();
    const std::string* section = snap->Section(keyPath);
    if (section == nullptr || !snap->ini)
        return std::nullopt;
    std::string_view name = valueName.empty() ? std::string_view("@") : valueName;
    if (!snap->ini->ValueExists(*section, name))
        return std::nullopt;
    // Any text that is neither integer form, such as a blank value or "12abc", gives no value.
    return ParseInteger(snap->ini->ReadString(*section, name));
}

}  // namespace ruvato::platform
