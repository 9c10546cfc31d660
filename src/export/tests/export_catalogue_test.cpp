// ruvato-export --list and --all end to end: a demo machine whose catalogue holds
// datasets the data selection offers, one of another data kind, one that needs an
// update, one whose folder is gone and one whose database is damaged.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "export/tests/export_test_support.h"
#include "link/tests/valid_file.h"

namespace ruvato::exportrun::test {
namespace {

namespace fs = std::filesystem;

// Printed after each file that is written; the --all test expects it straight after each of the
// first two progress lines.
constexpr const char* kCreated = "[情報] 中間ファイルが作成されました。\n";
constexpr const char* kWrongOperator =
    "[エラー] コードまたはパスワードが違います。\n正しいコードまたはパスワードを入力して下さい。\n";
// Expected twice in the --all run: once for the slot whose folder is removed and once for the slot
// whose database is overwritten.
constexpr const char* kConnectFailed = "[エラー] データの接続に失敗しました。\n";

// Builds one [dataset:N] section. nendo is slot + 4, so slot 1 gets year 5, as the JSON line for
// 2001 expects. extra goes in verbatim and must end with a newline; the closing "\n" leaves a
// blank line between sections.
std::string Dataset(int slot, const std::string& code, const std::string& name,
                    const std::string& extra) {
    return "[dataset:" + std::to_string(slot) + "]\nname = " + name + "\ncompany = 株式会社" +
           name + "\ncode = " + code + "\nnendo = " + std::to_string(slot + 4) +
           "\nperiod = 2024/04/01 - 2025/03/31\n" + extra + "\n";
}

// Six slots in order. Slot 3 is 個人 with codetype 2, listed as 個人(不動産) with a differing data kind.
// Slot 5 is dataset_v11 and has no assets, so it needs an update. Slots 4 and 6 are only broken
// later, in SetUp.
std::string CatalogueDescription() {
    const std::string assets =
        "asset.01 = 1 | 1 | 1560 | 机 | 2020/01/01 | 8 | 100000\n"
        "asset.02 = 2 | 2 | 1540 | 旋盤 | 2021/06/01 | 10 | 2000000\n";
    return SystemSection() + Dataset(1, "2001", "一番商事", "kind = 法人\n" + assets) +
           Dataset(2, "2002", "二番会", "kind = 医療法人\n" + assets) +
           Dataset(3, "3001", "三番商店", "kind = 個人\ncodetype = 2\n" + assets) +
           Dataset(4, "2004", "消えた会社", "kind = 法人\n" + assets) +
           Dataset(5, "2005", "古い会社", "kind = 法人\nvariant = dataset_v11\n") +
           Dataset(6, "2006", "壊れた会社", "kind = 法人\n" + assets);
}

bool Contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

// getline drops the final newline, so text that ends in '\n' yields no empty last element: a
// header and six rows count 7.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class ExportCatalogueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // DemoMachine needs dir_'s path, so it is held in an optional and built here once dir_
        // exists.
        machine_.emplace(dir_.path(), CatalogueDescription());
        // folders_[i] holds slot i + 1: folders_[3] is 2004 and folders_[5] is 2006.
        for (int slot = 1; slot <= 6; ++slot)
            folders_.push_back(machine_->Dataset(slot));
        // The folder of 2004 is gone, the database of 2006 is no database.
        fs::remove_all(folders_[3]);
        // 64 KiB of 'x' keep the folder and the file in place, but the file is no database, so
        // connecting fails.
        WriteBytes(folders_[5] / "mracc.fdb", std::string(65536, 'x'));
        WriteBytes(dir_ / "right", "test10\n");
        // Differs from "right" in one character, so only the password is wrong.
        WriteBytes(dir_ / "wrong", "test11\n");
        fs::create_directories(outDir_);
    }
    // The default /dev/null gives the program a standard input that is no terminal, so no prompt
    // can be answered.
    ProgramRun Run(const std::vector<std::string>& args, const fs::path& input = "/dev/null") {
        return machine_->Export(args, input);
    }
    // --list with the operator's password typed on a terminal after the prompt;
    // the password is not echoed.
    ProgramRun ListOnTheTerminal() {
        // O_NOCTTY keeps the test process from taking the new terminal as its controlling
        // terminal. The slave path becomes the program's input.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master, 0);
        EXPECT_EQ(::grantpt(master), 0);
        EXPECT_EQ(::unlockpt(master), 0);
        const std::string slave = ::ptsname(master);
        const fs::path errFile = machine_->ErrorFile();
        // Removed first so the typist cannot match a prompt left by an earlier run.
        fs::remove(errFile);
        std::thread typist([master, errFile] {
            // Polls for the prompt with its trailing blank for at most 2000 × 10 ms = 20 s, then
            // types whether or not the prompt appeared.
            for (int i = 0; i < 2000 && !Contains(ReadBytes(errFile), "入力して下さい。 "); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const std::string typed = "test10\n";
            EXPECT_EQ(::write(master, typed.data(), typed.size()),
                      static_cast<ssize_t>(typed.size()));
        });
        // Run blocks until the program exits, and that needs the typed line, so the typing happens
        // on the other thread. It is joined afterwards.
        ProgramRun run = Run({"--list", "--operator", "10"}, slave);
        typist.join();
        std::string shown(4096, '\0');
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        const ssize_t n = ::read(master, shown.data(), shown.size());
        shown.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        EXPECT_FALSE(Contains(shown, "test10")) << shown;
        ::close(master);
        return run;
    }
    std::vector<std::string> All(const char* passwordFile) const {
        return {"--all",
                "--out-dir",
                outDir_.string(),
                "--operator",
                "10",
                "--password-file",
                (dir_ / passwordFile).string()};
    }

    TempDir dir_;
    std::optional<DemoMachine> machine_;
    std::vector<fs::path> folders_;
    // Initialised from dir_, which is declared earlier and so is constructed first.
    fs::path outDir_ = dir_ / "out";
};

// --list as a table (the password typed on the terminal) and as JSON (the
// password from a file): every named slot of the operator's group, with whether
// the data selection offers it for this edition and why not.
TEST_F(ExportCatalogueTest, ListShowsTheCatalogueAndWhatIsLinked) {
    const std::vector<std::string> logon = {"--operator", "10", "--password-file",
                                            (dir_ / "right").string()};
    ProgramRun run = ListOnTheTerminal();
    ASSERT_EQ(run.status, 0) << run.err;
    // The prompt is the whole of standard error, with no newline after it.
    EXPECT_EQ(run.err, "ログインのパスワードを入力して下さい。 ");
    const std::vector<std::string> table = Lines(run.out);
    // A header plus one row for each of the six slots. The gone folder and the damaged database
    // are still listed.
    ASSERT_EQ(table.size(), 7U) << run.out;
    EXPECT_EQ(table[0].rfind("コード  データ名", 0), 0U) << table[0];
    struct Row {
        std::string code, kind, linked;
    };
    // Rows are in slot order, which is how line i + 1 and folders_[i] are paired. 2004 and 2006
    // still show ○: the listing does not open them.
    const Row rows[] = {{"2001", "法人", "○"},
                        {"2002", "医療法人", "○"},
                        {"3001", "個人(不動産)", "データ区分が異なる"},
                        {"2004", "法人", "○"},
                        {"2005", "法人", "データの更新が必要"},
                        {"2006", "法人", "○"}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const std::string& line = table[i + 1];
        EXPECT_EQ(line.rfind(rows[i].code + "  ", 0), 0U) << line;
        EXPECT_TRUE(Contains(line, "  " + rows[i].kind + "  ")) << line;
        EXPECT_TRUE(Contains(line, "  " + rows[i].linked + "  ")) << line;
        EXPECT_TRUE(Contains(line, "  " + folders_[i].string())) << line;
    }

    std::vector<std::string> args = {"--list", "--json"};
    args.insert(args.end(), logon.begin(), logon.end());
    run = Run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> json = Lines(run.out);
    // Eight lines: json[1] to json[6] carry the slots in order, so json[5] is 2005.
    ASSERT_EQ(json.size(), 8U) << run.out;
    // The period's " - " from the description comes back as "～", and year 5 comes from nendo =
    // slot + 4.
    EXPECT_EQ(json[1],
              "  {\"code\": \"2001\", \"name\": \"一番商事\", \"kind\": \"法人\", "
              "\"data_type\": 1, \"code_type\": 1, \"year\": 5, \"period\": "
              "\"2024/04/01 ～ 2025/03/31\", \"version\": \"24版\", \"status\": \"－\", "
              "\"status_code\": 0, \"linked\": true, \"not_linked_because\": \"\", "
              "\"folder\": \"" +
                  folders_[0].string() + "\"},");
    EXPECT_TRUE(Contains(json[5],
                         "\"linked\": false, \"not_linked_because\": "
                         "\"データの更新が必要\""))
        << json[5];
}

// --all: a wrong password exports nothing; then every offered dataset is written
// under its code, byte for byte as --out-dir writes its folder, with the same
// progress lines; the folder that is gone and the damaged database fail in their
// own lines, the rest is exported, and the status is 2.
TEST_F(ExportCatalogueTest, AllExportsEveryOfferedDatasetByItsCode) {
    // A failed logon yields status 2 and leaves the output folder empty.
    ProgramRun run = Run(All("wrong"));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, std::string(kWrongOperator) +
                           "ruvato-export: the operator was not logged on; nothing exported\n");
    EXPECT_TRUE(Entries(outDir_).empty());

