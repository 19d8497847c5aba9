// The platoon script class: its natives on a platoon of real units, the queries it shares with the game-object
// class, and the built-in platoon behaviour that platoons without a script of their own run.
#include "script/natives/PlatoonNatives.h"

#include "ai/CAIPlatoon.h"
#include "app/state/GameFlowValues.h"
#include "core/CByte3.h"
#include "core/CGuid.h"
#include "core/CInt4.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "objects/CClassRegistry.h"
#include "objects/CCommand.h"
#include "objects/ObjectCreation.h"
#include "objects/units/CMoveable.h"
#include "objects/units/RouteRations.h"
#include "script/mission/CAIW.h"
#include "script/natives/DefaultPlatoonScript.h"
#include "script/natives/DefaultUnitScript.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptInstance.h"
#include "tests/script/natives/GameObjectNativesFixture.h"
#include "world/CLevelInfo.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace platoonnativestest
{
namespace
{

// Race 0 makes platoons of the type "Squad"; "Walker" is a unit without weapon that keeps the built-in unit script
// and walks with the steps of "Stride".
constexpr const char* kPlatoonTypes = R"(
category race 0 type 10
record "Folk" size 46 @44 "Squad"
category type 5
record "Squad" size 50 @0 0x20111 @1 "M1"
record "Walker" size 135 @0 0x300111 @1 "Long" @23 100 @99 4 4 4 4 4 4 @109 "Stride"
record "Stride" size 211 @0 8 16 8 4 6 8 10 64 90 80 80 80 80 64 64 64 64 72 96
  @19 1 @20 1
)";

// Natives of this class run downward through the table: position p sits at index 1067 - p.
// GetStepLeft at position 12 is therefore index 1055, and position 0 is 1067 itself.
constexpr int32_t kLastPlatoonIndex = 1067;
// GetStepLeft in the game-object class.
constexpr int32_t kObjectStepLeft = 37;

// Positions of the platoon class.
enum : int32_t
{
    // Position 5 has no name here, yet the loop from PIsEnemy to PIsVisible calls it too, so these
    // four positions must stay adjacent.
    PIsEnemy = 4,
    PIsAlly = 6,
    PIsVisible = 7,
    // Four positions in the order left, top, right, bottom; tests reach the others by adding 1 to
    // 3, as in PGetMapLeft + 2 for the right edge. PGetStepLeft is laid out the same way.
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
    // The argument here is the object to cast, not a platoon that must exist, so the null test
    // stops at position 43 and checks this one by itself.
    PCastToUnit = 44,
};

// Fixture that adds the platoon record types, the built-in platoon script and the script class
// check to the unit game of its base. Platoons made through MakePlatoon are owned here and taken
// down before the base; placed units go to the base's m_objects.
class PlatoonNatives : public gonbtest::UnitNativesGame
{
protected:
    void SetUp() override
    {
        // The base comes first, because the types, scripts and platoons below are added to the
        // game it sets up.
        UnitNativesGame::SetUp();
        // The base's types and the platoon types are loaded as one text, so both sets of records
        // can be found by name in the same test.
        partest::LoadText(std::string(gonbtest::kGameTypes) + kPlatoonTypes);
        RegisterDefaultPlatoonScript();
        // The setter hands back the check it replaces. It is kept so that TearDown can put it
        // back, since the check is static and would outlive this fixture.
        m_check = CAIPlatoon::SetScriptClassCheck(&IsScriptFileOfObjectClass);
        // The rations are not held by the fixture, so they are reset both here and in TearDown;
        // otherwise a count left by one test could change how walkers of another find their
        // routes.
        ResetRouteRations();
    }
    void TearDown() override
    {
        // Platoons are ended while their units, world and built-in script are all still there;
        // only then are the script unregistered and the base torn down.
        for (CAIPlatoon* platoon : m_platoons)
        {
            platoon->Dispose();
            // Gives up the reference that MakePlatoon's new created. Dispose has to come first, as
            // the pointer may be dead after this.
            platoon->Release();
        }
        m_platoons.clear();
        CAIPlatoon::SetScriptClassCheck(m_check);
        UnregisterDefaultPlatoonScript();
        ResetRouteRations();
        UnitNativesGame::TearDown();
    }

    // A platoon of the side with the script of the id (zero: the built-in one).
    CAIPlatoon* MakePlatoon(CPlayer* side, const CGuid& script = CGuid())
    {
        auto* platoon = new CAIPlatoon();
        // The side comes first and the script last; an empty id selects the built-in platoon
        // script, so it must be registered by then. The expectations here do not stop the test, so
        // a platoon that failed to start is still returned and still cleaned up.
        EXPECT_EQ(platoon->Init(side, 0, script), 1);
        EXPECT_EQ(platoon->GetTypeId(), FindRecordByName("Squad"));
        m_platoons.push_back(platoon);
        return platoon;
    }
    // A unit that keeps the built-in unit script.
    CMoveable* PlaceWalker(CPlayer* owner, int32_t x, int32_t y)
    {
        auto* unit = dynamic_cast<CMoveable*>(CreateGameObject(FindRecordByName("Walker"), owner, 1, 0));
        EXPECT_NE(unit, nullptr);
        // EXPECT_NE only records the failure, and a function that returns a value cannot use
        // ASSERT, so the null must be turned away by hand before CreatePos.
        if (unit == nullptr)
            return nullptr;
        EXPECT_EQ(unit->CreatePos(x, y, 0, 0, 0, 0), 1);
        m_objects.push_back(unit);
        return unit;
    }
    // Calls a platoon native by its position. Arguments are raw 32-bit words with the platoon's
    // handle first; negative numbers are passed as their unsigned form.
    static uint32_t P(int32_t position, std::vector<uint32_t> arguments)
    {
        // No guest memory is passed along, so a native that reads a string cannot be called this
        // way; the LoadNamedData test builds its own call with m_memory.
        return CNativeTable::Instance().Call({kLastPlatoonIndex - position, arguments.data(),
                                              static_cast<int32_t>(arguments.size()), nullptr, nullptr});
    }
    static int32_t Count(CAIPlatoon* platoon) { return static_cast<int32_t>(P(PGetUnitsCount, {Handle(platoon)})); }

    // Each platoon made by MakePlatoon, with one reference held until TearDown.
    std::vector<CAIPlatoon*> m_platoons;
    // Holds the strings that are passed to natives by guest address.
    CGuestMemory m_memory{0x02000000};
    // The check that was in force before SetUp.
    CAIPlatoon::ScriptClassCheck m_check = nullptr;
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
    // Positions 0 to 227 make 228 natives, which is index 1067 down to 840.
    EXPECT_EQ(rows, 228);
    EXPECT_TRUE(stubs.empty()) << testing::PrintToString(stubs);
    // Platoon positions 4 to 15 and the game object's 28 and 30 to 40 are one function each.
    const int32_t objectPositions[] = {28, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40};
    // Pairs platoon position 4 + i with the object position in slot i. For i = 8 that is position
    // 12 against 37, GetStepLeft in both classes. The object list skips 29, so a fixed distance
    // between the two would not do.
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
    // One refusal for each rule: a moveable unit of the other side, an object of the right side
    // that is no moveable unit, and no object at all.
    for (CGeneric* refused : std::vector<CGeneric*>{foreign, keep, nullptr})
    {
        P(PAddUnit, {Handle(platoon), Handle(refused)});
        EXPECT_EQ(Count(platoon), 0);
    }
    // The unit joins the other platoon first, so that the next call has to take it out of there. A
    // unit must not be counted by two platoons at once.
    P(PAddUnit, {Handle(other), Handle(own)});
    P(PAddUnit, {Handle(platoon), Handle(own)});
    EXPECT_EQ(Count(platoon), 1);
    EXPECT_EQ(Count(other), 0) << "the unit left its old platoon";
    EXPECT_EQ(P(PHasUnit, {Handle(platoon), Handle(own)}), 1u);
    EXPECT_EQ(P(PGetUnit, {Handle(platoon), 0}), Handle(own));
    // With one member only index 0 exists. Index 1 is just past the end, and -1 arrives as
    // 0xFFFFFFFF; both must answer 0 and not read outside the list.
    for (uint32_t index : {uint32_t{1}, static_cast<uint32_t>(-1)})
        EXPECT_EQ(P(PGetUnit, {Handle(platoon), index}), 0u);

    // Neither call may change anything: the first names a platoon the unit is not in, the second a
    // unit that is no member. The count of 1 below shows it.
    P(PRemoveUnit, {Handle(other), Handle(own)});
    P(PRemoveUnit, {Handle(platoon), Handle(foreign)});
    EXPECT_EQ(Count(platoon), 1);
    P(PRemoveUnit, {Handle(platoon), Handle(own)});
    EXPECT_EQ(Count(platoon), 0);
    EXPECT_EQ(own->GetPlatoon(), nullptr);

    // The corners are given in reverse, (25, 25) before (15, 15), and the soldier at (20, 20) is
    // still found. The blue one at (22, 20) lies inside as well, but the answer is 1 because it
    // belongs to the other side.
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
    // Offsets are counted from the first member: (23, 21) less (20, 20) is (3, 1).
    EXPECT_EQ(P(PGetUnitOffsetX, {self, 1}), 3u);
    EXPECT_EQ(P(PGetUnitOffsetY, {self, 1}), 1u);
    EXPECT_EQ(P(PGetSpread, {self}), 3u);

    // An offset is answered as an unsigned 16-bit value, so -1 reads back as 65535 and not as
    // 0xFFFFFFFF.
    P(PSetUnitOffset, {self, 0, static_cast<uint32_t>(-1), 0});
    EXPECT_EQ(P(PGetUnitOffsetX, {self, 0}), 65535u);
    EXPECT_EQ(P(PGetUnitOffsetY, {self, 0}), 0u);
    // Two members have indexes 0 and 1. Writing at 2 is ignored, and reading there gives 0.
    P(PSetUnitOffset, {self, 2, 5, 5});
    EXPECT_EQ(P(PGetUnitOffsetX, {self, 2}), 0u);
    // The top three bits of the direction count: 0x41 turns as 64, (dx, dy) -> (dy, -dx).
    P(PRotateFormation, {self, 0x41});
    // (3, 1) becomes (1, -3), and -3 in 16 bits is 65536 - 3 = 65533.
    EXPECT_EQ(P(PGetUnitOffsetX, {self, 1}), 1u);
    EXPECT_EQ(P(PGetUnitOffsetY, {self, 1}), 65533u);
    // Takes the offsets anew from where the units stand, which undoes the rotation: x of the
    // second member is 3 again.
    P(PStoreFormation, {self});
    EXPECT_EQ(P(PGetUnitOffsetX, {self, 1}), 3u);

    P(PSetUnitTag, {self, 1, 0x10});
    // There is no member 7, so this value is dropped and reads as 0 below.
    P(PSetUnitTag, {self, 7, 0x20});
    // The bits are added to what each member holds: 0 becomes 0x3, and 0x10 becomes 0x13.
    P(PAddTagBitsToAllUnits, {self, 0x3});
    EXPECT_EQ(P(PGetUnitTag, {self, 0}), 0x3u);
    EXPECT_EQ(P(PGetUnitTag, {self, 1}), 0x13u);
    EXPECT_EQ(P(PGetUnitTag, {self, 7}), 0u);
    // A unit outside the platoon and a null unit are both ignored. The tags of members 0 and 1 are
    // read again afterwards to show that neither call fell back to a member.
    P(PSetUnitTagByUnit, {self, Handle(stranger), 0x99});
    P(PSetUnitTagByUnit, {self, 0, 0x99});
    EXPECT_EQ(P(PGetUnitTagByUnit, {self, Handle(stranger)}), 0u);
    EXPECT_EQ(P(PGetUnitTag, {self, 0}), 0x3u);
    EXPECT_EQ(P(PGetUnitTag, {self, 1}), 0x13u);
    P(PSetUnitTagByUnit, {self, Handle(second), 0x44});
    EXPECT_EQ(P(PGetUnitTagByUnit, {self, Handle(second)}), 0x44u);

    // An index past the end leaves the order alone, so the leader is still first.
    P(PMoveUnitToFront, {self, 5});
    EXPECT_EQ(P(PGetUnit, {self, 0}), Handle(leader));
    P(PMoveUnitToFront, {self, 1});
    EXPECT_EQ(P(PGetUnit, {self, 0}), Handle(second));

    // The flags are compared with the state found here, because the platoon may already have other
    // bits set.
    const uint32_t state = platoon->GetState();
    // The last argument chooses between setting (1) and clearing (0). Of the mask 0xFF only the
    // bits 0xC0 get through, so the script cannot touch the rest of the state.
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
        // Every argument is first filled with a live unit's handle, as many as the native's arity
        // asks for, and then the first is cleared. The null platoon is thus the one missing
        // object, and the answer 0 must come from it.
        std::vector<uint32_t> arguments(static_cast<size_t>(entry->arity), Handle(unit));
        arguments[0] = 0;
        EXPECT_EQ(P(position, arguments), 0u) << entry->name;
    }
    // The loop also ran AddUnit with this unit; without a platoon it must have joined nothing.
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
        // The same native is asked once with the platoon and once with a unit of its side. The red
        // unit is not a member and the platoon is empty, so the answer has to come from the side
        // and not from the members.
        for (CGeneric* other : std::vector<CGeneric*>{red, blue})
            EXPECT_EQ(P(position, {Handle(platoon), Handle(other)}), P(position, {Handle(red), Handle(other)}));
    }
    EXPECT_EQ(P(PIsEnemy, {Handle(platoon), Handle(blue)}), 1u);
    EXPECT_EQ(P(PIsAlly, {Handle(platoon), Handle(blue)}), 0u);
    EXPECT_EQ(P(PIsEnemy, {Handle(platoon), 0}), 0u);
    // Runs over positions 8 to 15, the four map bounds and then the four step bounds.
    for (int32_t position = PGetMapLeft; position < PGetStepLeft + 4; ++position)
        EXPECT_EQ(P(position, {Handle(platoon)}), P(position, {Handle(red)})) << position;
    // 64 cells with a border of 16: the map bounds are 17 and 47.
    EXPECT_EQ(P(PGetMapLeft, {Handle(platoon)}), 17u);
    EXPECT_EQ(P(PGetMapLeft + 2, {Handle(platoon)}), 47u);
}

