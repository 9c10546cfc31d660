/*
 * Gives each link test its own temporary folder, created with mkdtemp and removed with its
 * contents on destruction, plus raw whole-file read and write helpers and a libxml2 document
 * wrapper. ParsedXml maps a Shift_JIS declaration to libxml2's CP932 handler before parsing.
 * Children, Child, Name and Text walk the nodes that Root returns, so they are valid only while
 * the ParsedXml that owns them lives.
 */
#pragma once
// Shared helpers of the link tests: a fresh temporary folder per test, whole-file
// reads and a parser that reads the intermediate file back.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ruvato::link::testing {

// A temporary folder unique to this process and test, removed at the end.
class TempFolder {
  public:
    TempFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // current_test_info is null outside a running test, hence the "x" fallback; parameterized
        // names such as "Suite/0" would otherwise add a subfolder, so each '/' becomes '_'.
        std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "x";
        for (char& c : name) {
            if (c == '/')
                c = '_';
        }
        // mkdtemp replaces the trailing six X's with a unique suffix, giving e.g.
        // "link-4242-XmlSaveDoc.Foo-a1B2c3" under the system temporary folder.
        std::string pattern = (std::filesystem::temp_directory_path() /
                               ("link-" + std::to_string(::getpid()) + "-" + name + "-XXXXXX"))
                                  .string();
        // mkdtemp rewrites the pattern in place and creates the folder, so the string's own
        // writable buffer is passed and then kept as the path.
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        // Owner permissions are restored on the folder itself first so that a test which removed
        // them does not make remove_all fail; both calls report through ec, so the destructor
        // never throws.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    // Not copyable, so no two objects remove one folder.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// Binary mode keeps every byte, CR and NUL included; a file that cannot be opened yields an empty
// string, not an error.
inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Creates or truncates the file and writes the bytes exactly as given.
inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Parses a file the way a Windows receiver does: a Shift_JIS declaration means CP932.
struct ParsedXml {
    explicit ParsedXml(const std::filesystem::path& path) {
        // Registers "Shift_JIS" as an alias of the CP932 handler, so the declared encoding is
        // decoded with CP932 tables.
        xmlAddEncodingAlias("CP932", "Shift_JIS");
        // NONET forbids network access and NOBLANKS drops whitespace-only text nodes; on a parse
        // failure doc stays null and Root reports null.
        doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    }
    ~ParsedXml() {
        if (doc != nullptr)
            xmlFreeDoc(doc);
    }
    ParsedXml(const ParsedXml&) = delete;
    ParsedXml& operator=(const ParsedXml&) = delete;

    xmlNodePtr Root() const { return doc ? xmlDocGetRootElement(doc) : nullptr; }

    xmlDocPtr doc = nullptr;
};

inline std::string Name(xmlNodePtr n) {
    return reinterpret_cast<const char*>(n->name);
}

inline std::string Text(xmlNodePtr n) {
    // Returns the concatenated text of the node and its descendants with one level of entities
    // resolved; the libxml2 buffer is freed here.
    xmlChar* c = xmlNodeGetContent(n);
    std::string s = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return s;
}

// The element children of a node.
inline std::vector<xmlNodePtr> Children(xmlNodePtr n) {
    std::vector<xmlNodePtr> out;
    // A null node yields an empty list; text, comment and other non-element nodes are skipped.
    for (xmlNodePtr c = n ? n->children : nullptr; c != nullptr; c = c->next) {
        if (c->type == XML_ELEMENT_NODE)
            out.push_back(c);
    }
    return out;
}

inline xmlNodePtr Child(xmlNodePtr n, const std::string& name) {
    // The first match in document order wins; null when none matches.
    for (xmlNodePtr c : Children(n)) {
        if (Name(c) == name)
            return c;
    }
    return nullptr;
}

}  // namespace ruvato::link::testing
