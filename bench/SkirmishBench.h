#pragma once

// What the benchmarks that play the skirmish's units in a world made in memory share: a mesh service that answers
// every name, a fixed walk over the cells, the development types, the game's start on a fresh world with four
// computer sides, and the skirmish's move order.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "bench/BenchSupport.h"
#include "core/CByte3.h"
#include "core/GameRandom.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CMeshService.h"
#include "objects/CCommand.h"
#include "objects/CGeneric.h"
#include "objects/CParamDatabase.h"
#include "objects/ObjectCreation.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/ControllerRecords.h"
#include "tools/partext/ParText.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace benchskirmish
{

// The skirmish's order: walk to the cell.
constexpr uint16_t MoveCommand = 7;
// The cell data recomputation of a mission's load: reset, later changes deferred; then the settling pass.
constexpr uint32_t RecomputeBeforeObjects = 0x80000001;
constexpr uint32_t RecomputeBeforeObjectsChange = 0x3000000;
constexpr uint32_t SettleChange = 0x1000000;

// Every mesh name finds the same small mesh.
class AnyMesh : public CMeshService
{
public:
    CMeshInfo* Get(const char* name, int32_t) override
    {
        if (name == nullptr)
            return nullptr;
        ++m_mesh.m_refs;
        return &m_mesh;
    }
    int32_t Release(CMeshInfo* mesh) override { return --mesh->m_refs; }

private:
    CMeshInfo m_mesh;
};

// A fixed walk over the map's cells, so that every run places the same objects in the same cells.
struct Scatter
{
    uint32_t state;
    int32_t Next(int32_t range)
    {
        state = state * 1103515245u + 12345u;
        return static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(range));
    }
};

inline double Mean(const std::vector<double>& values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

// Runs the program apart from the installation on the development data, made afresh in its folder: false (and a line
// on standard error) when make-devdata failed. Call first in main.
inline bool RunOnDevelopmentData(const char* program)
{
    benchsupport::RunApart(program, "the development data of make-devdata, made afresh in its folder; the types of "
                                    "tools/data/demo-par.txt");
    return !benchsupport::MakeDevelopmentData().empty();
}

// The development types of the file at path loaded over the game's defaults: their text, or empty (and a line on
// standard error that names the program) when they do not load.
inline std::string LoadDevelopmentTypes(const char* program, const char* path)
{
    std::ifstream file(path);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::string error;
    if (text.empty() || !LoadParTextIntoDatabase(text, &error))
    {
        std::fprintf(stderr, "%s: the development types do not load from %s: %s\n", program, path, error.c_str());
        return {};
    }
    return text;
}

// A new game on a size x size world made in memory and made current, its cell heights those height(x, y) gives: the
// game's random streams start from one seed, so that the same build plays the same game; the types are loaded anew
// (closing a game brings the default types back); 30 ticks a second; the computer sides made, their first players
// returned. The cell data is computed afresh as a mission's load does before its objects come (their changes wait);
// the caller settles it with RecomputeCellData(0, 0, SettleChange) once the objects stand, which builds the route
// regions.
template <class Height>
std::vector<CPlayer*> EnterWorld(const std::string& types, int32_t size, int32_t sides, CW*& world, Height height)
{
    ResetCellLayersForTests();
    CCellLayers& layers = CellLayers();
    for (int32_t y = 0; y < CCellLayers::Size; ++y)
        for (int32_t x = 0; x < CCellLayers::Size; ++x)
            layers.height[CellIndex(x, y)] = height(x, y);
    EnterEmptyGame();
    SeedGameRandom(1);
    LoadParTextIntoDatabase(types);
    g_nGameRate = 30;
    world = new CW();
    world->CreateEmpty(size, size, 0, 0);
    AddWorld(world, 0);
    CGame::SetCurrentWorld(world);
    std::vector<CPlayer*> players;
    for (int32_t n = 0; n < sides; ++n)
    {
        auto* side = new CGamePlayer();
        side->Init(1u << n, n, 1, CGamePlayer::ControlComputer, 0, 0, u"");
        AddGamePlayer(side);
        players.push_back(side->GetPlayer(0));
    }
    world->RecomputeCellData(RecomputeBeforeObjects, 0, RecomputeBeforeObjectsChange);
    return players;
}

// An object of the named type made as the game makes it and put on the cell (with its creation reference, which the
// caller owns); null for an unknown type or a unit refused on a taken cell (the caller places it elsewhere).
inline CGeneric* PlaceObject(const char* type, CPlayer* owner, int32_t x, int32_t y)
{
    const int32_t typeId = FindRecordByName(type);
    CGeneric* object = typeId >= 0 ? CreateGameObject(typeId, owner, 1, 0) : nullptr;
    if (object == nullptr)
        return nullptr;
    if (object->CreatePos(x, y, 0, 0, 0, 1) == 0 && object->AsMoveable() != nullptr)
    {
        object->Release();
        return nullptr;
    }
    return object;
}

// The side's move order to the cell (x, y) for the units of a list, which goes with it; no list, no order.
inline void OrderMove(CPlayer& side, CSelectionList*& units, int32_t x, int32_t y)
{
    if (units == nullptr)
        return;
    auto* command = new CCommand(MoveCommand);
    command->m_pos1 = CByte3(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0);
    side.AddCommand(command, &units);
    command->Release();
    delete units;
}

} // namespace benchskirmish
