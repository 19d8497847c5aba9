// The game-object natives of object state, movement, cells and terrain, directions and the searches with result
// registers, called through the native table as compiled scripts call them; and the clearing of the shared search
// results when a game starts or loads.
#include "script/natives/GameObjectNatives.h"

#include "app/state/SharedSearchResults.h"
#include "core/MathTables.h"
#include "objects/CActive.h"
#include "objects/active/CFoundObjectList.h"
#include "objects/harvest/CHarvester.h"
#include "objects/passive/C1040211.h"
#include "objects/placement/CBuildWorker.h"
#include "objects/units/CBuilder.h"
#include "objects/units/CMoveable.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/ScriptReports.h"
#include "tests/objects/UnitFixture.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace
{

// "Walker" walks on every terrain class; "Glider" flies (movement kind 3); "Well" is a regeneration area whose
// area is the 3 x 3 cells around it.
constexpr const char* kNativeTypes = R"(
category type 5
record "Walker" size 135 @0 0x300111 @1 "NatMesh" @23 100 @99 4 4 4 4 4 4 @109 "NatAnim"
record "Scout" size 135 @0 0x300111 @1 "NatMesh" @23 100 @60 3 @99 4 4 4 4 4 4 @109 "NatAnim"
record "Glider" size 135 @0 0x300111 @1 "NatMesh" @23 100 @31 3 @99 4 4 4 4 4 4 @109 "NatAnim"
record "NatAnim" size 63 @19 1 @20 1
record "Well" size 61 @0 0x1040211 @1 "NatWell" @23 10 @33 9
)";

// Indexes of the natives these tests call (the native of the game-object class at position p has index 332 - p).
enum : int32_t
{
    kIsAlive = 220,
    kIsPlaced = 219,
    kGetHitPoints = 218,
    kGetResistance = 214,
    kGetHPValue = 213,
    kGetLocationX = 212,
    kGetAlpha = 209,
    kSetFlag40Direct = 142,
    kHasMovingOrder = 240,
    kGetFrontCellX = 177,
    kGetFrontCellY = 176,
    kCanEnterCell = 198,
    kIsCellKindAllowed = 197,
    kIsCellKindUsable = 196,
    kIsCellKindUsableFree = 195,
    kIsCellKind5 = 194,
    kIsCellLayerBitA = 148,
    kIsCellLayerBitB = 147,
    kIsCellLayerBitBAround = 146,
    kFindStandingCellNear = 152,
    kGetStandingCellX = 151,
    kGetStandingCellY = 150,
    kGetAngleToPoint = 179,
    kGetRelativeAngleToPoint = 178,
    kIsCellReachable = 122,
    kFindWeatherAreaEdge = 130,
    kGetWeatherAreaEdgeX = 129,
    kGetWeatherAreaEdgeY = 128,
    kGetWeatherAreaEdgeLevel = 127,
    kFindCellNextToObject = 97,
    kFindCellNextToPoint = 96,
    kFindAttackCellNextTo = 35,
    kGetAttackCellX = 34,
    kGetAttackCellY = 33,
    kGetNextToCellX = 95,
    kGetNextToCellY = 94,
    kGetNextToCellLevel = 93,
    kCountUnitsAroundPoint = 66,
    kFindEnemyInRange = 131,
    kGetFriendlyUnitCount = 65,
    kGetHostileUnitCount = 64,
};

// A unit that counts the questions about its resistance.
class ResistanceProbe : public CMoveable
{
public:
    int32_t GetResistance(int32_t kind) override
    {
        ++asked;
        return 40 + kind;
    }
    int32_t asked = 0;
};

// A unit whose pending order a test sets.
class OrderProbe : public CMoveable
{
public:
    ScriptOrder& PendingOrder() { return m_order; }
};

} // namespace

