// Loading a mission on a fixed 16 x 16 level file: the description of every version, the world part (layer deltas,
// named points of both forms) and the object lines against a small database. The development data's levels are
// there too, and its types beside the small database, so that its missions (the seeds of scripts/make-fuzz-seeds.sh)
// load whole. Input: the mission's type word (uint32; below 0x10000 the body carries its own word), then the
// mission body.
#include "app/state/CGame.h"
#include "app/state/LogicClasses.h"
#include "core/CSWDFileSystem.h"
#include "core/TraceLog.h"
#include "objects/CClassRegistry.h"
#include "objects/CParamDatabase.h"
#include "players/CGamePlayer.h"
#include "tests/fuzz/FuzzDevData.h"
#include "tests/fuzz/FuzzLevelFiles.h"
#include "tools/partext/ParText.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

constexpr const char* kTypes = R"(
category race 1 type 1
record "Knight" size 92 @0 0x111 @1 "Dev\Unit" @23 200 @62 "Sword"
category type 4
record "Keep" size 125 @0 0x10111 @1 "Dev\Building" @23 1000
category type 2
record "Sword" size 37 @0 0x21 @1 "Dev\Stone"
category type 3
record "Bridge" size 50 @0 0x211 @1 "Dev\Stone" @33 2
record "Rock" size 50 @0 0x211 @1 "Dev\Stone" @23 50 @33 0x800000
)";

// The development data's types (the text make-devdata packs), with the small database's among them.
constexpr const char* kDevelopmentTypes =
#include "DemoParText.inc"
    ;

// The development data's archives; empty without them.
std::string& DevelopmentData()
{
    static std::string folder;
    return folder;
}

void SetUp()
{
    DiscardTraceLog();
    RegisterLogicClasses(CClassRegistry::Program());
    DevelopmentData() = fuzzlevels::DevelopmentData();
    // The small database's categories go before the development text's research section.
    std::string types = kDevelopmentTypes;
    const size_t research = types.find("\nresearch ");
    types.insert(research == std::string::npos ? types.size() : research, kTypes);
    std::string error;
    if (!LoadParTextIntoDatabase(types, &error))
    {
        std::fprintf(stderr, "fuzz_mission: the types do not load: %s\n", error.c_str());
        std::abort();
    }
}

void AddPlayers()
{
    for (int32_t number : {0, 1})
    {
        auto* player = new CGamePlayer();
        player->Init(1u << number, number, 0, CGamePlayer::ControlComputer, 0, 0, nullptr);
        AddGamePlayer(player);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (SetUp(), true);
    (void)ready;
    if (size < 4 || size > (1u << 20))
        return 0;
    const uint32_t missionType = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                                 static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
    static const std::vector<uint8_t> land = fuzzlevels::FlatLand(16, 16);
    static const std::vector<uint8_t> terrain = fuzzlevels::EmptyTerrain();
    CArchiveWriter archive;
    archive.entries.push_back(fuzzlevels::Entry("Levels\\M.mis", 1, missionType, data + 4, size - 4));
    archive.entries.push_back(fuzzlevels::Entry("Levels\\M.lnd", 2, LevelFiles::LandWord, land.data(), land.size()));
    archive.entries.push_back(
        fuzzlevels::Entry("Terrains\\Teren1.dat", 3, LevelFiles::TerrainWord, terrain.data(), terrain.size()));
    if (!archive.Write((std::string(fuzzlevels::Folder()) + "/Levels.wd").c_str()))
        return 0;
    CSWDFileSystem files;
    files.AddFile(fuzzlevels::Folder(), "Levels.wd");
    if (!DevelopmentData().empty())
    {
        files.AddFile(DevelopmentData().c_str(), "Levels.wd");
        files.AddFile(DevelopmentData().c_str(), "Terrains.wd");
    }
    CSWDFileSystem::SetInstance(&files);
    CLevelDesc desc;
    ReadLevelInfo(fuzzlevels::Guid(1), desc, 0);
    AddPlayers();
    CGame::LoadLevel(fuzzlevels::Guid(1), nullptr, 0, 0, 0);
    CGame::CloseGame();
    CGame::WriteState(CGame::StateStartUp);
    FreeTerrainData();
    CSWDFileSystem::SetInstance(nullptr);
    return 0;
}
