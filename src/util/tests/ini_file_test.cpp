/*
 * Exercises IniFile against real files in a temporary folder of its own for each test. Put writes
 * raw bytes to a.ini, an IniFile is built from that path and edited with its Write, Delete, Erase
 * and Replace calls, and Save or Serialize output is compared byte for byte with what Get reads
 * back. Reads are expected to match section and key names without regard to ASCII case, and the
 * first of any duplicates wins. Writes are expected to leave every untouched line, its bytes and
 * its line end as they were. Further cases cover failed saves, a forced file mode, a UTF-8 byte
 * order mark, text before the first section, and paths that are not regular files.
 */
#include "util/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "util/sjis.h"
#include "util/tests/fifo_feeder.h"

namespace ruvato::util {
namespace {
namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder name joins the process id and the test name, so concurrent runs and different
        // tests never share a folder; remove_all first clears anything an interrupted earlier run
        // left behind.
        dir_ = fs::temp_directory_path() /
               ("ini_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // Tests that change the folder's permissions restore them before returning, so this removal
    // can succeed.
    void TearDown() override { fs::remove_all(dir_); }
    // Binary mode sends "\r\n", lone "\r" and any other byte to the file unchanged, and the
    // temporary stream closes at the end of the statement, so the file is complete before an
    // IniFile opens it.
    void Put(const std::string& bytes) { std::ofstream(dir_ / "a.ini", std::ios::binary) << bytes; }
    // Called only after a.ini has been written, so the optional returned by ReadWholeFile holds a
    // value here.
    std::string Get() { return *ReadWholeFile(dir_ / "a.ini"); }
    fs::path dir_;
};

TEST_F(IniFileTest, ReadsLikeWindowsProfiles) {
    // The input mixes "\r\n", "\n" and a lone "\r" as line ends, gives AppName twice in one
    // section with different case, and repeats the section name as "[zaimu]".
    Put(ToCp932(
        "; comment\r\n[Zaimu]\nAppName = mracc \r\nHomeDir=\"会社 データ\"\rappname=second\r\n"
        "[zaimu]\r\nOther=1\r\n[Num]\r\nA=42\r\nB= -7 \r\nC=4x\r\nD=0x1F\r\n"));
    IniFile ini(dir_ / "a.ini");
    // " mracc " comes back with its blanks trimmed, although both the section and the key are
    // asked for in a different case.
    EXPECT_EQ(ini.ReadString("ZAIMU", "appname"), "mracc");  // first duplicate wins, trimmed
    // Surrounding double quotes are removed, but the blank inside the value stays.
    EXPECT_EQ(ini.ReadString("zaimu", "HomeDir"), "会社 データ");
    EXPECT_EQ(ini.ReadString("zaimu", "Other", "def"),
              "def");  // second section of same name is hidden
    EXPECT_EQ(ini.ReadString("None", "x", "def"), "def");
    EXPECT_EQ(ini.ReadInteger("Num", "A", 0), 42);
    EXPECT_EQ(ini.ReadInteger("Num", "B", 0), -7);
    // "4x" is not a whole number, so the default 5 is returned; the next line expects "0x1F" to be
    // read as hexadecimal, 31.
    EXPECT_EQ(ini.ReadInteger("Num", "C", 5), 5);
    EXPECT_EQ(ini.ReadInteger("Num", "D", 0), 31);
    // Only the first "zaimu" section is listed, its keys in file order and in their own case, and
    // the duplicate AppName appears once.
    EXPECT_EQ(ini.ReadSection("zaimu"), (std::vector<std::string>{"AppName", "HomeDir"}));
    EXPECT_EQ(ini.ReadSectionValues("Zaimu")[1], "HomeDir=会社 データ");
}

TEST_F(IniFileTest, WritesInPlaceKeepingLayoutAndCase) {
    Put("; keep me\r\n[Local]\r\nHOSTNAME=old\r\nUSER=MARLO\r\n\r\n[Other]\r\nX=1\r\n");
    IniFile ini(dir_ / "a.ini");
    // The key is found case-insensitively, and the rewritten line takes the spelling passed here,
    // "hostname"; USER keeps its own case.
    ini.WriteString("local", "hostname", "新しい");
    // CR and LF are dropped from the value, so it cannot start a line of its own; the reload below
    // checks that no INJECTED key exists.
    ini.WriteString("LOCAL", "PASSWORD", "pw\r\nINJECTED=1");
    // A section that does not exist is added at the end of the file after a blank line.
    ini.WriteString("NEW", "K", "v");
    // Only the key line goes: the empty [Other] header and the blank line before [NEW] stay.
    ini.DeleteKey("Other", "X");
    ASSERT_TRUE(ini.Save()) << ini.LastError();
    EXPECT_EQ(
        Get(),
        ToCp932("; keep me\r\n[Local]\r\nhostname=新しい\r\nUSER=MARLO\r\nPASSWORD=pwINJECTED=1\r\n"
                "\r\n[Other]\r\n\r\n[NEW]\r\nK=v\r\n"));
    IniFile again(dir_ / "a.ini");
    EXPECT_FALSE(again.ValueExists("LOCAL", "INJECTED"));
    EXPECT_EQ(again.ReadString("LOCAL", "HOSTNAME"), "新しい");
}

TEST_F(IniFileTest, EraseAndReplaceSections) {
    Put("[A]\r\nx=1\r\n[B]\r\ny=2\r\n[a]\r\nz=3\r\n");
    IniFile ini(dir_ / "a.ini");
    // Both [A] and [a] disappear, because section names are matched without ASCII case.
    ini.EraseSection("a");
    // B keeps its place with its body replaced by the given lines; C does not exist, so it is
    // added at the end after a blank line.
    ini.ReplaceSection("B", {"p=1", "q=2"});
    ini.ReplaceSection("C", {"r=3"});
    EXPECT_EQ(ini.Serialize(), "[B]\r\np=1\r\nq=2\r\n\r\n[C]\r\nr=3\r\n");
    EXPECT_FALSE(ini.SectionExists("A"));
}

TEST_F(IniFileTest, GarbageInputNeverCrashesAndMissingReadsDefaults) {
    std::string garbage;
    // 37 is odd, so (i * 37) & 0xFF runs through all 256 byte values in each block of 256; the
    // 4096 bytes hold every value 16 times.
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 37) & 0xFF);
    // A 100000-character key, a "[" that is never closed followed by 5000 bytes of 0x81, a line
    // with an empty key and an empty section name are appended.
    garbage += std::string(100000, 'k') + "=v\n[" + std::string(5000, '\x81') + "\n=\n[]\n";
    Put(garbage);
    IniFile ini(dir_ / "a.ini");
    // Loading is expected to succeed whatever the content; only the file's existence and kind
    // matter to LoadedOk.
    EXPECT_TRUE(ini.LoadedOk());
    EXPECT_EQ(ini.ReadString("X", "Y", "d"), "d");
    ini.WriteString("X", "Y", "v");
    ASSERT_TRUE(ini.Save());
    // The value written into a damaged file is read back after a save and reload, with section and
    // key given in lower case.
    EXPECT_EQ(IniFile(dir_ / "a.ini").ReadString("x", "y"), "v");

