// The open sequence and the verification on real datasets: what every refusal
// says, what it leaves marked, and which failures count as damage.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "catalogue/acc_classes.h"
#include "catalogue/com_data_sentaku.h"
#include "catalogue_test_support.h"
#include "data/company_info.h"
#include "data/data_run.h"
#include "data/operator_settings.h"
#include "data/reg_value.h"
#include "datasel/open_dataset.h"
#include "platform/app_settings.h"
#include "util/ini_file.h"
#include "util/tests/fifo_feeder.h"

namespace ruvato::datasel::test {
namespace {

// Garbles the line pointers of every data page of a user table, so that the
// database still opens but a full validation reports errors.
void DamageDataPages(const fs::path& path) {
    // The whole database file is read into memory, changed there, and written back in one go at
    // the end.
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The file must be longer than 1024 bytes so that bytes 16 and 17, read next, exist.
    ASSERT_GT(bytes.size(), 1024u);
    // The page size is the little-endian 16-bit value in bytes 16 and 17; for example, bytes 0x00
    // and 0x10 give 4096.
    const std::size_t page =
        static_cast<unsigned char>(bytes[16]) | (static_cast<unsigned char>(bytes[17]) << 8);
    // A page size below 4096 stops the test here rather than walking pages of an unexpected size.
    ASSERT_GE(page, 4096u);
    int damaged = 0;
    // The walk starts at the second page, so the first page is never changed, and it stops before
    // any trailing partial page.
    for (std::size_t p = page; p + page <= bytes.size(); p += page) {
        auto* pg = reinterpret_cast<unsigned char*>(&bytes[p]);
        // The relation number is read from bytes 20–21 and the entry count from bytes 22–23, both
        // little-endian.
        const unsigned relation = pg[20] | (pg[21] << 8);
        const unsigned count = pg[22] | (pg[23] << 8);
        // A page is skipped when its first byte is not 5, its relation number is below 128, or it
        // has no entries.
        if (pg[0] != 5 || relation < 128 || count == 0) {
            continue;
        }
        // Entries are 4 bytes each, starting at offset 24, and all `count` of them are
        // overwritten; the bound also stops at the page end, so a count that is too large never
        // writes past the page.
        for (unsigned i = 0; i < count && 24 + 4 * i + 4 <= page; ++i) {
            pg[24 + 4 * i] = 0xF0;
            // The second byte depends on the page size; for a 4096-byte page it is (4096 − 16) >>
            // 8 = 15.
            pg[24 + 4 * i + 1] = static_cast<unsigned char>((page - 16) >> 8);
            pg[24 + 4 * i + 2] = 0x00;
            pg[24 + 4 * i + 3] = 0x02;
        }
        ++damaged;
    }
    // If no page matched, the file would be unchanged and the damage tests would prove nothing, so
    // this fails instead.
    ASSERT_GT(damaged, 0);
    // The write truncates the file and replaces it with the changed bytes, keeping the same
    // length.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class OpenDatasetTest : public CatalogueTest {
  protected:
    // The usage recorder catches what each open records. The password prompt starts empty, so a
    // test that sets a data password must install its own answer.
    void SetUp() override {
        CatalogueTest::SetUp();
        data::CurrentDataRun().Hooks.UsageRecorder = &recorder_;
        data::CurrentDataRun().Hooks.PasswordPrompt = {};
    }
    // Hooks live in the current data run, not in the fixture, and their lambdas capture test
    // locals by reference. They are cleared before the base tear-down so none outlives the test
    // that set it.
    void TearDown() override {
        data::CurrentDataRun().Hooks.VerifyDataset = {};
        data::CurrentDataRun().Hooks.UsageRecorder = nullptr;
        data::CurrentDataRun().Hooks.PasswordPrompt = {};
        CatalogueTest::TearDown();
    }

    // This is the STATUS that TDataInformation reads from the slot folder's mracc.ini:
    // kStatusFree, kStatusInUse or kStatusBroken in these tests.
    int IniStatus(int slot) {
        TDataInformation info;
        TDataInformationRec rec;
        info.ReadIniFile(SlotPath(slot), rec);
        return rec.Status;
    }
    // DATA_STATUS of the slot's DATALIST row is 1 once verification has marked the dataset
    // damaged, and 0 otherwise in these tests.
    int CatalogueStatus(int slot) {
        return QueryInt(SystemDb(),
                        "SELECT DATA_STATUS FROM DATALIST WHERE REC=" + std::to_string(slot));
    }
    // The password is stored the way the program stores it: scrambled, in the dataset's own
    // settings, written while the data module is connected to that slot. The data module is
    // disconnected again afterwards, so the open under test starts from a free dataset.
    void SetDataPassword(int slot, const std::string& plain) {
        ASSERT_TRUE(data::DM().fnAccDatConnected("", SlotPath(slot), 0));
        data::TRegValue v;
        v.text = data::ScrambleDataPassword(plain);
        data::DM().Settings().WriteAccReg("基本設定", "データパスワードV2", data::kRegText, v);
        data::DM().AccDatDisconnect(SlotPath(slot), 0, 0);
    }

    TDatasetUsageRecorder recorder_;
};

// Slot 3 is built with version 16.x, as the "16." prefix check below relies on.
TEST_F(OpenDatasetTest, AnOpenedDatasetStaysConnectedAndMarkedUntilReleased) {
    AddDataset(Desc(3, "株式会社三葉", "003"));
    TDatasetOpener opener(data::DM());
    const TOpenOutcome out = opener.Open("", SlotPath(3));
    ASSERT_TRUE(out.Opened()) << ::testing::PrintToString(Texts());
    EXPECT_EQ(out.DataVersion.substr(0, 3), "16.");
    EXPECT_TRUE(data::DM().IBDatabaseDAT().Connected());
    EXPECT_EQ(IniStatus(3), kStatusInUse);
    EXPECT_EQ(data::CompanyInfo().SHOUGOU, "株式会社三葉");

    // Releasing disconnects and sets the ini STATUS back to free; the whole open-and-release path
    // shows no message.
    opener.Release(SlotPath(3), false);
    EXPECT_FALSE(data::DM().IBDatabaseDAT().Connected());
    EXPECT_EQ(IniStatus(3), kStatusFree);
    EXPECT_TRUE(Texts().empty()) << ::testing::PrintToString(Texts());
}

// Every refusal after the marked connection lets the dataset go: status 1
// again, disconnected, nothing marked damaged.
TEST_F(OpenDatasetTest, EveryRefusalReleasesTheMarkedDataset) {
    struct Case {
        const char* name;
        TOpenStep step;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"version",
         TOpenStep::Version,
         {"このプログラムで処理できるデータバージョンに達していません。",
          "データバージョン:16以降のデータを選択して下さい。",
          "データ選択画面を開き、別のデータを選択しますか？"}},
        {"password",
         TOpenStep::Password,
         {"このデータに設定されている「パスワード」と一致しませんでした。",
          "データ選択画面を開き、別のデータを選択しますか？"}},
        {"rights",
         TOpenStep::Rights,
         {"このデータを扱う権限がありません。",
          "データ選択画面を開き、別のデータを選択しますか？"}},
        {"branches",
         TOpenStep::BranchRights,
         {"このデータを扱う権限が不足しています。（支店毎の処理権限をすべて有していない）",
          "データ選択画面を開き、別のデータを選択しますか？"}},
    };
    // Each case gets its own slot and company code, so the datasets of earlier cases do not
    // interfere.
    int slot = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::DatasetDesc desc =
            Desc(slot, std::string("会社") + c.name, "00" + std::to_string(slot));
        // 15.1.0 is below the default required version, which the refusal text gives as 16.
        if (c.step == TOpenStep::Version) {
            desc.version = {15, 1, 0};
        }
        // Only operator code 10 may open this dataset, so the running operator is not allowed.
        if (c.step == TOpenStep::Rights) {
            desc.operatorCodes = {10};
        }
        if (c.step == TOpenStep::BranchRights) {
            desc.branches = {"大阪支店", "福岡支店"};
        }
        AddDataset(desc);
        int prompts = 0;
        // The prompt always answers "wrong"; the count shows how many tries the opener allows
        // before refusing.
        if (c.step == TOpenStep::Password) {
            SetDataPassword(slot, "abc123");
            data::CurrentDataRun().Hooks.PasswordPrompt =
                [&prompts](const data::TPasswordPromptText&) {
                    ++prompts;
                    return std::optional<std::string>("wrong");
                };
        }
        // Removing operator 100000030's licence for branch code '02' leaves that operator without
        // every branch right.
        if (c.step == TOpenStep::BranchRights) {
            Exec(fs::path(SlotPath(slot)) / "mracc.fdb",
                 {"DELETE FROM OPLICENSE WHERE OPCODE=100000030 AND SCODE='02'"});
        }

