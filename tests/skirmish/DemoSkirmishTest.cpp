// The development data's four-side skirmish played by the game logic: the sides, a factory making a unit and a
// worker raising a site.
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/CRefPtr.h"
#include "core/NetTraceLog.h"
#include "core/Network2/services/NetSession.h"
#include "core/TService.h"
#include "objects/CCommand.h"
#include "objects/CParamDatabase.h"
#include "objects/NetNumbers.h"
#include "objects/ObjectCreation.h"
#include "objects/buildings/CBuilding.h"
#include "objects/equipment/CArmourItem.h"
#include "objects/equipment/CEquipment.h"
#include "objects/harvest/CHarvester.h"
#include "objects/placement/CBuildWorker.h"
#include "objects/units/CMoveable.h"
#include "objects/units/CScriptedActive.h"
#include "players/CPlayer.h"
#include "players/PlayerQueueTables.h"
#include "tests/skirmish/DemoSkirmishFixture.h"
#include "tests/support/TraceCapture.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/GroundHeight.h"
#include "world/terrain/TerrainRules.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace demoskirmish
{
namespace
{

// A unit a factory made is let out once it steps inside the doorway; switch this on when the world steps units
// that stand inside a building (until then the doorway runs to "leaving" and the unit waits there).
constexpr bool ProducedUnitsStepInside = true;

constexpr int32_t SideCount = 4;
// Eight Swordsmen, four Bowmen, a Mason, an Engineer, two Catapults, two Gyrocopters and a Mage.
constexpr int32_t UnitsPerSide = 19;
constexpr int32_t BuildingsPerSide = 3; // the factory, the refinery and the watchtower

// Two harvesters at the northern corners of each side's field.
constexpr int32_t HarvestersPerSide = 2;

uint32_t CellTypeAt(int32_t x, int32_t y)
{
    return CellLayers().cellWord[CellIndex(x, y)] & CCellLayers::CellTypeMask;
}

bool IsWaterType(uint32_t type)
{
    return type >= terrain::TypeShallow && type <= terrain::TypeOpenDeep;
}

// What a walker did on its way east across the river: whether it stepped into water, whether it stood on a laid
// piece between the banks, and the southmost row it reached.
struct SCrossing
{
    bool wading = false;
    bool onPieces = false;
    int32_t southmost = 0;
};

// Orders walker of side to the cell (60, row) on the far bank and steps the game until it is past column 58 (at most
// 2000 ticks).
SCrossing WalkAcross(CPlayer* side, CGeneric* walker, int32_t row)
{
    auto* order = new CCommand(7);
    order->m_pos1 = CByte3(60, static_cast<uint8_t>(row), 0);
    auto* units = new CPlayerUnitList;
    walker->AddRef();
    units->Add(walker);
    side->AddCommand(order, &units);
    delete units;
    order->Release();
    SCrossing crossing;
    for (int32_t tick = 0; tick < 2000 && walker->GetPosition().GetCellX() < 58; ++tick)
    {
        CGame::Step(0);
        const int32_t x = walker->GetPosition().GetCellX();
        const int32_t y = walker->GetPosition().GetCellY();
        crossing.wading = crossing.wading || IsWaterType(CellTypeAt(x, y));
        crossing.onPieces = crossing.onPieces || (x > 50 && x < 55 && CellTypeAt(x, y) == terrain::TypeCellObject);
        crossing.southmost = std::max(crossing.southmost, y);
    }
    return crossing;
}

TEST_F(DemoSkirmish, FourSidesStartWithTheirUnitsFactoryAndWorker)
{
    const CW* world = CGame::GetWorld(0);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->m_rect.right, 128);
    EXPECT_EQ(world->m_rect.bottom, 128);
    for (int32_t side = 0; side < SideCount; ++side)
    {
        CPlayer* player = Side(side);
        ASSERT_NE(player, nullptr) << side;
        EXPECT_EQ(CGame::GetPlayer(side)->m_input, side == 0 ? 1 : 0) << side;
        EXPECT_EQ(CountOnMap(player, nullptr), UnitsPerSide + HarvestersPerSide + BuildingsPerSide) << side;
        EXPECT_EQ(CountOnMap(player, "Refinery"), 1) << side;
        EXPECT_EQ(CountOnMap(player, "Harvester"), HarvestersPerSide) << side;
        EXPECT_EQ(CountOnMap(player, "Swordsman"), 8) << side;
        EXPECT_EQ(CountOnMap(player, "Bowman"), 4) << side;
        EXPECT_EQ(CountOnMap(player, "DevFactory"), 1) << side;
        EXPECT_EQ(CountOnMap(player, "Mason"), 1) << side;
        EXPECT_EQ(CountOnMap(player, "Engineer"), 1) << side;
        EXPECT_EQ(CountOnMap(player, "Watchtower"), 1) << side;
        EXPECT_EQ(CountOnMap(player, "Catapult"), 2) << side;
        EXPECT_EQ(CountOnMap(player, "Gyrocopter"), 2) << side;
    }
    EXPECT_EQ(CGame::GetPlayer(SideCount), nullptr);
}

int32_t ListSize(CPlayerUnitList** holder)
{
    return *holder != nullptr ? (*holder)->GetSize() : 0;
}

bool Lists(CPlayerUnitList** holder, const CGeneric* object)
{
    for (int32_t i = 0; i < ListSize(holder); ++i)
    {
        if ((**holder)[i] == object)
            return true;
    }
    return false;
}

// The mission's lines put every object down as the game does: units in their owner's unit list on a marked cell,
// the factory in its owner's building list on marked cells, with an assembly point beside its exit.
TEST_F(DemoSkirmish, MissionObjectsStandInTheirOwnersListsAndTheFactoryHasItsAssemblyPoint)
{
    for (int32_t side = 0; side < SideCount; ++side)
    {
        CPlayer* player = Side(side);
        ASSERT_NE(player, nullptr) << side;
        int32_t units = 0;
        for (CGeneric* object : OnMap(player, nullptr))
        {
            auto* unit = dynamic_cast<CMoveable*>(object);
            if (unit == nullptr)
                continue;
            ++units;
            EXPECT_TRUE(Lists(player->GetUnits(), unit)) << side;
            // A flyer takes a band of the air over its cell and leaves the ground to others.
            if (unit->GetMovementKindOfUnit() == CMoveable::MovementFlying)
                continue;
            const CShort3& at = unit->GetPosition();
            EXPECT_EQ(CellOccupancy(CellLayers().cellWord[CellIndex(at.GetCellX(), at.GetCellY())], 0),
                      static_cast<uint32_t>(CMoveable::MarkStanding))
                << side;
        }
        EXPECT_EQ(units, UnitsPerSide + HarvestersPerSide) << side;
        EXPECT_EQ(ListSize(player->GetUnits()), UnitsPerSide + HarvestersPerSide) << side;

        auto* factory = dynamic_cast<CBuilding*>(FindOnMap(player, "DevFactory"));
        ASSERT_NE(factory, nullptr) << side;
        EXPECT_TRUE(Lists(player->GetBuildings(), factory)) << side;
        const CShort3& at = factory->GetPosition();
        EXPECT_EQ(CellOccupancy(CellLayers().cellWord[CellIndex(at.GetCellX(), at.GetCellY())], 0), 4u) << side;
        CShort3 exit;
        CByte3 direction;
        factory->GetExitPoint(exit, direction);
        CShort3 assembly;
        factory->GetAssemblyPoint(assembly);
        EXPECT_FALSE(assembly.x == 0 && assembly.y == 0) << side;
        EXPECT_LE(std::abs(assembly.x - exit.GetCellX()), 7) << side;
        EXPECT_LE(std::abs(assembly.y - exit.GetCellY()), 7) << side;
    }
}

// The mission's lines give a level, not a height: placing leaves the height part of z 0, and the terrain pass after
// the mission's objects are made sets every unit but the flyers (up in their band) on the ground under it. The units
// stand there from the start and still at the first tick, before any of them has moved.
TEST_F(DemoSkirmish, MissionUnitsStandOnTheGroundFromTheStart)
{
    const auto expectOnTheGround = [](const char* when)
    {
        for (int32_t side = 0; side < SideCount; ++side)
        {
            for (CGeneric* object : OnMap(Side(side), nullptr))
            {
                const auto* unit = dynamic_cast<CMoveable*>(object);
                if (unit == nullptr || unit->GetMovementKindOfUnit() == CMoveable::MovementFlying)
                    continue;
                const CShort3 at = object->GetPosition();
                CShort3 ground = at;
                EXPECT_GT(SnapToGround(ground), 0) << when;
                EXPECT_EQ(at.GetLevel(), 0) << when;
                EXPECT_EQ(at.GetHeight(), ground.GetHeight()) << when << " side " << side << " at " << at.GetCellX()
                                                              << ", " << at.GetCellY();
            }
        }
    };
    expectOnTheGround("after the start");
    CGame::Step(0);
    expectOnTheGround("at the first tick");
}

class HostSession : public CNetSession
{
public:
    uint32_t GetSessionFlags() override { return CNetSession::SESSION_HOSTING; }
};

// Started as a network game, every object the mission puts down takes a network number of its own.
TEST_F(DemoSkirmish, InANetworkGameMissionObjectsTakeNetworkNumbers)
{
    CGame::CloseGame();
    CGame::WriteState(CGame::StateStartUp);
    ResetCellLayersForTests();
    HostSession session;
    TServiceInstall<CNetSession> install{&session};
    ResetNetNumCounter();
    const uint32_t seed = 1;
    ASSERT_EQ(StartMissionAsSide("Skirmish4", 0, &seed), 1);
    std::vector<int32_t> numbers;
    for (int32_t side = 0; side < SideCount; ++side)
    {
        for (CGeneric* object : OnMap(Side(side), nullptr))
        {
            auto* mapObject = dynamic_cast<CMapObject*>(object);
            ASSERT_NE(mapObject, nullptr);
            EXPECT_GE(mapObject->GetNetNum(), 0) << side;
            EXPECT_EQ(FindObjectByNetNum(mapObject->GetNetNum()), mapObject) << side;
            numbers.push_back(mapObject->GetNetNum());
        }
    }
    EXPECT_EQ(numbers.size(), static_cast<size_t>(SideCount * (UnitsPerSide + HarvestersPerSide + BuildingsPerSide)));
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end());
    CGame::CloseGame();
}

