/*
 * Holds the process-wide Firebird entry points, the release functions that detail::Ref calls for
 * each interface type, and the engine-root setup. Client::Get builds the single Client on first
 * use, and NewStatus and NewXpb reach the library through it. UseEngineRoot only sets an
 * environment variable, so it has effect only before anything here first touches the client
 * library.
 */
#include "data/fb/client.h"

#include <ibase.h>
#include <sys/stat.h>

#include <cstdlib>

#include "data/fb/engine_root.h"
#include "data/fb/internal.h"

namespace ruvato::data::fb {

Client& Client::Get() {
    // Deliberately never destroyed (see the class comment).
    static Client* const instance = new Client();
    return *instance;
}

// Members start in declaration order, master_ first, so provider_ and util_ can be taken from it;
// reordering the fields would read master_ before it is set.
Client::Client()
    : master_(Firebird::fb_get_master_interface()),
      provider_(master_->getDispatcher()),
      util_(master_->getUtilInterface()) {}

unsigned Client::clientVersion() const noexcept {
    return util_->getClientVersion();
}

bool UseEngineRoot(const std::string& folder) {
    const char* set = std::getenv("FIREBIRD");
    // An empty FIREBIRD counts as unset, and setenv with overwrite then replaces it.
    if (set != nullptr && *set != '\0') {
        return false;
    }
    struct stat st {};
    if (::stat((folder + "/firebird.conf").c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    return ::setenv("FIREBIRD", folder.c_str(), 1) == 0;
}

namespace detail {

void Drop(Firebird::IAttachment* p) noexcept {
    p->release();
}
void Drop(Firebird::IBlob* p) noexcept {
    p->release();
}
void Drop(Firebird::IMessageMetadata* p) noexcept {
    p->release();
}
void Drop(Firebird::IMetadataBuilder* p) noexcept {
    p->release();
}
void Drop(Firebird::IProvider* p) noexcept {
    p->release();
}
void Drop(Firebird::IResultSet* p) noexcept {
    p->release();
}
void Drop(Firebird::IService* p) noexcept {
    p->release();
}
void Drop(Firebird::IStatement* p) noexcept {
    p->release();
}
// Status and XPB builder objects are disposable rather than reference-counted, so they are
// disposed instead of released.
void Drop(Firebird::IStatus* p) noexcept {
    p->dispose();
}
void Drop(Firebird::ITransaction* p) noexcept {
    p->release();
}
void Drop(Firebird::IXpbBuilder* p) noexcept {
    p->dispose();
}

Ref<Firebird::IXpbBuilder> NewXpb(Status& st, unsigned kind) {
    return Ref<Firebird::IXpbBuilder>(Client::Get().util()->getXpbBuilder(&st, kind, nullptr, 0));
}

}  // namespace detail
}  // namespace ruvato::data::fb
