// The information of a dataset: mracc.ini read and written, the information
// read from the dataset database, edition labels, the rights check, and the
// refresh of a catalogue row from its data folder.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "catalogue/acc_classes.h"
#include "catalogue/com_data_sentaku.h"
#include "catalogue_test_support.h"
#include "data/data_run.h"
#include "data/operator_settings.h"
#include "platform/app_settings.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "util/ini_file.h"
#include "util/sjis.h"

namespace ruvato::datasel::test {
namespace {

using InfoTest = CatalogueTest;

std::string IniText(const std::string& folder, const char* section, const char* key) {
    return util::IniFile(TDataInformation::IniPath(folder)).ReadString(section, key, "<missing>");
}

TEST(CatalogueStatus, NamesOfTheStatusCodes) {
    const std::pair<int, const char*> cases[] = {
        {0, "－"},         {1, "－"},         {2, "使用中"},   {3, "データロック中"},
        {4, "保存中"},     {5, "復元中"},     {6, "コピー中"}, {7, "貼り付け中"},
        {8, "削除中"},     {9, "新規作成中"}, {10, "破損"},    {11, "状態不明"},
        {255, "状態不明"}, {-1, "状態不明"},
    };
    for (const auto& [code, name] : cases) {
        EXPECT_EQ(DataStatusName(code), name) << code;
    }
}

TEST_F(InfoTest, StatusWrittenAndReadBack) {
    AddDataset(Desc(1, "株式会社さくら精機", "1001"));
    const std::string folder = SlotPath(1);
    TDataInformation info;
    TDataInformationRec rec;
    // A freshly added dataset reads as free, with its name, code, year 35, start of term, major
    // version 16 and edition label all taken from the dataset.
    ASSERT_TRUE(info.ReadIniFile(folder, rec));
    EXPECT_EQ(rec.Status, kStatusFree);
    EXPECT_EQ(rec.DataListName, "株式会社さくら精機");
    EXPECT_EQ(rec.Code, "1001");
    EXPECT_EQ(rec.Nendo, 35);
    EXPECT_EQ(rec.Kishu, "2024/04/01");
    EXPECT_EQ(rec.VerMajor, 16);
    EXPECT_EQ(rec.VerText, "24版");

    // Marking the folder in use writes STATUS as the number 2 and also records the operator's code
    // and name beside it.
    info.SetDataStatus(folder, kStatusInUse);
    EXPECT_EQ(IniText(folder, "DATASTS", "STATUS"), "2");
    EXPECT_EQ(IniText(folder, "DATASTS", "OPCODE"), "100000030");
    EXPECT_EQ(IniText(folder, "DATASTS", "OPERATOR"), "髙橋 一郎");
    ASSERT_TRUE(info.ReadIniFile(folder, rec));
    EXPECT_EQ(rec.Status, kStatusInUse);
    EXPECT_EQ(rec.OpCode, 100000030);
    EXPECT_EQ(rec.OpName, "髙橋 一郎");
    EXPECT_EQ(DataStatusName(rec.Status), "使用中");

    // The file is CP932 on disk.
    const auto bytes = util::ReadWholeFile(TDataInformation::IniPath(folder));
    ASSERT_TRUE(bytes.has_value());
    EXPECT_NE(bytes->find(util::ToCp932("OPERATOR=髙橋 一郎\r\n")), std::string::npos);

    // Freeing writes STATUS 1 and removes the operator keys altogether instead of leaving them
    // blank.
    info.SetDataStatus(folder, kStatusFree);
    EXPECT_EQ(IniText(folder, "DATASTS", "STATUS"), "1");
    EXPECT_EQ(IniText(folder, "DATASTS", "OPCODE"), "<missing>");
    EXPECT_EQ(IniText(folder, "DATASTS", "OPERATOR"), "<missing>");

    // The share status keeps its own keys beside STATUS: kStatusCopying is written as 6, and the
    // operator code goes to SHARE_OPCODE.
    info.SetShareStatus(folder, kStatusCopying);
    EXPECT_EQ(IniText(folder, "DATASTS", "SHARE_STATUS"), "6");
    EXPECT_EQ(IniText(folder, "DATASTS", "SHARE_OPCODE"), "100000030");
    ASSERT_TRUE(info.ReadIniFile(folder, rec));
    EXPECT_EQ(rec.ShareStatus, kStatusCopying);

    // A status left behind by a program that ended abnormally is cleared.
    info.SetDataStatus(folder, 11);
    ASSERT_TRUE(info.ReadIniFile(folder, rec));
    // Code 11 is stored as given and only named as unknown when it is read back.
    EXPECT_EQ(DataStatusName(rec.Status), "状態不明");
    // Refreshing only the DATASTS section puts both the data status and the share status back to
    // free, while the DATAINFO keys stay.
    info.RefreshIniFile(folder, "DATASTS");
    ASSERT_TRUE(info.ReadIniFile(folder, rec));
    EXPECT_EQ(rec.Status, kStatusFree);
    EXPECT_EQ(rec.ShareStatus, kStatusFree);
    EXPECT_EQ(rec.Code, "1001");  // DATAINFO kept

    // A value with a line break stays one line.
    info.WriteIniValue(folder, "DATAINFO", false, "A\r\nSTATUS=9", "KANA");
    ASSERT_TRUE(info.ReadIniFile(folder, rec));
    // After text holding CRLF and a STATUS= line is written, the status still reads free.
    EXPECT_EQ(rec.Status, kStatusFree);
}

TEST_F(InfoTest, FolderWithoutFilesAndUnopenableDatabase) {
    TDataInformation info;
    TDataInformationRec rec;
    // A stale value is set first, so the check shows that the read clears the record rather than
    // leaving fields as they were.
    rec.Code = "stale";
    const std::string empty = SlotPath(5);
    std::filesystem::create_directories(empty);
    // A folder with neither file still returns true, reading as free with empty fields.
    ASSERT_TRUE(info.ReadIniFile(empty, rec));
    EXPECT_EQ(rec.Status, kStatusFree);
    EXPECT_EQ(rec.Code, "");
    EXPECT_EQ(rec.DataListName, "");

    const std::string broken = SlotPath(6);
    std::filesystem::create_directories(broken);
    // Text that is no database is written at the database path, so opening it fails.
    std::ofstream(TDataInformation::DbPath(broken)) << "not a database";
    ASSERT_TRUE(info.ReadIniFile(broken, rec));
    // An unopenable database reads as kStatusUnknown, named by the same dash as free, and unlike
    // the rebuild below no information file is created.
    EXPECT_EQ(rec.Status, kStatusUnknown);
    EXPECT_EQ(DataStatusName(rec.Status), "－");
    EXPECT_FALSE(std::filesystem::exists(TDataInformation::IniPath(broken)));
}

TEST_F(InfoTest, DatabaseWithoutInformationFileGetsAComplete) {
    auto desc = Desc(2, "有限会社ひまわり商店", "2002");
    desc.displayName = "ひまわり";
    desc.branches = {"大阪支店"};
    desc.departments = {"営業部", "製造部"};
    desc.journalEntries = 40;  // 17 and 34 changed, 23 deleted
    AddDataset(desc);
    const std::string folder = SlotPath(2);
    // Removing the information file makes ReadIniFile rebuild it from the dataset database.
    std::filesystem::remove(TDataInformation::IniPath(folder));

    TDataInformation info;
    TDataInformationRec rec;
    ASSERT_TRUE(info.ReadIniFile(folder, rec));
    EXPECT_EQ(rec.Status, kStatusFree);
    ASSERT_TRUE(std::filesystem::exists(TDataInformation::IniPath(folder)));
    EXPECT_EQ(IniText(folder, "DATASTS", "STATUS"), "1");
    EXPECT_EQ(IniText(folder, "DATAINFO", "DATALISTNAME"), "ひまわり");
    EXPECT_EQ(IniText(folder, "DATAINFO", "SHOUGOU"), "有限会社ひまわり商店");
    EXPECT_EQ(IniText(folder, "DATAINFO", "CODE"), "2002");
    EXPECT_EQ(IniText(folder, "DATAINFO", "KISHU"), "2024/04/01");
    EXPECT_EQ(IniText(folder, "DATAINFO", "KIMATU"), "2025/03/31");
    EXPECT_EQ(IniText(folder, "DATAINFO", "SITEN"), "1");
    EXPECT_EQ(IniText(folder, "DATAINFO", "SITENCNT"), "2");  // head office and the branch
    EXPECT_EQ(IniText(folder, "DATAINFO", "BUMONCNT"), "2");
    // SIWAKE is expected three below the 40 of TOTALSIWAKE, in line with the two changed entries
    // and one deleted entry noted where the dataset is described.
    EXPECT_EQ(IniText(folder, "DATAINFO", "SIWAKE"), "37");
    EXPECT_EQ(IniText(folder, "DATAINFO", "TOTALSIWAKE"), "40");
    EXPECT_EQ(IniText(folder, "DATAINFO", "VERSION1"), "16.0.0");
    EXPECT_EQ(IniText(folder, "DATAINFO", "VERSION2"), "24版");
    EXPECT_EQ(IniText(folder, "DATAINFO", "GASSANKBN"), "0");
    EXPECT_EQ(rec.DataListName, "ひまわり");
    EXPECT_EQ(rec.Siwake, 37);
    // The rebuild reads the dataset database but must not leave the shared DAT connection
    // attached.
    EXPECT_FALSE(data::DM().IBDatabaseDAT().Connected());

    // Without DATALISTNAME the trade name is the display name.
    util::IniFile ini(TDataInformation::IniPath(folder));
    ini.DeleteKey("DATAINFO", "DATALISTNAME");
    ASSERT_TRUE(ini.Save());
    ASSERT_TRUE(info.ReadIniFile(folder, rec));
    EXPECT_EQ(rec.DataListName, "有限会社ひまわり商店");
}

TEST_F(InfoTest, ReadOnlyFlagOnlyFromVersionTwelve) {
    // The old fixture variant reports version 11.9.9, while the current one is forced to 12.0.0
    // with the read-only flag set.
    auto old = Desc(3, "旧会社", "3");
    old.variant = "dataset_v11";
    old.readOnly = 0;
    AddDataset(old);
    auto current = Desc(4, "新会社", "4");
    current.version = {12, 0, 0};
    current.readOnly = 1;
    AddDataset(current);

    TDataInformation info;
    TDataInformationRec rec;
    // GetDataInfoFromPath reads the dataset database itself; 11.9.9 labels as 19版 and 12.0.0 as
    // 20版.
    ASSERT_TRUE(info.GetDataInfoFromPath(SlotPath(3), rec));
    EXPECT_EQ(rec.VerMajor, 11);
    EXPECT_EQ(rec.VerMinor1, 9);
    EXPECT_EQ(rec.VerMinor2, 9);
    EXPECT_EQ(rec.ReadOnly, 0);
    EXPECT_EQ(rec.VerText, "19版");
    ASSERT_TRUE(info.GetDataInfoFromPath(SlotPath(4), rec));
    EXPECT_EQ(rec.ReadOnly, 1);
    EXPECT_EQ(rec.VerText, "20版");
    // A slot with no dataset in it gives false.
    EXPECT_FALSE(info.GetDataInfoFromPath(SlotPath(9), rec));
}

TEST_F(InfoTest, DisplayNameCutToFortyBytes) {
    AddDataset(Desc(1, "株式会社さくら精機", "1001"));
    TDataInformation info;
    TDataInformationRec rec;
    std::string name;
    // Fifteen repetitions make thirty hiragana, each two bytes in CP932 and three in the UTF-8
    // source, hence the multiples of 3 in substr below.
    for (int i = 0; i < 15; ++i) {
        name += "あい";
    }
    rec.DataListName = "　" + name;
    rec.UpdateLock = 1;
    rec.ReadOnly = 1;
    // The display name, the lock flag and the read-only flag go to row 1 of ACCDEF1 as ENTTEXT,
    // DATALOCK and READ_ONLY.
    ASSERT_TRUE(info.UpdateDataInfomation("", SlotPath(1), rec));
    // Worked: the full-width space takes 2 of the 40 bytes, leaving 38 bytes, or 19 hiragana, of
    // the name; the space is then trimmed, so 19 × 3 UTF-8 bytes remain.
    const auto db = std::filesystem::path(TDataInformation::DbPath(SlotPath(1)));
    // The leading full-width space counts in the cut and is then trimmed.
    EXPECT_EQ(Query(db, "SELECT ENTTEXT FROM ACCDEF1 WHERE REC=1"), name.substr(0, 19 * 3));
    EXPECT_EQ(QueryInt(db, "SELECT DATALOCK FROM ACCDEF1 WHERE REC=1"), 1);
    EXPECT_EQ(QueryInt(db, "SELECT READ_ONLY FROM ACCDEF1 WHERE REC=1"), 1);
    // Thirty-one hiragana are cut to twenty, exactly 40 bytes.
    EXPECT_EQ(CutDisplayName(name + "あ"), name.substr(0, 20 * 3));
    // The two ASCII letters take one byte each, leaving 38 bytes for 19 hiragana.
    EXPECT_EQ(CutDisplayName("ab" + name), "ab" + name.substr(0, 19 * 3));
}

TEST_F(InfoTest, EditionLabels) {
    // A registry store file is written in CP932 under the machine configuration folder, with two
    // Zaimu keys and one Kyuyo key.
    const auto store = std::filesystem::path(platform::MachineConfigFolder()) / "registry.ini";
    std::filesystem::create_directories(store.parent_path());
    std::ofstream(store) << util::ToCp932(
        "[SOFTWARE\\QORVEX\\Zaimu17]\r\nVersion=17.0.0\r\nType=25版\r\n"
        "[SOFTWARE\\QORVEX\\Zaimu18]\r\nVersion=18.0\r\nType=26版\r\n"
        "[SOFTWARE\\QORVEX\\Kyuyo19]\r\nVersion=19.0.0\r\nType=給与版\r\n");
    const platform::Registry registry(store);
    const TSeihinVersionList list("Zaimu", 16, registry);
    // Expected: the majors listed up to 16 label as major plus 8 whatever the minor (12.3 gives
    // 20版), and 17.0 takes Type from the Zaimu17 key. 18.0, 19.0 (which has only a Kyuyo key) and
    // 17.1 fall back to major.minor, 0.1 is the evaluation edition, and 0.0 stays 0.0.
    const std::pair<std::pair<int, int>, const char*> cases[] = {
        {{1, 0}, "09版"},   {{2, 0}, "10版"},  {{3, 0}, "11版"},  {{4, 0}, "12版"},
        {{16, 0}, "24版"},  {{17, 0}, "25版"}, {{18, 0}, "18.0"}, {{19, 0}, "19.0"},
        {{0, 1}, "評価版"}, {{0, 0}, "0.0"},   {{12, 3}, "20版"}, {{17, 1}, "17.1"},
    };
    for (const auto& [v, label] : cases) {
        EXPECT_EQ(list.Label(v.first, v.second), label) << v.first << "." << v.second;
    }
}

TEST_F(InfoTest, DuplicateGrantsDoNotHideAMissingBranch) {
    auto desc = Desc(1, "株式会社さくら精機", "1001");
    desc.branches = {"大阪支店", "名古屋営業所"};
    AddDataset(desc);
    const auto db = std::filesystem::path(TDataInformation::DbPath(SlotPath(1)));
    TDataInformation info;
    // With the grants the dataset is created with, the check passes silently and leaves no DAT
    // connection.
    EXPECT_TRUE(info.IsDataSiyouKengen(SlotPath(1)));
    EXPECT_TRUE(sink_.Entries().empty());
    EXPECT_FALSE(data::DM().IBDatabaseDAT().Connected());

    // Three grant rows for three branches, but branch 02 is not among them.
    Exec(db, {"DELETE FROM OPLICENSE WHERE OPCODE=100000030 AND SCODE='02'",
              "INSERT INTO OPLICENSE (OPCODE,SCODE) VALUES (100000030,'01')"});
    // The duplicate row for 01 keeps three grant rows, yet the check refuses, so branch 02 itself
    // must be matched and not just a count.
    EXPECT_FALSE(info.IsDataSiyouKengen(SlotPath(1)));
    // Exactly one warning, whose text begins with the refusal sentence followed by CR.
    ASSERT_EQ(sink_.Count(), 1u);
    EXPECT_EQ(sink_.Entries()[0].kind, platform::MsgKind::Warning);
    EXPECT_EQ(
        Texts()[0].rfind("このデータを扱う権限がありません、他のデータを選択して下さい。\r", 0),
        0u);

    // An administrator level operator may use every dataset.
    data::LogonOperator().OperatorJobLevel = 9;
    EXPECT_TRUE(info.IsDataSiyouKengen(SlotPath(1)));
    // A folder without a database passes (the selection refuses it elsewhere).
    data::LogonOperator().OperatorJobLevel = 1;
    EXPECT_TRUE(info.IsDataSiyouKengen(SlotPath(8)));
}

TEST_F(InfoTest, DataPasswordNotSetPasses) {
    AddDataset(Desc(1, "株式会社さくら精機", "1001"));
    TDataInformation info;
    EXPECT_TRUE(info.IsDataPasswordAuth(SlotPath(1)));
    EXPECT_TRUE(info.IsDataPasswordAuth(SlotPath(7)));  // no database: nothing to ask
    // No password check shows any message or leaves the DAT connection attached.
    EXPECT_TRUE(sink_.Entries().empty());
    EXPECT_FALSE(data::DM().IBDatabaseDAT().Connected());
}

TEST_F(InfoTest, ClientServerLockedRowReadsAsLocked) {
    AddDataset(Desc(1, "株式会社さくら精機", "1001"));
    // DATALOCK 1005 marks slot 1 as locked in the system catalogue.
    Exec(SystemDb(), {"UPDATE DATALIST SET DATALOCK=1005 WHERE REC=1"});
    auto& app = platform::AppSettings();
    // Server place with an empty host name.
    app.PlaceKind = platform::kPlaceServer;
    app.HostName.clear();
    TDataInformation info;
    // TDataInformation takes its place kind from the application settings when it is constructed.
    ASSERT_EQ(info.PlaceKind, platform::kPlaceServer);
    TDataInformationRec rec;
    // The path is compared in upper case.
    std::string path = SlotPath(1);
    for (char& c : path) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    ASSERT_TRUE(info.ReadIniFile(path, rec));
    // In this mode the catalogue lock decides: the status is locked and OpCode is 100000000 plus
    // DATALOCK, here 100001005, while the trade name and term come from the catalogue row.
    EXPECT_EQ(rec.Status, kStatusLocked);
    EXPECT_EQ(rec.OpCode, 100001005);
    EXPECT_EQ(rec.OpName, "鈴木 次郎");
    EXPECT_EQ(rec.Shougou, "株式会社さくら精機");
    EXPECT_EQ(rec.Kishu, "2024/04/01");

    // Unlocked: the information comes from the database, nobody else attached.
    Exec(SystemDb(), {"UPDATE DATALIST SET DATALOCK=0 WHERE REC=1"});
    ASSERT_TRUE(info.ReadIniFile(SlotPath(1), rec));
    EXPECT_EQ(rec.Status, kStatusFree);
    EXPECT_EQ(rec.Code, "1001");
    EXPECT_FALSE(data::DM().IBDatabaseDAT().Connected());
}

TEST_F(InfoTest, OpeningAndReleaseAreRecorded) {
    AddDataset(Desc(1, "株式会社さくら精機", "1001"));
    Exec(SystemDb(), {"UPDATE DATALIST SET NENDO=1,DATACODE='OLD' WHERE REC=1"});
    // The recorder is hooked into the current run so that opening and release write the usage
    // marks, and it is unhooked before the test ends because the hook holds its address.
    TDatasetUsageRecorder recorder;
    data::CurrentDataRun().Hooks.UsageRecorder = &recorder;
    const std::string folder = SlotPath(1);

    // Opening marks the folder in use with the operator's code and name.
    ASSERT_TRUE(data::DM().fnAccDatConnected("", folder, 1));
    EXPECT_EQ(IniText(folder, "DATASTS", "STATUS"), "2");
    EXPECT_EQ(IniText(folder, "DATASTS", "OPCODE"), "100000030");
    EXPECT_EQ(IniText(folder, "DATASTS", "OPERATOR"), "髙橋 一郎");
    TDataInformation other;
    TDataInformationRec seen;
    // Another reader sees the dataset in use (its own connection is not needed).
    ASSERT_TRUE(other.ReadIniFile(folder, seen));
    EXPECT_EQ(DataStatusName(seen.Status), "使用中");

    // A second opening followed by a single release still ends with STATUS 1 and no OPCODE.
    ASSERT_TRUE(data::DM().fnAccDatConnected("", folder, 1));
    ASSERT_TRUE(data::DM().AccDatDisconnect(folder, 1, 1));
    data::CurrentDataRun().Hooks.UsageRecorder = nullptr;
    EXPECT_EQ(IniText(folder, "DATASTS", "STATUS"), "1");
    EXPECT_EQ(IniText(folder, "DATASTS", "OPCODE"), "<missing>");
    // The release also writes the dataset's year and code back to the information file and to the
    // DATALIST row, replacing the 1 and OLD set above.
    EXPECT_EQ(IniText(folder, "DATAINFO", "NENDO"), "35");
    EXPECT_EQ(QueryInt(SystemDb(), "SELECT NENDO FROM DATALIST WHERE REC=1"), 35);
    EXPECT_EQ(Query(SystemDb(), "SELECT DATACODE FROM DATALIST WHERE REC=1"), "1001");
}

// The release takes back only the mark the opening set: a state written by
// another program while the dataset was open (damaged, being saved), and the
// shared-server copy's state at any time, stay as they are.
TEST_F(InfoTest, TheReleaseKeepsAStateItDidNotSet) {
    AddDataset(Desc(1, "株式会社さくら精機", "1001"));
    TDatasetUsageRecorder recorder;
    data::CurrentDataRun().Hooks.UsageRecorder = &recorder;
    const std::string folder = SlotPath(1);
    TDataInformation other;
    other.PlaceKind = 0;
    // Each pass starts from a free data status and an in-use share status written by the other
    // reader.
    for (const int meanwhile : {int{kStatusBroken}, int{kStatusSaving}}) {
        SCOPED_TRACE(meanwhile);
        other.SetDataStatus(folder, kStatusFree);
        other.SetShareStatus(folder, kStatusInUse);
        ASSERT_TRUE(data::DM().fnAccDatConnected("", folder, 1));
        // The opening sets STATUS to 2 and leaves SHARE_STATUS at the 2 already there.
        EXPECT_EQ(IniText(folder, "DATASTS", "STATUS"), "2");
        EXPECT_EQ(IniText(folder, "DATASTS", "SHARE_STATUS"), "2");
        // Another program's state is written while the dataset is open.
        other.SetDataStatus(folder, meanwhile);
        ASSERT_TRUE(data::DM().AccDatDisconnect(folder, 1, 0));
        // The release finds a state it did not write and keeps it, yet still writes the year.
        EXPECT_EQ(IniText(folder, "DATASTS", "STATUS"), std::to_string(meanwhile));
        EXPECT_EQ(IniText(folder, "DATASTS", "SHARE_STATUS"), "2");
        EXPECT_EQ(IniText(folder, "DATAINFO", "NENDO"), "35");
    }
    data::CurrentDataRun().Hooks.UsageRecorder = nullptr;
}

// --- refresh of a row from its data folder

TEST_F(InfoTest, StandAloneRefreshReadsTheDatasetAndFreesAGoneOne) {
    AddDataset(Desc(1, "株式会社さくら精機", "1001"));
    AddDataset(Desc(2, "有限会社ひまわり商店", "2002"));
    // Slot 1's row gets a stale name, year and code, plus a child whose folder has no database.
    Exec(SystemDb(),
         {"UPDATE DATALIST SET ENTTEXT='空き領域',NENDO=1,DATACODE='OLD' WHERE REC=1",
          "INSERT INTO CHILD_DATALIST (REC,ROWNO,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,GASSAN) "
          "VALUES (1,1,10000,'Gone','G','" +
              SlotPath(1) + "/01',0,10)"});

    TDataSentakuListCtl list;
    TDataInformation info;
    // First argument 0, sort kind 1 (by slot), no caller order, ascending.
    ASSERT_TRUE(list.Execute(0, 1, "", false));
    TDataSentakuRecArray rows = list.Parents();
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].ChildCount, 1);
    // Updated means the row was read again from its folder and written back, both in memory and in
    // DATALIST.
    EXPECT_EQ(list.RefreshRow(info, rows, 0), TRefreshResult::Updated);
    // Its dispersed dataset has no database: it leaves the parent and the catalogue.
    EXPECT_EQ(rows[0].ChildCount, 0);
    EXPECT_EQ(QueryInt(SystemDb(), "SELECT COUNT(*) FROM CHILD_DATALIST"), 0);
    EXPECT_EQ(rows[0].EntText, "株式会社さくら精機");
    EXPECT_EQ(rows[0].Nendo, 35);
    EXPECT_EQ(rows[0].DataCode, "1001");
    EXPECT_EQ(rows[0].KikanText, "2024/04/01 ～ 2025/03/31");
    EXPECT_EQ(Query(SystemDb(), "SELECT ENTTEXT FROM DATALIST WHERE REC=1"), "株式会社さくら精機");
    EXPECT_EQ(QueryInt(SystemDb(), "SELECT NENDO FROM DATALIST WHERE REC=1"), 35);
    EXPECT_EQ(Query(SystemDb(), "SELECT DATACODE FROM DATALIST WHERE REC=1"), "1001");

