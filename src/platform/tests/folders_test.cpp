/*
 * Checks the folder lookups against the root RootedTest provides. With RUVATO_ROOT set, every
 * machine place resolves beneath it; without it, HOME and the XDG variables decide. EnvGuard saves
 * a variable when it is built and restores or removes it when it is destroyed, so tests that
 * rewrite HOME or XDG_* leave the environment as they found it. Further tests pin the temp-folder
 * fallback, what ForceFolder refuses, the ListSubfolders order, PrivateTempFolder cleanup, the
 * runtime folder's mode and owner check, and the program and machine names.
 */
#include "platform/folders.h"

#include <sys/stat.h>

#include <functional>

#include "platform/names.h"
#include "platform/tests/test_root.h"
#include "util/tests/fifo_feeder.h"

namespace ruvato::platform {
namespace {
using testing::RootedTest;
namespace fs = std::filesystem;

class FoldersTest : public RootedTest {};

// Restores an environment variable when the test ends.
class EnvGuard {
  public:
    // Records both whether the variable existed and its value before any Set or Unset. had_ keeps
    // an unset variable apart from one set to an empty string.
    explicit EnvGuard(const char* name) : name_(name) {
        const char* v = std::getenv(name);
        if (v != nullptr)
            old_ = v;
        had_ = v != nullptr;
    }
    // Runs even when an ASSERT ends the test early, so every Set or Unset made through the guard
    // is undone.
    ~EnvGuard() {
        if (had_) {
            ::setenv(name_, old_.c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    void Set(const std::string& value) { ::setenv(name_, value.c_str(), 1); }
    void Unset() { ::unsetenv(name_); }

  private:
    // Keeps the caller's pointer rather than a copy, so the name must outlive the guard; string
    // literals do.
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// The loop also rejects any result longer than one character that ends in '/', which proves the
// separator added to RUVATO_ROOT is dropped everywhere. An unknown special name gives an empty
// string.
TEST_F(FoldersTest, EveryMachinePlaceMovesUnderTheRoot) {
    // A trailing separator in the variable changes nothing.
    ::setenv("RUVATO_ROOT", (Root() + "/").c_str(), 1);
    struct Case {
        const char* what;
        std::function<std::string()> get;
        std::string expected;
    } cases[] = {
        {"root", [] { return RuvatoRoot(); }, Root()},
        {"common data", [] { return GetAppDataFolder(true); }, At("common")},
        {"user data", [] { return GetAppDataFolder(false); }, At("home/.local/share")},
        {"home", [] { return HomeFolder(); }, At("home")},
        {"documents", [] { return GetDocumentsFolder(); }, At("home/Documents")},
        {"desktop", [] { return GetSpecialFolder("Desktop"); }, At("home/Desktop")},
        {"mydocument", [] { return GetSpecialFolder("MYDOCUMENT"); }, At("home/Documents")},
        {"programfiles", [] { return GetSpecialFolder("programFiles"); }, At("programs")},
        {"unknown special", [] { return GetSpecialFolder("startup"); }, ""},
        {"machine config", [] { return MachineConfigFolder(); }, At("etc")},
        {"runtime", [] { return RuntimeFolder(); }, At("run")},
        {"system temp", [] { return SystemTempFolder(); }, At("tmp")},
        {"temp", [] { return GetTempFolder("fallback"); }, At("tmp")},
        {"system folder", [] { return GetSystemFolder(); }, "/usr/bin"},
        {"system drive", [] { return GetSystemDrive(); }, "/"},
    };
    for (const auto& c : cases) {
        std::string value = c.get();
        EXPECT_EQ(value, c.expected) << c.what;
        // The length check lets the system drive "/" pass the trailing-separator test.
        if (value.size() > 1) {
            EXPECT_NE(value.back(), '/') << c.what;
        }
    }
    // The places that exist on every real machine exist under the root too.
    EXPECT_TRUE(fs::is_directory(At("home/Documents")));
    EXPECT_TRUE(fs::is_directory(At("home/Desktop")));
    EXPECT_EQ(Mode(At("run")), 0700u);
}

// Five guards put all five variables back, whichever way the test ends.
TEST_F(FoldersTest, WithoutRootUsesTheUsersXdgPlaces) {
    EnvGuard root("RUVATO_ROOT"), home("HOME"), config("XDG_CONFIG_HOME"), data("XDG_DATA_HOME"),
        runtime("XDG_RUNTIME_DIR");
    root.Unset();
    home.Set(At("h"));
    config.Unset();
    data.Unset();
    runtime.Set(At("xdgrun"));
    fs::create_directories(At("h"));
    fs::create_directories(At("xdgrun"));

    // No user-dirs.dirs and no ~/Documents: the home folder stands in.
    EXPECT_EQ(GetDocumentsFolder(), At("h"));
    fs::create_directories(At("h/Documents"));
    EXPECT_EQ(GetDocumentsFolder(), At("h/Documents"));
    // Entries in user-dirs.dirs win over ~/Documents. $HOME expands from HOME, and the trailing
    // '/' of the Documents entry is dropped.
    Write(At("h/.config/user-dirs.dirs"),
          "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/デスクトップ\"\n"
          "XDG_DOCUMENTS_DIR=\"$HOME/文書/\"\n");
    EXPECT_EQ(GetDocumentsFolder(), At("h/文書"));
    EXPECT_EQ(GetSpecialFolder("desktop"), At("h/デスクトップ"));
    {
        // A FIFO in its place is not read (nor waited on): not configured.
        fs::remove(At("h/.config/user-dirs.dirs"));
        // With a FIFO in place of the file, the lookup falls back to ~/Documents, and WasOpened
        // staying false shows it never opened the FIFO.
        fifotest::FifoFeeder feeder(At("h/.config/user-dirs.dirs"),
                                    "XDG_DOCUMENTS_DIR=\"$HOME/fifo\"\n");
        ASSERT_TRUE(feeder.Made());
        EXPECT_EQ(GetDocumentsFolder(), At("h/Documents"));
        EXPECT_FALSE(feeder.WasOpened());
    }

    EXPECT_EQ(GetAppDataFolder(false), At("h/.local/share"));
    // XDG_DATA_HOME replaces ~/.local/share, losing its trailing '/'. The common data, machine
    // config and program folders stay at fixed system paths.
    data.Set(At("xdgdata/"));
    EXPECT_EQ(GetAppDataFolder(false), At("xdgdata"));
    EXPECT_EQ(GetAppDataFolder(true), "/var/lib/ruvato");
    EXPECT_EQ(MachineConfigFolder(), "/etc/ruvato");
    EXPECT_EQ(GetSpecialFolder("programfiles"), "/opt");
    EXPECT_EQ(HomeFolder(), At("h"));

    EXPECT_EQ(RuntimeFolder(), At("xdgrun/ruvato"));
    EXPECT_EQ(Mode(At("xdgrun/ruvato")), 0700u);
}

// TEMP counts only when it names an existing folder. Otherwise the fallback comes back exactly as
// passed, even empty, and with TEMP unset the root's tmp is used.
TEST_F(FoldersTest, TempFolderIsTempWhenItExistsElseTheFallback) {
    EnvGuard temp("TEMP");
    fs::create_directories(At("t"));
    temp.Set(At("t") + "/");
    EXPECT_EQ(GetTempFolder("/fallback"), At("t"));
    temp.Set(At("missing"));
    EXPECT_EQ(GetTempFolder("/fall/back/"), "/fall/back/");  // unchanged, separator and all
    EXPECT_EQ(GetTempFolder(""), "");
    temp.Unset();
    EXPECT_EQ(GetTempFolder("/fallback"), At("tmp"));
}

// Blank paths fail, as does a path where a file stands or would be a parent. Missing parents are
// created.
TEST_F(FoldersTest, ForceFolderCreatesParentsButNeverADriveOrBlank) {
    EXPECT_FALSE(ForceFolder(""));
    EXPECT_FALSE(ForceFolder("  "));
    EXPECT_TRUE(ForceFolder("/"));  // exists
    EXPECT_TRUE(ForceFolder(At("a/b/c/")));
    EXPECT_TRUE(fs::is_directory(At("a/b/c")));
    Write(At("file"), "x");
    EXPECT_FALSE(ForceFolder(At("file")));
    EXPECT_FALSE(ForceFolder(At("file/sub")));
}

// A link to a folder is listed; a file is not. Names sort by their upper-cased form: "_X" starts
// with 0x5F, which follows 'Z' (0x5A), and the UTF-8 name starts with 0xE3, so it comes last.
TEST_F(FoldersTest, ListSubfoldersSortsAsWindowsListsAndSkipsFiles) {
    for (const char* d : {"b", "A", "_x", "a2", "データ"})
        fs::create_directories(At(std::string("list/") + d));
    Write(At("list/file"), "x");
    fs::create_directory_symlink(At("list/b"), At("list/lnk"));
    // Upper-cased order puts '_' after the letters, as Windows does.
    std::vector<std::string> names = {"A", "a2", "b", "lnk", "_x", "データ"};
    EXPECT_EQ(ListSubfolders(At("list"), true), names);
    // With false the entries are full paths, and the trailing '/' on the folder does not double
    // the separator.
    std::vector<std::string> full = ListSubfolders(At("list") + "/", false);
    ASSERT_EQ(full.size(), names.size());
    EXPECT_EQ(full[0], At("list/A"));
    EXPECT_TRUE(ListSubfolders("", true).empty());
    EXPECT_TRUE(ListSubfolders(At("missing"), true).empty());
    EXPECT_TRUE(ListSubfolders(At("list/file"), false).empty());
}

// Each folder is unique, sits directly in tmp even for a path-like prefix, and is owner-only. Both
// folders are gone after the scope ends.
TEST_F(FoldersTest, PrivateTempFoldersArePrivateUniqueAndRemoved) {
    std::string first, second;
    {
        PrivateTempFolder a("gbak");
        PrivateTempFolder b("../../evil/name");
        ASSERT_TRUE(a.Ok());
        ASSERT_TRUE(b.Ok());
        first = a.Path();
        second = b.Path();
        EXPECT_NE(first, second);
        EXPECT_EQ(fs::path(first).parent_path(), fs::path(At("tmp")));
        EXPECT_EQ(fs::path(second).parent_path(), fs::path(At("tmp")));
        EXPECT_EQ(fs::path(first).filename().string().rfind("ruvato-gbak-", 0), 0u);
        EXPECT_EQ(Mode(first), 0700u);
        Write(a.File("gbak.log"), "log");
        // The moved-from a must not remove the folder: it still exists afterwards.
        PrivateTempFolder moved = std::move(a);
        EXPECT_EQ(moved.Path(), first);
        EXPECT_TRUE(fs::exists(first + "/gbak.log"));
    }
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
}

// A folder with loose permissions is tightened to 0700. One owned by another user (uid 65534) is
// refused with an empty result. Only root can chown, so other users skip that part.
TEST_F(FoldersTest, RuntimeFolderIsMadePrivateAndRefusedWhenSomeoneElsesFolder) {
    fs::create_directories(At("run"));
    fs::permissions(At("run"),
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(RuntimeFolder(), At("run"));
    EXPECT_EQ(Mode(At("run")), 0700u);
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the folder away";
    ASSERT_EQ(::chown(At("run").c_str(), 65534, 65534), 0);
    EXPECT_EQ(RuntimeFolder(), "");
}

TEST_F(FoldersTest, ProgramAndMachineNames) {
    EXPECT_EQ(fs::path(ExecutablePath()).filename(), "platform_tests");
    EXPECT_EQ(ExecutableFolder(), fs::path(ExecutablePath()).parent_path().string());
    std::string computer = GetComputerName();
    EXPECT_FALSE(computer.empty());
    EXPECT_EQ(GetPcName(0), computer);
    EXPECT_EQ(GetPcName(1), computer);
    EXPECT_FALSE(GetWindowsUserName().empty());
    EXPECT_EQ(GetPcName(2), GetWindowsUserName());
}

}  // namespace
}  // namespace ruvato::platform
