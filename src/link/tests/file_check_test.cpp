// The check of a written intermediate file against its schema: what it reports of
// a good file, and that a file with a misplaced, missing or malformed element, a
// cut-off or foreign file, or one in another encoding is refused.
#include "link/file_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "link/tests/test_support.h"
#include "link/tests/valid_file.h"
#include "testsupport/temp_dir.h"
#include "util/sjis.h"

namespace ruvato::link {
namespace {

namespace fs = std::filesystem;
using ruvato::testing::ExpectValidFile;
using ruvato::testing::SourceSchemaPath;
using testing::ReadBytes;
using testing::WriteBytes;

// This is the file that ExportRunTest writes and checks byte for byte, so these tests depend on
// that export staying unchanged.
const fs::path kGoodFile = fs::path(RUVATO_SOURCE_DIR) / "src/link/tests/data/expected_small.xml";

// Searches the block's amount columns one by one. A missing column records a test failure and
// returns -1 instead of stopping the test.
std::int64_t AmountTotal(const TBlockTotals& block, const std::string& column) {
    for (const auto& [name, total] : block.Amounts) {
        if (name == column)
            return total;
    }
    ADD_FAILURE() << column << " is no amount column of " << block.Form;
    return -1;
}

TEST(FileCheck, ReportsTheHeaderAndEachBlocksLinesAndTotals) {
    ExpectValidFile(kGoodFile);
    const TFileCheck check = CheckIntermediateFile(kGoodFile.string(), SourceSchemaPath());
    ASSERT_EQ(check.State, TFileState::Valid);
    EXPECT_EQ(check.DeclaredEncoding, "Shift_JIS");
    // The company as the receiver reads it: the second escape read back.
    EXPECT_EQ(check.Company, "山田&商事㈱");
    EXPECT_EQ(check.PeriodFrom, "20240401");
    EXPECT_EQ(check.PeriodTo, "20250331");
    ASSERT_EQ(check.Blocks.size(), 6u);
    struct Want {
        const char* form;
        std::int64_t lines;
        std::int64_t depreciation;
        std::optional<std::int64_t> book;
    };
    // Worked from the export test's data. Straight-line depreciation is 16 + 400800 = 400816 and
    // book value 25 + 1 = 26. Lump-sum is 50000 + 33333 = 83333. Small-amount depreciation equals
    // its 98000 SYUTOKIN. Only the first two blocks report a book value.
    const Want want[] = {{"HJK160119", 2, 400816, 26}, {"HJK160219", 1, 75000, 225000},
                         {"HJK160419", 1, 108000, {}}, {"HJK160619", 1, 100000, {}},
                         {"HJK160719", 1, 98000, {}},  {"HJK160819", 2, 83333, {}}};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(want[i].form);
        EXPECT_EQ(check.Blocks[i].Form, want[i].form);
        EXPECT_EQ(check.Blocks[i].Lines, want[i].lines);
        EXPECT_EQ(check.Blocks[i].Depreciation, want[i].depreciation);
        EXPECT_EQ(check.Blocks[i].BookValue, want[i].book);
    }
    // 0700 adds the two SYUTOKIN: 800 + 2400000 = 2400800. 3000 matches the block's depreciation
    // of 400816.
    EXPECT_EQ(AmountTotal(check.Blocks[0], "TEIGAKU_MEISAI_19_0700"), 2400800);
    EXPECT_EQ(AmountTotal(check.Blocks[0], "TEIGAKU_MEISAI_19_3000"), 400816);
}

// The text of the good file with `from` (its first occurrence) replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    // Only the first occurrence is replaced. If the text is not found, a failure is recorded and
    // the text is returned unchanged.
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The first value element of the first line of a block renamed: a schema violation
// in that block.
std::string RenamedFirstValue(const std::string& good, const std::string& lineElement) {
    // open ends with "<X_", the start of the first value element.
    const std::string open = "<" + lineElement + " line=\"1\"><" + lineElement + "_";
    const std::size_t at = good.find(open);
    EXPECT_NE(at, std::string::npos) << lineElement;
    std::string text = good;
    const std::size_t nameAt = at + open.size() - lineElement.size() - 1;
    const std::size_t nameEnd = text.find('>', nameAt);
    const std::string name = text.substr(nameAt, nameEnd - nameAt);
    text = Replaced(text, "<" + name + ">", "<" + lineElement + "_9999>");
    return Replaced(text, "</" + name + ">", "</" + lineElement + "_9999>");
}

// One way to break the good file: desc names the case, make builds the bad text from the good one,
// state is the expected verdict, and problem is text that must appear in the first reported
// problem.
struct BadFile {
    const char* desc;
    std::function<std::string(const std::string&)> make;
    TFileState state;
    const char* problem;  // a part of the first problem's message
};

TEST(FileCheck, RefusesFilesThatAreNotAsTheSchemaSays) {
    const std::string good = ReadBytes(kGoodFile);
    const std::vector<BadFile> cases = {
        {"SYSTEM after BASIC",
         [](const std::string& g) {
             // SYSTEM is cut out and reinserted after </BASIC>; 9 is the length of "</SYSTEM>".
             const std::size_t s = g.find("<SYSTEM>");
             const std::size_t e = g.find("</SYSTEM>") + 9;
             std::string t = g.substr(0, s) + g.substr(e);
             return Replaced(t, "</BASIC>", "</BASIC>" + g.substr(s, e - s));
         },
         TFileState::Invalid, "BASIC"},
        {"a header element missing",
         [](const std::string& g) {
             return Replaced(g, "<JIGYOUNENDOTO>20250331</JIGYOUNENDOTO>", "");
         },
         TFileState::Invalid, "PATTERN"},
        {"an amount with separators",
         [](const std::string& g) { return Replaced(g, ">2400000<", ">2,400,000<"); },
         TFileState::Invalid, "2,400,000"},
        {"a date of the fiscal year with separators",
         [](const std::string& g) { return Replaced(g, ">20240401<", ">2024/04/01<"); },
         TFileState::Invalid, "2024/04/01"},
        {"a line numbered twice",
         [](const std::string& g) {
             return Replaced(g, "<TEIGAKU_MEISAI_19 line=\"2\">", "<TEIGAKU_MEISAI_19 line=\"1\">");
         },
         TFileState::Invalid, "line"},
        {"a fixed-width name one byte short",
         [](const std::string& g) {
             // The name is 16 bytes wide: five two-byte CP932 characters plus six spaces. Dropping
             // one byte leaves 15.
             const std::string name = util::ToCp932("車両運搬具      ");
             return Replaced(g, ">" + name + "<", ">" + name.substr(0, name.size() - 1) + "<");
         },
         TFileState::Invalid, "15 bytes"},
        {"straight-line block",
         [](const std::string& g) { return RenamedFirstValue(g, "TEIGAKU_MEISAI_19"); },
         TFileState::Invalid, "TEIGAKU_MEISAI_19_9999"},
        {"declining-balance block",
         [](const std::string& g) { return RenamedFirstValue(g, "TEIRITU_MEISAI_19"); },
         TFileState::Invalid, "TEIRITU_MEISAI_19_9999"},
        {"lease block", [](const std::string& g) { return RenamedFirstValue(g, "LEASE_MEISAI"); },
         TFileState::Invalid, "LEASE_MEISAI_9999"},
        {"equal amortisation block",
         [](const std::string& g) { return RenamedFirstValue(g, "KINTOUSHOUKYAKU_MEISAI"); },
         TFileState::Invalid, "KINTOUSHOUKYAKU_MEISAI_9999"},
        {"small-amount block",
         [](const std::string& g) { return RenamedFirstValue(g, "SHOUGAKU_MEISAI"); },
         TFileState::Invalid, "SHOUGAKU_MEISAI_9999"},
        {"lump-sum block",
         [](const std::string& g) { return RenamedFirstValue(g, "IKKATU_MEISAI"); },
         TFileState::Invalid, "IKKATU_MEISAI_9999"},
        {"lease remarks missing",
         [](const std::string& g) { return Replaced(g, "<LEASE_BIKOU_DW></LEASE_BIKOU_DW>", ""); },
         TFileState::Invalid, "LEASE_OTHER"},
        {"cut off mid-element", [](const std::string& g) { return g.substr(0, g.size() / 2); },
         TFileState::NotWellFormed, ""},
        {"not XML", [](const std::string&) { return std::string("CODE,NAME\r\n1,foo\r\n"); },
         TFileState::NotWellFormed, ""},
        {"another document",
         [](const std::string&) {
             return std::string("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<html></html>\n");
         },
         TFileState::Invalid, "html"},
        {"UTF-8 declared as such",
         [](const std::string& g) {
             // Converted to UTF-8 and declared so, the file parses but is refused as Invalid.
             // Converted without changing the declaration, its bytes cannot be read as Shift_JIS
             // and the file is NotWellFormed.
             return Replaced(util::FromCp932(g), "encoding=\"Shift_JIS\"", "encoding=\"UTF-8\"");
         },
         TFileState::Invalid, "UTF-8"},
        {"UTF-8 declared as Shift_JIS", [](const std::string& g) { return util::FromCp932(g); },
         TFileState::NotWellFormed, ""},
    };
    // Each case overwrites the same bad.xml in one temporary folder.
    const testsupport::TempDir dir;
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.desc);
        const fs::path path = dir.path() / "bad.xml";
        WriteBytes(path, c.make(good));
        const TFileCheck check = CheckIntermediateFile(path.string(), SourceSchemaPath());
        EXPECT_EQ(check.State, c.state) << ruvato::testing::DescribeCheck(check);
        ASSERT_FALSE(check.Problems.empty());
        // An empty problem string matches any message, because find("") returns 0.
        EXPECT_NE(check.Problems.front().Message.find(c.problem), std::string::npos)
            << ruvato::testing::DescribeCheck(check);
        // Every problem, including parse errors, must carry a positive line number.
        EXPECT_GT(check.Problems.front().Line, 0);
    }
}

TEST(FileCheck, TellsAMissingEmptyOrUnreadableFileAndAMissingSchema) {
    const testsupport::TempDir dir;
    WriteBytes(dir.path() / "empty.xml", "");
    EXPECT_EQ(CheckIntermediateFile((dir.path() / "none.xml").string(), SourceSchemaPath()).State,
              TFileState::Missing);
    EXPECT_EQ(CheckIntermediateFile((dir.path() / "empty.xml").string(), SourceSchemaPath()).State,
              TFileState::Empty);
    // A directory passed as the file gives Unreadable, which is kept apart from Missing and Empty.
    EXPECT_EQ(CheckIntermediateFile(dir.path().string(), SourceSchemaPath()).State,
              TFileState::Unreadable);
    // A missing schema gives NoSchema, even for the good file.
    EXPECT_EQ(CheckIntermediateFile(kGoodFile.string(), (dir.path() / "none.xsd").string()).State,
              TFileState::NoSchema);
}

}  // namespace
}  // namespace ruvato::link
