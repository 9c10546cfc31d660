#pragma once
// The local-machine registry as a read-only ini-format store.
//
// Each section names one key by its full path, backslash separated, with or
// without a leading "\": [SOFTWARE\Marlo\Zaimu16]. Paths match without regard
// to ASCII letter case, and empty path parts are ignored. A key exists when its
// section or any section below it exists; its subkeys are the next parts of the
// sections below it, listed in the order Windows gives them (by upper-cased
// name). Values are "Name=text" lines; integers are written "Name=dword:0000001a"
// (hexadecimal, also "qword:") or as plain decimal; "@" names the key's default
// value. The file is CP932 like every ini file (a UTF-8 byte order mark at its
// start is skipped); a missing or unreadable store reads as an empty registry,
// and State() says which. Changes to the file are seen by the next query.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvato::platform {

class Registry {
  public:
    // The store at <MachineConfigFolder()>/registry.ini. One object per store
    // path, alive for the whole process, so a change of RUVATO_ROOT gives
    // another object and older references stay valid.
    static const Registry& LocalMachine();

    explicit Registry(std::filesystem::path storeFile);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    const std::filesystem::path& StoreFile() const { return storeFile_; }

    // What the store file is, as of now.
    enum class StoreState {
        Ok,          // read, with at least one key
        Missing,     // no file at the path
        NotAFile,    // a folder, FIFO, device or socket in its place
        Unreadable,  // no permission, or no key and text that is no ini text
        Empty,       // no key: nothing but blank lines and comments
    };
    StoreState State() const;

    bool KeyExists(std::string_view keyPath) const;
    // Names of the direct subkeys, as first written in the store, sorted by
    // upper-cased name (then by bytes).
    std::vector<std::string> SubkeyNames(std::string_view keyPath) const;
    // A value of the key's own section; empty when the key, the value or the
    // section is missing, and for an integer value ("dword:"/"qword:").
    std::optional<std::string> ReadString(std::string_view keyPath,
                                          std::string_view valueName) const;
    // "dword:"/"qword:" hexadecimal or a plain (signed) decimal; empty otherwise.
    std::optional<long long> ReadInteger(std::string_view keyPath,
                                         std::string_view valueName) const;

    struct Snapshot;

  private:
    std::shared_ptr<const Snapshot> Current() const;

    std::filesystem::path storeFile_;
    mutable std::mutex mutex_;
    mutable std::shared_ptr<const Snapshot> snapshot_;
};

}  // namespace ruvato::platform
