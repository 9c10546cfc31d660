#pragma once
// Loopback ports, and the private Firebird server that ./test.sh starts for the
// run (scripts/fbserver.sh).
#include <string>

namespace ruvato::testsupport {

// True when something accepts a TCP connection on 127.0.0.1:`port`.
bool PortAnswers(int port);
// A loopback TCP port where nothing listens at the moment of the call.
int FreePort();

// The private server: its folder (RUVATO_FB_SERVER_DIR) and port
// (RUVATO_FB_PORT, default 3057).
struct PrivateServer {
    int port = 0;  // 0: no server
    std::string dir;
    bool Running() const { return port != 0; }
    // "127.0.0.1/<port>", the host form of the product's settings.
    std::string Host() const { return "127.0.0.1/" + std::to_string(port); }
};
// The port RUVATO_FB_PORT names (3057 when unset), whether it answers or not.
int PrivateServerPort();
// The server when RUVATO_FB_SERVER_DIR is set and its port answers; port 0 otherwise.
PrivateServer FindPrivateServer();

}  // namespace ruvato::testsupport
