/*
 * Tests the caller channel: a CallerListener for a handle owns a Unix socket file in the runtime
 * folder, and CallerEndpoint objects for that handle connect to it and send one text line per
 * call. The tests cover the socket's path and mode, and handle 0 as no caller. They check refusal
 * when the socket is missing, dead or owned by another user. They also check that the listener
 * keeps only the first whole line of each connection, and how ParseCallerArgument splits and
 * range-checks its text.
 */
#include "platform/caller.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>

#include "platform/folders.h"
#include "platform/tests/test_root.h"

namespace ruvato::platform {
namespace {
using namespace std::chrono_literals;
using testing::RootedTest;
namespace fs = std::filesystem;

class CallerTest : public RootedTest {};

TEST_F(CallerTest, ListenerGetsEachMessageAndTheResultExactlyOnce) {
    CallerListener listener(4242);
    ASSERT_TRUE(listener.Ok());
    EXPECT_EQ(listener.SocketPath(), At("run/caller-4242.sock"));
    EXPECT_EQ(Mode(listener.SocketPath()) & 0777, 0600u);

    CallerEndpoint caller(4242);
    EXPECT_TRUE(caller.Disable());
    EXPECT_TRUE(caller.EnableAndRaise());
    // The message 0x8001 travels in decimal, as 32769.
    EXPECT_TRUE(caller.PostResult(0x8001, 7, 2));
    // A second result from the same endpoint is refused and never sent, so Collect sees only the
    // first.
    EXPECT_FALSE(caller.PostResult(0x8001, 7, 1));
    EXPECT_EQ(listener.Collect(300ms),
              (std::vector<std::string>{"DISABLE", "ENABLE", "POST 32769 7 2"}));

    // Another endpoint object may post its own result; negative numbers as they are.
    CallerEndpoint again(4242);
    EXPECT_TRUE(again.PostResult(1024, -5, 1));
    EXPECT_EQ(listener.NextLine(2s), "POST 1024 -5 1");
}

TEST_F(CallerTest, HandleZeroMeansNoCaller) {
    CallerEndpoint none(0);
    EXPECT_TRUE(none.Disable());
    EXPECT_TRUE(none.EnableAndRaise());
    EXPECT_TRUE(none.PostResult(1, 2, 3));
    EXPECT_TRUE(none.PostResult(1, 2, 3));
    // Handle 0 answers true on every call without creating anything, not even a socket file under
    // the root.
    EXPECT_TRUE(fs::is_empty(root_));
    EXPECT_EQ(CallerSocketPath(0), "");
    EXPECT_FALSE(CallerListener(0).Ok());
}

TEST_F(CallerTest, MissingOrDeadEndpointIsAFailure) {
    CallerEndpoint caller(77);
    EXPECT_FALSE(caller.Disable());
    EXPECT_FALSE(caller.PostResult(1, 0, 2));
    {
        // A socket file whose listener is gone.
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Bound and then closed: the socket file stays but no process listens on it, so a connect
        // to it is refused.
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::string path = RuntimeFolder() + "/caller-77.sock";
        ASSERT_LT(path.size(), sizeof addr.sun_path);
        std::strcpy(addr.sun_path, path.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    // A socket file without a listener counts as a failure, just like a missing one.
    EXPECT_FALSE(CallerEndpoint(77).Disable());
    // A new listener takes the place of the dead one; a second live one cannot.
    CallerListener listener(77);
    // The stale socket file does not stop a new listener from binding, while a second listener for
    // a live handle is refused.
    ASSERT_TRUE(listener.Ok());
    EXPECT_FALSE(CallerListener(77).Ok());
    EXPECT_TRUE(CallerEndpoint(77).Disable());
    EXPECT_EQ(listener.Collect(300ms), std::vector<std::string>{"DISABLE"});
}

// Sends raw bytes to the listener's socket and closes the connection.
void SendRaw(const std::string& socketPath, const std::string& bytes) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, socketPath.c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

TEST_F(CallerTest, OnlyTheFirstWholeLineOfAConnectionCounts) {
    CallerListener listener(5151);
    ASSERT_TRUE(listener.Ok());
    SendRaw(listener.SocketPath(), "ENABLE");                      // closed before its newline
    SendRaw(listener.SocketPath(), std::string(5000, 'x'));        // longer than any line
    SendRaw(listener.SocketPath(), "DISABLE\nPOST 1 2 3\n");       // one line per connection
    SendRaw(listener.SocketPath(), std::string(600, 'y') + "\n");  // over several reads
    // Only the third connection's first line and the 600-byte line count. The unterminated ENABLE
    // and the 5000-byte run without a newline are dropped, and the POST after DISABLE is ignored.
    EXPECT_EQ(listener.Collect(300ms),
              (std::vector<std::string>{"DISABLE", std::string(600, 'y')}));
}

TEST_F(CallerTest, ListenerRemovesItsSocketAndLongPathsWork) {
    // A 120-character folder name in the root makes the socket path longer than sun_path, yet the
    // listener and the endpoint must still meet.
    std::string deep = At(std::string(120, 'd'));
    ::setenv("RUVATO_ROOT", deep.c_str(), 1);
    std::string path;
    {
        // The largest unsigned 64-bit value as the handle.
        CallerListener listener(18446744073709551615ULL);
        ASSERT_TRUE(listener.Ok());
        path = listener.SocketPath();
        EXPECT_GT(path.size(), sizeof(sockaddr_un::sun_path));
        EXPECT_TRUE(CallerEndpoint(18446744073709551615ULL).EnableAndRaise());
        EXPECT_EQ(listener.NextLine(2s), "ENABLE");
    }
    // Destroying the listener removed its socket file.
    EXPECT_FALSE(fs::exists(path));
}

// A listener of another user: bound by us (so the socket file is ours), then
// the child gives up root and listens as uid 65534. It reports whether a
// connection came and how many bytes it carried.
TEST_F(CallerTest, PeerOfAnotherUserGetsNothing) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a listener as another user";
    std::string path = RuntimeFolder() + "/caller-9.sock";
    int ready[2], report[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(report), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, path.c_str());
        // Bound while still root, so the socket file belongs to the test's user; the process that
        // then listens has uid and gid 65534.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::setgid(65534) != 0 || ::setuid(65534) != 0 || ::listen(fd, 4) != 0) {
            ::_exit(3);
        }
        (void)!::write(ready[1], "r", 1);
        // Waits at most 10 s for a connection; result[0] becomes '1' when one was accepted, and
        // result[1] becomes 'D' when it carried any bytes.
        pollfd p{fd, POLLIN, 0};
        char result[2] = {'0', '0'};
        if (::poll(&p, 1, 10000) == 1) {
            int conn = ::accept(fd, nullptr, nullptr);
            result[0] = conn >= 0 ? '1' : '0';
            char buf[64];
            ssize_t n = conn >= 0 ? ::recv(conn, buf, sizeof buf, 0) : 0;
            result[1] = n > 0 ? 'D' : '0';
        }
        (void)!::write(report[1], result, 2);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(report[1]);
    char r = 0;
    ASSERT_EQ(::read(ready[0], &r, 1), 1);

    // Disable answers false; the child's report then shows whether a connection came and whether
    // bytes came with it.
    EXPECT_FALSE(CallerEndpoint(9).Disable());
    char result[2] = {};
    EXPECT_EQ(::read(report[0], result, 2), 2);
    EXPECT_EQ(result[0], '1') << "the endpoint did connect";
    EXPECT_EQ(result[1], '0') << "but sent nothing";
    ::waitpid(pid, nullptr, 0);
    ::close(ready[0]);
    ::close(report[0]);
}

TEST_F(CallerTest, SocketFileOfAnotherUserIsNotUsed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the socket file away";
    CallerListener listener(5);
    ASSERT_TRUE(listener.Ok());
    // The listener still runs, but its socket file now has another owner, so the endpoint does not
    // use it and no line arrives.
    ASSERT_EQ(::chown(listener.SocketPath().c_str(), 65534, 65534), 0);
    EXPECT_FALSE(CallerEndpoint(5).Disable());
    EXPECT_TRUE(listener.Collect(100ms).empty());
}

TEST(CallerArgumentTest, SplitsAtTheFirstThreeCommasAndChecksTheNumbers) {
    // Each case gives the argument, whether it parses and, when it does, the four fields. Commas
    // after the third stay in the file, and blanks around numbers are accepted. Missing fields,
    // empty numbers, a negative or overlarge message, an overlarge window, hex and fractions fail.
    struct Case {
        const char* argument;
        bool ok;
        std::uint64_t window;
        std::uint32_t message;
        std::int64_t param;
        const char* file;
    } cases[] = {
        {"123,1024,5,/home/u/a,b.xml", true, 123, 1024, 5, "/home/u/a,b.xml"},
        {"0,0,0,", true, 0, 0, 0, ""},
        {" 7 , 8 ,-9 ,f", true, 7, 8, -9, "f"},
        {"18446744073709551615,4294967295,1,f", true, 18446744073709551615ULL, 4294967295U, 1, "f"},
        {"1,2,3", false, 0, 0, 0, ""},
        {"1,2", false, 0, 0, 0, ""},
        {"", false, 0, 0, 0, ""},
        {"x,1,2,f", false, 0, 0, 0, ""},
        {"1,,2,f", false, 0, 0, 0, ""},
        {"1,-5,2,f", false, 0, 0, 0, ""},
        {"1,4294967296,2,f", false, 0, 0, 0, ""},
        {"18446744073709551616,1,2,f", false, 0, 0, 0, ""},
        {"0x10,1,2,f", false, 0, 0, 0, ""},
        {"1,2,3.5,f", false, 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        auto parsed = ParseCallerArgument(c.argument);
        ASSERT_EQ(parsed.has_value(), c.ok) << c.argument;
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->window, c.window) << c.argument;
        EXPECT_EQ(parsed->message, c.message) << c.argument;
        EXPECT_EQ(parsed->param, c.param) << c.argument;
        EXPECT_EQ(parsed->file, c.file) << c.argument;
    }
}

}  // namespace
}  // namespace ruvato::platform
