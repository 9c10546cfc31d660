/*
 * Runs actions on the Firebird service manager over one attachment. AttachService builds the
 * attach parameter block and name, keeps both, and calls connect, which attaches with them. Each
 * action builds a start block and hands it to run. run reattaches when the last action failed or
 * no attachment is held, starts the action, then reads output lines until an empty one marks the
 * end. Any exception marks the attachment stale, so the next call attaches afresh. Information
 * calls go through queryItem and parse the tagged reply by hand; a reply that does not fit its
 * layout raises a read error.
 */
#include "data/fb/service.h"

#include <ibase.h>

#include <stdexcept>
#include <utility>

#include "data/fb/internal.h"

namespace ruvato::data::fb {

using detail::Ref;
using detail::Status;

namespace {

// Reply lengths are 16-bit: a larger buffer makes the service answer "truncated".
constexpr std::size_t kReplySize = 32000;

// Little-endian 16-bit length as service replies store it; for example the bytes 0x10 0x00 give
// 16.
unsigned Read16(const unsigned char* p) {
    return static_cast<unsigned>(p[0] | (p[1] << 8));
}
// Little-endian 32-bit value, built from unsigned parts so that shifting into the top byte cannot
// overflow a signed int.
int Read32(const unsigned char* p) {
    return static_cast<int>(static_cast<unsigned>(p[0]) | (static_cast<unsigned>(p[1]) << 8) |
                            (static_cast<unsigned>(p[2]) << 16) |
                            (static_cast<unsigned>(p[3]) << 24));
}

// Raises with the network read error code, so a malformed reply is reported like a failed read.
[[noreturn]] void BadReply() {
    detail::RaiseCodes({gds::kNetReadError}, "unexpected service reply");
}

}  // namespace

Service::Service() noexcept = default;
Service::Service(Service&&) noexcept = default;

// Detaches the held attachment before taking the other's. A successful detach has already released
// it, so the reference is forgotten. After a failed detach, reset releases it instead.
// CheckStatusWrapper keeps errors from being raised, since this operator is noexcept.
Service& Service::operator=(Service&& other) noexcept {
    if (this != &other) {
        if (svc_) {
            Firebird::CheckStatusWrapper st(status_.get());
            svc_->detach(&st);
            if ((st.getState() & Firebird::IStatus::STATE_ERRORS) == 0) {
                svc_.forget();
            }
            svc_.reset();
        }
        status_ = std::move(other.status_);
        svc_ = std::move(other.svc_);
        name_ = std::move(other.name_);
        spb_ = std::move(other.spb_);
        // The moved-from service is left not stale as well as empty.
        stale_ = std::exchange(other.stale_, false);
    }
    return *this;
}

// Same detach rule as move assignment: when detach fails, the Ref's own release runs as the member
// is destroyed.
Service::~Service() {
    if (svc_) {
        Firebird::CheckStatusWrapper st(status_.get());
        svc_->detach(&st);
        if ((st.getState() & Firebird::IStatus::STATE_ERRORS) == 0) {
            svc_.forget();  // released by a successful detach
        }
    }
}

// Unlike the destructor, this raises detach errors through Status. Clearing name_ first makes run
// and queryItem refuse with "service not attached" instead of reconnecting.
void Service::detach() {
    if (!svc_) {
        name_.clear();
        return;
    }
    name_.clear();
    spb_.clear();
    // Moved out first, so svc_ is empty even if detach raises.
    Ref<Firebird::IService> svc = std::move(svc_);
    Status st(status_.get());
    svc->detach(&st);
    svc.forget();
}

Service AttachService(std::string_view host, const AttachOptions& options) {
    Service s;
    s.status_ = detail::NewStatus();
    Status st(s.status_.get());
    Ref<Firebird::IXpbBuilder> spb = detail::NewXpb(st, Firebird::IXpbBuilder::SPB_ATTACH);
    if (!options.user().empty()) {
        spb->insertString(&st, isc_spb_user_name, options.user().c_str());
    }
    if (!options.password().empty()) {
        spb->insertString(&st, isc_spb_password, options.password().c_str());
    }
    // Selects the embedded engine through the attach configuration, whatever the host.
    if (options.embedded()) {
        spb->insertString(&st, isc_spb_config, "Providers=Engine12");
    }
    const unsigned char* buffer = spb->getBuffer(&st);
    // Kept so that connect can reattach after a failed action without rebuilding from the options.
    s.spb_.assign(buffer, buffer + spb->getBufferLength(&st));
    // Empty host names the local service manager; for example host "srv/3051" gives
    // "srv/3051:service_mgr".
    s.name_ = host.empty() ? std::string("service_mgr") : std::string(host) + ":service_mgr";
    s.connect();
    return s;
}

// Any held attachment is dropped quietly, so a service left busy by a failed action cannot block
// the new attach. Only the new attach raises errors.
void Service::connect() {
    if (svc_) {
        Firebird::CheckStatusWrapper quiet(status_.get());
        svc_->detach(&quiet);
        if ((quiet.getState() & Firebird::IStatus::STATE_ERRORS) == 0) {
            svc_.forget();
        }
        svc_.reset();
    }
    Status st(status_.get());
    svc_.reset(Client::Get().provider()->attachServiceManager(
        &st, name_.c_str(), static_cast<unsigned>(spb_.size()), spb_.data()));
    // Cleared only after the attach succeeded; a failed attach leaves the flag as it was.
    stale_ = false;
}

void Service::run(Firebird::IXpbBuilder* spb, const LineCallback& onLine,
                  std::vector<std::string>* keep) {
    // An empty name with no attachment means never attached, or detached on purpose.
    if (!svc_ && name_.empty()) {
        throw std::logic_error("service not attached");
    }
    if (stale_ || !svc_) {
        connect();
    }
    try {
        Status st(status_.get());
        svc_->start(&st, spb->getBufferLength(&st), spb->getBuffer(&st));
        readLines(onLine, keep);
    } catch (...) {
        stale_ = true;
        throw;
    }
}

// Polls isc_info_svc_line until the service finishes. Each reply holds one line: the tag, a 16-bit
// length, then the text.
void Service::readLines(const LineCallback& onLine, std::vector<std::string>* keep) {
    Status st(status_.get());
    const unsigned char receive[] = {isc_info_svc_line};
    std::vector<unsigned char> buffer(kReplySize);
    for (;;) {
        svc_->query(&st, 0, nullptr, sizeof receive, receive, static_cast<unsigned>(buffer.size()),
                    buffer.data());
        const unsigned char* p = buffer.data();
        if (p[0] != isc_info_svc_line) {
            BadReply();
        }
        const unsigned length = Read16(p + 1);
        // An empty line is the only end signal, so a service that never sends one keeps this loop
        // polling.
        if (length == 0) {
            return;  // the service has finished
        }
        // For example, a length of 10 needs 13 bytes: tag, two length bytes and the text.
        if (length + 3 > buffer.size()) {
            BadReply();
        }
        // Decoded from the server's text, so kept lines and the callback see the same UTF-8
        // string.
        const std::string line =
            detail::TextFromServer(std::string_view(reinterpret_cast<const char*>(p + 3), length));
        if (keep != nullptr) {
            keep->push_back(line);
        }
        if (onLine) {
            onLine(line);
        }
    }
}

// Same reattach rule as run, but a failed query does not mark the attachment stale. The whole
// reply buffer is returned unparsed.
std::vector<unsigned char> Service::queryItem(unsigned char item) {
    if (!svc_ && name_.empty()) {
        throw std::logic_error("service not attached");
    }
    if (stale_ || !svc_) {
        connect();
    }
    Status st(status_.get());
    const unsigned char receive[] = {item};
    std::vector<unsigned char> buffer(kReplySize);
    svc_->query(&st, 0, nullptr, sizeof receive, receive, static_cast<unsigned>(buffer.size()),
                buffer.data());
    return buffer;
}

void Service::backup(std::string_view database, std::string_view backupFile,
                     const LineCallback& onLine) {
    Status st(status_.get());
    Ref<Firebird::IXpbBuilder> spb = detail::NewXpb(st, Firebird::IXpbBuilder::SPB_START);
    spb->insertTag(&st, isc_action_svc_backup);
    spb->insertString(&st, isc_spb_dbname, std::string(database).c_str());
    spb->insertString(&st, isc_spb_bkp_file, std::string(backupFile).c_str());
    spb->insertInt(
        &st, isc_spb_options,
        isc_spb_bkp_ignore_limbo | isc_spb_bkp_no_garbage_collect | isc_spb_bkp_non_transportable);
    spb->insertTag(&st, isc_spb_verbose);
    run(spb.get(), onLine, nullptr);
}

void Service::restore(std::string_view backupFile, std::string_view database,
                      const RestoreOptions& options, const LineCallback& onLine) {
    Status st(status_.get());
    Ref<Firebird::IXpbBuilder> spb = detail::NewXpb(st, Firebird::IXpbBuilder::SPB_START);
    spb->insertTag(&st, isc_action_svc_restore);
    spb->insertString(&st, isc_spb_bkp_file, std::string(backupFile).c_str());
    spb->insertString(&st, isc_spb_dbname, std::string(database).c_str());
    // Zero or negative values leave the buffer count and page size to the server.
    if (options.buffers > 0) {
        spb->insertInt(&st, isc_spb_res_buffers, options.buffers);
    }
    if (options.pageSize > 0) {
        spb->insertInt(&st, isc_spb_res_page_size, options.pageSize);
    }
    // Create is always set; replace adds overwriting of an existing database.
    int flags = options.replace ? (isc_spb_res_replace | isc_spb_res_create) : isc_spb_res_create;
    if (options.deactivateIndexes) {
        flags |= isc_spb_res_deactivate_idx;
    }
    spb->insertInt(&st, isc_spb_options, flags);
    spb->insertTag(&st, isc_spb_verbose);
    run(spb.get(), onLine, nullptr);
}

// Only Error is caught into the result; any other exception type passes through to the caller.
ValidationResult Service::validateFull(std::string_view database, const LineCallback& onLine) {
    ValidationResult result;
    try {
        Status st(status_.get());
        Ref<Firebird::IXpbBuilder> spb = detail::NewXpb(st, Firebird::IXpbBuilder::SPB_START);
        spb->insertTag(&st, isc_action_svc_repair);
        spb->insertString(&st, isc_spb_dbname, std::string(database).c_str());
        spb->insertInt(&st, isc_spb_options,
                       isc_spb_rpr_validate_db | isc_spb_rpr_full | isc_spb_rpr_ignore_checksum);
        std::vector<std::string> lines;
        run(spb.get(), onLine, &lines);
        for (auto& line : lines) {
            // Blank lines such as "\r\n" are dropped, so they do not count against sound.
            if (line.find_first_not_of(" \t\r\n") != std::string::npos) {
                result.lines.push_back(std::move(line));
            }
        }
    } catch (const Error& e) {
        result.error = e;
    }
    // Sound needs both no printed lines and no error.
    result.sound = result.lines.empty() && !result.error;
    return result;
}

std::string Service::serverVersion() {
    const std::vector<unsigned char> buffer = queryItem(isc_info_svc_server_version);
    const unsigned char* p = buffer.data();
    if (p[0] != isc_info_svc_server_version) {
        BadReply();
    }
    const unsigned length = Read16(p + 1);
    if (length + 3 > buffer.size()) {
        BadReply();
    }
    // Returned as raw bytes, without the server text decoding that lines and paths get.
    return std::string(reinterpret_cast<const char*>(p + 3), length);
}

AttachedDatabases Service::attachedDatabases() {
    const std::vector<unsigned char> buffer = queryItem(isc_info_svc_svr_db_info);
    AttachedDatabases result;
    const unsigned char* p = buffer.data();
    const unsigned char* end = p + buffer.size();
    // The reply starts with the item tag, then a run of subitems until an end tag or the end of
    // the buffer.
    if (*p++ != isc_info_svc_svr_db_info) {
        BadReply();
    }
    while (p < end && *p != isc_info_flag_end && *p != isc_info_end) {
        const unsigned char tag = *p++;
        // Counts are 32-bit values right after their tag.
        if (tag == isc_spb_num_att || tag == isc_spb_num_db) {
            if (end - p < 4) {
                BadReply();
            }
            (tag == isc_spb_num_att ? result.attachments : result.databases) = Read32(p);
            p += 4;
        } else if (tag == isc_spb_dbname) {
            if (end - p < 2) {
                BadReply();
            }
            const unsigned length = Read16(p);
            p += 2;
            if (static_cast<std::size_t>(end - p) < length) {
                BadReply();
            }
            result.paths.push_back(
                detail::TextFromServer(std::string_view(reinterpret_cast<const char*>(p), length)));
            p += length;
        } else {
            // Any other tag cannot be skipped, because its length is unknown.
            BadReply();
        }
    }
    return result;
}

}  // namespace ruvato::data::fb
