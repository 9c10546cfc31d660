// The work of the server file routines on real folders: two data roots and a
// folder outside them, made fresh for each test below the temporary folder.
#include "udr/file_guard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace ruvato::udr {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "<missing>";
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Holds the first open of one file or folder, by anyone, until `onOpen` has
// run in the listening thread: the moment between a routine's check and its
// work, made visible without timing (fanotify permission events).
class OpenGate {
  public:
    ~OpenGate() {
        if (thread_.joinable()) {
            const char stop = 1;
            [[maybe_unused]] const auto n = ::write(stop_[1], &stop, 1);
            thread_.join();
        }
        for (int fd : {fan_, stop_[0], stop_[1]}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }

    // False when this machine gives no permission events (no CAP_SYS_ADMIN).
    bool Arm(const fs::path& target, std::function<void()> onOpen) {
        fan_ = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
        if (fan_ < 0 || ::pipe2(stop_, O_CLOEXEC) != 0 ||
            ::fanotify_mark(fan_, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_ONDIR, AT_FDCWD,
                            target.c_str()) != 0) {
            return false;
        }
        onOpen_ = std::move(onOpen);
        thread_ = std::thread([this] { Listen(); });
        return true;
    }

    bool Fired() const { return fired_; }

  private:
    void Listen() {
        for (;;) {
            pollfd fds[2] = {{fan_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                continue;
            }
            if ((fds[0].revents & POLLIN) != 0) {
                alignas(fanotify_event_metadata) char buffer[4096];
                ssize_t len = ::read(fan_, buffer, sizeof buffer);
                auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
                for (; len > 0 && FAN_EVENT_OK(event, len); event = FAN_EVENT_NEXT(event, len)) {
                    if ((event->mask & FAN_OPEN_PERM) != 0) {
                        if (!fired_.exchange(true)) {
                            try {
                                onOpen_();
                            } catch (const std::exception& e) {
                                ADD_FAILURE() << "while the open was held: " << e.what();
                            }
                        }
                        const fanotify_response allow{event->fd, FAN_ALLOW};
                        [[maybe_unused]] const auto n = ::write(fan_, &allow, sizeof allow);
                    }
                    if (event->fd >= 0) {
                        ::close(event->fd);
                    }
                }
            }
            if ((fds[1].revents & POLLIN) != 0) {
                return;
            }
        }
    }

    int fan_ = -1;
    int stop_[2] = {-1, -1};
    std::thread thread_;
    std::function<void()> onOpen_;
    std::atomic<bool> fired_{false};
};

class FileGuard : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        base = fs::temp_directory_path() /
               ("ruvato-udr-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(base);
        for (const char* folder : {"data", "place", "outside"}) {
            fs::create_directories(base / folder);
        }
        base = fs::canonical(base);
        data = base / "data";
        place = base / "place";
        outside = base / "outside";
        roots = {data, place};
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(base, ec);
    }

    bool File(const std::string& mode, const fs::path& p1, const fs::path& p2 = {}) {
        return FileOperation(mode, p1.string(), p2.string(), roots);
    }
    bool Folder(const std::string& mode, const fs::path& p1) {
        return DirectoryTest(mode, p1.string(), roots);
    }
    // Moves the real folder aside and puts a link to `to` in its place.
    static void SwapForLink(const fs::path& folder, const fs::path& to) {
        fs::rename(folder, fs::path(folder.string() + ".moved"));
        fs::create_directory_symlink(to, folder);
    }

    fs::path base, data, place, outside;
    std::vector<fs::path> roots;
};

TEST_F(FileGuard, CopiesNeverCarryTheSpecialBits) {
    struct Case {
        mode_t source, copy;
    } cases[] = {
        {04755, 0755},                // set-user-ID
        {02750, 0750},                // set-group-ID
        {01777, 0777},                // sticky
        {07711, 0711}, {0640, 0640},  // the access bits themselves are kept
    };
    for (const Case& c : cases) {
        const fs::path source = data / "program";
        const fs::path copy = place / "copy";
        Write(source, "#!/bin/sh\n");
        ASSERT_EQ(::chmod(source.c_str(), c.source), 0);
        ASSERT_TRUE(File("FCOPY", source, copy));
        struct stat info {};
        ASSERT_EQ(::stat(copy.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.copy) << std::oct << c.source;
        EXPECT_EQ(Slurp(copy), "#!/bin/sh\n");
    }
}

TEST_F(FileGuard, ActOnALinkItselfNeverOnWhatItLeadsTo) {
    // In the other root: a file and a folder that links in `data` lead to.
    Write(place / "file.txt", "keep");
    fs::create_directories(place / "folder");
    Write(place / "folder/x.txt", "keep");
    Write(data / "a.txt", "copied");

    fs::create_symlink(place / "file.txt", data / "file-link");
    EXPECT_TRUE(File("FDEL", data / "file-link"));
    EXPECT_FALSE(Exists(data / "file-link"));

    fs::create_directory_symlink(place / "folder", data / "folder-link");
    EXPECT_TRUE(Folder("RMDIR", data / "folder-link"));
    EXPECT_FALSE(Exists(data / "folder-link"));

    fs::create_directory_symlink(place / "folder", data / "folder-link2");
    EXPECT_TRUE(File("FDEL", data / "folder-link2"));  // a link is no folder
    EXPECT_FALSE(Exists(data / "folder-link2"));

    // A copy onto a link replaces the link.
    fs::create_symlink(place / "file.txt", data / "target-link");
    EXPECT_TRUE(File("FCOPY", data / "a.txt", data / "target-link"));
    EXPECT_FALSE(fs::is_symlink(data / "target-link"));
    EXPECT_EQ(Slurp(data / "target-link"), "copied");

    // Links inside a folder removed with its content.
    fs::create_directories(data / "tree/sub");
    fs::create_directory_symlink(place / "folder", data / "tree/sub/inner");
    fs::create_symlink(place / "file.txt", data / "tree/inner-file");
    EXPECT_TRUE(Folder("RMDIR", data / "tree"));
    EXPECT_FALSE(Exists(data / "tree"));

    EXPECT_EQ(Slurp(place / "file.txt"), "keep");
    EXPECT_EQ(Slurp(place / "folder/x.txt"), "keep");

    // Reading through a link that stays inside the roots is still allowed.
    fs::create_symlink(place / "file.txt", data / "read-link");
    EXPECT_TRUE(File("FEXIST", data / "read-link"));
    EXPECT_TRUE(File("FCOPY", data / "read-link", data / "b.txt"));
    EXPECT_EQ(Slurp(data / "b.txt"), "keep");
}

// The target's folder is swapped for a link out of the roots while the copy
// opens its source, after both paths were checked.
TEST_F(FileGuard, CopyWritesIntoTheCheckedFolderWhenItIsSwappedMeanwhile) {
    Write(data / "source.txt", "content");
    fs::create_directories(data / "sub");
    OpenGate gate;
    if (!gate.Arm(data / "source.txt", [&] { SwapForLink(data / "sub", outside); })) {
        GTEST_SKIP() << "no fanotify permission events here";
    }
    EXPECT_TRUE(File("FCOPY", data / "source.txt", data / "sub/copy.txt"));
    EXPECT_TRUE(gate.Fired());
    EXPECT_FALSE(Exists(outside / "copy.txt"));
    EXPECT_EQ(Slurp(data / "sub.moved/copy.txt"), "content");
}

// The folder's parent is swapped for a link out of the roots (to a folder of
// the same shape) while the removal opens the folder.
TEST_F(FileGuard, RemovalStaysInTheCheckedFolderWhenItsParentIsSwappedMeanwhile) {
    fs::create_directories(data / "a/b/sub");
    Write(data / "a/b/x.txt", "x");
    Write(data / "a/b/sub/y.txt", "y");
    fs::create_directories(outside / "a/b");
    OpenGate gate;
    if (!gate.Arm(data / "a/b", [&] { SwapForLink(data / "a", outside / "a"); })) {
        GTEST_SKIP() << "no fanotify permission events here";
    }
    EXPECT_TRUE(Folder("RMDIR", data / "a/b"));
    EXPECT_TRUE(gate.Fired());
    EXPECT_TRUE(fs::is_directory(outside / "a/b"));
    EXPECT_FALSE(Exists(data / "a.moved/b"));
}

// Every routine works on the folder it checked: the path's folder is swapped
// for a link to a folder of the same shape outside the roots after the check.
TEST_F(FileGuard, EveryRoutineWorksInTheFolderItChecked) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& dir)> check;
    };
    const Case cases[] = {
        {"FEXIST",
         [&](const fs::path& dir) {
             const CheckedPath only =
                 CheckPath((dir / "only-outside.txt").string(), roots, PathUse::Read);
             const CheckedPath both = CheckPath((dir / "f.txt").string(), roots, PathUse::Read);
             SwapForLink(dir, outside / "dir");
             EXPECT_FALSE(IsFile(only));
             EXPECT_TRUE(IsFile(both));
         }},
        {"DEXIST",
         [&](const fs::path& dir) {
             const CheckedPath only =
                 CheckPath((dir / "only-outside").string(), roots, PathUse::Read);
             SwapForLink(dir, outside / "dir");
             EXPECT_FALSE(IsFolder(only));
         }},
        {"FCOPY",
         [&](const fs::path& dir) {
             const CheckedPath from = CheckPath((dir / "f.txt").string(), roots, PathUse::Read);
             const CheckedPath to = CheckPath((dir / "copy.txt").string(), roots, PathUse::Replace);
             SwapForLink(dir, outside / "dir");
             EXPECT_TRUE(CopyFile(from, to));
             EXPECT_EQ(Slurp(dir.string() + ".moved/copy.txt"), "inside");
         }},
        {"FDEL",
         [&](const fs::path& dir) {
             const CheckedPath path = CheckPath((dir / "f.txt").string(), roots, PathUse::Remove);
             SwapForLink(dir, outside / "dir");
             EXPECT_TRUE(DeleteFile(path));
             EXPECT_FALSE(Exists(dir.string() + ".moved/f.txt"));
         }},
        {"MKDIR",
         [&](const fs::path& dir) {
             const CheckedPath path =
                 CheckPath((dir / "sub/new/deeper").string(), roots, PathUse::Write);
             SwapForLink(dir, outside / "dir");
             EXPECT_TRUE(MakeFolder(path));
             EXPECT_TRUE(fs::is_directory(dir.string() + ".moved/sub/new/deeper"));
         }},
        {"RMDIR",
         [&](const fs::path& dir) {
             const CheckedPath path = CheckPath((dir / "sub").string(), roots, PathUse::Remove);
             SwapForLink(dir, outside / "dir");
             EXPECT_TRUE(RemoveFolder(path));
             EXPECT_FALSE(Exists(dir.string() + ".moved/sub"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = data / c.what;
        for (const fs::path& d : {dir, outside / "dir"}) {
            fs::remove_all(d);
            fs::create_directories(d / "sub/inner");
            Write(d / "f.txt", d == dir ? "inside" : "outside");
            Write(d / "sub/inner/g.txt", "g");
        }
        Write(outside / "dir/only-outside.txt", "o");
        fs::create_directories(outside / "dir/only-outside");
        c.check(dir);
        EXPECT_EQ(Slurp(outside / "dir/f.txt"), "outside");
        EXPECT_EQ(Slurp(outside / "dir/sub/inner/g.txt"), "g");
        EXPECT_FALSE(Exists(outside / "dir/copy.txt"));
        EXPECT_FALSE(Exists(outside / "dir/sub/new"));
    }
}

// A missing folder of a path to create that turns up as a link after the
// check is never entered.
TEST_F(FileGuard, MakeFolderRefusesALinkWhereAFolderWasMissing) {
    const CheckedPath path = CheckPath((data / "new/deeper").string(), roots, PathUse::Write);
    fs::create_directory_symlink(outside, data / "new");
    EXPECT_THROW(MakeFolder(path), FileGuardError);
    EXPECT_FALSE(Exists(outside / "deeper"));
}

// Refusals keep their answers: nothing leaves the roots, a root is never
// removed, and a link on the way out is refused rather than followed.
TEST_F(FileGuard, ConfinementStillHolds) {
    Write(outside / "secret.txt", "secret");
    fs::create_directory_symlink(outside, data / "out");
    EXPECT_THROW(File("FDEL", data / "out/secret.txt"), FileGuardError);
    EXPECT_THROW(File("FCOPY", data / "out/secret.txt", data / "s.txt"), FileGuardError);
    EXPECT_THROW(Folder("MKDIR", data / "out/made"), FileGuardError);
    EXPECT_THROW(Folder("RMDIR", place), FileGuardError);
    EXPECT_THROW(File("FDEL", data), FileGuardError);
    EXPECT_THROW(File("FCOPY", data / "none.txt", outside / "x.txt"), FileGuardError);
    EXPECT_EQ(Slurp(outside / "secret.txt"), "secret");
    EXPECT_FALSE(Exists(data / "s.txt"));
    EXPECT_FALSE(Exists(outside / "made"));
    EXPECT_TRUE(fs::is_directory(place));

    // Answers inside the roots, a missing folder on the way included.
    EXPECT_FALSE(File("FEXIST", data / "none/x.txt"));
    EXPECT_FALSE(File("FDEL", data / "none/x.txt"));
    EXPECT_TRUE(Folder("RMDIR", data / "none/sub"));
    EXPECT_FALSE(File("FCOPY", data / "none.txt", data / "x.txt"));
    Write(data / "file", "f");
    EXPECT_FALSE(Folder("DEXIST", data / "file/sub"));
    EXPECT_FALSE(Folder("RMDIR", data / "file"));
    EXPECT_THROW(Folder("MKDIR", data / "file/sub"), FileGuardError);
}

}  // namespace
}  // namespace ruvato::udr
