/*
 * Reports the effective user's name from the password database and the host name, and picks one of
 * them for a logon record by place kind.
 */
#include "platform/names.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <string_view>

namespace ruvato::platform {

namespace {

// The first `count` UTF-8 characters of `text`.
std::string FirstCharacters(std::string_view text, std::size_t count) {
    // Counts lead bytes only (any byte not of the form 10xxxxxx) and stops at the lead byte of
    // character count+1, so the last kept character keeps its continuation bytes. For "aé" (61 C3
    // A9) and count 1, the cut falls at byte 1 and "a" comes back.
    std::size_t chars = 0;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        auto b = static_cast<unsigned char>(text[i]);
        if ((b & 0xC0) != 0x80) {
            if (chars == count)
                break;
            ++chars;
        }
    }
    return std::string(text.substr(0, i));
}

}  // namespace

std::string GetWindowsUserName() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no limit, so 16384 bytes are used instead.
    std::string buf(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd pw{};
    passwd* result = nullptr;
    // A user with no entry gives a zero return but a null result, which also reads as empty.
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &result) != 0 || result == nullptr ||
        result->pw_name == nullptr) {
        return {};
    }
    return result->pw_name;
}

std::string GetComputerName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name) != 0)
        return {};
    // gethostname need not terminate a name it had to cut, so the last byte is forced to zero.
    name[HOST_NAME_MAX] = '\0';
    return FirstCharacters(name, 200);
}

std::string GetPcName(int placeKind) {
    if (placeKind == 2) {
        std::string user = GetWindowsUserName();
        return user.empty() ? std::string("ANONYMOUS") : user;
    }
    std::string computer = GetComputerName();
    return computer.empty() ? std::string("PCNAME-ERROR") : computer;
}

}  // namespace ruvato::platform
