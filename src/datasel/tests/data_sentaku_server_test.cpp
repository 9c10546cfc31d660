// The data selection dialog in client/server mode against the private Firebird
// server of the test run (scripts/fbserver.sh): the list, a dataset in use by
// another attachment, the lock column and a database missing on the server.
// Skipped when no server answers.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/acc_classes.h"
#include "data/data_module.h"
#include "data/fb/fb.h"
#include "data/tests/maintenance_support.h"
#include "datasel/data_sentaku_box.h"
#include "logon_test_support.h"
#include "platform/app_settings.h"
#include "widgets/qt_convert.h"

namespace ruvato::datasel {
namespace {

namespace fs = std::filesystem;

QApplication& App() {
    static int argc = 1;
    static char name[] = "selection_server_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Datasets 001 and 002 in slots 1 and 2 of a system database below the
// server's data root, slot 3 free; the program runs as operator 45.
class SelectionOnServer : public test::ServerLogonTest {
  protected:
    SelectionOnServer() : ServerLogonTest("sentaku") {}
    void SetUpOnServer() override {
        App();
        // Built with the embedded engine before the server opens any of them.
        for (int slot : {1, 2}) {
            AddServerDataset(ServerDatasetDesc(slot));
        }
        fixture::RegisterFreeSlot(serverDir_ / "mraccdef.fdb", 3, SlotPath(3));
        {
            data::fb::Attachment att = Open(Remote());
            data::test::LoadServerRoutines(att);
        }
        ConnectAsOperator45();
    }
    int Lock(int slot) {
        return QueryInt(Remote(),
                        "SELECT DATALOCK FROM DATALIST WHERE REC=" + std::to_string(slot));
    }
    std::unique_ptr<TDataSentakuBox> OpenBox(const std::vector<std::string>& lines) {
        auto box = std::make_unique<TDataSentakuBox>();
        box->SetParameters(lines);
        EXPECT_TRUE(box->Prepare());
        box->ShowBox2 = [this](const widgets::TMessage2InfoRec& info) {
            std::string text;
            for (const auto& l : info.lines) {
                text += l.text + "\n";
            }
            boxes_.push_back(info.caption + "|" + text);
            return platform::MsgResult::Ok;
        };
        return box;
    }
    static std::vector<std::string> Codes(const TDataSentakuBox& box) {
        std::vector<std::string> out;
        for (int r = 0; r < box.Model()->rowCount(); ++r) {
            out.push_back(box.Model()->Cell(r, kColCode));
        }
        return out;
    }

    std::vector<std::string> boxes_;
};

// A dataset another program has open reads as in use, and client/server mode
// accepts it.
TEST_F(SelectionOnServer, TheListAndADatasetInUseIsAccepted) {
    auto box = OpenBox({"SyoriType=3"});
    EXPECT_EQ(box->windowTitle(), widgets::ToQString("データ選択（サーバー）"));
    EXPECT_EQ(Codes(*box), (std::vector<std::string>{"001", "002", ""}));
    auto wizard = OpenBox({"SyoriType=3", "JyokenSet=1", "DataType=-13", "DataVerMajor=16"});
    EXPECT_EQ(Codes(*wizard), (std::vector<std::string>{"001", "002"}));
    EXPECT_EQ(box->Model()->Cell(0, kColFolder), "~/0001");
    EXPECT_EQ(box->Model()->Cell(0, kColKikan), "2024/04/01 ～ 2025/03/31");

    data::fb::Attachment other = Open(server_.Host() + ":" + TDataInformation::DbPath(SlotPath(1)));
    {
        TDataInformation info;
        TDataInformationRec rec;
        info.ReadIniFile(SlotPath(1), rec);
        EXPECT_EQ(rec.Status, kStatusInUse);
    }
    box->FocusRow(0);
    box->AcceptFocused();
    EXPECT_EQ(box->result(), 1);
    EXPECT_EQ(platform::AppSettings().DatasetFolder, SlotPath(1));
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(Texts().empty()) << ::testing::PrintToString(Texts());
}

TEST_F(SelectionOnServer, TheLockColumnWritesTheCatalogueOnTheServer) {
    Exec(Remote(), {"UPDATE DATALIST SET DATALOCK=123 WHERE REC=2"});
    auto box = OpenBox({"SyoriType=0"});
    box->LockClicked(0);
    EXPECT_EQ(Lock(1), 45);
    EXPECT_EQ(box->Model()->Cell(0, kColDataLock), "45");
    box->LockClicked(0);
    EXPECT_EQ(Lock(1), 0);

    box->LockClicked(1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "ロックデータの状態|【データフォルダ】\n　" + SlotPath(2) +
                             "\n\n【オペレータ】\n　123\n\n【オペレータ名】\n　経理　太郎\n" +
                             std::string(kOtherOperatorLockMessage) + "\n");
    EXPECT_EQ(Lock(2), 123);
    EXPECT_TRUE(Texts().empty()) << ::testing::PrintToString(Texts());
}

// The server says the database is gone: the warning, the choice refused, and
// the row read again from the server (a free slot now).
TEST_F(SelectionOnServer, ADatabaseMissingOnTheServerIsRefusedWithTheWarning) {
    auto box = OpenBox({"SyoriType=3"});
    fs::remove(TDataInformation::DbPath(SlotPath(2)));
    box->FocusRow(1);
    box->AcceptFocused();
    EXPECT_EQ(box->result(), 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{"このフォルダには財務データがありません。\r"});
    EXPECT_EQ(platform::AppSettings().DatasetFolder, "");
    EXPECT_EQ(box->Model()->Cell(1, kColKikan), "～");
    EXPECT_EQ(QueryInt(Remote(), "SELECT NENDO FROM DATALIST WHERE REC=2"), 0);

    // The lock column says the same and locks nothing.
    sink_.Clear();
    box->LockClicked(1);
    EXPECT_EQ(Texts(), std::vector<std::string>{"このフォルダには財務データがありません。\r"});
    EXPECT_EQ(Lock(2), 0);
}

// A catalogue row naming a folder outside the roots the server's file
// routines may look into: refused, and neither the row nor the folder touched.
TEST_F(SelectionOnServer, AFolderOutsideTheServersDataRootsIsRefusedAndLeftAlone) {
    const fs::path outside = root_ / "outside" / "0004";
    fs::create_directories(outside);
    std::ofstream(outside / "mracc.fdb") << "someone else's file";
    Exec(Remote(), {"INSERT INTO DATALIST (REC,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,"
                    "NENDO,KISHU,KIMATU,DATACODE) VALUES (4,10000,'外部','外部','" +
                    outside.string() + "',0,1,35,'2024-04-01','2025-03-31','004')"});
    auto box = OpenBox({"SyoriType=3"});
    ASSERT_EQ(Codes(*box), (std::vector<std::string>{"001", "002", "", "004"}));
    box->FocusRow(3);
    box->AcceptFocused();
    EXPECT_EQ(box->result(), 0);
    EXPECT_EQ(platform::AppSettings().DatasetFolder, "");
    // The server's refusal is reported; whether the database is there stays
    // unknown.
    const auto texts = Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front().rfind("サーバーへのファイル操作(FEXIST)に失敗しました。", 0), 0u);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "このフォルダには財務データがありません。\r"),
              1);
    EXPECT_EQ(box->Model()->Cell(3, kColCode), "004");
    EXPECT_EQ(QueryInt(Remote(), "SELECT NENDO FROM DATALIST WHERE REC=4"), 35);
    EXPECT_TRUE(fs::exists(outside / "mracc.fdb"));
    box->LockClicked(3);
    EXPECT_EQ(Lock(4), 0);
}

}  // namespace
}  // namespace ruvato::datasel