// The ridge along row 64 cannot be walked but in its three gaps and over the walkway at column 48: the walkway and
// the ramparts beside it hold their cells (cell type 5), and only the walkway's top links across the ridge, from the
// ground north of its first ramp to the ground south of its last.
TEST_F(DemoSkirmish, TheRidgeIsOpenOnlyInItsGapsAndOverTheWalkway)
{
    CW* world = CGame::GetWorld(0);
    ASSERT_NE(world, nullptr);
    std::vector<int32_t> open;
    for (int32_t x = 17; x < 111; ++x)
    {
        if (CellTypeAt(x, 64) != terrain::TypeImpassable)
            open.push_back(x);
    }
    EXPECT_EQ(open, std::vector<int32_t>({31, 32, 33, 47, 48, 49, 63, 64, 65, 95, 96, 97}));
    for (const int32_t x : {47, 48, 49})
        EXPECT_EQ(CellTypeAt(x, 64), 5u) << x;
    const uint32_t north = CellEdgeBit(0, 0);
    const uint32_t west = CellEdgeBit(0, 1);
    for (int32_t y = 61; y <= 68; ++y)
        EXPECT_NE(CellLayers().cellWord[CellIndex(48, y)] & north, 0u) << "the walkway's link into row " << y;
    // Nothing leads from the walkway onto the ramparts or the ground beside it.
    for (int32_t y = 61; y <= 67; ++y)
    {
        EXPECT_EQ(CellLayers().cellWord[CellIndex(48, y)] & west, 0u) << y;
        EXPECT_EQ(CellLayers().cellWord[CellIndex(49, y)] & west, 0u) << y;
    }
    // Beside the ridge the ground stays walkable.
    EXPECT_LT(CellTypeAt(64, 63), terrain::TypeShallow);
    EXPECT_LT(CellTypeAt(40, 65), terrain::TypeShallow);
}