        TDatasetOpener opener(data::DM());
        const TOpenOutcome out = opener.Open("", SlotPath(slot));
        EXPECT_EQ(out.Step, c.step);
        // RefusalLines builds the message from the step and the opener's required version, so the
        // version text follows RequiredVersion.
        EXPECT_EQ(RefusalLines(out.Step, opener.RequiredVersion), c.lines);
        EXPECT_FALSE(data::DM().IBDatabaseDAT().Connected());
        EXPECT_EQ(IniStatus(slot), kStatusFree);
        // A refusal is not damage, so the catalogue row stays unmarked.
        EXPECT_EQ(CatalogueStatus(slot), 0);
        if (c.step == TOpenStep::Password) {
            // Three wrong answers lead to the refusal.
            EXPECT_EQ(prompts, 3);
        }
        // The prompt is reset here, not only in TearDown, so the next case in this loop does not
        // get this lambda.
        data::CurrentDataRun().Hooks.PasswordPrompt = {};
        ++slot;
    }
}

// A mracc.ini that is no regular file can neither hold the status nor be read
// without waiting (a FIFO): the dataset is refused with a message that names
// it, nothing is left connected or marked, and the thing in its place is left
// alone (a FIFO is never opened).
TEST_F(OpenDatasetTest, AnInformationFileThatIsNoRegularFileRefusesTheDataset) {
    // These are the contents the FIFO would deliver if it were ever opened.
    const std::string valid = "[DATASTS]\r\nSTATUS=1\r\n";
    const std::vector<std::string> kinds = {"fifo", "folder"};
    int slot = 1;
    for (const std::string& kind : kinds) {
        SCOPED_TRACE(kind);
        AddDataset(Desc(slot, "株式会社" + kind, "00" + std::to_string(slot)));
        const fs::path ini = fs::path(SlotPath(slot)) / "mracc.ini";
        // The regular mracc.ini written by AddDataset is removed so that the FIFO or folder can
        // take its path.
        fs::remove(ini);
        // The feeder exists only in the FIFO case and ends with the loop iteration.
        std::optional<fifotest::FifoFeeder> feeder;
        if (kind == "fifo") {
            feeder.emplace(ini, valid);
            // Made() is false when no FIFO could be created at that path; the test stops rather
            // than testing a regular file.
            ASSERT_TRUE(feeder->Made());
        } else {
            fs::create_directory(ini);
        }
        // The sink is cleared so that only this open's message is compared, not messages from
        // earlier cases.
        sink_.Clear();
        TDatasetOpener opener(data::DM());
        const TOpenOutcome out = opener.Open("", SlotPath(slot));
        EXPECT_EQ(out.Step, TOpenStep::NotConnected);
        EXPECT_FALSE(data::DM().IBDatabaseDAT().Connected());
        // The expected message is exactly one box: the fixed text, a carriage return, then the
        // full path of the ini.
        EXPECT_EQ(
            Texts(),
            (std::vector<std::string>{"データ情報ファイル(mracc.ini)が通常のファイルではないた"
                                      "め、このデータは使用できません。\r" +
                                      ini.string()}));
        EXPECT_EQ(CatalogueStatus(slot), 0);
        if (feeder) {
            // The FIFO is still in place and was never opened, so the refusal was decided from the
            // file type alone.
            EXPECT_TRUE(fs::is_fifo(ini));
            EXPECT_FALSE(feeder->WasOpened());
        } else {
            EXPECT_TRUE(fs::is_directory(ini));
        }
        ++slot;
    }
}

