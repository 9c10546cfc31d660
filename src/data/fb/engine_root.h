#pragma once
// The Firebird root of the embedded engine, chosen by the program before the client
// library starts (defined with the client entry, client.cpp).
#include <string>

namespace ruvato::data::fb {

// Gives the embedded engine of this process the Firebird root `folder` (the
// FIREBIRD variable): its firebird.conf then holds the engine's settings. Kept
// as it is when the caller set FIREBIRD, or when `folder` holds no
// firebird.conf; returns whether `folder` is used. Only before the first call
// into the client library: the library reads its root once.
bool UseEngineRoot(const std::string& folder);

}  // namespace ruvato::data::fb