// The river in the south-west quarter: banks in columns 50 and 55, water between, from the ridge to the southern
// border but for its ford (rows 104 to 106), where the ground runs across. The south-western side lays ferry decks two
// wide across it (command 345 from bank to bank), paying each piece, and a Swordsman ordered to the far bank walks
// over the decks without wading.
TEST_F(DemoSkirmish, TheRiverIsCrossedAtItsFordAndTheSouthWesternSideLaysDecksAcrossIt)
{
    for (const int32_t y : {66, 80, 102, 108, 110})
    {
        EXPECT_LT(CellTypeAt(49, y), terrain::TypeShore) << y;
        EXPECT_EQ(CellTypeAt(50, y), terrain::TypeShore) << y;
        for (int32_t x = 51; x <= 54; ++x)
            EXPECT_TRUE(IsWaterType(CellTypeAt(x, y))) << x << ", " << y;
        EXPECT_EQ(CellTypeAt(55, y), terrain::TypeShore) << y;
        EXPECT_LT(CellTypeAt(56, y), terrain::TypeShore) << y;
    }
    for (int32_t y = 104; y <= 106; ++y)
    {
        for (int32_t x = 50; x <= 55; ++x)
            EXPECT_LT(CellTypeAt(x, y), terrain::TypeShore) << "the ford at " << x << ", " << y;
    }

    CPlayer* side = Side(2);
    ASSERT_NE(side, nullptr);
    side->m_moneyMaximum = side->m_money = 200.0f;
    auto* lay = new CCommand(345);
    lay->m_pos1 = CByte3(50, 76, 0);
    lay->m_pos2 = CByte3(55, 76, 0);
    EXPECT_EQ(side->SetPlayerCommand1(lay), 1);
    lay->Release();
    const int32_t deckCost = GetParamRecord(FindRecordByName("DevFerry0"))->GetInt(13);
    EXPECT_EQ(side->m_money, 200.0f - static_cast<float>(12 * deckCost));
    // The picked cell and the one before it make the pair the decks start from.
    for (int32_t y = 75; y <= 76; ++y)
    {
        for (int32_t x = 50; x <= 55; ++x)
            EXPECT_EQ(CellTypeAt(x, y), terrain::TypeCellObject) << x << ", " << y;
    }

    // A Swordsman of the side's block ordered to the far bank gets there; it does not wade through the water.
    CGeneric* walker = FindOnMap(side, "Swordsman");
    ASSERT_NE(walker, nullptr);
    ASSERT_LT(walker->GetPosition().GetCellX(), 50);
    const SCrossing crossing = WalkAcross(side, walker, 76);
    EXPECT_GE(walker->GetPosition().GetCellX(), 58)
        << walker->GetPosition().GetCellX() << ", " << walker->GetPosition().GetCellY();
    EXPECT_FALSE(crossing.wading);
    // Its way leads over the decks, not round by the ford thirty rows south.
    EXPECT_TRUE(crossing.onPieces);
    EXPECT_LT(crossing.southmost, 100);
}

