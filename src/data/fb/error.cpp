/*
 * Builds fb::Error values from Firebird status objects and from GDS codes the wrapper raises
 * itself. MakeError collects the GDS codes of the status vector, derives the SQLCODE, formats the
 * text with the utility interface and normalizes its encoding. RaiseStatus and RaiseCodes both
 * throw through MakeError, so every error carries the same fields.
 */
#include "data/fb/error.h"

#include <ibase.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "data/fb/internal.h"
#include "util/sjis.h"

namespace ruvato::data::fb {

Error::Error(std::string message, std::vector<std::int64_t> codes, int sqlCode)
    : std::runtime_error(message),
      message_(std::move(message)),
      codes_(std::move(codes)),
      sqlCode_(sqlCode) {}

bool Error::hasCode(std::int64_t code) const noexcept {
    return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

namespace gds {
bool IsConnectionLost(std::int64_t code) noexcept {
    return code == kNetworkError || code == kNetReadError || code == kNetWriteError ||
           code == kLostDbConnection || code == kAttShutdown;
}
}  // namespace gds

namespace detail {
namespace {

// Checks only the lead-byte ranges and that each lead byte is followed by the right number of
// 10xxxxxx continuation bytes; plain ASCII always passes.
bool IsValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        if (c < 0x80) {
            n = 0;
        } else if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
        } else {
            return false;
        }
        for (std::size_t k = 1; k <= n; ++k) {
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += n + 1;
    }
    return true;
}

// Walks a status vector and collects its GDS codes.
std::vector<std::int64_t> GdsCodes(const intptr_t* v) {
    std::vector<std::int64_t> codes;
    if (v == nullptr) {
        return codes;
    }
    // Every argument except a counted string takes two slots; a zero GDS code is not collected.
    while (v[0] != isc_arg_end) {
        const intptr_t tag = v[0];
        if (tag == isc_arg_cstring) {
            v += 3;  // tag, length, pointer
            continue;
        }
        if (tag == isc_arg_gds && v[1] != 0) {
            codes.push_back(static_cast<std::int64_t>(v[1]));
        }
        v += 2;
    }
    return codes;
}

}  // namespace

std::string TextFromServer(std::string_view bytes) {
    if (IsValidUtf8(bytes)) {
        return std::string(bytes);
    }
    return util::FromCp932(bytes);
}

Error MakeError(const Firebird::IStatus* status) {
    // formatStatus takes a non-const status, hence the cast.
    auto* mutableStatus = const_cast<Firebird::IStatus*>(status);
    const intptr_t* vector = status->getErrors();
    std::vector<std::int64_t> codes = GdsCodes(vector);
    // isc_sqlcode is asked only when a GDS code exists; an empty vector gives SQLCODE 0.
    const int sqlCode = codes.empty() ? 0 : static_cast<int>(isc_sqlcode(vector));

    std::vector<char> buffer(8192);
    Client::Get().util()->formatStatus(buffer.data(), static_cast<unsigned>(buffer.size()),
                                       mutableStatus);
    // Forces termination in case the formatted text filled the whole buffer.
    buffer.back() = '\0';
    std::string text(buffer.data());
    // Drops the line breaks and blanks that end the formatted text, so the message has no trailing
    // newline.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    if (text.empty()) {
        text = "Firebird error";
    }
    return Error(TextFromServer(text), std::move(codes), sqlCode);
}

void RaiseStatus(const Firebird::IStatus* status) {
    throw MakeError(status);
}

// RaiseCodes({kConvertError}, detail) builds the vector: gds kConvertError, gds isc_random, string
// pointer, end. gdsCode() therefore stays the first given code, and the detail text rides on the
// string argument of isc_random.
void RaiseCodes(std::initializer_list<std::int64_t> codes, std::string_view detail) {
    std::vector<intptr_t> vector;
    for (std::int64_t c : codes) {
        vector.push_back(isc_arg_gds);
        vector.push_back(static_cast<intptr_t>(c));
    }
    // The local copy gives the vector a null-terminated pointer that stays valid until the error
    // has been built and thrown.
    const std::string detailText(detail);
    if (!detailText.empty()) {
        vector.push_back(isc_arg_gds);
        vector.push_back(isc_random);
        vector.push_back(isc_arg_string);
        vector.push_back(reinterpret_cast<intptr_t>(detailText.c_str()));
    }
    vector.push_back(isc_arg_end);
    Ref<Firebird::IStatus> status = NewStatus();
    status->setErrors(vector.data());
    RaiseStatus(status.get());
}

}  // namespace detail
}  // namespace ruvato::data::fb
