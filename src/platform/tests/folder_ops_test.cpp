/*
 * Tests the folder operations under a test root with two data roots, "data" and "share", and an
 * "outside" folder that is in neither. IsSafeFolder and IsInsideDataRoots are checked against
 * tables of paths. DeleteOrRenameFolder and CopyOrMoveFolder are checked against what they show
 * through a RecordingMessageSink and what is left on disk. CopyOneFile is checked for content,
 * mode and time. Failures in the middle of a copy are made real by running the copy in a child
 * process whose files may not grow past 1 MiB.
 */
#include "platform/folder_ops.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <functional>

#include "platform/folders.h"
#include "platform/tests/test_root.h"

namespace ruvato::platform {
namespace {
using testing::RootedTest;
namespace fs = std::filesystem;

class FolderOpsTest : public RootedTest {
  protected:
    // Every test starts with both roots set, and TearDown clears them, so the guard of one test
    // cannot leak into the next.
    void SetUp() override {
        RootedTest::SetUp();
        data_ = At("data");
        share_ = At("share");
        fs::create_directories(data_);
        fs::create_directories(share_);
        fs::create_directories(At("outside"));
        SetDataRoots({data_, share_});
    }
    void TearDown() override {
        SetDataRoots({});
        RootedTest::TearDown();
    }