// The step bounds are the map bounds narrowed by the game rectangle: its x edges count while its right edge is above
// 0, its y edges while its bottom edge is, and none while the designers' switch lifts it.
TEST_F(PlatoonNatives, StepBoundsFollowTheGameRectangleForPlatoonsAndUnitsAlike)
{
    CAIPlatoon* platoon = MakePlatoon(m_red);
    CMoveable* unit = PlaceUnit("Soldier", m_red, 20, 20);
    ASSERT_NE(m_world->m_script, nullptr);
    // In the third case the right edge is 0, so left 10 is ignored too and x stays 17 to 47, while
    // bottom 30 lets y narrow to 25 to 30. The last two cases differ only in the switch.
    const struct
    {
        CInt4 game;
        int32_t noGameRect;
        uint32_t left, top, right, bottom;
    } cases[] = {
        {CInt4(), 0, 17, 17, 47, 47},
        {CInt4(20, 25, 40, 0), 0, 20, 17, 40, 47},
        {CInt4(10, 25, 0, 30), 0, 17, 25, 47, 30},
        {CInt4(20, 25, 40, 30), 0, 20, 25, 40, 30},
        {CInt4(20, 25, 40, 30), 1, 17, 17, 47, 47},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::vector<int32_t>{c.game.left, c.game.top, c.game.right,
                                                                  c.game.bottom, c.noGameRect}));
        m_world->m_script->m_rcGame = c.game;
        CAIW::NoGameRectSwitch() = c.noGameRect;
        const uint32_t expected[] = {c.left, c.top, c.right, c.bottom};
        for (int32_t edge = 0; edge < 4; ++edge)
        {
            // The four edges follow one another in both classes: platoon positions 12 to 15 and
            // object positions 37 to 40.
            EXPECT_EQ(P(PGetStepLeft + edge, {Handle(platoon)}), expected[edge]) << edge;
            EXPECT_EQ(Call(kObjectStepLeft + edge, {Handle(unit)}), expected[edge]) << edge;
        }
    }
    // The switch is static and would carry over into later tests. The checks above are EXPECTs, so
    // a failed one still reaches this reset.
    CAIW::NoGameRectSwitch() = 0;
    m_world->m_script->m_rcGame = CInt4();
}