// The south-western side also spans the river one cell wide on supports (command 346 from the land beside one bank
// to the land beside the other), and a Swordsman walks over the spans from the near bank to the far one.
TEST_F(DemoSkirmish, TheSouthWesternSideSpansTheRiverAndItsUnitsWalkOverTheSpans)
{
    CPlayer* side = Side(2);
    ASSERT_NE(side, nullptr);
    side->m_moneyMaximum = side->m_money = 400.0f;
    auto* lay = new CCommand(346);
    lay->m_pos1 = CByte3(49, 86, 0);
    lay->m_pos2 = CByte3(56, 86, 0);
    EXPECT_EQ(side->SetPlayerCommand1(lay), 1);
    lay->Release();
    int32_t spans = 0;
    for (int32_t x = 48; x <= 57; ++x)
        spans += CellTypeAt(x, 86) == terrain::TypeCellObject ? 1 : 0;
    for (int32_t x = 50; x <= 55; ++x)
        EXPECT_EQ(CellTypeAt(x, 86), terrain::TypeCellObject) << x;
    const int32_t spanCost = GetParamRecord(FindRecordByName("DevSpan0"))->GetInt(13);
    EXPECT_EQ(side->m_money, 400.0f - static_cast<float>(spans * spanCost));

    CGeneric* walker = FindOnMap(side, "Swordsman");
    ASSERT_NE(walker, nullptr);
    ASSERT_LT(walker->GetPosition().GetCellX(), 50);
    const SCrossing crossing = WalkAcross(side, walker, 86);
    EXPECT_GE(walker->GetPosition().GetCellX(), 58)
        << walker->GetPosition().GetCellX() << ", " << walker->GetPosition().GetCellY();
    EXPECT_FALSE(crossing.wading);
    EXPECT_TRUE(crossing.onPieces);
    EXPECT_LT(crossing.southmost, 100);
}

