// The creation run's outcomes: results, LinkResult, the texts and their kinds,
// the order of the progress phases, and the file left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export/creation_run.h"
#include "export/tests/export_test_support.h"
#include "link/data_export_error.h"
#include "link/tests/valid_file.h"
#include "link/xml_save_doc.h"
#include "platform/app_settings.h"
#include "platform/registry.h"

namespace ruvato::exportrun::test {
namespace {

namespace fs = std::filesystem;
using platform::MsgKind;
using Entry = platform::RecordingMessageSink::Entry;
using Boxes = std::vector<std::pair<MsgKind, std::string>>;

// An export object whose data part is a single element, or whatever `fault` throws.
class StubExport final : public link::TComDataExport {
  public:
    // The fault, if any, runs at the start of WriteLinkData, before the DATA element is added. A
    // throw therefore stops the export with nothing written to the document.
    StubExport(const link::TExportEnvironment& env, std::function<void()> fault)
        : link::TComDataExport(0, true, "", env), fault_(std::move(fault)) {}
    void WriteLinkData(link::TXmlSaveDoc& doc) override {
        if (fault_) {
            fault_();
        }
        doc.AddElement({}, "DATA");
    }

  private:
    std::function<void()> fault_;
};

class CreationRunTest : public ::testing::Test {
  protected:
    // The test's run, bound while the fixture exists.
    platform::TPlatformRun run_;

    // The registry file must exist before Registry is built on it. The out folder is created so
    // that the default target's folder exists.
    void SetUp() override {
        fs::create_directories(dir_ / "etc");
        WriteBytes(dir_ / "etc" / "registry.ini", "");
        registry_ = std::make_unique<platform::Registry>(dir_ / "etc" / "registry.ini");
        env_.ExePath = (dir_ / "bin" / "ruvato-export").string();
        env_.CommonDataFolder = (dir_ / "common").string();
        env_.HomeDir = "MarloZaimu";
        env_.Registry = registry_.get();
        fs::create_directories(dir_ / "out");
    }

    // An empty target means the default out/link.xml. Each phase the run reports is appended to
    // phases_ so its order can be compared.
    TCreationOutcome Run(std::function<void()> fault, bool calledMode = false,
                         const fs::path& target = {}) {
        StubExport ex(env_, std::move(fault));
        return RunCreation(ex, target.empty() ? Target() : target, calledMode, sink_,
                           [this](TRunPhase p) { phases_.push_back(p); });
    }
    fs::path Target() const { return dir_ / "out" / "link.xml"; }

    std::vector<std::pair<MsgKind, std::string>> Messages() const {
        std::vector<std::pair<MsgKind, std::string>> out;
        for (const Entry& e : sink_.Entries()) {
            out.emplace_back(e.kind, e.text);
        }
        return out;
    }

