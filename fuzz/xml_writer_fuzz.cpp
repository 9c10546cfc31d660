// The intermediate file's XML writer with hostile texts, libxml2 as the oracle.
//
// The input is a list of elements (depth, name from the file's own names, text,
// attribute value). Texts are made XML characters, or, when the first byte asks
// for it, keep the characters XML does not allow (C0 controls, U+FFFE, U+FFFF).
// Invariants: every file written parses; every element is where it was added;
// its text and attribute read back as EscapeText of what went in (the double
// escaping of the format), characters CP932 cannot hold included. A content text
// that is not UTF-8, and a text or attribute value holding a character XML does
// not allow, fail the save and leave no file.
#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "link/xml_save_doc.h"

namespace {

using namespace ruvato;
using fuzz::Check;
namespace fs = std::filesystem;

const char* const kNames[] = {"BASIC",        "DATA",     "TEIGAKU_MEISAI",
                              "SHISAN_NAME",  "KANRI_NO", "LEASE_BIKOU_UP",
                              "IKKATU_TOUKI", "A",        "B"};

const fuzz::ScratchFolder kFolder("xml");

const fs::path& Folder() {
    return kFolder.Path();
}

// Appends the code point as UTF-8.
void PutUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The bytes read as UTF-8 where they are; every other byte read as Latin-1
// (so hostile bytes become characters); only XML characters kept, unless
// `nonXml` is given: then the characters XML does not allow stay too (but NUL,
// which ends a text), and *nonXml tells whether the text holds one.
std::string XmlText(const std::string& raw, bool* nonXml = nullptr) {
    std::string out;
    std::size_t i = 0;
    while (i < raw.size()) {
        const auto b = static_cast<unsigned char>(raw[i]);
        std::size_t len = 1;
        char32_t c = b;
        const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (need > 1 && i + need <= raw.size() && fuzz::IsUtf8(raw.substr(i, need))) {
            c = b & (0xFF >> (need + 1));
            for (std::size_t k = 1; k < need; ++k) {
                c = (c << 6) | (static_cast<unsigned char>(raw[i + k]) & 0x3F);
            }
            len = need;
        }
        if (IsXmlChar(c)) {
            PutUtf8(out, c);
        } else if (nonXml != nullptr && c != 0 && (c < 0x20 || c == 0xFFFE || c == 0xFFFF)) {
            PutUtf8(out, c);
            *nonXml = true;
        }
        i += len;
    }
    return out;
}

struct Element {
    std::size_t parent;  // index + 1 of the parent element, 0 = under the root
    std::string name;
    std::string text;
    bool hasText = false;
    std::string attr;
    bool hasAttr = false;
};

std::string Attr(xmlNodePtr n, const char* name) {
    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
    std::string s = v != nullptr ? reinterpret_cast<const char*>(v) : "\x01none";
    xmlFree(v);
    return s;
}

std::string Content(xmlNodePtr n) {
    xmlChar* v = xmlNodeGetContent(n);
    std::string s = v != nullptr ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return s;
}

std::vector<xmlNodePtr> Kids(xmlNodePtr n) {
    std::vector<xmlNodePtr> out;
    for (xmlNodePtr c = n->children; c != nullptr; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool aliased = [] {
        xmlAddEncodingAlias("CP932", "Shift_JIS");
        return true;
    }();
    (void)aliased;
    if (size > 8192) {
        return 0;
    }
    fuzz::Input in(data, size);
    const std::uint8_t mode = in.Byte();
    const bool rawContent = (mode & 0x0F) == 0x0F;
    const bool keepNonXml = (mode & 0x30) == 0x30;

    // Elements in document order; an element's parent is the root or an element
    // without text that is still open (on the path to the last one added).
    std::vector<Element> elements;
    std::vector<std::size_t> openPath;  // indexes + 1 of the open elements without text
    bool badContent = false;
    bool nonXml = false;  // a text or attribute value holds a character XML does not allow
    while (!in.Empty() && elements.size() < 48) {
        const std::uint8_t shape = in.Byte();
        Element e;
        const std::size_t depth = openPath.empty() ? 0 : (shape >> 4) % (openPath.size() + 1);
        openPath.resize(depth);
        e.parent = depth == 0 ? 0 : openPath.back();
        e.name = kNames[shape % std::size(kNames)];
        e.hasText = (shape & 0x08) != 0;
        e.hasAttr = (shape & 0x04) != 0;
        if (e.hasText) {
            const std::string raw = in.Piece(60);
            if (rawContent && raw.find('\0') == std::string::npos && !fuzz::IsUtf8(raw)) {
                e.text = raw;
                badContent = true;
            } else {
                e.text = XmlText(raw, keepNonXml ? &nonXml : nullptr);
            }
        }
        if (e.hasAttr) {
            e.attr = XmlText(in.Piece(40), keepNonXml ? &nonXml : nullptr);
        }
        elements.push_back(e);
        if (!e.hasText) {
            openPath.push_back(elements.size());
        }
    }

    const fs::path target = Folder() / "out.xml";
    std::error_code ec;
    fs::remove(target, ec);
    bool saved = false;
    {
        link::TXmlSaveDoc doc("1.0", "", "Shift_JIS", target);
        std::vector<link::TXmlNode> nodes;
        doc.AddRootElement("REPORT");
        for (const Element& e : elements) {
            const link::TXmlNode parent = e.parent == 0 ? link::TXmlNode{} : nodes[e.parent - 1];
            if (e.hasText) {
                doc.AddTextElement(parent, e.name, e.text, e.hasAttr ? "line" : "", e.attr);
                nodes.emplace_back();
            } else {
                nodes.push_back(doc.AddElement(parent, e.name, e.hasAttr ? "line" : "", e.attr));
            }
        }
        try {
            doc.SaveAs(target);
            saved = true;
        } catch (const link::EXmlSaveError&) {
        }
    }
    std::string bytes;
    xmlDocPtr xml = nullptr;
    if (saved) {
        std::ifstream file(target, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), {});
        xml = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "out.xml", nullptr,
                            XML_PARSE_NONET);
        Check(xml != nullptr, "libxml2 parses every file written", bytes);
    }
    if (badContent || nonXml) {
        Check(!saved && fs::is_empty(Folder()),
              "text that is not UTF-8 or holds a character XML does not allow fails the save, "
              "no file");
        return 0;
    }
    Check(saved, "the document is saved");
    Check(fs::directory_iterator(Folder()) != fs::directory_iterator() &&
              std::distance(fs::directory_iterator(Folder()), fs::directory_iterator()) == 1,
          "only the target is left in the folder");

