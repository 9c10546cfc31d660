#include "xml_save_doc.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "platform/replace_file.h"
#include "util/ascii.h"
#include "util/cp932_table.h"
#include "util/errno_text.h"
#include "util/short_text.h"
#include "util/utf8.h"
#include "xml_output.h"

namespace ruvato::link {
namespace {

using xml_output::EncodedChar;
using xml_output::Encoder;
using xml_output::OutBuffer;

namespace fs = std::filesystem;

using util::ErrnoText;

// The report of a write that failed: the file when it is known, then the reason.
std::string NotWritten(const std::string& target, int err) {
    const std::string file = target.empty() ? "ﾌｧｲﾙ" : "ﾌｧｲﾙ(" + target + ")";
    return file + "に書き込めません。\r" + ErrnoText(err);
}

fs::path FolderOf(const fs::path& path) {
    fs::path folder = path.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// mkstemp in `folder`; -1 and errno on failure.
int CreateTempIn(const fs::path& folder, const std::string& stem, fs::path* created) {
    std::string pattern = (folder / ("." + stem + ".XXXXXX")).string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    int fd = ::mkstemp(buf.data());
    if (fd >= 0)
        *created = fs::path(buf.data());
    return fd;
}

bool WriteAll(int fd, const char* data, std::size_t size, int* err) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *err = errno;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// How a text is escaped on its way into the file. Names, attribute values and
// element texts are given as the callers have them: the five characters of
// EscapeText are escaped here, and the writer then escapes its own markup once
// more, so "&" reaches the file as "&amp;amp;" (the format the receiver reads).
enum TextKind {
    kRaw,      // the declaration: as it is
    kName,     // element and attribute names: EscapeText
    kContent,  // element text: EscapeText, then & < > " and carriage return
    kAttr,     // attribute value: as element text, also line feed and tab;
               // characters beyond ASCII as "&#xH;"
    kKindCount
};

// The C0 controls XML 1.0 does not allow in a document (tab, line feed and carriage
// return are characters; NUL ends a text before it is reached).
constexpr bool NonXmlAscii(std::size_t b) {
    return b < 0x20 && b != '\t' && b != '\n' && b != '\r';
}

// U+FFFE and U+FFFF: no XML characters either, not even as a reference.
constexpr bool NonXmlCodePoint(char32_t c) {
    return c == 0xFFFE || c == 0xFFFF || (c < 0x80 && NonXmlAscii(c));
}

// Per kind and ASCII byte: the replacement, or nullptr when the byte stays.
struct EscapeTable {
    std::array<std::array<const char*, 128>, kKindCount> text{};
    // 1 for bytes 1 to 127 that stay as they are (a run of them is copied at once).
    std::array<std::array<std::uint8_t, 256>, kKindCount> plain{};

    EscapeTable() {
        auto set = [this](int kind, char c, const char* with) {
            text[static_cast<std::size_t>(kind)][static_cast<unsigned char>(c)] = with;
        };
        set(kName, '&', "&amp;");
        set(kName, '<', "&lt;");
        set(kName, '>', "&gt;");
        set(kName, '"', "&quot;");
        set(kName, '\'', "&apos;");
        for (int kind : {kContent, kAttr}) {
            set(kind, '&', "&amp;amp;");
            set(kind, '<', "&amp;lt;");
            set(kind, '>', "&amp;gt;");
            set(kind, '"', "&amp;quot;");
            set(kind, '\'', "&amp;apos;");
            set(kind, '\r', "&#13;");
        }
        set(kAttr, '\n', "&#10;");
        set(kAttr, '\t', "&#9;");
        for (std::size_t kind = 0; kind < kKindCount; ++kind) {
            for (std::size_t b = 1; b < 128; ++b) {
                plain[kind][b] = text[kind][b] == nullptr && (kind == kRaw || !NonXmlAscii(b));
            }
        }
    }
};

const EscapeTable kEscapes;

constexpr std::size_t kFlushAt = 1 << 20;
// The file goes to the disk in steps of this size while it is written, and each
// step's pages leave the page cache once they are on the disk: a file of gigabytes
// then passes through a few megabytes of cache instead of filling it (fresh cache
// pages are what the copies into the file cost most, and the machine's other work
// keeps its cache), and the sync before the file takes its name waits only for the
// last steps.
constexpr off_t kWritebackStep = off_t{8} << 20;

}  // namespace

struct TXmlSaveDoc::Impl {
    int fd = -1;
    // The file that takes the target's place; null for the private stream, a
    // file without a name in the temporary folder that SaveAs copies from.
    std::unique_ptr<platform::TReplacingFile> file;
    bool failed = false;
    bool open = false;  // the stream accepts elements
    std::string error;
    std::string target;  // the file the document is saved as, for the reports
    // The output encoding: CP932's table, or else an iconv encoder; neither for UTF-8.
    const util::Cp932Char* cp932 = nullptr;
    std::unique_ptr<Encoder> encoder;
    bool asciiSame = true;  // ASCII is written as it is
    OutBuffer out;          // bytes not yet written to fd
    off_t written = 0;      // bytes written to fd
    off_t handedOver = 0;   // bytes whose writeback has been started
    off_t released = 0;     // bytes on the disk and out of the page cache
    bool stepwise = true;   // the file system takes writeback steps
    // Open elements, document element first: the encoded names of the first `depth`
    // entries (the strings are reused, so a line element costs no allocation), and
    // whether the start tag still waits for its ">" (an element without content
    // ends "/>").
    std::vector<std::string> names;
    std::size_t depth = 0;
    bool startTagOpen = false;
    // Texts not written whole (a character XML does not allow, a byte that is no
    // UTF-8, a NUL that cut them): the caller of AddTextElements learns of them
    // without a pass of its own.
    std::size_t unwritable = 0;

