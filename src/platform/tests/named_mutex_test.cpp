#include "platform/named_mutex.h"

#include <signal.h>
#include <sys/wait.h>

#include "platform/folders.h"
#include "platform/tests/test_root.h"

namespace ruvato::platform {
namespace {
using testing::RootedTest;
namespace fs = std::filesystem;

class NamedMutexTest : public RootedTest {
  protected:
    // Forks a child that takes `name` and holds it until killed. Returns the
    // child's pid once it holds the mutex (or -1 when it could not take it).
    pid_t StartHolder(const std::string& name) {
        int fds[2];
        if (::pipe(fds) != 0)
            return -1;
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            auto mutex = NamedMutex::Create(name);
            char ok = mutex ? '1' : '0';
            (void)!::write(fds[1], &ok, 1);
            for (;;)
                ::pause();
        }
        ::close(fds[1]);
        char ok = '0';
        bool read = ::read(fds[0], &ok, 1) == 1;
        ::close(fds[0]);
        if (!read || ok != '1') {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return -1;
        }
        return pid;
    }
};

TEST_F(NamedMutexTest, HeldByALiveChildAndFreedWhenItIsKilled) {
    pid_t child = StartHolder("RUVATO_RENDO");
    ASSERT_GT(child, 0);
    EXPECT_TRUE(NamedMutexExists("RUVATO_RENDO"));
    EXPECT_FALSE(NamedMutexExists("ruvato_rendo"));  // names keep their case
    EXPECT_FALSE(NamedMutex::Create("RUVATO_RENDO").has_value());

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The crashed holder leaves its lock file, but nothing holds it.
    EXPECT_TRUE(fs::exists(At("run/RUVATO_RENDO.lock")));
    EXPECT_FALSE(NamedMutexExists("RUVATO_RENDO"));
    auto mine = NamedMutex::Create("RUVATO_RENDO");
    ASSERT_TRUE(mine.has_value());
    EXPECT_EQ(mine->Name(), "RUVATO_RENDO");
    // A second process cannot take it while we hold it.
    EXPECT_EQ(StartHolder("RUVATO_RENDO"), -1);
}

TEST_F(NamedMutexTest, ProbingCreatesNothing) {
    EXPECT_FALSE(NamedMutexExists("ZORVIKA000"));
    EXPECT_FALSE(NamedMutexExists("ZORVIKA_TOOLS"));
    EXPECT_TRUE(fs::is_empty(root_));  // not even the runtime folder
    ASSERT_FALSE(RuntimeFolder().empty());
    EXPECT_FALSE(NamedMutexExists("ZORVIKA000"));
    EXPECT_TRUE(fs::is_empty(At("run")));
}

TEST_F(NamedMutexTest, OneHolderPerNameInThisProcessToo) {
    {
        auto first = NamedMutex::Create("RUVATO_RENDO");
        ASSERT_TRUE(first.has_value());
        EXPECT_FALSE(NamedMutex::Create("RUVATO_RENDO").has_value());
        // Only another process counts as "exists".
        EXPECT_FALSE(NamedMutexExists("RUVATO_RENDO"));
        auto other = NamedMutex::Create("ZORVIKA000");
        EXPECT_TRUE(other.has_value());
        NamedMutex moved = std::move(*first);
        EXPECT_FALSE(NamedMutex::Create("RUVATO_RENDO").has_value());
        EXPECT_EQ(StartHolder("RUVATO_RENDO"), -1);
    }
    auto again = NamedMutex::Create("RUVATO_RENDO");
    EXPECT_TRUE(again.has_value());
    again->Release();
    pid_t child = StartHolder("RUVATO_RENDO");
    EXPECT_GT(child, 0);
    if (child > 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
}

TEST_F(NamedMutexTest, NamesThatAreNotPlainNamesAreRefused) {
    for (const char* name : {"", "../escape", "a/b", ".hidden", "with space", "名前"}) {
        EXPECT_FALSE(NamedMutexExists(name)) << name;
        EXPECT_FALSE(NamedMutex::Create(name).has_value()) << name;
        EXPECT_EQ(NamedMutexPath(name), "") << name;
    }
    EXPECT_FALSE(fs::exists(At("escape.lock")));
}

}  // namespace
}  // namespace ruvato::platform