    TempDir dir_;
    std::unique_ptr<platform::Registry> registry_;
    link::TExportEnvironment env_;
    platform::RecordingMessageSink sink_;
    std::vector<TRunPhase> phases_;
};

// rfind with position 0 checks that the file starts with the XML declaration. Entries proves that
// no other file, such as a temporary one, is left beside it.
TEST_F(CreationRunTest, CreatedFileAndItsMessage) {
    const TCreationOutcome out = Run({});
    EXPECT_EQ(out.Result, kRunCreated);
    EXPECT_EQ(out.LinkResult, kLinkCreated);
    EXPECT_EQ(Messages(), (Boxes{{MsgKind::Information, "中間ファイルが作成されました。\r"}}));
    EXPECT_EQ(phases_,
              (std::vector<TRunPhase>{TRunPhase::Started, TRunPhase::Saving, TRunPhase::Finished}));
    EXPECT_EQ(ReadBytes(Target()).rfind("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n", 0), 0u);
    ruvato::testing::ExpectValidFile(Target());
    EXPECT_EQ(Entries(dir_ / "out"), std::vector<std::string>{"link.xml"});
}

TEST_F(CreationRunTest, CalledModeShowsNoSuccessBox) {
    const TCreationOutcome out = Run({}, true);
    EXPECT_EQ(out.LinkResult, kLinkCreated);
    EXPECT_TRUE(Messages().empty());
}

// Export errors by code: 16 and 6 are information and keep the wizard open; any
// other code is an error followed by the failure text. Nothing is written.
TEST_F(CreationRunTest, ExportErrorsByCode) {
    struct Case {
        std::int32_t code;
        const char* message;
        const char* detail;
        TCreationOutcome expected;
        Boxes shown;
    };
    const Case cases[] = {
        {16,
         "対象の減価償却資産が登録されていません。",
         "",
         {kRunStopped, kLinkCancelled},
         {{MsgKind::Information, "対象の減価償却資産が登録されていません。\r\r"}}},
        {6,
         "金額が範囲を超えています。",
         "資産名:机",
         {kRunStopped, kLinkCancelled},
         {{MsgKind::Information, "金額が範囲を超えています。\r資産名:机\r"}}},
        {7,
         "減価償却資産の取得に失敗しました。",
         "",
         {kRunFailed, kLinkFailed},
         {{MsgKind::Error, "減価償却資産の取得に失敗しました。\r\r"},
          {MsgKind::Error, "中間ファイルの作成に失敗しました。\r"}}},
        {256,
         "業務Prefixが条件に加えられていません。",
         "SetBasicNode(BASICﾉｰﾄﾞを作成)",
         {kRunFailed, kLinkFailed},
         {{MsgKind::Error,
           "業務Prefixが条件に加えられていません。\rSetBasicNode(BASICﾉｰﾄﾞを作成)\r"},
          {MsgKind::Error, "中間ファイルの作成に失敗しました。\r"}}},
    };
    // The sink and the phases are cleared because all cases share one fixture. "previous" is
    // written first so that the later check proves the old file was not replaced.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        sink_.Clear();
        phases_.clear();
        WriteBytes(Target(), "previous");
        const TCreationOutcome out =
            Run([&c] { throw link::EDataExportError(c.message, c.code, c.detail); });
        EXPECT_EQ(out.Result, c.expected.Result);
        EXPECT_EQ(out.LinkResult, c.expected.LinkResult);
        EXPECT_EQ(out.ExportCode, c.code);
        // Only code 16 means there was nothing to export.
        EXPECT_EQ(NothingToExport(out), c.code == 16);
        EXPECT_EQ(Messages(), c.shown);
        EXPECT_EQ(phases_, (std::vector<TRunPhase>{TRunPhase::Started, TRunPhase::Stopped,
                                                   TRunPhase::Finished}));
        EXPECT_EQ(ReadBytes(Target()), "previous");
        EXPECT_EQ(Entries(dir_ / "out"), std::vector<std::string>{"link.xml"});
    }
}

// Any other error: the failure text, then the error's own report.
TEST_F(CreationRunTest, OtherErrorsShowTheFailureTextAndTheReport) {
    // A plain exception gives no Stopped phase, and the out folder stays empty because no file was
    // there before.
    const TCreationOutcome out = Run([] { throw std::runtime_error("connection lost"); });
    EXPECT_EQ(out.Result, kRunFailed);
    EXPECT_EQ(out.LinkResult, kLinkFailed);
    EXPECT_EQ(Messages(), (Boxes{{MsgKind::Error, "中間ファイルの作成に失敗しました。\r"},
                                 {MsgKind::Error, "connection lost"}}));
    EXPECT_EQ(phases_, (std::vector<TRunPhase>{TRunPhase::Started, TRunPhase::Finished}));
    EXPECT_TRUE(Entries(dir_ / "out").empty());
}

// The save itself fails: a target that is a folder.
TEST_F(CreationRunTest, SaveFailureLeavesTheTargetAsItWas) {
    // The target is a folder. Only the first message is compared, so the test holds whatever the
    // second report says.
    fs::create_directories(dir_ / "out" / "link.xml");
    const TCreationOutcome out = Run({});
    EXPECT_EQ(out.LinkResult, kLinkFailed);
    const Boxes shown = Messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], (std::pair<MsgKind, std::string>{MsgKind::Error,
                                                         "中間ファイルの作成に失敗しました。\r"}));
    EXPECT_TRUE(fs::is_directory(dir_ / "out" / "link.xml"));
    EXPECT_EQ(Entries(dir_ / "out"), std::vector<std::string>{"link.xml"});
}

// What the system says of a failed save reaches the user in Japanese, with the file.
TEST_F(CreationRunTest, SystemErrorsOfTheSaveReadJapanese) {
    // A 300-character name is longer than the 255-byte file-name limit of common Linux file
    // systems, so the save fails with "file name too long". The expected text is its Japanese
    // rendering.
    const fs::path target = dir_ / "out" / (std::string(300, 'a') + ".xml");
    const TCreationOutcome out = Run({}, false, target);
    EXPECT_EQ(out.LinkResult, kLinkFailed);
    const Boxes shown = Messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].second,
              "ﾌｧｲﾙ(" + target.string() + ")を保存できません。\rファイル名が長すぎます。");
    EXPECT_TRUE(Entries(dir_ / "out").empty());
}