class GameObjectNatives : public UnitFixture
{
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        CMeshInfo well = Mesh("NatWell", {1, 1, 1, 1});
        for (uint32_t& word : well.m_footprints)
            word = 0x8000;
        m_meshes.Register(well);
        SetUpUnits("NatMesh", 4, kNativeTypes);
        InitMathTables();
        OpenGround();
        BindScriptNatives();
        ClearSharedSearchResults();
    }
    void TearDown() override
    {
        for (CGeneric* object : m_made)
        {
            object->UnregisterNet(0);
            object->Release();
        }
        m_made.clear();
        ClearSharedSearchResults();
        UnitFixture::TearDown();
    }

    // Calls the native at the index with the object's handle first.
    static uint32_t Call(int32_t index, CGeneric* object, std::vector<int32_t> arguments = {})
    {
        return CallHandle(index, object != nullptr ? CScriptHandles::Global().HandleOf(object) : 0,
                          std::move(arguments));
    }
    static uint32_t CallHandle(int32_t index, uint32_t handle, std::vector<int32_t> arguments)
    {
        const CNativeEntry* entry = CNativeTable::Instance().Get(index);
        EXPECT_NE(entry, nullptr);
        if (entry == nullptr)
            return 0;
        EXPECT_EQ(entry->className, "ScriptGameObject") << index;
        EXPECT_NE(entry->thunk, nullptr) << entry->Describe();
        std::vector<uint32_t> words{handle};
        for (int32_t argument : arguments)
            words.push_back(static_cast<uint32_t>(argument));
        return CNativeTable::Instance().Call({index, words.data(), static_cast<int32_t>(words.size()), nullptr});
    }
    static int32_t Signed(uint32_t answer) { return static_cast<int32_t>(answer); }

    CMoveable* PlacedUnit(const char* type, int32_t x, int32_t y, int32_t level = 0)
    {
        CMoveable* unit = MakeUnit(type);
        if (unit != nullptr)
        {
            EXPECT_EQ(unit->CreatePos(x, y, level, 0, 0, 1), 1) << type;
        }
        return unit;
    }
    C1040211* PlacedWell(int32_t x, int32_t y)
    {
        auto* well = new C1040211();
        EXPECT_EQ(well->InitFromType(FindRecordByName("Well")), 1);
        EXPECT_EQ(well->CreatePos(x, y, 0, 0, 0, 1), 1);
        m_made.push_back(well);
        return well;
    }
    static void SetCellType(int32_t x, int32_t y, uint32_t type)
    {
        uint32_t& word = CellLayers().cellWord[CellIndex(x, y)];
        word = (word & ~CCellLayers::CellTypeMask) | type;
    }

    std::vector<CGeneric*> m_made;
};

TEST_F(GameObjectNatives, ObjectStateAnswersMaskedFlagsAndWidenedValues)
{
    CMoveable* unit = PlacedUnit("Walker", 10, 12);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(Call(kIsAlive, unit), 2u);
    EXPECT_EQ(Call(kIsPlaced, unit), 4u);
    unit->Heal(0xFFFF);
    EXPECT_EQ(Call(kGetHitPoints, unit), unit->GetHitPoints());
    EXPECT_EQ(Call(kGetHPValue, unit), 0u); // not damaged
    // Above 32767 the hit points are widened without sign.
    unit->SetMaxHitPoints(40000);
    EXPECT_EQ(Call(kGetHPValue, unit), 1u);
    unit->Heal(0xFFFF);
    EXPECT_EQ(Call(kGetHitPoints, unit), 40000u);
    EXPECT_EQ(Call(kGetLocationX, unit), 10u);
    // Flag 13 (0x2000) of the object flags, set and cleared.
    Call(kSetFlag40Direct, unit, {1});
    EXPECT_EQ(unit->GetFlags() & 0x2000u, 0x2000u);
    Call(kSetFlag40Direct, unit, {0});
    EXPECT_EQ(unit->GetFlags() & 0x2000u, 0u);
    // One cell ahead along the facing: north (0) is decreasing y, east (64) increasing x.
    struct Ahead
    {
        uint8_t facing;
        uint32_t x, y;
    };
    for (const Ahead& a : {Ahead{0, 10, 11}, Ahead{64, 11, 12}, Ahead{128, 10, 13}, Ahead{192, 9, 12}})
    {
        unit->SetPosition(unit->GetPosition(), CByte3(a.facing, 0, 0), 0);
        EXPECT_EQ(Call(kGetAlpha, unit), a.facing);
        EXPECT_EQ(Call(kGetFrontCellX, unit), a.x) << int{a.facing};
        EXPECT_EQ(Call(kGetFrontCellY, unit), a.y) << int{a.facing};
    }
}

