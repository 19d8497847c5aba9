/*
 * Tries file handles, folder creation, file replacement and the refusal of things that are not
 * regular files, using real files in a temporary folder, and the computer name. The handle test
 * carries one file through successive openings, so each step builds on the bytes and the position
 * the step before it left. The replacement test prepares leftovers of a dead and a living process
 * first, because ReplaceFile also clears away abandoned temporary files.
 */
#include "platform/File.h"

#include "platform/ComputerName.h"
#include "platform/Diagnostics.h"
#include "platform/FileReplace.h"
#include "platform/SettingsStore.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(File, ReadsWritesSeeksAndKeeps)
{
    testsupport::TempDir dir;
    const std::string path = dir / "f.bin";
    platform::File file;
    EXPECT_FALSE(file.Open(path.c_str(), platform::FileAccess::Read)) << "missing files do not open for reading";
    ASSERT_TRUE(file.Open(path.c_str(), platform::FileAccess::WriteTruncate));
    EXPECT_EQ(file.Write("abcdef", 6), 6);
    // Positions count from the start and seeking does not shorten the file: "abcdef" becomes
    // "abXYef", still 6 bytes.
    EXPECT_TRUE(file.Seek(2));
    EXPECT_EQ(file.Write("XY", 2), 2);
    EXPECT_TRUE(file.Sync());
    EXPECT_EQ(file.Size(), 6);
    EXPECT_TRUE(file.Close());

    // Keeps the contents and starts at position 0, so the Z replaces the a.
    ASSERT_TRUE(file.Open(path.c_str(), platform::FileAccess::WriteKeep));
    EXPECT_EQ(file.Write("Z", 1), 1);
    file.Close();

    ASSERT_TRUE(file.Open(path.c_str(), platform::FileAccess::Read));
    // Two bytes more than the file holds, all zero, so the text is terminated after the six bytes
    // read.
    char text[8] = {};
    EXPECT_EQ(file.Read(text, 8), 6);
    EXPECT_STREQ(text, "ZbXYef");
    // The end of the file is a count of 0, not the -1 of a failure.
    EXPECT_EQ(file.Read(text, 8), 0);
    // Back from 6 to 4, where the e is.
    EXPECT_TRUE(file.SeekRelative(-2));
    EXPECT_EQ(file.Read(text, 1), 1);
    EXPECT_EQ(text[0], 'e');
    EXPECT_EQ(file.Write("no", 2), -1) << "a read handle does not write";

    // The handle passes to the new object and the old one counts as closed, which is why it can
    // try another Open below.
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
    // Removed again, so the next call has to find the machine's own name.
    unsetenv("TARNHELVE_COMPUTER_NAME");
    EXPECT_FALSE(platform::GetComputerName().empty());
}

TEST(ReplaceFile, WritesBesideThePathAndRenamesOverIt)
{
    testsupport::TempDir dir;
    const std::string path = dir / "data.bin";
    testsupport::WriteFileBytes(path, {'o', 'l', 'd'});
    // An unusual mode for a new file, so finding it afterwards shows that the replacement took
    // over the old file's permissions.
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    // A temporary file of a process that no longer runs (killed mid-write), and one of a process that still runs.
    pid_t dead = fork();
    // Ends the child at once, without running the exit handlers or flushing the buffers it
    // inherited from the test program.
    if (dead == 0)
        _exit(0);
    ASSERT_GT(dead, 0);
    // Until it is waited for, an ended child still occupies its process id and could pass for a
    // running process.
    waitpid(dead, nullptr, 0);
    const std::string stale = path + ".tmp-" + std::to_string(dead);
    // Process 1 runs as long as the system does, so this file has a living owner and must stay.
    const std::string live = path + ".tmp-1";
    testsupport::WriteFileBytes(stale, {'x'});
    testsupport::WriteFileBytes(live, {'y'});

    ASSERT_TRUE(platform::ReplaceFile(path, "new contents"));
    const auto bytes = testsupport::ReadFileBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new contents");
    struct stat info = {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(live));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp-" + std::to_string(getpid())));

    // A rename that fails leaves what was there and no temporary file.
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
    // A file cannot be renamed over a folder, so the last step of the replacement fails.
    EXPECT_FALSE(platform::ReplaceFile(dir / "folder", "x"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
    EXPECT_FALSE(std::filesystem::exists(dir / ("folder.tmp-" + std::to_string(getpid()))));
}

TEST(File, NamedPipesAndFoldersAreRefusedWithoutWaiting)
{
    // Nothing writes to the pipe: a blocking open would wait for ever.
    testsupport::TempDir dir;
    const std::string pipe = dir / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    platform::File file;
    EXPECT_FALSE(file.Open(pipe.c_str(), platform::FileAccess::Read));
    EXPECT_FALSE(file.Open(dir.Path().c_str(), platform::FileAccess::Read));

    // A settings file that is a pipe counts as unreadable and is reported, once.
    std::string reported;
    // The sink's lambda captures nothing, so it reaches the string through a static pointer.
    static std::string* s_reported = nullptr;
    s_reported = &reported;
    platform::SetDiagnosticSink([](const char* text) { *s_reported += text; });
    platform::SettingsStore store(pipe, false);
    platform::SettingsValue value;
    EXPECT_FALSE(store.Query("Software", "Name", value));
    // Asked twice to show that the second failure adds no second message.
    EXPECT_FALSE(store.Query("Software", "Name", value));
    // So is one past the size limit.
    const std::string large = dir / "large.ini";
    // One byte over the limit.
    testsupport::WriteFileBytes(large, std::vector<unsigned char>(platform::SettingsStore::kMaxFileSize + 1, '#'));
    platform::SettingsStore largeStore(large, false);
    EXPECT_FALSE(largeStore.Query("Software", "Name", value));
    // Taken away before the string it writes to goes out of scope.
    platform::SetDiagnosticSink(nullptr);
    // Comparing the whole text also proves that each file was reported exactly once.
    EXPECT_EQ(reported, "Settings file " + pipe + " is ignored: it is not a regular file\n" + "Settings file " + large +
                            " is ignored: it is larger than 4 MiB\n");
}
