// The files of the data places, routed by place kind.
#include "data/data_places.h"

#include <filesystem>
#include <string>

#include "data/data_module.h"
#include "data/report_failure.h"
#include "platform/app_settings.h"
#include "platform/folder_ops.h"
#include "platform/folders.h"
#include "util/ascii.h"
#include "util/text.h"

namespace ruvato::data {

// The local place asks the file system through an error code, so an unreadable path counts as "not
// a directory" instead of throwing. Places 1 and 2 go to the server's DIRECTORYTEST procedure, and
// any other place kind gives false.
bool TDataPlaces::DataDirExists(const std::string& path, int placeKind) {
    if (placeKind == 0) {
        std::error_code ec;
        return std::filesystem::is_directory(path, ec);
    }
    if (placeKind == 1 || placeKind == 2) {
        return ServerFileOperation("DExist", path, "");
    }
    return false;
}

bool TDataPlaces::DataMkDir(const std::string& path, int placeKind) {
    if (placeKind == 0) {
        return platform::ForceFolder(path);
    }
    if (placeKind == 1 || placeKind == 2) {
        return ServerFileOperation("MkDir", path, "");
    }
    return false;
}

// Only the local place honours undo, which is passed on to DeleteOrRenameFolder; the server's
// RmDir has no such choice.
bool TDataPlaces::DataRmDir(const std::string& path, int placeKind, bool undo) {
    if (placeKind == 0) {
        return platform::DeleteOrRenameFolder(path, 3, "", undo, true);
    }
    if (placeKind == 1 || placeKind == 2) {
        return ServerFileOperation("RmDir", path, "");
    }
    return false;
}

// Locally, a missing path or a non-folder parent gives Missing, and any other error (for example
// permission denied) gives Unknown. A folder at the path is not a regular file, so it gives
// Missing. On the server, a question that could not be asked gives Unknown, and an unrecognised
// place kind gives Missing.
FileState TDataPlaces::DataFileExistence(const std::string& path, int placeKind) {
    if (placeKind == 0) {
        std::error_code ec;
        const auto status = std::filesystem::status(path, ec);
        if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
            return FileState::Unknown;
        }
        return std::filesystem::is_regular_file(status) ? FileState::Exists : FileState::Missing;
    }
    if (placeKind == 1 || placeKind == 2) {
        const std::optional<bool> answer = ServerFileQuery("FExist", path, "");
        if (!answer) {
            return FileState::Unknown;
        }
        return *answer ? FileState::Exists : FileState::Missing;
    }
    return FileState::Missing;
}

// Unknown folds into false here; callers that must not take "could not ask" for "absent" use
// DataFileExistence.
bool TDataPlaces::DataFileExists(const std::string& path, int placeKind) {
    return DataFileExistence(path, placeKind) == FileState::Exists;
}

bool TDataPlaces::DataFileDelete(const std::string& path, int placeKind, bool undo) {
    if (placeKind == 0) {
        return platform::DeleteOrRenameFolder(path, 3, "", undo, true);
    }
    if (placeKind == 1 || placeKind == 2) {
        return ServerFileOperation("FDel", path, "");
    }
    return false;
}

// On the server a move is a copy followed by a delete. The && skips the delete when the copy
// fails, but when the delete fails after a good copy the result is false and the copy at `to`
// stays.
bool TDataPlaces::DataFileMove(const std::string& from, const std::string& to, int placeKind) {
    if (placeKind == 0) {
        std::error_code ec;
        std::filesystem::rename(from, to, ec);
        return !ec;
    }
    if (placeKind == 1 || placeKind == 2) {
        return ServerFileOperation("FCopy", from, to) && ServerFileOperation("FDel", from, "");
    }
    return false;
}

bool TDataPlaces::DataFileCopy(const std::string& from, const std::string& to, int placeKind) {
    if (placeKind == 0) {
        return platform::CopyOrMoveFolder(from, to, 2);
    }
    if (placeKind == 1 || placeKind == 2) {
        return ServerFileOperation("FCopy", from, to);
    }
    return false;
}

std::string TDataPlaces::DataShortFileName(const std::string& path, int placeKind) {
    if (placeKind == 0) {
        // Linux file systems have no short names: the path stands as it is.
        return path;
    }
    if (placeKind == 1 || placeKind == 2) {
        return ServerLongToShortFileName(path);
    }
    return {};
}

// Folds the "could not ask" answer (nullopt) into false.
bool TDataPlaces::ServerFileOperation(const std::string& mode, const std::string& path1,
                                      const std::string& path2) {
    return ServerFileQuery(mode, path1, path2).value_or(false);
}

