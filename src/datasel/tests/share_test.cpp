// Datasets on a shared server taken to their working copies and stored back,
// on real fixture datasets: a folder tree under the test's temporary folder is
// the share (registered as the share root), the slot folders under the data
// root are the working copies. The marks in both mracc.ini files, KYOYULOCK in
// the catalogue, the boxes shown, and what is left on both sides after a
// failed copy.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "catalogue/com_data_sentaku.h"
#include "catalogue_test_support.h"
#include "data/data_run.h"
#include "datasel/share_actions.h"
#include "platform/app_settings.h"
#include "platform/folder_ops.h"
#include "util/ini_file.h"

namespace ruvato::datasel::test {
namespace {

// A path that cannot be opened yields an empty string.
std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file is truncated; a path that cannot be opened is left alone and nothing is written.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The "<missing>" default tells an absent key apart from an empty value.
std::string IniText(const std::string& folder, const char* section, const char* key) {
    return util::IniFile(TDataInformation::IniPath(folder)).ReadString(section, key, "<missing>");
}

void SetIni(const std::string& folder, const char* section, const char* key,
            const std::string& value) {
    util::IniFile ini(TDataInformation::IniPath(folder));
    ini.WriteString(section, key, value);
    // The edited file must actually be saved; otherwise the setup of the test is not what it
    // claims.
    ASSERT_TRUE(ini.Save());
}

bool HasDb(const fs::path& folder) {
    // Only a regular mracc.fdb counts as a database, not a folder of that name.
    return fs::is_regular_file(folder / "mracc.fdb");
}

class ShareTest : public ShareCatalogueTest {
  protected:
    // A dataset on the share with its catalogue row (NETDRIVE 1, KYOYULOCK 0);
    // an aggregated one (gassan 1) gets a dispersed dataset in each named
    // sub-folder.
    void AddShared(int slot, const std::string& company, int gassan = 0,
                   const std::vector<std::string>& children = {}) {
        // Passing the system database gives the dataset its DATALIST row; its company code is "C"
        // followed by the slot number.
        fixture::BuildDataset(SharePath(slot), Desc(slot, company, "C" + std::to_string(slot)),
                              SystemDb(), cache_.get());
        // The row is then turned into a shared one, with the gassan value as given.
        Exec(SystemDb(), {"UPDATE DATALIST SET NETDRIVE=1,GASSAN=" + std::to_string(gassan) +
                          " WHERE REC=" + std::to_string(slot)});
        // GASSANKBN in the share's mracc.ini carries the same value as the catalogue's GASSAN.
        SetIni(SharePath(slot), "DATAINFO", "GASSANKBN", std::to_string(gassan));
        for (const std::string& name : children) {
            const std::string folder = SharePath(slot) + "/" + name;
            // Children are built without the system database, so they have no rows of their own.
            // They are marked as dispersed with GASSANKBN 10, which the child rows later show as
            // GASSAN 10.
            fixture::BuildDataset(folder, Desc(slot, company + name, "D" + name), cache_.get());
            SetIni(folder, "DATAINFO", "GASSANKBN", "10");
        }
    }

