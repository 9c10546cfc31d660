#pragma once
// Process-wide entry to the Firebird client library.
#include "data/fb/ref.h"

namespace Firebird {
class IMaster;
class IUtil;
}  // namespace Firebird

namespace ruvato::data::fb {

// The master interface, the dispatcher (provider) and the utility interface,
// fetched once. The instance lives until the process ends: the client library
// shuts itself down at exit, so the dispatcher is never given back earlier.
class Client final {
  public:
    static Client& Get();

    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    Firebird::IMaster* master() const noexcept { return master_; }
    Firebird::IProvider* provider() const noexcept { return provider_.get(); }
    Firebird::IUtil* util() const noexcept { return util_; }
    // Version of the client library: major * 256 + minor (3.0 = 768).
    unsigned clientVersion() const noexcept;

  private:
    Client();
    ~Client() = default;

    Firebird::IMaster* master_;  // static in the library, not reference-counted
    detail::Ref<Firebird::IProvider> provider_;
    Firebird::IUtil* util_;  // static in the library, not reference-counted
};

}  // namespace ruvato::data::fb
