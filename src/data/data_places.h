#pragma once
// The files of the data places, routed by place kind: 0 is the local file system,
// 1 and 2 a server that the system database's procedures act on.
#include <optional>
#include <string>

namespace ruvato::data {

class TDM;

// A file's state as a routed existence check sees it: a server that cannot be
// asked gives Unknown, never Missing.
enum class FileState { Exists, Missing, Unknown };

class TDataPlaces final {
  public:
    explicit TDataPlaces(TDM& dm) : dm_(dm) {}

    bool DataDirExists(const std::string& path, int placeKind);
    bool DataMkDir(const std::string& path, int placeKind);
    bool DataRmDir(const std::string& path, int placeKind, bool undo);
    bool DataFileExists(const std::string& path, int placeKind);
    FileState DataFileExistence(const std::string& path, int placeKind);
    bool DataFileDelete(const std::string& path, int placeKind, bool undo);
    bool DataFileMove(const std::string& from, const std::string& to, int placeKind);
    bool DataFileCopy(const std::string& from, const std::string& to, int placeKind);
    std::string DataShortFileName(const std::string& path, int placeKind);
    bool ServerFileOperation(const std::string& mode, const std::string& path1,
                             const std::string& path2);
    // As ServerFileOperation, with "could not ask" kept apart from "false".
    std::optional<bool> ServerFileQuery(const std::string& mode, const std::string& path1,
                                        const std::string& path2);
    std::string ServerLongToShortFileName(const std::string& path);
    bool IsDirectDataPlace() const;

  private:
    TDM& dm_;
};

}  // namespace ruvato::data
