#pragma once
// Connections to a database: a local path opens with the embedded engine,
// "host:path" or "host/port:path" goes to a Firebird server.
#include <string>
#include <string_view>

#include "data/fb/ref.h"
#include "data/fb/transaction.h"

namespace ruvato::data::fb {

// Parameters of an attachment (and of a database created). Text values go into
// the parameter block as given; the password is never logged or shown.
class AttachOptions final {
  public:
    AttachOptions& user(std::string v) {
        user_ = std::move(v);
        return *this;
    }
    AttachOptions& password(std::string v) {
        password_ = std::move(v);
        return *this;
    }
    AttachOptions& role(std::string v) {
        role_ = std::move(v);
        return *this;
    }
    // Connection character set (lc_ctype). Text is exchanged as CP932 bytes, so this
    // stays "SJIS_0208" (or "NONE"); other sets would garble Japanese text.
    AttachOptions& charset(std::string v) {
        charset_ = std::move(v);
        return *this;
    }
    AttachOptions& sqlDialect(int v) {
        dialect_ = v;
        return *this;
    }
    // For Create only: page size in bytes (0 = engine default) and default character set.
    AttachOptions& pageSize(int v) {
        pageSize_ = v;
        return *this;
    }
    AttachOptions& dbCharset(std::string v) {
        dbCharset_ = std::move(v);
        return *this;
    }
    // Forces the embedded engine for this attachment (Providers=Engine12): a local
    // path never goes through a server, and a "host:path" string fails.
    AttachOptions& embedded(bool v) {
        embedded_ = v;
        return *this;
    }

    const std::string& user() const noexcept { return user_; }
    const std::string& password() const noexcept { return password_; }
    const std::string& role() const noexcept { return role_; }
    const std::string& charset() const noexcept { return charset_; }
    int sqlDialect() const noexcept { return dialect_; }
    int pageSize() const noexcept { return pageSize_; }
    const std::string& dbCharset() const noexcept { return dbCharset_; }
    bool embedded() const noexcept { return embedded_; }

  private:
    std::string user_;
    std::string password_;
    std::string role_;
    std::string charset_ = "SJIS_0208";
    int dialect_ = 3;
    int pageSize_ = 0;
    std::string dbCharset_ = "SJIS_0208";
    bool embedded_ = false;
};

class Statement;

// One open connection. Destroy its transactions, statements and result sets
// before it; the destructor detaches quietly.
class Attachment final {
  public:
    Attachment() noexcept;  // empty: not connected
    Attachment(Attachment&&) noexcept;
    Attachment& operator=(Attachment&&) noexcept;
    ~Attachment();

    // True while the handle holds an attachment (no round trip to the server).
    bool isConnected() const noexcept { return static_cast<bool>(att_); }
    // Round trip to the server; raises Error when the connection is broken.
    void ping();
    // Detaches; raises Error when Firebird refuses (e.g. open transactions). The
    // handle is empty afterwards in every case.
    void detach();
    // Drops the database file and empties the handle.
    void dropDatabase();

    // Asks the engine to stop the operation running on this attachment (a fetch
    // blocked or busy in another thread ends with the "operation was cancelled"
    // error) or, when none runs, the next one. May be called from any thread
    // while the attachment exists; errors are swallowed (there is nothing left
    // to stop). clearCancel() withdraws a request that no operation has met yet.
    void cancelOperation() noexcept;
    void clearCancel() noexcept;

    Transaction startTransaction(const TransactionOptions& options = {});
    Statement prepare(Transaction& tra, std::string_view sql);

    // Runs a statement without parameters (DDL and the like) in its own transaction,
    // committed at once; or inside the caller's transaction.
    void execute(std::string_view sql);
    void execute(Transaction& tra, std::string_view sql);

    const std::string& connectionString() const noexcept { return connStr_; }
    int sqlDialect() const noexcept { return dialect_; }
    // For the wrapper's own use.
    Firebird::IAttachment* handle() const noexcept { return att_.get(); }

  private:
    friend Attachment Attach(std::string_view, const AttachOptions&);
    friend Attachment Create(std::string_view, const AttachOptions&);
    Attachment(detail::Ref<Firebird::IAttachment> att, std::string connStr, int dialect);
    static Attachment Open(std::string_view connStr, const AttachOptions& options, bool create);
    void requireConnected() const;

    detail::Ref<Firebird::IStatus> status_;
    detail::Ref<Firebird::IAttachment> att_;
    std::string connStr_;
    int dialect_ = 3;
};

// Opens an existing database; creates a new one.
Attachment Attach(std::string_view connStr, const AttachOptions& options);
Attachment Create(std::string_view connStr, const AttachOptions& options);

}  // namespace ruvato::data::fb