TEST_F(PlatoonNatives, TheStartingPointIsTheSidesOrTheMiddleOfTheMap)
{
    CAIPlatoon* platoon = MakePlatoon(m_red);
    // No start is set for the side yet, so the middle of the 64-cell map is answered: 64 / 2 = 32.
    EXPECT_EQ(P(PGetStartingPointX, {Handle(platoon)}), 32u);
    EXPECT_EQ(P(PGetStartingPointY, {Handle(platoon)}), 32u);
    // Entry 0 is the one that answers for m_red. Its coordinates and its flag are written together
    // before the natives are asked again.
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
    // The goal (30, 30) is shifted by each member's offset from the leader. The unit at (18, 20)
    // has offset (-2, 0) and is sent to (28, 30). The last argument names the member to leave out.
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
    // The ids differ only in their second byte; the remaining bytes are zero.
    const uint8_t platoonBytes[16] = {0x91, 8};
    const uint8_t unitBytes[16] = {0x91, 1};
    const uint8_t plainBytes[16] = {0x91, 0};
    // The native is given the bare name, "Guards", while the file is listed under its folder with
    // its extension. The last argument is the kind, and 8 is the one a platoon accepts.
    AddScriptFile("Scripts\\Units\\Guards.kco", CGuid::FromBytes(platoonBytes), 8);
    AddScriptFile("Scripts\\Units\\Archers.kco", CGuid::FromBytes(unitBytes), 1);
    AddScriptFile("Scripts\\Units\\Plain.kco", CGuid::FromBytes(plainBytes), 0);
    const CGuid builtIn = DefaultPlatoonScriptId();
    ASSERT_NE(platoon->GetScriptInstance(), nullptr);
    EXPECT_EQ(platoon->GetScriptInstance()->GetModule()->GetFileId(), builtIn);

    // One platoon goes through all cases, so the refused names come first and must leave the
    // built-in script in place. Guards has to be last, as it replaces that script for good.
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
        // Counts the closing zero, which must be copied as well for the native to find the end of
        // the name.
        const auto length = static_cast<uint32_t>(std::strlen(c.name) + 1);
        const uint32_t text = m_memory.Allocate(length);
        ASSERT_TRUE(m_memory.Write(text, c.name, length));
        const std::vector<uint32_t> arguments = {Handle(platoon), text};
        // Called directly and not through P, since the native needs m_memory to read the text at
        // the guest address.
        CNativeTable::Instance().Call({kLastPlatoonIndex - PLoadNamedData, arguments.data(), 2, &m_memory, nullptr});
        ASSERT_NE(platoon->GetScriptInstance(), nullptr);
        EXPECT_EQ(platoon->GetScriptInstance()->GetModule()->GetFileId(), c.expected);
    }
}