TEST_F(GameObjectNatives, ResistanceIsAskedForDamageKindsZeroToFourOnly)
{
    auto* probe = new ResistanceProbe();
    ASSERT_EQ(probe->InitFromType(FindRecordByName("Walker")), 1);
    m_made.push_back(probe);
    struct Case
    {
        int32_t kind;
        uint32_t answer;
        int32_t asked;
    };
    for (const Case& c : {Case{0, 40, 1}, Case{4, 44, 1}, Case{5, 0, 0}, Case{-1, 0, 0}, Case{INT_MAX, 0, 0}})
    {
        probe->asked = 0;
        EXPECT_EQ(Call(kGetResistance, probe, {c.kind}), c.answer) << c.kind;
        EXPECT_EQ(probe->asked, c.asked) << c.kind;
    }
}

TEST_F(GameObjectNatives, AMoveToStartIsAPendingMoveOrAStateOfMoving)
{
    auto* unit = new OrderProbe();
    ASSERT_EQ(unit->InitFromType(FindRecordByName("Walker")), 1);
    unit->SetPlayer(m_player);
    ASSERT_EQ(unit->CreatePos(20, 20, 0, 0, 0, 1), 1);
    m_made.push_back(unit);
    EXPECT_EQ(Call(kHasMovingOrder, unit), 0u);
    unit->m_dwMoveFlags |= CMoveable::MoveOnWay; // walking without a pending move
    EXPECT_EQ(Call(kHasMovingOrder, unit), 0u);
    unit->m_dwMoveFlags &= ~CMoveable::MoveOnWay;
    for (int32_t state : {CMoveable::StateMove, CMoveable::StateTurning})
    {
        unit->SetStateQuiet(state);
        EXPECT_EQ(Call(kHasMovingOrder, unit), 1u) << state;
    }
    unit->SetStateQuiet(0);
    // Pending orders: the moves (2 to 14 and 36) count even while the unit walks.
    unit->m_dwMoveFlags |= CMoveable::MoveOnWay;
    struct Order
    {
        int32_t kind;
        uint32_t answer;
    };
    for (const Order& o : {Order{2, 1}, Order{14, 1}, Order{36, 1}, Order{1, 0}, Order{15, 0}, Order{35, 0}})
    {
        unit->PendingOrder().nKind = static_cast<uint16_t>(o.kind);
        EXPECT_EQ(Call(kHasMovingOrder, unit), o.answer) << o.kind;
    }
    unit->PendingOrder().nKind = 0;
    unit->m_dwMoveFlags &= ~CMoveable::MoveOnWay;
}

