/*
 * Tests path translation and the folder and file operations on real files in temporary
 * directories. Backslash paths in the wrong case are matched with the names on disk, and a listing
 * is read back entry by entry. The file operations run as a chain in which later steps rely on the
 * files left by earlier ones.
 */
#include "platform/PathMapping.h"

#include "platform/DirectoryTools.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(PathMapping, BackslashesBecomeSlashesAndCaseIsFoundOnDisk)
{
    testsupport::TempDir dir;
    fs::create_directories(dir.Path() / "Levels" / "Sub");
    testsupport::WriteFileBytes(dir / "Levels/Sub/M1.mis", {1});
    const std::string root = dir.Path().string();

    struct Case
    {
        std::string given;
        std::string expected;
    };
    const Case cases[] = {
        {root + "\\Levels\\Sub\\M1.mis", root + "/Levels/Sub/M1.mis"}, // exact
        {root + "\\levels\\SUB\\m1.MIS", root + "/Levels/Sub/M1.mis"}, // every component in another case
        {root + "\\LEVELS\\new\\x.sav", root + "/Levels/new/x.sav"},   // missing tail kept as given
        {root + "\\levels\\sub\\", root + "/Levels/Sub/"},             // folder with a trailing separator
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::MapPath(c.given), c.expected) << c.given;
}

TEST(DirectoryTools, ListsSortedAndTellsLinksAndFolders)
{
    testsupport::TempDir dir;
    fs::create_directories(dir.Path() / "b");
    testsupport::WriteFileBytes(dir / "a.txt", {1, 2, 3});
    // The target is relative, so it resolves from the link's own folder and reaches b whatever the
    // working directory is.
    ASSERT_EQ(symlink("b", (dir / "c").c_str()), 0);

    std::vector<platform::DirectoryEntry> entries;
    ASSERT_TRUE(platform::ListDirectory(dir.Path().string(), entries));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "a.txt");
    EXPECT_FALSE(entries[0].isDirectory);
    EXPECT_TRUE(entries[1].isDirectory);
    EXPECT_FALSE(entries[1].isSymbolicLink);
    // The link c counts as a folder through its target and as a link in itself.
    EXPECT_TRUE(entries[2].isDirectory);
    EXPECT_TRUE(entries[2].isSymbolicLink);
    EXPECT_FALSE(platform::ListDirectory(dir / "missing", entries));

    const platform::PathStatus status = platform::GetPathStatus(dir / "a.txt");
    EXPECT_TRUE(status.exists);
    EXPECT_EQ(status.size, 3);
    EXPECT_GT(status.lastWriteTime, 116444736000000000ULL); // after 1970
}

TEST(DirectoryTools, FileTimeEpochAndFileOperations)
{
    EXPECT_EQ(platform::UnixTimeToFileTime(0, 0), 116444736000000000ULL);
    // The unit is 100 ns: one second adds 10000000 and 250 ns adds 2, the remainder being dropped.
    EXPECT_EQ(platform::UnixTimeToFileTime(1, 250), 116444736010000002ULL);

    testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir / "a", {7, 8});
    EXPECT_TRUE(platform::CopyFile(dir / "a", dir / "b", false));
    EXPECT_FALSE(platform::CopyFile(dir / "a", dir / "b", false)); // no overwrite asked
    EXPECT_TRUE(platform::CopyFile(dir / "a", dir / "b", true));
    EXPECT_EQ(testsupport::ReadFileBytes(dir / "b"), (std::vector<unsigned char>{7, 8}));
    EXPECT_TRUE(platform::RenameFile(dir / "b", dir / "c"));
    EXPECT_TRUE(platform::DeleteFile(dir / "c"));
    EXPECT_FALSE(platform::DeleteFile(dir / "c"));
    EXPECT_TRUE(platform::MakeDirectory(dir / "d"));
    // Making a folder that is already there succeeds, but a file of that name makes the call fail.
    EXPECT_TRUE(platform::MakeDirectory(dir / "d"));
    EXPECT_FALSE(platform::MakeDirectory(dir / "a"));
    EXPECT_FALSE(platform::GetProgramFilePath().empty());
}