    IniFile missing(dir_ / "none.ini");
    // For a file that does not exist, ExistedOnLoad is false and every read returns its default.
    EXPECT_FALSE(missing.ExistedOnLoad());
    EXPECT_EQ(missing.ReadInteger("A", "B", 9), 9);
}

TEST_F(IniFileTest, FailedSaveLeavesOldFileAndNoLitter) {
    Put("[A]\r\nx=1\r\n");
    IniFile ini(dir_ / "a.ini");
    ini.WriteString("A", "x", "2");
    // Without write permission on the folder no new file can be made in it, so Save is expected to
    // fail and a.ini to keep its old bytes.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    bool saved = ini.Save();
    // Permissions are restored before any check, so TearDown can remove the folder even when an
    // expectation fails.
    fs::permissions(dir_, fs::perms::owner_all);
    if (::geteuid() != 0) {  // root ignores folder permissions
        EXPECT_FALSE(saved);
        EXPECT_EQ(Get(), "[A]\r\nx=1\r\n");
    }
    // The parent folder does not exist, so Save must fail and report why through LastError.
    IniFile bad(dir_ / "missing-folder" / "b.ini");
    bad.WriteString("A", "x", "1");
    EXPECT_FALSE(bad.Save());
    EXPECT_FALSE(bad.LastError().empty());
    // Only a.ini may remain: neither failed Save leaves another file in the folder.
    int files = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir_))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(IniFileTest, ForcedModeForSecrets) {
    IniFile ini(dir_ / "a.ini");
    // The saved file's permission bits must be exactly owner read and write, 0600, as the stat
    // check below confirms.
    ini.SetForcedMode(fs::perms::owner_read | fs::perms::owner_write);
    ini.WriteString("LOCAL", "PASSWORD", "x");
    ASSERT_TRUE(ini.Save());
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "a.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Only the changed line is encoded anew: every other byte of the file stays as
// it was, also bytes that are no CP932 character and the lines' own ends.
TEST_F(IniFileTest, KeepsEveryByteItDidNotChange) {
    // before is written to a.ini, edit is run on a fresh IniFile, and after is the exact file
    // content expected from Save.
    struct Case {
        const char* name;
        std::string before;
        std::function<void(IniFile&)> edit;
        std::string after;
    };
    // Each line of this section holds bytes that do not decode as CP932 text; every case expects
    // them in the output unchanged.
    const std::string foreign = "[OTHER]\r\nA=\x81\x39\r\nB=x\x81\r\nC=\xFD\xA0\x80\r\n";
    const std::vector<Case> cases = {
        {"a pair that is no character and a lone lead byte in a foreign section",
         "[DATASTS]\r\nSTATUS=1\r\n" + foreign,
         [](IniFile& ini) { ini.WriteInteger("DATASTS", "STATUS", 2); },
         "[DATASTS]\r\nSTATUS=2\r\n" + foreign},
        {"a new key beside undecodable lines", foreign + "[DATASTS]\r\nSTATUS=1\r\n",
         [](IniFile& ini) { ini.WriteString("DATASTS", "OPERATOR", "担当"); },
         foreign + "[DATASTS]\r\nSTATUS=1\r\nOPERATOR=" + ToCp932("担当") + "\r\n"},
        {"a section erased and written again", "[DATASTS]\r\nSTATUS=1\r\n" + foreign,
         [](IniFile& ini) {
             // After an erase, writing the same section again adds it at the end of the file after
             // a blank line, not at its old place.
             ini.EraseSection("DATASTS");
             ini.WriteInteger("DATASTS", "STATUS", 0);
         },
         foreign + "\r\n[DATASTS]\r\nSTATUS=0\r\n"},
        {"line ends of every kind, the changed line keeps its own",
         "[A]\nx=1\ry=2\r\n[B]\rz=\x81\n", [](IniFile& ini) { ini.WriteString("A", "y", "3"); },
         "[A]\nx=1\ry=3\r\n[B]\rz=\x81\n"},
        {"no line end at the end of the file", "[A]\r\nx=\x81",
         [](IniFile& ini) { ini.WriteString("A", "y", "2"); }, "[A]\r\nx=\x81\r\ny=2\r\n"},
        {"a key deleted", "[A]\r\nx=1\r\ny=\x81\x39\r\n",
         [](IniFile& ini) { ini.DeleteKey("A", "x"); }, "[A]\r\ny=\x81\x39\r\n"},
        {"a UTF-8 byte order mark", "\xEF\xBB\xBF[A]\r\nx=1\r\n",
         [](IniFile& ini) { ini.WriteString("A", "x", "2"); }, "\xEF\xBB\xBF[A]\r\nx=2\r\n"},
        {"nothing changed", "\xEF\xBB\xBF;\x81\r\n[A]\nx=\x82\r\r\n", [](IniFile&) {},
         "\xEF\xBB\xBF;\x81\r\n[A]\nx=\x82\r\r\n"},
    };
    for (const Case& c : cases) {
        // Names the failing case in gtest's report, since all cases run in one test.
        SCOPED_TRACE(c.name);
        // Put truncates a.ini, so each case starts from its own bytes alone.
        Put(c.before);
        IniFile ini(dir_ / "a.ini");
        c.edit(ini);
        ASSERT_TRUE(ini.Save()) << ini.LastError();
        EXPECT_EQ(Get(), c.after);
    }
}

// A UTF-8 byte order mark is looked for in the bytes, before CP932 decoding.
TEST_F(IniFileTest, SkipsAUtf8ByteOrderMark) {
    // The mark stands before the first section header; it must neither become part of the name
    // "LOCAL" nor count as unplaced text.
    Put("\xEF\xBB\xBF[LOCAL]\r\nUSER=" + ToCp932("会計") + "\r\n[SERVER]\r\nHOSTNAME=db1\r\n");
    IniFile ini(dir_ / "a.ini");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"LOCAL", "SERVER"}));
    EXPECT_EQ(ini.ReadString("LOCAL", "USER"), "会計");
    EXPECT_FALSE(ini.HasUnplacedText());
}

