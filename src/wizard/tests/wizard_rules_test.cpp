// The wizard's rules without a window (the edition table, the file checks,
// the summary sections), the choose-and-open loop of the dataset page and the
// page container.
#include "platform/app_settings.h"
#include "wizard/tests/wizard_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace ruvato::wizard::test {
namespace {

// For each catalogue entry the expected list is its non-empty page names. PagesOf(false) must give
// that list, and PagesOf(true) the same list with "page4" taken out.
TEST(WizardRules, PagesPerCodeMatchTheCatalogue) {
    for (const link::TProductEntry& entry : link::ProductCatalogue()) {
        std::vector<std::string> expected;
        for (std::string_view p : entry.Pages) {
            if (!p.empty())
                expected.emplace_back(p);
        }
        const TEdition& edition = EditionFor(entry.Code);
        EXPECT_EQ(edition.Code, entry.Code);
        EXPECT_EQ(Names(edition.PagesOf(false)), expected) << entry.Code;
        // std::erase drops every "page4" entry, which turns the stand-alone list into the expected
        // called list.
        std::erase(expected, "page4");
        EXPECT_EQ(Names(edition.PagesOf(true)), expected) << entry.Code;
    }
    // Every edition is a code of the catalogue; a code outside it gets the
    // common pages and none of the editions' rules.
    for (const TEdition& edition : Editions())
        EXPECT_NE(link::FindProduct(edition.Code), nullptr) << edition.Code;
    // "XX" serves as a code that FindProduct cannot find. EditionFor still returns an edition: the
    // five common pages, a Free period and all three flags off.
    const TEdition& outside = EditionFor("XX");
    EXPECT_EQ(Names(outside.PagesOf(false)), (Lines{"page1", "page2", "page3", "page4", "page5"}));
    EXPECT_EQ(outside.Period, PeriodRule::Free);
    EXPECT_FALSE(outside.IndividualsOnly || outside.ConsumptionTax || outside.EquityStatement);
}

// The lines are joined with '\r' and DataVerMajor comes last. Kind 1 adds DataType=-13 and kind 2
// adds DataType=2, both followed by CodeType=0. Kind 0 adds no DataType or CodeType line.
TEST(WizardRules, SelectionParametersPerKind) {
    EXPECT_EQ(SelectionParameters(1, "16"),
              "SyoriType=3\rJyokenSet=1\rDataType=-13\rCodeType=0\rDataVerMajor=16");
    EXPECT_EQ(SelectionParameters(2, "16"),
              "SyoriType=3\rJyokenSet=1\rDataType=2\rCodeType=0\rDataVerMajor=16");
    EXPECT_EQ(SelectionParameters(0, "16"), "SyoriType=3\rJyokenSet=1\rDataVerMajor=16");
    // A value cannot add lines of its own.
    EXPECT_EQ(SelectionParameters(0, "16\rFormStyle=0"),
              "SyoriType=3\rJyokenSet=1\rDataVerMajor=16FormStyle=0");
}

// CheckFilePage gets the documents folder and "/" as the system root. It returns nullopt when the
// page may be left, else the warning text. Empty text and names ending in a slash get the no-file
// text. A file directly under the root gets the system-drive text, also when it is reached through
// "..".
TEST(WizardRules, FilePageChecks) {
    const platform::TPlatformRun run;
    struct Case {
        const char* text;
        const char* expected;  // nullptr: passes
    };
    // Both texts are built before the table so that the char pointers stored in it stay valid
    // through the loop.
    const std::string noFile(kNoFileText);
    const std::string root = SystemDriveText("/");
    const Case cases[] = {
        {"", noFile.c_str()},
        {"/home/user/out/", noFile.c_str()},
        {"sub/", noFile.c_str()},
        {"/link.xml", root.c_str()},
        {"/tmp/../link.xml", root.c_str()},
        {"/tmp/link.xml", nullptr},
        {"link.xml", nullptr},
        {"sub/link.xml", nullptr},
    };
    for (const Case& c : cases) {
        // value_or("(passed)") makes a case that passes wrongly show up as a readable mismatch
        // instead of a comparison with a null pointer.
        const auto got = CheckFilePage(c.text, "/home/user/Documents", "/");
        if (c.expected == nullptr)
            EXPECT_FALSE(got.has_value()) << c.text;
        else
            EXPECT_EQ(got.value_or("(passed)"), c.expected) << c.text;
    }
    // Before Windows 6 the root is accepted.
    EXPECT_FALSE(CheckFilePage("/link.xml", "/home/user/Documents", "/", 5).has_value());
    // The system-drive warning puts the root in brackets and has two lines, each ending in '\r'.
    EXPECT_EQ(SystemDriveText("/"),
              "ｼｽﾃﾑﾄﾞﾗｲﾌﾞ(/)直下にﾌｧｲﾙは指定できません。\r"
              "別のﾄﾞﾗｲﾌﾞまたはﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。\r");
}

// The file page refuses what the file may not replace: the chosen dataset's
// database and information file (by any name), a folder, a FIFO.
TEST(WizardRules, FilePageRefusesOwnFilesAndWhatIsNoRegularFile) {
    const platform::TPlatformRun run;
    // The process id keeps this folder apart from other runs going on at the same time. remove_all
    // first clears anything left under the same name.
    const fs::path dir =
        fs::temp_directory_path() / ("wizard-file-page-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // The layout has dataset folder 0001 holding the database and the ini file, a folder and a
    // FIFO named like .xml files, and link.xml as a symlink to the database. The symlink case
    // shows that the target, not the typed name, is checked.
    fs::create_directories(dir / "0001");
    fs::create_directories(dir / "folder.xml");
    std::ofstream(dir / "0001" / "mracc.fdb") << "database";
    std::ofstream(dir / "0001" / "mracc.ini") << "[INFO]";
    fs::create_symlink(dir / "0001" / "mracc.fdb", dir / "link.xml");
    // mkfifo returns 0 on success; without the FIFO the fifo.xml case would mean nothing, so the
    // test stops.
    ASSERT_EQ(::mkfifo((dir / "fifo.xml").c_str(), 0600), 0);
    // DatasetFolder is a shared setting. It points at 0001 only for this test and is put back at
    // the end so later tests see the old value.
    const std::string saved = platform::AppSettings().DatasetFolder;
    platform::AppSettings().DatasetFolder = (dir / "0001").string();
    // The own-file refusal names the resolved file: typing link.xml yields the path of mracc.fdb.
    auto own = [](const fs::path& file) {
        return "中間ﾌｧｲﾙにﾃﾞｰﾀﾍﾞｰｽや設定のﾌｧｲﾙ(" + file.string() +
               ")は指定できません。\r別のﾌｧｲﾙを指定してから[次へ]をｸﾘｯｸしてください。\r";
    };
    // The folder or special-file refusal names the typed path itself.
    auto special = [](const fs::path& file) {
        return "中間ﾌｧｲﾙにﾌｫﾙﾀﾞや特殊なﾌｧｲﾙ(" + file.string() +
               ")は指定できません。\r別のﾌｧｲﾙを指定してから[次へ]をｸﾘｯｸしてください。\r";
    };
    struct Case {
        std::string text;
        std::string expected;  // empty: passes
    };
    // Relative names resolve against dir/Documents, which is never created. "../0001/mracc.fdb"
    // therefore reaches the dataset's database. "../new.xml" becomes dir/new.xml, which does not
    // exist, so it passes.
    const Case cases[] = {
        {(dir / "0001" / "mracc.fdb").string(), own(dir / "0001" / "mracc.fdb")},
        {(dir / "0001" / "mracc.ini").string(), own(dir / "0001" / "mracc.ini")},
        {(dir / "link.xml").string(), own(dir / "0001" / "mracc.fdb")},
        {"../0001/mracc.fdb", own(dir / "0001" / "mracc.fdb")},
        {(dir / "folder.xml").string(), special(dir / "folder.xml")},
        {(dir / "fifo.xml").string(), special(dir / "fifo.xml")},
        {(dir / "new.xml").string(), ""},
        {"../new.xml", ""},
    };
    for (const Case& c : cases) {
        const auto got = CheckFilePage(c.text, (dir / "Documents").string(), "/");
        // Passing cases must return nullopt; value_or("") maps that to the empty expected text.
        EXPECT_EQ(got.value_or(""), c.expected) << c.text;
    }
    platform::AppSettings().DatasetFolder = saved;
    fs::remove_all(dir);
}

// ".xml" goes to a name without an extension, as in the save dialog; a folder
// keeps its name so that the checks refuse it.
TEST(WizardRules, NamesWithoutAnExtensionGetXml) {
    // dir is the base for relative names, so "sub" is found as an existing folder under it.
    const fs::path dir =
        fs::temp_directory_path() / ("wizard-xml-name-" + std::to_string(::getpid()));
    fs::create_directories(dir / "sub");
    // Only a name with no extension at all gets ".xml". A trailing dot counts as an extension, and
    // a leading-dot name like ".hidden" does not. An existing folder, with or without a slash, and
    // empty text are returned unchanged, and a non-ASCII name works the same way.
    const std::pair<const char*, const char*> cases[] = {
        {"report", "report.xml"},
        {"sub/report", "sub/report.xml"},
        {"report.txt", "report.txt"},
        {"report.", "report."},
        {".hidden", ".hidden.xml"},
        {"sub", "sub"},
        {"sub/", "sub/"},
        {"", ""},
        {"/tmp/レポート", "/tmp/レポート.xml"},
    };
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ(WithXmlExtension(typed, dir.string()), expected) << typed;
    fs::remove_all(dir);
}

// A relative name is joined to the documents folder and ".." is folded. "../out/link.xml" from
// /home/u/Documents becomes /home/u/out/link.xml. An absolute name comes back as given.
TEST(WizardRules, RelativePathsResolveAgainstTheDocumentsFolder) {
    EXPECT_EQ(ResolveFile("link.xml", "/home/u/Documents"), "/home/u/Documents/link.xml");
    EXPECT_EQ(ResolveFile("sub/link.xml", "/home/u/Documents"), "/home/u/Documents/sub/link.xml");
    EXPECT_EQ(ResolveFile("../out/link.xml", "/home/u/Documents"), "/home/u/out/link.xml");
    EXPECT_EQ(ResolveFile("/srv/link.xml", "/home/u/Documents"), "/srv/link.xml");
}

// With the corporate info from Company, four rows come out in order: data kind, company name,
// fiscal year with 期 appended, and the period as FormatPeriod writes it from KISHU and KIMATU.
TEST(WizardRules, DatasetInfoRows) {
    data::TACCINF info = Company("株式会社ルヴァト商事", 12);
    auto rows = DatasetInfoRows(info);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], std::make_pair(std::string("データ区分"), std::string("法人")));
    EXPECT_EQ(rows[1], std::make_pair(std::string("会社名"), std::string("株式会社ルヴァト商事")));
    EXPECT_EQ(rows[2], std::make_pair(std::string("会計年度"), std::string("12期")));
    EXPECT_EQ(rows[3].first, "会計期間");
    EXPECT_EQ(rows[3].second, util::FormatPeriod(info.KISHU, info.KIMATU));
    // With DATATYPE 2 the first row joins the data-type and code-type names with "／", and the
    // second row's heading becomes データ名.
    info.DATATYPE = 2;
    info.DataTypeName = "個人";
    info.CodeTypeName = "不動産";
    rows = DatasetInfoRows(info);
    EXPECT_EQ(rows[0].second, "個人／不動産");
    EXPECT_EQ(rows[1].first, "データ名");
}

