#include "platform/File.h"

#include "platform/ComputerName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

TEST(File, ReadsWritesSeeksAndKeeps)
{
    testsupport::TempDir dir;
    const std::string path = dir / "f.bin";
    platform::File file;
    EXPECT_FALSE(file.Open(path.c_str(), platform::FileAccess::Read)) << "missing files do not open for reading";
    ASSERT_TRUE(file.Open(path.c_str(), platform::FileAccess::WriteTruncate));
    EXPECT_EQ(file.Write("abcdef", 6), 6);
    EXPECT_TRUE(file.Seek(2));
    EXPECT_EQ(file.Write("XY", 2), 2);
    EXPECT_TRUE(file.Sync());
    EXPECT_EQ(file.Size(), 6);
    EXPECT_TRUE(file.Close());

    ASSERT_TRUE(file.Open(path.c_str(), platform::FileAccess::WriteKeep));
    EXPECT_EQ(file.Write("Z", 1), 1);
    file.Close();

    ASSERT_TRUE(file.Open(path.c_str(), platform::FileAccess::Read));
    char text[8] = {};
    EXPECT_EQ(file.Read(text, 8), 6);
    EXPECT_STREQ(text, "ZbXYef");
    EXPECT_EQ(file.Read(text, 8), 0);
    EXPECT_TRUE(file.SeekRelative(-2));
    EXPECT_EQ(file.Read(text, 1), 1);
    EXPECT_EQ(text[0], 'e');
    EXPECT_EQ(file.Write("no", 2), -1) << "a read handle does not write";

    platform::File moved(std::move(file));
    EXPECT_TRUE(moved.IsOpen());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Open(dir.Path().c_str(), platform::FileAccess::Read)) << "folders are not files";
}

TEST(File, CreatesOneDirectory)
{
    testsupport::TempDir dir;
    const std::string folder = dir / "one";
    EXPECT_TRUE(platform::CreateOneDirectory(folder.c_str()));
    EXPECT_TRUE(platform::CreateOneDirectory(folder.c_str())) << "an existing folder is fine";
    EXPECT_FALSE(platform::CreateOneDirectory((dir / "a/b").c_str())) << "only one level at a time";
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST(ComputerName, TheEnvironmentOverridesTheHostName)
{
    setenv("TARNHELVE_COMPUTER_NAME", "PC7", 1);
    EXPECT_EQ(platform::GetComputerName(), "PC7");
    unsetenv("TARNHELVE_COMPUTER_NAME");
    EXPECT_FALSE(platform::GetComputerName().empty());
}
