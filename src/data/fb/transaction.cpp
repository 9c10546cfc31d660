/*
 * Wraps one Firebird transaction on an attachment. start builds a parameter block from the options
 * and begins the transaction, commit and rollback end it, and the retaining variants keep the same
 * handle active. An empty tra_ is what "inactive" means. QuietRollback ends a still-active
 * transaction without throwing, both in the destructor and before a move-assignment takes over
 * another transaction.
 */
#include "data/fb/transaction.h"

#include <ibase.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "data/fb/internal.h"

namespace ruvato::data::fb {

using detail::Ref;
using detail::Status;

namespace {

// CheckStatusWrapper records errors instead of throwing. A successful rollback releases the
// interface itself, so the reference forgets it; after a failure, reset releases this side's
// reference.
void QuietRollback(Firebird::IStatus* status, Ref<Firebird::ITransaction>& tra) noexcept {
    if (!tra) {
        return;
    }
    Firebird::CheckStatusWrapper st(status);
    tra->rollback(&st);
    if ((st.getState() & Firebird::IStatus::STATE_ERRORS) == 0) {
        tra.forget();  // released by a successful rollback
    }
    tra.reset();
}

}  // namespace

Transaction::Transaction() noexcept = default;
Transaction::Transaction(Transaction&&) noexcept = default;

// Any transaction still active here is rolled back before the other's state is taken; the other is
// left with an empty tra_, which means inactive.
Transaction& Transaction::operator=(Transaction&& other) noexcept {
    if (this != &other) {
        QuietRollback(status_.get(), tra_);
        status_ = std::move(other.status_);
        att_ = std::move(other.att_);
        tra_ = std::move(other.tra_);
        options_ = other.options_;
    }
    return *this;
}

Transaction::~Transaction() {
    QuietRollback(status_.get(), tra_);
}

Transaction::Transaction(Firebird::IAttachment* att, const TransactionOptions& options)
    : status_(detail::NewStatus()), options_(options) {
    att->addRef();
    att_.reset(att);
    start();
}

void Transaction::start() {
    if (!att_) {
        throw std::logic_error("transaction has no attachment");
    }
    if (tra_) {
        throw std::logic_error("transaction already active");
    }
    Status st(status_.get());
    Ref<Firebird::IXpbBuilder> tpb = detail::NewXpb(st, Firebird::IXpbBuilder::TPB);
    // Concurrency gives one snapshot for the whole transaction; otherwise read committed with
    // record versions.
    if (options_.isolation() == Isolation::Concurrency) {
        tpb->insertTag(&st, isc_tpb_concurrency);
    } else {
        tpb->insertTag(&st, isc_tpb_read_committed);
        tpb->insertTag(&st, isc_tpb_rec_version);
    }
    tpb->insertTag(&st, options_.wait() ? isc_tpb_wait : isc_tpb_nowait);
    tpb->insertTag(&st, options_.readOnly() ? isc_tpb_read : isc_tpb_write);
    tra_.reset(att_->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st)));
}

Firebird::ITransaction* Transaction::requireActive(const char* what) const {
    if (!tra_) {
        throw std::logic_error(std::string(what) + ": transaction not active");
    }
    return tra_.get();
}

void Transaction::commit() {
    Firebird::ITransaction* tra = requireActive("commit");
    Status st(status_.get());
    tra->commit(&st);  // on failure the transaction stays active (roll it back)
    // A successful commit releases the interface, so only the pointer is dropped. If commit
    // throws, this line is not reached and the transaction stays active.
    tra_.forget();
}

void Transaction::commitRetaining() {
    Firebird::ITransaction* tra = requireActive("commitRetaining");
    Status st(status_.get());
    // The same handle stays active, so isActive remains true.
    tra->commitRetaining(&st);
}

void Transaction::rollback() {
    requireActive("rollback");
    // Inactive afterwards in every case: a transaction that cannot be rolled back
    // (lost connection) is given up; the server undoes it.
    Ref<Firebird::ITransaction> tra = std::move(tra_);
    Status st(status_.get());
    tra->rollback(&st);
    // Rollback released the interface. If it throws instead, the local reference is destroyed and
    // releases it, and tra_ is already empty.
    tra.forget();
}

void Transaction::rollbackRetaining() {
    Firebird::ITransaction* tra = requireActive("rollbackRetaining");
    Status st(status_.get());
    tra->rollbackRetaining(&st);
}

}  // namespace ruvato::data::fb
