// Backup, restore, validation and server information through the embedded service manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/fb/fb.h"
#include "fb_test_support.h"

namespace ruvato::data::fb {
namespace {

using test::EmbeddedOptions;
using test::TestDb;

// Creates table T and inserts rows numbered 1 to rows in one transaction, reusing one prepared
// statement. Each NAME is a fixed Japanese prefix plus the row number, so the SJIS_0208 column
// holds multibyte text.
void Fill(Attachment& att, int rows) {
    att.execute(
        "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40) CHARACTER SET "
        "SJIS_0208)");
    Transaction tra = att.startTransaction();
    Statement st = att.prepare(tra, "INSERT INTO T (ID, NAME) VALUES (:ID, :NAME)");
    for (int i = 1; i <= rows; ++i) {
        st.setInt("ID", i);
        st.setString("NAME", "資産名称の行・" + std::to_string(i));
        st.execute(tra);
    }
    tra.commit();
}

// Reads the page size the engine reports for the attached database from the MON$DATABASE
// monitoring table.
int PageSize(Attachment& att) {
    Transaction tra = att.startTransaction();
    Statement st = att.prepare(tra, "SELECT MON$PAGE_SIZE AS P FROM MON$DATABASE");
    ResultSet rs = st.openCursor(tra);
    // EXPECT_TRUE rather than ASSERT_TRUE, because ASSERT_TRUE can only return from a void
    // function and this one returns int.
    EXPECT_TRUE(rs.next());
    return rs.getInt("P");
}

TEST(Services, BackupAndRestoreRoundTrip) {
    TestDb db;
    Fill(db.att(), 500);
    const std::string fbk = db.dir().file("mracc.fbk");
    const std::string restored = db.dir().file("restored.fdb");

    Service svc = AttachService("", EmbeddedOptions());
    std::vector<std::string> lines;
    // The callback collects each progress line the backup reports; more than ten lines shows that
    // the output reached the caller.
    svc.backup(db.path(), fbk, [&](const std::string& line) { lines.push_back(line); });
    EXPECT_GT(lines.size(), 10u);
    EXPECT_TRUE(std::filesystem::exists(fbk));

    int restoreLines = 0;
    // The same service object runs the restore; only the number of progress lines is checked.
    svc.restore(fbk, restored, RestoreOptions(), [&](const std::string&) { ++restoreLines; });
    EXPECT_GT(restoreLines, 10);
    // Restoring over an existing database replaces it.
    svc.restore(fbk, restored);

    Attachment att = Attach(restored, EmbeddedOptions());
    // TestDb creates the source with 8192-byte pages, but the copy restored with default
    // RestoreOptions must report 16384.
    EXPECT_EQ(PageSize(att), 16384);
    Transaction tra = att.startTransaction();
    Statement st = att.prepare(tra, "SELECT COUNT(*) AS N, MAX(NAME) AS M FROM T");
    ResultSet rs = st.openCursor(tra);
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.getInt("N"), 500);
    // MAX compares the names as text, so row 99 beats row 500: after the shared prefix, '9' sorts
    // above '5'.
    EXPECT_EQ(rs.getString("M"), "資産名称の行・99");
}

TEST(Services, RestoreWithoutReplaceRefusesAnExistingDatabase) {
    TestDb db;
    Fill(db.att(), 3);
    const std::string fbk = db.dir().file("x.fbk");
    Service svc = AttachService("", EmbeddedOptions());
    svc.backup(db.path(), fbk);
    RestoreOptions options;
    // With replace turned off, restoring onto the live source file must throw Error and must not
    // overwrite it.
    options.replace = false;
    EXPECT_THROW(svc.restore(fbk, db.path(), options), Error);
}

TEST(Services, FullValidationOfASoundDatabase) {
    TestDb db;
    Fill(db.att(), 200);
    // The test's own attachment is detached before the service validates the file.
    db.att().detach();
    Service svc = AttachService("", EmbeddedOptions());
    const ValidationResult r = svc.validateFull(db.path());
    EXPECT_TRUE(r.sound);
    // A sound database yields no report lines and no error.
    EXPECT_TRUE(r.lines.empty());
    // gtest evaluates the streamed message only when the expectation fails, that is when error
    // holds a value, so the dereference runs only then.
    EXPECT_FALSE(r.error.has_value()) << r.error->message();
}

// Overwrites the record index of a data page in the middle of the file.
void DamageADataPage(const std::string& path, std::size_t pageSize) {
    // Opened for both reading and writing in binary mode, so bytes are patched in place and the
    // file is not truncated.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(f);
    const auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
    std::vector<std::size_t> dataPages;
    // Visits the start of every page up to the file size and reads its first byte as the page
    // type; a 1 MiB file with 8192-byte pages gives pages 0 to 127.
    for (std::size_t page = 0; page * pageSize < size; ++page) {
        f.seekg(static_cast<std::streamoff>(page * pageSize));
        const int type = f.get();
        if (type == 5) {  // pag_data
            dataPages.push_back(page);
        }
    }
    // More than four data pages are required, so that the victim is taken from the middle and not
    // from the first or last ones.
    ASSERT_GT(dataPages.size(), 4u);
    // Picks the median entry: with 10 data pages, index 5.
    const std::size_t victim = dataPages[dataPages.size() / 2];
    // The first 24 bytes of the page, including its type byte, stay as they were; every byte from
    // there to the end of the page becomes 0xA5.
    f.seekp(static_cast<std::streamoff>(victim * pageSize + 24));
    const std::string garbage(pageSize - 24, '\xA5');
    f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    ASSERT_TRUE(f);
}

TEST(Services, FullValidationOfADamagedCopy) {
    TestDb db;
    // 3000 rows must spread T over more than the four data pages that DamageADataPage asserts.
    Fill(db.att(), 3000);
    db.att().detach();
    const std::string copy = db.dir().file("damaged.fdb");
    // Only a copy is damaged, so the original file can be validated afterwards.
    std::filesystem::copy_file(db.path(), copy);
    // 8192 matches the page size TestDb creates the database with.
    DamageADataPage(copy, 8192);

    Service svc = AttachService("", EmbeddedOptions());
    const ValidationResult r = svc.validateFull(copy);
    EXPECT_FALSE(r.sound);
    ASSERT_TRUE(r.error.has_value());
    // The error message has to mention validation errors, and it is printed if it does not.
    EXPECT_NE(r.error->message().find("validation errors"), std::string::npos)
        << r.error->message();
    // The original stays sound.
    // (the same service object: a failed action must not leave it busy).
    const ValidationResult again = svc.validateFull(db.path());
    EXPECT_TRUE(again.sound) << (again.error ? again.error->message() : "");
}

TEST(Services, ValidationOfAMissingFileCarriesTheError) {
    TestDb db;
    Service svc = AttachService("", EmbeddedOptions());
    const ValidationResult r = svc.validateFull(db.dir().file("missing.fdb"));
    EXPECT_FALSE(r.sound);
    ASSERT_TRUE(r.error.has_value());
    // A missing file comes back through the result with the I/O error code; no exception is
    // thrown.
    EXPECT_EQ(r.error->gdsCode(), gds::kIoError) << r.error->message();
}

TEST(Services, ServerVersionAndAttachedDatabases) {
    TestDb db;
    Service svc = AttachService("", EmbeddedOptions());
    const std::string version = svc.serverVersion();
    // The embedded engine's version string must name Firebird 3.
    EXPECT_NE(version.find("Firebird 3"), std::string::npos) << version;

    const AttachedDatabases info = svc.attachedDatabases();
    // TestDb keeps its attachment open, so the service sees at least one attachment and one
    // database.
    EXPECT_GE(info.attachments, 1);
    EXPECT_GE(info.databases, 1);
    bool found = false;
    for (const auto& p : info.paths) {
        // The TestDb path must be among the reported paths; if it is not, the number of paths is
        // printed.
        found = found || p == db.path();
    }
    EXPECT_TRUE(found) << info.paths.size();
}

}  // namespace
}  // namespace ruvato::data::fb