// The mode is upper-cased first, so "fexist" and "FExist" both become "FEXIST". An unknown mode or
// a blank path answers false, not nullopt, without touching the database. FCOPY also needs a
// non-blank second path.
std::optional<bool> TDataPlaces::ServerFileQuery(const std::string& mode, const std::string& path1,
                                                 const std::string& path2) {
    const std::string m = util::AsciiUpper(mode);
    const bool fileMode = m == "FEXIST" || m == "FCOPY" || m == "FDEL";
    const bool dirMode = m == "DEXIST" || m == "MKDIR" || m == "RMDIR";
    if (!fileMode && !dirMode) {
        return false;
    }
    if (util::TrimBlanks(path1).empty() || (m == "FCOPY" && util::TrimBlanks(path2).empty())) {
        return false;
    }
    // When the system database is not connected, this connects to HostName for this one question
    // and closes it afterwards. If that connect fails the answer is nullopt, which
    // DataFileExistence turns into Unknown.
    bool connectedHere = false;
    if (!dm_.IBDatabaseDEF().Connected()) {
        if (!dm_.fnAccDefConnected(platform::AppSettings().HostName, 1)) {
            return std::nullopt;
        }
        connectedHere = true;
    }
    const std::string message = "サーバーへのファイル操作(" + m + ")に失敗しました。";
    // The empty optional is the failure value, so a Firebird error also yields nullopt rather than
    // false.
    const std::optional<bool> result =
        ReportOnFailure("TDM.ServerFileOperation", message, std::optional<bool>(), [&] {
            TOwnTransaction own(dm_.IBTransactionDEF());
            // File modes call FILEOPERATION with two paths and folder modes call DIRECTORYTEST
            // with one. FILEPATH2 is bound only for file modes because the folder statement has no
            // such parameter.
            fb::Statement st = dm_.IBTransactionDEF().Prepare(
                fileMode ? "SELECT WBOOL FROM FILEOPERATION(:MODE,:FILEPATH1,:FILEPATH2)"
                         : "SELECT WBOOL FROM DIRECTORYTEST(:MODE,:FILEPATH1)");
            st.setString("MODE", m);
            st.setString("FILEPATH1", path1);
            if (fileMode) {
                st.setString("FILEPATH2", path2);
            }
            fb::ResultSet rs = st.openCursor(dm_.IBTransactionDEF().Handle());
            // The answer is true only when a row comes back with WBOOL equal to 1; no row counts
            // as false.
            const bool answer = rs.next() && rs.getInt("WBOOL") == 1;
            rs.close();
            own.Commit();
            return std::optional<bool>(answer);
        });
    // Only a connection opened by this call is closed. An error from Close is swallowed so that
    // the answer already read is still returned.
    if (connectedHere) {
        try {
            dm_.IBDatabaseDEF().Close();
        } catch (...) {
        }
    }
    return result;
}

// A blank path answers empty without connecting. It uses the same connect-and-close pattern as
// ServerFileQuery, and no row, a failed connect or a Firebird error all give an empty string.
std::string TDataPlaces::ServerLongToShortFileName(const std::string& path) {
    if (util::TrimBlanks(path).empty()) {
        return {};
    }
    bool connectedHere = false;
    if (!dm_.IBDatabaseDEF().Connected()) {
        if (!dm_.fnAccDefConnected(platform::AppSettings().HostName, 1)) {
            return {};
        }
        connectedHere = true;
    }
    static constexpr std::string_view kMessage =
        "サーバーからのファイル名の変換(LongToShort)に失敗しました。";
    std::string result =
        ReportOnFailure("TDM.ServerLongToShortFileName", kMessage, std::string(), [&] {
            TOwnTransaction own(dm_.IBTransactionDEF());
            fb::Statement st = dm_.IBTransactionDEF().Prepare(
                "SELECT SHORTNAME FROM LONGTOSHORTFILENAME(:LONGNAME)");
            st.setString("LONGNAME", path);
            fb::ResultSet rs = st.openCursor(dm_.IBTransactionDEF().Handle());
            std::string shortName;
            if (rs.next()) {
                shortName = rs.getTrimmedString("SHORTNAME");
            }
            rs.close();
            own.Commit();
            return shortName;
        });
    if (connectedHere) {
        try {
            dm_.IBDatabaseDEF().Close();
        } catch (...) {
        }
    }
    return result;
}

// True only for the standard edition (OemEdition 0) when the place kind is not the shared server.
bool TDataPlaces::IsDirectDataPlace() const {
    const auto& app = platform::AppSettings();
    return app.OemEdition == 0 && app.PlaceKind != platform::kPlaceSharedServer;
}

}  // namespace ruvato::data
