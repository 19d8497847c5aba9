// The unit natives of the game-object class: flag answers, magic kinds out of range, the search for a target to help
// another unit with, and distances and names of any game object.
#include "objects/ClassIds.h"
#include "objects/equipment/CWeapon.h"
#include "script/natives/GameObjectNativesB.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"
#include "tests/script/natives/GameObjectNativesFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gonbtest
{

namespace
{

// Positions of the rows in the game-object class.
constexpr int32_t kIsTowerUnit = 140;
constexpr int32_t kIsCamouflaged = 94;
constexpr int32_t kHasMagicKind = 254;
constexpr int32_t kHasUsableMagic = 255;
constexpr int32_t kFindTargetToAssist = 215;
constexpr int32_t kFindTargetToAssistNear = 216;
constexpr int32_t kGetCellDistanceTo = 41;
constexpr int32_t kGetDistanceTo = 42;
constexpr int32_t kGetDistance3DTo = 43;
constexpr int32_t kSetName = 56;
constexpr int32_t kGetObjectName = 57;
constexpr int32_t kIsPlayerPresent = 51;
constexpr int32_t kGetOwnWeaponDamage = 229;
constexpr int32_t kSayVoiceLine = 197;
constexpr int32_t kFindObjectsAroundPoint = 160;
constexpr int32_t kGetFoundCount = 164;
constexpr int32_t kSetLightsMode = 133;

} // namespace

TEST_F(UnitNativesGame, FlagQuestionsAnswerTheMaskedBit)
{
    CMoveable* unit = PlaceUnit("Soldier", m_red, 10, 10);
    const uint32_t self = Handle(unit);
    EXPECT_EQ(Call(kIsTowerUnit, {self}), 0u);
    EXPECT_EQ(Call(kIsCamouflaged, {self}), 0u);
    unit->m_dwMoveFlags |= CMoveable::MoveTowerUnit | CMoveable::MoveCamouflaged;
    EXPECT_EQ(Call(kIsTowerUnit, {self}), 0x20000u);
    EXPECT_EQ(Call(kIsCamouflaged, {self}), 0x100u);
    unit->m_dwMoveFlags &= ~(CMoveable::MoveTowerUnit | CMoveable::MoveCamouflaged);
    // A building is no unit: it answers 0 whatever its flags.
    EXPECT_EQ(Call(kIsTowerUnit, {Handle(PlaceObject("Keep", m_red, 20, 20))}), 0u);
}

TEST_F(UnitNativesGame, SmallArgumentsOutOfRangeAnswerZero)
{
    CMoveable* unit = PlaceUnit("Soldier", m_red, 10, 10);
    CGeneric* shield = CreateObjectOfType(FindRecordByName("Shield"));
    ASSERT_NE(shield, nullptr);
    unit->AddEquipment(shield, 0);
    shield->Release();
    const uint32_t self = Handle(unit);
    ASSERT_NE(unit->GetMagicMask() & 0x2u, 0u);
    // Kind 1 is carried; kinds that would alias it as a shift count (33, -31) are out of range.
    struct Case
    {
        int32_t kind;
        uint32_t answer;
    };
    for (const Case& c : {Case{1, 1}, Case{0, 0}, Case{33, 0}, Case{-31, 0}, Case{32, 0}, Case{INT32_MIN + 1, 0}})
    {
        EXPECT_EQ(Call(kHasMagicKind, {self, static_cast<uint32_t>(c.kind)}), c.answer) << c.kind;
        if (c.answer == 0)
        {
            EXPECT_EQ(Call(kHasUsableMagic, {self, static_cast<uint32_t>(c.kind)}), 0u) << c.kind;
        }
    }
    // Damage kinds 0 to 4 only; voice lines 0 to 29 only (nothing happens for the others).
    EXPECT_EQ(Call(kGetOwnWeaponDamage, {self, 5}), 0u);
    EXPECT_EQ(Call(kGetOwnWeaponDamage, {self, static_cast<uint32_t>(-1)}), 0u);
    Call(kSayVoiceLine, {self, 30});
    Call(kSayVoiceLine, {self, static_cast<uint32_t>(-1)});
}

// The lights mode lives in the working flag: 0 also puts out every light switch of the unit and what it carries, 1
// turns nothing back on, other modes change nothing; a building is no unit.
TEST_F(UnitNativesGame, LightsModeZeroSwitchesTheLightsOfTheUnitAndItsEquipmentOff)
{
    CMoveable* unit = PlaceUnit("Soldier", m_red, 10, 10);
    CGeneric* shield = CreateObjectOfType(FindRecordByName("Shield"));
    ASSERT_NE(shield, nullptr);
    unit->AddEquipment(shield, 0);
    shield->Release();
    const uint32_t self = Handle(unit);
    unit->SetEffectSwitches(0xFF);
    shield->SetEffectSwitches(0xF0);
    struct Case
    {
        int32_t mode;
        int32_t working;
        uint8_t unitSwitches;
        uint8_t itemSwitches;
    };
    const Case cases[] = {{2, 1, 0xFF, 0xF0}, {-1, 1, 0xFF, 0xF0}, {0, 0, 0, 0}, {1, 1, 0, 0}, {7, 1, 0, 0}};
    for (const Case& c : cases)
    {
        Call(kSetLightsMode, {self, static_cast<uint32_t>(c.mode)});
        EXPECT_EQ(unit->IsWorking(), c.working) << c.mode;
        EXPECT_EQ(unit->GetEffectSwitches(), c.unitSwitches) << c.mode;
        EXPECT_EQ(shield->GetEffectSwitches(), c.itemSwitches) << c.mode;
    }
    auto* keep = dynamic_cast<CActive*>(PlaceObject("Keep", m_red, 20, 20));
    ASSERT_NE(keep, nullptr);
    keep->SetEffectSwitches(0xFF);
    Call(kSetLightsMode, {Handle(keep), 0});
    EXPECT_EQ(keep->IsWorking(), 1);
    EXPECT_EQ(keep->GetEffectSwitches(), 0xFF);
}

TEST_F(UnitNativesGame, ASearchAroundAPointTheWorldLacksFindsNothing)
{
    CMoveable* unit = PlaceUnit("Soldier", m_red, 10, 10);
    PlaceUnit("Soldier", m_blue, 12, 10);
    const uint32_t self = Handle(unit);
    // Every side, units and buildings, within 8 cells.
    const auto around = [self](int32_t x, int32_t y, int32_t level)
    {
        Call(kFindObjectsAroundPoint,
             {self, 0x1F, 0xF, static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(level), 8});
        return Call(kGetFoundCount, {self});
    };
    struct Point
    {
        int32_t x, y, level;
    };
    // Each search after one that found the enemy: a point off the map or on a missing level empties the list.
    for (const Point& p : {Point{-1, 10, 0}, Point{10, 256, 0}, Point{10, 10, 2}, Point{10, 10, -1}, Point{10, 10, 7}})
    {
        ASSERT_EQ(around(10, 10, 0), 1u);
        EXPECT_EQ(around(p.x, p.y, p.level), 0u) << p.x << "," << p.y << "," << p.level;
    }
}

// The helper fights an enemy; the asker joins unless the helper kills it in fewer than three more hits.
TEST_F(UnitNativesGame, FindTargetToAssistLeavesAnEnemyToTheAllyAboutToKillIt)
{
    CMoveable* asker = PlaceUnit("Archer", m_red, 10, 10);
    CMoveable* helper = PlaceUnit("Soldier", m_red, 12, 10);
    CMoveable* enemy = PlaceUnit("Soldier", m_blue, 14, 10);
    SetBusyWith(helper, enemy);
    const int32_t hit = helper->AttackScoreAgainst(enemy, 1);
    ASSERT_GT(hit, 0);
    struct Case
    {
        int32_t hitsLeft; // the enemy's hit points in the helper's hits
        bool joins;
    };
    for (const Case& c : {Case{1, false}, Case{2, false}, Case{3, true}, Case{6, true}})
    {
        enemy->SetHitPoints(static_cast<uint16_t>(std::min(hit * c.hitsLeft, 65535)));
        const uint32_t found = Call(kFindTargetToAssist, {Handle(asker), 0, 0, 0, 20});
        EXPECT_EQ(found, c.joins ? Handle(enemy) : 0u) << c.hitsLeft;
    }
    // Same type only: the helper is a soldier, the asker an archer.
    enemy->SetHitPoints(static_cast<uint16_t>(std::min(hit * 6, 65535)));
    EXPECT_EQ(Call(kFindTargetToAssist, {Handle(asker), 1, 0, 0, 20}), 0u);
    // A helper farther than the radius is not asked; a point limit keeps targets near the point.
    EXPECT_EQ(Call(kFindTargetToAssist, {Handle(asker), 0, 0, 0, 1}), 0u);
    EXPECT_EQ(Call(kFindTargetToAssistNear, {Handle(asker), 0, 0, 0, 20, 14, 11, 0, 1}), Handle(enemy));
    EXPECT_EQ(Call(kFindTargetToAssistNear, {Handle(asker), 0, 0, 0, 20, 40, 40, 0, 3}), 0u);
    // An ally is never a target; a unit without weapon helps nobody.
    SetBusyWith(helper, asker);
    EXPECT_EQ(Call(kFindTargetToAssist, {Handle(asker), 0, 0, 0, 20}), 0u);
    SetBusyWith(helper, enemy);
    CMoveable* unarmed = PlaceUnit("Archer", m_red, 10, 12, false);
    EXPECT_EQ(Call(kFindTargetToAssist, {Handle(unarmed), 0, 0, 0, 20}), 0u);
}

TEST_F(UnitNativesGame, DistancesAreOctileEstimates)
{
    using gameobjectnatives::GetCellDistanceBetween;
    using gameobjectnatives::Octile3;
    EXPECT_EQ(GetCellDistanceBetween(0, 0, 3, 4), 5);
    EXPECT_EQ(GetCellDistanceBetween(0, 0, 4, 4), 6);
    EXPECT_EQ(GetCellDistanceBetween(4, 4, 0, 0), 6);
    EXPECT_EQ(Octile3(10, 10, 10), 17);
    EXPECT_EQ(Octile3(-10, 10, -10), 17);
    EXPECT_EQ(Octile3(0, 0, 8), 8);
    EXPECT_EQ(GetCellDistanceBetween(INT32_MIN, 0, INT32_MAX, 0), INT32_MAX);

    CMoveable* unit = PlaceUnit("Soldier", m_red, 10, 10);
    const uint32_t self = Handle(unit);
    EXPECT_EQ(Call(kGetCellDistanceTo, {self, 13, 14}), 5u);
    // From the unit's position (the centre of its cell) to the centre of (13, 14): 3 and 4 cells of 256.
    EXPECT_EQ(Call(kGetDistanceTo, {self, 13, 14}), static_cast<uint32_t>(4 * 256 + 3 * 128));
    // A point outside the world has no ground: the plain distance.
    const uint32_t outside = static_cast<uint32_t>(-5);
    EXPECT_EQ(Call(kGetDistance3DTo, {self, outside, 10}), Call(kGetDistanceTo, {self, outside, 10}));
    EXPECT_EQ(Call(kGetDistance3DTo, {self, 300, 10}), Call(kGetDistanceTo, {self, 300, 10}));
    EXPECT_EQ(Call(kGetCellDistanceTo, {0, 13, 14}), 0u);
}

TEST_F(UnitNativesGame, ANullNameLeavesTheEmptyName)
{
    CMoveable* unit = PlaceUnit("Soldier", m_red, 10, 10);
    unit->SetName(CWStr(u"Bertram"));
    Call(kSetName, {Handle(unit), 0});
    EXPECT_EQ(unit->GetName().GetLength(), 0);
}

TEST_F(UnitNativesGame, TheNameGoesBackAsANarrowTextInTheScriptsMemory)
{
    CGuestMemory memory(0x01000000);
    const auto nameOf = [&memory](uint32_t handle)
    {
        std::vector<uint32_t> arguments{handle};
        return CNativeTable::Instance().Call({gonb::IndexOf(kGetObjectName), arguments.data(), 1, &memory});
    };
    CMoveable* unit = PlaceUnit("Soldier", m_red, 10, 10);
    const uint32_t first = nameOf(Handle(unit));
    ASSERT_NE(first, 0u);
    EXPECT_EQ(std::string(memory.ReadNarrow(first)->c_str()), "");
    // A character the code page lacks reads "-"; each answer reuses the native's one buffer.
    unit->SetName(CWStr(u"B\u00e9rtram \u4e00"));
    const uint32_t second = nameOf(Handle(unit));
    EXPECT_EQ(second, first);
    EXPECT_EQ(std::string(memory.ReadNarrow(second)->c_str()), "B\xe9rtram -");
    // Longer names are cut at the buffer, never written past it.
    unit->SetName(CWStr(std::u16string(400, u'x').c_str()));
    EXPECT_EQ(std::string(memory.ReadNarrow(nameOf(Handle(unit)))->c_str()).size(), 260u);
    // Null, a building's handle (no scripted object) and a call without memory answer 0.
    EXPECT_EQ(nameOf(0), 0u);
    EXPECT_EQ(nameOf(Handle(PlaceObject("Keep", m_red, 20, 20))), 0u);
    EXPECT_EQ(Call(kGetObjectName, {Handle(unit)}), 0u);
}

TEST_F(UnitNativesGame, PlayerSlotsInUse)
{
    for (int32_t index : {0, 1})
        EXPECT_EQ(Call(kIsPlayerPresent, {static_cast<uint32_t>(index)}), 1u) << index;
    for (int32_t index : {2, 15, 16, -1})
        EXPECT_EQ(Call(kIsPlayerPresent, {static_cast<uint32_t>(index)}), 0u) << index;
}

} // namespace gonbtest

