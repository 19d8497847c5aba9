#pragma once

// The set-up the role-playing unit tests share: their types loaded from text over the "Long" unit mesh, the built-in
// unit scripts, world 0 with a red player and perhaps a blue one, and the units a test places, released at the end.
#include "app/state/CGame.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ObjectCreation.h"
#include "objects/units/CRPGUnit.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/natives/DefaultUnitScript.h"
#include "tests/objects/ObjectFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

class RPGUnitFixture : public ObjectFixture
{
protected:
    static constexpr int32_t NoBlue = -1;

    // Call after ObjectFixture's SetUp and any meshes of a test's own: the types, the scripts, world 0, red as player
    // 0 (human), blue as player 1 under `blueControl` (NoBlue: none), at game tick 50.
    void StartUnits(const char* types, int32_t blueControl)
    {
        m_meshes.Register(Mesh("Long", {40, 1, 1, 1}));
        partest::LoadText(types);
        // Role-playing units and merchants act through the built-in unit scripts.
        RegisterDefaultUnitScripts();
        m_world = AddWorld(0);
        m_red = AddPlayer(0, CGamePlayer::ControlHuman, 0);
        if (blueControl != NoBlue)
            m_blue = AddPlayer(1, blueControl, 0);
        CGame::SetGameTick(50);
    }
    void TearDown() override
    {
        for (CGeneric* object : m_loose)
            object->Release();
        m_loose.clear();
        for (CGeneric* unit : m_units)
        {
            unit->UnregisterNet(0);
            unit->Release();
        }
        m_units.clear();
        UnregisterDefaultUnitScripts();
        CGame::SetGameTick(0);
        ObjectFixture::TearDown();
    }

    // A unit of the type placed for `owner` at cell (x, y); the fixture holds a reference until the end.
    template <class T = CRPGUnit>
    T* Place(const char* type, CPlayer* owner, int32_t x, int32_t y)
    {
        auto* unit = dynamic_cast<T*>(CreateGameObject(FindRecordByName(type), owner, 1, 0));
        EXPECT_NE(unit, nullptr) << type;
        if (unit == nullptr)
            return nullptr;
        EXPECT_EQ(unit->CreatePos(x, y, 0, 0, 0, 0), 1) << type;
        unit->AddRef();
        m_units.push_back(unit);
        return unit;
    }

    CW* m_world = nullptr;
    CPlayer* m_red = nullptr;
    CPlayer* m_blue = nullptr;
    std::vector<CGeneric*> m_units;
    // Objects that are never placed; the test holds their only reference.
    std::vector<CGeneric*> m_loose;
};
