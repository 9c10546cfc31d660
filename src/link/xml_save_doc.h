#pragma once
// TXmlSaveDoc: the writer of the intermediate XML file.
//
// The document is streamed, not held in memory: every element is written to a
// temporary file as soon as it is added, so a file of a hundred thousand assets
// needs a few megabytes, not gigabytes. The temporary file lies beside the target
// and has no name (platform::TReplacingFile): nothing reaches the target's folder
// before SaveAs(), which finishes the stream and puts the file in the target's
// place in one step. A writer destroyed without a successful SaveAs(), or a
// process killed at any moment, leaves no file and an existing file untouched.
// Only a regular file is ever replaced.
//
// Streaming fixes one rule on the callers: an element can only receive children
// while it is still open, that is while it or one of its descendants was the last
// element added. Adding under an element whose later sibling (or a sibling of an
// ancestor) has been added since is a programming error and throws
// std::logic_error. Every caller of this program builds the file strictly in
// document order.
//
// Output encoding "Shift_JIS": the declaration says encoding="Shift_JIS" and the
// bytes are CP932, as Windows programs write and read Shift_JIS (～ 81 60, ① 87 40,
// ㈱ 87 8A, 髙 FB FC). A character that CP932 cannot hold (€, emoji, 𠮷) is written
// as a numeric character reference (&#8364;), so the file stays valid XML and a
// reader gets the character back. A character that XML 1.0 does not allow at all
// (a C0 control other than tab, line feed and carriage return; U+FFFE, U+FFFF) in a
// name or text fails the document: SaveAs throws EXmlSaveError and writes nothing,
// so every file written parses. The declaration is followed by a line feed and the
// file ends with a line feed; there is no other whitespace between elements.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ruvato::link {

// A failure of the file itself (cannot create, write or rename it). Not an export error.
class EXmlSaveError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Handle of an element of the document; the default value means "no element".
class TXmlNode {
  public:
    TXmlNode() = default;
    bool IsNull() const { return id_ == 0; }
    friend bool operator==(TXmlNode a, TXmlNode b) = default;

  private:
    friend class TXmlSaveDoc;
    explicit TXmlNode(std::size_t id) : id_(id) {}
    std::size_t id_ = 0;
};

// A fixed list of element names with their tags in the output encoding, made once by
// TXmlSaveDoc::PrepareNames for the lines of texts a caller writes many times. Valid
// only with the document that made it.
class TXmlNameList {
  public:
    TXmlNameList() = default;
    std::size_t Size() const { return entries_.size(); }

  private:
    friend class TXmlSaveDoc;
    // Tags up to this length are also kept in fixed-size blocks, copied whole.
    static constexpr std::size_t kPadded = 48;
    struct Entry {
        std::string name;         // as the caller gave it
        std::string tags;         // "<" name ">" then "</" name ">", escaped and encoded
        std::size_t openLen = 0;  // length of the start tag; 0: the name fails the document
        bool padded = false;      // both tags fit open and close
        std::array<char, kPadded> open{};
        std::array<char, kPadded> close{};
    };
    // The whole line as joints: before the first text its start tag, between two
    // texts the end tag of the one and the start tag of the next, after the last
    // its end tag; each in a slot of kJoint bytes, copied whole, so that a text
    // costs one copy of tags. Empty when a joint does not fit its slot or a name
    // fails the document (the entries are written one by one then).
    static constexpr std::size_t kJoint = 64;
    std::string joints_;
    std::vector<std::uint8_t> jointLens_;
    const void* doc_ = nullptr;
    std::vector<Entry> entries_;
};

class TXmlSaveDoc {
  public:
    // version: the declaration's version ("1.0"); standalone: written only when not
    // empty; encoding: "Shift_JIS" (CP932 bytes), "UTF-8", or another name iconv
    // knows. `target` is where SaveAs() will put the file: the stream then goes to a
    // file without a name in the same folder so that SaveAs() only gives it its name.
    // Without a target (or when no file can be created there yet) the stream goes to
    // a private temporary file and SaveAs() copies it beside the target first.
    // Throws EXmlSaveError when the encoding is unknown or no temporary file at all
    // can be created.
    TXmlSaveDoc(std::string_view version, std::string_view standalone, std::string_view encoding,
                const std::filesystem::path& target = {});
    ~TXmlSaveDoc();
    TXmlSaveDoc(const TXmlSaveDoc&) = delete;
    TXmlSaveDoc& operator=(const TXmlSaveDoc&) = delete;

    // Replaces, in this order, & < > " ' by &amp; &lt; &gt; &quot; &apos;. The writer
    // applies it to every name and value it is given and then writes the result as
    // ordinary character data, so these characters reach the file escaped twice
    // (& is written &amp;amp;): that is the format the receiving program reads.
    static std::string EscapeText(std::string_view text);

    // Creates the document element. Only once, before any other element.
    TXmlNode AddRootElement(std::string_view name, std::string_view nameSpace = {});
    // Appends an element as the last child of `parent` (of the document element when
    // `parent` is null); sets one attribute when attrName is not empty.
    TXmlNode AddElement(TXmlNode parent, std::string_view name, std::string_view attrName = {},
                        std::string_view attrValue = {});
    // Appends an element with one text child (also when the text is empty: the
    // element is written as a start and an end tag).
    void AddTextElement(TXmlNode parent, std::string_view name, std::string_view text,
                        std::string_view attrName = {}, std::string_view attrValue = {});

    // The tags of `names`, escaped and encoded as AddTextElement writes them, for
    // AddTextElements. Does not change the document.
    TXmlNameList PrepareNames(std::span<const std::string> names) const;
    // Appends, for each name of `names` in order, an element with the text at the
    // same position of `texts`: the same bytes as one AddTextElement per pair, without
    // an attribute. std::invalid_argument when the sizes differ, std::logic_error
    // when `names` was prepared by another document. False when a text was not
    // written whole: it held a character XML does not allow or a byte that is no
    // UTF-8 (the document has failed then, as by AddTextElement) or a NUL (where it
    // ends); the caller may name the faulty text in its own words.
    bool AddTextElements(TXmlNode parent, const TXmlNameList& names,
                         std::span<const std::string_view> texts);

    // Finishes the document and puts it at `path`, replacing an existing regular file
    // there (whose mode the new file takes; a new file gets 0666 less the umask).
    // Throws EXmlSaveError when any write failed, the file cannot be placed or
    // `path` is a folder, a device, a FIFO or a socket; the target is then untouched
    // and no temporary file is left. Saving twice is an error.
    void SaveAs(const std::filesystem::path& path);
    bool Saved() const { return saved_; }

  private:
    struct Impl;
    void EnsureOpen() const;
    void CloseDownTo(std::size_t parentId);  // closes open elements above parentId
    std::size_t ResolveParent(TXmlNode parent) const;
    // The joints of a prepared list, when every one fits its slot.
    static void JoinTags(TXmlNameList& list);
    // The elements of AddTextElements, by the joints or one entry after another.
    static void WriteJoined(Impl& im, const TXmlNameList& names,
                            std::span<const std::string_view> texts);
    static void WriteEntries(Impl& im, const TXmlNameList& names,
                             std::span<const std::string_view> texts);

    Impl* impl_;
    std::vector<std::size_t> open_;  // ids of the open elements, document element first
    std::size_t nextId_ = 1;
    bool saved_ = false;
};

}  // namespace ruvato::link