// Text before the first section that is neither blank nor a comment cannot be
// placed: another encoding, a damaged file.
TEST_F(IniFileTest, TellsTextItCannotPlace) {
    const struct {
        std::string bytes;
        bool unplaced;
    } cases[] = {
        {"", false},
        {" \r\n\t\r\n", false},
        {"; note\r\n[A]\r\nx=1\r\n", false},
        {"[A]\r\nx=1\r\n", false},
        {"stray=1\r\n[A]\r\n", true},
        {std::string("\xFF\xFE[\0A\0]\0", 8), true},
        {std::string(64, '\0'), true},
        {"\xEF\xBB\xBF[A]\r\n", false},
    };
    // Each case rewrites a.ini and loads it anew; the bytes are printed on failure to show which
    // case failed.
    for (const auto& c : cases) {
        Put(c.bytes);
        IniFile ini(dir_ / "a.ini");
        EXPECT_EQ(ini.HasUnplacedText(), c.unplaced) << c.bytes;
    }
}

// Anything but a regular file is never opened for reading (a FIFO would keep the
// program waiting for a writer), reads as empty and is not replaced by Save().
TEST_F(IniFileTest, ReadsOnlyRegularFiles) {
    const fs::path fifo = dir_ / "fifo.ini";
    {
        // The feeder makes a FIFO at the path with a text waiting to be written; WasOpened below
        // must stay false, proving no reader ever opened it.
        fifotest::FifoFeeder feeder(fifo, "[A]\r\nx=1\r\n");
        ASSERT_TRUE(feeder.Made());
        IniFile ini(fifo);
        // The path exists, yet it loads as empty and NotAFile tells why.
        EXPECT_TRUE(ini.ExistedOnLoad());
        EXPECT_FALSE(ini.LoadedOk());
        EXPECT_TRUE(ini.NotAFile());
        EXPECT_EQ(ini.ReadString("A", "x", "none"), "none");
        ini.WriteString("A", "x", "2");
        // Save must refuse, and the FIFO must still be a FIFO afterwards rather than a regular
        // file put in its place.
        EXPECT_FALSE(ini.Save());
        EXPECT_TRUE(fs::is_fifo(fifo));
        bool notAFile = false;
        // ReadWholeFile returns no value for the FIFO and sets its optional flag to say the path
        // is not a regular file.
        EXPECT_FALSE(ReadWholeFile(fifo, &notAFile).has_value());
        EXPECT_TRUE(notAFile);
        EXPECT_FALSE(feeder.WasOpened());
    }
    // A directory and the character device /dev/null are likewise not regular files and must load
    // as empty with NotAFile set.
    fs::create_directory(dir_ / "folder.ini");
    IniFile folder(dir_ / "folder.ini");
    EXPECT_FALSE(folder.LoadedOk());
    EXPECT_TRUE(folder.NotAFile());
    IniFile null("/dev/null");
    EXPECT_FALSE(null.LoadedOk());
    EXPECT_TRUE(null.NotAFile());
}

}  // namespace
}  // namespace ruvato::util