// The headings after the source section differ per code in whether the data-kind, calculation and
// restrictions sections appear. The file section appears in every case listed.
TEST(WizardRules, SummarySectionsPerEdition) {
    struct Case {
        const char* code;
        Lines headings;  // the section headings after 【連動元情報】
    };
    const Case cases[] = {
        {"GC_G", {"【中間ファイル】"}},
        {"HJ", {"【計算条件】", "【中間ファイル】", "【制約事項】"}},
        {"SY", {"【データ区分】", "【計算条件】", "【中間ファイル】", "【制約事項】"}},
        {"ST", {"【データ区分】", "【計算条件】", "【中間ファイル】"}},
        {"UG_G", {"【計算条件】", "【中間ファイル】"}},
        {"ST_G", {"【中間ファイル】"}},
    };
    const fs::path dir =
        fs::temp_directory_path() / ("ruvato-wizard-sections-" + std::to_string(::getpid()));
    fs::create_directories(dir / "etc");
    // The registry file is written with one newline so that it exists before Registry is built on
    // its path.
    std::ofstream(dir / "etc" / "registry.ini").put('\n');
    platform::Registry registry(dir / "etc" / "registry.ini");
    link::TExportEnvironment env;
    env.ExePath = (dir / "bin" / "ruvato-rendo").string();
    env.CommonDataFolder = (dir / "common").string();
    env.HomeDir = "MarloZaimu";
    env.Registry = &registry;
    for (const Case& c : cases) {
        // A fresh StubExport per case keeps one code's settings from carrying over to the next.
        StubExport ex(false, "link.xml", env);
        ex.ProductCode = c.code;
        ex.IncomeKind = 1;
        ex.ExportFile = "link.xml";
        const TSummaryConditions conditions;
        Lines headings;
        // The summary is built stand-alone (false) with "/docs" as the documents folder.
        for (const std::string& line :
             BuildSummaryLines(EditionFor(c.code), ex, false, "/docs", &conditions)) {
            // Every line that starts with "【", except the source heading, counts as a section
            // heading.
            if (line.starts_with("【") && line != "【連動元情報】")
                headings.push_back(line);
        }
        EXPECT_EQ(headings, c.headings) << c.code;
    }
    fs::remove_all(dir);
}

