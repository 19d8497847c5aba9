#pragma once

// The send fixture's side with buildings and construction sites of its own that an attacker (a unit of the side
// outside its lists) can hit, kept platoon commands such as a patrol leaves, members casting the shield, and seeds of
// random stream 7 that give the draws a test needs.
#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "core/CByte3.h"
#include "core/GameRandom.h"
#include "objects/CCommand.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CScriptedActive.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"
#include "tests/ai/SendPlatoonFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace defencefix
{

inline constexpr int32_t KindFactory = 1;
inline constexpr int32_t KindSite = 7;

// A building of the side standing on a cell (a position in 1/256 cell), off the map's bookkeeping.
class Post : public CBuilding
{
public:
    Post(CPlayer* owner, int32_t type, int32_t kind, uint16_t x, uint16_t y)
    {
        InitFromType(type);
        SetKind(kind);
        SetPlayer(owner);
        m_flags |= FlagLinked | FlagActive;
        m_ptLoc.SetU(x, y, 0);
    }
};

} // namespace defencefix

class DefenceFixture : public SendPlatoonFixture
{
protected:
    void SetUp() override
    {
        SendPlatoonFixture::SetUp();
        m_attacker = Unit("Pikeman", 2, 2, 0, false);
    }
    void TearDown() override
    {
        for (CPlayerUnitList** list : {m_side->GetBuildings(), m_side->GetBuildingsOfKind7()})
        {
            delete *list;
            *list = nullptr;
        }
        for (CBuilding* building : m_buildings)
            building->Release();
        m_buildings.clear();
        SendPlatoonFixture::TearDown();
    }

    // A building of the side in the middle of the cell, listed with its buildings (a construction site with its
    // sites).
    CBuilding* Building(int32_t x, int32_t y, int32_t kind = defencefix::KindFactory)
    {
        return BuildingAt(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128), kind);
    }
    CBuilding* BuildingAt(uint16_t x, uint16_t y, int32_t kind = defencefix::KindFactory)
    {
        auto* building = new defencefix::Post(m_side, Type("Hall"), kind, x, y);
        m_buildings.push_back(building);
        CPlayerUnitList** list = kind == defencefix::KindSite ? m_side->GetBuildingsOfKind7() : m_side->GetBuildings();
        if (*list == nullptr)
            *list = new CPlayerUnitList();
        building->AddRef();
        (*list)->Add(building);
        return building;
    }
    // The attacker hits the object now.
    void Hit(CActive* object) { object->SetKeptTarget(m_attacker); }

    // The platoon keeps a command of the number to the cell, with the mark in its second position's level byte and
    // the parameter, as the script keeps the leg of a recorded patrol it walks.
    static void Keep(CAIPlatoon* platoon, uint16_t number, uint8_t mark = 0, uint32_t param = 0)
    {
        auto* command = new CCommand(number);
        command->m_pos1 = CByte3(20, 20, 0);
        command->m_pos2.z = mark;
        command->m_dwParam = param;
        platoon->SetCommand(command);
        command->Release();
    }

    // A member of the platoon casts the shield.
    static void CastShield(CAIPlatoon* platoon)
    {
        auto* shield = new CCommand(static_cast<uint16_t>(CAIPlatoon::ShieldCommand));
        static_cast<CScriptedActive*>(platoon->GetMember(0))->CScriptedActive::SetCurrentCommand(shield);
        shield->Release();
    }

    // One draw a test needs: whether the divisor divides it.
    struct SDraw
    {
        int32_t divisor;
        bool divides;
    };
    // Seeds stream 7 so that its next draws are as asked, in order; the draws of the search are forgotten.
    static void SeedDraws(const std::vector<SDraw>& draws)
    {
        for (uint32_t seed = 1; seed < 100000; ++seed)
        {
            g_gameSeeds[6] = seed;
            bool passed = true;
            for (const SDraw& draw : draws)
                passed = passed && (GameRand7(0) % draw.divisor == 0) == draw.divides;
            if (passed)
            {
                g_gameSeeds[6] = seed;
                platoonfix::Draws().clear();
                return;
            }
        }
        ADD_FAILURE() << "no seed gives the draws";
    }

    platoonfix::Soldier* m_attacker = nullptr;
    std::vector<CBuilding*> m_buildings;
};
