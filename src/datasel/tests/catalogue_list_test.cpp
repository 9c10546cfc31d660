// The dataset list: rows of the group, free slots, every order both ways,
// children under their parent, the filters, the stored search conditions, the
// single-row refresh and the refusal of names and orders outside the fixed ones.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "catalogue/com_data_sentaku.h"
#include "catalogue_test_support.h"
#include "data/catalogue_queries.h"
#include "platform/app_settings.h"
#include "util/date.h"

namespace ruvato::datasel::test {
namespace {

using util::EncodeDate;

// One DATALIST row as Insert writes it; group 10000 is the one the listings show, and a row of
// group 20000 stays out.
struct Row {
    int rec;
    std::string ent;
    int nendo;
    util::TDateTime kishu;
    std::string folder;  // under the data root
    int major, minor1, minor2;
    std::string code;
    int group = 10000;
    int gassan = 0;
    int netDrive = 0;
};

class ListTest : public CatalogueTest {
  protected:
    // Every row is written in one transaction, committed only after the last one; VER_TEXT is
    // always empty and PASNAME is the folder under the data root.
    void Insert(const std::vector<Row>& rows) {
        data::fb::Attachment att = Open(SystemDb());
        data::fb::Transaction tra = att.startTransaction();
        data::fb::Statement st = att.prepare(
            tra,
            "INSERT INTO DATALIST (REC,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,"
            "NENDO,KISHU,KIMATU,VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,DATACODE,GASSAN,TANTOU) "
            "VALUES (:REC,:G,:E,:S,:P,:N,:DT,1,:NENDO,:K,:KM,:A,:B,:C,'',:CODE,:GASSAN,0)");
        for (const Row& r : rows) {
            st.setInt("REC", r.rec);
            st.setInt("G", r.group);
            st.setString("E", r.ent);
            // SHOUGOU is the name plus " 株式会社", or empty for a free slot, and DATATYPE is 1 for a
            // named row and 0 for a free one.
            st.setString("S", r.ent.empty() ? "" : r.ent + " 株式会社");
            st.setString("P", (DataRoot() / r.folder).string());
            st.setInt("N", r.netDrive);
            st.setInt("DT", r.ent.empty() ? 0 : 1);
            st.setInt("NENDO", r.nendo);
            st.setTimestamp("K", r.kishu);
            // KIMATU is 364 days after KISHU, so 2024/04/01 ends on 2025/03/31; a free slot keeps
            // 0.
            st.setTimestamp("KM", r.kishu == 0 ? 0 : r.kishu + 364);
            st.setInt("A", r.major);
            st.setInt("B", r.minor1);
            st.setInt("C", r.minor2);
            st.setString("CODE", r.code);
            st.setInt("GASSAN", r.gassan);
            st.execute(tra);
        }
        tra.commit();
    }

    // Six slots: four named, two free. The folders of rows 1 and 6 differ in
    // letter case only in their order ("B01" against "a06").
    void InsertSortRows() {
        // The two Alpha rows tie on name and differ in year, 3 against 7, while years, start
        // dates, versions and codes all differ among the named rows.
        Insert({
            {1, "Beta", 5, EncodeDate(2024, 4, 1), "B01", 16, 0, 0, "B2"},
            {2, "", 0, 0, "0002", 0, 0, 0, ""},
            {3, "Alpha", 3, EncodeDate(2023, 1, 1), "0003", 12, 1, 0, "A1"},
            {4, "Alpha", 7, EncodeDate(2022, 10, 1), "0004", 11, 9, 9, "C3"},
            {5, "", 0, 0, "0005", 0, 0, 0, ""},
            {6, "Gamma", 1, EncodeDate(2025, 1, 1), "a06", 16, 0, 1, "A0"},
        });
    }