// The program owns the keys it writes in mracc.ini, not the rest of the file:
// opening and releasing a dataset keeps every byte of a section of another
// program, also bytes that are no CP932 character.
TEST_F(OpenDatasetTest, TheInformationFileKeepsTheBytesOfOtherSections) {
    AddDataset(Desc(4, "株式会社四葉", "004"));
    const fs::path ini = fs::path(SlotPath(4)) / "mracc.ini";
    // These bytes must come back unchanged, so the section is written and read in binary.
    const std::string foreign = "[OTHERTOOL]\r\nNAME=\x81\x39\r\nLEAD=x\x81\r\n";
    {
        // The section is appended after the keys the program wrote, in binary mode so the CRLF
        // line ends and raw bytes stay as they are.
        std::ofstream out(ini, std::ios::binary | std::ios::app);
        out << foreign;
    }
    TDatasetOpener opener(data::DM());
    ASSERT_TRUE(opener.Open("", SlotPath(4)).Opened()) << ::testing::PrintToString(Texts());
    EXPECT_EQ(IniStatus(4), kStatusInUse);
    opener.Release(SlotPath(4), false);
    EXPECT_EQ(IniStatus(4), kStatusFree);
    // An unreadable file gives an empty string, which makes the find below fail.
    const std::string bytes = util::ReadWholeFile(ini).value_or("");
    EXPECT_NE(bytes.find(foreign), std::string::npos) << bytes;
}

