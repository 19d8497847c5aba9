/*
 * Tests a named lock that one holder at a time can own, both between processes and inside one. A
 * forked child tries for a name while the parent holds it, and a second lock object in the same
 * process is refused as well. The lock folder is pointed into a temporary directory before a name
 * is acquired.
 */
#include "platform/InstanceLock.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using platform::InstanceLock;

namespace
{

// Runs Acquire in a forked child; answers whether the child got the lock.
bool ChildAcquires(const char* name)
{
    pid_t child = fork();
    if (child == 0)
    {
        InstanceLock lock;
        // _exit ends the child without running the destructors of objects copied by fork, so the
        // parent's temporary directory is not cleaned up from here.
        _exit(lock.Acquire(name) ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal counts as refused: only a normal exit with status 1 means
    // acquired.
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

} // namespace

TEST(InstanceLock, OneHolderAtATime)
{
    testsupport::TempDir dir;
    dir.UseForProgramPaths();
    EXPECT_EQ(InstanceLock::LockFolder(), dir / "lock");

    InstanceLock lock;
    ASSERT_TRUE(lock.Acquire("Kavren 3300"));
    EXPECT_TRUE(lock.IsHeld());
    EXPECT_FALSE(ChildAcquires("Kavren 3300"));
    EXPECT_TRUE(ChildAcquires("Another name"));
    InstanceLock second;
    EXPECT_FALSE(second.Acquire("Kavren 3300"));

    lock.Release();
    EXPECT_TRUE(ChildAcquires("Kavren 3300"));
    EXPECT_TRUE(second.Acquire("Kavren 3300"));
}

TEST(InstanceLock, MissingFolderIsMade)
{
    testsupport::TempDir dir;
    setenv("TARNHELVE_LOCK_DIR", (dir / "new").c_str(), 1);
    InstanceLock lock;
    // The name holds a slash, yet it must still yield a lock.
    EXPECT_TRUE(lock.Acquire("a/b"));
}

TEST(InstanceLock, AnUnusableFolderIsToldApartFromAHeldLock)
{
    testsupport::TempDir dir;
    dir.UseForProgramPaths();
    std::string problem;
    InstanceLock held;
    ASSERT_EQ(held.TryAcquire("Game", problem), InstanceLock::Result::Acquired);
    InstanceLock second;
    EXPECT_EQ(second.TryAcquire("Game", problem), InstanceLock::Result::HeldByAnother);
    EXPECT_EQ(problem, "");

    // A folder whose parent is missing, and a folder that is a file.
    testsupport::WriteFileBytes(dir / "file", {'x'});
    for (const std::string& folder : {dir / "missing/lock", dir / "file"})
    {
        setenv("TARNHELVE_LOCK_DIR", folder.c_str(), 1);
        InstanceLock lock;
        EXPECT_EQ(lock.TryAcquire("Game", problem), InstanceLock::Result::FolderUnusable) << folder;
        EXPECT_NE(problem.find(folder), std::string::npos) << problem;
        EXPECT_FALSE(lock.IsHeld());
    }
}
