#pragma once
#include "data/fb/ref.h"

namespace ruvato::data::fb {

enum class Isolation {
    ReadCommitted,  // read_committed + rec_version
    Concurrency,    // snapshot: one consistent view for several statements
};

class TransactionOptions final {
  public:
    static TransactionOptions ReadCommitted() { return TransactionOptions(); }
    static TransactionOptions Concurrency() {
        return TransactionOptions().isolation(Isolation::Concurrency);
    }

    TransactionOptions& isolation(Isolation v) {
        isolation_ = v;
        return *this;
    }
    // The program uses nowait: a lock conflict fails at once instead of waiting.
    TransactionOptions& wait(bool v) {
        wait_ = v;
        return *this;
    }
    TransactionOptions& readOnly(bool v) {
        readOnly_ = v;
        return *this;
    }

    Isolation isolation() const noexcept { return isolation_; }
    bool wait() const noexcept { return wait_; }
    bool readOnly() const noexcept { return readOnly_; }

  private:
    Isolation isolation_ = Isolation::ReadCommitted;
    bool wait_ = false;
    bool readOnly_ = false;
};

class Attachment;

// A transaction on one attachment. Started by Attachment::startTransaction; after
// commit or rollback it is inactive and start() begins a new one with the same
// options. The destructor rolls back a transaction that is still active.
class Transaction final {
  public:
    Transaction() noexcept;  // empty and inactive
    Transaction(Transaction&&) noexcept;
    Transaction& operator=(Transaction&&) noexcept;
    ~Transaction();

    bool isActive() const noexcept { return static_cast<bool>(tra_); }
    const TransactionOptions& options() const noexcept { return options_; }

    // Starts a new transaction with the same options; only when inactive.
    void start();
    void commit();
    void commitRetaining();
    void rollback();
    void rollbackRetaining();

    // For the wrapper's own use.
    Firebird::ITransaction* handle() const noexcept { return tra_.get(); }
    Firebird::IAttachment* attachmentHandle() const noexcept { return att_.get(); }

  private:
    friend class Attachment;
    Transaction(Firebird::IAttachment* att, const TransactionOptions& options);
    Firebird::ITransaction* requireActive(const char* what) const;

    detail::Ref<Firebird::IStatus> status_;
    detail::Ref<Firebird::IAttachment> att_;  // one reference of its own
    detail::Ref<Firebird::ITransaction> tra_;
    TransactionOptions options_;
};

}  // namespace ruvato::data::fb