TEST_F(OpenDatasetTest, TheRightPasswordOpens) {
    AddDataset(Desc(2, "株式会社二葉", "002"));
    SetDataPassword(2, "abc123");
    int prompts = 0;
    // The first answer is wrong and the second is right, so the dataset opens on exactly the
    // second prompt.
    data::CurrentDataRun().Hooks.PasswordPrompt = [&prompts](const data::TPasswordPromptText&) {
        return std::optional<std::string>(++prompts == 2 ? "abc123" : "nope");
    };
    TDatasetOpener opener(data::DM());
    EXPECT_TRUE(opener.Open("", SlotPath(2)).Opened());
    EXPECT_EQ(prompts, 2);
    opener.Release(SlotPath(2), false);
}

TEST_F(OpenDatasetTest, VersionRuleAgainstTheRequiredVersion) {
    struct Case {
        std::vector<int> version;
        const char* required;
        bool opens;
    } const cases[] = {
        {{12, 0, 5}, "12.1", false},
        {{12, 1, 0}, "12.1.0", true},
        {{16, 0, 0}, "16", true},
        {{15, 1, 0}, "16", false},
    };
    int slot = 1;
    for (const Case& c : cases) {
        fixture::DatasetDesc desc = Desc(slot, "株式会社版", "0" + std::to_string(slot));
        desc.version = c.version;
        AddDataset(desc);
        TDatasetOpener opener(data::DM());
        // RequiredVersion must be set before Open, because the check happens inside Open.
        opener.RequiredVersion = c.required;
        const TOpenOutcome out = opener.Open("", SlotPath(slot));
        EXPECT_EQ(out.Opened(), c.opens) << c.required << " " << out.DataVersion;
        // Only an opened dataset needs releasing; a refused one was already let go by the opener.
        if (out.Opened()) {
            opener.Release(SlotPath(slot), false);
        }
        // The ini is free in both outcomes: after a release, or after the opener's own release on
        // refusal.
        EXPECT_EQ(IniStatus(slot), kStatusFree);
        ++slot;
    }
}