TEST_F(GameObjectNatives, AFlyerReachesEveryGroundPointAndNoPointAboveIt)
{
    // A wall of rock (cell type 11) across the map at column 40 parts the ground in two.
    for (int32_t y = 0; y < 64; ++y)
        CellLayers().cellWord[CellIndex(40, y)] = 11;
    RebuildRegions();
    CMoveable* walker = PlacedUnit("Walker", 20, 20);
    CMoveable* flyer = PlacedUnit("Glider", 22, 20);
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(flyer, nullptr);
    struct Case
    {
        CMoveable* unit;
        int32_t x, y, level;
        uint32_t reachable;
    };
    const Case cases[] = {
        {walker, 30, 20, 0, 1}, {walker, 50, 20, 0, 0}, {flyer, 50, 20, 0, 1},  {flyer, 30, 20, 1, 0},
        {flyer, 50, 20, 1, 0},  {flyer, -1, 20, 0, 0},  {walker, 70, 20, 0, 0}, {walker, 30, 20, 7, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(kIsCellReachable, c.unit, {c.x, c.y, c.level}), c.reachable)
            << (c.unit == flyer ? "flyer " : "walker ") << c.x << "," << c.y << " level " << c.level;
}

TEST_F(GameObjectNatives, TheCellNextToAPointIsTheLeastOccupiedThenTheNearest)
{
    CMoveable* walker = PlacedUnit("Walker", 20, 20);
    CMoveable* other = PlacedUnit("Walker", 21, 24); // a unit stands on one neighbour of (22, 24)
    CMoveable* flyer = PlacedUnit("Glider", 10, 10);
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(flyer, nullptr);
    SetCellType(22, 23, 8); // water north of the point
    struct Case
    {
        CMoveable* unit;
        int32_t x, y, level;
        uint32_t found;
        int32_t rx, ry, rlevel;
    };
    const Case cases[] = {
        // Nearest free neighbour of (22, 24) for the walker at (20, 20): (21, 23); the water cell (22, 23) and the
        // occupied (21, 24) lose.
        {walker, 22, 24, 0, 1, 21, 23, 0},
        // A flyer finds no cell and leaves the point itself.
        {flyer, 22, 24, 0, 0, 22, 24, 0},
        // Outside the world or on a level it lacks: nothing, the point kept.
        {walker, -5, 3, 0, 0, -5, 3, 0},
        {walker, 200, 3, 0, 0, 200, 3, 0},
        {walker, 5, 5, 7, 0, 5, 5, 7},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Call(kFindCellNextToPoint, c.unit, {c.x, c.y, c.level}), c.found) << c.x << "," << c.y;
        EXPECT_EQ(Signed(Call(kGetNextToCellX, walker)), c.rx) << c.x << "," << c.y;
        EXPECT_EQ(Signed(Call(kGetNextToCellY, walker)), c.ry) << c.x << "," << c.y;
        EXPECT_EQ(Signed(Call(kGetNextToCellLevel, walker)), c.rlevel) << c.x << "," << c.y;
    }
}

TEST_F(GameObjectNatives, TheAttackCellNextToAUnitIsTheNearestFreeCellAroundIt)
{
    CMoveable* attacker = PlacedUnit("Walker", 20, 20);
    CMoveable* target = PlacedUnit("Walker", 25, 20);
    CMoveable* blocker = PlacedUnit("Walker", 24, 20);
    ASSERT_NE(attacker, nullptr);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(blocker, nullptr);
    // (24, 20) is taken: of the free cells around (25, 20) the two at the same distance from (20, 20) tie, and the
    // first in row order stays.
    EXPECT_EQ(Call(kFindAttackCellNextTo, attacker, {static_cast<int32_t>(CScriptHandles::Global().HandleOf(target))}),
              1u);
    EXPECT_EQ(Call(kGetAttackCellX, attacker), 24u);
    EXPECT_EQ(Call(kGetAttackCellY, attacker), 19u);
    EXPECT_EQ(Call(kGetNextToCellY, attacker), 19u);
    // Without an object: nothing, and the attacker's own cell.
    EXPECT_EQ(Call(kFindAttackCellNextTo, attacker, {0}), 0u);
    EXPECT_EQ(Call(kGetAttackCellX, attacker), 20u);
    EXPECT_EQ(Call(kGetAttackCellY, attacker), 20u);
    // The plain search leaves the unit's own cell in R5 when it finds nothing.
    EXPECT_EQ(Call(kFindCellNextToObject, attacker, {0}), 0u);
    EXPECT_EQ(Call(kGetNextToCellX, attacker), 20u);
}

