#pragma once
// The connections to the Firebird databases and the transactions on them, in the
// terms of the data module: a database with its name and parameter lines, a
// transaction with fixed parameters, and the transaction one operation owns.
#include <string>
#include <string_view>
#include <vector>

#include "data/fb/fb.h"

namespace ruvato::data {

class TIBTransaction;

// One connection: the database name and the parameter lines it was last given
// ("user_name=", "password=", "lc_ctype="), and the attachment while connected.
// A local path opens with the embedded engine, "host:path" through a server.
class TIBDatabase final {
  public:
    TIBDatabase() = default;
    TIBDatabase(const TIBDatabase&) = delete;
    TIBDatabase& operator=(const TIBDatabase&) = delete;
    ~TIBDatabase();

    std::string DatabaseName;
    std::vector<std::string> Params;  // hold the password: never log them

    bool Connected() const noexcept { return att_.isConnected(); }
    // Attaches DatabaseName with Params (SQL dialect 3). Raises fb::Error.
    void Open();
    // Rolls back this connection's active transactions and detaches. Raises
    // fb::Error when Firebird refuses; the connection is closed in every case.
    void Close();
    // Drops the attachment and its transactions without raising (lost connection).
    void ForceClose() noexcept;

    fb::Attachment& Attachment() { return att_; }

  private:
    friend class TIBTransaction;
    std::vector<TIBTransaction*> transactions_;
    fb::Attachment att_;
};

// A transaction on one TIBDatabase with fixed parameters, inactive until started.
class TIBTransaction final {
  public:
    TIBTransaction(TIBDatabase& db, fb::TransactionOptions options);
    TIBTransaction(const TIBTransaction&) = delete;
    TIBTransaction& operator=(const TIBTransaction&) = delete;
    ~TIBTransaction();

    bool InTransaction() const noexcept { return tra_.isActive(); }
    // Raises std::logic_error when already active or the database is not connected.
    void StartTransaction();
    // Both do nothing on an inactive transaction.
    void Commit();
    void Rollback();

    TIBDatabase& Database() { return db_; }
    fb::Transaction& Handle() { return tra_; }
    // Prepares a statement on the database in this (active) transaction.
    fb::Statement Prepare(std::string_view sql);

  private:
    friend class TIBDatabase;
    void Drop() noexcept;

    TIBDatabase& db_;
    fb::TransactionOptions options_;
    fb::Transaction tra_;
};

// Starts a transaction for one operation when none is active, and finishes only
// a transaction it started: Commit() commits it, the destructor rolls it back.
class TOwnTransaction final {
  public:
    explicit TOwnTransaction(TIBTransaction& tra);
    TOwnTransaction(const TOwnTransaction&) = delete;
    TOwnTransaction& operator=(const TOwnTransaction&) = delete;
    ~TOwnTransaction();

    bool Started() const noexcept { return started_; }
    void Commit();
    void Rollback() noexcept;

  private:
    TIBTransaction& tra_;
    bool started_ = false;
};

}  // namespace ruvato::data
