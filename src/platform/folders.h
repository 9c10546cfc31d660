#pragma once
// Where things are on this machine: the Linux stand-ins for the Windows special
// folders, the temporary folder and the per-user runtime folder.
//
// When the environment variable RUVATO_ROOT is set, every machine-wide place
// (common data, the user's documents and data, the registry store, the runtime
// folder and the temporary folder) lies under that one folder, so that tests, the
// demo and CI never touch the machine's own folders. docs/platform.md lists the
// places with and without it.
//
// Folder results never end with a separator ("/" itself excepted). The values
// are read from the environment on every call; nothing is cached.
#include <string>
#include <string_view>
#include <vector>

namespace ruvato::platform {

// RUVATO_ROOT as an absolute path without trailing separator; empty when unset or empty.
std::string RuvatoRoot();

// The running program file (/proc/self/exe) and its folder.
std::string ExecutablePath();
std::string ExecutableFolder();

// The user's home folder: RUVATO_ROOT/home under a root, else $HOME or the
// password database's entry. Empty when none is known.
std::string HomeFolder();

// Common (machine-wide) application data when `common`, else the user's.
// Root: <root>/common, <root>/home/.local/share.
// Otherwise: /var/lib/ruvato, $XDG_DATA_HOME or ~/.local/share.
std::string GetAppDataFolder(bool common);

// The user's documents folder. Root: <root>/home/Documents (created when
// missing). Otherwise XDG_DOCUMENTS_DIR from user-dirs.dirs, ~/Documents when it
// exists, the home folder, and the program's folder when nothing is known.
std::string GetDocumentsFolder();

// The folder of the operating system's programs ("/usr/bin"). Not moved by RUVATO_ROOT.
std::string GetSystemFolder();

// The drive of the system folder: "/" stands for it on Linux.
std::string GetSystemDrive();

// By lower-cased name: "desktop", "mydocument", "programfiles". Any other name
// gives an empty text. Root: <root>/home/Desktop, documents, <root>/programs;
// otherwise XDG_DESKTOP_DIR (~/Desktop, home, program folder), documents, /opt.
std::string GetSpecialFolder(std::string_view name);

// The temporary folder the environment names: $TEMP when set; else <root>/tmp
// under a root (created when missing), else $TMPDIR, else /tmp. The result is
// that folder when it exists, otherwise `fallback` unchanged.
std::string GetTempFolder(std::string_view fallback);

// The temporary folder to fall back on: <root>/tmp (created) under a root,
// else $TMPDIR when it is a folder, else "/tmp".
std::string SystemTempFolder();

// True when the folder exists; otherwise creates it with all missing parents
// (never "/" alone, never a blank path) and returns whether it exists now.
bool ForceFolder(const std::string& path);

// The subfolders of `folder` (symbolic links to folders included; "." and ".."
// never), as names or as full paths, sorted as Windows file listings come:
// by upper-cased name, then by bytes. Empty when the folder is blank or missing.
std::vector<std::string> ListSubfolders(const std::string& folder, bool namesOnly);

// Per-user folder for lock files and sockets, mode 0700 and owned by this user,
// created on demand: <root>/run under a root, else $XDG_RUNTIME_DIR/ruvato, else
// /tmp/ruvato-<uid>. Empty when it cannot be made safe (for example when the
// folder exists but belongs to someone else).
std::string RuntimeFolder();
// The same path without creating or checking anything.
std::string RuntimeFolderPath();

// Where the registry store and the machine-wide settings live:
// <root>/etc under a root, else /etc/ruvato. Never created here.
std::string MachineConfigFolder();

// A fresh folder of mode 0700 with a unique name ("ruvato-<purpose>-XXXXXX")
// under GetTempFolder(SystemTempFolder()). `purpose` keeps only letters,
// digits, '.', '_' and '-'. Empty on failure.
std::string MakePrivateTempFolder(std::string_view purpose);

// A private temporary folder owned by this object and removed with everything
// in it when the object goes (unless Keep() was called).
class PrivateTempFolder {
  public:
    explicit PrivateTempFolder(std::string_view purpose);
    ~PrivateTempFolder();
    PrivateTempFolder(PrivateTempFolder&& other) noexcept;
    PrivateTempFolder& operator=(PrivateTempFolder&& other) noexcept;
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

    bool Ok() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }
    // Path() + "/" + name.
    std::string File(std::string_view name) const;
    // Leaves the folder in place when this object goes.
    void Keep() { keep_ = true; }

  private:
    void Remove() noexcept;

    std::string path_;
    bool keep_ = false;
};

// Removes trailing separators ("/" itself stays "/").
std::string WithoutTrailingSeparator(std::string path);

}  // namespace ruvato::platform