TEST_F(GameObjectNatives, TheEnemyInViewIsSeenAliveOnTheLevelAndArmedWhenAsked)
{
    CMoveable* scout = PlacedUnit("Scout", 20, 20);
    ASSERT_NE(scout, nullptr);
    ASSERT_GT(scout->GetViewRange(), 1);
    CPlayer* enemyPlayer = AddPlayer(1, CGamePlayer::ControlHuman, 0);
    auto* enemy = dynamic_cast<CMoveable*>(CreateGameObject(FindRecordByName("Walker"), enemyPlayer, 1, 0));
    ASSERT_NE(enemy, nullptr);
    m_units.push_back(enemy);
    ASSERT_EQ(enemy->CreatePos(26, 20, 0, 0, 0, 1), 1);
    PlacedUnit("Walker", 21, 20)->AddSeenMask(0xFFFF); // an own unit, nearer, is never the answer
    const uint32_t enemyHandle = CScriptHandles::Global().HandleOf(enemy);
    EXPECT_EQ(Call(kFindEnemyInRange, scout, {0}), 0u); // not seen by the scout's player
    enemy->AddSeenMask(m_player->GetIff());
    EXPECT_EQ(Call(kFindEnemyInRange, scout, {0}), enemyHandle);
    EXPECT_EQ(Call(kFindEnemyInRange, scout, {1}), 0u); // it has no weapon of its own
}

TEST_F(GameObjectNatives, TheRegenerationAreaSearchLooksAtMostEightRingsAway)
{
    CMoveable* unit = PlacedUnit("Walker", 20, 20);
    ASSERT_NE(unit, nullptr);
    struct Case
    {
        int32_t wellX; // the well's area reaches from wellX - 1
        int32_t radius;
        uint32_t found;
        int32_t rx, ry;
    };
    // R3 keeps the previous values when nothing is found: (7, 7) stands for them.
    const Case cases[] = {
        {29, 20, 1, 28, 19}, // ring 8: the first area cell of the right column
        {30, 20, 0, 7, 7},   // ring 9 is never looked at, whatever the radius
        {29, 7, 0, 7, 7},    // the radius cuts before
        {21, 0, 1, 20, 20},  // the unit stands in the area: its own cell
    };
    for (const Case& c : cases)
    {
        C1040211* well = PlacedWell(c.wellX, 20);
        SUnitSearchRegisters& registers = UnitSearchRegisters();
        registers.regeneration = {7, 7, 0};
        EXPECT_EQ(Call(kFindStandingCellNear, unit, {c.radius}), c.found) << c.wellX << " radius " << c.radius;
        EXPECT_EQ(Signed(Call(kGetStandingCellX, unit)), c.rx) << c.wellX;
        EXPECT_EQ(Signed(Call(kGetStandingCellY, unit)), c.ry) << c.wellX;
        well->UnregisterNet(0);
        m_made.pop_back();
        well->Release();
    }
}

TEST_F(GameObjectNatives, TheFreePlaceSearchLeavesTheThirdRegisterZero)
{
    CMoveable* ground = PlacedUnit("Walker", 12, 14);
    ASSERT_NE(ground, nullptr);
    UnitSearchRegisters().freePlace = {1, 2, 3};
    // Nothing threatens: 0 and the unit's own cell; the third register reads 0 whatever it held.
    EXPECT_EQ(Call(kFindWeatherAreaEdge, ground, {0, 1}), 0u);
    EXPECT_EQ(Call(kGetWeatherAreaEdgeX, ground), 12u);
    EXPECT_EQ(Call(kGetWeatherAreaEdgeY, ground), 14u);
    EXPECT_EQ(Call(kGetWeatherAreaEdgeLevel, ground), 0u);
    UnitSearchRegisters().freePlace.level = 5;
    EXPECT_EQ(Call(kGetWeatherAreaEdgeLevel, ground), 0u);
}

