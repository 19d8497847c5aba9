/*
 * Checks how CSettingsKey finds and stores values across two stores, the user's and the
 * machine-wide one. A Get call looks in the user's store, then in the machine's, and otherwise
 * writes its default to the user's; a Query call only reports what is there. The fixture redirects
 * both files to a temporary directory, so the tests can prepare the machine file and compare the
 * user file's text.
 */
#include "core/CSettingsKey.h"

#include "platform/SettingsStore.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using platform::SettingsStore;
using platform::SettingsValue;

namespace
{

// Serves both as the path expected from Root plus "Sound" and as the section name in the store
// files.
const std::string kSound = "Software\\Quillstone\\Tarnhelve\\BaseGame\\Sound";

class SettingsKeyTest : public testing::Test
{
protected:
    // Must run before a key or store path is used, so that both files lie in the new directory and
    // start out missing.
    void SetUp() override { m_dir.UseForProgramPaths(); }

    std::string UserFile() const { return SettingsStore::UserFilePath(); }
    std::string UserText() const
    {
        auto bytes = testsupport::ReadFileBytes(UserFile());
        return std::string(bytes.begin(), bytes.end());
    }
    // Writes the file directly, since the Set calls of a key change the user's store. Tests call
    // it before they open a key.
    void WriteMachine(const std::string& text) const
    {
        testsupport::WriteFileBytes(SettingsStore::MachineFilePath(),
                                    std::vector<unsigned char>(text.begin(), text.end()));
    }

    testsupport::TempDir m_dir;
};

} // namespace

TEST_F(SettingsKeyTest, MissingEverywhereWritesTheDefaultToTheUser)
{
    CSettingsKey sound(CSettingsKey::Root(), "Sound");
    EXPECT_EQ(sound.GetPath(), kSound.c_str());
    EXPECT_EQ(sound.GetInt("Frequency", 22050), 22050);
    // The key is still open here, so the default must reach the file at once; numbers are stored
    // in decimal.
    EXPECT_EQ(UserText(), "[" + kSound + "]\nFrequency = dword:22050\n");
    // Found in the user's file from now on, whatever the default says.
    EXPECT_EQ(sound.GetInt("Frequency", 11025), 22050);
    EXPECT_FALSE(std::filesystem::exists(SettingsStore::MachineFilePath()));
}

TEST_F(SettingsKeyTest, MachineWideValueIsUsedAndNothingIsWritten)
{
    // The semicolon in "a;b" must stay part of the string and not cut it short.
    WriteMachine("[" + kSound + "]\nFrequency = dword:44100\nHistory = sz:a;b\n");
    CSettingsKey sound(CSettingsKey::Root(), "Sound");
    EXPECT_EQ(sound.GetInt("Frequency", 22050), 44100);
    EXPECT_EQ(sound.GetString("History", "x"), "a;b");
    EXPECT_FALSE(std::filesystem::exists(UserFile()));

    // The user's value comes first.
    ASSERT_TRUE(sound.SetInt("Frequency", 11025));
    EXPECT_EQ(sound.GetInt("Frequency", 22050), 11025);
}

TEST_F(SettingsKeyTest, ValuesOfTheWrongTypeDoNotCount)
{
    WriteMachine("[" + kSound + "]\nFrequency = dword:44100\nName = dword:3\n");
    CSettingsKey sound(CSettingsKey::Root(), "Sound");
    ASSERT_TRUE(sound.SetString("Frequency", "48000"));
    ASSERT_TRUE(sound.SetExpandString("Name", "$HOME"));
    // The user's "48000" is a string, so the number lookup passes over it and finds the machine's
    // 44100.
    EXPECT_EQ(sound.GetInt("Frequency", 22050), 44100);
    // This has to come before GetString, which stores the default and would make the query
    // succeed.
    CStr text;
    EXPECT_FALSE(sound.QueryString("Name", text));
    // Neither key holds a string: the default replaces the user's expandable string.
    EXPECT_EQ(sound.GetString("Name", "Player"), "Player");
    EXPECT_TRUE(sound.QueryString("Name", text));
    EXPECT_EQ(text, "Player");
    // A binary value of up to four bytes reads as a number (its bytes, little-endian).
    const uint8_t bytes[] = {0x22, 0x56};
    // 0x22 + 0x56 * 256 = 0x5622; the default of 1 would appear if the binary value were refused.
    ASSERT_TRUE(sound.SetBinary("Short", bytes, 2));
    EXPECT_EQ(sound.GetInt("Short", 1), 0x5622);
}

TEST_F(SettingsKeyTest, SubKeysNestAndClosedKeysFallBackToDefaults)
{
    CSettingsKey graphics(CSettingsKey::Root(), "Graphics");
    CSettingsKey nested(graphics, "Enumeration");
    // One path with a backslash reaches the same key as two nested opens, and it sees a value
    // written through the other object after it was opened.
    CSettingsKey direct(CSettingsKey::Root(), "Graphics\\Enumeration");
    ASSERT_TRUE(nested.SetInt("Adapters", 2));
    int32_t value = 0;
    EXPECT_TRUE(direct.QueryInt("Adapters", value));
    EXPECT_EQ(value, 2);

    direct.Close();
    EXPECT_FALSE(direct.QueryInt("Adapters", value));
    // A closed key hands back the default without storing it, which the search for "Other" below
    // confirms.
    EXPECT_EQ(direct.GetInt("Other", 5), 5);
    EXPECT_FALSE(direct.SetInt("Adapters", 3));
    // A key opened below a closed one is closed as well.
    CSettingsKey below(direct, "Deeper");
    EXPECT_FALSE(below.IsUserOpen());
    EXPECT_EQ(UserText().find("Other"), std::string::npos);
    EXPECT_EQ(nested.GetInt("Adapters", 0), 2);
}

TEST_F(SettingsKeyTest, BinaryValuesKeepEveryByte)
{
    std::vector<uint8_t> config(600);
    // As 7 is odd, the first 256 bytes take on every byte value, including zero and line breaks,
    // which a text file must not lose.
    for (size_t i = 0; i < config.size(); ++i)
        config[i] = static_cast<uint8_t>(i * 7);
    CSettingsKey save(CSettingsKey::Root(), "Save");
    ASSERT_TRUE(save.SetBinary("SkirmishConfig", config.data(), static_cast<int32_t>(config.size())));
    std::vector<uint8_t> read;
    ASSERT_TRUE(save.QueryBinary("SkirmishConfig", read));
    EXPECT_EQ(read, config);
    EXPECT_FALSE(save.SetBinary("Bad", nullptr, 4));
}

// Uses no fixture: the key works on two stores passed in by pointer instead of the program's own.
TEST(SettingsKey, WorksOnStoresOfItsOwn)
{
    testsupport::TempDir dir;
    SettingsStore user(dir / "user.ini", true);
    SettingsStore machine(dir / "machine.ini", false);
    CSettingsKey root(&user, &machine);
    CSettingsKey intro(root, "Intro");
    EXPECT_EQ(intro.GetInt("ShowSplash", 1), 1);
    SettingsValue value;
    // Asks the user store directly, showing that the default was written there under the same full
    // path as with the program's stores.
    ASSERT_TRUE(user.Query("Software\\Quillstone\\Tarnhelve\\BaseGame\\Intro", "ShowSplash", value));
    EXPECT_EQ(value, SettingsValue::FromDword(1));
}