// Each side's first Swordsman carries the Banner. Within its first look round the side's units about its bearer wear
// its glow and are guarded by its armour (10 against damage kind 0 on the Swordsman's own 30).
TEST_F(DemoSkirmish, EachSidesBannerGuardsItsOwnUnitsAroundItsBearer)
{
    const int32_t banner = FindRecordByName("Banner");
    const int32_t glow = FindRecordByName("BannerGlow");
    ASSERT_NE(banner, -1);
    ASSERT_NE(glow, -1);
    const auto carries = [](CGeneric* object, int32_t type)
    {
        for (int32_t i = 0; i < object->GetEquipmentCount(); ++i)
        {
            if (object->GetEquipment(i) != nullptr && object->GetEquipment(i)->GetTypeId() == type)
                return true;
        }
        return false;
    };
    std::vector<CGeneric*> bearers;
    for (int32_t side = 0; side < SideCount; ++side)
    {
        const std::vector<CGeneric*> swordsmen = OnMap(Side(side), "Swordsman");
        const auto count = std::count_if(swordsmen.begin(), swordsmen.end(),
                                         [&](CGeneric* unit) { return carries(unit, banner); });
        EXPECT_EQ(count, 1) << side;
        for (CGeneric* unit : swordsmen)
        {
            if (carries(unit, banner))
                bearers.push_back(unit);
        }
    }
    ASSERT_EQ(bearers.size(), static_cast<size_t>(SideCount));

    for (int32_t tick = 0; tick <= CLookRoundEquipment::Period; ++tick)
        CGame::Step(0);
    for (int32_t side = 0; side < SideCount; ++side)
    {
        const CShort3& at = bearers[static_cast<size_t>(side)]->GetPosition();
        int32_t guarded = 0;
        for (CGeneric* object : OnMap(Side(side), "Swordsman"))
        {
            auto* unit = dynamic_cast<CMoveable*>(object);
            ASSERT_NE(unit, nullptr);
            // The block stands within four cells of its bearer, well inside the Banner's three blocks.
            if (std::abs(unit->GetPosition().GetCellX() - at.GetCellX()) > 4 ||
                std::abs(unit->GetPosition().GetCellY() - at.GetCellY()) > 4)
                continue;
            ++guarded;
            EXPECT_EQ(unit->GetEffectValue(0), 10) << side;
            EXPECT_EQ(unit->GetResistance(0), 40) << side;
            EXPECT_TRUE(carries(unit, glow)) << side;
        }
        EXPECT_EQ(guarded, 8) << side;
    }

    // A Banner saves into an object archive of its own: the archive follows its links to its bearer, the bearer's
    // side and the world, which saves against the level it was loaded from.
    CGeneric* item = nullptr;
    for (int32_t i = 0; i < bearers.front()->GetEquipmentCount() && item == nullptr; ++i)
    {
        if (bearers.front()->GetEquipment(i)->GetTypeId() == banner)
            item = bearers.front()->GetEquipment(i);
    }
    ASSERT_NE(item, nullptr);
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        CObjectArchive archive(new CMemoryStream(&block, &size, CStream::ModeWrite));
        archive.SetClassFactory(&CClassRegistry::Program());
        archive.WriteObjectRef(item);
        EXPECT_TRUE(archive.IsGood());
    }
    EXPECT_GT(size, 0);
    delete[] block;
}

// The Bowman carries the alarm: an idle Bowman that spots an enemy wakes its side's sleepers about it and plays its
// alarm to the end, where a Swordsman in its place only calls out.
TEST_F(DemoSkirmish, TheBowmanRaisesTheAlarmAndWakesItsSidesSleepers)
{
    CPlayer* side = Side(0);
    auto* bowman = dynamic_cast<CMoveable*>(FindOnMap(side, "Bowman"));
    const std::vector<CGeneric*> swordsmen = OnMap(side, "Swordsman");
    ASSERT_NE(bowman, nullptr);
    ASSERT_GE(swordsmen.size(), 2u);
    auto* sleeper = dynamic_cast<CMoveable*>(swordsmen[0]);
    auto* lookout = dynamic_cast<CMoveable*>(swordsmen[1]);
    ASSERT_NE(sleeper, nullptr);
    ASSERT_NE(lookout, nullptr);
    const auto countSleepers = [&]()
    {
        CPlayerUnitList* list = *side->GetSleepingUnits();
        return list != nullptr ? list->GetSize() : 0;
    };
    ASSERT_EQ(countSleepers(), 0);
    // Sixteen blocks reach across the side's whole camp.
    constexpr int32_t Reach = 16;
    for (CMoveable* unit : {bowman, lookout})
        ASSERT_EQ(unit->GetState(), CScriptedActive::StateIdle);
    // With nobody asleep the Bowman only calls out.
    bowman->OnEnemySpotted(bowman->GetPosition(), Reach);
    EXPECT_EQ(bowman->GetState(), CScriptedActive::StateIdle);
    side->SetInSleepingList(sleeper, 1);
    ASSERT_EQ(countSleepers(), 1);
    lookout->OnEnemySpotted(lookout->GetPosition(), Reach);
    EXPECT_EQ(lookout->GetState(), CScriptedActive::StateIdle);
    bowman->OnEnemySpotted(bowman->GetPosition(), Reach);
    EXPECT_EQ(bowman->GetState(), CMoveable::StatePlayToEnd);
    side->SetInSleepingList(sleeper, 0);
}

