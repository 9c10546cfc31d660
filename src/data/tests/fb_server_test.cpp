// The same wrapper against a real Firebird server on loopback (scripts/fbserver.sh).
// Skipped when no server answers on RUVATO_FB_PORT (default 3057).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "data/fb/fb.h"
#include "fb_test_support.h"
#include "testsupport/ports.h"

namespace ruvato::data::fb {
namespace {

using test::TempDir;
using testsupport::FreePort;
using testsupport::PortAnswers;

// Host and port joined by a slash; Remote appends ':' and a database path.
std::string Host(int port) {
    return "127.0.0.1/" + std::to_string(port);
}

AttachOptions Sysdba() {
    return AttachOptions().user("SYSDBA").password("masterkey");
}
// Differs from Sysdba only in user and password; CreateAttachAndReadBack reads the user back
// through CURRENT_USER.
AttachOptions Product() {
    return AttachOptions().user("MARLO").password("qilbon");
}

class Server : public ::testing::Test {
  protected:
    // Each case skips instead of failing when nothing answers on the private port.
    void SetUp() override {
        port = testsupport::PrivateServerPort();
        if (!PortAnswers(port)) {
            GTEST_SKIP() << "no Firebird server on 127.0.0.1:" << port
                         << " (scripts/fbserver.sh start DIR)";
        }
    }
    std::string Remote(const std::string& path) const { return Host(port) + ":" + path; }

    int port = 0;
    TempDir dir;
};

TEST_F(Server, CreateAttachAndReadBack) {
    const std::string db = dir.file("mracc.fdb");
    {
        // AttachOptions(Product()) copies the builder, so pageSize is added only for this Create.
        Attachment att = Create(Remote(db), AttachOptions(Product()).pageSize(8192));
        att.execute(
            "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY,"
            " NAME VARCHAR(20) CHARACTER SET SJIS_0208, AMOUNT NUMERIC(18,4))");
        Transaction tra = att.startTransaction();
        Statement st = att.prepare(tra, "INSERT INTO T (ID, NAME, AMOUNT) VALUES (:ID, :NAME, :A)");
        st.setInt("ID", 1);
        // Text beyond plain ASCII must come back byte for byte through the SJIS_0208 column.
        st.setString("NAME", "㈱髙橋～ソ表");
        // Eighteen nines is the widest value NUMERIC(18,4) holds; it must round-trip through
        // setAmount and getAmount unchanged.
        st.setAmount("A", -999999999999999999);
        st.execute(tra);
        tra.commit();
        att.detach();
    }
    Attachment att = Attach(Remote(db), Product());
    att.ping();
    Transaction tra = att.startTransaction();
    Statement st = att.prepare(tra, "SELECT NAME, AMOUNT, CURRENT_USER AS WHO FROM T WHERE ID=:ID");
    st.setInt("ID", 1);
    ResultSet rs = st.openCursor(tra);
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.getString("NAME"), "㈱髙橋～ソ表");
    EXPECT_EQ(rs.getAmount("AMOUNT"), -999999999999999999);
    // CURRENT_USER is read trimmed and must equal the user given in Product().
    EXPECT_EQ(rs.getTrimmedString("WHO"), "MARLO");
}

TEST_F(Server, WrongPasswordIsALoginError) {
    const std::string db = dir.file("x.fdb");
    // The file is created with the Sysdba options and detached, so only the attach below uses the
    // wrong password.
    Create(Remote(db), Sysdba()).detach();
    try {
        Attach(Remote(db), AttachOptions().user("MARLO").password("wrong"));
        FAIL() << "attached";
    } catch (const Error& e) {
        EXPECT_EQ(e.gdsCode(), gds::kLogin) << e.message();
    }
    try {
        // A service attachment reports a bad password with the same kLogin code as a database
        // attachment.
        AttachService(Host(port), AttachOptions().user("SYSDBA").password("wrong"));
        FAIL() << "attached";
    } catch (const Error& e) {
        EXPECT_EQ(e.gdsCode(), gds::kLogin) << e.message();
    }
}

TEST_F(Server, ServicesOverTheServer) {
    const std::string db = dir.file("mracc.fdb");
    {
        // The creating attachment goes out of scope before the backup starts.
        Attachment att = Create(Remote(db), Sysdba());
        att.execute("CREATE TABLE T (ID INTEGER)");
        att.execute("INSERT INTO T VALUES (42)");
    }
    Service svc = AttachService(Host(port), Sysdba());
    EXPECT_NE(svc.serverVersion().find("Firebird 3"), std::string::npos);

    const std::string fbk = dir.file("mracc.fbk");
    int lines = 0;
    // The callback runs for each line of backup output; at least one is expected.
    svc.backup(db, fbk, [&](const std::string&) { ++lines; });
    EXPECT_GT(lines, 0);
    const std::string restored = dir.file("restored.fdb");
    svc.restore(fbk, restored);
    const ValidationResult v = svc.validateFull(restored);
    EXPECT_TRUE(v.sound) << (v.error ? v.error->message() : "");

    Attachment att = Attach(Remote(restored), Sysdba());
    Transaction tra = att.startTransaction();
    Statement st = att.prepare(tra, "SELECT ID FROM T");
    ResultSet rs = st.openCursor(tra);
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.getInt("ID"), 42);
}

