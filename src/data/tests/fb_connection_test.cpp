// Attachments, transactions and errors against throwaway embedded databases.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "data/fb/fb.h"
#include "fb_test_support.h"

namespace ruvato::data::fb {
namespace {

using test::EmbeddedOptions;
using test::TempDir;
using test::TestDb;

// Uses its own transaction, dropped uncommitted on return, so it counts committed rows and changes
// none.
int CountRows(Attachment& att) {
    Transaction tra = att.startTransaction();
    Statement st = att.prepare(tra, "SELECT COUNT(*) AS N FROM T");
    ResultSet rs = st.openCursor(tra);
    EXPECT_TRUE(rs.next());
    return rs.getInt("N");
}

// Every case starts from table T holding one row, ID 1 with V 10.
class Connection : public ::testing::Test {
  protected:
    void SetUp() override {
        // execute commits its own work: counts taken from fresh transactions see this row.
        db.att().execute("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER)");
        db.att().execute("INSERT INTO T (ID, V) VALUES (1, 10)");
    }
    TestDb db;
};

TEST_F(Connection, TransactionRollsBackWhenDestroyedUncommitted) {
    {
        Transaction tra = db.att().startTransaction();
        Statement st = db.att().prepare(tra, "INSERT INTO T (ID, V) VALUES (:ID, 0)");
        st.setInt("ID", 2);
        // execute returns the number of affected rows.
        EXPECT_EQ(st.execute(tra), 1u);
        EXPECT_TRUE(tra.isActive());
    }
    // The insert of ID 2 was rolled back when its transaction left the scope, leaving one row.
    EXPECT_EQ(CountRows(db.att()), 1);

    Transaction tra = db.att().startTransaction();
    Statement st = db.att().prepare(tra, "UPDATE T SET V=V+1");
    EXPECT_EQ(st.execute(tra), 1u);
    // commitRetaining commits V=11 and keeps the same transaction active for the next update.
    tra.commitRetaining();
    EXPECT_TRUE(tra.isActive());
    EXPECT_EQ(st.execute(tra), 1u);
    tra.rollback();  // undoes only the second update
    EXPECT_FALSE(tra.isActive());
    // After rollback the handle is inactive; committing it is a usage error, not a database Error.
    EXPECT_THROW(tra.commit(), std::logic_error);
    tra.start();  // same options, new transaction
    EXPECT_EQ(st.execute(tra), 1u);
    tra.commit();
    Transaction reader = db.att().startTransaction();
    Statement sel = db.att().prepare(reader, "SELECT V FROM T");
    ResultSet rs = sel.openCursor(reader);
    ASSERT_TRUE(rs.next());
    // V went 10 to 11 (kept), 11 to 12 (rolled back), 11 to 12 (committed).
    EXPECT_EQ(rs.getInt("V"), 12);
}

TEST_F(Connection, NowaitConflictFailsAtOnceWithLockConflict) {
    // A second attachment makes the two updates come from different connections.
    Attachment other = Attach(db.path(), EmbeddedOptions());
    Transaction mine = db.att().startTransaction();
    Statement upd = db.att().prepare(mine, "UPDATE T SET V=:V WHERE ID=1");
    upd.setInt("V", 20);
    // Row 1 stays updated and uncommitted until after the loop, so every attempt below meets its
    // lock.
    upd.execute(mine);

    // Both isolation levels must fail at once with the same codes instead of waiting for mine.
    for (auto options : {TransactionOptions::ReadCommitted(), TransactionOptions::Concurrency()}) {
        Transaction theirs = other.startTransaction(options);
        Statement st = other.prepare(theirs, "UPDATE T SET V=:V WHERE ID=1");
        st.setInt("V", 30);
        try {
            st.execute(theirs);
            FAIL() << "no conflict";
        } catch (const Error& e) {
            // Firebird 3 reports a nowait update conflict as "deadlock" with the
            // update conflict as second code (lock conflict 335544345 is the code
            // of other nowait lock waits, e.g. table reservations).
            EXPECT_EQ(e.gdsCode(), gds::kDeadlock) << e.message();
            EXPECT_TRUE(e.hasCode(gds::kUpdateConflict)) << e.message();
            EXPECT_EQ(e.sqlCode(), -913);
        }
    }
    mine.commit();
}

TEST_F(Connection, ReadOnlyTransactionRefusesWrites) {
    Transaction tra = db.att().startTransaction(TransactionOptions().readOnly(true));
    Statement st = db.att().prepare(tra, "DELETE FROM T");
    EXPECT_THROW(st.execute(tra), Error);
}

TEST_F(Connection, PingDetachAndEmptyHandles) {
    EXPECT_TRUE(db.att().isConnected());
    db.att().ping();
    db.att().detach();
    EXPECT_FALSE(db.att().isConnected());
    // After detach the handle is empty, and both ping and a second detach throw logic_error.
    EXPECT_THROW(db.att().ping(), std::logic_error);
    EXPECT_THROW(db.att().detach(), std::logic_error);
    // A plain local path opens with the embedded engine without forcing it.
    Attachment again = Attach(db.path(), AttachOptions().user("SYSDBA"));
    EXPECT_EQ(CountRows(again), 1);
    // connectionString gives back the string passed to Attach unchanged.
    EXPECT_EQ(again.connectionString(), db.path());
}

TEST_F(Connection, MovedHandlesStayUsable) {
    // Moving out of the fixture's attachment leaves db.att() disconnected.
    Attachment att = std::move(db.att());
    EXPECT_FALSE(db.att().isConnected());
    Transaction tra = att.startTransaction();
    Transaction moved = std::move(tra);
    // A moved-from transaction reports inactive.
    EXPECT_FALSE(tra.isActive());
    Statement st = att.prepare(moved, "SELECT ID FROM T");
    Statement st2 = std::move(st);
    ResultSet rs = st2.openCursor(moved);
    ResultSet rs2 = std::move(rs);
    ASSERT_TRUE(rs2.next());
    EXPECT_EQ(rs2.getInt("ID"), 1);
}

TEST_F(Connection, DependentsMayOutliveTheirAttachment) {
    // Default-constructed, empty handles, filled inside the block.
    Transaction tra;
    Statement st;
    ResultSet rs;
    {
        Attachment att = Attach(db.path(), EmbeddedOptions());
        tra = att.startTransaction();
        st = att.prepare(tra, "SELECT ID FROM T");
        rs = st.openCursor(tra);
    }  // the attachment handle goes first; the connection lasts while others hold it
    // Using them after the attachment handle is gone may throw Error; only a crash fails the case.
    try {
        while (rs.next()) {
            EXPECT_EQ(rs.getInt("ID"), 1);
        }
        tra.commit();
    } catch (const Error&) {
        // Failing is as fine as working; crashing is not.
    }
    // Dependents are released cursor first, then statement, then transaction, before the fixture's
    // attachment is used again.
    rs = ResultSet();
    st = Statement();
    tra = Transaction();
    // The fixture's attachment still sees one row.
    EXPECT_EQ(CountRows(db.att()), 1);
}

// ID is INTEGER; each setter binds its own type and the value is converted to match.
TEST_F(Connection, ParameterTypesFollowTheValues) {
    Transaction tra = db.att().startTransaction();
    Statement st = db.att().prepare(tra, "SELECT COUNT(*) AS N FROM T WHERE ID=:ID");
    const auto count = [&] {
        ResultSet rs = st.openCursor(tra);
        EXPECT_TRUE(rs.next());
        return rs.getInt("N");
    };
    st.setString("ID", "1");
    EXPECT_EQ(count(), 1);
    st.setInt("ID", 1);
    EXPECT_EQ(count(), 1);
    // setAmount with 10000 matches ID 1, so an amount is a value scaled by 10000, four decimal
    // places.
    st.setAmount("ID", 10000);
    EXPECT_EQ(count(), 1);
    st.setString("ID", "x");
    // The failed conversion shows when the cursor opens, not when the value is set.
    EXPECT_THROW(count(), Error);
    st.clearParameters();
    // With the parameter cleared, ID matches no row.
    EXPECT_EQ(count(), 0);
}

TEST(ConnectionErrors, NotADatabaseAndMissingFile) {
    TempDir dir;
    const std::string junk = dir.file("junk.fdb");
    {
        std::ofstream out(junk, std::ios::binary);
        // 4096 copies of a 23-byte phrase make 94,208 bytes that are not a database.
        for (int i = 0; i < 4096; ++i) {
            out << "this is not a database ";
        }
    }
    struct Case {
        std::string path;
        std::int64_t code;
    } cases[] = {
        {junk, gds::kBadDbFormat},
        {dir.file("missing.fdb"), gds::kIoError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            Attach(c.path, EmbeddedOptions());
            FAIL() << "attached";
        } catch (const Error& e) {
            EXPECT_EQ(e.gdsCode(), c.code) << e.message();
            // The error message names the path that failed.
            EXPECT_NE(e.message().find(c.path), std::string::npos) << e.message();
        }
    }
}

TEST(ConnectionErrors, CreateOverAnExistingFileFails) {
    TestDb db;
    // Detaching leaves the file in place, so Create finds it already there.
    db.att().detach();
    EXPECT_THROW(Create(db.path(), EmbeddedOptions()), Error);
}

TEST(ConnectionErrors, EmbeddedOnlyRefusesAServerString) {
    TempDir dir;
    try {
        // The host/port:path form addresses a server; with embedded-only options the attach fails
        // with a non-zero code.
        Attach("127.0.0.1/1:" + dir.file("x.fdb"), EmbeddedOptions());
        FAIL() << "attached";
    } catch (const Error& e) {
        EXPECT_NE(e.gdsCode(), 0);
    }
}

}  // namespace
}  // namespace ruvato::data::fb
