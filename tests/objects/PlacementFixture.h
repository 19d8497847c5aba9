#pragma once

#include "objects/units/CMoveable.h"
#include "tests/objects/ActiveTestSupport.h"

#include <cstdint>
#include <vector>

// Buildings placed on flat ground: the mesh "Hall3" (a 3 x 3 footprint with the building's cell in the middle, the
// same in every quarter turn, flat, 600 high), world 0 flattened to the ground height, an owner with an ally and an
// enemy; the objects a test makes are taken off the map and released afterwards.
class PlacementFixture : public ActiveFixture
{
protected:
    static constexpr uint32_t kHall = 0x5000EEE0u;
    static constexpr int32_t kGround = 1000;

    // A unit of the type "Walker".
    class Walker : public CMoveable
    {
    };

    static CMeshInfo HallMesh()
    {
        CMeshInfo hall = Mesh("Hall3", {1, 1, 1, 1});
        hall.m_height = 600;
        for (int32_t q = 0; q < 4; ++q)
        {
            hall.m_footprints[q] = kHall;
            for (int16_t& h : hall.m_cornerHeights[q])
                h = 0;
        }
        return hall;
    }
    // Called from SetUp after the meshes are registered: the type records of the text, world 0 on flat ground, the
    // owner (human player 1) allied to player 2, and the enemy player 3.
    void SetUpSides(const char* types)
    {
        LoadTypes(types);
        m_world = AddWorld(0);
        m_owner = AddPlayer(1, CGamePlayer::ControlHuman, 0);
        m_ally = AddPlayer(2, CGamePlayer::ControlComputer, 0);
        m_enemy = AddPlayer(3, CGamePlayer::ControlComputer, 0);
        m_owner->GetGamePlayer()->MakeAlly(m_ally->GetIff());
        activetest::FlattenWorld(*m_world, kGround);
    }
    void TearDown() override
    {
        ReleaseMade();
        ActiveFixture::TearDown();
    }
    void ReleaseMade()
    {
        for (CMapObject* object : m_made)
        {
            object->UnregisterNet(0);
            object->Release();
        }
        m_made.clear();
    }

    // A "Walker" of the owner, not yet placed; released after the test.
    Walker* NewWalker(CPlayer* owner)
    {
        auto* unit = new Walker();
        EXPECT_EQ(unit->InitFromType(FindRecordByName("Walker")), 1);
        unit->SetPlayer(owner);
        m_made.push_back(unit);
        return unit;
    }

    CW* m_world = nullptr;
    CPlayer* m_owner = nullptr;
    CPlayer* m_ally = nullptr;
    CPlayer* m_enemy = nullptr;
    std::vector<CMapObject*> m_made;
};