    // Slot numbers of the parent rows in list order, so that whole orderings can be compared.
    static std::vector<int> Recs(const TDataSentakuListCtl& list) {
        std::vector<int> recs;
        for (const auto& p : list.Parents()) {
            recs.push_back(p.Rec);
        }
        return recs;
    }
};

TEST_F(ListTest, ListsTheRowsOfTheOperatorGroupWithFreeSlots) {
    Insert({
        {1, "Alpha", 3, EncodeDate(2024, 4, 1), "0001", 16, 0, 0, "A1"},
        {2, "", 0, 0, "0002", 0, 0, 0, ""},
        {3, "Other group", 3, EncodeDate(2024, 4, 1), "0003", 16, 0, 0, "X", 20000},
    });
    TDataSentakuListCtl list;
    ASSERT_TRUE(list.Execute(0, 1, "", false));
    // Only rows of group 10000 appear, free slot 2 among them.
    EXPECT_EQ(Recs(list), (std::vector<int>{1, 2}));

    const TDataSentakuRec& named = list.Parents()[0];
    EXPECT_EQ(named.EntText, "Alpha");
    EXPECT_EQ(named.DispName, "Alpha");
    EXPECT_EQ(named.Shougou, "Alpha 株式会社");
    // PasName and LocalPath agree for a row that is used in place.
    EXPECT_EQ(named.PasName, SlotPath(1));
    EXPECT_EQ(named.LocalPath, SlotPath(1));
    EXPECT_EQ(named.KikanText, "2024/04/01 ～ 2025/03/31");
    EXPECT_EQ(named.DataCode, "A1");
    EXPECT_EQ(named.VerMajor, 16);
    EXPECT_EQ(named.GroupId, 10000);
    EXPECT_EQ(named.ChildCount, 0);

    // RowFilter 1 keeps named rows and 2 keeps free ones, and the filter holds under another sort
    // kind and descending order too.
    list.RowFilter = 1;
    ASSERT_TRUE(list.Execute(0, 1, "", false));
    EXPECT_EQ(Recs(list), (std::vector<int>{1}));
    list.RowFilter = 2;
    ASSERT_TRUE(list.Execute(0, 1, "", false));
    EXPECT_EQ(Recs(list), (std::vector<int>{2}));
    list.RowFilter = 2;
    ASSERT_TRUE(list.Execute(0, 3, "", true));
    EXPECT_EQ(Recs(list), (std::vector<int>{2}));
}

TEST_F(ListTest, EveryOrderBothWays) {
    InsertSortRows();
    struct Case {
        int kind;
        bool descending;
        std::vector<int> recs;
    };
    // Worked from the rows: kind 3 is the year (1, 3, 5, 7 gives 6, 3, 1, 4), kind 4 the start
    // date, kind 6 the version (11.9.9, 12.1.0, 16.0.0, 16.0.1 gives 4, 3, 1, 6) and kind 7 the
    // code (A0, A1, B2, C3 gives 6, 3, 1, 4). In kinds 2 to 7 free slots come last, by slot in the
    // chosen direction.
    const Case cases[] = {
        // slot number: named and free slots mixed
        {1, false, {1, 2, 3, 4, 5, 6}},
        {1, true, {6, 5, 4, 3, 2, 1}},
        // name, same names by year (newest first), then free slots by slot
        {2, false, {4, 3, 1, 6, 2, 5}},
        {2, true, {6, 1, 4, 3, 5, 2}},
        {3, false, {6, 3, 1, 4, 2, 5}},
        {3, true, {4, 1, 3, 6, 5, 2}},
        {4, false, {4, 3, 1, 6, 2, 5}},
        {4, true, {6, 1, 3, 4, 5, 2}},
        // folder, compared in upper case: 0003, 0004, A06, B01
        {5, false, {3, 4, 6, 1, 2, 5}},
        {5, true, {1, 6, 4, 3, 5, 2}},
        {6, false, {4, 3, 1, 6, 2, 5}},
        {6, true, {6, 1, 3, 4, 5, 2}},
        {7, false, {6, 3, 1, 4, 2, 5}},
        {7, true, {4, 1, 3, 6, 5, 2}},
    };
    TDataSentakuListCtl list;
    for (const Case& c : cases) {
        SCOPED_TRACE("sort kind " + std::to_string(c.kind) + (c.descending ? " desc" : " asc"));
        ASSERT_TRUE(list.Execute(0, c.kind, "", c.descending));
        EXPECT_EQ(Recs(list), c.recs);
    }
    // A caller's order is taken when it is one of the fixed ones; named and
    // free slots then come mixed.
    ASSERT_TRUE(list.Execute(0, 0, "ORDER BY NENDO DESC,REC DESC", false));
    EXPECT_EQ(Recs(list), (std::vector<int>{4, 1, 3, 6, 5, 2}));
    EXPECT_TRUE(sink_.Entries().empty());
}

TEST_F(ListTest, AnOrderOrTableNameOutsideTheFixedOnesIsRefused) {
    InsertSortRows();
    TDataSentakuListCtl list;
    ASSERT_TRUE(list.Execute(0, 1, "", false));
    ASSERT_EQ(list.ParentCount(), 6);

    // Each refused text (a second statement, a subquery, the right words in lower case, and
    // nothing) fails, empties the list and reports one error.
    for (const std::string order : {"ORDER BY REC; DELETE FROM DATALIST",
                                    "ORDER BY (SELECT 1 FROM RDB$DATABASE)", "order by rec", ""}) {
        SCOPED_TRACE(order);
        sink_.Clear();
        EXPECT_FALSE(list.Execute(0, 0, order, false));
        EXPECT_EQ(list.ParentCount(), 0);
        ASSERT_EQ(sink_.Count(), 1u);
        EXPECT_NE(Texts()[0].find("データリストの取得に失敗しました。"), std::string::npos);
    }
    // Sort kinds outside 1 to 7 fail as well, and no refused call changed the table.
    EXPECT_FALSE(list.Execute(0, 8, "", false));
    EXPECT_FALSE(list.Execute(0, -1, "", false));
    EXPECT_EQ(QueryInt(SystemDb(), "SELECT COUNT(*) FROM DATALIST"), 6);

    // Only the two exact upper-case table names convert; an alias, an appended statement, another
    // catalogue table or an empty name give no value.
    EXPECT_EQ(data::CatalogueTableFromName("DATALIST"), data::CatalogueTable::DataList);
    EXPECT_EQ(data::CatalogueTableFromName("DATALIST_EX"), data::CatalogueTable::DataListEx);
    for (const char* name : {"datalist", "DATALIST D", "DATALIST;DROP TABLE DATALIST",
                             "CHILD_DATALIST", "KENSAKUJYOKEN", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(data::CatalogueTableFromName(name).has_value());
    }
}

TEST_F(ListTest, FiltersOnYearTradeNameAndTakenFreeSlots) {
    InsertSortRows();
    // KYOYULOCK=1 marks free slot 5 as taken.
    Exec(SystemDb(), {"UPDATE DATALIST SET KYOYULOCK=1 WHERE REC=5"});
    TDataSentakuListCtl list;
    // The year filter drops free slots too, whose year is 0.
    list.NendoFilter = 3;
    ASSERT_TRUE(list.Execute(0, 2, "", false));
    EXPECT_EQ(Recs(list), (std::vector<int>{3}));
    list.NendoFilter.reset();
    // The trade-name filter compares the whole SHOUGOU value.
    list.ShougouFilter = "Beta 株式会社";
    ASSERT_TRUE(list.Execute(0, 1, "", false));
    EXPECT_EQ(Recs(list), (std::vector<int>{1}));
    list.ShougouFilter.reset();
    // First argument 1 leaves out the taken slot 5 and keeps the name order.
    ASSERT_TRUE(list.Execute(1, 2, "", false));
    EXPECT_EQ(Recs(list), (std::vector<int>{4, 3, 1, 6, 2}));
}

TEST_F(ListTest, ChildrenFollowTheirParent) {
    Insert({
        {3, "Aggregate", 3, EncodeDate(2024, 4, 1), "0003", 16, 0, 0, "G", 10000, 1},
        {4, "Plain", 3, EncodeDate(2024, 4, 1), "0004", 16, 0, 0, "P"},
    });
    // Children are inserted with ROWNO 2 before ROWNO 1.
    Exec(SystemDb(),
         {"INSERT INTO CHILD_DATALIST (REC,ROWNO,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,GASSAN) "
          "VALUES (3,2,10000,'Branch B','B','" +
              SlotPath(3) + "/02',0,10)",
          "INSERT INTO CHILD_DATALIST (REC,ROWNO,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,GASSAN) "
          "VALUES (3,1,10000,'Branch A','A','" +
              SlotPath(3) + "/01',0,10)"});
    TDataSentakuListCtl list;
    ASSERT_TRUE(list.Execute(0, 1, "", false));
    ASSERT_EQ(list.ParentCount(), 2);
    // The list's ChildCount totals the children of all parents, here the two of slot 3.
    EXPECT_EQ(list.ChildCount(), 2);
    const TDataSentakuRec& parent = list.Parents()[0];
    ASSERT_EQ(parent.ChildCount, 2);
    // Children come in ROWNO order, not in insertion order.
    EXPECT_EQ(parent.Children[0].EntText, "Branch A");
    EXPECT_EQ(parent.Children[0].RowNo, 1);
    EXPECT_EQ(parent.Children[1].LocalPath, SlotPath(3) + "/02");
    EXPECT_EQ(list.Parents()[1].ChildCount, 0);

    // A child row is read and written back on its own key.
    TDataListRec child;
    // A child is fetched by slot and ROWNO, and its update changes only that CHILD_DATALIST row,
    // not the parent's ENTTEXT.
    ASSERT_TRUE(list.GetDataListChildRecord(3, 2, child));
    child.EntText = "Branch B2";
    ASSERT_TRUE(list.UpdateDataListRecord(child));
    EXPECT_EQ(Query(SystemDb(), "SELECT ENTTEXT FROM CHILD_DATALIST WHERE REC=3 AND ROWNO=2"),
              "Branch B2");
    EXPECT_EQ(Query(SystemDb(), "SELECT ENTTEXT FROM DATALIST WHERE REC=3"), "Aggregate");

    // A parent that becomes a free slot loses its children.
    TDataListRec rec;
    rec.Rec = 3;
    ASSERT_TRUE(list.GetDataListRecord(0, "", rec));
    // A blank name, trade name and term make the parent a free slot, and writing it deletes its
    // children.
    rec.EntText = rec.Shougou = "";
    rec.Kishu = rec.Kimatu = 0;
    ASSERT_TRUE(list.UpdateDataListRecord(rec));
    EXPECT_EQ(QueryInt(SystemDb(), "SELECT COUNT(*) FROM CHILD_DATALIST"), 0);
}

TEST_F(ListTest, AThousandRowsInOneListing) {
    std::vector<Row> rows;
    // Every tenth slot is free, 100 in all; the others are named Co plus 1000 minus the slot, so
    // slot 999 is Co1 and slot 1 is Co999.
    for (int rec = 1; rec <= 1000; ++rec) {
        char folder[12];
        // "%.4d" pads to four digits: 7 becomes 0007 and 1000 stays 1000.
        std::snprintf(folder, sizeof folder, "%.4d", rec);
        if (rec % 10 == 0) {
            rows.push_back({rec, "", 0, 0, folder, 0, 0, 0, ""});
        } else {
            rows.push_back({rec, "Co" + std::to_string(1000 - rec), rec % 40,
                            EncodeDate(2024, 4, 1), folder, 16, 0, 0, std::to_string(rec)});
        }
    }
    Insert(rows);
    TDataSentakuListCtl list;
    ASSERT_TRUE(list.Execute(0, 2, "", false));
    ASSERT_EQ(list.ParentCount(), 1000);
    // Names compare as text, and Co10 would belong to slot 990, which is free, so Co1 leads and
    // Co999 is the last of the 900 named rows.
    EXPECT_EQ(list.Parents()[0].EntText, "Co1");  // rec 999
    EXPECT_EQ(list.Parents()[899].EntText, "Co999");
    EXPECT_EQ(list.Parents()[900].Rec, 10);  // free slots follow by slot number
    EXPECT_EQ(list.Parents()[999].Rec, 1000);
}

TEST_F(ListTest, SlotNumbersAndRegisteredPaths) {
    InsertSortRows();
    TDataSentakuListCtl list;
    // GetDataFolderName returns 6 with slots 1 to 6 in the table.
    EXPECT_EQ(list.GetDataFolderName(), 6);
    EXPECT_TRUE(list.IsDataPathToroku(SlotPath(3)));
    // The stored folder is a06, so the registered-path check ignores letter case.
    EXPECT_TRUE(list.IsDataPathToroku((DataRoot() / "A06").string()));
    EXPECT_FALSE(list.IsDataPathToroku(SlotPath(9)));
    EXPECT_FALSE(list.IsCatalogueEmpty());
    // Blank trade names make the catalogue count as empty even though ENTTEXT is still filled.
    Exec(SystemDb(), {"UPDATE DATALIST SET SHOUGOU=''"});
    EXPECT_TRUE(list.IsCatalogueEmpty());

    TDataListRec byPath;
    // First argument 1 looks the row up by its path instead of by Rec; VER_TEXT was written empty,
    // and the minor version 9 comes back.
    ASSERT_TRUE(list.GetDataListRecord(1, SlotPath(4), byPath));
    EXPECT_EQ(byPath.Rec, 4);
    EXPECT_EQ(byPath.VerText, "");
    EXPECT_EQ(byPath.VerMinor2, 9);
}

TEST_F(ListTest, WorkingCopyOfASharedServerRow) {
    const std::string server = (root_ / "share" / "0007").string();
    // Slot 7 points outside the data root to a share, while slot 8 is marked as a network row but
    // its path is its own slot folder.
    Insert({{7, "Shared", 3, EncodeDate(2024, 4, 1), "../share/0007", 16, 0, 0, "S", 10000, 0, 1},
            {8, "Here", 3, EncodeDate(2024, 4, 1), "0008", 16, 0, 0, "H", 10000, 0, 1}});
    Exec(SystemDb(), {"UPDATE DATALIST SET PASNAME='" + server + "' WHERE REC=7"});
    TDataSentakuListCtl list;
    ASSERT_TRUE(list.Execute(0, 1, "", false));
    ASSERT_EQ(list.ParentCount(), 2);
    // The working copy of slot 7 is its slot folder, and NetDrive stays 1.
    EXPECT_EQ(list.Parents()[0].LocalPath, SlotPath(7));
    EXPECT_EQ(list.Parents()[0].NetDrive, 1);
    // The working path equals PASNAME: handled as a row used in place.
    EXPECT_EQ(list.Parents()[1].LocalPath, SlotPath(8));
    EXPECT_EQ(list.Parents()[1].NetDrive, 0);
    // The part below the server folder carries over to the slot folder: server/0007/03 becomes the
    // slot-7 folder plus /03.
    EXPECT_EQ(WorkingPath(server + "/03", 7, 10, 1), SlotPath(7) + "/03");

    std::string share;
    int netDrive = 0;
    int kyoyu = 0;
    // The reverse mapping swaps the slot folder back for the server folder and reports NetDrive 1,
    // while a row used in place maps to itself.
    ASSERT_TRUE(list.ConvLocalPathToSharePath(SlotPath(7) + "/03", share, netDrive, kyoyu));
    EXPECT_EQ(share, server + "/03");
    EXPECT_EQ(netDrive, 1);
    ASSERT_TRUE(list.ConvLocalPathToSharePath(SlotPath(8), share, netDrive, kyoyu));
    EXPECT_EQ(share, SlotPath(8));

    TDataListRec rec;
    // Given the working folder, the record carries the server PASNAME together with the local slot
    // path.
    ASSERT_TRUE(list.GetLocalPathToData(SlotPath(7), 0, rec));
    EXPECT_EQ(rec.PasName, server);
    EXPECT_EQ(rec.LocalPath, SlotPath(7));
}

// A working path the catalogue does not know: a dispersed dataset is found by
// its slot folder and its own folder name among the slot's child rows.
TEST_F(ListTest, CataloguePathOfADispersedWorkingFolder) {
    const std::string server = (root_ / "share" / "0007").string();
    // Slot 7 is an aggregate with gassan 1, and its child 1 lives in folder 03 on the share.
    Insert({{7, "Shared", 3, EncodeDate(2024, 4, 1), "../share/0007", 16, 0, 0, "S", 10000, 1, 1}});
    Exec(SystemDb(),
         {"UPDATE DATALIST SET PASNAME='" + server + "' WHERE REC=7",
          "INSERT INTO CHILD_DATALIST (REC,ROWNO,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,GASSAN) "
          "VALUES (7,1,10000,'Branch C','C','" +
              server + "/03',1,10)"});
    TDataSentakuListCtl list;
    TDataListRec rec;
    // kGassanDispersed matches the last folder name, 03, against the slot's child rows, giving the
    // child's server path, slot 7 and NetDrive 1.
    ASSERT_TRUE(list.GetLocalPathToData(SlotPath(7) + "/03", kGassanDispersed, rec));
    EXPECT_EQ(rec.PasName, server + "/03");
    EXPECT_EQ(rec.Rec, 7);
    EXPECT_EQ(rec.NetDrive, 1);
    EXPECT_EQ(rec.LocalPath, SlotPath(7) + "/03");

    // No child of that name: the path stays as given, used in place.
    TDataListRec other;
    // The trailing slash is dropped from the path that comes back.
    ASSERT_TRUE(list.GetLocalPathToData(SlotPath(7) + "/09/", kGassanDispersed, other));
    EXPECT_EQ(other.PasName, SlotPath(7) + "/09");
    EXPECT_EQ(other.NetDrive, 0);
}

TEST_F(ListTest, RowsOfARegisteredDataPlace) {
    Insert({{1, "Standard", 3, EncodeDate(2024, 4, 1), "0001", 16, 0, 0, "S"}});
    // Place 0 is the standard place, and places 1 and 2 each have rows in DATALIST_EX keyed by
    // DATAPLACEREC and REC.
    Exec(SystemDb(),
         {"INSERT INTO DATAPLACEMAN (REC,ORDERKBN,NAME,PATH) VALUES (0,1,'std','/x')",
          "INSERT INTO DATAPLACEMAN (REC,ORDERKBN,NAME,PATH) VALUES (1,2,'place 1','/p1')",
          "INSERT INTO DATAPLACEMAN (REC,ORDERKBN,NAME,PATH) VALUES (2,3,'place 2','/p2')",
          "INSERT INTO DATALIST_EX (DATAPLACEREC,REC,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NENDO) "
          "VALUES (1,1,10000,'P1 first','S','/p1/0001',2)",
          "INSERT INTO DATALIST_EX (DATAPLACEREC,REC,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NENDO) "
          "VALUES (1,2,10000,'','','/p1/0002',0)",
          "INSERT INTO DATALIST_EX (DATAPLACEREC,REC,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NENDO) "
          "VALUES (2,1,10000,'P2 first','S','/p2/0001',2)"});

    // Stand-alone mode always lists DATALIST.
    TDataSentakuListCtl local;
    local.SetDataPlace(1);
    EXPECT_EQ(local.TableName(), "DATALIST");
    ASSERT_TRUE(local.Execute(0, 1, "", false));
    EXPECT_EQ(Recs(local), (std::vector<int>{1}));

    // In server mode a place other than 0 lists DATALIST_EX, restricted to that place.
    platform::AppSettings().PlaceKind = platform::kPlaceServer;
    TDataSentakuListCtl list;
    list.SetDataPlace(1);
    EXPECT_EQ(list.TableName(), "DATALIST_EX");
    EXPECT_EQ(list.DataPlace(), 1);
    // Name order puts the named row ahead of the free one.
    ASSERT_TRUE(list.Execute(0, 2, "", false));
    ASSERT_EQ(list.ParentCount(), 2);
    EXPECT_EQ(list.Parents()[0].EntText, "P1 first");
    EXPECT_EQ(list.Parents()[1].PasName, "/p1/0002");
    EXPECT_EQ(list.GetDataFolderName(), 2);

    TDataListRec row = list.Parents()[0];
    row.EntText = "P1 renamed";
    // The update is keyed on both place and slot, so slot 1 of place 2 keeps its name.
    ASSERT_TRUE(list.UpdateDataListRecord(row));
    EXPECT_EQ(Query(SystemDb(), "SELECT ENTTEXT FROM DATALIST_EX WHERE DATAPLACEREC=1 AND REC=1"),
              "P1 renamed");
    EXPECT_EQ(Query(SystemDb(), "SELECT ENTTEXT FROM DATALIST_EX WHERE DATAPLACEREC=2 AND REC=1"),
              "P2 first");

    // Place 0 returns the listing to DATALIST.
    list.SetDataPlace(0);
    ASSERT_TRUE(list.Execute(0, 1, "", false));
    EXPECT_EQ(Recs(list), (std::vector<int>{1}));
    EXPECT_EQ(list.Parents()[0].EntText, "Standard");
}

TEST_F(ListTest, InsertedRowReadsBackWithItsOptionalColumns) {
    TDataSentakuListCtl list;
    // The standard system database has both optional columns.
    ASSERT_TRUE(list.CloudColumn());
    ASSERT_TRUE(list.ReadOnlyColumn());
    TDataListRec rec;
    rec.Rec = 12;
    rec.EntText = "髙橋①";
    rec.Shougou = "髙橋商店";
    rec.PasName = SlotPath(12);
    rec.Nendo = 4;
    rec.Kishu = EncodeDate(2024, 1, 1);
    rec.Kimatu = EncodeDate(2024, 12, 31);
    rec.DataType = 2;
    rec.CodeType = 2;
    rec.VerMajor = 16;
    rec.VerText = "24版";
    rec.DataCode = "K-12";
    rec.Cloud = 1;
    rec.ReadOnly = 1;
    rec.UpdateLock = 1;
    // Every field round-trips, Cloud, ReadOnly and UpdateLock included, and KikanText is built
    // from the two dates.
    ASSERT_TRUE(list.InsertDataListRecord(rec));
    TDataListRec back;
    back.Rec = 12;
    ASSERT_TRUE(list.GetDataListRecord(0, "", back));
    EXPECT_EQ(back.EntText, "髙橋①");
    EXPECT_EQ(back.Shougou, "髙橋商店");
    EXPECT_EQ(back.LocalPath, SlotPath(12));
    EXPECT_EQ(back.KikanText, "2024/01/01 ～ 2024/12/31");
    EXPECT_EQ(back.DataCode, "K-12");
    EXPECT_EQ(back.VerText, "24版");
    EXPECT_EQ(back.Cloud, 1);
    EXPECT_EQ(back.ReadOnly, 1);
    EXPECT_EQ(back.UpdateLock, 1);
    // Inserting the same slot again fails and reports a single error.
    EXPECT_FALSE(list.InsertDataListRecord(rec));  // the slot exists
    ASSERT_EQ(sink_.Count(), 1u);
    EXPECT_NE(Texts()[0].find("データリストの追加に失敗しました。"), std::string::npos);
}

TEST_F(ListTest, AddedSlotsAreRemovedAndRenumbered) {
    // Three published slots.
    platform::Published().DataListCnt = 3;
    Insert({
        {1, "One", 3, EncodeDate(2024, 4, 1), "0001", 16, 0, 0, "1"},
        {2, "", 0, 0, "extra", 0, 0, 0, ""},
        {3, "", 0, 0, "0003", 0, 0, 0, ""},
        {5, "", 0, 0, "extra", 0, 0, 0, ""},
        {7, "", 0, 0, "extra", 0, 0, 0, ""},
        {9, "Nine", 3, EncodeDate(2024, 4, 1), "0009", 16, 0, 0, "9", 10000, 1},
    });
    Exec(SystemDb(),
         {"INSERT INTO CHILD_DATALIST (REC,ROWNO,GROUPID,ENTTEXT,SHOUGOU,PASNAME,GASSAN) "
          "VALUES (9,1,10000,'Child','C','/c/01',10)"});
    TDataSentakuListCtl list;
    // Slots 5 and 7 in the extra folder go, while slot 2, among the first three published slots,
    // keeps its row although its folder matches.
    ASSERT_TRUE(list.DeleteDataListRecord((DataRoot() / "extra").string()));
    EXPECT_EQ(Query(SystemDb(), "SELECT LIST(REC) FROM (SELECT REC FROM DATALIST ORDER BY REC)"),
              "1,2,3,9");

    // Stand-alone mode keeps the numbers.
    list.RenumberAddedSlots();
    EXPECT_EQ(QueryInt(SystemDb(), "SELECT MAX(REC) FROM DATALIST"), 9);

    platform::AppSettings().PlaceKind = platform::kPlaceServer;
    TDataSentakuListCtl server;
    // In server mode the slots above the published count close up: slot 9 becomes 4, and its child
    // row follows it.
    server.RenumberAddedSlots();
    EXPECT_EQ(Query(SystemDb(), "SELECT LIST(REC) FROM (SELECT REC FROM DATALIST ORDER BY REC)"),
              "1,2,3,4");
    EXPECT_EQ(Query(SystemDb(), "SELECT ENTTEXT FROM DATALIST WHERE REC=4"), "Nine");
    EXPECT_EQ(QueryInt(SystemDb(), "SELECT REC FROM CHILD_DATALIST"), 4);
}

// A system database of version 10.0.5: no CLOUD and READ_ONLY columns.
class OldSystemListTest : public ListTest {
  protected:
    // Switches the fixture's system database to the old variant.
    fixture::SystemDbDesc SystemDesc() const override {
        fixture::SystemDbDesc desc = ListTest::SystemDesc();
        desc.variant = "system_old";
        return desc;
    }
};

TEST_F(OldSystemListTest, OptionalColumnsReadAsZero) {
    InsertSortRows();
    TDataSentakuListCtl list;
    EXPECT_FALSE(list.CloudColumn());
    EXPECT_FALSE(list.ReadOnlyColumn());
    ASSERT_TRUE(list.Execute(0, 2, "", false));
    EXPECT_EQ(Recs(list), (std::vector<int>{4, 3, 1, 6, 2, 5}));
    EXPECT_EQ(list.Parents()[0].Cloud, 0);
    TDataListRec row = list.Parents()[0];
    row.EntText = "Alpha 2";
    row.ReadOnly = 1;
    // Updating with ReadOnly set succeeds without a message, although the column is absent.
    ASSERT_TRUE(list.UpdateDataListRecord(row));
    EXPECT_EQ(Query(SystemDb(), "SELECT ENTTEXT FROM DATALIST WHERE REC=4"), "Alpha 2");
    EXPECT_TRUE(sink_.Entries().empty());
}

// --- filters (no database needed, but the world of the fixture costs little)

TDataListRec Filterable(int dataType, int codeType, int major, int minor, const std::string& code,
                        const std::string& name = "名前", int tantou = 0) {
    // A catalogue row carrying only the fields that the search conditions look at.
    TDataListRec r;
    r.DataType = dataType;
    r.CodeType = codeType;
    r.VerMajor = major;
    r.VerMinor1 = minor;
    r.DataCode = code;
    r.DispName = name;
    r.Tantou = tantou;
    return r;
}

TEST(CatalogueFilter, ConditionsOfTheSearch) {
    struct Case {
        const char* what;
        TDataListRec row;
        TDataKensakuRec cond;
        bool shown;
    };
    // Each helper makes a condition record with one criterion set and the rest left at their
    // defaults.
    auto kind = [](int d, int c) {
        TDataKensakuRec k;
        k.DataType = d;
        k.CodeType = c;
        return k;
    };
    auto ver = [](const char* text, int rule) {
        TDataKensakuRec k;
        k.DataVer = text;
        k.VerRule = rule;
        return k;
    };
    auto code = [](const char* prefix) {
        TDataKensakuRec k;
        k.DataCode = prefix;
        return k;
    };
    auto name = [](const char* part) {
        TDataKensakuRec k;
        k.DataName = part;
        return k;
    };
    TDataKensakuRec tanto;
    tanto.Tanto = 7;
    // VerRule 1 matches the major alone, 2 the given version or later, and 0 the exact
    // major.minor. The code is a case-insensitive prefix, and a blank one matches anything. The
    // name match folds half-width kana, voiced marks, full-width letters and case. DataType -13
    // keeps kinds 1 and 3, other negatives restrict nothing, and CodeType 0 admits any code kind.
    const Case cases[] = {
        {"-13 hides individuals", Filterable(2, 1, 16, 0, ""), kind(-13, 0), false},
        {"-13 shows corporations", Filterable(1, 1, 16, 0, ""), kind(-13, 0), true},
        {"-13 shows medical", Filterable(3, 1, 16, 0, ""), kind(-13, 0), true},
        {"kind 2 code 0: any code kind", Filterable(2, 4, 16, 0, ""), kind(2, 0), true},
        {"kind 2 code 2: other code kind", Filterable(2, 4, 16, 0, ""), kind(2, 2), false},
        {"kind 1 hides kind 3", Filterable(3, 1, 16, 0, ""), kind(1, 0), false},
        {"other negative: no restriction", Filterable(2, 1, 16, 0, ""), kind(-1, 0), true},
        {"major 12: 12.0.0", Filterable(1, 1, 12, 0, ""), ver("12", 1), true},
        {"major 12: 12.3.1", Filterable(1, 1, 12, 3, ""), ver("12", 1), true},
        {"major 12: not 13.0.0", Filterable(1, 1, 13, 0, ""), ver("12", 1), false},
        {"12.1 or later: 12.1.0", Filterable(1, 1, 12, 1, ""), ver("12.1", 2), true},
        {"12.1 or later: 13.0.0", Filterable(1, 1, 13, 0, ""), ver("12.1", 2), true},
        {"12.1 or later: not 12.0.5", Filterable(1, 1, 12, 0, ""), ver("12.1", 2), false},
        {"exactly 12.1", Filterable(1, 1, 12, 1, ""), ver("12.1", 0), true},
        {"exactly 12.1: not 12.2", Filterable(1, 1, 12, 2, ""), ver("12.1", 0), false},
        {"code a1: A1", Filterable(1, 1, 16, 0, "A1"), code("a1"), true},
        {"code a1: A100", Filterable(1, 1, 16, 0, "A100"), code("a1"), true},
        {"code a1: a1x", Filterable(1, 1, 16, 0, "a1x"), code("a1"), true},
        {"code a1: not xa1", Filterable(1, 1, 16, 0, "xa1"), code("a1"), false},
        {"code a1: not a", Filterable(1, 1, 16, 0, "a"), code("a1"), false},
        {"blank code prefix", Filterable(1, 1, 16, 0, "zz"), code("  "), true},
        {"name: half-width kana", Filterable(1, 1, 16, 0, "", "サクラ精機"), name("ｻｸﾗ"), true},
        {"name: voiced half-width", Filterable(1, 1, 16, 0, "", "ガス商事"), name("ｶﾞｽ"), true},
        {"name: letter case and width", Filterable(1, 1, 16, 0, "", "ＡＢＣ商事"), name("abc"),
         true},
        {"name: not contained", Filterable(1, 1, 16, 0, "", "さくら"), name("ひまわり"), false},
        {"person in charge", Filterable(1, 1, 16, 0, "", "x", 7), tanto, true},
        {"other person in charge", Filterable(1, 1, 16, 0, "", "x", 8), tanto, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MatchesConditions(c.row, c.cond), c.shown);
    }
    TDataSentakuRecArray rows(3);
    rows[0].DataType = 1;
    rows[1].DataType = 2;
    rows[2].DataType = 3;
    // FilterRows returns the indexes of the kept rows: 0 and 2, for kinds 1 and 3 under -13.
    EXPECT_EQ(FilterRows(rows, kind(-13, 0)), (TDataSentakuRecDispArray{0, 2}));
}

TEST(CatalogueFilter, SortColumnCodes) {
    // Columns 0 to 6 map to sort kinds 1 to 7, and anything else falls back to 1.
    const std::pair<int, int> cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5},
                                         {5, 6}, {6, 7}, {7, 1}, {-1, 1}};
    for (const auto& [col, kind] : cases) {
        EXPECT_EQ(SortKindOfColumn(col), kind) << col;
    }
}

// --- stored search conditions

TEST_F(ListTest, SearchConditionsRoundTrip) {
    TDataKensakuRec rec;
    // The first read for an operator creates its record with defaults, hence one row in the table.
    ASSERT_TRUE(SelectKensakuRecord(100000030, 0, rec));
    EXPECT_EQ(rec.OpCode, 100000030);
    EXPECT_EQ(rec.JyokenUse, 0);
    EXPECT_EQ(rec.DataName, "");
    EXPECT_EQ(QueryInt(SystemDb(), "SELECT COUNT(*) FROM KENSAKUJYOKEN"), 1);

    rec.JyokenUse = 1;
    rec.DataType = 2;
    rec.CodeType = 3;
    rec.DataCode = "A1";
    rec.DataName = "髙橋①ソ表";
    rec.Tanto = 12;
    rec.DataVer = "12.1";
    rec.SeihinName = "20版";
    rec.SortCol = kSortColCode;
    rec.SortType = 1;
    ASSERT_TRUE(UpdateKensakuRecord(rec));

    TDataKensakuRec back;
    ASSERT_TRUE(SelectKensakuRecord(100000030, 0, back));
    EXPECT_EQ(back.JyokenUse, 1);
    EXPECT_EQ(back.DataType, 2);
    EXPECT_EQ(back.CodeType, 3);
    EXPECT_EQ(back.DataCode, "A1");
    EXPECT_EQ(back.DataName, "髙橋①ソ表");
    EXPECT_EQ(back.Tanto, 12);
    EXPECT_EQ(back.DataVer, "12.1");
    EXPECT_EQ(back.SeihinName, "20版");
    EXPECT_EQ(back.SortCol, kSortColCode);
    EXPECT_EQ(back.SortType, 1);

    // Closing the dialog stores the sort only.
    back.SortCol = kSortColYear;
    back.SortType = 0;
    back.DataName = "changed, not stored";
    // UpdateKensakuSortField writes only SortCol and SortType, so the changed name never reaches
    // the table.
    ASSERT_TRUE(UpdateKensakuSortField(back));
    TDataKensakuRec sorted;
    ASSERT_TRUE(SelectKensakuRecord(100000030, 0, sorted));
    EXPECT_EQ(sorted.SortCol, kSortColYear);
    EXPECT_EQ(sorted.SortType, 0);
    EXPECT_EQ(sorted.DataName, "髙橋①ソ表");

    // Another operator and another list kind are records of their own.
    TDataKensakuRec other;
    // Another operator gets a fresh record of its own, making two rows.
    ASSERT_TRUE(SelectKensakuRecord(100000010, 0, other));
    EXPECT_EQ(other.DataName, "");
    EXPECT_EQ(QueryInt(SystemDb(), "SELECT COUNT(*) FROM KENSAKUJYOKEN"), 2);
}

}  // namespace
}  // namespace ruvato::datasel::test