// ---- The built-in platoon behaviour ----

class DefaultPlatoon : public PlatoonNatives
{
protected:
    // One tick: the platoon, then its walkers.
    // Open ground with its movement regions, so that walkers find their way.
    void OpenGround()
    {
        // All 64 by 64 cells are written before the regions are rebuilt; regions built earlier
        // would not know the open ground.
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
                CellLayers().cellWord[CellIndex(x, y)] = kOpenCell;
        m_world->RebuildRegions(CInt4(0, 0, 64, 64), 0);
    }
    void Tick(CAIPlatoon* platoon, const std::vector<CMoveable*>& units)
    {
        // Rations are renewed before anyone moves, then the platoon steps ahead of its units, so
        // that commands it gives can be acted on in the same tick. The tick number goes up last,
        // and everyone in the round sees the same one.
        StepRouteRations();
        platoon->Step(0);
        for (CMoveable* unit : units)
            unit->Step(0);
        g_nGameTick = g_nGameTick + 1;
    }
    // Hands a new command to the object and returns its answer: 1 when the script keeps the
    // command, 0 when it does not. Values that are not places also travel in x.
    static int32_t Give(CActive* object, uint16_t number, uint8_t x = 0, uint8_t y = 0, CGeneric* target = nullptr)
    {
        auto* command = new CCommand(number);
        command->m_pos1 = CByte3(x, y, 0);
        command->SetTarget(target);
        const int32_t result = object->SetCommand(command, 0, 0, 0);
        // Drops only the reference made by new. A kept command lives on through the object's own
        // reference, which is why tests can read GetScriptCommand later.
        command->Release();
        return result;
    }
    // The cells come in the order of the units given, so they can be compared with a fixed list.
    static std::vector<CByte3> Cells(const std::vector<CMoveable*>& units)
    {
        std::vector<CByte3> cells;
        for (CMoveable* unit : units)
        {
            const CShort3& at = unit->GetPosition();
            cells.emplace_back(at.GetCellX(), at.GetCellY(), at.GetLevel());
        }
        return cells;
    }
    static int32_t Word(CAIPlatoon* platoon, int32_t index)
    {
        // Reads a variable of the built-in script, so the platoon must have a script instance.
        return unitscript::ReadWord(*platoon->GetScriptInstance(), index);
    }

