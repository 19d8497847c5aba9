/*
 * Gives each test a running mission and takes it down again afterwards. The suite-level pair holds
 * the generated data folder; SetUp mounts that data beside a fresh output folder, resets the
 * world, and starts the mission through the virtual StartTheGame. The file system instance,
 * terrain, cell layers and game state are shared by the whole process, so TearDown resets them
 * before the next test. The lookup helpers read the live game: Side finds an owner, and OnMap
 * gathers the objects that the counting and finding helpers use.
 */
#pragma once

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/LogicClasses.h"
#include "core/CSWDFileSystem.h"
#include "objects/CClassRegistry.h"
#include "objects/CGeneric.h"
#include "objects/CParRecord.h"
#include "platform/Environment.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "tests/support/TempDir.h"
#include "world/CTerrainData.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace demoskirmish
{

// The mission "Skirmish4" of the development data, started as side 0 with a fixed seed in a file system of the
// test's own. make-devdata writes the data once for all tests of the program.
class DemoSkirmish : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_data = std::make_unique<testsupport::TempDir>();
        // Without the variable the tool is looked for in the current directory.
        const std::string bin = platform::GetEnvironmentValue("TARNHELVE_BIN_DIR").value_or(".");
        const std::string command = "'" + bin + "/make-devdata' '" + (*s_data / "data") + "' > /dev/null";
        // The result is only kept here; each test's SetUp checks it.
        s_made = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite() { s_data.reset(); }

    void SetUp() override
    {
        // A failed assertion in SetUp skips the test body, but TearDown still runs, even with no
        // game started.
        ASSERT_TRUE(s_made) << "make-devdata did not write the development data";
        m_dir.UseForProgramPaths();
        std::filesystem::create_directories(m_dir.Path() / "out");
        m_fs.SetOutputFolder((m_dir.Path() / "out").string().c_str());
        m_fs.AddFiles(((*s_data / "data") + "|WDFiles/*.wd").c_str());
        CSWDFileSystem::SetInstance(&m_fs);
        FreeTerrainData();
        RegisterLogicClasses(CClassRegistry::Program());
        ResetCellLayersForTests();
        m_game.Init();
        CGame::WriteState(CGame::StateStartUp);
        ASSERT_EQ(StartTheGame(), 1);
    }
    // The game the tests play (a fixture of another mission starts that one).
    virtual int32_t StartTheGame()
    {
        const uint32_t seed = 1;
        return StartMissionAsSide("Skirmish4", 0, &seed);
    }
    void TearDown() override
    {
        // The game closes while its file system is still installed; the pointer to m_fs is cleared
        // last, before the fixture destroys that member.
        CGame::CloseGame();
        CGame::WriteState(CGame::StateStartUp);
        ResetGameFlowValues();
        ResetCellLayersForTests();
        FreeTerrainData();
        CSWDFileSystem::SetInstance(nullptr);
    }

    static CPlayer* Side(int32_t side)
    {
        const CGamePlayer* player = CGame::GetPlayer(side);
        return player != nullptr ? player->GetPlayer(0) : nullptr;
    }
    static bool IsNamed(const CGeneric* object, const char* name)
    {
        // A null object, a missing record and a missing name all answer false, so callers need not
        // check first.
        const CParRecord* record = object != nullptr ? object->GetTypeRecord() : nullptr;
        return record != nullptr && record->GetName() != nullptr && std::string(record->GetName()) == name;
    }
    // The live objects of a side on the map of world 0 (of one type, or of every type), bucket by bucket.
    static std::vector<CGeneric*> OnMap(const CPlayer* owner, const char* type)
    {
        std::vector<CGeneric*> found;
        objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, true,
                         [&](CGeneric* object)
                         {
                             // Owners are compared by pointer, so a null owner matches objects
                             // that belong to nobody.
                             if (object->IsLinked() && object->IsActive() && object->GetPlayer() == owner &&
                                 (type == nullptr || IsNamed(object, type)))
                                 found.push_back(object);
                         });
        // The pointers carry no reference; a test keeping one across steps must hold its own.
        return found;
    }
    static int32_t CountOnMap(const CPlayer* owner, const char* type)
    {
        return static_cast<int32_t>(OnMap(owner, type).size());
    }
    static CGeneric* FindOnMap(const CPlayer* owner, const char* type)
    {
        const std::vector<CGeneric*> found = OnMap(owner, type);
        return found.empty() ? nullptr : found.front();
    }

    // Declared first, so destroyed last, after the file system and game that use the folder.
    testsupport::TempDir m_dir;
    CSWDFileSystem m_fs;
    CGame m_game;

private:
    static inline std::unique_ptr<testsupport::TempDir> s_data;
    static inline bool s_made = false;
};

} // namespace demoskirmish
