#pragma once
// The Firebird backup tool (gbak) as a child process: the argument vectors of a
// backup and a restore, its environment, and one run with its exit status and
// log. The tool is started without a shell; the password reaches it only
// through ISC_PASSWORD in its environment, never on its command line.
#include <functional>
#include <string>
#include <vector>

namespace ruvato::data {

// The tool beside the program (ExeFolder/gbak) when there is one, else the
// system's /usr/bin/gbak.
std::string GbakToolPath();

// "-b -g -user USER -y LOG DATABASE BACKUP". Raises EMaintenanceError (see
// maintenance.h) when a path could be taken for a switch (starts with '-') or
// is blank.
std::vector<std::string> BuildGbakBackupArgs(const std::string& tool, const std::string& user,
                                             const std::string& logFile,
                                             const std::string& database,
                                             const std::string& backupFile);
// "-rep -bu 4096 -p 16384 -user USER -y LOG BACKUP DATABASE": replace an
// existing database (Firebird 3 "-r" would refuse to overwrite it).
std::vector<std::string> BuildGbakRestoreArgs(const std::string& tool, const std::string& user,
                                              const std::string& logFile,
                                              const std::string& backupFile,
                                              const std::string& database);

// This process's environment without ISC_USER and ISC_PASSWORD, plus
// ISC_PASSWORD=password when a password is given.
std::vector<std::string> GbakEnvironment(const std::string& password);

struct GbakRun {
    bool started = false;    // false: the tool could not be started at all
    int exitStatus = -1;     // exit code; 128 + signal number when killed by a signal
    std::string logText;     // the -y log as the tool left it
    std::string outputText;  // what the tool wrote to its standard output and error
    // Exit status 0 and no "ERROR" in the log.
    bool Succeeded() const;
};

// Runs args[0] with args and env, standard input from /dev/null, standard output
// and error into `outputFile`, and waits for it, calling `pump` about every
// 100 ms meanwhile (the caller keeps its user interface alive there). When
// `pump` throws, the tool is killed and reaped and the exception passes on.
GbakRun RunGbak(const std::vector<std::string>& args, const std::vector<std::string>& env,
                const std::string& logFile, const std::string& outputFile,
                const std::function<void()>& pump);

}  // namespace ruvato::data