    // Cell word of open ground: type 0, every side of level 0 open.
    static constexpr uint32_t kOpenCell = 0xF0;
};

TEST_F(DefaultPlatoon, ARecordedListOfTwoMovesAndAnUnknownCommandIsWalkedThroughToItsEnd)
{
    OpenGround();
    CAIPlatoon* platoon = MakePlatoon(m_red);
    // The members stand at offsets (0, 0), (1, 0) and (0, 1) from the first; the expected cells
    // below are each goal plus these.
    const std::vector<CMoveable*> units = {PlaceWalker(m_red, 20, 20), PlaceWalker(m_red, 21, 20),
                                           PlaceWalker(m_red, 20, 21)};
    for (CMoveable* unit : units)
        P(PAddUnit, {Handle(platoon), Handle(unit)});
    ASSERT_EQ(Word(platoon, platoonscript::WordFormation), 4);
    Give(platoon, 326);
    // Two moves, to (30, 22) and (24, 32). The differing y is what later tells which of them the
    // platoon is working on.
    Give(platoon, 9, 30, 22);
    Give(platoon, 9, 24, 32);
    Give(platoon, 122);
    Give(platoon, 327);
    Give(platoon, 328);

    // Each member goes to its own place around the first point; the second move is taken once all stand there.
    std::vector<CByte3> atSecond;
    bool done = false;
    // The limit only keeps a platoon that gets stuck from hanging the test; done is then still
    // false and the ASSERT below fails.
    for (int32_t tick = 0; tick < 6000 && !done; ++tick)
    {
        Tick(platoon, units);
        const CCommand* kept = platoon->GetScriptCommand();
        // Taken once, in the first tick that shows the second move as the kept command. The
        // walkers should still be in their places around the first goal at that moment.
        if (atSecond.empty() && kept != nullptr && kept->m_pos1.y == 32)
            atSecond = Cells(units);
        // Having no command is not enough, since that may also hold before the second move is
        // taken up; the second move must have been seen first.
        done = !atSecond.empty() && kept == nullptr && platoon->GetCurrentCommand() == nullptr;
    }
    ASSERT_TRUE(done);
    EXPECT_EQ(atSecond, (std::vector<CByte3>{CByte3(30, 22, 0), CByte3(31, 22, 0), CByte3(30, 23, 0)}));
    EXPECT_EQ(Cells(units), (std::vector<CByte3>{CByte3(24, 32, 0), CByte3(25, 32, 0), CByte3(24, 33, 0)}));
    EXPECT_EQ(platoon->GetMemberCount(), 3);
}

