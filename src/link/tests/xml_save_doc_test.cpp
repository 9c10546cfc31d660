/*
 * Tests TXmlSaveDoc, which builds an XML document element by element and saves it to a file: the
 * exact bytes it writes in Shift_JIS, UTF-8 and EUC-JP, how names, texts and attributes are
 * escaped, and the rules for where a child may be added. An empty node handle stands for the root;
 * adding a child to a parent closes that parent's earlier open child, and a handle of a closed
 * element, or of another document, throws std::logic_error. Some failures, such as characters XML
 * does not allow, surface only when SaveAs throws EXmlSaveError, and a failed or skipped save
 * leaves the target and its folder as they were. Each test works in its own TempFolder and reads
 * results back as raw bytes or through ParsedXml.
 */
#include "link/xml_save_doc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "link/tests/test_support.h"

namespace ruvato::link {
namespace {

using testing::Children;
using testing::Name;
using testing::ParsedXml;
using testing::ReadBytes;
using testing::TempFolder;
using testing::Text;
using testing::WriteBytes;
namespace fs = std::filesystem;

// Every Shift_JIS document starts with this declaration and one line feed; the expected files also
// end with one line feed after the root.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n";

// Sorted so the comparison with expected lists does not depend on directory order; used to prove
// that no temporary file remains beside a target.
std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Replacing '&' after the others would turn "<" into "&lt;" and then into "&amp;lt;"; the "&lt;"
// case shows that entities already in the input are not recognized.
TEST(XmlSaveDocEscape, ReplacesTheFiveCharactersAmpersandFirst) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"A&B", "A&amp;B"},
        {"<tag>", "&lt;tag&gt;"},
        {"\"q\"", "&quot;q&quot;"},
        {"it's", "it&apos;s"},
        {"&lt;", "&amp;lt;"},  // an entity in the input is escaped once more
        {"株式会社&", "株式会社&amp;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TXmlSaveDoc::EscapeText(c.in), c.out) << c.in;
}

// No indentation or line breaks appear between elements; an empty text gives a start and end tag,
// while an element with neither text nor children is written self-closed.
TEST(XmlSaveDoc, WritesDeclarationCp932BytesAndNoWhitespace) {
    TempFolder dir;
    const fs::path target = dir / "out.xml";
    {
        TXmlSaveDoc doc("1.0", "", "Shift_JIS", target);
        TXmlNode root = doc.AddRootElement("REPORT");
        // The empty handle means the root, so A goes under REPORT.
        TXmlNode a = doc.AddElement({}, "A");
        doc.AddTextElement(a, "N", "①㈱～髙テスト");
        doc.AddTextElement(a, "E", "");
        // B under the root closes A, so A's end tag comes before B.
        doc.AddElement({}, "B", "line", "1");
        (void)root;
        doc.SaveAs(target);
        // Saved turns true only once SaveAs has succeeded.
        EXPECT_TRUE(doc.Saved());
    }
    // The bytes inside <N> are that text encoded in CP932, not UTF-8.
    const std::string expected = kDecl +
                                 "<REPORT><A><N>\x87\x40\x87\x8A\x81\x60\xFB\xFC\x83\x65\x83\x58"
                                 "\x83\x67</N><E></E></A><B line=\"1\"/></REPORT>\n";
    EXPECT_EQ(ReadBytes(target), expected);
}

TEST(XmlSaveDoc, NamesReusedAtOneAddressAreWrittenAsTheyAreNow) {
    // Callers pass names from tables and from buffers they rewrite between calls:
    // each element carries the name its caller gave at that moment.
    TempFolder dir;
    const fs::path target = dir / "out.xml";
    std::string name = "TEIGAKU_MEISAI_19_0100";  // beyond the short-string buffer
    std::string attr = "line_number_attribute_a";
    // The reserve keeps the characters at one address through every replace, which each ASSERT_EQ
    // checks, so the writer sees one pointer whose contents differ on each call.
    name.reserve(64);
    const char* const buffer = name.data();
    {
        TXmlSaveDoc doc("1.0", "", "Shift_JIS", target);
        doc.AddRootElement("REPORT");
        for (const char* suffix : {"0100", "0200", "0200", "&<>'", "\"\"\"\"", "ソ表ソ"}) {
            // The last four bytes are replaced, giving "TEIGAKU_MEISAI_19_0100" first; the 9-byte
            // "ソ表ソ" suffix is why resize(22) afterwards brings the name back to 22 bytes for the
            // next replace.
            name.replace(name.size() - 4, std::string::npos, suffix);
            // The last letter alternates, starting from 'a', so the first element carries
            // line_number_attribute_b.
            attr.back() = attr.back() == 'a' ? 'b' : 'a';
            doc.AddTextElement({}, name, "1", attr, "2");
            ASSERT_EQ(buffer, name.data()) << "the test must reuse one buffer";
            name.resize(22);
        }
        // The repeated "0200" and the return to "0100" check that each element takes the name's
        // current bytes, not those of an earlier call at the same address.
        for (const char* suffix : {"0100", "0200", "0200", "&<>'"}) {
            name.replace(name.size() - 4, std::string::npos, suffix);
            doc.AddTextElement({}, name, "3");
            ASSERT_EQ(buffer, name.data()) << "the test must reuse one buffer";
        }
        doc.SaveAs(target);
    }
    // Names are escaped like texts: &, <, > and ' become entities inside the tags themselves.
    const std::string body =
        "<TEIGAKU_MEISAI_19_0100 line_number_attribute_b=\"2\">1</TEIGAKU_MEISAI_19_0100>"
        "<TEIGAKU_MEISAI_19_0200 line_number_attribute_a=\"2\">1</TEIGAKU_MEISAI_19_0200>"
        "<TEIGAKU_MEISAI_19_0200 line_number_attribute_b=\"2\">1</TEIGAKU_MEISAI_19_0200>"
        "<TEIGAKU_MEISAI_19_&amp;&lt;&gt;&apos; line_number_attribute_a=\"2\">1"
        "</TEIGAKU_MEISAI_19_&amp;&lt;&gt;&apos;>"
        "<TEIGAKU_MEISAI_19_&quot;&quot;&quot;&quot; line_number_attribute_b=\"2\">1"
        "</TEIGAKU_MEISAI_19_&quot;&quot;&quot;&quot;>"
        "<TEIGAKU_MEISAI_19_\x83\x5c\x95\x5c\x83\x5c line_number_attribute_a=\"2\">1"
        "</TEIGAKU_MEISAI_19_\x83\x5c\x95\x5c\x83\x5c>"
        "<TEIGAKU_MEISAI_19_0100>3</TEIGAKU_MEISAI_19_0100>"
        "<TEIGAKU_MEISAI_19_0200>3</TEIGAKU_MEISAI_19_0200>"
        "<TEIGAKU_MEISAI_19_0200>3</TEIGAKU_MEISAI_19_0200>"
        "<TEIGAKU_MEISAI_19_&amp;&lt;&gt;&apos;>3</TEIGAKU_MEISAI_19_&amp;&lt;&gt;&apos;>";
    EXPECT_EQ(ReadBytes(target), kDecl + "<REPORT>" + body + "</REPORT>\n");
}

TEST(XmlSaveDoc, TextsReachTheFileEscapedTwiceAndParseBackEscapedOnce) {
    TempFolder dir;
    const fs::path target = dir / "out.xml";
    const std::string company = "A&B<C>\"D'E 株式会社";
    {
        TXmlSaveDoc doc("1.0", "", "Shift_JIS", target);
        doc.AddRootElement("REPORT");
        doc.AddTextElement({}, "KOMONSAKINAME", company, "attr", "x&y");
        doc.SaveAs(target);
    }
    const std::string bytes = ReadBytes(target);
    // AddTextElement escapes the raw text and writing escapes it again, so '&' reaches the file as
    // "&amp;amp;"; attribute values are treated the same way.
    EXPECT_NE(bytes.find("A&amp;amp;B&amp;lt;C&amp;gt;&amp;quot;D&amp;apos;E"), std::string::npos)
        << bytes;
    EXPECT_NE(bytes.find("attr=\"x&amp;amp;y\""), std::string::npos) << bytes;

    ParsedXml xml(target);
    ASSERT_NE(xml.Root(), nullptr);
    auto kids = Children(xml.Root());
    ASSERT_EQ(kids.size(), 1u);
    // A parser undoes one level, so a reader gets EscapeText(company), e.g. "A&amp;B&lt;C&gt;…".
    EXPECT_EQ(Text(kids[0]), TXmlSaveDoc::EscapeText(company));
    xmlChar* attr = xmlGetProp(kids[0], BAD_CAST "attr");
    EXPECT_STREQ(reinterpret_cast<const char*>(attr), "x&amp;y");
    xmlFree(attr);
}

TEST(XmlSaveDoc, CharactersOutsideCp932BecomeNumericReferences) {
    TempFolder dir;
    const fs::path target = dir / "out.xml";
    {
        TXmlSaveDoc doc("1.0", "", "Shift_JIS", target);
        doc.AddRootElement("R");
        doc.AddTextElement({}, "T", "€😀");
        doc.SaveAs(target);
    }
    // € and 😀 have no CP932 bytes, so they are written as decimal references to their code points,
    // 8364 and 128512.
    EXPECT_EQ(ReadBytes(target), kDecl + "<R><T>&#8364;&#128512;</T></R>\n");
    ParsedXml xml(target);
    ASSERT_NE(xml.Root(), nullptr);
    // Unlike the escaped texts, these references parse back to the characters themselves.
    EXPECT_EQ(Text(Children(xml.Root())[0]), "€😀");
}

TEST(XmlSaveDoc, StandaloneOnlyWhenGivenAndUtf8Output) {
    TempFolder dir;
    const fs::path target = dir / "out.xml";
    {
        TXmlSaveDoc doc("1.0", "yes", "UTF-8", target);
        doc.AddRootElement("R", "urn:x");
        doc.AddTextElement({}, "T", "①");
        doc.SaveAs(target);
    }
    // The standalone pseudo-attribute appears only when a non-empty value was given, the root's
    // second argument becomes xmlns, and UTF-8 output writes ① unchanged.
    EXPECT_EQ(ReadBytes(target),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<R xmlns=\"urn:x\"><T>①</T></R>\n");
}

TEST(XmlSaveDoc, ChildrenOfAClosedElementAreRefused) {
    TempFolder dir;
    TXmlSaveDoc doc("1.0", "", "Shift_JIS", dir / "out.xml");
    // Before the root exists, even the empty handle has no element to refer to.
    EXPECT_THROW(doc.AddElement({}, "NoRootYet"), std::logic_error);
    TXmlNode root = doc.AddRootElement("R");
    EXPECT_THROW(doc.AddRootElement("R2"), std::logic_error);
    TXmlNode a = doc.AddElement(root, "A");
    TXmlNode a1 = doc.AddElement(a, "A1");
    doc.AddTextElement(a, "A2", "x");  // closes A1
    // A closed element's handle stays refused; as the expected bytes show, refused calls leave
    // nothing in the output.
    EXPECT_THROW(doc.AddTextElement(a1, "late", "x"), std::logic_error);
    doc.AddElement({}, "B");  // closes A
    EXPECT_THROW(doc.AddElement(a, "late"), std::logic_error);
    doc.SaveAs(dir / "out.xml");
    EXPECT_EQ(ReadBytes(dir / "out.xml"), kDecl + "<R><A><A1/><A2>x</A2></A><B/></R>\n");
    // A document saves once; a second SaveAs is a logic error even after success.
    EXPECT_THROW(doc.SaveAs(dir / "out.xml"), std::logic_error);
}

TEST(XmlSaveDoc, ReplacesAnExistingFileAndKeepsItsMode) {
    TempFolder dir;
    const fs::path target = dir / "out.xml";
    WriteBytes(target, "old");
    ::chmod(target.c_str(), 0640);
    {
        TXmlSaveDoc doc("1.0", "", "Shift_JIS", target);
        doc.AddRootElement("R");
        doc.SaveAs(target);
    }
    EXPECT_EQ(ReadBytes(target), kDecl + "<R/>\n");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The replacement keeps the old file's permission bits rather than taking a fresh default
    // mode.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No temporary file is left beside the target.
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"out.xml"});
}

