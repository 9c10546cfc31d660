// The file that takes a target's place: both temporary forms, the modes, long
// names, the targets that are never replaced, and writers killed mid-write.
#include "platform/replace_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/tests/test_root.h"

namespace ruvato::platform {
namespace {

using testing::RootedTest;
namespace fs = std::filesystem;
using TTemp = TReplacingFile::TTemp;

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

void Put(int fd, const std::string& bytes) {
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Sets the umask for one scope.
class Umask final {
  public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

  private:
    mode_t old_;
};

class ReplaceFileTest : public RootedTest,
                        public ::testing::WithParamInterface<bool /*allowUnnamed*/> {
  protected:
    void SetUp() override {
        RootedTest::SetUp();
        dir_ = root_ / "out";
        fs::create_directories(dir_);
    }
    bool Unnamed() const { return GetParam(); }

    // Writes `bytes` through a TReplacingFile to `target` and commits.
    void Save(const fs::path& target, const std::string& bytes) {
        TReplacingFile file(target, Unnamed());
        EXPECT_EQ(file.Temp(), Unnamed() ? TTemp::Unnamed : TTemp::Named);
        Put(file.Fd(), bytes);
        file.Commit();
    }

    fs::path dir_;
};

// A new file gets 0666 less the umask; a replaced one keeps the mode it had.
TEST_P(ReplaceFileTest, NewFilesFollowTheUmaskReplacedFilesKeepTheirMode) {
    struct Case {
        mode_t umask;
        unsigned mode;
    };
    for (const Case c : {Case{077, 0600}, Case{022, 0644}, Case{002, 0664}, Case{027, 0640}}) {
        SCOPED_TRACE(c.umask);
        const fs::path target = dir_ / ("new-" + std::to_string(c.umask) + ".xml");
        {
            Umask mask(c.umask);
            Save(target, "new");
        }
        EXPECT_EQ(Read(target), "new");
        EXPECT_EQ(Mode(target), c.mode);
    }
    const fs::path existing = dir_ / "existing.xml";
    Write(existing, "old");
    ::chmod(existing.c_str(), 0640);
    {
        Umask mask(0);
        Save(existing, "replaced");
    }
    EXPECT_EQ(Read(existing), "replaced");
    EXPECT_EQ(Mode(existing), 0640u);
    EXPECT_EQ(Names(dir_), (std::vector<std::string>{"existing.xml", "new-18.xml", "new-2.xml",
                                                     "new-23.xml", "new-63.xml"}));
}

// Names up to the file system's limit of 255 bytes work, new and replaced;
// nothing else is left in the folder.
TEST_P(ReplaceFileTest, TargetNamesOfAnyAllowedLength) {
    for (std::size_t length : {200u, 247u, 248u, 250u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".xml";
        Save(dir_ / name, "first");
        Save(dir_ / name, "second");
        EXPECT_EQ(Read(dir_ / name), "second");
        EXPECT_EQ(Names(dir_), std::vector<std::string>{name});
        fs::remove(dir_ / name);
    }
}

// Only a regular file is replaced: anything else at the target, also behind a
// symbolic link or appearing while the file is written, is refused and stays.
TEST_P(ReplaceFileTest, NeverReplacesAnythingButARegularFile) {
    fs::create_directory(dir_ / "folder");
    Write(dir_ / "folder" / "inside", "keep");
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = (dir_ / "socket").string();
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    std::copy(sockPath.begin(), sockPath.end(), addr.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    fs::create_symlink("fifo", dir_ / "link-to-fifo");
    std::vector<std::string> refused = {"folder", "fifo", "socket", "link-to-fifo"};
    // A device node where the machine lets this user make one (root outside a
    // restricted container): a copy of /dev/null's numbers.
    if (::mknod((dir_ / "device").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0)
        refused.emplace_back("device");
    const std::vector<std::string> before = Names(dir_);

    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        struct stat was {};
        ASSERT_EQ(::lstat((dir_ / name).c_str(), &was), 0);
        TReplacingFile file(dir_ / name, Unnamed());
        Put(file.Fd(), "xml");
        try {
            file.Commit();
            ADD_FAILURE() << "replaced";
        } catch (const EReplaceFileError& e) {
            EXPECT_NE(std::string(e.what()).find((dir_ / name).string()), std::string::npos);
        }
        struct stat now {};
        ASSERT_EQ(::lstat((dir_ / name).c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, was.st_ino);
        EXPECT_EQ(now.st_mode, was.st_mode);
        EXPECT_EQ(Names(dir_), before);
    }
    EXPECT_EQ(Read(dir_ / "folder" / "inside"), "keep");

    // Missing when the file was opened, a FIFO when it is to be placed.
    {
        TReplacingFile file(dir_ / "late", Unnamed());
        Put(file.Fd(), "xml");
        ASSERT_EQ(::mkfifo((dir_ / "late").c_str(), 0600), 0);
        EXPECT_THROW(file.Commit(), EReplaceFileError);
        EXPECT_EQ(PathKind(dir_ / "late"), TPathKind::Other);
    }
    // A regular file that appeared meanwhile is replaced like any other.
    {
        TReplacingFile file(dir_ / "late-file", Unnamed());
        Put(file.Fd(), "xml");
        Write(dir_ / "late-file", "appeared");
        file.Commit();
        EXPECT_EQ(Read(dir_ / "late-file"), "xml");
    }
    ::close(sock);
}

// A symbolic link at the target is replaced by the file; what it points to stays.
TEST_P(ReplaceFileTest, ALinkIsReplacedNotWhatItPointsTo) {
    Write(dir_ / "pointed.xml", "pointed");
    fs::create_symlink("pointed.xml", dir_ / "link.xml");
    Save(dir_ / "link.xml", "new");
    EXPECT_FALSE(fs::is_symlink(dir_ / "link.xml"));
    EXPECT_EQ(Read(dir_ / "link.xml"), "new");
    EXPECT_EQ(Read(dir_ / "pointed.xml"), "pointed");
}

// A file dropped (or never committed) leaves nothing; neither does a failed commit.
TEST_P(ReplaceFileTest, DiscardedFilesLeaveNothing) {
    Write(dir_ / "old.xml", "old");
    {
        TReplacingFile file(dir_ / "old.xml", Unnamed());
        Put(file.Fd(), "half");
    }
    {
        TReplacingFile file(dir_ / "new.xml", Unnamed());
        Put(file.Fd(), "half");
        file.Discard();
        EXPECT_EQ(file.Fd(), -1);
        EXPECT_THROW(file.Commit(), EReplaceFileError);
    }
    EXPECT_EQ(Read(dir_ / "old.xml"), "old");
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"old.xml"});
    EXPECT_THROW(TReplacingFile(dir_ / "missing" / "x.xml", Unnamed()), EReplaceFileError);
}

// A writer killed with SIGKILL in the middle of its file: the old file stays as
// it was. The unnamed file leaves nothing at all; the named one is removed by
// the next writer in the folder, while the file of a live writer stays.
TEST_P(ReplaceFileTest, AWriterKilledMidWriteLeavesTheOldFile) {
    const fs::path target = dir_ / "link.xml";
    Write(target, "the file of an earlier run");
    auto startWriter = [&]() -> pid_t {
        int fds[2];
        if (::pipe(fds) != 0)
            return -1;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            TReplacingFile file(target, Unnamed());
            const std::string block(1 << 16, 'x');
            for (int i = 0; i < 16; ++i) {
                if (::write(file.Fd(), block.data(), block.size()) < 0)
                    ::_exit(1);
            }
            (void)!::write(fds[1], "w", 1);
            for (;;)
                ::pause();
        }
        ::close(fds[1]);
        char c = 0;
        const bool writing = ::read(fds[0], &c, 1) == 1;
        ::close(fds[0]);
        return writing ? pid : -1;
    };

    const pid_t killed = startWriter();
    ASSERT_GT(killed, 0);
    const pid_t alive = startWriter();
    ASSERT_GT(alive, 0);
    ASSERT_EQ(::kill(killed, SIGKILL), 0);
    ASSERT_EQ(::waitpid(killed, nullptr, 0), killed);

    EXPECT_EQ(Read(target), "the file of an earlier run");
    if (Unnamed()) {
        EXPECT_EQ(Names(dir_), std::vector<std::string>{"link.xml"});
        EXPECT_EQ(RemoveStaleTemporaryFiles(dir_), 0);
    } else {
        // Both writers' files; only the dead one's is stale.
        ASSERT_EQ(Names(dir_).size(), 3u);
        EXPECT_EQ(RemoveStaleTemporaryFiles(dir_), 1);
        EXPECT_EQ(Names(dir_).size(), 2u);
        // The next writer in the folder finds nothing stale left and places its file.
        Save(target, "next run");
        EXPECT_EQ(Read(target), "next run");
    }
    ::kill(alive, SIGKILL);
    ::waitpid(alive, nullptr, 0);
    // What the live writer had is removed once it is gone too.
    RemoveStaleTemporaryFiles(dir_);
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"link.xml"});
}

// A stale file left by a dead writer is removed by the next writer's opening,
// whichever form that writer takes; files of other names are never touched.
TEST_P(ReplaceFileTest, OnlyStaleTemporaryFilesOfThisKindAreRemoved) {
    Write(dir_ / ".ruvato-AbCd1234.tmp", "stale");
    Write(dir_ / ".ruvato-short.tmp", "other");
    Write(dir_ / ".link.xml.Ab12Cd", "other");
    fs::create_symlink("/nowhere", dir_ / ".ruvato-Link5678.tmp");
    Save(dir_ / "link.xml", "new");
    EXPECT_EQ(Names(dir_), (std::vector<std::string>{".link.xml.Ab12Cd", ".ruvato-Link5678.tmp",
                                                     ".ruvato-short.tmp", "link.xml"}));
}

INSTANTIATE_TEST_SUITE_P(TempForms, ReplaceFileTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Unnamed") : std::string("Named");
                         });

TEST(PathKindTest, TellsWhatStandsAtAPath) {
    EXPECT_EQ(PathKind("/"), TPathKind::Folder);
    EXPECT_EQ(PathKind("/dev/null"), TPathKind::Other);
    EXPECT_EQ(PathKind("/proc/self/status"), TPathKind::Regular);
    EXPECT_EQ(PathKind("/nonexistent-ruvato/x"), TPathKind::Missing);
    EXPECT_EQ(PathKind("/proc/self/status/x"), TPathKind::Missing);
}

}  // namespace
}  // namespace ruvato::platform