TEST_F(GameObjectNatives, PointsOutsideTheWorldReadNoCellLayer)
{
    CMoveable* unit = PlacedUnit("Walker", 20, 20);
    ASSERT_NE(unit, nullptr);
    // Every flag of the cell (20, 21) set, so that only the place of the point decides.
    CellLayers().flags[CellIndex(20, 21)] = 0xFF;
    struct Point
    {
        int32_t x, y, level;
    };
    const Point outside[] = {{-1, 5, 0},     {5, -1, 0},     {64, 5, 0},         {5, 64, 0},
                             {20, 21, 8},    {20, 21, -1},   {INT_MIN, 5, 0},    {5, INT_MAX, 0},
                             {100000, 5, 0}, {20, 21, 1000}, {-70000, -70000, 0}};
    const int32_t natives[] = {
        kCanEnterCell,         kIsCellKindAllowed, kIsCellKindUsable,        kIsCellKindUsableFree,
        kIsCellKind5,          kIsCellLayerBitA,   kIsCellLayerBitB,         kIsCellLayerBitBAround,
        kIsCellReachable,      kGetAngleToPoint,   kGetRelativeAngleToPoint, kFindCellNextToPoint,
        kCountUnitsAroundPoint};
    for (const Point& p : outside)
    {
        for (int32_t index : natives)
        {
            const std::vector<int32_t> arguments = index == kCountUnitsAroundPoint
                                                       ? std::vector<int32_t>{p.x, p.y, p.level, 8}
                                                       : std::vector<int32_t>{p.x, p.y, p.level};
            EXPECT_EQ(Call(index, unit, arguments), 0u) << index << " at " << p.x << "," << p.y << "," << p.level;
        }
    }
    // The same cell inside answers its flags.
    EXPECT_EQ(Call(kIsCellLayerBitA, unit, {20, 21, 0}), 0x40u);
    EXPECT_EQ(Call(kIsCellLayerBitB, unit, {20, 21, 1}), 0x20u);
    EXPECT_EQ(Call(kCountUnitsAroundPoint, unit, {-1, 5, 0, 8}), 0u);
    EXPECT_EQ(Call(kGetFriendlyUnitCount, unit), 0u);
    EXPECT_EQ(Call(kGetHostileUnitCount, unit), 0u);
}

TEST_F(GameObjectNatives, ANullStaleOrForeignObjectAnswersZeroAndLeavesTheRegisters)
{
    CMoveable* unit = PlacedUnit("Walker", 20, 20);
    ASSERT_NE(unit, nullptr);
    uint32_t stale = 0;
    {
        CMoveable* gone = MakeUnit("Walker");
        ASSERT_NE(gone, nullptr);
        stale = CScriptHandles::Global().HandleOf(gone);
        m_units.pop_back();
        gone->Release();
    }
    C1040211* well = PlacedWell(40, 40); // an object that is no unit
    const uint32_t foreign = CScriptHandles::Global().HandleOf(well);
    SUnitSearchRegisters& registers = UnitSearchRegisters();
    registers.nextTo = {3, 4, 0};
    registers.regeneration = {5, 6, 0};
    const int32_t unitOnly[] = {kHasMovingOrder,      kCanEnterCell,    kIsCellReachable,     kFindStandingCellNear,
                                kFindCellNextToPoint, kGetAngleToPoint, kFindWeatherAreaEdge, kCountUnitsAroundPoint};
    for (uint32_t handle : {0u, stale, foreign})
    {
        for (int32_t index : unitOnly)
            EXPECT_EQ(CallHandle(index, handle, {21, 21, 0, 4}), 0u) << index << " handle " << handle;
    }
    for (uint32_t handle : {0u, stale})
    {
        for (int32_t index : {kIsAlive, kGetHitPoints, kGetResistance, kGetNextToCellX, kGetStandingCellX})
            EXPECT_EQ(CallHandle(index, handle, {1}), 0u) << index << " handle " << handle;
    }
    EXPECT_EQ(registers.nextTo.x, 3);
    EXPECT_EQ(registers.regeneration.y, 6);
}

std::vector<std::string> g_memberReports;

void CollectMemberReport(const char* text)
{
    g_memberReports.emplace_back(text);
}

