#pragma once
// The work of the server file routines, free of the database engine: the
// configured data roots, the confinement of every path to them, and the file
// and folder operations. Paths arrive as the client sends them (CP932 bytes,
// '\' or '/' separators) and are decoded once, here.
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
    Read,    // existence checks, the source of a copy, short names
    Write,   // the target of a copy, a folder to create
    Remove,  // a file or folder to delete: never a root or a folder holding one
};

// The canonical form of a client path, or FileGuardError when it is blank, not
// absolute, has a ".." part, resolves (through symbolic links) outside every
// root, or, for Remove, is a root or lies above one.
std::filesystem::path ConfinePath(std::string_view cp932Path,
                                  const std::vector<std::filesystem::path>& roots, PathUse use);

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
