/*
 * Tests the two startup checks: that the machine-wide settings name a data path and that the
 * needed archives are known. The checks get their names from a string lookup and, for archives,
 * from a function that says whether a path is known; tests replace either one or leave out both to
 * run the program's own. Settings are redirected to a temporary folder, which has to happen before
 * any settings file is written. CheckInstallation wraps a check and ends the process when it
 * fails.
 */
#include "core/InstallationCheck.h"

#include "core/CSWDFileSystem.h"
#include "core/CSettingsKey.h"
#include "platform/SettingsStore.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace
{

// The strings the checks name (the program's string table holds the same).
const char* Strings(int32_t id)
{
    // Archive names have consecutive ids from 8193, and the first id without a string ends the
    // list, so this short table stands for three archives.
    switch (id)
    {
        case 7936:
            return "Software\\Quillstone\\Tarnhelve\\BaseGame";
        case 7939:
            return "FileSystem";
        case 7952:
            return "DataPath";
        case 8000:
            return "Game isn't properly installed.\nPlease reinstall program.";
        case 8001:
            return "Error";
        case 8192:
            return "WDFiles";
        case 8193:
            return "Textures.wd";
        case 8194:
            return "Meshes.wd";
        case 8195:
            return "Wave22kH.wd";
        default:
            return nullptr; // like the ids after the last archive
    }
}

// Replaces the whole machine-wide settings file, so nothing from an earlier case remains. Call
// UseForProgramPaths first, so that the path points into the temporary folder.
void WriteMachine(const std::string& text)
{
    testsupport::WriteFileBytes(platform::SettingsStore::MachineFilePath(),
                                std::vector<unsigned char>(text.begin(), text.end()));
}

} // namespace

TEST(InstallationCheck, DataPathMustBeANonEmptyMachineWideString)
{
    testsupport::TempDir dir;
    dir.UseForProgramPaths();
    struct Case
    {
        const char* value; // the line in the machine-wide FileSystem key, null for none
        bool passes;
    };
    // The value name matches in either letter case, but the value must be a plain string with at
    // least one character; other types fail even when they hold a path.
    const Case cases[] = {
        {nullptr, false},
        {"DataPath = sz:/usr/share/tarnhelve", true},
        {"datapath = sz:C:\\Games", true},
        {"DataPath = sz:", false},
        {"DataPath = expand_sz:/usr/share/tarnhelve", false},
        {"DataPath = dword:1", false},
        {"DataPath = hex:2f 00", false},
    };
    for (const Case& c : cases)
    {
        std::string text = "[Software\\Quillstone\\Tarnhelve\\BaseGame\\FileSystem]\n";
        if (c.value != nullptr)
            text += std::string(c.value) + "\n";
        WriteMachine(text);
        EXPECT_EQ(InstallationCheckPasses(kDataPathCheck, Strings), c.passes) << (c.value ? c.value : "none");
    }
    // The user's own settings do not install the game.
    WriteMachine("");
    CSettingsKey fileSystem(CSettingsKey::Root(), "FileSystem");
    ASSERT_TRUE(fileSystem.SetString("DataPath", "/usr/share/tarnhelve"));
    EXPECT_FALSE(InstallationCheckPasses(kDataPathCheck, Strings));
}

TEST(InstallationCheck, ArchivesAreFoundInTheirFolderOrByNameAlone)
{
    // The second archive is known only without its folder, which must be enough.
    std::set<std::string> known = {"WDFiles\\Textures.wd", "Meshes.wd", "WDFiles\\Wave22kH.wd"};
    // Captures the set by reference, so the erase below changes the next answer.
    auto knows = [&](const char* path)
    {
        return known.count(path) != 0;
    };
    EXPECT_TRUE(InstallationCheckPasses(kArchivesCheck, Strings, knows));
    known.erase("Meshes.wd");
    EXPECT_FALSE(InstallationCheckPasses(kArchivesCheck, Strings, knows));
    EXPECT_FALSE(InstallationCheckPasses(kArchivesCheck, Strings)); // no file system to ask
}

TEST(InstallationCheckDeathTest, AFailedCheckShowsTheMessageAndExitsWithZero)
{
    testsupport::TempDir dir;
    dir.UseForProgramPaths();
    WriteMachine("");
    // Static, so that the hook can reach it without a capture.
    static int hookRuns = 0;
    SetInstallationFailureHook([] { ++hookRuns; });
    // The failing call runs in a child process, because it ends the program. What the hook adds to
    // the counter there is not seen here.
    EXPECT_EXIT(CheckInstallation(kDataPathCheck, Strings), testing::ExitedWithCode(0),
                "Error: Game isn't properly installed.\nPlease reinstall program.");
    WriteMachine("[Software\\Quillstone\\Tarnhelve\\BaseGame\\FileSystem]\nDataPath = sz:/data\n");
    // This one runs in the test process itself, so a check that wrongly failed would end the whole
    // run.
    CheckInstallation(kDataPathCheck, Strings); // returns
    // Still zero in this process: a passing check does not run the failure hook.
    EXPECT_EQ(hookRuns, 0);
}

TEST(InstallationCheck, TheProgramsOwnCheckAsksTheFileSystem)
{
    testsupport::TempDir dir;
    dir.UseForProgramPaths();
    const char* const names[] = {"Textures.wd", "Meshes.wd",     "Parameters.wd", "Players.wd", "Language.wd",
                                 "Terrains.wd", "Interface.wd",  "Sounds.wd",     "Levels.wd",  "InterfaceEx.wd",
                                 "Scripts.wd",  "TerrainsEx.wd", "Wave22kH.wd"};
    std::filesystem::create_directories(dir.Path() / "data/WDFiles");
    CSWDFileSystem fileSystem;
    for (const char* name : names)
    {
        // Not a real archive: the check passes on the names the file system knows, whatever the
        // content.
        const std::string text = "a loose file\n";
        testsupport::WriteFileBytes(dir / ("data/WDFiles/" + std::string(name)), {text.begin(), text.end()});
        // The last one is known by its name alone.
        if (std::strcmp(name, "Wave22kH.wd") == 0)
            fileSystem.AddFile((dir / "data/WDFiles").c_str(), name);
        else
            fileSystem.AddFile((dir / "data").c_str(), (std::string("WDFiles\\") + name).c_str());
    }
    // The instance is a local object, so the pointer has to be cleared before this test returns.
    CSWDFileSystem::SetInstance(&fileSystem);
    EXPECT_TRUE(InstallationCheckPasses(kArchivesCheck));
    // One missing archive out of thirteen is enough to fail.
    fileSystem.Remove("WDFiles\\Levels.wd");
    EXPECT_FALSE(InstallationCheckPasses(kArchivesCheck));
    CSWDFileSystem::SetInstance(nullptr);

    WriteMachine("[Software\\Quillstone\\Tarnhelve\\BaseGame\\FileSystem]\nDataPath = sz:/data\n");
    EXPECT_TRUE(InstallationCheckPasses(kDataPathCheck));
}