// What the file may not replace is refused before anything is exported: the
// dataset's database and information file (also through a link), a FIFO, a
// folder. The failure text, then the refusal; what stood there stays.
TEST_F(CreationRunTest, TargetsThatMayNotBeReplacedAreRefusedBeforeTheExport) {
    // The dataset gets a database and an information file under the names the test expects
    // OwnFiles to produce for this folder.
    const fs::path dataset = dir_ / "data" / "0001";
    fs::create_directories(dataset);
    WriteBytes(dataset / "mracc.fdb", "database");
    WriteBytes(dataset / "mracc.ini", "[INFO]");
    // link.xml points at the database, so its refusal names the database path and not the link's
    // own path.
    fs::create_symlink(dataset / "mracc.fdb", dir_ / "out" / "link.xml");
    ASSERT_EQ(::mkfifo((dir_ / "out" / "fifo.xml").c_str(), 0600), 0);
    fs::create_directories(dir_ / "out" / "folder.xml");
    const std::string own = "中間ﾌｧｲﾙにﾃﾞｰﾀﾍﾞｰｽや設定のﾌｧｲﾙ(";
    const std::string special = "中間ﾌｧｲﾙにﾌｫﾙﾀﾞや特殊なﾌｧｲﾙ(";
    struct Case {
        fs::path target;
        std::string shown;
    };
    const Case cases[] = {
        {dataset / "mracc.fdb", own + (dataset / "mracc.fdb").string()},
        {dataset / "mracc.ini", own + (dataset / "mracc.ini").string()},
        {dir_ / "out" / "link.xml", own + (dataset / "mracc.fdb").string()},
        {dir_ / "out" / "fifo.xml", special + (dir_ / "out" / "fifo.xml").string()},
        {dir_ / "out" / "folder.xml", special + (dir_ / "out" / "folder.xml").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        sink_.Clear();
        bool exported = false;
        StubExport ex(env_, [&exported] { exported = true; });
        // DatabasePath ties the run to this dataset folder. The own-file refusals expected below
        // depend on the run checking against this folder's files.
        ex.DatabasePath = dataset.string();
        const TCreationOutcome out = RunCreation(ex, c.target, false, sink_);
        EXPECT_EQ(out.Result, kRunFailed);
        EXPECT_EQ(out.LinkResult, kLinkFailed);
        // exported stays false only when the run refuses before WriteLinkData, which is where the
        // stub's fault would set it.
        EXPECT_FALSE(exported);
        EXPECT_EQ(Messages(), (Boxes{{MsgKind::Error, "中間ファイルの作成に失敗しました。\r"},
                                     {MsgKind::Error, c.shown + ")は指定できません。\r"}}));
    }
    // After all five refusals, every file, link, FIFO and folder is as it was before the run.
    EXPECT_EQ(ReadBytes(dataset / "mracc.fdb"), "database");
    EXPECT_EQ(ReadBytes(dataset / "mracc.ini"), "[INFO]");
    EXPECT_TRUE(fs::is_symlink(dir_ / "out" / "link.xml"));
    EXPECT_EQ(fs::status(dir_ / "out" / "fifo.xml").type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_empty(dir_ / "out" / "folder.xml"));
    EXPECT_EQ(Entries(dir_ / "out"),
              (std::vector<std::string>{"fifo.xml", "folder.xml", "link.xml"}));
}

TEST(ResolveExportFileTest, RelativePathsGoUnderTheDocumentsFolder) {
    struct Case {
        const char* file;
        const char* expected;
    };
    for (const Case& c : {Case{"link.xml", "/home/u/Documents/link.xml"},
                          Case{"sub/link.xml", "/home/u/Documents/sub/link.xml"},
                          Case{"./a/../link.xml", "/home/u/Documents/link.xml"},
                          Case{"/data/out/link.xml", "/data/out/link.xml"}}) {
        // Relative names are joined under the documents folder and normalised, so
        // "./a/../link.xml" becomes the documents folder's link.xml. Absolute paths are kept as
        // given.
        EXPECT_EQ(ResolveExportFile(c.file, "/home/u/Documents"), fs::path(c.expected)) << c.file;
    }
}

}  // namespace
}  // namespace ruvato::exportrun::test
