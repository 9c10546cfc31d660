#pragma once
// File utilities: a buffered file reader, file size, appending, searching a
// marker, cutting a file at a marker, and one-shot ini-file edits.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ruvato::util {

// Raised by TBufFileStream: the file cannot be opened, read, written or
// positioned, or a read asks for more than the buffer holds.
class EStreamError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The message of a read larger than the buffer.
inline constexpr std::string_view kBufferTooSmallMessage = "バッファの大きさを越えています。";

enum class FileOpenMode {
    Read,       // existing file, read only
    ReadWrite,  // existing file, read and write
    Create,     // created or emptied, read and write
};

enum class SeekOrigin { Begin, Current, End };

// A file read through a buffer of up to 255 KiB. Reads are served from the
// buffer, which is refilled from the file when it holds fewer unread bytes
// than asked for (the unread rest moves to the front first); so one read can
// never ask for more than the buffer size.
class TBufFileStream {
  public:
    // Opens the file and allocates bufferKiB × 1024 bytes. Raises EStreamError
    // when the file cannot be opened.
    TBufFileStream(const std::filesystem::path& path, std::uint8_t bufferKiB, FileOpenMode mode);
    ~TBufFileStream();
    TBufFileStream(const TBufFileStream&) = delete;
    TBufFileStream& operator=(const TBufFileStream&) = delete;

    // Up to count bytes into dest; fewer only at the end of the file. Raises
    // EStreamError with kBufferTooSmallMessage when count exceeds the buffer.
    std::size_t Read(char* dest, std::size_t count);
    std::string Read(std::size_t count);
    // Writes at the logical position, straight to the file (the buffer is emptied first).
    std::size_t Write(std::string_view bytes);
    // Moves the logical position (relative positions count from the logical
    // position, not from the file's read-ahead), empties the buffer and
    // returns the new position.
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin);
    std::int64_t Position() const { return position_; }
    std::int64_t Size() const;
    std::size_t BufferSize() const { return buffer_.size(); }

  private:
    int fd_ = -1;
    std::string buffer_;
    std::size_t bufferPos_ = 0;    // next unread byte in the buffer
    std::size_t bufferValid_ = 0;  // bytes of the buffer that hold file data
    std::int64_t position_ = 0;    // logical position in the file
};

// The size of a file; 0 when there is no such file, -1 when it cannot be
// determined (no permission, not a regular file).
std::int64_t GetFileSizeOf(const std::filesystem::path& path);

// Appends bytes (as given: convert text with ToCp932 first) to the end of an
// existing file. False when the file is missing or cannot be written.
bool AppendTextToFile(const std::filesystem::path& path, std::string_view bytes);

// The byte offset of the first occurrence of the marker after the first byte of
// the file (an occurrence at offset 0 is not reported), with the up to 512
// bytes starting there in `text`; -1 when there is none, the marker is empty
// or the file cannot be read.
std::int64_t FindMarker(const std::filesystem::path& path, std::string_view marker,
                        std::string& text);

struct TruncateResult {
    std::int64_t offset = -1;  // as FindMarker
    bool truncated = false;    // the file now ends right before the marker
    std::string error;         // why a requested cut failed
};
// FindMarker; when the marker was found and `cut` is set, the file is replaced
// (through a temporary file and a rename, keeping its permissions) by exactly
// the bytes before the marker. On failure the file is left untouched.
TruncateResult TruncateAtMarker(const std::filesystem::path& path, std::string_view marker,
                                std::string& text, bool cut);

// One-shot ini edits: each loads the file, acts and saves it at once (see
// IniFile). The writers answer whether the save succeeded.
bool IniWriteValue(const std::filesystem::path& path, std::string_view section,
                   std::string_view key, std::string_view value);
bool IniDeleteValue(const std::filesystem::path& path, std::string_view section,
                    std::string_view key);
// "name=value" lines of the section (empty when the file or section is missing).
std::vector<std::string> IniReadSectionLines(const std::filesystem::path& path,
                                             std::string_view section);
bool IniReplaceSection(const std::filesystem::path& path, std::string_view section,
                       const std::vector<std::string>& lines);

}  // namespace ruvato::util