TEST_F(GameObjectNatives, APlatoonMembersCellIsTheGameObjectsCellByTheSameFunctions)
{
    // A cell of the upper level, with no ground under it that a walker could stand on: the object's own placement.
    CMoveable* unit = MakeUnit("Walker");
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(unit->CScriptedActive::CreatePos(12, 34, 1, 0, 0, 1), 1);
    CNativeTable& table = CNativeTable::Instance();
    struct Row
    {
        const char* name;
        int32_t memberIndex;
        int32_t objectIndex;
        uint32_t expected;
    };
    const Row rows[] = {{"GetCellX", 828, 208, 12}, {"GetCellY", 827, 207, 34}, {"GetCellZ", 826, 206, 1}};
    g_memberReports.clear();
    SetScriptReportSink(&CollectMemberReport);
    const auto member = [&table](int32_t index, uint32_t handle)
    {
        uint32_t words[] = {handle};
        return table.Call({index, words, 1, nullptr});
    };
    const uint32_t self = CScriptHandles::Global().HandleOf(unit);
    for (const Row& row : rows)
    {
        const CNativeEntry* entry = table.Get(row.memberIndex);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->className, "Class7");
        EXPECT_EQ(entry->name, row.name);
        EXPECT_EQ(table.Find("Class7", row.name, ""), row.memberIndex);
        EXPECT_EQ(entry->thunk, table.Get(row.objectIndex)->thunk) << row.name;
        EXPECT_EQ(member(row.memberIndex, self), row.expected) << row.name;
        EXPECT_EQ(Call(row.objectIndex, unit), row.expected) << row.name;
        EXPECT_EQ(member(row.memberIndex, 0), 0u) << row.name;
    }
    // Off the map the unit keeps its last cell, and the natives answer it.
    unit->UnregisterNet(0);
    EXPECT_EQ(Call(kIsPlaced, unit), 0u);
    for (const Row& row : rows)
        EXPECT_EQ(member(row.memberIndex, self), row.expected) << row.name;
    SetScriptReportSink(nullptr);
    EXPECT_TRUE(g_memberReports.empty());
}

TEST_F(GameObjectNatives, ClearingTheSharedSearchResultsEmptiesEachOfThem)
{
    CMoveable* unit = PlacedUnit("Walker", 20, 20);
    ASSERT_NE(unit, nullptr);
    SUnitSearchRegisters& registers = UnitSearchRegisters();
    registers.artefact = {1, 2, 1};
    registers.takeable = {3, 4, 1};
    registers.regeneration = {5, 6, 0};
    registers.freePlace = {7, 8, 0};
    registers.nextTo = {9, 10, 1};
    registers.attack = {11, 12, 1};
    registers.friendly = 13;
    registers.hostile = 14;
    FoundObjects().Add(unit, 1, 2, 3);
    ASSERT_EQ(CActive::GetFoundCount(), 1);

    ClearSharedSearchResults();

    const SUnitSearchRegisters cleared;
    for (const auto* cell : {&registers.artefact, &registers.takeable, &registers.regeneration, &registers.freePlace,
                             &registers.nextTo, &registers.attack})
    {
        EXPECT_EQ(cell->x, 0);
        EXPECT_EQ(cell->y, 0);
        EXPECT_EQ(cell->level, 0);
    }
    EXPECT_EQ(registers.friendly, cleared.friendly);
    EXPECT_EQ(registers.hostile, cleared.hostile);
    EXPECT_EQ(CActive::GetFoundCount(), 0);
    EXPECT_EQ(CBuildWorker::GetWorkPoint(), CShort3());
    EXPECT_EQ(CBuilder::GetWorkCellResult(), CShort3());
    EXPECT_EQ(CBuilder::GetWorkCellFound(), 0);
    EXPECT_EQ(CHarvester::GetFoundCellX(), 0);
    EXPECT_EQ(CHarvester::GetFoundCellY(), 0);
    EXPECT_EQ(CHarvester::GetFoundCellLevel(), 0);
}