// --- the choose-and-open loop

class HandOffTest : public WizardTest {
  protected:
    // Every selection asks for data version 16.0.0 or later, so the 15.x datasets below are
    // refused.
    bool Select() { return handOff_.SelectDataset(true, "params", "16.0.0"); }
    // Each confirmation box has its lines recorded, and confirmAnswers_ answers in order. Once the
    // queue is empty every box is answered false and nothing is popped.
    TDatasetHandOff handOff_{steps_, [this](const widgets::TMessage2InfoRec& info) {
                                 std::vector<std::string> lines;
                                 for (const auto& l : info.lines)
                                     lines.push_back(l.text);
                                 confirms_.push_back(lines);
                                 const bool a = !confirmAnswers_.empty() && confirmAnswers_.front();
                                 if (!confirmAnswers_.empty())
                                     confirmAnswers_.pop_front();
                                 return a;
                             }};
};

// An empty choice stands for cancelling the selection. With no earlier dataset, Select returns
// false and no dataset step runs.
TEST_F(HandOffTest, CancelBeforeAnyDatasetLeavesNone) {
    steps_.choices.push_back("");
    EXPECT_FALSE(Select());
    EXPECT_TRUE(platform::AppSettings().DatasetFolder.empty());
    EXPECT_FALSE(handOff_.Connected());
    EXPECT_TRUE(steps_.log.empty());
}

