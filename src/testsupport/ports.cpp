/*
 * Loopback port helpers for tests: probing whether a port accepts connections, asking the kernel
 * for a port unused at that moment, and locating the private Firebird server from
 * RUVATO_FB_SERVER_DIR and RUVATO_FB_PORT.
 */
#include "testsupport/ports.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace ruvato::testsupport {

bool PortAnswers(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // This is a plain blocking connect; a refused connection or any other error counts as no
    // answer.
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // sin_port stays 0 from the value-initialisation, so bind lets the kernel choose a free port,
    // which getsockname then reads. The socket is closed before returning, so another process may
    // take the port afterwards.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // No port to offer; 0 is what an unbound socket would have reported.
        ::close(fd);
        return 0;
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

int PrivateServerPort() {
    const char* port = std::getenv("RUVATO_FB_PORT");
    // atoi gives 0 for text that is not a number.
    return port != nullptr && *port != '\0' ? std::atoi(port) : 3057;
}

PrivateServer FindPrivateServer() {
    PrivateServer server;
    const char* dir = std::getenv("RUVATO_FB_SERVER_DIR");
    const int port = PrivateServerPort();
    // Both the folder and an answering port are required; otherwise port stays 0, which Running
    // reads as no server.
    if (dir == nullptr || *dir == '\0' || !PortAnswers(port)) {
        return server;
    }
    server.port = port;
    server.dir = dir;
    return server;
}

}  // namespace ruvato::testsupport
