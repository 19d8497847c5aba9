// The platoon script class: its natives on a platoon of real units, the queries it shares with the game-object
// class, and the built-in platoon behaviour that platoons without a script of their own run.
#include "script/natives/PlatoonNatives.h"

#include "ai/CAIPlatoon.h"
#include "app/state/GameFlowValues.h"
#include "core/CGuid.h"
#include "objects/CCommand.h"
#include "objects/ObjectCreation.h"
#include "objects/units/CMoveable.h"
#include "objects/units/RouteRations.h"
#include "script/natives/DefaultPlatoonScript.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptInstance.h"
#include "tests/script/natives/GameObjectNativesFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace platoonnativestest
{
namespace
{

// Race 0 makes platoons of the type "Squad"; "Walker" is a unit without weapon that keeps the built-in unit script.
constexpr const char* kPlatoonTypes = R"(
category race 0 type 10
record "Folk" size 46 @40 "Squad"
category type 5
record "Squad" size 50 @0 0x20111 @1 "M1"
record "Walker" size 135 @0 0x300111 @1 "Long" @23 100 @99 1 1 1 1 1 1 @109 "Poses"
)";

constexpr int32_t kLastPlatoonIndex = 1067;

// Positions of the platoon class.
enum : int32_t
{
    PIsEnemy = 4,
    PIsAlly = 6,
    PIsVisible = 7,
    PGetMapLeft = 8,
    PGetStepLeft = 12,
    PGetStartingPointX = 16,
    PGetStartingPointY = 17,
    PAddUnit = 18,
    PRemoveUnit = 19,
    PAddUnitsInRect = 20,
    PLoadNamedData = 21,
    PRemoveAllUnits = 22,
    PGetUnitsCount = 23,
    PGetUnit = 24,
    PSetUnitOffset = 25,
    PGetUnitOffsetX = 26,
    PGetUnitOffsetY = 27,
    PMoveUnitToFront = 28,
    PHasUnit = 29,
    PSetPlatoonFlags = 30,
    PSetUnitTag = 31,
    PSetUnitTagByUnit = 32,
    PGetUnitTag = 33,
    PGetUnitTagByUnit = 34,
    PAddTagBitsToAllUnits = 35,
    PStoreFormation = 36,
    PRotateFormation = 37,
    PIsAnyUnitMoving = 38,
    PCommandAllUnits = 39,
    PSortUnits = 42,
    PGetSpread = 43,
    PCastToUnit = 44,
};

class PlatoonNatives : public gonbtest::UnitNativesGame
{
protected:
    void SetUp() override
    {
        UnitNativesGame::SetUp();
        partest::LoadText(std::string(gonbtest::kGameTypes) + kPlatoonTypes);
        RegisterDefaultPlatoonScript();
        CAIPlatoon::SetScriptClassCheck(&IsScriptFileOfObjectClass);
        ResetRouteRations();
    }
    void TearDown() override
    {
        for (CAIPlatoon* platoon : m_platoons)
        {
            platoon->Dispose();
            platoon->Release();
        }
        m_platoons.clear();
        CAIPlatoon::SetScriptClassCheck(nullptr);
        UnregisterDefaultPlatoonScript();
        ResetRouteRations();
        UnitNativesGame::TearDown();
    }

    // A platoon of the side with the script of the id (zero: the built-in one).
    CAIPlatoon* MakePlatoon(CPlayer* side, const CGuid& script = CGuid())
    {
        auto* platoon = new CAIPlatoon();
        EXPECT_EQ(platoon->Init(side, 0, script), 1);
        m_platoons.push_back(platoon);
        return platoon;
    }
    // A unit that keeps the built-in unit script.
    CMoveable* PlaceWalker(CPlayer* owner, int32_t x, int32_t y)
    {
        auto* unit = dynamic_cast<CMoveable*>(CreateGameObject(FindRecordByName("Walker"), owner, 1, 0));
        EXPECT_NE(unit, nullptr);
        if (unit == nullptr)
            return nullptr;
        EXPECT_EQ(unit->CreatePos(x, y, 0, 0, 0, 0), 1);
        m_objects.push_back(unit);
        return unit;
    }
    static uint32_t P(int32_t position, std::vector<uint32_t> arguments)
    {
        return CNativeTable::Instance().Call({kLastPlatoonIndex - position, arguments.data(),
                                              static_cast<int32_t>(arguments.size()), nullptr, nullptr});
    }
    static int32_t Count(CAIPlatoon* platoon) { return static_cast<int32_t>(P(PGetUnitsCount, {Handle(platoon)})); }

    std::vector<CAIPlatoon*> m_platoons;
    CGuestMemory m_memory{0x02000000};
};

TEST_F(PlatoonNatives, NoNativeOfThePlatoonClassIsLeftToTheStubAndTheSharedOnesAnswerInBothClasses)
{
    const CNativeTable& table = CNativeTable::Instance();
    std::vector<std::string> stubs;
    int32_t rows = 0;
    for (int32_t index = 0; index < table.GetCount(); ++index)
    {
        const CNativeEntry* entry = table.Get(index);
        if (entry == nullptr || entry->className != "ScriptPlatoon")
            continue;
        ++rows;
        if (entry->thunk == nullptr)
            stubs.push_back(std::to_string(index) + " " + entry->name + "(" + entry->parameters + ")");
    }
    EXPECT_EQ(rows, 228);
    EXPECT_TRUE(stubs.empty()) << testing::PrintToString(stubs);
    // Platoon positions 4 to 15 and the game object's 28 and 30 to 40 are one function each.
    const int32_t objectPositions[] = {28, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40};
    for (int32_t i = 0; i < 12; ++i)
    {
        const CNativeEntry* platoon = table.Get(kLastPlatoonIndex - 4 - i);
        const CNativeEntry* object = table.Get(gonb::IndexOf(objectPositions[i]));
        EXPECT_EQ(platoon->thunk, object->thunk) << platoon->name;
    }
}

TEST_F(PlatoonNatives, MembersJoinOnlyAsMoveableUnitsOfTheSideAndLeaveOnlyFromTheirOwnPlatoon)
{
    CAIPlatoon* platoon = MakePlatoon(m_red);
    CAIPlatoon* other = MakePlatoon(m_red);
    CMoveable* own = PlaceUnit("Soldier", m_red, 20, 20);
    CMoveable* foreign = PlaceUnit("Soldier", m_blue, 22, 20);
    CMapObject* keep = PlaceObject("Keep", m_red, 30, 30);
    for (CGeneric* refused : std::vector<CGeneric*>{foreign, keep, nullptr})
    {
        P(PAddUnit, {Handle(platoon), Handle(refused)});
        EXPECT_EQ(Count(platoon), 0);
    }
    P(PAddUnit, {Handle(other), Handle(own)});
    P(PAddUnit, {Handle(platoon), Handle(own)});
    EXPECT_EQ(Count(platoon), 1);
    EXPECT_EQ(Count(other), 0) << "the unit left its old platoon";
    EXPECT_EQ(P(PHasUnit, {Handle(platoon), Handle(own)}), 1u);
    EXPECT_EQ(P(PGetUnit, {Handle(platoon), 0}), Handle(own));
    for (uint32_t index : {uint32_t{1}, static_cast<uint32_t>(-1)})
        EXPECT_EQ(P(PGetUnit, {Handle(platoon), index}), 0u);

    P(PRemoveUnit, {Handle(other), Handle(own)});
    P(PRemoveUnit, {Handle(platoon), Handle(foreign)});
    EXPECT_EQ(Count(platoon), 1);
    P(PRemoveUnit, {Handle(platoon), Handle(own)});
    EXPECT_EQ(Count(platoon), 0);
    EXPECT_EQ(own->GetPlatoon(), nullptr);

    EXPECT_EQ(P(PAddUnitsInRect, {Handle(platoon), 25, 25, 15, 15, 0}), 1u);
    EXPECT_EQ(own->GetPlatoon(), platoon);
    P(PRemoveAllUnits, {Handle(platoon)});
    EXPECT_EQ(Count(platoon), 0);
}

TEST_F(PlatoonNatives, OffsetsValuesAndFlagsByIndexAndByUnit)
{
    CAIPlatoon* platoon = MakePlatoon(m_red);
    CMoveable* leader = PlaceUnit("Soldier", m_red, 20, 20);
    CMoveable* second = PlaceUnit("Soldier", m_red, 23, 21);
    CMoveable* stranger = PlaceUnit("Soldier", m_red, 30, 30);
    P(PAddUnit, {Handle(platoon), Handle(leader)});
    P(PAddUnit, {Handle(platoon), Handle(second)});
    const uint32_t self = Handle(platoon);
    EXPECT_EQ(P(PGetUnitOffsetX, {self, 1}), 3u);
    EXPECT_EQ(P(PGetUnitOffsetY, {self, 1}), 1u);
    EXPECT_EQ(P(PGetSpread, {self}), 3u);

    P(PSetUnitOffset, {self, 0, static_cast<uint32_t>(-1), 0});
    EXPECT_EQ(P(PGetUnitOffsetX, {self, 0}), 65535u);
    EXPECT_EQ(P(PGetUnitOffsetY, {self, 0}), 0u);
    P(PSetUnitOffset, {self, 2, 5, 5});
    EXPECT_EQ(P(PGetUnitOffsetX, {self, 2}), 0u);
    // The top three bits of the direction count: 0x41 turns as 64, (dx, dy) -> (dy, -dx).
    P(PRotateFormation, {self, 0x41});
    EXPECT_EQ(P(PGetUnitOffsetX, {self, 1}), 1u);
    EXPECT_EQ(P(PGetUnitOffsetY, {self, 1}), 65533u);
    P(PStoreFormation, {self});
    EXPECT_EQ(P(PGetUnitOffsetX, {self, 1}), 3u);

    P(PSetUnitTag, {self, 1, 0x10});
    P(PSetUnitTag, {self, 7, 0x20});
    P(PAddTagBitsToAllUnits, {self, 0x3});
    EXPECT_EQ(P(PGetUnitTag, {self, 0}), 0x3u);
    EXPECT_EQ(P(PGetUnitTag, {self, 1}), 0x13u);
    EXPECT_EQ(P(PGetUnitTag, {self, 7}), 0u);
    P(PSetUnitTagByUnit, {self, Handle(stranger), 0x99});
    P(PSetUnitTagByUnit, {self, 0, 0x99});
    EXPECT_EQ(P(PGetUnitTagByUnit, {self, Handle(stranger)}), 0u);
    EXPECT_EQ(P(PGetUnitTag, {self, 0}), 0x3u);
    EXPECT_EQ(P(PGetUnitTag, {self, 1}), 0x13u);
    P(PSetUnitTagByUnit, {self, Handle(second), 0x44});
    EXPECT_EQ(P(PGetUnitTagByUnit, {self, Handle(second)}), 0x44u);

    P(PMoveUnitToFront, {self, 5});
    EXPECT_EQ(P(PGetUnit, {self, 0}), Handle(leader));
    P(PMoveUnitToFront, {self, 1});
    EXPECT_EQ(P(PGetUnit, {self, 0}), Handle(second));

    const uint32_t state = platoon->GetState();
    P(PSetPlatoonFlags, {self, 0xFF, 1});
    EXPECT_EQ(platoon->GetState(), state | 0xC0u);
    P(PSetPlatoonFlags, {self, 0xFF, 0});
    EXPECT_EQ(platoon->GetState(), state & ~0xC0u);
}

TEST_F(PlatoonNatives, ANullPlatoonAnswersZeroEverywhere)
{
    CMoveable* unit = PlaceUnit("Soldier", m_red, 20, 20);
    const CNativeTable& table = CNativeTable::Instance();
    for (int32_t position = 4; position <= 43; ++position)
    {
        const CNativeEntry* entry = table.Get(kLastPlatoonIndex - position);
        std::vector<uint32_t> arguments(static_cast<size_t>(entry->arity), Handle(unit));
        arguments[0] = 0;
        EXPECT_EQ(P(position, arguments), 0u) << entry->name;
    }
    EXPECT_EQ(unit->GetPlatoon(), nullptr);
    EXPECT_EQ(P(PCastToUnit, {Handle(unit)}), Handle(unit));
}

TEST_F(PlatoonNatives, RelationsAndBoundsAnswerForThePlatoonsSideAsForItsUnits)
{
    CAIPlatoon* platoon = MakePlatoon(m_red);
    CMoveable* red = PlaceUnit("Soldier", m_red, 20, 20);
    CMoveable* blue = PlaceUnit("Soldier", m_blue, 24, 20);
    for (int32_t position = PIsEnemy; position <= PIsVisible; ++position)
    {
        SCOPED_TRACE(position);
        for (CGeneric* other : std::vector<CGeneric*>{red, blue})
            EXPECT_EQ(P(position, {Handle(platoon), Handle(other)}), P(position, {Handle(red), Handle(other)}));
    }
    EXPECT_EQ(P(PIsEnemy, {Handle(platoon), Handle(blue)}), 1u);
    EXPECT_EQ(P(PIsAlly, {Handle(platoon), Handle(blue)}), 0u);
    EXPECT_EQ(P(PIsEnemy, {Handle(platoon), 0}), 0u);
    for (int32_t position = PGetMapLeft; position < PGetStepLeft + 4; ++position)
        EXPECT_EQ(P(position, {Handle(platoon)}), P(position, {Handle(red)})) << position;
    // 64 cells with a border of 16: the map bounds are 17 and 47.
    EXPECT_EQ(P(PGetMapLeft, {Handle(platoon)}), 17u);
    EXPECT_EQ(P(PGetMapLeft + 2, {Handle(platoon)}), 47u);
}

TEST_F(PlatoonNatives, TheStartingPointIsTheSidesOrTheMiddleOfTheMap)
{
    CAIPlatoon* platoon = MakePlatoon(m_red);
    EXPECT_EQ(P(PGetStartingPointX, {Handle(platoon)}), 32u);
    EXPECT_EQ(P(PGetStartingPointY, {Handle(platoon)}), 32u);
    SLevelPlayer& start = m_world->m_LevelInfo.m_aPlayers[0];
    start.x = 21;
    start.y = 25;
    start.dwFlags |= CLevelInfo::PlayerStartSet;
    EXPECT_EQ(P(PGetStartingPointX, {Handle(platoon)}), 21u);
    EXPECT_EQ(P(PGetStartingPointY, {Handle(platoon)}), 25u);
}

TEST_F(PlatoonNatives, CommandAllUnitsSendsEachMemberToItsOwnPlaceAndSkipsTheExcluded)
{
    CAIPlatoon* platoon = MakePlatoon(m_red);
    CMoveable* leader = PlaceWalker(m_red, 20, 20);
    CMoveable* left = PlaceWalker(m_red, 18, 20);
    CMoveable* excluded = PlaceWalker(m_red, 20, 22);
    for (CMoveable* unit : {leader, left, excluded})
        P(PAddUnit, {Handle(platoon), Handle(unit)});
    P(PCommandAllUnits, {Handle(platoon), 7, 30, 30, 0, 4, 0, Handle(excluded)});
    const CCommand* leaderMove = leader->GetScriptCommand();
    const CCommand* leftMove = left->GetScriptCommand();
    ASSERT_TRUE(leaderMove != nullptr && leftMove != nullptr);
    EXPECT_EQ(leaderMove->m_pos1, CByte3(30, 30, 0));
    EXPECT_EQ(leftMove->m_pos1, CByte3(28, 30, 0));
    EXPECT_EQ(excluded->GetScriptCommand(), nullptr);
}

// Two platoon scripts of the data: one of the platoon kind and one of the unit kind.
TEST_F(PlatoonNatives, LoadNamedDataTakesOnlyAPlatoonScriptOfThatName)
{
    CAIPlatoon* platoon = MakePlatoon(m_red);
    const uint8_t platoonBytes[16] = {0x91, 8};
    const uint8_t unitBytes[16] = {0x91, 1};
    const uint8_t plainBytes[16] = {0x91, 0};
    AddScriptFile("Scripts\\Units\\Guards.kco", CGuid::FromBytes(platoonBytes), 8);
    AddScriptFile("Scripts\\Units\\Archers.kco", CGuid::FromBytes(unitBytes), 1);
    AddScriptFile("Scripts\\Units\\Plain.kco", CGuid::FromBytes(plainBytes), 0);
    const CGuid builtIn = DefaultPlatoonScriptId();
    ASSERT_NE(platoon->GetScriptInstance(), nullptr);
    EXPECT_EQ(platoon->GetScriptInstance()->GetModule()->GetFileId(), builtIn);

    const struct
    {
        const char* name;
        CGuid expected;
    } cases[] = {
        {"Archers", builtIn},
        {"Plain", builtIn},
        {"Missing", builtIn},
        {"Guards", CGuid::FromBytes(platoonBytes)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto length = static_cast<uint32_t>(std::strlen(c.name) + 1);
        const uint32_t text = m_memory.Allocate(length);
        ASSERT_TRUE(m_memory.Write(text, c.name, length));
        const std::vector<uint32_t> arguments = {Handle(platoon), text};
        CNativeTable::Instance().Call({kLastPlatoonIndex - PLoadNamedData, arguments.data(), 2, &m_memory, nullptr});
        ASSERT_NE(platoon->GetScriptInstance(), nullptr);
        EXPECT_EQ(platoon->GetScriptInstance()->GetModule()->GetFileId(), c.expected);
    }
}

} // namespace
} // namespace platoonnativestest