    // Walk the parsed tree in document order against the elements.
    std::vector<xmlNodePtr> parsed(elements.size(), nullptr);
    std::vector<std::size_t> childSeen(elements.size() + 1, 0);
    xmlNodePtr root = xmlDocGetRootElement(xml);
    Check(root != nullptr && std::string(reinterpret_cast<const char*>(root->name)) == "REPORT",
          "the root is REPORT", bytes);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const Element& e = elements[i];
        xmlNodePtr parentNode = e.parent == 0 ? root : parsed[e.parent - 1];
        const std::vector<xmlNodePtr> kids = Kids(parentNode);
        const std::size_t at = childSeen[e.parent]++;
        Check(at < kids.size(), "the element is under its parent", bytes);
        xmlNodePtr n = kids[at];
        parsed[i] = n;
        Check(std::string(reinterpret_cast<const char*>(n->name)) == e.name, "the element's name",
              bytes);
        if (e.hasText) {
            Check(Content(n) == link::TXmlSaveDoc::EscapeText(fuzz::Cp932Canonical(e.text)),
                  "the text reads back escaped once", e.text);
        }
        if (e.hasAttr) {
            // Attribute values carry every character beyond ASCII as a reference.
            Check(Attr(n, "line") == link::TXmlSaveDoc::EscapeText(e.attr),
                  "the attribute reads back escaped once", e.attr);
        }
    }
    xmlFreeDoc(xml);
    fs::remove(target, ec);
    return 0;
}