// The second Select cancels. The hand-off first leaves the open dataset (disconnect, cloud send,
// store) and then connects it again, so Select still returns true.
TEST_F(HandOffTest, CancelAfterADatasetReopensThePrevious) {
    steps_.choices = {"/data/0001", ""};
    ASSERT_TRUE(Select());
    // The log is cleared so that only the second Select's steps are checked.
    steps_.log.clear();
    EXPECT_TRUE(Select());
    EXPECT_EQ(platform::AppSettings().DatasetFolder, "/data/0001");
    EXPECT_TRUE(handOff_.Connected());
    // The open dataset was left first (released, sent, stored), then opened again.
    ASSERT_GE(steps_.log.size(), 3u);
    EXPECT_EQ(steps_.log[0], "disconnect /data/0001");
    EXPECT_EQ(steps_.log[1], "cloud send");
    EXPECT_EQ(steps_.log[2], "store");
    EXPECT_EQ(steps_.log.back(), "connect /data/0001");
}

// Each case breaks one property of the fake dataset so that exactly one check refuses. Every
// refusal ends with the choose-again line, and answering false ends the loop with nothing
// connected.
TEST_F(HandOffTest, RefusalsOfferToChooseAgain) {
    struct Case {
        std::function<void(FakeDataset&)> make;
        std::vector<std::string> lines;
    };
    const std::string again = kChooseAgainLine;
    const std::vector<Case> cases = {
        {[](FakeDataset& d) { d.version = "15.9.9"; },
         {"このプログラムで処理できるデータバージョンに達していません。",
          "データバージョン:16.0.0以降のデータを選択して下さい。", again}},
        {[](FakeDataset& d) { d.password = false; },
         {"このデータに設定されている「パスワード」と一致しませんでした。", again}},
        {[](FakeDataset& d) { d.facility = false; }, {"このデータを扱う権限がありません。", again}},
        {[](FakeDataset& d) { d.branches = false; },
         {"このデータを扱う権限が不足しています。（支店毎の処理権限をすべて有していない）", again}},
        {[](FakeDataset& d) { d.connectable = false; }, {"データの接続に失敗しました。", again}},
    };
    for (const Case& c : cases) {
        FakeDataset bad;
        bad.info = Company("不可", 1);
        c.make(bad);
        steps_.datasets["/data/bad"] = bad;
        steps_.choices = {"/data/bad"};
        confirms_.clear();
        confirmAnswers_ = {false};
        EXPECT_FALSE(Select());
        ASSERT_EQ(confirms_.size(), 1u);
        EXPECT_EQ(confirms_[0], c.lines);
        EXPECT_FALSE(steps_.IsConnected());
        EXPECT_FALSE(handOff_.Connected());
    }
}