    run = Run(All("right"));
    // Still 2 with the right password, because two of the offered datasets fail.
    EXPECT_EQ(run.status, 2) << run.err;
    const std::vector<std::string> err = Lines(run.err);
    // Only slots 1, 2, 4 and 6 are offered (3 and 5 are not linked), so the counter runs 1/4 to
    // 4/4, and each file is named by its code.
    const std::string progress[] = {
        "[1/4] " + folders_[0].string() + " -> " + (outDir_ / "2001.xml").string(),
        "[2/4] " + folders_[1].string() + " -> " + (outDir_ / "2002.xml").string(),
        "[3/4] " + folders_[3].string() + " -> " + (outDir_ / "2004.xml").string(),
        "[4/4] " + folders_[5].string() + " -> " + (outDir_ / "2006.xml").string()};
    for (const std::string& line : progress)
        EXPECT_TRUE(Contains(run.err, line + "\n")) << run.err;
    EXPECT_TRUE(Contains(run.err, progress[0] + "\n" + kCreated + progress[1] + "\n" + kCreated +
                                      progress[2] + "\n"))
        << run.err;
    // The failure of 2004 must lie between its own progress line and that of 2006. The failure of
    // 2006 comes after its line.
    const std::size_t gone = run.err.find(progress[2]);
    const std::size_t damaged = run.err.find(progress[3]);
    ASSERT_NE(damaged, std::string::npos);
    EXPECT_TRUE(Contains(run.err.substr(gone, damaged - gone), kConnectFailed)) << run.err;
    EXPECT_TRUE(Contains(run.err.substr(damaged), kConnectFailed)) << run.err;
    // Only the two datasets that opened leave a file.
    EXPECT_EQ(Entries(outDir_), (std::vector<std::string>{"2001.xml", "2002.xml"}));