// Vigour is the timed effect scripts hand out: a unit given it has 40 more hit points for its 600 ticks, and the
// effect takes itself off on the step after.
TEST_F(DemoSkirmish, VigourRaisesAUnitsHitPointsForItsSixHundredTicks)
{
    auto* unit = dynamic_cast<CActive*>(FindOnMap(Side(1), "Swordsman"));
    ASSERT_NE(unit, nullptr);
    const int32_t vigour = FindRecordByName("Vigour");
    ASSERT_NE(vigour, -1);
    const int32_t hitPoints = unit->GetMaxHitPoints();
    const int32_t index = unit->AddEquipmentFromType(vigour, 1, 0, 0, 0, nullptr);
    ASSERT_GE(index, 0);
    auto* effect = dynamic_cast<C10421*>(unit->GetEquipment(index));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetTicksLeft(), 600);
    EXPECT_EQ(effect->GetButtonIcon(), 2);
    EXPECT_EQ(unit->GetMaxHitPoints(), hitPoints + 40);
    const auto holdsVigour = [&]() { return unit->FindEquipmentByType(vigour) >= 0; };
    int32_t ticks = 0;
    while (holdsVigour() && ticks < 700 && unit->IsActive())
    {
        CGame::Step(0);
        ++ticks;
    }
    ASSERT_TRUE(unit->IsActive()) << "the Swordsman fell before its Vigour ran out";
    EXPECT_FALSE(holdsVigour());
    EXPECT_EQ(ticks, 601);
    EXPECT_EQ(unit->GetMaxHitPoints(), hitPoints);
}

TEST_F(DemoSkirmish, FactoryProducesUnit)
{
    CPlayer* owner = Side(0);
    ASSERT_NE(owner, nullptr);
    auto* factory = dynamic_cast<CBuilding*>(FindOnMap(owner, "DevFactory"));
    ASSERT_NE(factory, nullptr);
    const int32_t swordsman = FindRecordByName("Swordsman");
    const int32_t cost = GetParamRecord(swordsman)->GetInt(13);
    const int32_t ticks = GetParamRecord(swordsman)->GetInt(14);
    // The mission's first step gives every side its starting money; the test's money comes after it.
    CGame::Step(0);
    owner->m_moneyMaximum = 1000.0f;
    owner->m_money = 500.0f;
    const float earnedBefore = owner->m_statistics.m_moneyEarned;

    auto* command = new CCommand(348);
    command->m_dwObjID = swordsman;
    EXPECT_EQ(factory->SetCommand(command), 1);
    command->Release();
    EXPECT_EQ(owner->m_money, 500.0f - static_cast<float>(cost));

    SetNetTraceSwitch(4, 1);
    SetNetTraceOffline(1);
    testsupport::TraceCapture trace;
    std::vector<uint32_t> states;
    CRefPtr<CGeneric> made;
    bool checkedExit = false;
    for (int32_t tick = 0; tick < ticks + 100 && !(checkedExit && factory->m_nState == CBuilding::DoorIdle); ++tick)
    {
        CGame::Step(0);
        if (factory->GetUnitInside() != nullptr && made.Get() == nullptr)
            made = factory->GetUnitInside();
        if (states.empty() || states.back() != factory->m_nState)
            states.push_back(factory->m_nState);
        if (factory->m_nState == CBuilding::DoorClosing && !checkedExit)
        {
            // Let out this tick: on the exit cell, on its way to the assembly point.
            checkedExit = true;
            auto* unit = dynamic_cast<CMoveable*>(made.Get());
            ASSERT_NE(unit, nullptr);
            CShort3 exit;
            CByte3 direction;
            factory->GetExitPoint(exit, direction);
            EXPECT_EQ(unit->GetPosition().GetCellX(), exit.GetCellX());
            EXPECT_EQ(unit->GetPosition().GetCellY(), exit.GetCellY());
            CShort3 assembly;
            factory->GetAssemblyPoint(assembly);
            // The building hands the move to the unit's own command entry: the unit's script runs it.
            ASSERT_NE(unit->GetScriptCommand(), nullptr);
            EXPECT_EQ(unit->GetScriptCommand()->m_nCom, 9);
            EXPECT_EQ(unit->GetScriptCommand()->m_pos1.x, assembly.x);
            EXPECT_EQ(unit->GetScriptCommand()->m_pos1.y, assembly.y);
            // Out on the map, where the world steps it on its way.
            EXPECT_TRUE(unit->IsPlaced());
            EXPECT_EQ(unit->IsInsideBuilding(), 0);
        }
    }
    SetNetTraceSwitch(4, 0);
    SetNetTraceOffline(0);
    // Idle before, then opening, ready, leaving, closing and idle again.
    std::vector<uint32_t> expected = {CBuilding::DoorIdle,    CBuilding::DoorOpening, CBuilding::DoorReady,
                                      CBuilding::DoorLeaving, CBuilding::DoorClosing, CBuilding::DoorIdle};
    if (ProducedUnitsStepInside)
    {
        EXPECT_TRUE(checkedExit);
    }
    else
    {
        expected.resize(4);
    }
    EXPECT_EQ(states, expected);
    ASSERT_NE(made.Get(), nullptr);
    EXPECT_EQ(made->GetTypeId(), swordsman);
    // Paid once, when the order was queued (the side's harvesters earn meanwhile; the earned money counts from the
    // starting money on, so its difference carries the rounding of the larger sums).
    EXPECT_NEAR(owner->m_money - (owner->m_statistics.m_moneyEarned - earnedBefore), 500.0f - static_cast<float>(cost),
                0.001f);
    std::string text;
    for (const std::string& line : trace.Channel(4))
        text += line;
    std::vector<const char*> traces = {"CBuilding::CreateBuildedUnit::unitProduced: netnum=",
                                       "CBuilding::ProdStep::initMoveOut: netnum="};
    if (ProducedUnitsStepInside)
        traces.push_back("CBuilding::OnObjMOut: netnum=");
    for (const char* traced : traces)
        EXPECT_NE(text.find(traced), std::string::npos) << traced << "\n" << text;
}

