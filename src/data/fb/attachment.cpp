/*
 * Wraps a Firebird attachment: it opens or creates a database from a parameter block, detaches on
 * destruction or move-assignment, and runs transactions and statements. Each Attachment holds one
 * status object that its calls reuse. Cancellation is the exception, because it may run while
 * another thread uses that status. Open builds the parameter block, picks attach or create on the
 * client's provider, and hands the reference to the constructor. The constructor keeps the
 * connection string and dialect, and prepare and execute pass that dialect on. Ping, detach, drop,
 * transactions and statements throw std::logic_error when no connection is held.
 */
#include "data/fb/attachment.h"

#include <ibase.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "data/fb/internal.h"
#include "data/fb/statement.h"
#include "util/sjis.h"

namespace ruvato::data::fb {

using detail::Ref;
using detail::Status;

namespace {

// The parameter block of an attachment; for a create also the page size and charset.
Ref<Firebird::IXpbBuilder> BuildDpb(Status& st, const AttachOptions& o, bool create) {
    // Each text option goes in only when it is non-empty; the SQL dialect is always set.
    Ref<Firebird::IXpbBuilder> dpb = detail::NewXpb(st, Firebird::IXpbBuilder::DPB);
    if (!o.user().empty()) {
        dpb->insertString(&st, isc_dpb_user_name, o.user().c_str());
    }
    if (!o.password().empty()) {
        dpb->insertString(&st, isc_dpb_password, o.password().c_str());
    }
    if (!o.role().empty()) {
        dpb->insertString(&st, isc_dpb_sql_role_name, o.role().c_str());
    }
    if (!o.charset().empty()) {
        dpb->insertString(&st, isc_dpb_lc_ctype, o.charset().c_str());
    }
    dpb->insertInt(&st, isc_dpb_sql_dialect, o.sqlDialect());
    if (o.embedded()) {
        // An embedded attachment is limited through the config entry to the in-process engine
        // provider.
        dpb->insertString(&st, isc_dpb_config, "Providers=Engine12");
    }
    // Page size and default charset matter only when creating; a page size of 0 or less leaves the
    // server's default.
    if (create) {
        if (o.pageSize() > 0) {
            dpb->insertInt(&st, isc_dpb_page_size, o.pageSize());
        }
        if (!o.dbCharset().empty()) {
            dpb->insertString(&st, isc_dpb_set_db_charset, o.dbCharset().c_str());
        }
    }
    return dpb;
}

}  // namespace

Attachment::Attachment() noexcept = default;
Attachment::Attachment(Attachment&&) noexcept = default;

Attachment& Attachment::operator=(Attachment&& other) noexcept {
    if (this != &other) {
        if (att_) {
            // The current connection is detached before the other is taken over. A successful
            // detach releases the interface, so the reference is forgotten. After a failed one the
            // reference is simply dropped by reset.
            Firebird::CheckStatusWrapper st(status_.get());
            att_->detach(&st);
            if ((st.getState() & Firebird::IStatus::STATE_ERRORS) == 0) {
                att_.forget();
            }
            att_.reset();
        }
        // The status object moves together with the attachment it serves.
        status_ = std::move(other.status_);
        att_ = std::move(other.att_);
        connStr_ = std::move(other.connStr_);
        dialect_ = other.dialect_;
    }
    return *this;
}

Attachment::~Attachment() {
    if (att_) {
        Firebird::CheckStatusWrapper st(status_.get());
        att_->detach(&st);
        if ((st.getState() & Firebird::IStatus::STATE_ERRORS) == 0) {
            att_.forget();  // released by a successful detach
        }
        // Otherwise the reference is given back below; the last one closes the connection.
    }
}

// A fresh status object is created here for all later calls on this attachment.
Attachment::Attachment(Ref<Firebird::IAttachment> att, std::string connStr, int dialect)
    : status_(detail::NewStatus()),
      att_(std::move(att)),
      connStr_(std::move(connStr)),
      dialect_(dialect) {}

void Attachment::requireConnected() const {
    if (!att_) {
        throw std::logic_error("database not connected");
    }
}

void Attachment::ping() {
    requireConnected();
    Status st(status_.get());
    att_->ping(&st);
}

void Attachment::detach() {
    requireConnected();
    // Moving the reference out first leaves this object unconnected even if detach fails.
    Ref<Firebird::IAttachment> att = std::move(att_);
    Status st(status_.get());
    att->detach(&st);  // on failure `att` gives back its reference
    att.forget();
}

void Attachment::dropDatabase() {
    requireConnected();
    // As in detach, the object counts as unconnected whatever the drop's outcome.
    Ref<Firebird::IAttachment> att = std::move(att_);
    Status st(status_.get());
    att->dropDatabase(&st);
    att.forget();
}

namespace {

void Cancel(Firebird::IAttachment* att, int option) noexcept {
    if (att == nullptr) {
        return;
    }
    try {
        // A status of its own: the attachment's is in use by the thread being stopped.
        Ref<Firebird::IStatus> own = detail::NewStatus();
        Firebird::CheckStatusWrapper st(own.get());
        att->cancelOperation(&st, option);
    } catch (...) {
        // Nothing is running or the connection is gone: nothing to stop.
    }
}

}  // namespace

void Attachment::cancelOperation() noexcept {
    // This asks the engine to abort the operation now running; Cancel swallows any failure.
    Cancel(att_.get(), fb_cancel_raise);
}

void Attachment::clearCancel() noexcept {
    // Disabling drops a pending request; enabling makes later ones possible again.
    Cancel(att_.get(), fb_cancel_disable);
    Cancel(att_.get(), fb_cancel_enable);
}

Transaction Attachment::startTransaction(const TransactionOptions& options) {
    requireConnected();
    return Transaction(att_.get(), options);
}

Statement Attachment::prepare(Transaction& tra, std::string_view sql) {
    requireConnected();
    return Statement(att_.get(), tra, sql, dialect_);
}

void Attachment::execute(std::string_view sql) {
    // A one-off statement runs in its own default transaction, which is committed right after.
    Transaction tra = startTransaction();
    execute(tra, sql);
    tra.commit();
}

void Attachment::execute(Transaction& tra, std::string_view sql) {
    requireConnected();
    if (!tra.isActive()) {
        throw std::logic_error("transaction not active");
    }
    // The statement text is sent to the server converted to CP932.
    const std::string text = util::ToCp932(sql);
    Status st(status_.get());
    att_->execute(&st, tra.handle(), static_cast<unsigned>(text.size()), text.c_str(),
                  static_cast<unsigned>(dialect_), nullptr, nullptr, nullptr, nullptr);
}

Attachment Attachment::Open(std::string_view connStr, const AttachOptions& options, bool create) {
    // There is no Attachment yet, so a status of its own serves the builder and the attach or
    // create call.
    Ref<Firebird::IStatus> status = detail::NewStatus();
    Status st(status.get());
    Ref<Firebird::IXpbBuilder> dpb = BuildDpb(st, options, create);
    const std::string name(connStr);
    const unsigned length = dpb->getBufferLength(&st);
    const unsigned char* buffer = dpb->getBuffer(&st);
    Firebird::IProvider* provider = Client::Get().provider();
    Ref<Firebird::IAttachment> att(
        create ? provider->createDatabase(&st, name.c_str(), length, buffer)
               : provider->attachDatabase(&st, name.c_str(), length, buffer));
    // The dialect recorded here is the one later prepare and execute calls use.
    return Attachment(std::move(att), name, options.sqlDialect());
}

Attachment Attach(std::string_view connStr, const AttachOptions& options) {
    return Attachment::Open(connStr, options, false);
}

Attachment Create(std::string_view connStr, const AttachOptions& options) {
    return Attachment::Open(connStr, options, true);
}

}  // namespace ruvato::data::fb
