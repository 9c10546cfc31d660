/*
 * Provides the shared helpers of the maintenance tests. CreateFixtureDb runs the schema loader
 * script in a child shell and fails the calling test on any non-zero exit. RecordingHost answers
 * each maintenance request by appending its name to calls and acting on the real attachment dat.
 * It remembers the dataset name from the last ConnectDataset so that ReopenDataset can attach
 * again. Credentials are read from the application settings each time an attachment is made, so a
 * test must set them before connecting. LoadServerRoutines runs the statements of a
 * caret-terminated SET TERM block one at a time.
 */
#include "maintenance_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/app_settings.h"
#include "util/ini_file.h"

namespace ruvato::data::test {

void CreateFixtureDb(const std::string& variant, const std::string& path) {
    const std::string script = std::string(RUVATO_SOURCE_DIR) + "/schema/create-db.sh";
    const pid_t pid = fork();
    // fork returns -1 on failure; ASSERT_GE then returns from this void function before any wait.
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl("/bin/sh", "sh", script.c_str(), variant.c_str(), path.c_str(),
              static_cast<char*>(nullptr));
        // Reached only when execl fails. The child exits with 127, which the parent's check below
        // also counts as a failure; _exit skips the atexit handlers of the copied test process.
        _exit(127);
    }
    int status = 0;
    // Blocks until the loader finishes. A child killed by a signal makes WIFEXITED false, so that
    // also fails the test.
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "create-db.sh " << variant;
}

namespace {
std::string DatasetName(const std::string& host, const std::string& folder) {
    const std::string local = folder + "/" + platform::Published().DataFile;
    return host.empty() || host == "127.0.0.1" ? local : host + ":" + local;
}
fb::AttachOptions Account() {
    // The settings are read on every call, so a change a test makes after construction still
    // applies to the next attach.
    const auto& app = platform::AppSettings();
    return fb::AttachOptions().user(app.DatabaseUser).password(app.DatabasePassword);
}
}  // namespace

void RecordingHost::CloseDataset() {
    calls.push_back("close");
    // datName is left unchanged so that ReopenDataset can attach to the same database afterwards.
    dat.detach();
}

bool RecordingHost::ReopenDataset() {
    calls.push_back("reopen");
    // Unlike ConnectDataset, this does not catch fb::Error, so a failed attach propagates to the
    // maintenance code rather than returning false. datName is empty if ConnectDataset was never
    // called.
    dat = fb::Attach(datName, Account());
    return true;
}

bool RecordingHost::ConnectDataset(const std::string& host, const std::string& folder) {
    // The call is logged before the attempt, so a failed connect still appears in calls.
    calls.push_back("connect " + folder);
    if (dat.isConnected()) {
        dat.detach();
    }
    try {
        // datName is set before the attach, so after a failed connect a later reopen targets the
        // new name.
        datName = DatasetName(host, folder);
        dat = fb::Attach(datName, Account());
        return true;
    } catch (const fb::Error&) {
        return false;
    }
}

void RecordingHost::ClearOpInf() {
    calls.push_back("clearopinf");
    // Runs in its own transaction and requires dat to be connected; every OPINF row is removed.
    fb::Transaction tra = dat.startTransaction();
    dat.execute(tra, "DELETE FROM OPINF");
    tra.commit();
}

void RecordingHost::DisconnectDataset() {
    calls.push_back("disconnect");
    // When nothing is attached, the call is only logged.
    if (dat.isConnected()) {
        dat.detach();
    }
}

bool RecordingHost::DataFileMove(const std::string& from, const std::string& to, int placeKind) {
    calls.push_back("move");
    // Only place kind 0 is handled. Any other kind returns false without touching either file, and
    // a test uses this to force a move failure.
    if (placeKind != 0) {
        return false;
    }
    std::error_code ec;
    // The error_code overload does not throw; a failed rename, for example across filesystems or
    // with a missing source, becomes false.
    std::filesystem::rename(from, to, ec);
    return !ec;
}

void LoadServerRoutines(fb::Attachment& att) {
    // An unreadable file becomes an empty script, which then fails both marker assertions below.
    const std::string script =
        util::ReadWholeFile(std::string(RUVATO_SOURCE_DIR) + "/schema/server_routines.sql")
            .value_or("");
    const auto begin = script.find("SET TERM ^ ;");
    const auto end = script.find("SET TERM ; ^");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // The value 12 is the length of the opening marker. With the marker at offset 0, the body
    // starts at 12 and stops just before the closing marker.
    const std::string body = script.substr(begin + 12, end - begin - 12);
    std::size_t start = 0;
    // Each statement runs up to, but not including, its caret. Any text after the last caret, such
    // as trailing whitespace, is never executed.
    for (std::size_t caret; (caret = body.find('^', start)) != std::string::npos;
         start = caret + 1) {
        att.execute(body.substr(start, caret - start));
    }
}

}  // namespace ruvato::data::test