TEST_F(DemoSkirmish, WorkerBuildsSite)
{
    CPlayer* owner = Side(1);
    ASSERT_NE(owner, nullptr);
    CGeneric* worker = FindOnMap(owner, "Mason");
    ASSERT_NE(worker, nullptr);
    const int32_t workerX = worker->GetPosition().GetCellX();
    const int32_t workerY = worker->GetPosition().GetCellY();

    const auto site = CRefPtr<CBuilding>::Adopted(
        dynamic_cast<CBuilding*>(CreateGameObject(FindRecordByName("DevFactorySite"), owner, 1, 0)));
    const auto factory = CRefPtr<CBuilding>::Adopted(
        dynamic_cast<CBuilding*>(CreateGameObject(FindRecordByName("DevFactory"), owner, 1, 0)));
    ASSERT_NE(site.Get(), nullptr);
    ASSERT_NE(factory.Get(), nullptr);
    auto* mason = dynamic_cast<CBuildWorker*>(worker);
    ASSERT_NE(mason, nullptr);
    // The site's 3 x 3 footprint spans its cell and the two after it on each axis: these cells put it straight
    // above, below, left or right of the worker, the worker next to its middle side. The first where it can stand.
    int32_t siteX = -1;
    int32_t siteY = -1;
    for (const auto& [dx, dy] : {std::pair{-1, -3}, std::pair{-1, 1}, std::pair{-3, -1}, std::pair{1, -1}})
    {
        int32_t height = 0;
        if (site->CanPlaceAt(workerX + dx, workerY + dy, 0, 0, 0, height) == 0)
            continue;
        site->StartConstruction(factory.Get(), workerX + dx, workerY + dy, height, 0);
        ASSERT_NE(site->PlaceAtCell(workerX + dx, workerY + dy, 0, 0, 0, 1), 0);
        siteX = workerX + dx;
        siteY = workerY + dy;
        break;
    }
    ASSERT_GE(siteX, 0) << "no place for the site beside the worker at " << workerX << ", " << workerY;
    EXPECT_EQ(site->GetHitPoints(), site->GetMaxHitPoints() / 10);
    EXPECT_NE(mason->IsNextToWorkTarget(site.Get()), 0);
    const int32_t notices = owner->GetNoticeCount(2);

    auto* command = new CCommand(33);
    command->SetTarget(site.Get());
    command->m_pos1 = CByte3(static_cast<uint8_t>(siteX), static_cast<uint8_t>(siteY), 0);
    // The worker takes the order as its state machine hands it over.
    mason->SetCurrentCommand(command);
    command->Release();
    EXPECT_EQ(mason->ExecuteCommand(), 1);

    for (int32_t tick = 0; tick < 5000 && !factory->IsPlaced(); ++tick)
        CGame::Step(0);
    EXPECT_TRUE(factory->IsPlaced()) << "worker state " << mason->GetState() << ", working " << mason->IsWorking()
                                     << ", site hit points " << site->GetHitPoints();
    EXPECT_EQ(factory->GetPosition().GetCellX(), siteX);
    EXPECT_EQ(factory->GetPosition().GetCellY(), siteY);
    EXPECT_FALSE(site->IsPlaced());
    EXPECT_EQ(owner->GetNoticeCount(2), notices + 1);
}