    // The same datasets by folder.
    const fs::path byFolder = dir_ / "by-folder";
    fs::create_directories(byFolder);
    // The folder run names files by slot (0001, 0002). Equal bytes show that --all writes the same
    // content under the code.
    run = Run({"--out-dir", byFolder.string(), folders_[0].string(), folders_[1].string()});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const auto& [code, slot] : {std::pair{"2001", "0001"}, std::pair{"2002", "0002"}}) {
        const fs::path file = outDir_ / (std::string(code) + ".xml");
        EXPECT_EQ(ReadBytes(file), ReadBytes(byFolder / (std::string(slot) + ".xml"))) << code;
        ruvato::testing::ExpectValidFile(file);
    }
}

// Command lines that do not make a catalogue command: refused before anything
// starts.
TEST(ExportCatalogueCommand, RefusedCommandLines) {
    const TempDir dir;
    WriteBytes(dir / "pw", "test10\n");
    const std::string pw = (dir / "pw").string();
    const std::string out = dir.path().string();
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // Each case is refused for one reason, matched as a part of standard error. "--all needs"
    // covers --out given together with --all.
    const Case cases[] = {
        {{"--list", "--password-file", pw}, "--list and --all need --operator CODE"},
        {{"--all", "--operator", "10", "--password-file", pw}, "--all needs --out-dir DIR"},
        {{"--all", "--out", "x.xml", "--out-dir", out, "--operator", "10"}, "--all needs"},
        {{"--list", "--all", "--out-dir", out, "--operator", "10"}, "give either --list or --all"},
        {{"--json", "--operator", "10"}, "give either --list or --all"},
        {{"--all", "--json", "--out-dir", out, "--operator", "10"}, "--json goes with --list"},
        {{"--list", "--out-dir", out, "--operator", "10"}, "--list writes no file"},
        {{"--list", "--operator", "10", "--password-file", pw, "/some/folder"},
         "take no dataset folder"},
        {{"--list", "--operator"}, "--operator needs a value"},
        {{"--list", "--operator", "10", "--operator", "11"}, "--operator given twice"},
        {{"--list", "--operator", "10"}, "needs --password-file FILE when standard input is not"},
        {{"--list", "--operator", "10", "--password-file", out}, "not a regular file"},
    };
    for (const Case& c : cases) {
        // No demo machine is built: each refusal has to come before anything is looked up.
        const ProgramRun run = RunProgram("ruvato-export", c.args, dir / "root", dir / "scratch");
        EXPECT_EQ(run.status, 2) << ::testing::PrintToString(c.args);
        EXPECT_TRUE(Contains(run.err, c.error)) << run.err;
    }
    // The help text is checked only for the mention of each option.
    const ProgramRun help = RunProgram("ruvato-export", {"--help"}, dir / "root", dir / "scratch");
    for (const char* part :
         {"--list", "--json", "--all --out-dir DIR", "--operator CODE", "--password-file FILE"})
        EXPECT_TRUE(Contains(help.out, part)) << part;
}

}  // namespace
}  // namespace ruvato::exportrun::test