TEST_F(DefaultPlatoon, AKeptCommandEndsAfterItsLongestWaitWhileAMemberStillWalks)
{
    CAIPlatoon* platoon = MakePlatoon(m_red);
    CMoveable* unit = PlaceUnit("Soldier", m_red, 20, 20);
    P(PAddUnit, {Handle(platoon), Handle(unit)});
    ASSERT_EQ(Give(platoon, 7, 25, 25), 1);
    // The unit is marked as walking by hand and is never stepped, so the mark stays and the
    // platoon can finish only by running out of time.
    unit->m_dwMoveFlags |= CMoveable::MoveOnWay;
    // Makes MaxWait - 1 steps, after which the command must still be kept. The single step that
    // follows is number MaxWait and ends it.
    for (int32_t step = 1; step < platoonscript::MaxWait; ++step)
        platoon->Step(0);
    EXPECT_NE(platoon->GetScriptCommand(), nullptr);
    platoon->Step(0);
    EXPECT_EQ(platoon->GetScriptCommand(), nullptr);
    // Clears the mark set by hand, so that the unit is not taken down as if it were on its way.
    unit->m_dwMoveFlags &= ~CMoveable::MoveOnWay;
}

TEST_F(DefaultPlatoon, CommandsAddAndRemoveUnitsKeepValuesAndOrderTheMembers)
{
    CAIPlatoon* platoon = MakePlatoon(m_red);
    CMoveable* walker = PlaceWalker(m_red, 20, 20);
    CMoveable* foreign = PlaceWalker(m_blue, 30, 30);
    // The answer is 0 for a refused unit and for one that joins, so only the member count tells
    // the two apart.
    EXPECT_EQ(Give(platoon, 114, 0, 0, foreign), 0);
    EXPECT_EQ(platoon->GetMemberCount(), 0);
    EXPECT_EQ(Give(platoon, 114, 0, 0, walker), 0);
    EXPECT_EQ(walker->GetPlatoon(), platoon);
    EXPECT_EQ(platoon->GetScriptCommand(), nullptr) << "answered 0: not kept";

    // Each command number with the value sent in x and the script word that should hold it
    // afterwards.
    const struct
    {
        uint16_t number;
        uint8_t value;
        int32_t word;
    } values[] = {{127, 2, platoonscript::WordFormation},
                  {128, 7, platoonscript::WordValue128},
                  {129, 9, platoonscript::WordValue129}};
    for (const auto& v : values)
    {
        EXPECT_EQ(Give(platoon, v.number, v.value), 0) << v.number;
        EXPECT_EQ(Word(platoon, v.word), v.value) << v.number;
    }

    // Attack and point commands are kept; stop and unknown numbers are not.
    EXPECT_EQ(Give(platoon, 12, 0, 0, foreign), 1);
    ASSERT_NE(walker->GetScriptCommand(), nullptr);
    EXPECT_EQ(walker->GetScriptCommand()->m_nCom, 12);
    EXPECT_EQ(walker->GetScriptCommand()->GetTarget(), foreign);
    // The answer 0 means only that the platoon does not keep the command; the walker still
    // receives it and its attack is replaced.
    EXPECT_EQ(Give(platoon, 5), 0);
    EXPECT_EQ(walker->GetScriptCommand()->m_nCom, 5);
    // The platoon keeps 148, but its member is given 9 in its place.
    EXPECT_EQ(Give(platoon, 148, 25, 25), 1);
    EXPECT_EQ(walker->GetScriptCommand()->m_nCom, 9);
    EXPECT_EQ(Give(platoon, 150, 25, 25), 0);

    EXPECT_EQ(Give(platoon, 115, 0, 0, walker), 0);
    EXPECT_EQ(platoon->GetMemberCount(), 0);
    EXPECT_EQ(walker->GetPlatoon(), nullptr);
}