// What the cells of a rectangle still give: a cell of amount a gives a, a - 1, ... 1 times the money per unit.
double FieldValue(int32_t left, int32_t top, int32_t width, int32_t height, double perUnit)
{
    double value = 0.0;
    for (int32_t y = top; y < top + height; ++y)
    {
        for (int32_t x = left; x < left + width; ++x)
        {
            const int32_t amount = CellLayers().resource[CellIndex(x, y)] & 0x7F;
            value += perUnit * amount * (amount + 1) / 2;
        }
    }
    return value;
}

// Side 2's two harvesters, at its field between its corner and the ridge, work it (and the level's field beside it)
// and unload at the side's refinery: what the fields lost is what the side earned plus what the harvesters still
// carry, and the harvest decisions and payments are the same in a second run.
TEST_F(DemoSkirmish, HarvestersBringTheirFieldsValueToTheirSide)
{
    constexpr int32_t HarvestingSide = 2;
    // The side's field, and the level's field north-west of it.
    const auto fields = [](double perUnit)
    {
        return FieldValue(32, 88, 5, 5, perUnit) + FieldValue(28, 76, 6, 6, perUnit);
    };
    constexpr int32_t Ticks = 1500;
    const auto run = [&](std::vector<std::string>& lines)
    {
        CW* world = CGame::GetWorld(0);
        ASSERT_NE(world, nullptr);
        world->SRGS(-1);
        CPlayer* owner = Side(HarvestingSide);
        ASSERT_NE(owner, nullptr);
        const std::vector<CGeneric*> harvesters = OnMap(owner, "Harvester");
        ASSERT_EQ(harvesters.size(), 2u);
        for (CGeneric* harvester : harvesters)
        {
            EXPECT_TRUE(harvester->GetPosition().GetCellX() == 32 || harvester->GetPosition().GetCellX() == 36);
            EXPECT_EQ(harvester->GetPosition().GetCellY(), 87);
        }
        // The mission's first step gives every side its starting money, which is no harvest.
        CGame::Step(0);
        owner->m_moneyMaximum = 100000.0f;
        owner->m_pendingMoney = 0.0f;
        // The computer may spend: what the refinery paid shows in the earned money.
        const float earnedBefore = owner->m_statistics.m_moneyEarned;
        const double before = fields(world->GetMoneyPerResource());
        EXPECT_NEAR(before, (25 + 36) * 22.0, 0.01);
        SetNetTraceSwitch(4, 1);
        SetNetTraceOffline(1);
        testsupport::TraceCapture trace;
        for (int32_t tick = 0; tick < Ticks; ++tick)
            CGame::Step(0);
        SetNetTraceSwitch(4, 0);
        SetNetTraceOffline(0);
        double carried = 0.0;
        for (CGeneric* object : OnMap(owner, "Harvester"))
            carried += static_cast<CHarvester*>(object)->GetLoad();
        const double taken = before - fields(world->GetMoneyPerResource());
        const double earned = owner->m_statistics.m_moneyEarned - earnedBefore;
        EXPECT_GT(earned, 0.0) << "no load was delivered in " << Ticks << " ticks";
        EXPECT_NEAR(earned + owner->m_pendingMoney + carried, taken, 0.01);
        for (const std::string& line : trace.Channel(4))
        {
            if (line.rfind("CH::", 0) == 0 || line.rfind("CB::", 0) == 0)
                lines.push_back(line);
        }
    };
    std::vector<std::string> first;
    run(first);
    EXPECT_FALSE(first.empty());
    CGame::CloseGame();
    CGame::WriteState(CGame::StateStartUp);
    ResetCellLayersForTests();
    const uint32_t seed = 1;
    ASSERT_EQ(StartMissionAsSide("Skirmish4", 0, &seed), 1);
    std::vector<std::string> second;
    run(second);
    EXPECT_EQ(first, second);
}

} // namespace
} // namespace demoskirmish
