/*
 * Builds a temporary program tree with archives and two settings files, then creates the program's
 * file system three times to see which output folder it picks. Each round takes away the source
 * that won the round before: first the environment variable, then the user settings file, until
 * only the data path is left. The rounds therefore depend on their order. The first round also
 * looks up the archives and the program's own name.
 */
#include "core/CArchiveWriter.h"
#include "core/CSWDFileSystem.h"
#include "core/StringTable.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{

// The caller owns the returned object; the tests below put it in a unique_ptr at once.
CSWDFileSystem* MakeProgramFileSystem()
{
    return new CSWDFileSystem("Tarnhelve.exe", "Tarnhelve DevTests", "01234567-89ab-cdef-0123-456789abcdef", 0x01544854,
                              "FileSystem", "DataPath", "OutputDir");
}

} // namespace

TEST(ProgramFileSystem, SettingsNameTheDataAndTheOutputFolder)
{
    testsupport::TempDir dir;
    dir.UseForProgramPaths();
    std::filesystem::create_directories(dir.Path() / "data" / "WDFiles");
    CArchiveWriter archive;
    archive.time = 132000000000000000ULL;
    for (int32_t id = kStrFirstArchive; id <= kStrLastArchive; ++id)
    {
        // Ids in the range may have no string, so gaps are skipped here and in the lookup below.
        if (GetResourceString(id) != nullptr)
        {
            ASSERT_TRUE(archive.Write((dir.Path() / "data" / "WDFiles" / GetResourceString(id)).c_str()));
        }
    }
    // The part after the bar is a pattern. Its case and slash differ from the WDFiles folder on
    // disk, yet the archives must be found.
    std::ofstream(dir / "machine-settings.ini") << "[Software\\Quillstone\\Tarnhelve\\BaseGame\\FileSystem]\n"
                                                << "DataPath = sz:" << (dir / "data") << "|wdfiles/*.WD\n";
    std::ofstream(dir / "config/settings.ini") << "[Software\\Quillstone\\Tarnhelve\\BaseGame\\FileSystem]\n"
                                               << "OutputDir = sz:" << (dir / "chosen") << "\n";

    {
        // The environment's folder (set for tests) wins over the settings.
        std::unique_ptr<CSWDFileSystem> fs(MakeProgramFileSystem());
        EXPECT_STREQ(fs->GetOutputFolder(), (dir / "output\\").c_str());
        for (int32_t id = kStrFirstArchive; id <= kStrLastArchive; ++id)
        {
            if (const char* name = GetResourceString(id))
            {
                EXPECT_NE(fs->GetFileTime((std::string("WDFiles\\") + name).c_str()), 0u) << name;
            }
        }
        CStr text;
        EXPECT_STREQ(fs->GetNameByGuid(text, CGuid::FromText("01234567-89ab-cdef-0123-456789abcdef")), "Tarnhelve.exe");
        EXPECT_FALSE(fs->GetPhysicalPath(text, "tarnhelve.EXE").IsEmpty());
    }
    unsetenv("TARNHELVE_OUTPUT_DIR");
    {
        std::unique_ptr<CSWDFileSystem> fs(MakeProgramFileSystem());
        EXPECT_STREQ(fs->GetOutputFolder(), (dir / "chosen\\").c_str());
    }
    std::filesystem::remove(dir / "config/settings.ini");
    {
        std::unique_ptr<CSWDFileSystem> fs(MakeProgramFileSystem());
        // With neither source left, the output folder falls back to one below the DataPath folder.
        EXPECT_STREQ(fs->GetOutputFolder(), (dir / "data/tarnhelve/").c_str());
    }
}