    // The row is read back by its working-copy path; an unknown path fails the expectation and
    // returns an empty row.
    TDataSentakuRec Row(int slot) {
        TDataSentakuListCtl list;
        TDataSentakuRec row;
        EXPECT_TRUE(list.ReadShareRecord(SlotPath(slot), row));
        return row;
    }
    int KyoyuLock(int slot) {
        return QueryInt(SystemDb(),
                        "SELECT KYOYULOCK FROM DATALIST WHERE REC=" + std::to_string(slot));
    }
    // Each child row is rendered as "ROWNO:folder name:GASSAN:KYOYULOCK;" in ROWNO order. For
    // example, "1:01:10:1;" is child 01, dispersed, taken.
    std::string ChildRows(int slot) {
        std::string out;
        auto att = Open(SystemDb());
        auto tra = att.startTransaction();
        auto st = att.prepare(
            tra, "SELECT ROWNO,PASNAME,GASSAN,KYOYULOCK FROM CHILD_DATALIST WHERE REC=" +
                     std::to_string(slot) + " ORDER BY ROWNO");
        auto rs = st.openCursor(tra);
        while (rs.next()) {
            out += std::to_string(rs.getInt("ROWNO")) + ":" +
                   fs::path(rs.getTrimmedString("PASNAME")).filename().string() + ":" +
                   std::to_string(rs.getInt("GASSAN")) + ":" +
                   std::to_string(rs.getInt("KYOYULOCK")) + ";";
        }
        rs.close();
        // The read transaction is committed so that it does not stay open against the system
        // database.
        tra.commit();
        return out;
    }
    // The texts shown, one string per box.
    std::string AllTexts() const {
        // Each box is followed by "\n", so an empty sink gives "" and a single box "text\n".
        std::string out;
        for (const auto& t : Texts()) {
            out += t + "\n";
        }
        return out;
    }
    // A fresh list and row are made on each call, so the action sees the catalogue as it is now.
    int Receive(int slot, bool quiet) {
        TDataSentakuListCtl list;
        TDataSentakuRec row = Row(slot);
        return list.ReceiveFromShare(row, quiet);
    }
    int Send(int slot, bool quiet) {
        TDataSentakuListCtl list;
        TDataSentakuRec row = Row(slot);
        return list.SendToShare(row, quiet);
    }
};

TEST_F(ShareTest, TakeMarksBothSidesAndTheRow) {
    AddShared(1, "株式会社さくら精機");
    // The row links both sides: PasName is the share folder, LocalPath the slot folder, and
    // NetDrive 1 marks it as shared.
    TDataSentakuRec row = Row(1);
    EXPECT_EQ(row.PasName, SharePath(1));
    EXPECT_EQ(row.LocalPath, SlotPath(1));
    EXPECT_EQ(row.NetDrive, 1);

    TDataSentakuListCtl list;
    // A result of 1 means the take succeeded.
    ASSERT_EQ(list.ReceiveFromShare(row, false), 1) << AllTexts();
    EXPECT_TRUE(Texts().empty()) << AllTexts();
    EXPECT_EQ(Bytes(SharePath(1) + "/mracc.fdb"), Bytes(SlotPath(1) + "/mracc.fdb"));
    for (const auto& folder : {SharePath(1), SlotPath(1)}) {
        // After a take, both ini files say taken (SHARE_STATUS 2) by operator 100000030, while
        // STATUS stays 1.
        EXPECT_EQ(IniText(folder, "DATASTS", "SHARE_STATUS"), "2") << folder;
        EXPECT_EQ(IniText(folder, "DATASTS", "STATUS"), "1") << folder;
        EXPECT_EQ(IniText(folder, "DATASTS", "SHARE_OPCODE"), "100000030") << folder;
    }
    EXPECT_EQ(KyoyuLock(1), 1);
    // The take also updates the row it was given, not only the catalogue.
    EXPECT_EQ(row.KyoyuLock, 1);
    // No staging folder is left beside the copies.
    for (const auto& folder : {SharePath(1), SlotPath(1)}) {
        for (const auto& e : fs::directory_iterator(folder)) {
            EXPECT_FALSE(e.is_directory()) << e.path();
        }
    }

    // The way back: both sides free again, the row on the share.
    WriteBytes(SlotPath(1) + "/mracc.fbk", "worked on here");
    // The row is read again so that it carries KYOYULOCK 1, as a store of a taken dataset
    // requires.
    TDataSentakuRec taken = Row(1);
    ASSERT_EQ(list.SendToShare(taken, false), 1) << AllTexts();
    EXPECT_EQ(Bytes(SharePath(1) + "/mracc.fbk"), "worked on here");
    for (const auto& folder : {SharePath(1), SlotPath(1)}) {
        EXPECT_EQ(IniText(folder, "DATASTS", "SHARE_STATUS"), "1") << folder;
        EXPECT_EQ(IniText(folder, "DATASTS", "STATUS"), "1") << folder;
    }
    EXPECT_EQ(KyoyuLock(1), 0);
}

// The share copy as another computer left it: what a take here does.
TEST_F(ShareTest, TakeRefusesAShareCopyThatIsNotFree) {
    struct Case {
        const char* name;
        int status;
        int shareStatus;
        bool quiet;
        int result;
        const char* redText;
        // The working copy is refreshed even when the take is refused, but only in the "taken
        // elsewhere" cases.
        bool localCopy;  // the working copy was refreshed from the share
    };
    const std::string inUse(kShareInUseText);
    const std::string damaged(kShareDamagedText);
    const Case cases[] = {
        {"taken elsewhere", 1, 2, false, -1, inUse.c_str(), true},
        {"taken elsewhere, quiet", 1, 2, true, -1, inUse.c_str(), true},
        {"being written", 7, 1, false, -1, inUse.c_str(), false},
        {"damaged", 10, 1, false, -1, damaged.c_str(), false},
        {"damaged, quiet", 10, 1, true, -1, damaged.c_str(), false},
    };
    AddShared(1, "株式会社さくら精機");
    // The share ini as built is kept, so each case starts from it rather than from the previous
    // case's marks.
    const std::string shareIni = Bytes(TDataInformation::IniPath(SharePath(1)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The working folder is removed, so HasDb below shows what this case alone copied.
        fs::remove_all(SlotPath(1));
        WriteBytes(TDataInformation::IniPath(SharePath(1)), shareIni);
        SetIni(SharePath(1), "DATASTS", "STATUS", std::to_string(c.status));
        SetIni(SharePath(1), "DATASTS", "SHARE_STATUS", std::to_string(c.shareStatus));
        // The operator code 100001005 appears as "1005" in the box.
        SetIni(SharePath(1), "DATASTS", "OPCODE", "100001005");
        SetIni(SharePath(1), "DATASTS", "OPERATOR", "鈴木 次郎");
        sink_.Clear();

        EXPECT_EQ(Receive(1, c.quiet), c.result);
        const auto texts = Texts();
        // Every case shows exactly one box, quiet or not.
        ASSERT_EQ(texts.size(), 1u) << AllTexts();
        // The box lists the folder, the operator code and the operator name, each after a heading
        // and a full-width space, then the case's red text.
        EXPECT_EQ(texts[0], "【データフォルダ】\r　" + SharePath(1) +
                                "\r\r【オペレータ】\r　1005\r\r【オペレータ名】\r　鈴木 次郎\r" +
                                c.redText);
        EXPECT_EQ(KyoyuLock(1), 0);
        EXPECT_EQ(HasDb(SlotPath(1)), c.localCopy);
        if (c.localCopy) {
            EXPECT_EQ(Bytes(SharePath(1) + "/mracc.fdb"), Bytes(SlotPath(1) + "/mracc.fdb"));
        }
        // The share's marks are another computer's: left as they were.
        EXPECT_EQ(IniText(SharePath(1), "DATASTS", "SHARE_STATUS"), std::to_string(c.shareStatus));
        EXPECT_EQ(IniText(SharePath(1), "DATASTS", "STATUS"), std::to_string(c.status));
    }
}

TEST_F(ShareTest, MissingShareFolder) {
    AddShared(1, "株式会社さくら精機");
    // The share folder is moved away, so its path no longer exists.
    fs::rename(SharePath(1), ShareRoot() / "moved");
    const std::string before = Query(SystemDb(), "SELECT SHOUGOU FROM DATALIST WHERE REC=1");

    sink_.Clear();
    // Quietly, an unreachable share returns 0 with no message. Otherwise the take throws
    // TShareError, shown below.
    EXPECT_EQ(Receive(1, true), 0);
    EXPECT_TRUE(Texts().empty()) << AllTexts();

    try {
        Receive(1, false);
        // This is reached only when no exception was thrown.
        ADD_FAILURE() << "no error raised";
    } catch (const TShareError& e) {
        EXPECT_EQ(std::string(e.what()), kShareUnreachableText);
    }
    // The catalogue row keeps what it knew.
    EXPECT_EQ(Query(SystemDb(), "SELECT SHOUGOU FROM DATALIST WHERE REC=1"), before);
    EXPECT_EQ(KyoyuLock(1), 0);
    EXPECT_FALSE(fs::exists(SharePath(1)));
}

// A catalogue path outside the data roots (and the share root) is neither
// copied nor cleaned up, whatever the row says.
TEST_F(ShareTest, PathsOutsideTheRootsAreRefused) {
    AddShared(1, "株式会社さくら精機");
    // root_ is outside both the data roots and the share root, so this folder may be neither
    // copied nor cleaned up.
    const fs::path outside = root_ / "outside";
    fs::create_directories(outside);
    fixture::BuildDataset(outside / "0001", Desc(1, "外部", "X1"), cache_.get());
    // The paths refused are a plain outside folder, a path that escapes the share through "..",
    // and a system folder.
    const std::string paths[] = {
        (outside / "0001").string(),
        SharePath(1) + "/../../outside/0001",
        "/tmp",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        TDataSentakuListCtl list;
        TDataSentakuRec row = Row(1);
        row.PasName = path;
        sink_.Clear();
        EXPECT_EQ(list.ReceiveFromShare(row, false), 0);
        // The refusal names both the source and the target, and the text ends with a space before
        // the newline that AllTexts adds.
        EXPECT_EQ(AllTexts(), "指定ディレクトリ[" + path + "->" + SlotPath(1) +
                                  "]の複写・移動はできません。 \n");
        // Marking the row as taken makes the store go as far as the path check; it must still
        // return 0 and change nothing.
        row.KyoyuLock = 1;
        EXPECT_EQ(list.SendToShare(row, true), 0);
        EXPECT_FALSE(HasDb(SlotPath(1)));
        // The outside dataset's mark is untouched, whatever the row said.
        EXPECT_EQ(IniText((outside / "0001").string(), "DATASTS", "SHARE_STATUS"), "1");
    }
    // The share root itself comes from the settings: without it the share is outside too.
    platform::Published().ShareDir.clear();
    platform::SetDataRoots({DataRoot().string()});
    sink_.Clear();
    EXPECT_EQ(Receive(1, true), 0);
    EXPECT_FALSE(HasDb(SlotPath(1)));
    EXPECT_TRUE(Texts().empty());
}

class AggregatedShareTest : public ShareTest {
  protected:
    void SetUp() override {
        ShareTest::SetUp();
        // Every test of this fixture starts with slot 2 aggregated (GASSAN 1) and three children
        // 01, 02 and 03 on the share.
        AddShared(2, "合算株式会社", 1, {"01", "02", "03"});
    }
};

TEST_F(AggregatedShareTest, TakeRebuildsTheChildrenAndCopiesEach) {
    // A working copy of a dispersed dataset the share no longer has.
    fixture::BuildDataset(SlotPath(2) + "/05", Desc(2, "古い分散", "D05"), cache_.get());
    // A sub-folder without a database is not a child.
    fs::create_directories(SharePath(2) + "/notes");

    TDataSentakuListCtl list;
    TDataSentakuRec row = Row(2);
    ASSERT_EQ(list.ReceiveFromShare(row, false), 1) << AllTexts();
    // The child rows are rebuilt from the share's folders, 01 to 03 in order, all taken.
    EXPECT_EQ(ChildRows(2), "1:01:10:1;2:02:10:1;3:03:10:1;");
    ASSERT_EQ(row.Children.size(), 3u);
    for (const char* name : {"01", "02", "03"}) {
        const std::string local = SlotPath(2) + "/" + name;
        const std::string share = SharePath(2) + "/" + name;
        EXPECT_EQ(Bytes(share + "/mracc.fdb"), Bytes(local + "/mracc.fdb")) << name;
        EXPECT_EQ(IniText(share, "DATASTS", "SHARE_STATUS"), "2") << name;
        EXPECT_EQ(IniText(local, "DATASTS", "SHARE_STATUS"), "2") << name;
    }
    // The stale child 05 exists only in the working copy and is removed there. The "notes" folder
    // has no database, so it is never copied.
    EXPECT_FALSE(fs::exists(SlotPath(2) + "/05"));
    EXPECT_FALSE(fs::exists(SlotPath(2) + "/notes"));
    EXPECT_EQ(KyoyuLock(2), 1);
}

TEST_F(AggregatedShareTest, DamagedChildRefusesTheTake) {
    SetIni(SharePath(2) + "/02", "DATASTS", "STATUS", "10");
    for (const bool quiet : {false, true}) {
        sink_.Clear();
        // A damaged child refuses the whole take with -1, and even a quiet take shows one box
        // naming the damage.
        EXPECT_EQ(Receive(2, quiet), -1);
        ASSERT_EQ(Texts().size(), 1u);
        EXPECT_NE(Texts()[0].find(kShareDamagedText), std::string::npos);
        EXPECT_FALSE(HasDb(SlotPath(2)));
        EXPECT_EQ(KyoyuLock(2), 0);
        EXPECT_EQ(IniText(SharePath(2), "DATASTS", "SHARE_STATUS"), "1");
    }
}

// A child that cannot be copied (a file stands where its working folder must
// go) undoes the take: nothing marked, the old working copies of the children
// kept.
TEST_F(AggregatedShareTest, FailedChildCopyUndoesTheTake) {
    fs::create_directories(SlotPath(2));
    // A file stands where child 02's working folder must be made, so that child's copy fails.
    WriteBytes(SlotPath(2) + "/02", "a file in the way");
    fixture::BuildDataset(SlotPath(2) + "/05", Desc(2, "古い分散", "D05"), cache_.get());

    EXPECT_EQ(Receive(2, true), 0);
    EXPECT_EQ(KyoyuLock(2), 0);
    // After the failed copy, every child row is free again, none is left taken.
    EXPECT_EQ(ChildRows(2), "1:01:10:0;2:02:10:0;3:03:10:0;");
    EXPECT_EQ(IniText(SharePath(2), "DATASTS", "SHARE_STATUS"), "1");
    EXPECT_EQ(IniText(SharePath(2) + "/01", "DATASTS", "SHARE_STATUS"), "1");
    EXPECT_EQ(IniText(SlotPath(2), "DATASTS", "SHARE_STATUS"), "1");
    // The old child 05 and the file in the way are both kept, since the failed take is undone.
    EXPECT_TRUE(HasDb(SlotPath(2) + "/05"));
    EXPECT_EQ(Bytes(SlotPath(2) + "/02"), "a file in the way");
}

// Storing copies every child and the parent first; only then are the share's
// children that the working copy no longer has deleted.
TEST_F(AggregatedShareTest, StoreCopiesFirstAndDeletesOnlyAfterSuccess) {
    ASSERT_EQ(Receive(2, true), 1);
    // Child 03 is removed only from the working copy; the store must then remove it from the
    // share.
    fs::remove_all(SlotPath(2) + "/03");  // dropped from the working copy
    WriteBytes(SlotPath(2) + "/01/mracc.fbk", "child one, new");
    WriteBytes(SlotPath(2) + "/mracc.fbk", "parent, new");

    ASSERT_EQ(Send(2, false), 1) << AllTexts();
    EXPECT_TRUE(Texts().empty()) << AllTexts();
    EXPECT_EQ(Bytes(SharePath(2) + "/01/mracc.fbk"), "child one, new");
    EXPECT_EQ(Bytes(SharePath(2) + "/mracc.fbk"), "parent, new");
    // Children 01 and 02 stay on the share, and only the dropped child 03 is gone.
    EXPECT_TRUE(HasDb(SharePath(2) + "/01"));
    EXPECT_TRUE(HasDb(SharePath(2) + "/02"));
    EXPECT_FALSE(fs::exists(SharePath(2) + "/03"));
    EXPECT_EQ(KyoyuLock(2), 0);
    EXPECT_EQ(IniText(SharePath(2), "DATASTS", "SHARE_STATUS"), "1");
    EXPECT_EQ(IniText(SlotPath(2), "DATASTS", "SHARE_STATUS"), "1");
    EXPECT_EQ(ChildRows(2), "1:01:10:0;2:02:10:0;3:03:10:1;");
}

TEST_F(AggregatedShareTest, FailedStoreLosesNoChildOnEitherSide) {
    ASSERT_EQ(Receive(2, true), 1);
    fs::remove_all(SlotPath(2) + "/03");
    WriteBytes(SlotPath(2) + "/01/mracc.fbk", "child one, new");
    WriteBytes(SlotPath(2) + "/mracc.fbk", "parent, new");
    // The share's folder of child 02 has become a file: its copy fails.
    const std::string share02 = Bytes(SharePath(2) + "/02/mracc.fdb");
    // The folder is moved aside rather than deleted, so its bytes stay available, and a file then
    // takes its path.
    fs::rename(SharePath(2) + "/02", ShareRoot() / "02-aside");
    WriteBytes(SharePath(2) + "/02", "a file in the way");

    EXPECT_EQ(Send(2, false), 0);
    // Share: child 03 still there, the parent's files untouched, marked taken.
    EXPECT_TRUE(HasDb(SharePath(2) + "/03"));
    // The parent's new backup never reached the share, because the store stopped before the parent
    // was copied.
    EXPECT_NE(Bytes(SharePath(2) + "/mracc.fbk"), "parent, new");
    EXPECT_EQ(IniText(SharePath(2), "DATASTS", "SHARE_STATUS"), "2");
    EXPECT_EQ(IniText(SharePath(2), "DATASTS", "STATUS"), "1");
    // Working copy: everything still there and still taken.
    EXPECT_TRUE(HasDb(SlotPath(2) + "/01"));
    EXPECT_TRUE(HasDb(SlotPath(2) + "/02"));
    // The working copy of child 02 still matches what the share had before the store.
    EXPECT_EQ(Bytes(SlotPath(2) + "/02/mracc.fdb"), share02);
    EXPECT_EQ(IniText(SlotPath(2), "DATASTS", "SHARE_STATUS"), "2");
    EXPECT_EQ(KyoyuLock(2), 1);
}

TEST_F(ShareTest, StoreRecreatesAVanishedShareFolder) {
    AddShared(1, "株式会社さくら精機");
    ASSERT_EQ(Receive(1, true), 1);
    // The share folder disappears while the dataset is taken here.
    fs::remove_all(SharePath(1));
    sink_.Clear();
    EXPECT_EQ(Send(1, false), 1);
    // A non-quiet store recreates the share folder, shows the recreate box, and leaves the share
    // free again.
    EXPECT_EQ(AllTexts(), std::string(kShareRecreateText) + "\n");
    EXPECT_EQ(Bytes(SharePath(1) + "/mracc.fdb"), Bytes(SlotPath(1) + "/mracc.fdb"));
    EXPECT_EQ(IniText(SharePath(1), "DATASTS", "SHARE_STATUS"), "1");
    // Quiet: no message.
    ASSERT_EQ(Receive(1, true), 1);
    fs::remove_all(SharePath(1));
    sink_.Clear();
    EXPECT_EQ(Send(1, true), 1);
    EXPECT_TRUE(Texts().empty());
}

TEST_F(ShareTest, WorkingFolderThatCannotBeMade) {
    AddShared(1, "株式会社さくら精機");
    // A file stands where the working folder must be made.
    WriteBytes(SlotPath(1), "a file where the working folder must go");
    for (const bool quiet : {false, true}) {
        TDataInformation info;
        sink_.Clear();
        // CopyFromShare returns 0; the box naming the folder appears only when not quiet.
        EXPECT_EQ(info.CopyFromShare(SharePath(1), SlotPath(1), quiet), 0);
        EXPECT_EQ(AllTexts(), quiet ? "" : "\"" + SlotPath(1) + "\"の作成に失敗しました。\n");
        // The share's marks are not touched by the failed copy.
        EXPECT_EQ(IniText(SharePath(1), "DATASTS", "STATUS"), "1");
        EXPECT_EQ(IniText(SharePath(1), "DATASTS", "SHARE_STATUS"), "1");
    }
    EXPECT_EQ(Bytes(SlotPath(1)), "a file where the working folder must go");
}

// What a take or a store must never overwrite: work in a copy held here, the
// share copy while this installation does not hold it, and another computer's
// marks after a take that failed.
TEST_F(ShareTest, NothingHeldIsOverwritten) {
    AddShared(1, "株式会社さくら精機");
    ASSERT_EQ(Receive(1, true), 1);
    WriteBytes(SlotPath(1) + "/mracc.fbk", "worked on here");
    const std::string shareIni = Bytes(SharePath(1) + "/mracc.ini");
    // A second take of a dataset already held here returns 1 but copies nothing over. The work in
    // the copy and the share ini both stay as they were.
    EXPECT_EQ(Receive(1, false), 1);
    EXPECT_EQ(Bytes(SlotPath(1) + "/mracc.fbk"), "worked on here");
    EXPECT_EQ(Bytes(SharePath(1) + "/mracc.ini"), shareIni);
    EXPECT_EQ(KyoyuLock(1), 1);
    EXPECT_EQ(IniText(SlotPath(1), "DATASTS", "SHARE_STATUS"), "2");

    AddShared(2, "株式会社つばき商事");
    WriteBytes(SharePath(2) + "/mracc.fbk", "on the share");
    // create_directories returns true only when it made the folder, so this also checks that slot
    // 2 had no working folder yet.
    ASSERT_TRUE(fs::create_directories(SlotPath(2)));
    WriteBytes(SlotPath(2) + "/mracc.fbk", "an old copy");
    // Slot 2 was never taken here, so a store is refused and the share copy keeps its content.
    EXPECT_EQ(Send(2, false), 0);
    EXPECT_EQ(Bytes(SharePath(2) + "/mracc.fbk"), "on the share");

    // Taken by another computer; here the working folder cannot be made.
    SetIni(SharePath(2), "DATASTS", "SHARE_STATUS", "2");
    fs::remove_all(SlotPath(2));
    WriteBytes(SlotPath(2), "a file where the working folder must go");
    sink_.Clear();
    // The working folder cannot be made, and the take leaves the share's mark of 2 as the other
    // computer set it.
    EXPECT_EQ(Receive(2, true), 0);
    EXPECT_EQ(IniText(SharePath(2), "DATASTS", "SHARE_STATUS"), "2");
}

TEST_F(ShareTest, ChangeShareStatusWritesOnlyAChange) {
    AddShared(1, "株式会社さくら精機");
    TDataInformation info;
    // ChangeShareStatus returns true only when it writes a new value; setting the value that is
    // already there returns false.
    EXPECT_FALSE(info.ChangeShareStatus(SharePath(1), 1));
    EXPECT_TRUE(info.ChangeShareStatus(SharePath(1), 2));
    EXPECT_EQ(IniText(SharePath(1), "DATASTS", "SHARE_STATUS"), "2");
    // Taking records the operator's name in SHARE_OPERATOR, and freeing removes the key, so it
    // reads as "<missing>".
    EXPECT_EQ(IniText(SharePath(1), "DATASTS", "SHARE_OPERATOR"), "髙橋 一郎");
    EXPECT_FALSE(info.ChangeShareStatus(SharePath(1), 2));
    EXPECT_TRUE(info.ChangeShareStatus(SharePath(1), 1));
    EXPECT_EQ(IniText(SharePath(1), "DATASTS", "SHARE_OPERATOR"), "<missing>");
}

// A copy that breaks off part way (here: a folder stands where one of the
// group's files must go) replaces no file of the target: the dataset there is
// the one it was, and the marks say what really happened.
TEST_F(ShareTest, CopyThatBreaksOffReplacesNothing) {
    AddShared(1, "株式会社さくら精機");
    ASSERT_EQ(Receive(1, true), 1);
    // The working copy's files are replaced, so any file that did get copied would show.
    WriteBytes(SlotPath(1) + "/mracc.fdb", "the working copy's database");
    WriteBytes(SlotPath(1) + "/mracc.fbk", "the working copy's backup");
    const std::string shareDb = Bytes(SharePath(1) + "/mracc.fdb");
    // A folder with content stands where the share's backup file must go, so that file's
    // replacement fails part way.
    fs::create_directories(SharePath(1) + "/mracc.fbk/inside");

    EXPECT_EQ(Send(1, false), 0);
    EXPECT_EQ(Bytes(SharePath(1) + "/mracc.fdb"), shareDb);
    EXPECT_TRUE(fs::is_directory(SharePath(1) + "/mracc.fbk/inside"));
    // After the broken-off store, both sides still say taken and the catalogue lock stays 1.
    EXPECT_EQ(IniText(SharePath(1), "DATASTS", "SHARE_STATUS"), "2");
    EXPECT_EQ(IniText(SharePath(1), "DATASTS", "STATUS"), "1");
    EXPECT_EQ(IniText(SlotPath(1), "DATASTS", "SHARE_STATUS"), "2");
    EXPECT_EQ(KyoyuLock(1), 1);

    // The other way: a take over a working copy with such a folder.
    fs::remove_all(SharePath(1) + "/mracc.fbk");
    WriteBytes(SharePath(1) + "/mracc.fbk", "the share's backup");
    // The catalogue row and both marks are set free again, so the following take starts from a
    // free dataset.
    Exec(SystemDb(), {"UPDATE DATALIST SET KYOYULOCK=0 WHERE REC=1"});
    SetIni(SharePath(1), "DATASTS", "SHARE_STATUS", "1");
    SetIni(SlotPath(1), "DATASTS", "SHARE_STATUS", "1");
    fs::remove(SlotPath(1) + "/mracc.fbk");
    // Now the folder stands in the working copy, where the share's backup must land.
    fs::create_directories(SlotPath(1) + "/mracc.fbk/inside");
    EXPECT_EQ(Receive(1, true), 0);
    // The take fails, and the working database keeps its own content.
    EXPECT_EQ(Bytes(SlotPath(1) + "/mracc.fdb"), "the working copy's database");
    EXPECT_EQ(IniText(SharePath(1), "DATASTS", "SHARE_STATUS"), "1");
    EXPECT_EQ(IniText(SharePath(1), "DATASTS", "STATUS"), "1");
    EXPECT_EQ(KyoyuLock(1), 0);
    for (const auto& folder : {SharePath(1), SlotPath(1)}) {
        for (const auto& e : fs::directory_iterator(folder)) {
            // No entry whose name starts with ".ruvato-copy" may remain beside the files on either
            // side.
            EXPECT_EQ(e.path().filename().string().rfind(".ruvato-copy", 0), std::string::npos)
                << e.path();
        }
    }
}

TEST_F(ShareTest, ReadShareRecordOfAnUnknownPath) {
    TDataSentakuListCtl list;
    TDataSentakuRec row;
    // The row starts with a non-zero Rec, so the check below shows that an unknown path resets it.
    row.Rec = 99;
    EXPECT_FALSE(list.ReadShareRecord((root_ / "elsewhere").string(), row));
    // A path that is not found gives false and an emptied row: Rec 0 and no local path.
    EXPECT_EQ(row.Rec, 0);
    EXPECT_TRUE(row.LocalPath.empty());
}

// --- the buttons

TEST(ShareButtons, EnableRule) {
    struct Case {
        const char* name;
        int netDrive;
        const char* dispName;
        int kyoyuLock;
        int dataStatus;
        TShareButtons expected;
    };
    // The first member enables taking and the second storing. A free shared row may only be taken,
    // a taken one only stored. A damaged, free-area, new-area or local row may do neither.
    const Case cases[] = {
        {"shared, on the share", 1, "さくら", 0, 0, {true, false}},
        {"shared, taken", 1, "さくら", 1, 0, {false, true}},
        {"shared, taken, damaged", 1, "さくら", 1, 1, {false, false}},
        {"shared, free area", 1, "空き領域", 0, 0, {false, false}},
        {"shared, new area", 1, "新しい領域", 1, 0, {false, false}},
        // Nothing in this program registers a shared dataset into a free slot.
        {"local, free slot", 0, "", 0, 0, {false, false}},
        {"local, named", 0, "さくら", 0, 0, {false, false}},
    };
    for (const Case& c : cases) {
        TDataListRec row;
        row.NetDrive = c.netDrive;
        row.DispName = c.dispName;
        row.KyoyuLock = c.kyoyuLock;
        row.DataStatus = static_cast<std::uint8_t>(c.dataStatus);
        EXPECT_EQ(ShareButtonsFor(&row, false, {}), c.expected) << c.name;
        // Automatic sharing keeps whatever state the buttons had.
        EXPECT_EQ(ShareButtonsFor(&row, true, {true, true}), (TShareButtons{true, true})) << c.name;
    }
    // With no row, both buttons are off whatever they were before.
    EXPECT_EQ(ShareButtonsFor(nullptr, false, {true, true}), TShareButtons{});
}

struct RecordingProgress final : IShareProgress {
    std::vector<std::string> calls;
    // Each call is logged as "caption|text", and Close as "close", so the order of calls can be
    // compared.
    void Show(std::string_view caption, std::string_view text) override {
        calls.push_back(std::string(caption) + "|" + std::string(text));
    }
    void Close() override { calls.push_back("close"); }
};

class ShareActionsTest : public ShareTest {
  protected:
    void SetUp() override {
        ShareTest::SetUp();
        AddShared(1, "株式会社さくら精機");
        list_ = std::make_unique<TDataSentakuListCtl>();
        // The list must load successfully, so that Rows() holds the one shared row added above.
        ASSERT_TRUE(list_->Execute(0, 1, "", false));
        info_ = std::make_unique<TDataInformation>();
        // TShareActions holds the list, the information and the progress. They are declared before
        // it and so are destroyed after it.
        actions_ = std::make_unique<TShareActions>(*list_, *info_, &progress_);
    }
    TDataSentakuRecArray& Rows() { return list_->Parents(); }

    RecordingProgress progress_;
    std::unique_ptr<TDataSentakuListCtl> list_;
    std::unique_ptr<TDataInformation> info_;
    std::unique_ptr<TShareActions> actions_;
};

TEST_F(ShareActionsTest, TakeAsksShowsProgressAndRefreshesTheRow) {
    ASSERT_EQ(Rows().size(), 1u);
    // The first answer is Cancel, so nothing is copied and no progress is shown.
    sink_.QueueAnswer(platform::MsgResult::Cancel);
    EXPECT_EQ(actions_->Take(Rows(), 0, false), 0);
    EXPECT_FALSE(HasDb(SlotPath(1)));
    EXPECT_TRUE(progress_.calls.empty());

    sink_.Clear();
    // After the sink is cleared no answer is queued, and the take asks, shows progress, closes it
    // and succeeds.
    EXPECT_EQ(actions_->Take(Rows(), 0, false), 1);
    EXPECT_EQ(AllTexts(), "共有データの取得を行います。よろしいですか？\n");
    EXPECT_EQ(progress_.calls,
              (std::vector<std::string>{"共有データ受信中|共有データから受信中…", "close"}));
    // The displayed row is refreshed in place: it is taken, and its company name is read back.
    EXPECT_EQ(Rows()[0].KyoyuLock, 1);
    EXPECT_EQ(Rows()[0].Shougou, "株式会社さくら精機");
    EXPECT_EQ(ShareButtonsFor(&Rows()[0], false, {}), (TShareButtons{false, true}));

    // Store: verified, asked, sent.
    std::vector<std::string> verified;
    data::CurrentDataRun().Hooks.VerifyDataset =
        [&verified](const std::string&, const std::string& folder, int silent) {
            verified.push_back(folder + "|" + std::to_string(silent));
            return 1;
        };
    sink_.Clear();
    progress_.calls.clear();
    EXPECT_EQ(actions_->Store(Rows(), 0, false), 1);
    // The store verifies the working copy once, not silently, before asking.
    EXPECT_EQ(verified, std::vector<std::string>{SlotPath(1) + "|0"});
    EXPECT_EQ(AllTexts(), "共有データの保管を行います。よろしいですか？\n");
    EXPECT_EQ(progress_.calls,
              (std::vector<std::string>{"共有データ送信中|共有データへ送信中…", "close"}));
    EXPECT_EQ(Rows()[0].KyoyuLock, 0);
    EXPECT_EQ(KyoyuLock(1), 0);
}

TEST_F(ShareActionsTest, StoreStopsOnDamage) {
    // The setup take is quiet.
    ASSERT_EQ(actions_->Take(Rows(), 0, true), 1);
    const std::string before = Bytes(SharePath(1) + "/mracc.fdb");
    WriteBytes(SlotPath(1) + "/mracc.fbk", "not to be stored");
    struct Case {
        int answer;
        bool quiet;
        const char* texts;
    };
    // An answer of 0 refuses with the damage box, or with no box when quiet. An answer of 2
    // refuses with no box.
    const Case cases[] = {
        {0, false,
         "合算・分散データに破損したデータが存在するため、共有データの保管を中止します。\r"
         "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。\r"
         "ご不明な点がございましたら、お問い合わせ先をご確認の上ご連絡下さい。\n"},
        {0, true, ""},
        {2, false, ""},  // not determined: refused this time, nothing more said here
    };
    for (const Case& c : cases) {
        data::CurrentDataRun().Hooks.VerifyDataset = [&c](const std::string&, const std::string&,
                                                          int silent) {
            // The hook also checks that the verification is silent exactly when the store is
            // quiet.
            EXPECT_EQ(silent, c.quiet ? 1 : 0);
            return c.answer;
        };
        sink_.Clear();
        EXPECT_EQ(actions_->Store(Rows(), 0, c.quiet), 0);
        EXPECT_EQ(AllTexts(), c.texts);
        // Each refusal comes before anything is copied: the new backup never reaches the share,
        // and the dataset stays taken.
        EXPECT_FALSE(fs::exists(SharePath(1) + "/mracc.fbk"));
        EXPECT_EQ(KyoyuLock(1), 1);
    }
    EXPECT_EQ(Bytes(SharePath(1) + "/mracc.fdb"), before);
}

TEST_F(ShareActionsTest, TakeErrorIsShownAndTheProgressClosed) {
    // The share folder is gone, but the working copy says taken, so the take gets past its checks.
    fs::remove_all(SharePath(1));
    fs::create_directories(SlotPath(1));
    SetIni(SlotPath(1), "DATASTS", "SHARE_STATUS", "2");
    // Ok answers the confirmation, so the take goes ahead and hits the unreachable share.
    sink_.QueueAnswer(platform::MsgResult::Ok);
    EXPECT_EQ(actions_->Take(Rows(), 0, false), 0);
    const auto entries = sink_.Entries();
    // The sink holds two entries: the confirmation, then a warning with the unreachable text.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].kind, platform::MsgKind::Warning);
    EXPECT_EQ(entries[1].text, kShareUnreachableText);
    // Progress is closed even though the take failed.
    EXPECT_EQ(progress_.calls.back(), "close");
    // The working copy's mark is set free again.
    EXPECT_EQ(IniText(SlotPath(1), "DATASTS", "SHARE_STATUS"), "1");
}

TEST_F(ShareActionsTest, TakeOnALocalRow) {
    // These rows do not come from the catalogue: one is named and one has an empty name.
    TDataSentakuRecArray rows(2);
    rows[0].DispName = "さくら";
    rows[1].DispName = "";
    sink_.Clear();
    EXPECT_EQ(actions_->Take(rows, 0, false), 0);
    // A named row is refused with the "already registered" box, whose text ends in "\r".
    EXPECT_EQ(AllTexts(), "選択したフォルダには既にデータが登録されています。\r\n");
    sink_.Clear();
    EXPECT_EQ(actions_->Take(rows, 1, false), 0);
    // A row with an empty name is refused without a box.
    EXPECT_TRUE(Texts().empty());
}

}  // namespace
}  // namespace ruvato::datasel::test