    bool Encoded() const { return cp932 != nullptr || encoder != nullptr; }
    void Fail(std::string message) {
        if (!failed) {
            failed = true;
            error = std::move(message);
        }
    }
    void Flush() {
        if (failed || out.empty()) {
            out.clear();
            return;
        }
        int err = 0;
        if (!WriteAll(fd, out.data(), out.size(), &err)) {
            Fail(NotWritten(target, err));
            out.clear();
            return;
        }
        written += static_cast<off_t>(out.size());
        out.clear();
        if (stepwise && written - handedOver >= kWritebackStep) {
            HandOver();
        }
    }
    // Starts the writeback of what was written since the last step, and waits for
    // the step before (started a step's writing ago, mostly done by now) to drop
    // its pages. A failed writeback that the wait reports would not be reported
    // again by the sync that ends the file: it fails the document here.
    void HandOver() {
        if (!SyncRange(handedOver, written - handedOver, SYNC_FILE_RANGE_WRITE)) {
            return;
        }
        if (handedOver > released) {
            if (!SyncRange(released, handedOver - released,
                           SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                               SYNC_FILE_RANGE_WAIT_AFTER)) {
                return;
            }
            ::posix_fadvise(fd, released, handedOver - released, POSIX_FADV_DONTNEED);
            released = handedOver;
        }
        handedOver = written;
    }
    // sync_file_range; false when it reported a failure of the file (a file
    // system that cannot do it leaves everything to the final sync).
    bool SyncRange(off_t from, off_t length, unsigned int flags) {
        if (::sync_file_range(fd, from, length, flags) == 0) {
            return true;
        }
        const int err = errno;
        if (err == EINTR) {
            return false;  // tried again at the next step
        }
        if (err == EINVAL || err == ESPIPE || err == ENOSYS || err == EOPNOTSUPP) {
            stepwise = false;
            return false;
        }
        Fail(NotWritten(target, err));
        return false;
    }
    void MaybeFlush() {
        if (out.size() >= kFlushAt) {
            Flush();
        }
    }
    void CharRef(char32_t c, bool hex) {
        char buf[24];
        const int n =
            std::snprintf(buf, sizeof buf, hex ? "&#x%X;" : "&#%u;", static_cast<unsigned>(c));
        out.append(buf, static_cast<std::size_t>(n));
    }
    // A character XML 1.0 does not allow fails the document: written raw or as a
    // reference, it would leave a file that no reader parses.
    void NotXml(char32_t c) {
        ++unwritable;
        char text[64];
        std::snprintf(text, sizeof text, "XML writer failed at text: U+%04X is no XML character",
                      static_cast<unsigned>(c));
        Fail(text);
    }
    // Appends `text` in the output encoding, escaped as `kind` asks. A text ends at
    // its first NUL. Text that is not UTF-8 fails the document, except in an
    // attribute value, where such a byte is written as a reference; so does a
    // character XML does not allow (NotXml).
    void Put(std::string_view text, TextKind kind) {
        const auto& plain = kEscapes.plain[kind];
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        const auto* end = p + text.size();
        while (p < end) {
            if (asciiSame) {
                p = PutPlainRun(p, end, plain);
                if (p == end) {
                    break;
                }
            }
            const unsigned char b = *p;
            if (b == 0) {
                ++unwritable;
                break;
            }
            if (b < 0x80) {
                if (!PutAscii(b, kind)) {
                    return;
                }
                ++p;
                continue;
            }
            if (Encoded() && kind != kAttr) {
                p = PutThreeByteRun(p, end);
                if (p == end || *p < 0x80) {
                    continue;
                }
            }
            if (!PutBeyondAscii(p, end, kind)) {
                return;
            }
        }
    }
    // Copies the bytes from `p` on that stay as they are; returns the first other.
    [[gnu::always_inline]] const unsigned char* PutPlainRun(
        const unsigned char* p, const unsigned char* end,
        const std::array<std::uint8_t, 256>& plain) {
        const auto* run = p;
        while (p < end && plain[*p] != 0) {
            ++p;
        }
        if (p != run) {
            out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
        }
        return p;
    }
    // One ASCII byte other than NUL; false when it failed the document.
    [[gnu::always_inline]] bool PutAscii(unsigned char b, TextKind kind) {
        if (const char* escaped = kEscapes.text[kind][b]) {
            out.append(escaped);
        } else if (kind != kRaw && NonXmlAscii(b)) {
            NotXml(b);
            return false;
        } else {
            PutChar(b);
        }
        return true;
    }
    // Runs of three-byte characters (kana, kanji, full-width forms), the bulk of
    // the names: checked as util::DecodeUtf8 checks them, converted in place.
    // Returns the first byte after the run.
    [[gnu::always_inline]] const unsigned char* PutThreeByteRun(const unsigned char* p,
                                                                const unsigned char* end) {
        while (end - p >= 3 && (p[0] & 0xF0) == 0xE0 && (p[1] & 0xC0) == 0x80 &&
               (p[2] & 0xC0) == 0x80) {
            const auto c =
                static_cast<char32_t>(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF) || c >= 0xFFFE) {
                break;
            }
            PutChar(c);
            p += 3;
        }
        return p;
    }
    // The character (or, in an attribute value, the byte that is no UTF-8) at
    // `p`, which moves past it; false when it failed the document.
    bool PutBeyondAscii(const unsigned char*& p, const unsigned char* end, TextKind kind) {
        const unsigned char b = *p;
        std::size_t len = 0;
        const char32_t c = util::DecodeUtf8(p, end, len);
        if (len != 0 && kind != kRaw && NonXmlCodePoint(c)) {
            NotXml(c);
            return false;
        }
        if (kind == kAttr) {
            if (len == 0) {
                CharRef(b, true);
                ++p;
            } else {
                CharRef(c, true);
                p += len;
            }
            return true;
        }
        if (len == 0) {
            ++unwritable;
            Fail("XML writer failed at text: not UTF-8");
            return false;
        }
        if (!Encoded()) {
            out.append(reinterpret_cast<const char*>(p), len);
        } else {
            PutChar(c);
        }
        p += len;
        return true;
    }
    // Element and attribute names as Put(name, kName) writes them, by the address of
    // the caller's text: a document repeats a few dozen names hundreds of thousands
    // of times, from the same tables. A hit is compared byte by byte, so an address
    // reused for another text is simply converted again. Open addressing with
    // linear probing; emptied when half full, so callers passing ever new addresses
    // keep it small.
    struct CachedName {
        const char* address = nullptr;
        std::string source;
        std::string written;
        std::string tags;  // "<" written ">" then "</" written ">"
    };
    static constexpr std::size_t kNameSlots = 1024;  // the hash keeps the top 10 bits
    std::vector<CachedName> nameCache = std::vector<CachedName>(kNameSlots);
    std::size_t namesCached = 0;
    // The entry of a name, converted on a miss; null for a name that cannot be kept
    // (one that fails the document).
    const CachedName* NameEntry(std::string_view name) {
        if (name.data() == nullptr) {
            return nullptr;
        }
        const auto hash = [&name] {
            return static_cast<std::size_t>(
                (reinterpret_cast<std::uintptr_t>(name.data()) * 0x9E3779B97F4A7C15ull) >> 54);
        };
        std::size_t slot = hash();
        while (nameCache[slot].address != nullptr && nameCache[slot].address != name.data()) {
            slot = (slot + 1) % kNameSlots;
        }
        CachedName* cached = &nameCache[slot];
        if (cached->address != nullptr && cached->source.size() == name.size() &&
            std::memcmp(cached->source.data(), name.data(), name.size()) == 0) {
            return cached;
        }
        const bool failedBefore = failed;
        const std::size_t at = out.size();
        Put(name, kName);
        std::string written(out.data() + at, out.size() - at);
        out.resize(at);
        if (failed != failedBefore) {
            return nullptr;
        }
        if (cached->address == nullptr) {
            if (namesCached == kNameSlots / 2) {
                for (CachedName& c : nameCache) {
                    c.address = nullptr;
                }
                namesCached = 0;
                cached = &nameCache[hash()];
            }
            ++namesCached;
        }
        cached->address = name.data();
        cached->source.assign(name);
        cached->written = std::move(written);
        cached->tags.assign("<").append(cached->written).append(">");
        cached->tags.append("</").append(cached->written).append(">");
        return cached;
    }
    // The texts of lines that are not plain bytes (names, eras) as Put(text,
    // kContent) writes them, by their bytes: a register repeats its names, so each
    // is converted once. Direct-mapped; only texts written whole are kept, up to
    // kCachedTextMax bytes each, so the cache stays small.
    struct CachedText {
        std::string source;
        std::string written;  // empty: the slot is unused
    };
    static constexpr std::size_t kTextSlots = 256;
    static constexpr std::size_t kCachedTextMax = 64;
    std::vector<CachedText> textCache = std::vector<CachedText>(kTextSlots);
    void PutContent(std::string_view text) {
        if (text.size() > kCachedTextMax) {
            Put(text, kContent);
            return;
        }
        CachedText& cached = textCache[util::ShortTextHash(text) >> 56];
        if (!cached.written.empty() && cached.source == text) {
            out.append(cached.written);
            return;
        }
        const std::size_t unwritableBefore = unwritable;
        const bool failedBefore = failed;
        const std::size_t at = out.size();
        Put(text, kContent);
        if (unwritable == unwritableBefore && failed == failedBefore && out.size() > at) {
            cached.source.assign(text);
            cached.written.assign(out.data() + at, out.size() - at);
        }
    }
    void PutName(std::string_view name) {
        if (const CachedName* cached = NameEntry(name)) {
            out.append(cached->written);
        } else {
            Put(name, kName);
        }
    }
    [[gnu::always_inline]] void PutChar(char32_t c) {
        if (cp932 != nullptr) {
            if (c < 0x10000 && cp932[c].refused == 0) {
                // Both bytes are copied at once; only len of them count.
                char* w = out.room(cp932[c].bytes.size());
                std::memcpy(w, cp932[c].bytes.data(), cp932[c].bytes.size());
                out.commit(cp932[c].len);
            } else {
                CharRef(c, false);
            }
            return;
        }
        const EncodedChar& e = encoder->Lookup(c);
        if (e.len == 0) {
            CharRef(c, false);
        } else {
            // All the character's bytes are copied at once; only e.len of them count.
            char* w = out.room(e.bytes.size());
            std::memcpy(w, e.bytes.data(), e.bytes.size());
            out.commit(e.len);
        }
    }
    void CloseStartTag() {
        if (startTagOpen) {
            out.push_back('>');
            startTagOpen = false;
        }
    }
    // Writes "<name" and the attribute; answers where the encoded name stands in `out`.
    std::pair<std::size_t, std::size_t> OpenTag(std::string_view name, std::string_view attrName,
                                                std::string_view attrValue) {
        CloseStartTag();
        out.push_back('<');
        const std::size_t at = out.size();
        PutName(name);
        const std::size_t len = out.size() - at;
        if (!attrName.empty()) {
            out.push_back(' ');
            PutName(attrName);
            out.append("=\"");
            Put(attrValue, kAttr);
            out.push_back('"');
        }
        return {at, len};
    }
    void StartElement(std::string_view name, std::string_view attrName,
                      std::string_view attrValue) {
        const auto [at, len] = OpenTag(name, attrName, attrValue);
        if (depth == names.size()) {
            names.emplace_back();
        }
        names[depth++].assign(out.data() + at, len);
        startTagOpen = true;
    }
    // A whole element with one text child (start and end tag also for an empty text).
    void TextElement(std::string_view name, std::string_view text, std::string_view attrName,
                     std::string_view attrValue) {
        if (attrName.empty()) {
            // The common element: both tags come whole from the name table.
            CloseStartTag();
            if (const CachedName* cached = NameEntry(name)) {
                const std::size_t openLen = cached->written.size() + 2;
                const std::string_view tags = cached->tags;
                out.append(tags.substr(0, openLen));
                Put(text, kContent);
                out.append(tags.substr(openLen));
                MaybeFlush();
                return;
            }
        }
        const auto [at, len] = OpenTag(name, attrName, attrValue);
        out.push_back('>');
        Put(text, kContent);
        out.reserve(out.size() + len + 3);  // the name is copied from `out` itself
        out.append("</");
        out.append(out.data() + at, len);
        out.push_back('>');
        MaybeFlush();
    }
    void EndElement() {
        if (startTagOpen) {
            out.append("/>");
            startTagOpen = false;
        } else {
            out.append("</");
            out.append(names[depth - 1]);
            out.push_back('>');
        }
        --depth;
        MaybeFlush();
    }
    void Discard() {
        open = false;
        out.clear();
        if (file) {
            file.reset();
        } else if (fd >= 0) {
            ::close(fd);
        }
        fd = -1;
    }
};

TXmlSaveDoc::TXmlSaveDoc(std::string_view version, std::string_view standalone,
                         std::string_view encoding, const fs::path& target)
    : impl_(new Impl) {
    impl_->target = target.string();
    try {
        // Shift_JIS as Windows means it: CP932. The plain Shift_JIS table of iconv
        // is JIS-only and loses ～, －, ① and the like.
        if (util::AsciiEqualNoCase(encoding, "Shift_JIS") ||
            util::AsciiEqualNoCase(encoding, "CP932") ||
            util::AsciiEqualNoCase(encoding, "Windows-31J")) {
            try {
                impl_->cp932 = util::Cp932Table();
            } catch (const std::runtime_error&) {
                throw EXmlSaveError("unknown output encoding: CP932");
            }
        } else if (!util::AsciiEqualNoCase(encoding, "UTF-8")) {
            impl_->encoder = std::make_unique<Encoder>(std::string(encoding));
        }
        if (impl_->cp932 != nullptr) {
            for (char32_t c = 1; c < 0x80; ++c) {
                const util::Cp932Char& e = impl_->cp932[c];
                impl_->asciiSame = impl_->asciiSame && e.refused == 0 && e.len == 1 &&
                                   static_cast<unsigned char>(e.bytes[0]) == c;
            }
        } else if (impl_->encoder != nullptr) {
            impl_->asciiSame = impl_->encoder->AsciiSame();
        }

        if (!target.empty()) {
            try {
                impl_->file = std::make_unique<platform::TReplacingFile>(target);
                impl_->fd = impl_->file->Fd();
            } catch (const platform::EReplaceFileError&) {
                // SaveAs reports what stands in the way, if it still does then.
            }
        }
        if (impl_->fd < 0) {
            // No file beside the target (yet): stream into a private file that has no
            // name at all, so nothing is ever left behind; SaveAs copies it.
            fs::path unused;
            std::error_code ec;
            fs::path tmp = fs::temp_directory_path(ec);
            if (ec)
                tmp = "/tmp";
            impl_->fd = ::open(tmp.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
            if (impl_->fd < 0) {
                impl_->fd = CreateTempIn(tmp, "ruvato-xml", &unused);
                if (impl_->fd < 0) {
                    throw EXmlSaveError("一時ﾌｧｲﾙを作成できません。\r" + ErrnoText(errno));
                }
                ::unlink(unused.c_str());
            }
        }
        ::fcntl(impl_->fd, F_SETFD, FD_CLOEXEC);
        impl_->out.reserve(kFlushAt + (64 << 10));
        impl_->open = true;

        // The declaration names the encoding the receiver expects, not the converter.
        std::string decl = "<?xml version=\"" + EscapeText(version) + "\" encoding=\"" +
                           EscapeText(encoding) + "\"";
        if (!standalone.empty())
            decl += " standalone=\"" + EscapeText(standalone) + "\"";
        decl += "?>\n";
        impl_->Put(decl, kRaw);
    } catch (...) {
        impl_->Discard();
        delete impl_;
        throw;
    }
}

TXmlSaveDoc::~TXmlSaveDoc() {
    impl_->Discard();
    delete impl_;
}

std::string TXmlSaveDoc::EscapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

void TXmlSaveDoc::EnsureOpen() const {
    if (saved_ || !impl_->open)
        throw std::logic_error("TXmlSaveDoc: document is finished");
}

std::size_t TXmlSaveDoc::ResolveParent(TXmlNode parent) const {
    if (open_.empty())
        throw std::logic_error("TXmlSaveDoc: no document element yet");
    if (parent.IsNull())
        parent = TXmlNode(open_.front());
    if (open_.back() == parent.id_)
        return parent.id_;
    auto it = std::find(open_.begin(), open_.end(), parent.id_);
    if (it == open_.end()) {
        throw std::logic_error("TXmlSaveDoc: element is already closed (add in document order)");
    }
    return parent.id_;
}

void TXmlSaveDoc::CloseDownTo(std::size_t parentId) {
    while (!open_.empty() && open_.back() != parentId) {
        impl_->EndElement();
        open_.pop_back();
    }
}

TXmlNode TXmlSaveDoc::AddRootElement(std::string_view name, std::string_view nameSpace) {
    EnsureOpen();
    if (nextId_ != 1)
        throw std::logic_error("TXmlSaveDoc: the document element exists already");
    impl_->StartElement(name, nameSpace.empty() ? "" : "xmlns", nameSpace);
    std::size_t id = nextId_++;
    open_.push_back(id);
    return TXmlNode(id);
}

TXmlNode TXmlSaveDoc::AddElement(TXmlNode parent, std::string_view name, std::string_view attrName,
                                 std::string_view attrValue) {
    EnsureOpen();
    CloseDownTo(ResolveParent(parent));
    impl_->StartElement(name, attrName, attrValue);
    std::size_t id = nextId_++;
    open_.push_back(id);
    return TXmlNode(id);
}

void TXmlSaveDoc::AddTextElement(TXmlNode parent, std::string_view name, std::string_view text,
                                 std::string_view attrName, std::string_view attrValue) {
    EnsureOpen();
    // Texts go mostly under the innermost open element: nothing to close then.
    if (open_.empty() || open_.back() != parent.id_)
        CloseDownTo(ResolveParent(parent));
    ++nextId_;
    impl_->TextElement(name, text, attrName, attrValue);
}

TXmlNameList TXmlSaveDoc::PrepareNames(std::span<const std::string> names) const {
    Impl& im = *impl_;
    TXmlNameList list;
    list.doc_ = this;
    list.entries_.reserve(names.size());
    for (const std::string& name : names) {
        TXmlNameList::Entry& e = list.entries_.emplace_back();
        e.name = name;
        if (im.failed) {
            continue;  // nothing more reaches the file
        }
        // Converted at the end of the pending bytes and taken back out; a name that
        // fails the document here is left to AddTextElements, which fails it then.
        const std::size_t at = im.out.size();
        im.out.push_back('<');
        im.Put(name, kName);
        const std::size_t written = im.out.size() - at - 1;
        if (im.failed) {
            im.failed = false;
            im.error.clear();
        } else {
            e.tags.assign(im.out.data() + at, written + 1).append(">");
            e.tags.append("</").append(im.out.data() + at + 1, written).append(">");
            e.openLen = written + 2;
            e.padded = e.openLen <= TXmlNameList::kPadded &&
                       e.tags.size() - e.openLen <= TXmlNameList::kPadded;
            if (e.padded) {
                std::memcpy(e.open.data(), e.tags.data(), e.openLen);
                std::memcpy(e.close.data(), e.tags.data() + e.openLen, e.tags.size() - e.openLen);
            }
        }
        im.out.resize(at);
    }
    JoinTags(list);
    return list;
}

void TXmlSaveDoc::JoinTags(TXmlNameList& list) {
    constexpr std::size_t kJoint = TXmlNameList::kJoint;
    const std::size_t n = list.entries_.size();
    std::string joints((n + 1) * kJoint, '\0');
    std::vector<std::uint8_t> lens(n + 1);
    std::string_view closeBefore;
    for (std::size_t i = 0; i <= n; ++i) {
        std::string_view open;
        if (i < n) {
            const TXmlNameList::Entry& e = list.entries_[i];
            if (e.openLen == 0) {
                return;
            }
            open = std::string_view(e.tags).substr(0, e.openLen);
        }
        if (closeBefore.size() + open.size() > kJoint) {
            return;
        }
        char* slot = joints.data() + i * kJoint;
        std::copy(closeBefore.begin(), closeBefore.end(), slot);
        std::copy(open.begin(), open.end(), slot + closeBefore.size());
        lens[i] = static_cast<std::uint8_t>(closeBefore.size() + open.size());
        if (i < n) {
            closeBefore = std::string_view(list.entries_[i].tags).substr(list.entries_[i].openLen);
        }
    }
    list.joints_ = std::move(joints);
    list.jointLens_ = std::move(lens);
}

bool TXmlSaveDoc::AddTextElements(TXmlNode parent, const TXmlNameList& names,
                                  std::span<const std::string_view> texts) {
    if (names.doc_ != this) {
        throw std::logic_error("TXmlSaveDoc: name list of another document");
    }
    if (texts.size() != names.entries_.size()) {
        throw std::invalid_argument("TXmlSaveDoc: one text per name expected");
    }
    EnsureOpen();
    if (open_.empty() || open_.back() != parent.id_)
        CloseDownTo(ResolveParent(parent));
    nextId_ += texts.size();
    Impl& im = *impl_;
    im.CloseStartTag();
    const std::size_t unwritableBefore = im.unwritable;
    if (!names.joints_.empty()) {
        WriteJoined(im, names, texts);
    } else {
        WriteEntries(im, names, texts);
    }
    im.MaybeFlush();
    return im.unwritable == unwritableBefore;
}

void TXmlSaveDoc::WriteJoined(Impl& im, const TXmlNameList& names,
                              std::span<const std::string_view> texts) {
    constexpr std::size_t kJoint = TXmlNameList::kJoint;
    const auto& plain = kEscapes.plain[kContent];
    const bool asciiSame = im.asciiSame;
    const char* joints = names.joints_.data();
    const std::uint8_t* lens = names.jointLens_.data();
    const std::size_t n = texts.size();
    std::size_t textLeft = 0;
    for (const std::string_view text : texts) {
        textLeft += text.size();
    }
    // Room for the rest of the line while its texts stay as they are (digits, the
    // bulk of them): joints and plain bytes go straight into place; a text with a
    // byte that needs more is finished by Put.
    char* w = im.out.room((n + 1) * kJoint + textLeft);
    char* from = w;
    for (std::size_t i = 0; i < n; ++i) {
        std::memcpy(w, joints + i * kJoint, kJoint);
        w += lens[i];
        const std::string_view text = texts[i];
        std::size_t k = 0;
        if (asciiSame) {
            while (k < text.size() && plain[static_cast<unsigned char>(text[k])] != 0) {
                w[k] = text[k];
                ++k;
            }
        }
        w += k;
        textLeft -= text.size();
        if (k != text.size()) {
            im.out.commit(static_cast<std::size_t>(w - from));
            im.PutContent(text.substr(k));
            w = im.out.room((n - i) * kJoint + textLeft);
            from = w;
        }
    }
    std::memcpy(w, joints + n * kJoint, kJoint);
    w += lens[n];
    im.out.commit(static_cast<std::size_t>(w - from));
}

void TXmlSaveDoc::WriteEntries(Impl& im, const TXmlNameList& names,
                               std::span<const std::string_view> texts) {
    const auto& plain = kEscapes.plain[kContent];
    const bool asciiSame = im.asciiSame;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const TXmlNameList::Entry& e = names.entries_[i];
        const std::string_view text = texts[i];
        if (e.openLen == 0) {
            im.TextElement(e.name, text, {}, {});
            continue;
        }
        // Most texts are short runs of bytes that stay as they are (digits, commas):
        // tags and text go straight into place; the first byte that needs more is
        // left with the rest of the text to Put.
        const std::size_t closeLen = e.tags.size() - e.openLen;
        const std::size_t tagRoom = e.padded ? 2 * TXmlNameList::kPadded : e.tags.size();
        char* w = im.out.room(tagRoom + text.size());
        if (e.padded) {
            std::memcpy(w, e.open.data(), TXmlNameList::kPadded);
        } else {
            std::memcpy(w, e.tags.data(), e.openLen);
        }
        w += e.openLen;
        std::size_t k = 0;
        if (asciiSame) {
            while (k < text.size() && plain[static_cast<unsigned char>(text[k])] != 0) {
                w[k] = text[k];
                ++k;
            }
        }
        if (k == text.size()) {
            if (e.padded) {
                std::memcpy(w + k, e.close.data(), TXmlNameList::kPadded);
            } else {
                // Bytes into the output buffer, which holds no C string.
                std::copy_n(e.tags.data() + e.openLen, closeLen, w + k);
            }
            im.out.commit(e.tags.size() + k);
        } else {
            im.out.commit(e.openLen + k);
            im.Put(text.substr(k), kContent);
            im.out.append(e.tags.data() + e.openLen, closeLen);
        }
    }
}

void TXmlSaveDoc::SaveAs(const fs::path& path) {
    EnsureOpen();
    Impl& im = *impl_;
    im.target = path.string();
    auto fail = [&](const std::string& message) {
        im.Discard();
        throw EXmlSaveError(message);
    };
    if (path.empty())
        fail("no file name given");
    if (open_.empty() && !im.failed)
        im.Fail("the document has no element");
    while (!open_.empty()) {
        im.EndElement();
        open_.pop_back();
    }
    im.out.push_back('\n');
    im.Flush();
    im.open = false;
    if (im.failed)
        fail(im.error);

    const fs::path folder = FolderOf(path);
    try {
        if (im.file && im.file->InFolder(folder)) {
            im.file->CommitAs(path.filename().string());
        } else {
            // Copy the finished stream into a new file beside the target.
            platform::TReplacingFile out(path);
            std::vector<char> buf(1 << 16);
            off_t pos = 0;
            for (;;) {
                ssize_t n = ::pread(im.fd, buf.data(), buf.size(), pos);
                if (n < 0 && errno == EINTR)
                    continue;
                int err = 0;
                if (n < 0)
                    fail(NotWritten(im.target, errno));
                if (n == 0)
                    break;
                if (!WriteAll(out.Fd(), buf.data(), static_cast<std::size_t>(n), &err))
                    fail(NotWritten(im.target, err));
                pos += n;
            }
            out.Commit();
        }
    } catch (const platform::EReplaceFileError& e) {
        fail(e.what());
    }
    im.Discard();
    saved_ = true;
}

}  // namespace ruvato::link