TEST(XmlSaveDoc, SavesToAnotherPathOrWithoutATargetGivenUpFront) {
    TempFolder dir;
    fs::create_directory(dir / "other");
    {
        TXmlSaveDoc doc("1.0", "", "Shift_JIS", dir / "first.xml");
        doc.AddRootElement("R");
        // The path given at construction does not bind SaveAs: first.xml is never created, as the
        // folder listing checks.
        doc.SaveAs(dir / "other" / "second.xml");
    }
    {
        // Without a target given up front, SaveAs still writes to whatever path it is given.
        TXmlSaveDoc doc("1.0", "", "Shift_JIS");
        doc.AddRootElement("S");
        doc.SaveAs(dir / "third.xml");
    }
    EXPECT_EQ(ReadBytes(dir / "other" / "second.xml"), kDecl + "<R/>\n");
    EXPECT_EQ(ReadBytes(dir / "third.xml"), kDecl + "<S/>\n");
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"other", "third.xml"}));
    EXPECT_EQ(FolderEntries(dir / "other"), std::vector<std::string>{"second.xml"});
}

TEST(XmlSaveDoc, AbandonedDocumentLeavesNoFileAndTheOldOneUntouched) {
    TempFolder dir;
    const fs::path existing = dir / "existing.xml";
    WriteBytes(existing, "previous run");
    {
        TXmlSaveDoc doc("1.0", "", "Shift_JIS", existing);
        doc.AddRootElement("R");
        doc.AddTextElement({}, "T", "half a file");
        // the run fails: no SaveAs
    }
    {
        TXmlSaveDoc doc("1.0", "", "Shift_JIS", dir / "new.xml");
        doc.AddRootElement("R");
    }
    // Destroying a document without SaveAs writes nothing: the old bytes stay and new.xml never
    // appears.
    EXPECT_EQ(ReadBytes(existing), "previous run");
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"existing.xml"});
}

