#include "xml_save_doc.h"

#include <fcntl.h>
#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlwriter.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>

namespace ruvato::link {
namespace {

namespace fs = std::filesystem;

const xmlChar* X(const std::string& s) {
    return reinterpret_cast<const xmlChar*>(s.c_str());
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

std::string ErrnoText(int err) {
    return std::error_code(err, std::generic_category()).message();
}

fs::path FolderOf(const fs::path& path) {
    fs::path folder = path.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// mkstemp in `folder`; the name starts with a dot and the target's name so that a
// left-over file (after a crash) is recognisable. -1 and errno on failure.
int CreateTempIn(const fs::path& folder, const std::string& stem, fs::path* created) {
    std::string pattern = (folder / ("." + stem + ".XXXXXX")).string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    int fd = ::mkstemp(buf.data());
    if (fd >= 0)
        *created = fs::path(buf.data());
    return fd;
}

// Mode for the finished file: that of the file it replaces, else rw-r--r--.
mode_t FinalMode(const fs::path& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    return 0644;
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

void SyncFolder(const fs::path& folder) {
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// The file the libxml2 output buffer writes into.
struct OutputSink {
    int fd = -1;
    int writeErrno = 0;
};

int WriteCallback(void* context, const char* buffer, int len) {
    auto* sink = static_cast<OutputSink*>(context);
    if (len < 0)
        return -1;
    if (!WriteAll(sink->fd, buffer, static_cast<std::size_t>(len), &sink->writeErrno))
        return -1;
    return len;
}

int CloseCallback(void*) {
    return 0;
}  // the file descriptor belongs to the Impl

void InitLibxmlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

}  // namespace

struct TXmlSaveDoc::Impl {
    OutputSink sink;
    int& fd = sink.fd;
    int& writeErrno = sink.writeErrno;
    fs::path tempPath;  // named temporary file; empty for the private (unlinked) one
    bool failed = false;
    std::string error;
    xmlTextWriterPtr writer = nullptr;

    void Fail(std::string message) {
        if (!failed) {
            failed = true;
            error = std::move(message);
        }
    }
    void FreeWriter() {
        if (writer != nullptr) {
            xmlFreeTextWriter(writer);  // also closes the output buffer (not the file)
            writer = nullptr;
        }
    }
    void Discard() {
        FreeWriter();
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
        if (!tempPath.empty()) {
            ::unlink(tempPath.c_str());
            tempPath.clear();
        }
    }
};

TXmlSaveDoc::TXmlSaveDoc(std::string_view version, std::string_view standalone,
                         std::string_view encoding, const fs::path& target)
    : impl_(new Impl) {
    InitLibxmlOnce();
    try {
        // Shift_JIS as Windows means it: CP932. libxml2's own "Shift_JIS" is glibc's
        // JIS-only table, which loses ～, －, ① and the like.
        xmlCharEncodingHandlerPtr encoder = nullptr;
        if (EqualsNoCase(encoding, "Shift_JIS") || EqualsNoCase(encoding, "CP932") ||
            EqualsNoCase(encoding, "Windows-31J")) {
            encoder = xmlFindCharEncodingHandler("CP932");
        } else if (!EqualsNoCase(encoding, "UTF-8")) {
            encoder = xmlFindCharEncodingHandler(std::string(encoding).c_str());
        }
        if (encoder == nullptr && !EqualsNoCase(encoding, "UTF-8")) {
            throw EXmlSaveError("unknown output encoding: " + std::string(encoding));
        }

        if (!target.empty()) {
            impl_->fd =
                CreateTempIn(FolderOf(target), target.filename().string(), &impl_->tempPath);
        }
        if (impl_->fd < 0) {
            // No file beside the target (yet): stream into a private file that has no
            // name at all, so nothing is ever left behind; SaveAs copies it.
            fs::path unused;
            std::error_code ec;
            fs::path tmp = fs::temp_directory_path(ec);
            if (ec)
                tmp = "/tmp";
            impl_->fd = CreateTempIn(tmp, "ruvato-xml", &unused);
            if (impl_->fd < 0) {
                int err = errno;
                if (encoder != nullptr)
                    xmlCharEncCloseFunc(encoder);
                throw EXmlSaveError("cannot create a temporary file: " + ErrnoText(err));
            }
            ::unlink(unused.c_str());
        }
        ::fcntl(impl_->fd, F_SETFD, FD_CLOEXEC);

        xmlOutputBufferPtr out =
            xmlOutputBufferCreateIO(WriteCallback, CloseCallback, &impl_->sink, encoder);
        if (out == nullptr) {
            if (encoder != nullptr)
                xmlCharEncCloseFunc(encoder);
            throw EXmlSaveError("cannot create the XML output buffer");
        }
        impl_->writer = xmlNewTextWriter(out);  // owns `out` from here on
        if (impl_->writer == nullptr) {
            xmlOutputBufferClose(out);
            throw EXmlSaveError("cannot create the XML writer");
        }
        xmlTextWriterSetIndent(impl_->writer, 0);

        // The declaration is written by hand: xmlTextWriterStartDocument would name the
        // resolved converter ("CP932") instead of the encoding the receiver expects.
        std::string decl = "<?xml version=\"" + EscapeText(version) + "\" encoding=\"" +
                           EscapeText(encoding) + "\"";
        if (!standalone.empty())
            decl += " standalone=\"" + EscapeText(standalone) + "\"";
        decl += "?>\n";
        Check(xmlTextWriterWriteRaw(impl_->writer, X(decl)), "declaration");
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

void TXmlSaveDoc::Check(int libxmlResult, const char* what) {
    if (libxmlResult >= 0)
        return;
    if (impl_->writeErrno != 0) {
        impl_->Fail(std::string("cannot write the XML file: ") + ErrnoText(impl_->writeErrno));
    } else {
        impl_->Fail(std::string("XML writer failed at ") + what);
    }
}

void TXmlSaveDoc::EnsureOpen() const {
    if (saved_ || impl_->writer == nullptr)
        throw std::logic_error("TXmlSaveDoc: document is finished");
}

std::size_t TXmlSaveDoc::ResolveParent(TXmlNode parent) const {
    if (open_.empty())
        throw std::logic_error("TXmlSaveDoc: no document element yet");
    if (parent.IsNull())
        parent = TXmlNode(open_.front());
    auto it = std::find(open_.begin(), open_.end(), parent.id_);
    if (it == open_.end()) {
        throw std::logic_error("TXmlSaveDoc: element is already closed (add in document order)");
    }
    return parent.id_;
}

void TXmlSaveDoc::CloseDownTo(std::size_t parentId) {
    while (!open_.empty() && open_.back() != parentId) {
        if (!impl_->failed)
            Check(xmlTextWriterEndElement(impl_->writer), "end of element");
        open_.pop_back();
    }
}

TXmlNode TXmlSaveDoc::AddRootElement(std::string_view name, std::string_view nameSpace) {
    EnsureOpen();
    if (nextId_ != 1)
        throw std::logic_error("TXmlSaveDoc: the document element exists already");
    if (!impl_->failed) {
        Check(xmlTextWriterStartElement(impl_->writer, X(EscapeText(name))), "document element");
        if (!nameSpace.empty() && !impl_->failed) {
            Check(xmlTextWriterWriteAttribute(impl_->writer, BAD_CAST "xmlns",
                                              X(EscapeText(nameSpace))),
                  "namespace");
        }
    }
    std::size_t id = nextId_++;
    open_.push_back(id);
    return TXmlNode(id);
}

TXmlNode TXmlSaveDoc::AddElement(TXmlNode parent, std::string_view name, std::string_view attrName,
                                 std::string_view attrValue) {
    EnsureOpen();
    CloseDownTo(ResolveParent(parent));
    if (!impl_->failed) {
        Check(xmlTextWriterStartElement(impl_->writer, X(EscapeText(name))), "element");
        if (!attrName.empty() && !impl_->failed) {
            Check(xmlTextWriterWriteAttribute(impl_->writer, X(EscapeText(attrName)),
                                              X(EscapeText(attrValue))),
                  "attribute");
        }
    }
    std::size_t id = nextId_++;
    open_.push_back(id);
    return TXmlNode(id);
}

void TXmlSaveDoc::AddTextElement(TXmlNode parent, std::string_view name, std::string_view text,
                                 std::string_view attrName, std::string_view attrValue) {
    EnsureOpen();
    CloseDownTo(ResolveParent(parent));
    ++nextId_;
    if (impl_->failed)
        return;
    xmlTextWriterPtr w = impl_->writer;
    Check(xmlTextWriterStartElement(w, X(EscapeText(name))), "element");
    if (!attrName.empty() && !impl_->failed) {
        Check(xmlTextWriterWriteAttribute(w, X(EscapeText(attrName)), X(EscapeText(attrValue))),
              "attribute");
    }
    if (!impl_->failed)
        Check(xmlTextWriterWriteString(w, X(EscapeText(text))), "text");
    if (!impl_->failed)
        Check(xmlTextWriterEndElement(w), "end of element");
}

void TXmlSaveDoc::SaveAs(const fs::path& path) {
    EnsureOpen();
    Impl& im = *impl_;
    auto fail = [&](const std::string& message) {
        im.Discard();
        throw EXmlSaveError(message);
    };
    if (path.empty())
        fail("no file name given");
    if (open_.empty() && !im.failed)
        im.Fail("the document has no element");
    if (!im.failed)
        Check(xmlTextWriterEndDocument(im.writer), "end of document");
    if (!im.failed)
        Check(xmlTextWriterFlush(im.writer), "flush");
    open_.clear();
    im.FreeWriter();
    if (im.failed)
        fail(im.error);
    if (::fsync(im.fd) != 0)
        fail("cannot write the XML file: " + ErrnoText(errno));

    const fs::path folder = FolderOf(path);
    const mode_t mode = FinalMode(path);
    std::error_code ec;
    const bool beside =
        !im.tempPath.empty() && fs::equivalent(FolderOf(im.tempPath), folder, ec) && !ec;
    if (!beside) {
        // Copy the finished stream into a new temporary file beside the target.
        fs::path copyPath;
        int out = CreateTempIn(folder, path.filename().string(), &copyPath);
        if (out < 0)
            fail("cannot create a file in " + folder.string() + ": " + ErrnoText(errno));
        std::vector<char> buf(1 << 16);
        off_t pos = 0;
        int err = 0;
        bool ok = true;
        for (;;) {
            ssize_t n = ::pread(im.fd, buf.data(), buf.size(), pos);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                err = errno;
                ok = false;
                break;
            }
            if (n == 0)
                break;
            if (!WriteAll(out, buf.data(), static_cast<std::size_t>(n), &err)) {
                ok = false;
                break;
            }
            pos += n;
        }
        if (ok && ::fsync(out) != 0) {
            err = errno;
            ok = false;
        }
        if (::close(out) != 0 && ok) {
            err = errno;
            ok = false;
        }
        if (!ok) {
            ::unlink(copyPath.c_str());
            fail("cannot write the XML file: " + ErrnoText(err));
        }
        im.Discard();  // the private stream is no longer needed
        im.tempPath = copyPath;
    } else {
        ::close(im.fd);
        im.fd = -1;
    }
    ::chmod(im.tempPath.c_str(), mode);
    if (::rename(im.tempPath.c_str(), path.c_str()) != 0) {
        fail("cannot save " + path.string() + ": " + ErrnoText(errno));
    }
    im.tempPath.clear();
    SyncFolder(folder);
    saved_ = true;
}

}  // namespace ruvato::link