    // Names of the entries of a folder, sorted (hidden ones included).
    static std::vector<std::string> Entries(const std::string& folder) {
        std::vector<std::string> names;
        // directory_iterator gives no set order, so the names are sorted before they are compared
        // with fixed lists.
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Runs `work` in a child whose files may not grow beyond 1 MiB, so that a
    // copy fails for real once it reaches a bigger file. Returns the child's
    // answer (true/false), or nullopt when the child did not end normally.
    static std::optional<bool> WithSmallFileLimit(const std::function<bool()>& work) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            // SIGXFSZ is ignored just before, so a write past the limit fails with EFBIG instead
            // of killing the child; 1 << 20 is both the soft and the hard limit.
            rlimit limit{1 << 20, 1 << 20};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(3);
            ::_exit(work() ? 1 : 0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Exit 1 is true and 0 is false; a failed setrlimit exits 3, which, like a death by
        // signal, gives nullopt.
        if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
            return std::nullopt;
        return WEXITSTATUS(status) == 1;
    }

    std::string data_;
    std::string share_;
    RecordingMessageSink sink_;
};

TEST_F(FolderOpsTest, SafeFolders) {
    // A link inside a data root that points at /etc, to show that links are judged by where they
    // lead.
    fs::create_directory_symlink("/etc", At("data/to_etc"));
    // HOME as the process sees it, checked apart from HomeFolder() when it is set.
    std::string realHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    struct Case {
        std::string path;
        bool safe;
    } cases[] = {
        {"", false},
        {"   ", false},
        {"/", false},
        {"//", false},
        {"/usr", false},
        {"/usr/", false},
        {"/usr/../usr", false},
        {"/etc", false},
        {"/var", false},
        {"/lib64", false},
        {"/root", false},
        {"/usr/bin", false},  // the system folder
        {HomeFolder(), false},
        {HomeFolder() + "/", false},
        {At("data/to_etc"), false},  // a link to a system folder is that folder
        {"/USR", true},              // Linux names are case-sensitive
        {"/usr/local", true},
        {"/home", true},
        {"/opt/x", true},
        {HomeFolder() + "/Documents", true},
        {At("data/a"), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSafeFolder(c.path), c.safe) << "[" << c.path << "]";
    if (!realHome.empty()) {
        EXPECT_FALSE(IsSafeFolder(realHome));
    }
}

TEST_F(FolderOpsTest, DataRootsGuard) {
    fs::create_directories(At("data/a"));
    // out leads outside the roots, in leads to data/a, and datax only starts with the same letters
    // as data.
    fs::create_directory_symlink(At("outside"), At("data/out"));
    fs::create_directory_symlink(At("data/a"), At("data/in"));
    fs::create_directories(At("datax/y"));
    struct Case {
        std::string path;
        bool inside;
    } cases[] = {
        {At("data/a"), true},
        {At("data/a/mracc.fdb"), true},  // need not exist
        {At("data/a/"), true},
        {At("share/s1"), true},
        {At("data/in/x"), true},  // a link that stays inside
        {At("data"), false},      // a root itself is never taken whole
        {At("data/"), false},
        {At("data/../outside"), false},
        {At("data/a/../a"), false},  // any ".." is refused
        {At("data/out/x"), false},   // a link leading out
        {At("data/out"), false},
        {At("datax/y"), false},  // a name that only starts like a root
        {At("outside"), false},
        {"", false},
        {"/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsInsideDataRoots(c.path), c.inside) << c.path;

    // Only usable roots are kept: "/", "/usr" and "" are dropped, leaving share alone.
    SetDataRoots({"/", "/usr", "", At("share")});  // unsafe roots are ignored
    EXPECT_EQ(DataRoots(), std::vector<std::string>{At("share")});
    EXPECT_FALSE(IsInsideDataRoots("/etc/passwd"));
    SetDataRoots({});
    // With no roots at all, no path is inside.
    EXPECT_FALSE(IsInsideDataRoots(At("share/s1")));
}

TEST_F(FolderOpsTest, DeleteAndRenameRefuseWithTheirMessages) {
    // Each refusal shows one error with an OK button. Its text is the operation's fixed message,
    // then the path in angle brackets and a space; delete and rename have different messages.
    struct Case {
        std::string path;
        int operation;
        std::string message;
    } cases[] = {
        {"/", kFolderDelete, "ルート・システムディレクトリは、削除できません。</> "},
        {"", kFolderDelete, "ルート・システムディレクトリは、削除できません。<> "},
        {At("outside"), kFolderDelete,
         "ルート・システムディレクトリは、削除できません。<" + At("outside") + "> "},
        {At("data/../outside"), kFolderDelete,
         "ルート・システムディレクトリは、削除できません。<" + At("data/../outside") + "> "},
        {data_, kFolderDelete, "ルート・システムディレクトリは、削除できません。<" + data_ + "> "},
        {"/usr", kFolderRename, "ルート・システムディレクトリは、変更できません。</usr> "},
        {At("outside"), kFolderRename,
         "ルート・システムディレクトリは、変更できません。<" + At("outside") + "> "},
    };
    for (const auto& c : cases) {
        sink_.Clear();
        // The arguments after the operation are the new name, whether to use the trash, whether to
        // show errors, and the sink.
        EXPECT_FALSE(DeleteOrRenameFolder(c.path, c.operation, "new", false, false, &sink_));
        auto shown = sink_.Entries();
        ASSERT_EQ(shown.size(), 1u) << c.path;
        EXPECT_EQ(shown[0].kind, MsgKind::Error);
        EXPECT_EQ(shown[0].buttons, MsgButtons::Ok);
        EXPECT_EQ(shown[0].text, c.message);
    }
    // None of the refused deletes removed the folder outside the roots.
    EXPECT_TRUE(fs::exists(At("outside")));
    // A rename whose target leads out of the data roots.
    fs::create_directories(At("data/ds1"));
    sink_.Clear();
    // The source lies inside the roots but the new name does not, so the rename is refused with
    // one message and ds1 stays.
    EXPECT_FALSE(DeleteOrRenameFolder(At("data/ds1"), kFolderRename, At("outside/ds1"), false,
                                      false, &sink_));
    EXPECT_EQ(sink_.Count(), 1u);
    EXPECT_TRUE(fs::exists(At("data/ds1")));
}

TEST_F(FolderOpsTest, DeleteRemovesInsideTheRootsButNeverFollowsLinksOut) {
    Write(At("outside/keep.txt"), "keep");
    Write(At("data/ds1/mracc.fdb"), "db");
    Write(At("data/ds1/sub/mracc.ini"), "ini");
    // A link in the folder being deleted leads outside. keep.txt must survive, so the deletion
    // removes the link and not what it points to.
    fs::create_directory_symlink(At("outside"), At("data/ds1/link"));
    EXPECT_TRUE(DeleteOrRenameFolder(At("data/ds1"), kFolderDelete, "", false, true, &sink_));
    EXPECT_FALSE(fs::exists(At("data/ds1")));
    EXPECT_EQ(Read(At("outside/keep.txt")), "keep");
    EXPECT_EQ(sink_.Count(), 0u);

    // Missing: false, and a message only when errors are to be shown.
    EXPECT_FALSE(DeleteOrRenameFolder(At("data/ds1"), kFolderDelete, "", false, false, &sink_));
    EXPECT_EQ(sink_.Count(), 0u);
    EXPECT_FALSE(DeleteOrRenameFolder(At("data/ds1"), kFolderDelete, "", false, true, &sink_));
    EXPECT_EQ(sink_.Count(), 1u);

    // A single file, and a pattern in the last part.
    Write(At("data/ds2/mracc.fdb"), "db");
    Write(At("data/ds2/mracc.ini"), "ini");
    Write(At("data/ds2/other.fdb"), "other");
    Write(At("data/ds2/x.wk_"), "work");
    // Deletes one file, then the pattern MRACC.*, which also matches the lower-case mracc.fdb and
    // mracc.ini; only other.fdb is left.
    EXPECT_TRUE(DeleteOrRenameFolder(At("data/ds2/x.wk_"), kFolderDelete, "", false, true, &sink_));
    EXPECT_TRUE(
        DeleteOrRenameFolder(At("data/ds2/MRACC.*"), kFolderDelete, "", false, true, &sink_));
    EXPECT_EQ(Entries(At("data/ds2")), std::vector<std::string>{"other.fdb"});
}

TEST_F(FolderOpsTest, DeleteWithUndoGoesToTheTrash) {
    Write(At("data/ds3/mracc.fdb"), "db");
    EXPECT_TRUE(DeleteOrRenameFolder(At("data/ds3"), kFolderDelete, "", true, true, &sink_));
    EXPECT_FALSE(fs::exists(At("data/ds3")));
    std::string trash = TrashFolder();
    // The trash is expected at home/.local/share/Trash inside the test root.
    EXPECT_EQ(trash, At("home/.local/share/Trash"));
    EXPECT_EQ(Read(trash + "/files/ds3/mracc.fdb"), "db");
    std::string info = Read(trash + "/info/ds3.trashinfo");
    // The .trashinfo record names the deleted folder's full path after its header line.
    EXPECT_NE(info.find("[Trash Info]\nPath=" + At("data/ds3") + "\n"), std::string::npos) << info;
    // The same name again gets a name of its own.
    Write(At("data/ds3/mracc.fdb"), "db2");
    EXPECT_TRUE(DeleteOrRenameFolder(At("data/ds3"), kFolderDelete, "", true, true, &sink_));
    // files/ds3 is already taken, so the second deletion lands as ds3.2.
    EXPECT_EQ(Read(trash + "/files/ds3.2/mracc.fdb"), "db2");
}

TEST_F(FolderOpsTest, RenameNeverReplaces) {
    Write(At("data/a/f"), "a");
    Write(At("data/b/f"), "b");
    // Renaming onto an existing b fails with one message and leaves both folders as they were.
    EXPECT_FALSE(DeleteOrRenameFolder(At("data/a"), kFolderRename, "b", false, true, &sink_));
    EXPECT_EQ(Read(At("data/a/f")), "a");
    EXPECT_EQ(Read(At("data/b/f")), "b");
    EXPECT_EQ(sink_.Count(), 1u);
    // A plain name renames within the same folder; a full path may take the folder into the other
    // root.
    EXPECT_TRUE(DeleteOrRenameFolder(At("data/a"), kFolderRename, "c", false, true, &sink_));
    EXPECT_EQ(Read(At("data/c/f")), "a");
    EXPECT_TRUE(
        DeleteOrRenameFolder(At("data/c"), kFolderRename, At("share/c"), false, true, &sink_));
    EXPECT_EQ(Read(At("share/c/f")), "a");
}

TEST_F(FolderOpsTest, CopyLikeTheShell) {
    Write(At("data/ds/mracc.fdb"), "db");
    Write(At("data/ds/mracc.ini"), "ini");
    Write(At("data/ds/sub/deep.txt"), "deep");
    // The source is given mode 0600 so that the copy can be checked to carry it over.
    fs::permissions(At("data/ds/mracc.ini"), fs::perms::owner_read | fs::perms::owner_write);

    // To a new name: the folder is copied as that name (parents made).
    EXPECT_TRUE(CopyOrMoveFolder(At("data/ds"), At("share/new/copy"), kFolderCopy, &sink_));
    EXPECT_EQ(Read(At("share/new/copy/sub/deep.txt")), "deep");
    EXPECT_EQ(Mode(At("share/new/copy/mracc.ini")), 0600u);
    // Into an existing folder: merged, files replaced, others kept.
    Write(At("share/new/ds/mracc.fdb"), "old");
    Write(At("share/new/ds/extra"), "extra");
    // share/new exists now, so ds goes into it as share/new/ds and merges: mracc.fdb is replaced
    // and extra stays.
    EXPECT_TRUE(CopyOrMoveFolder(At("data/ds"), At("share/new"), kFolderCopy, &sink_));
    EXPECT_EQ(Read(At("share/new/ds/mracc.fdb")), "db");
    EXPECT_EQ(Read(At("share/new/ds/extra")), "extra");
    EXPECT_EQ(Read(At("share/new/ds/sub/deep.txt")), "deep");
    // A pattern: every match into the folder, which is made when missing.
    Write(At("data/ds/other.fdb"), "other");
    // The pattern matches mracc.fdb and mracc.ini but not other.fdb, and share/take is created for
    // them.
    EXPECT_TRUE(CopyOrMoveFolder(At("data/ds/mracc.*"), At("share/take"), kFolderCopy, &sink_));
    EXPECT_EQ(Entries(At("share/take")), (std::vector<std::string>{"mracc.fdb", "mracc.ini"}));
    // A pattern without any match is a failure.
    EXPECT_FALSE(CopyOrMoveFolder(At("data/ds/none.*"), At("share/take"), kFolderCopy, &sink_));
    // One file onto a file path.
    EXPECT_TRUE(
        CopyOrMoveFolder(At("data/ds/other.fdb"), At("share/take/mracc.fdb"), kFolderCopy, &sink_));
    EXPECT_EQ(Read(At("share/take/mracc.fdb")), "other");
    // Nothing left behind by the staging, nothing shown.
    for (const std::string& name : Entries(At("share/new")))
        EXPECT_NE(name[0], '.') << name;
    // None of the successful copies showed a message.
    EXPECT_EQ(sink_.Count(), 0u);
    // Into itself: refused without touching anything.
    EXPECT_FALSE(CopyOrMoveFolder(At("data/ds"), At("data/ds/sub"), kFolderCopy, &sink_));
    // Copying into its own subfolder is refused before anything is created; a missing source also
    // fails.
    EXPECT_FALSE(fs::exists(At("data/ds/sub/ds")));
    EXPECT_FALSE(CopyOrMoveFolder(At("data/missing"), At("share/x"), kFolderCopy, &sink_));
}

TEST_F(FolderOpsTest, CopyAndMoveRefuseWithTheirMessage) {
    Write(At("outside/ds/f"), "f");
    // A source or target that is not safe, an empty source, or a move whose source lies outside
    // the roots: each is refused with one error that names both paths as source->target.
    struct Case {
        std::string from, to;
        int operation;
    } cases[] = {
        {"/", At("share/x"), kFolderCopy},
        {At("data/ds"), "/usr", kFolderCopy},
        {"", At("share/x"), kFolderCopy},
        {At("outside/ds"), At("share/x"), kFolderMove},  // a move deletes its source
    };
    for (const auto& c : cases) {
        sink_.Clear();
        EXPECT_FALSE(CopyOrMoveFolder(c.from, c.to, c.operation, &sink_));
        auto shown = sink_.Entries();
        ASSERT_EQ(shown.size(), 1u) << c.from;
        EXPECT_EQ(shown[0].kind, MsgKind::Error);
        EXPECT_EQ(shown[0].text,
                  "指定ディレクトリ[" + c.from + "->" + c.to + "]の複写・移動はできません。 ");
    }
    // The refused move left its source in place and created no target.
    EXPECT_EQ(Read(At("outside/ds/f")), "f");
    EXPECT_FALSE(fs::exists(At("share/x")));
}

TEST_F(FolderOpsTest, MoveRenamesOrCopiesThenDeletes) {
    Write(At("data/ds/mracc.fdb"), "db");
    // The whole folder arrives under the new name and the source is gone.
    EXPECT_TRUE(CopyOrMoveFolder(At("data/ds"), At("share/moved"), kFolderMove, &sink_));
    EXPECT_FALSE(fs::exists(At("data/ds")));
    EXPECT_EQ(Read(At("share/moved/mracc.fdb")), "db");
    // Onto an existing folder: merged, then the source goes.
    Write(At("data/ds2/mracc.fdb"), "new");
    Write(At("share/moved/ds2/keep"), "keep");
    Write(At("share/moved/ds2/mracc.fdb"), "old");
    EXPECT_TRUE(CopyOrMoveFolder(At("data/ds2"), At("share/moved"), kFolderMove, &sink_));
    EXPECT_FALSE(fs::exists(At("data/ds2")));
    EXPECT_EQ(Read(At("share/moved/ds2/mracc.fdb")), "new");
    EXPECT_EQ(Read(At("share/moved/ds2/keep")), "keep");
    // To another file system when there is one at hand (copy, then delete).
    if (fs::is_directory("/dev/shm")) {
        // The name holds the pid so that parallel runs do not meet; the folder is removed before
        // and after.
        std::string other = "/dev/shm/ruvato_pt_" + std::to_string(::getpid()) + "_move";
        fs::remove_all(other);
        Write(At("data/ds3/mracc.fdb"), "far");
        EXPECT_TRUE(CopyOrMoveFolder(At("data/ds3"), other, kFolderMove, &sink_));
        EXPECT_FALSE(fs::exists(At("data/ds3")));
        EXPECT_EQ(Read(other + "/mracc.fdb"), "far");
        fs::remove_all(other);
    }
}

TEST_F(FolderOpsTest, CopyThatFailsMidwayLeavesTheTargetUntouched) {
    Write(At("data/ds/a.txt"), "new a");
    // 2 << 20 bytes is 2 MiB, twice the child's limit, so this file fails to copy while a.txt and
    // z.txt would fit.
    Write(At("data/ds/big.bin"), std::string(2 << 20, 'x'));  // beyond the child's limit
    Write(At("data/ds/z.txt"), "new z");
    Write(At("share/ds/a.txt"), "old a");
    Write(At("share/ds/big.bin"), "old big");

    // Merging into share fails, and the test requires all or nothing. a.txt and big.bin keep their
    // old content, z.txt is not added, and share holds no staging entry.
    auto merged = WithSmallFileLimit(
        [&] { return CopyOrMoveFolder(At("data/ds"), share_, kFolderCopy, &sink_); });
    ASSERT_TRUE(merged.has_value());
    EXPECT_FALSE(*merged);
    EXPECT_EQ(Read(At("share/ds/a.txt")), "old a");
    EXPECT_EQ(Read(At("share/ds/big.bin")), "old big");
    EXPECT_FALSE(fs::exists(At("share/ds/z.txt")));
    EXPECT_EQ(Entries(share_), std::vector<std::string>{"ds"});

    // A failed copy to a new name leaves no share/fresh behind.
    auto fresh = WithSmallFileLimit(
        [&] { return CopyOrMoveFolder(At("data/ds"), At("share/fresh"), kFolderCopy, &sink_); });
    ASSERT_TRUE(fresh.has_value());
    EXPECT_FALSE(*fresh);
    EXPECT_EQ(Entries(share_), std::vector<std::string>{"ds"});

    // A move that cannot copy keeps its source.
    auto moved = WithSmallFileLimit(
        [&] { return CopyOrMoveFolder(At("data/ds"), share_, kFolderMove, &sink_); });
    // A move whose copy failed must not delete its source, and the target keeps its old files.
    ASSERT_TRUE(moved.has_value());
    EXPECT_FALSE(*moved);
    EXPECT_EQ(Read(At("data/ds/z.txt")), "new z");
    EXPECT_EQ(Read(At("share/ds/a.txt")), "old a");

    // A single-file copy that fails keeps the old big.bin and leaves no temporary file next to it.
    auto one = WithSmallFileLimit(
        [&] { return CopyOneFile(At("data/ds/big.bin"), At("share/ds/big.bin")); });
    ASSERT_TRUE(one.has_value());
    EXPECT_FALSE(*one);
    EXPECT_EQ(Read(At("share/ds/big.bin")), "old big");
    EXPECT_EQ(Entries(At("share/ds")), (std::vector<std::string>{"a.txt", "big.bin"}));

    // Without the limit the same copy goes through.
    EXPECT_TRUE(CopyOrMoveFolder(At("data/ds"), share_, kFolderCopy, &sink_));
    // The limit applied only in the children, so here the whole copy succeeds and replaces a.txt
    // and big.bin.
    EXPECT_EQ(Read(At("share/ds/a.txt")), "new a");
    EXPECT_EQ(fs::file_size(At("share/ds/big.bin")), 2u << 20);
}

TEST_F(FolderOpsTest, CopyOneFileReplacesAndKeepsModeAndTime) {
    // The source gets mode 0640 and a time 30 hours back, so a copy that took the umask or the
    // current time would show it.
    Write(At("data/src"), "content");
    fs::permissions(At("data/src"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    auto stamp = fs::last_write_time(At("data/src")) - std::chrono::hours(30);
    fs::last_write_time(At("data/src"), stamp);
    // The old target is longer than the new content, so any leftover bytes would show in the read.
    Write(At("outside/dst"), "old content that is longer");
    EXPECT_TRUE(CopyOneFile(At("data/src"), At("outside/dst")));
    EXPECT_EQ(Read(At("outside/dst")), "content");
    EXPECT_EQ(Mode(At("outside/dst")), 0640u);
    EXPECT_EQ(fs::last_write_time(At("outside/dst")), stamp);
    // A missing source, a missing target folder and a folder as the target all fail.
    EXPECT_FALSE(CopyOneFile(At("data/missing"), At("outside/dst")));
    EXPECT_FALSE(CopyOneFile(At("data/src"), At("outside/nofolder/dst")));
    EXPECT_FALSE(CopyOneFile(At("data/src"), At("outside")));  // a folder is not a file
    // The failed copies left no temporary entry beside dst.
    EXPECT_EQ(Entries(At("outside")), std::vector<std::string>{"dst"});
}

}  // namespace
}  // namespace ruvato::platform
