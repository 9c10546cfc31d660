#pragma once
// The services API: backup, restore, validation and server information.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/fb/attachment.h"
#include "data/fb/error.h"
#include "data/fb/ref.h"

namespace ruvato::data::fb {

// Called with each output line of a service while it runs (the caller may process
// its user interface events there). An exception thrown by it ends the wait.
using LineCallback = std::function<void(const std::string& line)>;

struct RestoreOptions {
    int buffers = 4096;
    int pageSize = 16384;
    bool replace = true;  // replace an existing database (and create a new one)
    bool deactivateIndexes = false;
};

struct ValidationResult {
    // True when the validation ran, printed nothing and raised nothing.
    bool sound = false;
    std::vector<std::string> lines;  // output lines of the validation
    // The error the validation raised. A damaged database is reported this way
    // (its message holds the summary, e.g. "Number of data page errors : 1"); so
    // is a database that could not be validated at all (missing file, login).
    std::optional<Error> error;
};

struct AttachedDatabases {
    int attachments = 0;
    int databases = 0;
    std::vector<std::string> paths;
};

class Service final {
  public:
    Service() noexcept;  // empty
    Service(Service&&) noexcept;
    Service& operator=(Service&&) noexcept;
    ~Service();

    bool isAttached() const noexcept { return static_cast<bool>(svc_); }
    void detach();

    // Backup with the options to ignore limbo transactions, skip garbage collection
    // and write the non-transportable format; verbose.
    void backup(std::string_view database, std::string_view backupFile,
                const LineCallback& onLine = {});
    void restore(std::string_view backupFile, std::string_view database,
                 const RestoreOptions& options = {}, const LineCallback& onLine = {});
    // Full validation (repair action: validate, full, ignore checksums). Never throws
    // an Error; the result carries it.
    ValidationResult validateFull(std::string_view database, const LineCallback& onLine = {});
    // e.g. "LI-V3.0.11.33637 Firebird 3.0"
    std::string serverVersion();
    // Databases currently attached on the server (or on this process's embedded engine).
    AttachedDatabases attachedDatabases();

  private:
    friend Service AttachService(std::string_view host, const AttachOptions& options);
    void connect();
    void run(Firebird::IXpbBuilder* spb, const LineCallback& onLine,
             std::vector<std::string>* keep);
    void readLines(const LineCallback& onLine, std::vector<std::string>* keep);
    std::vector<unsigned char> queryItem(unsigned char item);

    detail::Ref<Firebird::IStatus> status_;
    detail::Ref<Firebird::IService> svc_;
    std::string name_;
    std::vector<unsigned char> spb_;  // attach parameters, kept to reconnect
    // After a failed action the service manager stays "busy" on this attachment:
    // the next action attaches afresh.
    bool stale_ = false;
};

// Attaches the service manager: host "" is the local one (embedded engine), else
// "host" or "host/port" of a server. User and password come from the options
// (embedded() forces the embedded engine); the other options do not apply.
Service AttachService(std::string_view host, const AttachOptions& options);

}  // namespace ruvato::data::fb
