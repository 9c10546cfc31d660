#pragma once
// Owning holder for one Firebird interface pointer. The Firebird types are only
// declared here, so headers of the wrapper do not pull in the client API.
#include <utility>

namespace Firebird {
class IAttachment;
class IBlob;
class IMessageMetadata;
class IMetadataBuilder;
class IProvider;
class IResultSet;
class IService;
class IStatement;
class IStatus;
class ITransaction;
class IXpbBuilder;
}  // namespace Firebird

namespace ruvato::data::fb::detail {

// Give back one reference (reference-counted interfaces) or dispose (disposable ones).
void Drop(Firebird::IAttachment* p) noexcept;
void Drop(Firebird::IBlob* p) noexcept;
void Drop(Firebird::IMessageMetadata* p) noexcept;
void Drop(Firebird::IMetadataBuilder* p) noexcept;
void Drop(Firebird::IProvider* p) noexcept;
void Drop(Firebird::IResultSet* p) noexcept;
void Drop(Firebird::IService* p) noexcept;
void Drop(Firebird::IStatement* p) noexcept;
void Drop(Firebird::IStatus* p) noexcept;
void Drop(Firebird::ITransaction* p) noexcept;
void Drop(Firebird::IXpbBuilder* p) noexcept;

template <class T>
class Ref final {
  public:
    Ref() noexcept = default;
    explicit Ref(T* p) noexcept : p_(p) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other.p_, nullptr));
        }
        return *this;
    }
    ~Ref() { reset(); }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    void reset(T* p = nullptr) noexcept {
        T* old = std::exchange(p_, p);
        if (old != nullptr) {
            Drop(old);
        }
    }
    // Forget the pointer without giving back the reference: for calls after which
    // the client library has released the interface itself (commit, detach, close).
    void forget() noexcept { p_ = nullptr; }

  private:
    T* p_ = nullptr;
};

}  // namespace ruvato::data::fb::detail
