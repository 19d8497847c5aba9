// The console and the translation tables over the real file system and settings.
#include "core/CConsole.h"
#include "core/CLanFile.h"
#include "core/CSWDFileSystem.h"
#include "core/CSettingsHistoryStore.h"
#include "core/CSettingsKey.h"
#include "core/Translation.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

int32_t s_value = 0;

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    testsupport::WriteFileBytes(path.string(), std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

// An ASSERT in here leaves only this helper, so after a failed write the test body still goes on.
void WriteLan(const std::filesystem::path& path, const char* key, const char16_t* text)
{
    CRecordArray<CLanEntry> entries;
    entries.Add(CLanEntry{CStr(key), CWStr(text)});
    std::filesystem::create_directories(path.parent_path());
    CFileStream file(path.string().c_str(), CStream::ModeWrite);
    ASSERT_TRUE(CLanFile::Write(file, entries));
    ASSERT_EQ(file.Close(), 1);
}

class ConsoleFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir.UseForProgramPaths();
        m_fs.SetOutputFolder((m_dir.Path() / "output").string().c_str());
        CSWDFileSystem::SetInstance(&m_fs);
        ResetTranslations();
    }
    void TearDown() override
    {
        // The global pointer must go before the member m_fs does, and translations loaded by one
        // test must not reach the next.
        CSWDFileSystem::SetInstance(nullptr);
        ResetTranslations();
    }
    std::filesystem::path Data() const { return m_dir.Path() / "data"; }
    void Mount(const char* pattern) { m_fs.AddFiles((Data().string() + "|" + pattern).c_str()); }

    testsupport::TempDir m_dir;
    // Declared after m_dir, so it is destroyed while the folder still exists.
    CSWDFileSystem m_fs;
};

} // namespace

TEST_F(ConsoleFiles, LanguageFilesFromTheFileSystem)
{
    WriteLan(Data() / "Language" / "a.lan", "translateX", u"from a");
    WriteLan(Data() / "Language" / "B.lan", "translateX", u"from B");
    // The length is given because the bytes contain zeros; without it the string would end after
    // LAN.
    WriteFile(Data() / "Language" / "m.lan", std::string("LAN\0\2\0\0\0\5\0\0\0", 12));
    Mount("Language\\*.lan");

    EXPECT_EQ(LoadTranslations(), 0); // the last file, m.lan, is damaged
    // The files load in an order that ignores case, a, B, m: the later B.lan overrides a.lan, and
    // the damaged m.lan does not undo what was loaded before it. The key is found regardless of
    // case too.
    EXPECT_EQ(std::u16string(Translate("TRANSLATEX")), u"from B");
}

TEST_F(ConsoleFiles, ScriptsFromTheFileSystem)
{
    WriteFile(Data() / "autoexec.con", "Test.Value 3\r\n@Scripts\\more.con\r\n");
    WriteFile(Data() / "Scripts" / "more.con", "Test.Value 4\r\n");
    Mount("*.con");
    Mount("Scripts\\*.con");

    CConsole console;
    std::u16string output;
    console.SetOutput([&output](const char16_t* text) { output += text; });
    console.AddEntry(CConsoleVar().InitInt("Test.Value", &s_value));
    // The nested script runs where its line stands, so its output and its success message come
    // before the outer script's message, and 4 is the value that stays.
    EXPECT_EQ(console.ExecuteLine("@autoexec.con", 0, 1), 1);
    EXPECT_EQ(s_value, 4);
    EXPECT_EQ(output, u"Test.Value = 3\nTest.Value = 4\nFile Scripts\\more.con successfully read\n"
                      u"File autoexec.con successfully read\n");
}

TEST_F(ConsoleFiles, HistoryInTheSettings)
{
    {
        CConsole console(std::make_unique<CSettingsHistoryStore>());
        for (int i = 0; i < 11; ++i)
            console.ExecuteLine(("line" + std::to_string(i)).c_str(), 1, 0);
    }
    CStr stored;
    ASSERT_TRUE(CSettingsKey(CSettingsKey::Root(), "Console").QueryString("History", stored));
    // Ten lines are kept, so line0 of the eleven is dropped. The text is stored newest first,
    // while index 0 of the reloaded history is the oldest line.
    EXPECT_STREQ(stored.c_str(), "line10;line9;line8;line7;line6;line5;line4;line3;line2;line1");

    CConsole restarted(std::make_unique<CSettingsHistoryStore>());
    ASSERT_EQ(restarted.GetHistoryCount(), 10);
    EXPECT_STREQ(restarted.GetHistoryEntry(0), "line1");
    EXPECT_STREQ(restarted.GetHistoryEntry(9), "line10");
}