// Answering true to the version refusal starts a second selection, so selections is 2. That
// selection takes /data/0001, which becomes both the dataset folder and PreviousFolder.
TEST_F(HandOffTest, OkOnARefusalOpensTheSelectionAgain) {
    FakeDataset old;
    old.version = "15.0.0";
    old.info = Company("旧", 1);
    steps_.datasets["/data/old"] = old;
    steps_.choices = {"/data/old", "/data/0001"};
    confirmAnswers_ = {true};
    EXPECT_TRUE(Select());
    EXPECT_EQ(steps_.selections, 2);
    EXPECT_EQ(platform::AppSettings().DatasetFolder, "/data/0001");
    EXPECT_EQ(handOff_.PreviousFolder(), "/data/0001");
    EXPECT_EQ(steps_.Company().SHOUGOU, "株式会社ルヴァト商事");
}

// When entering shared use fails, the loop opens the dialog again. The second choice cancels, so
// no folder is set and nothing stays connected.
TEST_F(HandOffTest, FailedSharedEntryFallsBackToTheDialog) {
    FakeDataset shared;
    shared.enterShared = false;
    steps_.datasets["/data/shared"] = shared;
    steps_.choices = {"/data/shared", ""};
    EXPECT_FALSE(Select());
    EXPECT_EQ(steps_.selections, 2);
    EXPECT_TRUE(platform::AppSettings().DatasetFolder.empty());
    EXPECT_FALSE(steps_.IsConnected());
}

// A page that counts what the wizard asks and tells it.
class CountingPage final : public TWizardPage {
  public:
    explicit CountingPage(PageId id) : TWizardPage(id) {}
    void InitializePage() override { ++initialized; }
    void PageShown() override { ++shown; }
    bool ValidatePage() override {
        ++validated;
        return allow;
    }
    int initialized = 0;
    int shown = 0;
    int validated = 0;
    bool allow = true;
};

// Trace: the first click validates page a, but the handler refuses. The second click is refused by
// a itself, so asked stays 1. The third and fourth clicks reach page5. The fifth is the final
// click, which makes asked 4 and a->validated 3.
TEST(TxWizardTest, NextAsksBackNeverDoes) {
    TxWizard w;
    QPushButton next, back;
    w.SetNextButton(&next);
    w.SetBackButton(&back);
    auto* a = new CountingPage(PageId::Introduction);
    auto* b = new CountingPage(PageId::Dataset);
    auto* c = new CountingPage(PageId::Summary);
    for (CountingPage* page : {a, b, c})
        w.AddPage(page);
    int asked = 0;
    bool allow = false;
    std::vector<bool> finals;
    // The first bool is unused here. allowChange takes the local allow, which starts false, so the
    // first click stays on page1.
    w.OnNextClicking = [&](bool, bool& allowChange) {
        ++asked;
        allowChange = allow;
    };
    w.OnNextClick = [&](bool f) { finals.push_back(f); };
    next.click();
    EXPECT_EQ(w.CurrentPageName(), QStringLiteral("page1"));
    EXPECT_TRUE(finals.empty());
    a->allow = false;
    allow = true;
    next.click();  // the page refuses: the handler is not asked
    EXPECT_EQ(w.CurrentPage(), a);
    EXPECT_EQ(asked, 1);
    a->allow = true;
    next.click();
    next.click();
    EXPECT_EQ(w.CurrentPageName(), QStringLiteral("page5"));
    EXPECT_EQ(next.text(), w.NextButtonFinCap);
    EXPECT_EQ(b->initialized, 1);
    EXPECT_EQ(c->initialized, 1);
    next.click();
    // OnNextClick ran only for the three clicks the handler allowed, and the last one got true
    // because it was made on the final page.
    EXPECT_EQ(finals, (std::vector<bool>{false, false, true}));
    // Going back neither asks the handler nor validates: asked stays 4 and c->validated stays 1.
    back.click();
    back.click();
    EXPECT_EQ(w.CurrentPage(), a);
    EXPECT_EQ(next.text(), w.NextButtonCap);
    EXPECT_FALSE(back.isVisibleTo(&w));
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(a->validated, 3);
    EXPECT_EQ(c->validated, 1);
    // Back shows the page again without preparing it anew.
    EXPECT_EQ(b->initialized, 1);
    EXPECT_EQ(b->shown, 2);
    // A second RemovePage for the same id returns false because the page is already gone.
    EXPECT_TRUE(w.RemovePage(PageId::Dataset));
    EXPECT_FALSE(w.RemovePage(PageId::Dataset));
    EXPECT_EQ(Names(w.PageIds()), (Lines{"page1", "page5"}));
}

}  // namespace
}  // namespace ruvato::wizard::test