    // The database of slot 2 is gone: the row becomes a free slot and the
    // left-over information file goes.
    std::filesystem::remove(TDataInformation::DbPath(SlotPath(2)));
    EXPECT_EQ(list.RefreshRow(info, rows, 1), TRefreshResult::Freed);
    EXPECT_EQ(rows[1].EntText, "");
    EXPECT_EQ(Query(SystemDb(), "SELECT ENTTEXT FROM DATALIST WHERE REC=2"), "");
    EXPECT_EQ(Query(SystemDb(), "SELECT SHOUGOU FROM DATALIST WHERE REC=2"), "");
    EXPECT_FALSE(std::filesystem::exists(TDataInformation::IniPath(SlotPath(2))));
    // The slot folder itself stays in place.
    EXPECT_TRUE(std::filesystem::is_directory(SlotPath(2)));

    // A row marked damaged is left as it is.
    rows[0].DataStatus = 1;
    EXPECT_EQ(list.RefreshRow(info, rows, 0), TRefreshResult::Damaged);
}

TEST_F(InfoTest, UnknownExistenceLeavesCatalogueAndFilesAlone) {
    AddDataset(Desc(1, "株式会社さくら精機", "1001"));
    std::filesystem::remove(TDataInformation::DbPath(SlotPath(1)));
    auto& app = platform::AppSettings();
    // Server place with no host name, as in the locked-row case.
    app.PlaceKind = platform::kPlaceServer;
    app.HostName.clear();
    // The system database here has no server file routines: the server cannot
    // be asked whether the database exists.
    TDataSentakuListCtl list;
    TDataInformation info;
    ASSERT_TRUE(list.Execute(0, 1, "", false));
    TDataSentakuRecArray rows = list.Parents();
    ASSERT_EQ(rows.size(), 1u);
    // Unknown leaves the row in memory, the DATALIST row and the information file untouched.
    EXPECT_EQ(list.RefreshRow(info, rows, 0), TRefreshResult::Unknown);
    EXPECT_EQ(rows[0].EntText, "株式会社さくら精機");
    EXPECT_EQ(Query(SystemDb(), "SELECT ENTTEXT FROM DATALIST WHERE REC=1"), "株式会社さくら精機");
    EXPECT_EQ(Query(SystemDb(), "SELECT SHOUGOU FROM DATALIST WHERE REC=1"), "株式会社さくら精機");
    EXPECT_TRUE(std::filesystem::exists(TDataInformation::IniPath(SlotPath(1))));
}

}  // namespace
}  // namespace ruvato::datasel::test
