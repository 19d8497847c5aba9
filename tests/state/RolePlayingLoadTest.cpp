// What a loaded role-playing network game checks of the player's character.
#include "app/state/CGame.h"
#include "objects/CMoveable.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "players/PlayerQueueTables.h"
#include "tests/state/GameFixture.h"
#include "tests/support/FakeMeshes.h"
#include "tools/partext/ParText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A role-playing unit that is linked and alive, owned by a side.
class LiveCharacter : public CRPGUnit
{
public:
    LiveCharacter(CPlayer* owner, bool alive)
    {
        m_flags |= CGeneric::FlagLinked | (alive ? CGeneric::FlagActive : 0u);
        SetPlayer(owner);
        SetPlayerCharacter(1);
    }
};

class RolePlayingLoad : public GameFixture
{
protected:
    RolePlayingLoad()
    {
        AddWorlds(1);
        own = CreateGamePlayer(0, 0, 0, 1, 0, 0, u"own")->GetPlayer(0);
        other = CreateGamePlayer(1, 1, 0, 2, 0, 0, u"other")->GetPlayer(0);
        controller.SetPlayer(own, 0);
    }
    ~RolePlayingLoad() override
    {
        for (CGeneric* unit : onGrid)
            CGame::GetWorld(0)->RemoveObjectFromGrid(unit, 2, 3);
        for (CGeneric* unit : made)
            unit->Release();
    }

    CGeneric* Character(CPlayer* owner, bool alive, bool inList, bool grid)
    {
        auto* unit = new LiveCharacter(owner, alive);
        made.push_back(unit);
        if (inList)
        {
            CPlayerUnitList*& units = *owner->GetUnits();
            if (units == nullptr)
                units = new CPlayerUnitList();
            unit->AddRef();
            units->Add(unit);
        }
        if (grid)
        {
            EXPECT_EQ(CGame::GetWorld(0)->AddObjectToGrid(unit, 2, 3), 1);
            onGrid.push_back(unit);
        }
        return unit;
    }
    size_t Asked() const { return calls.Matching("GameDialog open 15560").size(); }

    CPlayer* own = nullptr;
    CPlayer* other = nullptr;
    CLocalPlayer controller;
    std::vector<CGeneric*> made;
    std::vector<CGeneric*> onGrid;
};

TEST_F(RolePlayingLoad, APlayerWithoutALiveCharacterOfTheirOwnIsAskedToMakeOne)
{
    // Nobody's character, a dead one of the player's own, another side's live one: the player is asked each time.
    CheckRolePlayingAfterLoad(&controller, CGame::GetWorld(0), 0);
    EXPECT_EQ(Asked(), 1u);
    Character(own, false, true, true);
    Character(other, true, true, true);
    CheckRolePlayingAfterLoad(&controller, CGame::GetWorld(0), 0);
    EXPECT_EQ(Asked(), 2u);
    // A join load does not ask; without a world or a player nothing is checked.
    CheckRolePlayingAfterLoad(&controller, CGame::GetWorld(0), 1);
    CheckRolePlayingAfterLoad(&controller, nullptr, 0);
    CLocalPlayer detached;
    CheckRolePlayingAfterLoad(&detached, CGame::GetWorld(0), 0);
    EXPECT_EQ(Asked(), 2u);

    // The player's live character on the grid only: found.
    Character(own, true, false, true);
    CheckRolePlayingAfterLoad(&controller, CGame::GetWorld(0), 0);
    EXPECT_EQ(Asked(), 2u);
}

TEST_F(RolePlayingLoad, ACharacterInThePlayersUnitListIsFoundOffTheGrid)
{
    Character(own, true, true, false);
    CheckRolePlayingAfterLoad(&controller, CGame::GetWorld(0), 0);
    EXPECT_EQ(Asked(), 0u);
}

// Passive objects of one category: the first form, a form marked to start over for a joining player, one not marked.
constexpr const char* kPassiveTypes = R"(
category type 5
record "Whole" size 40 @0 0x211 @1 "Stone" @33 0x400
record "Broken" size 40 @0 0x211 @1 "Stone" @33 0x400
record "Cut" size 40 @0 0x211 @1 "Stone" @33 0x100
)";

class LivePassive : public CPassive
{
public:
    LivePassive() { m_flags |= CGeneric::FlagLinked | CGeneric::FlagActive; }
};

TEST_F(RolePlayingLoad, AJoinLoadPutsMarkedPassiveObjectsBackIntoTheFirstFormOfTheirCategory)
{
    testsupport::FakeMeshes meshes;
    CMeshInfo stone;
    stone.m_name = "Stone";
    meshes.Register(stone);
    std::string error;
    ASSERT_TRUE(LoadParTextIntoDatabase(kPassiveTypes, &error)) << error;
    const int32_t whole = FindRecordByName("Whole");
    std::vector<CPassive*> objects;
    for (const char* type : {"Whole", "Broken", "Cut"})
    {
        auto* object = new LivePassive;
        ASSERT_EQ(object->InitFromType(FindRecordByName(type)), 1) << type;
        EXPECT_EQ(CGame::GetWorld(0)->AddObjectToGrid(object, 2, 3), 1);
        objects.push_back(object);
    }
    // A load of one's own game leaves them; a join load turns the marked one that is not in its first form.
    CheckRolePlayingAfterLoad(&controller, CGame::GetWorld(0), 0);
    EXPECT_EQ(objects[1]->GetTypeId(), FindRecordByName("Broken"));
    CheckRolePlayingAfterLoad(&controller, CGame::GetWorld(0), 1);
    EXPECT_EQ(objects[0]->GetTypeId(), whole);
    EXPECT_EQ(objects[1]->GetTypeId(), whole);
    EXPECT_EQ(objects[2]->GetTypeId(), FindRecordByName("Cut"));
    for (CPassive* object : objects)
    {
        CGame::GetWorld(0)->RemoveObjectFromGrid(object, 2, 3);
        object->Release();
    }
    CParamDatabase::Instance().Empty();
}

} // namespace