TEST_F(DefaultPlatoon, ItsWordsAreSavedWithTheInstance)
{
    CAIPlatoon* platoon = MakePlatoon(m_red);
    // 3 differs from the starting value 4, so a loaded instance that merely had its defaults would
    // be noticed.
    Give(platoon, 127, 3);
    Give(platoon, 129, 0xFE);
    // Both are filled in by the writing stream. The archive sits in a block of its own so that it
    // is closed before the bytes are read.
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        CObjectArchive archive(new CMemoryStream(&block, &size, CStream::ModeWrite));
        archive.SetClassFactory(&CClassRegistry::Program());
        ASSERT_EQ(CCompiledScript::SaveInstance(archive, platoon->GetScriptInstance()), 1);
    }
    // The instance is loaded for a second platoon, so its words can come only from the saved bytes
    // and not from the first platoon.
    CAIPlatoon* other = MakePlatoon(m_red);
    CScriptInstance* loaded = nullptr;
    {
        CObjectArchive archive(new CMemoryStream(&block, &size, CStream::ModeRead));
        archive.SetClassFactory(&CClassRegistry::Program());
        ASSERT_EQ(CCompiledScript::LoadInstance(archive, loaded, other), 1);
    }
    // The block belongs to the test, and it may go only after the reading archive has been closed.
    delete[] block;
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetModule()->GetFileId(), DefaultPlatoonScriptId());
    EXPECT_EQ(unitscript::ReadWord(*loaded, platoonscript::WordFormation), 3);
    // 0xFE was sent as a byte and comes back as a signed one: 254 - 256 = -2.
    EXPECT_EQ(unitscript::ReadWord(*loaded, platoonscript::WordValue129), -2);
    // The loaded instance was never attached to a platoon, so the test must destroy it.
    CScriptInstance::Destroy(loaded);
}

