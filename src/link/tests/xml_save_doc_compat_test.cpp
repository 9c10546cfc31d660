// The writer's bytes against libxml2's text writer driven the same way (the
// reference the file format was first written with): every XML character of the
// Basic Multilingual Plane and some beyond it, in element content and in
// attribute values, in CP932 and in UTF-8. (The characters XML does not allow,
// which the reference writes as they are, fail the writer's document instead:
// xml_save_doc_test.cpp.)
#include <gtest/gtest.h>
#include <libxml/encoding.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlwriter.h>

#include <string>
#include <vector>

#include "link/tests/test_support.h"
#include "link/xml_save_doc.h"

namespace ruvato::link {
namespace {

using testing::ReadBytes;
using testing::TempFolder;

// The C0 controls other than tab, line feed and carriage return; U+FFFE, U+FFFF.
bool NonXml(char32_t c) {
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF;
}

std::string Utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

struct Element {
    std::string name;
    std::string text;
    std::string attrName;
    std::string attrValue;
};

const xmlChar* X(const std::string& s) {
    return reinterpret_cast<const xmlChar*>(s.c_str());
}

// The document as libxml2's text writer makes it from the same calls.
std::string Reference(const std::string& encoding, const std::vector<Element>& elements) {
    xmlCharEncodingHandlerPtr encoder =
        encoding == "UTF-8" ? nullptr : xmlFindCharEncodingHandler("CP932");
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlOutputBufferPtr out = xmlOutputBufferCreateBuffer(buffer, encoder);
    xmlTextWriterPtr w = xmlNewTextWriter(out);
    xmlTextWriterSetIndent(w, 0);
    const std::string decl = "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n";
    xmlTextWriterWriteRaw(w, X(decl));
    xmlTextWriterStartElement(w, BAD_CAST "R");
    for (const Element& e : elements) {
        xmlTextWriterStartElement(w, X(TXmlSaveDoc::EscapeText(e.name)));
        if (!e.attrName.empty()) {
            xmlTextWriterWriteAttribute(w, X(TXmlSaveDoc::EscapeText(e.attrName)),
                                        X(TXmlSaveDoc::EscapeText(e.attrValue)));
        }
        xmlTextWriterWriteString(w, X(TXmlSaveDoc::EscapeText(e.text)));
        xmlTextWriterEndElement(w);
    }
    xmlTextWriterStartElement(w, BAD_CAST "EMPTY");
    xmlTextWriterWriteAttribute(w, BAD_CAST "a", BAD_CAST "1");
    xmlTextWriterEndDocument(w);
    xmlTextWriterFlush(w);
    xmlFreeTextWriter(w);
    std::string bytes(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                      static_cast<std::size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return bytes;
}

std::string Ours(const std::string& encoding, const std::vector<Element>& elements) {
    TempFolder dir;
    const auto target = dir / "out.xml";
    TXmlSaveDoc doc("1.0", "", encoding, target);
    doc.AddRootElement("R");
    for (const Element& e : elements) {
        doc.AddTextElement({}, e.name, e.text, e.attrName, e.attrValue);
    }
    doc.AddElement({}, "EMPTY", "a", "1");
    doc.SaveAs(target);
    return ReadBytes(target);
}

// Element content: every XML character from 1 to U+FFFF (no surrogates) and a few
// beyond, 64 to an element, plus the characters the file escapes.
std::vector<Element> ContentElements() {
    std::vector<Element> out;
    std::string text;
    int n = 0;
    auto flush = [&] {
        out.push_back({"T", text, "", ""});
        text.clear();
        n = 0;
    };
    for (char32_t c = 1; c < 0x10000; ++c) {
        if ((c >= 0xD800 && c <= 0xDFFF) || NonXml(c)) {
            continue;
        }
        text += Utf8(c);
        if (++n == 64) {
            flush();
        }
    }
    for (char32_t c : {0x10000u, 0x1F600u, 0x20B9Fu, 0x10FFFFu}) {
        text += Utf8(c);
    }
    flush();
    out.push_back({"T", "A&B<C>\"D'E\r\nF\tG", "", ""});
    out.push_back({"T", "", "", ""});
    out.push_back({"N&<>", "x", "", ""});
    return out;
}

// Attribute values: ASCII (tab, line ends and escaped characters), Japanese, outside
// CP932.
std::vector<Element> AttributeElements() {
    std::vector<Element> out;
    std::string ascii;
    for (char32_t c = 1; c < 0x80; ++c) {
        if (!NonXml(c)) {
            ascii += static_cast<char>(c);
        }
    }
    out.push_back({"T", "v", "line", ascii});
    out.push_back({"T", "v", "line", "株式会社①～€😀"});
    out.push_back({"T", "v", "a&b", "1"});
    return out;
}

TEST(XmlSaveDocCompat, ContentMatchesTheReferenceInCp932) {
    const auto elements = ContentElements();
    EXPECT_EQ(Ours("Shift_JIS", elements), Reference("Shift_JIS", elements));
}

TEST(XmlSaveDocCompat, ContentMatchesTheReferenceInUtf8) {
    const auto elements = ContentElements();
    EXPECT_EQ(Ours("UTF-8", elements), Reference("UTF-8", elements));
}

TEST(XmlSaveDocCompat, AttributesMatchTheReference) {
    const auto elements = AttributeElements();
    EXPECT_EQ(Ours("Shift_JIS", elements), Reference("Shift_JIS", elements));
    EXPECT_EQ(Ours("UTF-8", elements), Reference("UTF-8", elements));
}

}  // namespace
}  // namespace ruvato::link