// A folder whose database was deleted: the I/O error, no verification, no mark.
TEST_F(OpenDatasetTest, AMissingDatabaseIsRefusedWithoutVerification) {
    AddDataset(Desc(4, "株式会社四葉", "004"));
    fs::remove(fs::path(SlotPath(4)) / "mracc.fdb");
    int verified = 0;
    // The hook counts calls and returns 1. Seeing zero calls shows that a missing file skips
    // verification entirely.
    data::CurrentDataRun().Hooks.VerifyDataset = [&verified](const std::string&, const std::string&,
                                                             int) {
        ++verified;
        return 1;
    };
    TDatasetOpener opener(data::DM());
    EXPECT_EQ(opener.Open("", SlotPath(4)).Step, TOpenStep::NotConnected);
    EXPECT_EQ(verified, 0);
    ASSERT_FALSE(Texts().empty());
    // Comparing `rfind` at position 0 checks that the first message starts with the connection
    // failure text.
    EXPECT_EQ(Texts().front().rfind("ユーザーデータベースの接続処理に失敗しました。", 0), 0u);
    EXPECT_EQ(IniStatus(4), kStatusFree);
    EXPECT_EQ(CatalogueStatus(4), 0);
}

TEST_F(OpenDatasetTest, ADamagedDatasetIsMarkedInTheCatalogueAndItsIniFile) {
    AddDataset(Desc(7, "株式会社七葉", "007"));
    DamageDataPages(fs::path(SlotPath(7)) / "mracc.fdb");
    TDatasetVerifier verifier(data::DM());
    // The real verifier is wired in as the hook, so the data module's hook call runs the full
    // check against the damaged pages.
    data::CurrentDataRun().Hooks.VerifyDataset =
        [&verifier](const std::string& host, const std::string& folder, int silent) {
            return verifier.Verify(host, folder, silent);
        };

    // One call sets three marks: the selected dataset's broken flag, DATA_STATUS 1 in the
    // catalogue and kStatusBroken in the ini. It also shows exactly one message.
    EXPECT_EQ(data::DM().CallDatasetVerifyHook("", SlotPath(7), 1, 0), kVerifyDamaged);
    EXPECT_EQ(SelectedDataset().DataBrokenFlag, 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{std::string(kDamagedMessage)});
    EXPECT_EQ(CatalogueStatus(7), 1);
    EXPECT_EQ(IniStatus(7), kStatusBroken);
}

// A dispersed dataset in the folder 02 of slot 7 marks its own catalogue row.
TEST_F(OpenDatasetTest, ADamagedDispersedDatasetMarksItsChildRow) {
    AddDataset(Desc(7, "株式会社七葉", "007"));
    const fs::path child = fs::path(SlotPath(7)) / "02";
    // The child is built without the system database, so it has no catalogue row until the
    // CHILD_DATALIST insert below.
    fixture::BuildDataset(child, Desc(7, "七葉 大阪", "007"), cache_.get());
    // The child row is REC 7, ROWNO 2, and its PASNAME is the child folder. Verification finds
    // this row by that path.
    Exec(SystemDb(),
         {"INSERT INTO CHILD_DATALIST (REC,ROWNO,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,GASSAN) "
          "VALUES (7,2,10000,'大阪','大阪','" +
          child.string() + "',0,10)"});
    DamageDataPages(child / "mracc.fdb");
    TDatasetVerifier verifier(data::DM());
    // Verifying the child folder marks only that child row; the parent's DATALIST row and its ini
    // stay free.
    EXPECT_EQ(verifier.Verify("", child.string(), 1), kVerifyDamaged);
    EXPECT_EQ(
        QueryInt(SystemDb(), "SELECT DATA_STATUS FROM CHILD_DATALIST WHERE REC=7 AND ROWNO=2"), 1);
    EXPECT_EQ(CatalogueStatus(7), 0);
    EXPECT_EQ(IniStatus(7), kStatusFree);
}

