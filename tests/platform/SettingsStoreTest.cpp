/*
 * Tests a settings store kept in a file, with several stores on one path standing in for separate
 * programs. A store built with true may write and one built with false may only read. The tests
 * edit the file from outside, offer files that must be refused, write through a link and from two
 * threads, and derive the default paths from the environment.
 */
#include "platform/SettingsStore.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

using platform::SettingsStore;
using platform::SettingsValue;
using testsupport::TempDir;

namespace
{

std::string ReadText(const std::string& path)
{
    auto bytes = testsupport::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::string& path, const std::string& text)
{
    testsupport::WriteFileBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

} // namespace

TEST(SettingsStore, WritesCreateFoldersAndOtherStoresSeeThem)
{
    TempDir dir;
    std::string path = dir / "deep/er/settings.ini";
    SettingsStore writer(path, true);
    SettingsStore reader(path, false);
    SettingsValue value;
    // No file exists yet, which a reader sees as a missing value.
    EXPECT_FALSE(reader.Query("K", "A", value));

    ASSERT_TRUE(writer.Set("K", "A", SettingsValue::FromDword(1)));
    ASSERT_TRUE(reader.Query("K", "A", value));
    EXPECT_EQ(value, SettingsValue::FromDword(1));

    // A change made behind the store's back (another process, an editor) is seen by the next query.
    WriteText(path, "[K]\nA = dword:2\n");
    ASSERT_TRUE(writer.Query("K", "A", value));
    EXPECT_EQ(value, SettingsValue::FromDword(2));
    ASSERT_TRUE(writer.Set("K", "B", SettingsValue::FromString("x")));
    // Set has to build on the file as it is now: A stays 2 from the outside edit and does not
    // return to the 1 this store wrote earlier.
    EXPECT_EQ(ReadText(path), "[K]\nA = dword:2\nB = sz:x\n");
    // Files with .tmp- in their name must be gone once a write has finished.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST(SettingsStore, ReadOnlyStoreNeverWrites)
{
    TempDir dir;
    SettingsStore machine(dir / "machine.ini", false);
    EXPECT_FALSE(machine.Set("K", "A", SettingsValue::FromDword(1)));
    EXPECT_FALSE(machine.CreateKey("K"));
    EXPECT_FALSE(std::filesystem::exists(dir / "machine.ini"));
}

TEST(SettingsStore, AFileThatCannotBeReadIsNeverReplaced)
{
    TempDir dir;
    // Too large to be a settings file: neither read nor overwritten.
    std::string path = dir / "settings.ini";
    // The text opens with a valid value and is 16 bytes over the limit, so the failed query comes
    // from the size and not from the syntax.
    std::string big = "[K]\nA = dword:1\n" + std::string(SettingsStore::kMaxFileSize, ';');
    WriteText(path, big);
    SettingsStore store(path, true);
    SettingsValue value;
    EXPECT_FALSE(store.Query("K", "A", value));
    EXPECT_FALSE(store.Set("K", "B", SettingsValue::FromDword(2)));
    EXPECT_EQ(std::filesystem::file_size(path), big.size());

    // A folder where the file should be.
    std::filesystem::create_directory(dir / "folder.ini");
    SettingsStore folder(dir / "folder.ini", true);
    EXPECT_FALSE(folder.Set("K", "A", SettingsValue::FromDword(1)));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.ini"));
}

TEST(SettingsStore, ALinkedFileStaysLinked)
{
    TempDir dir;
    WriteText(dir / "real.ini", "; mine\n");
    std::filesystem::create_symlink(dir / "real.ini", dir / "settings.ini");
    SettingsStore store(dir / "settings.ini", true);
    ASSERT_TRUE(store.Set("K", "A", SettingsValue::FromDword(1)));
    // Putting a new file in place of the path itself would destroy the link, so the write has to
    // reach the file it points to.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "settings.ini"));
    EXPECT_EQ(ReadText(dir / "real.ini"), "; mine\n\n[K]\nA = dword:1\n");
}

TEST(SettingsStore, ConcurrentWritersLoseNothing)
{
    TempDir dir;
    std::string path = dir / "settings.ini";
    constexpr int kWrites = 25;
    auto writer = [&](const char* prefix)
    {
        SettingsStore store(path, true); // a store of its own: only the file lock keeps the writers apart
        // A failed assertion returns from this lambda only, so it ends one writer while the other
        // carries on.
        for (int i = 0; i < kWrites; ++i)
            ASSERT_TRUE(store.Set("K", prefix + std::to_string(i), SettingsValue::FromDword(static_cast<uint32_t>(i))));
    };
    std::thread first(writer, "a");
    std::thread second(writer, "b");
    first.join();
    second.join();
    SettingsStore reader(path, false);
    SettingsValue value;
    // All 50 names must be there. A writer that read the file before the other's change and wrote
    // it after would have dropped some.
    for (int i = 0; i < kWrites; ++i)
    {
        EXPECT_TRUE(reader.Query("K", "a" + std::to_string(i), value)) << i;
        EXPECT_TRUE(reader.Query("K", "b" + std::to_string(i), value)) << i;
    }
}

TEST(SettingsStore, FilesComeFromTheEnvironment)
{
    TempDir dir;
    dir.UseForProgramPaths();
    EXPECT_EQ(SettingsStore::UserFilePath(), dir / "config/settings.ini");
    EXPECT_EQ(SettingsStore::MachineFilePath(), dir / "machine-settings.ini");
    // With its own variable gone, the user file falls back to a tarnhelve folder under the
    // configuration folder, which still lies in the temporary directory. The machine file falls
    // back to a fixed path under /etc.
    unsetenv("TARNHELVE_USER_SETTINGS");
    EXPECT_EQ(SettingsStore::UserFilePath(), dir / "config/tarnhelve/settings.ini");
    unsetenv("TARNHELVE_MACHINE_SETTINGS");
    EXPECT_EQ(SettingsStore::MachineFilePath(), "/etc/tarnhelve/settings.ini");
    EXPECT_FALSE(SettingsStore::Machine().IsWritable());
    EXPECT_TRUE(SettingsStore::User().IsWritable());
    EXPECT_EQ(SettingsStore::User().Path(), dir / "config/tarnhelve/settings.ini");
}