TEST(XmlSaveDoc, FailedSaveLeavesNoFileAndTheTargetUntouched) {
    TempFolder dir;
    fs::create_directory(dir / "folder");
    WriteBytes(dir / "folder" / "inside", "keep");
    WriteBytes(dir / "existing.xml", "previous run");
    struct Case {
        std::string what;
        fs::path target;
        bool withRoot;
    } cases[] = {
        {"target folder missing", dir / "missing" / "out.xml", true},
        {"target is a folder", dir / "folder", true},
        {"empty document over an existing file", dir / "existing.xml", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TXmlSaveDoc doc("1.0", "", "Shift_JIS", c.target);
        if (c.withRoot)
            doc.AddRootElement("R");
        EXPECT_THROW(doc.SaveAs(c.target), EXmlSaveError);
        EXPECT_FALSE(doc.Saved());
    }
    // The failed save does not create the missing folder.
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_EQ(ReadBytes(dir / "folder" / "inside"), "keep");
    EXPECT_EQ(FolderEntries(dir / "folder"), std::vector<std::string>{"inside"});
    EXPECT_EQ(ReadBytes(dir / "existing.xml"), "previous run");
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"existing.xml", "folder"}));
}

// A line written from a prepared name list is byte for byte the line written one
// element at a time, whatever the texts hold and whichever encoding is written.
void PreparedLinesMatchSingleElements(const std::string& first) {
    // The names pair index by index with the texts and include one needing escapes and one
    // non-ASCII name.
    const std::vector<std::string> names = {first, "N&<>'\"", "名前_0100", "E", "X",
                                            "Y",   "Z",       "W",         "V", "U"};
    const std::vector<std::string> texts = {
        "1,234,567",     "",
        "①㈱～髙テスト", "A&B<C>\"D'E",
        "12\r\n34\t",    std::string("ab\0cd", 5),  // a text ends at its first NUL
        "€😀 and more",   "&",
        "令和",          "0123456789012345678901234567890123456789012345678901234567890123456789",
    };
    for (const char* encoding : {"Shift_JIS", "UTF-8", "EUC-JP"}) {
        SCOPED_TRACE(encoding);
        TempFolder dir;
        auto write = [&](const fs::path& target, bool prepared) {
            TXmlSaveDoc doc("1.0", "", encoding, target);
            const TXmlNode root = doc.AddRootElement("R");
            // A prepared list belongs to the document that made it and holds one entry per name.
            const TXmlNameList list = doc.PrepareNames(names);
            EXPECT_EQ(list.Size(), names.size());
            for (int line = 1; line <= 3; ++line) {
                const TXmlNode l = doc.AddElement(root, "L", "line", std::to_string(line));
                if (prepared) {
                    std::vector<std::string_view> views(texts.begin(), texts.end());
                    doc.AddTextElements(l, list, views);
                } else {
                    for (std::size_t i = 0; i < names.size(); ++i)
                        doc.AddTextElement(l, names[i], texts[i]);
                }
            }
            // An element after the lines checks that the writer's state after prepared lines
            // matches the single-element path.
            doc.AddTextElement(root, "AFTER", "x");
            doc.SaveAs(target);
        };
        write(dir / "single.xml", false);
        write(dir / "prepared.xml", true);
        const std::string single = ReadBytes(dir / "single.xml");
        EXPECT_EQ(ReadBytes(dir / "prepared.xml"), single);
        EXPECT_NE(single.find("<L line=\"2\"><" + first + ">1,234,567<"), std::string::npos);
    }
}