TEST_F(Server, AttachmentListShowsAnAttachedDatabase) {
    const std::string db = dir.file("inuse.fdb");
    Attachment att = Create(Remote(db), Sysdba());
    Service svc = AttachService(Host(port), Sysdba());
    // The service reports an attachment count and the attached paths; the lookup expects the exact
    // path given to Create.
    AttachedDatabases info = svc.attachedDatabases();
    EXPECT_GE(info.attachments, 1);
    EXPECT_NE(std::find(info.paths.begin(), info.paths.end(), db), info.paths.end());
    att.detach();
    info = svc.attachedDatabases();
    // After detach the path no longer appears in the list.
    EXPECT_EQ(std::find(info.paths.begin(), info.paths.end(), db), info.paths.end());
}

TEST_F(Server, LostConnectionRaisesAConnectionError) {
    // A second private instance of our own, so that killing it disturbs nobody.
    TempDir serverDir;
    // FreePort picks a port for a second server, so killing it leaves the shared one running.
    const int ownPort = FreePort();
    const std::string script = std::string(RUVATO_SOURCE_DIR) + "/scripts/fbserver.sh";
    const std::string env = "RUVATO_FB_PORT=" + std::to_string(ownPort) + " ";
    const std::string dirArg = " '" + serverDir.path().string() + "'";
    // The script takes the port from the environment and the directory as an argument; if it fails
    // to start, the case is skipped.
    if (std::system((env + "'" + script + "' start" + dirArg + " >/dev/null 2>&1").c_str()) != 0) {
        GTEST_SKIP() << "could not start a second server on port " << ownPort;
    }
    // The started server's process id is read from server.pid in its directory.
    std::ifstream pidFile(serverDir.path() / "server.pid");
    pid_t pid = 0;
    pidFile >> pid;
    ASSERT_GT(pid, 0);

    Attachment att = Create(Host(ownPort) + ":" + dir.file("lost.fdb"), Sysdba());
    att.execute("CREATE TABLE T (ID INTEGER)");
    kill(pid, SIGKILL);
    // Signal 0 only checks that the process exists; 100 polls at 20 ms wait at most about two
    // seconds for it to vanish.
    for (int i = 0; i < 100 && kill(pid, 0) == 0; ++i) {
        usleep(20000);
    }
    try {
        // The next round trip must fail with a code that IsConnectionLost accepts; the code is
        // recorded and printed.
        att.execute("INSERT INTO T VALUES (1)");
        FAIL() << "no error after the server died";
    } catch (const Error& e) {
        EXPECT_TRUE(gds::IsConnectionLost(e.gdsCode())) << e.gdsCode() << " " << e.message();
        RecordProperty("lost_connection_code", std::to_string(e.gdsCode()));
        std::printf("lost connection code: %lld\n", static_cast<long long>(e.gdsCode()));
    }
    // Once lost, ping keeps failing instead of reconnecting.
    EXPECT_THROW(att.ping(), Error);
    std::system((env + "'" + script + "' stop" + dirArg + " >/dev/null 2>&1").c_str());
}

}  // namespace
}  // namespace ruvato::data::fb
