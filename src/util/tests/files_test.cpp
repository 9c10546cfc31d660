/*
 * Tests the file helpers of util/files.h on real files in a fresh temporary folder for each test.
 * It covers the buffered stream TBufFileStream with its KiB-sized buffer, logical position and
 * open modes, plus the size and append helpers. It also covers the marker search FindMarker, the
 * cut-off TruncateAtMarker and the one-shot INI edits, which are read back through IniFile.
 * Pattern gives only lowercase letters, so a marker that holds other characters occurs only where
 * a test wrote it. Put and Get write and read whole files byte for byte.
 */
#include "util/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "util/ini_file.h"
#include "util/sjis.h"

namespace ruvato::util {
namespace {
namespace fs = std::filesystem;

// Bytes that never repeat a short pattern by accident.
std::string Pattern(std::size_t n, unsigned seed = 1) {
    // This is a linear congruential step from the seed, with the letters taken from its upper
    // bits. The same n and seed always give the same bytes, so expected text can be rebuilt, and
    // another seed gives different data.
    std::string s(n, '\0');
    unsigned x = seed;
    for (auto& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>('a' + (x >> 16) % 26);
    }
    return s;
}

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder is named by process id and test name so concurrent runs and tests don't share
        // files; leftovers of an aborted earlier run are removed first.
        dir_ = fs::temp_directory_path() /
               ("util_files_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path Put(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return dir_ / name;
    }
    std::string Get(const std::string& name) {
        return ReadWholeFile(dir_ / name).value_or("<none>");
    }
    fs::path dir_;
};

TEST_F(FilesTest, BufferLimitOfRead) {
    const fs::path path = Put("a.bin", Pattern(3000));
    // The second argument is the buffer size in KiB: 1 gives 1024 bytes and 255 gives 255 × 1024.
    TBufFileStream stream(path, 1, FileOpenMode::Read);
    EXPECT_EQ(stream.BufferSize(), 1024u);
    try {
        // A request larger than the buffer throws the Japanese message and leaves the position at
        // 0, so the next read still starts at the file head.
        stream.Read(1025);
        FAIL() << "a read above the buffer size must raise";
    } catch (const EStreamError& e) {
        EXPECT_STREQ(e.what(), "バッファの大きさを越えています。");
    }
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_EQ(stream.Read(1024), Pattern(3000).substr(0, 1024));

    // A zero buffer refuses any non-empty read but still answers a zero-length one.
    TBufFileStream none(path, 0, FileOpenMode::Read);
    EXPECT_THROW(none.Read(1), EStreamError);
    EXPECT_EQ(none.Read(0), "");

    TBufFileStream largest(path, 255, FileOpenMode::Read);
    EXPECT_EQ(largest.BufferSize(), 255u * 1024u);
    // Asking for the whole buffer returns just the file's 3000 bytes; a short result marks the end
    // of the file.
    EXPECT_EQ(largest.Read(std::size_t{255} * 1024), Pattern(3000));
}

TEST_F(FilesTest, ReadsInAnyChunkSizesGiveTheFile) {
    const std::string content = Pattern(10000);
    const fs::path path = Put("a.bin", content);
    // Chunk sizes around the 1024-byte buffer catch off-by-one refills.
    for (std::size_t chunk : {1u, 7u, 512u, 1000u, 1023u, 1024u}) {
        TBufFileStream stream(path, 1, FileOpenMode::Read);
        std::string all;
        for (;;) {
            const std::string part = stream.Read(chunk);
            all += part;
            // A short read ends the loop: with chunk 1024, nine full reads give 9216 bytes and the
            // tenth returns 784; with chunk 1000, the eleventh read returns empty.
            if (part.size() < chunk)
                break;
        }
        EXPECT_EQ(all, content) << chunk;
        EXPECT_EQ(stream.Position(), 10000) << chunk;
        EXPECT_EQ(stream.Read(chunk), "") << chunk;
    }
}

TEST_F(FilesTest, SeekCountsFromTheLogicalPosition) {
    const std::string content = Pattern(3000);
    const fs::path path = Put("a.bin", content);
    TBufFileStream stream(path, 1, FileOpenMode::Read);
    stream.Read(100);  // the file itself has read ahead by a whole buffer
    // Current counts from the logical position 100, not from the file offset 1024, giving 90.
    EXPECT_EQ(stream.Seek(-10, SeekOrigin::Current), 90);
    EXPECT_EQ(stream.Read(20), content.substr(90, 20));
    EXPECT_EQ(stream.Seek(2990, SeekOrigin::Begin), 2990);
    // Only 10 bytes remain after 2990, so the 100-byte read returns them without error.
    EXPECT_EQ(stream.Read(100), content.substr(2990));
    EXPECT_EQ(stream.Seek(-5, SeekOrigin::End), 2995);
    EXPECT_EQ(stream.Read(5), content.substr(2995));
    EXPECT_EQ(stream.Size(), 3000);
    // A negative target throws rather than clamping to 0.
    EXPECT_THROW(stream.Seek(-1, SeekOrigin::Begin), EStreamError);
}

TEST_F(FilesTest, WriteGoesToTheLogicalPosition) {
    const fs::path path = Put("a.bin", "0123456789");
    {
        TBufFileStream stream(path, 1, FileOpenMode::ReadWrite);
        EXPECT_EQ(stream.Read(3), "012");
        // The write lands at logical offset 3 although the buffer read ahead, and the read after
        // it sees the file's bytes past the written ones.
        EXPECT_EQ(stream.Write("XY"), 2u);
        EXPECT_EQ(stream.Position(), 5);
        EXPECT_EQ(stream.Read(5), "56789");
    }
    // Checked only after the stream has closed at the end of its scope.
    EXPECT_EQ(Get("a.bin"), "012XY56789");
    {
        // Create makes the file, and the same stream can read it back after a seek.
        TBufFileStream created(dir_ / "new.bin", 1, FileOpenMode::Create);
        created.Write("abc");
        created.Seek(0, SeekOrigin::Begin);
        EXPECT_EQ(created.Read(10), "abc");
    }
    EXPECT_EQ(Get("new.bin"), "abc");
    TBufFileStream reader(path, 1, FileOpenMode::Read);
    // Read mode rejects writes, and opening a missing file in Read mode throws without creating
    // the file.
    EXPECT_THROW(reader.Write("z"), EStreamError);
    EXPECT_THROW(TBufFileStream(dir_ / "missing", 1, FileOpenMode::Read), EStreamError);
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(FilesTest, FileSizes) {
    EXPECT_EQ(GetFileSizeOf(Put("a.bin", Pattern(3000))), 3000);
    EXPECT_EQ(GetFileSizeOf(Put("empty", "")), 0);
    // A missing file, or a path under a missing folder, gives 0 like an empty file; a folder gives
    // −1.
    EXPECT_EQ(GetFileSizeOf(dir_ / "missing"), 0);
    EXPECT_EQ(GetFileSizeOf(dir_ / "missing" / "deeper"), 0);
    EXPECT_EQ(GetFileSizeOf(dir_), -1);
}

TEST_F(FilesTest, AppendTextToFile) {
    const fs::path path = Put("log.txt", "abc");
    EXPECT_TRUE(AppendTextToFile(path, "def"));
    // Bytes are appended as given, so CP932 text stays CP932.
    EXPECT_TRUE(AppendTextToFile(path, ToCp932("エラー\r\n")));
    EXPECT_EQ(Get("log.txt"), "abcdef" + ToCp932("エラー\r\n"));
    // Append only adds to an existing file: a missing one gives false and is not created.
    EXPECT_FALSE(AppendTextToFile(dir_ / "missing.txt", "x"));
    EXPECT_FALSE(fs::exists(dir_ / "missing.txt"));
}

TEST_F(FilesTest, FindMarkerAnywhereInTheFile) {
    const std::string marker = "<<MARK>>";
    struct Case {
        std::size_t size;
        std::vector<std::size_t> at;  // where the marker is written
        std::int64_t expected;
    } cases[] = {
        {2000, {100}, 100},
        {2000, {1}, 1},
        {2000, {0}, -1},        // an occurrence at offset 0 is not reported
        {2000, {0, 700}, 700},  // but a later one is
        {2000, {508}, 508},     // across the first block boundary
        {2000, {505, 900}, 505},
        {2000, {512}, 512},
        {40000, {16384 - 3}, 16384 - 3},  // across a refill of the 16 KiB buffer
        {40000, {39992}, 39992},          // ends at the last byte
        {40000, {20000, 30000}, 20000},
        {2000, {}, -1},
        {5, {}, -1},
        {0, {}, -1},
    };
    // The 8-byte marker at 508 covers 508 to 515 and crosses the 512-byte block edge; at 16381 it
    // crosses the 16384-byte refill; at 39992 it ends on the file's last byte.
    for (const Case& c : cases) {
        std::string content = Pattern(c.size);
        for (std::size_t at : c.at)
            content.replace(at, marker.size(), marker);
        const fs::path path = Put("a.bin", content);
        std::string text = "stale";
        // text starts as "stale" to show that FindMarker clears it when nothing is found.
        EXPECT_EQ(FindMarker(path, marker, text), c.expected) << c.size;
        if (c.expected >= 0) {
            // On a hit, text holds up to 512 bytes from the marker on, and fewer near the end (8
            // bytes for 39992).
            EXPECT_EQ(text, content.substr(static_cast<std::size_t>(c.expected), 512)) << c.size;
        } else {
            EXPECT_EQ(text, "") << c.size;
        }
    }
}

TEST_F(FilesTest, FindMarkerOddCases) {
    std::string text;
    EXPECT_EQ(FindMarker(dir_ / "missing", "x", text), -1);
    const fs::path path = Put("a.bin", "xaaab" + Pattern(1000));
    EXPECT_EQ(FindMarker(path, "", text), -1);
    // In "xaaab", a match tried from offset 1 fails on its third byte, so the search must retry
    // from offset 2 rather than skip the bytes it has read.
    EXPECT_EQ(FindMarker(path, "aab", text), 2);  // self-overlapping marker
    // A marker longer than one block.
    std::string content = Pattern(3000);
    // The marker is 600 bytes, longer than one 512-byte block, and is made from another seed so it
    // differs from the surrounding data.
    const std::string longMarker = Pattern(600, 99);
    content.replace(1000, longMarker.size(), longMarker);
    EXPECT_EQ(FindMarker(Put("b.bin", content), longMarker, text), 1000);
    // A CP932 marker found by its bytes.
    const std::string sjis = ToCp932("【終了】");
    EXPECT_EQ(FindMarker(Put("c.bin", Pattern(777) + sjis + "tail"), sjis, text), 777);
    // text runs to the end of the file when fewer than 512 bytes follow the marker.
    EXPECT_EQ(text, sjis + "tail");
}

TEST_F(FilesTest, TruncateAtMarkerKeepsExactlyTheBytesBefore) {
    const std::string marker = "[END]";
    // The sizes fall on both sides of the 512-byte block edge and past the 16 KiB buffer.
    for (std::size_t before : {1u, 511u, 512u, 513u, 1000u, 17000u}) {
        const std::string head = Pattern(before);
        const fs::path path = Put("data.txt", head + marker + Pattern(2000, 7));
        // These uncommon mode bits show that the cut file keeps its permissions.
        fs::permissions(path,
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        std::string text;
        // True asks for the cut; the result carries the marker offset, whether the file was cut,
        // and an error text for the failure message.
        const TruncateResult r = TruncateAtMarker(path, marker, text, true);
        EXPECT_EQ(r.offset, static_cast<std::int64_t>(before));
        EXPECT_TRUE(r.truncated) << r.error;
        EXPECT_EQ(Get("data.txt"), head) << before;
        EXPECT_EQ(text.substr(0, marker.size()), marker);
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::mask,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    // Nothing but the file itself is left in the folder.
    std::size_t entries = 0;
    // Counting the folder's entries shows that no temporary or backup file remains beside the cut
    // file.
    for (const auto& e : fs::directory_iterator(dir_)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

TEST_F(FilesTest, TruncateAtMarkerLeavesTheFileOtherwise) {
    const std::string marker = "[END]";
    const std::string content = Pattern(1000) + marker + "tail";
    struct Case {
        std::string content;
        bool cut;
        std::int64_t offset;
    } cases[] = {
        {content, false, 1000},             // not asked to cut
        {marker + Pattern(900), true, -1},  // only at offset 0
        {Pattern(900), true, -1},           // not there
    };
    // With cut false the offset is still found but the file is untouched; a marker only at offset
    // 0 and a marker that is absent both report −1.
    for (const Case& c : cases) {
        const fs::path path = Put("data.txt", c.content);
        std::string text;
        const TruncateResult r = TruncateAtMarker(path, marker, text, c.cut);
        EXPECT_EQ(r.offset, c.offset);
        EXPECT_FALSE(r.truncated);
        EXPECT_EQ(Get("data.txt"), c.content);
    }
    std::string text;
    // A missing file gives −1 and is not created.
    const TruncateResult missing = TruncateAtMarker(dir_ / "missing", marker, text, true);
    EXPECT_EQ(missing.offset, -1);
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(FilesTest, OneShotIniEdits) {
    const fs::path path = dir_ / "a.ini";
    // Reading a section of a file that does not exist yet gives no lines.
    EXPECT_TRUE(IniReadSectionLines(path, "S").empty());
    EXPECT_TRUE(IniWriteValue(path, "S", "KEY", "値"));
    EXPECT_TRUE(IniWriteValue(path, "S", "OTHER", "1"));
    // Writes create the file and the section, store CP932 text with CRLF line ends, and add new
    // keys after existing ones.
    EXPECT_EQ(Get("a.ini"), ToCp932("[S]\r\nKEY=値\r\nOTHER=1\r\n"));
    // Section names match regardless of case, and the lines come back converted from CP932.
    EXPECT_EQ(IniReadSectionLines(path, "s"), (std::vector<std::string>{"KEY=値", "OTHER=1"}));
    EXPECT_TRUE(IniDeleteValue(path, "S", "KEY"));
    // Deleting an absent key still returns true.
    EXPECT_TRUE(IniDeleteValue(path, "S", "NOT_THERE"));
    EXPECT_EQ(IniReadSectionLines(path, "S"), (std::vector<std::string>{"OTHER=1"}));
    // Replacing removes all of S's old lines (OTHER is gone), and a missing section T is added.
    EXPECT_TRUE(IniReplaceSection(path, "S", {"A=1", "B=2"}));
    EXPECT_TRUE(IniReplaceSection(path, "T", {"C=3"}));
    EXPECT_EQ(IniFile(path).ReadString("S", "B"), "2");
    EXPECT_FALSE(IniFile(path).ValueExists("S", "OTHER"));
    EXPECT_EQ(IniReadSectionLines(path, "T"), (std::vector<std::string>{"C=3"}));
    // Writing fails when the folder is missing, rather than creating it.
    EXPECT_FALSE(IniWriteValue(dir_ / "no" / "such" / "folder.ini", "S", "K", "v"));
}

}  // namespace
}  // namespace ruvato::util
