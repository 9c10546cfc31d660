/*
 * Implements buffered reading and writing over a POSIX descriptor, a marker search over a whole
 * file, cutting a file in front of that marker, and one-call ini edits that each build an IniFile,
 * change it and save it. TruncateAtMarker runs FindMarker, which reads the file through a
 * TBufFileStream in 512-byte blocks, and passes a positive offset to ReplaceWithPrefix.
 * ReplaceWithPrefix copies that many leading bytes to a temporary file in the same folder and
 * renames it over the source. Failure messages come from FailureText as a context followed by the
 * Japanese errno text.
 */
#include "files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <random>

#include "util/errno_text.h"
#include "util/ini_file.h"

namespace ruvato::util {
namespace fs = std::filesystem;
namespace {

// Both the block size of the marker search and the most bytes of text returned from the marker on;
// it must not exceed the stream buffer, since a single Read cannot.
constexpr std::size_t kMarkerBlock = 512;
constexpr std::uint8_t kMarkerBufferKiB = 16;

// Gives "context: text"; callers pass errno before any other call can change it.
std::string FailureText(const std::string& what, int err) {
    return what + ": " + ErrnoText(err);
}

// Reads up to count bytes, retrying short reads; -1 on error.
ssize_t ReadFully(int fd, char* dest, std::size_t count) {
    // Short reads are summed until count bytes arrive or read returns 0, so a result below count
    // means the end of the file; EINTR repeats the call.
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, dest + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Resumes after each short write at the first unwritten byte and retries on EINTR; false leaves
// errno as the failing write set it.
bool WriteFully(int fd, const char* src, std::size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(fd, src, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        src += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

// Owns one descriptor and closes it in the destructor unless it is negative; copying is deleted so
// only one object closes it.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now and reports a failed close (a late write error).
    bool Close() {
        const int fd = fd_;
        // Cleared first so the destructor does not close the same number again.
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

// Copies the first `length` bytes of `source` to a new file beside it and
// renames that over `source`, keeping its permission bits.
bool ReplaceWithPrefix(const fs::path& source, std::int64_t length, std::string& error) {
    std::error_code ec;
    // Read before any copying so the replacement can carry the source's bits; a failure here stops
    // before anything is created.
    const fs::perms perms = fs::status(source, ec).permissions();
    if (ec) {
        error = "cannot read " + source.string() + ": " + ErrnoText(ec.value());
        return false;
    }
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        error = FailureText("cannot open " + source.string(), errno);
        return false;
    }
    fs::path folder = source.parent_path();
    if (folder.empty())
        folder = ".";
    std::random_device rd;
    // A hidden name beside the source keeps the copy on the same filesystem, so rename replaces
    // the source in one step; O_EXCL below refuses a name that already exists.
    const fs::path tmp =
        folder / ("." + source.filename().string() + ".wk_" + std::to_string(rd()));
    Fd out(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0) {
        error = FailureText("cannot create " + tmp.string(), errno);
        return false;
    }
    // Takes the message from errno before closing and unlinking, since those calls may change it;
    // out is closed first so the descriptor is gone before the file is removed.
    auto fail = [&](const std::string& what) {
        error = FailureText(what, errno);
        out.Close();
        ::unlink(tmp.c_str());
        return false;
    };
    std::string block(std::size_t{64} * 1024, '\0');
    // Copied in 64 KiB chunks: for length 100000 the loop reads 65536 bytes and then 34464.
    auto left = static_cast<std::uint64_t>(length);
    while (left > 0) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        const ssize_t n = ReadFully(in.get(), block.data(), want);
        if (n < 0)
            return fail("cannot read " + source.string());
        // A short read means the source lost bytes after the marker was found; EIO gives the
        // message an errno because read itself reported no error.
        if (static_cast<std::size_t>(n) != want) {
            errno = EIO;
            return fail(source.string() + " became shorter");
        }
        if (!WriteFully(out.get(), block.data(), want))
            return fail("cannot write " + tmp.string());
        left -= want;
    }
    fs::permissions(tmp, perms & fs::perms::mask, ec);
    if (ec) {
        errno = ec.value();
        return fail("cannot set the permissions of " + tmp.string());
    }
    // The data reaches the disk before the rename makes the copy visible under the source's name.
    if (::fsync(out.get()) != 0)
        return fail("cannot finish " + tmp.string());
    // Handled apart from fail, because out has already given up its descriptor.
    if (!out.Close()) {
        error = FailureText("cannot close " + tmp.string(), errno);
        ::unlink(tmp.c_str());
        return false;
    }
    // On failure the temporary file is removed and the source is unchanged; on success the source
    // path names the shortened copy.
    if (::rename(tmp.c_str(), source.c_str()) != 0) {
        error = FailureText("cannot replace " + source.string(), errno);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace

// ---- TBufFileStream ----------------------------------------------------------

TBufFileStream::TBufFileStream(const fs::path& path, std::uint8_t bufferKiB, FileOpenMode mode)
    : buffer_(static_cast<std::size_t>(bufferKiB) * 1024, '\0') {
    // bufferKiB is a byte, so the buffer holds at most 255 KiB; with 0 it is empty and every
    // nonzero Read throws. Create also empties an existing file, and 0666 is the mode a new file
    // asks for before the umask.
    int flags = O_CLOEXEC;
    switch (mode) {
        case FileOpenMode::Read:
            flags |= O_RDONLY;
            break;
        case FileOpenMode::ReadWrite:
            flags |= O_RDWR;
            break;
        case FileOpenMode::Create:
            flags |= O_RDWR | O_CREAT | O_TRUNC;
            break;
    }
    fd_ = ::open(path.c_str(), flags, 0666);
    // The constructor throws on a failed open, so a constructed stream holds an open descriptor.
    if (fd_ < 0)
        throw EStreamError(FailureText("cannot open " + path.string(), errno));
}

TBufFileStream::~TBufFileStream() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::size_t TBufFileStream::Read(char* dest, std::size_t count) {
    if (count > buffer_.size())
        throw EStreamError(std::string(kBufferTooSmallMessage));
    // Refills only when fewer unread bytes remain than asked for: with a 16384-byte buffer,
    // bufferPos_ 16000 and bufferValid_ 16384, a 512-byte read moves the 384 unread bytes to the
    // front and reads up to 16000 more behind them.
    std::size_t unread = bufferValid_ - bufferPos_;
    if (unread < count) {
        if (unread > 0 && bufferPos_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + bufferPos_, unread);
        }
        bufferPos_ = 0;
        bufferValid_ = unread;
        // The refill asks for the whole free tail, not just count, so later small reads need no
        // system call.
        const ssize_t n = ReadFully(fd_, buffer_.data() + unread, buffer_.size() - unread);
        if (n < 0)
            throw EStreamError(FailureText("cannot read", errno));
        bufferValid_ += static_cast<std::size_t>(n);
        unread = bufferValid_;
    }
    const std::size_t got = std::min(count, unread);
    if (got > 0)
        std::memcpy(dest, buffer_.data() + bufferPos_, got);
    bufferPos_ += got;
    position_ += static_cast<std::int64_t>(got);
    return got;
}

std::string TBufFileStream::Read(std::size_t count) {
    if (count > buffer_.size())
        throw EStreamError(std::string(kBufferTooSmallMessage));
    std::string out(count, '\0');
    // Cut to the bytes actually read, so it is shorter than count only at the end of the file.
    out.resize(Read(out.data(), count));
    return out;
}

std::size_t TBufFileStream::Write(std::string_view bytes) {
    // The file's own position runs ahead of the logical one by the buffered bytes.
    Seek(0, SeekOrigin::Current);
    // The bytes bypass the buffer, which Seek has just emptied, so a later Read refills from the
    // new position.
    if (!WriteFully(fd_, bytes.data(), bytes.size())) {
        throw EStreamError(FailureText("cannot write", errno));
    }
    position_ += static_cast<std::int64_t>(bytes.size());
    return bytes.size();
}

std::int64_t TBufFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
    off_t target = 0;
    int whence = SEEK_SET;
    switch (origin) {
        case SeekOrigin::Begin:
            target = static_cast<off_t>(offset);
            break;
        case SeekOrigin::Current:
            // Turned into an absolute SEEK_SET target because the descriptor's own offset includes
            // read-ahead: position_ 100 with offset -10 goes to 90 whatever the buffer holds.
            target = static_cast<off_t>(position_ + offset);
            break;
        case SeekOrigin::End:
            target = static_cast<off_t>(offset);
            whence = SEEK_END;
            break;
    }
    const off_t at = ::lseek(fd_, target, whence);
    // Throws before the buffer or position_ changes, so the stream keeps its state.
    if (at < 0)
        throw EStreamError(FailureText("cannot seek", errno));
    bufferPos_ = 0;
    bufferValid_ = 0;
    position_ = static_cast<std::int64_t>(at);
    return position_;
}

std::int64_t TBufFileStream::Size() const {
    // Moving to the end shifts the descriptor's offset, so it is put back at once even though the
    // method is const.
    const off_t size = ::lseek(fd_, 0, SEEK_END);
    // Restore the file position, which runs ahead of the logical one by the buffered bytes.
    const auto ahead = static_cast<std::int64_t>(bufferValid_ - bufferPos_);
    ::lseek(fd_, static_cast<off_t>(position_ + ahead), SEEK_SET);
    return size < 0 ? -1 : static_cast<std::int64_t>(size);
}

// ---- single files ----------------------------------------------------------------

std::int64_t GetFileSizeOf(const fs::path& path) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    // A missing path yields an error whose status type is not_found, answered with 0; other errors
    // answer -1.
    if (ec)
        return st.type() == fs::file_type::not_found ? 0 : -1;
    if (!fs::is_regular_file(st))
        return -1;
    const std::uintmax_t size = fs::file_size(path, ec);
    // A file removed between the two calls also answers 0.
    if (ec)
        return ec == std::errc::no_such_file_or_directory ? 0 : -1;
    return static_cast<std::int64_t>(size);
}

bool AppendTextToFile(const fs::path& path, std::string_view bytes) {
    // No O_CREAT, so a missing file fails instead of being created; O_APPEND puts the bytes at the
    // current end.
    Fd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (fd.get() < 0)
        return false;
    if (!WriteFully(fd.get(), bytes.data(), bytes.size()))
        return false;
    // True only when every byte was written and the close succeeded.
    return fd.Close();
}

std::int64_t FindMarker(const fs::path& path, std::string_view marker, std::string& text) {
    text.clear();
    if (marker.empty())
        return -1;
    try {
        // Any EStreamError from opening, reading or seeking is caught below and answers -1 with
        // empty text.
        TBufFileStream stream(path, kMarkerBufferKiB, FileOpenMode::Read);
        const std::boyer_moore_horspool_searcher searcher(marker.begin(), marker.end());
        // The window holds the tail of the bytes read so far that a marker
        // crossing into the next block can start in, followed by the new block.
        std::string window;
        std::int64_t windowStart = 0;  // file offset of window[0]
        char block[kMarkerBlock];
        for (;;) {
            const std::size_t n = stream.Read(block, kMarkerBlock);
            if (n == 0)
                return -1;
            window.append(block, n);
            auto from = window.cbegin();
            // window[0] is file offset 0 only while windowStart is 0; while the window is shorter
            // than the marker nothing can match, and since nothing is dropped then, the skip still
            // applies on the next pass.
            if (windowStart == 0 && window.size() >= marker.size())
                ++from;  // not at offset 0
            const auto hit = std::search(from, window.cend(), searcher);
            if (hit != window.cend()) {
                const std::int64_t offset = windowStart + (hit - window.cbegin());
                // The stream moves back to the hit so text starts at the marker itself; near the
                // end of the file fewer than 512 bytes come back.
                stream.Seek(offset, SeekOrigin::Begin);
                text = stream.Read(kMarkerBlock);
                return offset;
            }
            // Only the last marker.size() - 1 bytes can start a marker that ends in the next
            // block: with a 4-byte marker and a 512-byte window, 3 bytes stay, 509 go and
            // windowStart grows by 509.
            const std::size_t keep = std::min(window.size(), marker.size() - 1);
            const std::size_t drop = window.size() - keep;
            window.erase(0, drop);
            windowStart += static_cast<std::int64_t>(drop);
        }
    } catch (const EStreamError&) {
        text.clear();
        return -1;
    }
}

TruncateResult TruncateAtMarker(const fs::path& path, std::string_view marker, std::string& text,
                                bool cut) {
    TruncateResult result;
    result.offset = FindMarker(path, marker, text);
    // Leaves out -1, as FindMarker never reports offset 0; without cut, truncated stays false and
    // error empty.
    if (result.offset > 0 && cut) {
        result.truncated = ReplaceWithPrefix(path, result.offset, result.error);
    }
    return result;
}

// ---- ini files -------------------------------------------------------------------

bool IniWriteValue(const fs::path& path, std::string_view section, std::string_view key,
                   std::string_view value) {
    IniFile ini(path);
    // Only the lines in memory change; Save gives the answer and refuses when the existing file
    // could not be read.
    ini.WriteString(section, key, value);
    return ini.Save();
}

bool IniDeleteValue(const fs::path& path, std::string_view section, std::string_view key) {
    IniFile ini(path);
    if (!ini.ValueExists(section, key))
        return ini.LoadedOk();
    ini.DeleteKey(section, key);
    return ini.Save();
}

std::vector<std::string> IniReadSectionLines(const fs::path& path, std::string_view section) {
    return IniFile(path).ReadSectionValues(section);
}

bool IniReplaceSection(const fs::path& path, std::string_view section,
                       const std::vector<std::string>& lines) {
    IniFile ini(path);
    ini.ReplaceSection(section, lines);
    return ini.Save();
}

}  // namespace ruvato::util
