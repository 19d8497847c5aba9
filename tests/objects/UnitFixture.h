#pragma once

#include "objects/CCommand.h"
#include "objects/ObjectCreation.h"
#include "objects/units/CMoveable.h"
#include "objects/units/HookPointCache.h"
#include "script/natives/DefaultUnitScript.h"
#include "tests/objects/ObjectFixture.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Units on a test database: their mesh and type records, the default unit scripts, a world and a human player; the
// units and commands a test makes are taken off the map and released afterwards.
class UnitFixture : public ObjectFixture
{
protected:
    // Called from SetUp after ObjectFixture::SetUp: a mesh of the name whose first channel has the length, the type
    // records of the text, the default unit scripts, world 0 and the human player 0 in it.
    void SetUpUnits(const char* mesh, uint16_t firstLength, const char* types)
    {
        m_meshes.Register(Mesh(mesh, {firstLength, 1, 1, 1}));
        partest::LoadText(types);
        HookPointCache::Clear();
        RegisterDefaultUnitScripts();
        m_world = AddWorld(0);
        m_player = AddPlayer(0, CGamePlayer::ControlHuman, 0);
    }
    void TearDown() override
    {
        for (CMoveable* unit : m_units)
        {
            unit->UnregisterNet(0);
            unit->Release();
        }
        m_units.clear();
        for (CCommand* command : m_commands)
            command->Release();
        m_commands.clear();
        UnregisterDefaultUnitScripts();
        HookPointCache::Free();
        ObjectFixture::TearDown();
    }

    // Open ground over the whole map (every side of level 0 open) with its movement regions, so that units follow
    // the routes they are given.
    void OpenGround()
    {
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
                CellLayers().cellWord[CellIndex(x, y)] = kOpenCell;
        RebuildRegions();
    }
    void RebuildRegions() { m_world->RebuildRegions(CInt4(0, 0, 64, 64), 0); }

    // A unit of the type owned by the player, not yet placed; released after the test.
    CMoveable* MakeUnit(const char* type) { return MakeUnit(type, m_player); }
    // The same of another owner (none: null).
    CMoveable* MakeUnit(const char* type, CPlayer* owner)
    {
        auto* unit = dynamic_cast<CMoveable*>(CreateGameObject(FindRecordByName(type), owner, 1, 0));
        EXPECT_NE(unit, nullptr) << type;
        if (unit != nullptr)
            m_units.push_back(unit);
        return unit;
    }

    // Cell word of open ground: type 0, every side of level 0 open.
    static constexpr uint32_t kOpenCell = 0xF0;

    CW* m_world = nullptr;
    CPlayer* m_player = nullptr;
    std::vector<CMoveable*> m_units;
    std::vector<CCommand*> m_commands;
};