// Names whose tags fit the writer's joints and names too long for them alike.
TEST(XmlSaveDoc, PreparedNamesWriteTheSameBytesAsSingleElements) {
    // A 25-byte name and a 45-byte name.
    for (const std::string& first :
         {std::string("TEIGAKU_MEISAI_19_ZOKUSEI"), std::string(40, 'L') + "_0100"}) {
        SCOPED_TRACE(first);
        PreparedLinesMatchSingleElements(first);
    }
}

TEST(XmlSaveDoc, PreparedNamesFailAndRefuseAsSingleElementsDo) {
    TempFolder dir;
    const fs::path target = dir / "out.xml";
    WriteBytes(target, "previous run");
    {
        // A name that is not UTF-8 fails the document when the line is written.
        TXmlSaveDoc doc("1.0", "", "Shift_JIS", target);
        const TXmlNode root = doc.AddRootElement("R");
        const std::vector<std::string> names = {"A", "B\xFF"};
        // PrepareNames accepts the invalid name; the failure is raised only when a line uses it.
        const TXmlNameList list = doc.PrepareNames(names);
        const std::vector<std::string_view> two = {"1", "2"};
        const std::vector<std::string_view> one = {"1"};
        // A text count that differs from the name count is refused at once with
        // std::invalid_argument.
        EXPECT_THROW(doc.AddTextElements(root, list, one), std::invalid_argument);

        TXmlSaveDoc other("1.0", "", "Shift_JIS", dir / "other.xml");
        other.AddRootElement("R");
        // A list is refused by any document other than the one that prepared it.
        EXPECT_THROW(other.AddTextElements({}, list, two), std::logic_error);

        const TXmlNode a = doc.AddElement(root, "A");
        doc.AddElement(root, "B");  // closes A
        EXPECT_THROW(doc.AddTextElements(a, list, two), std::logic_error);

        // This call returns without throwing; the bad name surfaces only at SaveAs, with the
        // message below.
        doc.AddTextElements(root, list, two);
        try {
            doc.SaveAs(target);
            ADD_FAILURE() << "saved";
        } catch (const EXmlSaveError& e) {
            EXPECT_STREQ(e.what(), "XML writer failed at text: not UTF-8");
        }
    }
    EXPECT_EQ(ReadBytes(target), "previous run");
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"out.xml"});
}

