#pragma once
// The logged-on user's name and the computer's name.
#include <string>

namespace ruvato::platform {

// The name of the user this process runs as (the password database's entry);
// empty when it cannot be read.
std::string GetWindowsUserName();

// The host name (gethostname), cut to 200 characters; empty when it cannot be read.
std::string GetComputerName();

// The name a logon record carries: with place kind 2 (shared server) the user
// name, or "ANONYMOUS" when that is empty; otherwise the computer name, or
// "PCNAME-ERROR" when it cannot be read.
std::string GetPcName(int placeKind);

}  // namespace ruvato::platform