TEST_F(DefaultPlatoon, ACompiledModuleUnderTheBuiltInIdTakesItsPlace)
{
    EXPECT_EQ(DefaultPlatoonScriptId(), CAIPlatoon::DefaultScriptId);
    // The file has to be listed before the platoon is made, because the script is chosen when the
    // platoon starts.
    AddScriptFile("Scripts\\Units\\Platoon.kco", DefaultPlatoonScriptId(), 8);
    CAIPlatoon* platoon = MakePlatoon(m_red);
    CMoveable* walker = PlaceWalker(m_red, 20, 20);
    ASSERT_NE(platoon->GetScriptInstance(), nullptr);
    // A null GetNative shows that the module in use is the compiled one and not the built-in
    // behaviour.
    EXPECT_EQ(platoon->GetScriptInstance()->GetModule()->GetNative(), nullptr);
    // The compiled module has no command entries: nothing joins.
    Give(platoon, 114, 0, 0, walker);
    EXPECT_EQ(platoon->GetMemberCount(), 0);
}

TEST_F(DefaultPlatoon, APlatoonTakesAnotherScriptOnlyOfThePlatoonKind)
{
    CAIPlatoon* platoon = MakePlatoon(m_red);
    // Of the kinds tried only 8 is taken. n makes both the id and the file name differ, so no case
    // finds the file of another.
    const struct
    {
        uint8_t n;
        uint32_t kind;
        int32_t taken;
    } cases[] = {{1, 8, 1}, {2, 1, 0}, {3, 0, 0}, {4, 4, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.n);
        const uint8_t bytes[16] = {0x77, c.n};
        const CGuid id = CGuid::FromBytes(bytes);
        AddScriptFile("Scripts\\Units\\K" + std::to_string(c.n) + ".kco", id, c.kind);
        // The check is asked directly and then through SetScriptId, which uses it because SetUp
        // installed it; both must give the same answer.
        EXPECT_EQ(IsScriptFileOfObjectClass(platoon, id), c.taken);
        EXPECT_EQ(platoon->SetScriptId(id), c.taken);
    }
    const uint8_t unknown[16] = {0x77, 99};
    // No file carries this id, so there is no kind to compare and the answer is 0.
    EXPECT_EQ(IsScriptFileOfObjectClass(platoon, CGuid::FromBytes(unknown)), 0);
    // The built-in script is accepted although this test lists no file for it; without an object
    // to match against, the same id is refused.
    EXPECT_EQ(IsScriptFileOfObjectClass(platoon, DefaultPlatoonScriptId()), 1);
    EXPECT_EQ(IsScriptFileOfObjectClass(nullptr, DefaultPlatoonScriptId()), 0);
}

} // namespace
} // namespace platoonnativestest
