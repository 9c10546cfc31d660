// The Firebird root ruvato-export gives its embedded engine (bin/firebird beside
// the programs): the engine runs with its settings and still reads the registers'
// character set. The client library reads its root once per process, so every
// case runs in a process of its own (a death test in the "threadsafe" style
// starts this test program again).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/fb/engine_root.h"
#include "data/fb/fb.h"
#include "export_test_support.h"

namespace ruvato::exportrun::test {
namespace {

namespace fb = data::fb;

const std::string kShippedRoot = std::string(RUVATO_BINARY_DIR) + "/bin/firebird";

// In the fresh process: takes `root` as ruvato-export does, creates a database and
// reports on standard error what the engine runs with. Exit code 0 when it worked.
int ReportEngine(const std::string& root) {
    ::unsetenv("FIREBIRD");
    if (!fb::UseEngineRoot(root)) {
        std::fprintf(stderr, "root not taken\n");
        return 1;
    }
    TempDir dir;
    try {
        fb::Attachment att = fb::Create((dir / "t.fdb").string(), fb::AttachOptions()
                                                                      .user("SYSDBA")
                                                                      .embedded(true)
                                                                      .charset("SJIS_0208")
                                                                      .dbCharset("SJIS_0208"));
        att.execute("CREATE TABLE T (NAME VARCHAR(10) CHARACTER SET SJIS_0208)");
        fb::Transaction tra = att.startTransaction();
        fb::Statement ins = att.prepare(tra, "INSERT INTO T (NAME) VALUES (:NAME)");
        ins.setString("NAME", "減価償却");
        ins.execute(tra);
        fb::Statement sel = att.prepare(tra,
                                        "SELECT T.NAME, M.MON$PAGE_BUFFERS AS BUFFERS "
                                        "FROM T CROSS JOIN MON$DATABASE M");
        {
            fb::ResultSet rs = sel.openCursor(tra);
            if (!rs.next()) {
                std::fprintf(stderr, "no row\n");
                return 1;
            }
            std::fprintf(stderr, "name %s, page buffers %d\n", rs.getString("NAME").c_str(),
                         rs.getInt("BUFFERS"));
        }
        tra.commit();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}

class EngineRootTest : public ::testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(EngineRootTest, TheShippedSettingsAreTheEngines) {
    // The page cache of firebird.conf beside the programs, and Japanese text read
    // through the character set module the engine finds under that root.
    EXPECT_EXIT(std::_Exit(ReportEngine(kShippedRoot)), ::testing::ExitedWithCode(0),
                "name 減価償却, page buffers 256");
}

TEST_F(EngineRootTest, ARootSetByTheCallerIsKept) {
    EXPECT_EXIT(
        {
            ::setenv("FIREBIRD", "/nonexistent/caller-root", 1);
            const bool taken = fb::UseEngineRoot(kShippedRoot);
            const char* now = std::getenv("FIREBIRD");
            std::fprintf(stderr, "taken %d, FIREBIRD=%s\n", taken ? 1 : 0, now ? now : "");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "taken 0, FIREBIRD=/nonexistent/caller-root");
}

TEST_F(EngineRootTest, AFolderWithoutSettingsIsNotTaken) {
    EXPECT_EXIT(
        {
            ::unsetenv("FIREBIRD");
            const bool taken = fb::UseEngineRoot(std::string(RUVATO_BINARY_DIR) + "/bin");
            std::fprintf(stderr, "taken %d, FIREBIRD set %d\n", taken ? 1 : 0,
                         std::getenv("FIREBIRD") != nullptr ? 1 : 0);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "taken 0, FIREBIRD set 0");
}

}  // namespace
}  // namespace ruvato::exportrun::test