// A character XML 1.0 does not allow, in a text, an attribute value or a name, by
// any way of writing and in any output encoding, fails the document: no file, the
// target untouched. Tab, line feed and carriage return are characters and pass.
TEST(XmlSaveDoc, CharactersXmlDoesNotAllowFailTheDocument) {
    struct Case {
        const char* what;
        std::string text;
        const char* error;  // empty: the file is written and parses
    } cases[] = {
        {"U+0001", std::string("A\x01") + "B", "U+0001"},
        {"U+0008 after kanji", "漢字\b", "U+0008"},
        {"U+001F", "\x1f", "U+001F"},
        {"U+000B", "1\v2", "U+000B"},
        {"U+FFFE", "仮\xEF\xBF\xBE", "U+FFFE"},
        {"U+FFFF", "\xEF\xBF\xBF", "U+FFFF"},
        {"tab, line feed, carriage return, U+FFFD, U+007F", "\t\n\r\xEF\xBF\xBD\x7f", ""},
    };
    enum Way { kText, kPrepared, kAttribute, kName };
    for (const char* encoding : {"Shift_JIS", "UTF-8"}) {
        for (const auto& c : cases) {
            for (const Way way : {kText, kPrepared, kAttribute, kName}) {
                // Valid characters are skipped for names because they are no name characters
                // either.
                if (way == kName && c.error[0] == '\0')
                    continue;  // (such names are no XML names either)
                SCOPED_TRACE(std::string(encoding) + " " + c.what + " " + std::to_string(way));
                TempFolder dir;
                const fs::path target = dir / "out.xml";
                WriteBytes(target, "previous run");
                std::string error;
                {
                    TXmlSaveDoc doc("1.0", "", encoding, target);
                    const TXmlNode root = doc.AddRootElement("R");
                    const std::vector<std::string> names = {"A", "B"};
                    const TXmlNameList list = doc.PrepareNames(names);
                    const std::vector<std::string_view> texts = {"x", c.text};
                    switch (way) {
                        case kText:
                            doc.AddTextElement(root, "T", c.text);
                            break;
                        case kPrepared:
                            // AddTextElements returns true only when all texts are XML characters;
                            // the other ways report nothing until SaveAs.
                            EXPECT_EQ(doc.AddTextElements(root, list, texts), c.error[0] == '\0');
                            break;
                        case kAttribute:
                            doc.AddElement(root, "L", "line", c.text);
                            break;
                        case kName:
                            doc.AddTextElement(root, "N" + c.text, "x");
                            break;
                    }
                    try {
                        doc.SaveAs(target);
                    } catch (const EXmlSaveError& e) {
                        error = e.what();
                    }
                }
                if (c.error[0] == '\0') {
                    EXPECT_EQ(error, "");
                    ParsedXml xml(target);
                    EXPECT_TRUE(xml.Root() != nullptr);
                } else {
                    // The message names the offending code point as "U+" and four upper-case hex
                    // digits.
                    EXPECT_EQ(error, std::string("XML writer failed at text: ") + c.error +
                                         " is no XML character");
                    EXPECT_EQ(ReadBytes(target), "previous run");
                    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"out.xml"});
                }
            }
        }
    }
}

