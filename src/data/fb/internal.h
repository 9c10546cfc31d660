#pragma once
// Wrapper internals shared by the .cpp files of data/fb. Not for use outside data/fb.
#include <firebird/Interface.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "data/fb/client.h"
#include "data/fb/error.h"
#include "data/fb/ref.h"

namespace ruvato::data::fb::detail {

// The funnel: every Firebird error is turned into fb::Error here, from an IStatus.
Error MakeError(const Firebird::IStatus* status);
[[noreturn]] void RaiseStatus(const Firebird::IStatus* status);
// Raises an error made of the given GDS codes (for conversions the wrapper does itself),
// through the same funnel.
[[noreturn]] void RaiseCodes(std::initializer_list<std::int64_t> codes, std::string_view detail);

// Status wrapper whose check raises fb::Error through the funnel.
class Status final : public Firebird::BaseStatusWrapper<Status> {
  public:
    explicit Status(Firebird::IStatus* s) : BaseStatusWrapper(s) {}
    static void checkException(Status* s) {
        if (s->dirty && (s->getState() & Firebird::IStatus::STATE_ERRORS) != 0) {
            RaiseStatus(s->status);
        }
    }
};

// A fresh status object owned by a handle.
inline Ref<Firebird::IStatus> NewStatus() {
    return Ref<Firebird::IStatus>(Client::Get().master()->getStatus());
}

// ISC_DATE counts days from 1858-11-17; the program counts from 1899-12-30.
inline constexpr int kIscDateOffset = 15018;
inline constexpr std::int64_t kIscTimeTicksPerDay = 864000000;  // ISC_TIME: 1/10000 s

inline ISC_DATE ToIscDate(std::int64_t days) {
    return static_cast<ISC_DATE>(days + kIscDateOffset);
}
inline std::int64_t FromIscDate(ISC_DATE d) {
    return static_cast<std::int64_t>(d) - kIscDateOffset;
}

// Status and error texts: UTF-8 when they already are, CP932 otherwise.
std::string TextFromServer(std::string_view bytes);

// Builds an XPB of the given kind (IXpbBuilder::DPB and the like).
Ref<Firebird::IXpbBuilder> NewXpb(Status& st, unsigned kind);

}  // namespace ruvato::data::fb::detail