TEST_F(OpenDatasetTest, SilentVerificationMarksWithoutAMessage) {
    AddDataset(Desc(7, "株式会社七葉", "007"));
    DamageDataPages(fs::path(SlotPath(7)) / "mracc.fdb");
    TDatasetVerifier verifier(data::DM());
    // With silent set to 1, the marks are written as in the test above but no message is shown.
    EXPECT_EQ(verifier.Verify("", SlotPath(7), 1), kVerifyDamaged);
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(CatalogueStatus(7), 1);
    EXPECT_EQ(IniStatus(7), kStatusBroken);
}

// Only corruption marks: a sound file, a missing file and a file that is no
// database at all (the check cannot run) leave everything as it was.
TEST_F(OpenDatasetTest, FailuresThatAreNotCorruptionMarkNothing) {
    struct Case {
        const char* name;
        int answer;
    } const cases[] = {{"sound", kVerifySound},
                       {"missing", kVerifySound},
                       {"not a database", kVerifyNotDetermined}};
    int slot = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddDataset(Desc(slot, "株式会社", "0" + std::to_string(slot)));
        const fs::path db = fs::path(SlotPath(slot)) / "mracc.fdb";
        if (std::string(c.name) == "missing") {
            fs::remove(db);
        } else if (std::string(c.name) == "not a database") {
            // 64 KiB of 'x' replaces the database, so the file exists but does not open as a
            // database.
            std::ofstream(db, std::ios::binary | std::ios::trunc) << std::string(65536, 'x');
        }
        // The broken flag is set beforehand, so the check below proves that each outcome here
        // clears it.
        SelectedDataset().DataBrokenFlag = 1;
        TDatasetVerifier verifier(data::DM());
        // Silent is 0 here, yet no message may appear for any of these outcomes.
        EXPECT_EQ(verifier.Verify("", SlotPath(slot), 0), c.answer);
        EXPECT_EQ(SelectedDataset().DataBrokenFlag, 0);
        EXPECT_EQ(CatalogueStatus(slot), 0);
        EXPECT_EQ(IniStatus(slot), kStatusFree);
        EXPECT_TRUE(Texts().empty()) << ::testing::PrintToString(Texts());
        ++slot;
    }
}

// A connection that fails for another reason than a missing file is verified
// silently when the damage check is on, never when it is off.
TEST_F(OpenDatasetTest, DamageCheckSwitchesTheAutomaticVerification) {
    AddDataset(Desc(5, "株式会社五葉", "005"));
    // The database file exists but holds no database, so the connection fails for a reason other
    // than a missing file.
    std::ofstream(fs::path(SlotPath(5)) / "mracc.fdb", std::ios::binary | std::ios::trunc)
        << std::string(65536, 'x');
    for (int check : {1, 0}) {
        // DamageCheck comes from the operator settings and is read by the opener at open time.
        data::OperatorSettings().DamageCheck = check;
        std::vector<int> silentFlags;
        data::CurrentDataRun().Hooks.VerifyDataset =
            [&silentFlags](const std::string&, const std::string&, int silent) {
                silentFlags.push_back(silent);
                return 1;
            };
        TDatasetOpener opener(data::DM());
        EXPECT_EQ(opener.Open("", SlotPath(5)).Step, TOpenStep::NotConnected);
        // With the check on, there is exactly one verification and it is silent (flag 1); with the
        // check off there is none.
        EXPECT_EQ(silentFlags, check == 1 ? std::vector<int>{1} : std::vector<int>{}) << check;
    }
}

}  // namespace
}  // namespace ruvato::datasel::test