namespace gonbtest
{

namespace
{

constexpr int32_t kIsTypeBelow = 131;
constexpr int32_t kIsTypeAbove = 132;
constexpr int32_t kGetHomeObject = 200;

} // namespace

// A type ranks by its price, or by its production time when it is free; anything but two units compares as neither.
TEST_F(UnitNativesGame, UnitTypesRankByPriceThenProductionTime)
{
    const uint32_t pikeman = Handle(PlaceUnit("Pikeman", m_red, 10, 10, false)); // free: ranks 40
    const uint32_t knight = Handle(PlaceUnit("Knight", m_blue, 12, 10, false));  // 120
    const uint32_t soldier = Handle(PlaceUnit("Soldier", m_red, 14, 10, false)); // neither: 0
    const uint32_t archer = Handle(PlaceUnit("Archer", m_red, 16, 10, false));
    const uint32_t keep = Handle(PlaceObject("Keep", m_red, 20, 20));
    struct Case
    {
        uint32_t self, other, below, above;
    };
    const Case cases[] = {
        {pikeman, knight, 1, 0}, {knight, pikeman, 0, 1}, {soldier, pikeman, 1, 0}, {soldier, archer, 0, 0},
        {knight, keep, 0, 0},    {keep, knight, 0, 0},    {0, knight, 0, 0},        {knight, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Call(kIsTypeBelow, {c.self, c.other}), c.below) << c.self << " below " << c.other;
        EXPECT_EQ(Call(kIsTypeAbove, {c.self, c.other}), c.above) << c.self << " above " << c.other;
    }
}

// A unit's home is its own side's building of the type that makes it, the nearest one.
TEST_F(UnitNativesGame, TheHomeIsTheSidesNearestBuildingThatMakesTheType)
{
    CMoveable* knight = PlaceUnit("Knight", m_red, 10, 10, false);
    const uint32_t self = Handle(knight);
    EXPECT_EQ(Call(kGetHomeObject, {self}), 0u) << "no keep yet";
    auto build = [](CPlayer* owner, CMapObject* building)
    {
        owner->OnBuildingCreated(building, 0, 1);
        return building;
    };
    build(m_blue, PlaceObject("Keep", m_blue, 11, 11)); // nearest, but the enemy's
    CMapObject* far = build(m_red, PlaceObject("Keep", m_red, 30, 30));
    EXPECT_EQ(Call(kGetHomeObject, {self}), Handle(far));
    CMapObject* near = build(m_red, PlaceObject("Keep", m_red, 16, 10));
    EXPECT_EQ(Call(kGetHomeObject, {self}), Handle(near));
    // A type no building makes, a building and no object have no home.
    EXPECT_EQ(Call(kGetHomeObject, {Handle(PlaceUnit("Pikeman", m_red, 12, 12, false))}), 0u);
    EXPECT_EQ(Call(kGetHomeObject, {Handle(far)}), 0u);
    EXPECT_EQ(Call(kGetHomeObject, {0}), 0u);
}

} // namespace gonbtest
