#pragma once
// The work of the server file routines, free of the database engine: the
// configured data roots, the confinement of every path to them, and the file
// and folder operations. Paths arrive as the client sends them (CP932 bytes,
// '\' or '/' separators) and are decoded once, here.
//
// A path is checked once (ConfinePath) and then opened folder by folder
// without following links (CheckPath); the work is done relative to the
// folder opened last, never through the path text again.
//
// Every refusal and every I/O error other than "does not exist" raises
// FileGuardError: an answer of false always means "confirmed absent" or
// "not done", never "could not tell".
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ruvato::udr {

class FileGuardError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Name of the configuration file in the server's root folder. Lines
// "DataRoot = /absolute/folder" name the roots; '#' starts a comment line.
inline constexpr std::string_view kConfigFileName = "ruvato_udr.conf";

// The roots listed in the file, canonical (symbolic links resolved). A missing
// or unreadable file, a relative root or a file without any root raises.
std::vector<std::filesystem::path> ReadDataRoots(const std::filesystem::path& configFile);

// CP932 bytes to the server's file name text (UTF-8); raises on bytes that are
// not CP932.
std::string DecodeCp932(std::string_view bytes);

enum class PathUse {
    Read,     // existence checks, the source of a copy, short names
    Write,    // a folder to create
    Replace,  // the target of a copy: the name itself, a link there is replaced
    Remove,   // a file or folder to delete: the name itself (a link is removed,
              // never followed); never a root or a folder holding one
};

// The canonical form of a client path, or FileGuardError when it is blank, not
// absolute, has a ".." part, resolves (through symbolic links) outside every
// root, or, for Remove, is a root or lies above one. Links of existing parts
// are followed (a dangling or looping one is refused); for Replace and Remove
// the last part is kept as it is named: a link there must lead inside the
// roots too, but the path returned is the link's own.
std::filesystem::path ConfinePath(std::string_view cp932Path,
                                  const std::vector<std::filesystem::path>& roots, PathUse use);

// A path that passed ConfinePath, held open: the folders of its canonical form
// are opened one by one from "/" without following any link, down to the
// folder that holds the last part or to the first part that does not exist.
// The routines act relative to that folder, so a folder swapped for a link
// after the check is never followed: what was checked is what is changed. A
// link met on the way (the path changed after the check) raises.
class CheckedPath {
  public:
    CheckedPath(std::filesystem::path path, int folder, std::vector<std::string> rest);
    ~CheckedPath();
    CheckedPath(CheckedPath&& other) noexcept;
    CheckedPath& operator=(CheckedPath&&) = delete;
    CheckedPath(const CheckedPath&) = delete;
    CheckedPath& operator=(const CheckedPath&) = delete;

    // The canonical path, for messages.
    const std::filesystem::path& Path() const { return path_; }
    // The deepest existing folder opened on the way (an O_PATH descriptor).
    int Folder() const { return folder_; }
    // The parts of Path() below Folder(); one part (the name) when the folder
    // holding the last part exists.
    const std::vector<std::string>& Rest() const { return rest_; }
    bool FolderExists() const { return rest_.size() == 1; }
    const std::string& Name() const { return rest_.back(); }

  private:
    std::filesystem::path path_;
    int folder_;
    std::vector<std::string> rest_;
};

CheckedPath CheckPath(std::string_view cp932Path, const std::vector<std::filesystem::path>& roots,
                      PathUse use);

// The work of each mode on checked paths. The last part is examined without
// following a link: for Read and Write paths ConfinePath resolved it, so a
// link there now means the path changed after the check, which raises.
//
// FEXIST and DEXIST: a regular file, a folder.
bool IsFile(const CheckedPath& path);
bool IsFolder(const CheckedPath& path);
// FCOPY (from a Read path to a Replace path): through a temporary file in the
// target's folder renamed over the name. The copy belongs to the server's
// account, so it gets only the source's permission bits (mode & 0777), never
// set-user-ID, set-group-ID or sticky.
bool CopyFile(const CheckedPath& from, const CheckedPath& to);
// FDEL (a Remove path): the name itself, also when it is a link; never a folder.
bool DeleteFile(const CheckedPath& path);
// MKDIR (a Write path): the missing folders, each opened as it is made.
bool MakeFolder(const CheckedPath& path);
// RMDIR (a Remove path): a link named is removed itself; a folder with its
// content, folder by folder through descriptors, links inside removed, never
// followed.
bool RemoveFolder(const CheckedPath& path);

// FILEOPERATION: mode FEXIST, FCOPY, FDEL. DIRECTORYTEST: mode DEXIST, MKDIR,
// RMDIR. The answer is the routine's WBOOL (true = 1). An unknown mode, a blank
// path 1 or a blank path 2 for FCOPY raises.
bool FileOperation(std::string_view mode, std::string_view path1, std::string_view path2,
                   const std::vector<std::filesystem::path>& roots);
bool DirectoryTest(std::string_view mode, std::string_view path1,
                   const std::vector<std::filesystem::path>& roots);

// LONGTOSHORTFILENAME: Linux has no short names, so a confined path comes back
// unchanged (the same bytes).
std::string LongToShortFileName(std::string_view path,
                                const std::vector<std::filesystem::path>& roots);

}  // namespace ruvato::udr
