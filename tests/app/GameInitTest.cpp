/*
 * Writes a small parameter file into a temporary folder, mounts it and lets the game's
 * initialisation load it. The records must then be found by name, the experience table filled and
 * the state be start-up.
 */
#include "app/state/CGame.h"
#include "app/NameTables.h"
#include "core/CSWDFileSystem.h"
#include "objects/CParamDatabase.h"
#include "objects/ExperienceTable.h"
#include "tests/support/TempDir.h"
#include "tools/partext/ParText.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(GameInit, LoadsTheDefaultDatabaseAndItsExperienceTable)
{
    testsupport::TempDir dir;
    dir.UseForProgramPaths();
    std::filesystem::create_directories(dir.Path() / "Parameters");
    const std::vector<uint8_t> file = ParTextToFile(R"(guid "00000000-0000-0000-0000-000000000001"
category type 8
record "Novice" size 12 0
record "Veteran" size 12 500
category type 9
record "__SPECIAL_UPDATES_FIRST__" null 0
record "Link1" null 0
record "Link2" "Novice" 0
)");
    testsupport::WriteFileBytes((dir.Path() / "Parameters" / "Tarnhelve.par").string(),
                                std::vector<unsigned char>(file.begin(), file.end()));
    CSWDFileSystem fileSystem;
    fileSystem.AddFile(dir.Path().string().c_str(), "Parameters\\Tarnhelve.par");
    CSWDFileSystem::SetInstance(&fileSystem);

    InitNameTables();
    CGame game;
    game.Init();
    // The name is matched without regard to case, and 1 is the index of "Veteran" after "Novice"
    // in its category.
    EXPECT_EQ(FindRecordByName("veteran"), 1);
    EXPECT_EQ(GetExperienceTableValue(1, 0), 500);
    EXPECT_EQ(CGame::GetState(), CGame::StateStartUp);

    // The database is a singleton and would keep these records for later tests. The file system is
    // a local object, so its instance pointer is cleared before it goes.
    CParamDatabase::Instance().Empty();
    CSWDFileSystem::SetInstance(nullptr);
}