// A document of many megabytes leaves the page cache step by step while it is
// written: what reaches the file is still every byte, read back from the disk,
// for the file beside the target and for the private stream that SaveAs copies;
// abandoned after those steps it still leaves nothing and the old file untouched.
TEST(XmlSaveDoc, DocumentLargerThanItsWritebackStepsIsWholeOrNothing) {
    TempFolder dir;
    constexpr int kLines = 200'000;  // about 21 MB: more than two steps of writeback
    const std::string filler(90, 'x');
    // The expected bytes are built by hand, so any lost, doubled or reordered byte in the whole
    // file makes them differ.
    std::string expected = kDecl + "<R>";
    for (int i = 0; i < kLines; ++i)
        expected += "<T>\x8D\x73" + filler + std::to_string(i) + "</T>";
    expected += "</R>\n";
    auto write = [&filler](TXmlSaveDoc& doc) {
        const TXmlNode root = doc.AddRootElement("R");
        for (int i = 0; i < kLines; ++i)
            doc.AddTextElement(root, "T", "行" + filler + std::to_string(i));
    };
    WriteBytes(dir / "existing.xml", "previous run");
    {
        TXmlSaveDoc doc("1.0", "", "Shift_JIS", dir / "existing.xml");
        // Every line is written before abandoning, so the abandon comes after the writeback steps.
        write(doc);
        // the run fails: no SaveAs
    }
    EXPECT_EQ(ReadBytes(dir / "existing.xml"), "previous run");
    {
        TXmlSaveDoc doc("1.0", "", "Shift_JIS", dir / "existing.xml");
        write(doc);
        doc.SaveAs(dir / "existing.xml");
    }
    {
        // With no target up front, SaveAs copies the document's private stream to the path.
        TXmlSaveDoc doc("1.0", "", "Shift_JIS");
        write(doc);
        doc.SaveAs(dir / "copied.xml");
    }
    // EXPECT_TRUE with == keeps a failure from printing two 21 MB strings.
    EXPECT_TRUE(ReadBytes(dir / "existing.xml") == expected);
    EXPECT_TRUE(ReadBytes(dir / "copied.xml") == expected);
    // Neither save leaves a temporary file behind.
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"copied.xml", "existing.xml"}));
}

TEST(XmlSaveDoc, UnknownEncodingIsRefused) {
    TempFolder dir;
    // The encoding is refused in the constructor, before any file exists.
    EXPECT_THROW(TXmlSaveDoc("1.0", "", "NO-SUCH-ENCODING-X", dir / "out.xml"), EXmlSaveError);
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

}  // namespace
}  // namespace ruvato::link
