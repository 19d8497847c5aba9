// What a side pays to place: buildings and construction sites at a cell (its own units moved out of the way, a pick
// among the records of a category), road blocks laid by terrain work, and the free-cell search around a footprint.
#include "core/GameRandom.h"
#include "objects/CCommand.h"
#include "objects/CellLookups.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CMoveable.h"
#include "players/FreeCells.h"
#include "tests/objects/PlacementFixture.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace sideplacementtest
{
namespace
{

constexpr const char* kSideTypes = R"(
category type 5
record "Hall" size 125 @0 0x10111 @1 "Hall3" @13 100 @23 100 @34 null @92 1 @94 0x4010 @95 null
category type 5
record "Keep" size 125 @0 0x10111 @1 "Hall3" @13 50 @23 100 @34 null @92 1 @94 0x4010 @95 "KeepSite"
category type 5
record "KeepSite" size 125 @0 0x10111 @1 "Hall3" @13 0 @23 100 @34 null @92 7 @94 0x4010 @95 null
category type 5
record "Annex" size 125 @0 0x10111 @1 "Hall3" @13 10 @23 100 @34 "Hall" @92 1 @94 0x4010 @95 null
category type 5
record "Tower0" size 125 @0 0x10111 @1 "Hall3" @13 10 @23 100 @34 null @92 5 @94 0x4010 @95 null
record "Tower1" size 125 @0 0x10111 @1 "Hall3" @13 20 @23 100 @34 null @92 5 @94 0x4010 @95 null
record "Tower2" size 125 @0 0x10111 @1 "Hall3" @13 30 @23 100 @34 null @92 5 @94 0x4010 @95 null
record "Tower3" size 125 @0 0x10111 @1 "Hall3" @13 40 @23 100 @34 null @92 5 @94 0x4010 @95 null
category type 1
record "Walker" size 135 @0 0x300111 @1 "M1" @23 10 @31 1 @99 1 1 1 1 1 1 @109 "Anim"
record "Anim" size 1
category race 0 type 10
record "Humans" size 46 @11 null @13 25
)";

constexpr uint32_t kClosedCell = 9;
constexpr uint32_t kShoreCell = 11;
constexpr uint8_t kRoad = 7;
constexpr uint8_t kBarred = 4;
constexpr uint32_t kRoadCell = 4;

struct SDraw
{
    int stream;
    int32_t tag;
    int32_t result;
    bool operator==(const SDraw&) const = default;
};

std::vector<SDraw>& Draws()
{
    static std::vector<SDraw> draws;
    return draws;
}

void RecordDraw(int stream, int32_t tag, int32_t result)
{
    Draws().push_back({stream, tag, result});
}

class SidePlacement : public PlacementFixture
{
protected:
    void SetUp() override
    {
        PlacementFixture::SetUp();
        m_meshes.Register(HallMesh());
        SetUpSides(kSideTypes);
        // Allies both ways.
        m_ally->GetGamePlayer()->MakeAlly(m_owner->GetIff());
        ResetGameSeeds();
    }
    void TearDown() override
    {
        SetRandomTraceHook(nullptr);
        Draws().clear();
        ReleaseMade();
        RemovePlaced();
        PlacementFixture::TearDown();
    }

    Walker* PlaceUnit(CPlayer* owner, int32_t x, int32_t y)
    {
        Walker* unit = NewWalker(owner);
        EXPECT_EQ(unit->PlaceAtCellEx(x, y, 0, 0, 0, 0, 0), 1);
        return unit;
    }
    // Runs a side-level command at a cell: the answer.
    static int32_t Run(CPlayer* player, uint16_t number, int32_t x, int32_t y, const char* type = nullptr)
    {
        auto* command = new CCommand(number);
        command->m_pos1 = CByte3(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0);
        if (type != nullptr)
            command->m_dwObjID = FindRecordByName(type);
        const int32_t answer = player->SetPlayerCommand1(command);
        command->Release();
        return answer;
    }
    // The building standing on a cell (null when none), remembered so that it is taken off the map afterwards.
    CBuilding* BuildingAt(int32_t x, int32_t y)
    {
        CRefPtr<CMapObject> found;
        GetObjectInCell(x, y, 0, found, nullptr);
        auto* building = dynamic_cast<CBuilding*>(found.Get());
        if (building != nullptr && std::find(m_placed.begin(), m_placed.end(), building) == m_placed.end())
        {
            building->AddRef();
            m_placed.push_back(building);
        }
        return building;
    }
    void RemovePlaced()
    {
        for (CBuilding* building : m_placed)
        {
            if (building->IsPlaced())
                building->UnregisterNet(0);
            building->Release();
        }
        m_placed.clear();
    }
    static uint32_t Occupancy(int32_t x, int32_t y) { return CellOccupancy(CellLayers().cellWord[CellIndex(x, y)], 0); }
    static uint8_t Surface(int32_t x, int32_t y) { return CellLayers().surface[CellIndex(x, y)] & 7; }

    std::vector<CBuilding*> m_placed;
};

TEST_F(SidePlacement, ABuildingIsPlacedOnlyWhenWholeMoneyLimitAndRequiredBuildingAllowIt)
{
    // Whole money 99 is below a cost of 100.
    m_owner->m_money = 99.9f;
    EXPECT_EQ(Run(m_owner, 341, 20, 20, "Hall"), 0);
    EXPECT_EQ(m_owner->m_money, 99.9f);
    EXPECT_EQ(BuildingAt(20, 20), nullptr);
    EXPECT_EQ(Occupancy(20, 20), 0u);

    m_owner->m_money = 130.5f;
    m_owner->SetMaxCountLimitForObject(FindRecordByName("Hall"), 3);
    ASSERT_EQ(Run(m_owner, 341, 20, 20, "Hall"), 1);
    CBuilding* hall = BuildingAt(20, 20);
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(hall->GetTypeId(), FindRecordByName("Hall"));
    EXPECT_EQ(hall->GetPlayer(), m_owner);
    EXPECT_EQ(hall->GetPlayerMask(), m_owner->GetAllianceMask());
    EXPECT_EQ(m_owner->m_money, 30.5f);
    EXPECT_EQ(m_owner->m_statistics.m_moneySpentOnObjects, 100.0f);
    EXPECT_EQ(m_owner->m_statistics.m_moneySpent, 100.0f);
    EXPECT_EQ(m_owner->GetBuildingCount(hall->GetTypeId()), 1);
    // Counted once toward its limit, and in its production group.
    EXPECT_EQ(m_owner->GetCurrCountLimit(hall->GetTypeId()), 1);
    EXPECT_EQ(m_owner->GetGroupBuildingCount(hall->GetTypeId()), 1);
    m_owner->SetMaxCountLimitForObject(hall->GetTypeId(), -1);

    // The annex needs a hall, which the ally lacks; a full limit refuses; an occupied site refuses.
    m_ally->m_money = 100.0f;
    EXPECT_EQ(Run(m_ally, 341, 30, 30, "Annex"), 0);
    EXPECT_EQ(Run(m_owner, 341, 30, 30, "Annex"), 1);
    CPlayerLimit limit;
    limit.key = CPlayer::LimitKey(FindRecordByName("Annex"));
    limit.count = 1;
    limit.limit = 1;
    m_owner->m_aLimits.Insert(limit);
    EXPECT_EQ(Run(m_owner, 341, 40, 40, "Annex"), 0);
    m_owner->m_money = 500.0f;
    EXPECT_EQ(Run(m_owner, 341, 21, 21, "Hall"), 0);
    EXPECT_EQ(m_owner->m_money, 500.0f);
}

TEST_F(SidePlacement, ABuildingWithAConstructionTypeStartsAsASite)
{
    m_owner->m_money = 60.0f;
    m_owner->SetMaxCountLimitForObject(FindRecordByName("Keep"), 3);
    ASSERT_EQ(Run(m_owner, 341, 20, 20, "Keep"), 1);
    CBuilding* site = BuildingAt(20, 20);
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->GetKind(), CBuilding::KindSite);
    EXPECT_EQ(site->GetPlayerMask(), m_owner->GetAllianceMask());
    auto* keep = dynamic_cast<CBuilding*>(site->GetLinkedBuilding());
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(keep->GetTypeId(), FindRecordByName("Keep"));
    EXPECT_FALSE(keep->IsPlaced());
    // The keep's cost is paid and it counts toward its limit while its site stands.
    EXPECT_EQ(m_owner->m_money, 10.0f);
    EXPECT_EQ(m_owner->GetBuildingCount(keep->GetTypeId()), 1);
    EXPECT_EQ(m_owner->GetCurrCountLimit(keep->GetTypeId()), 1);
    // It joins its production group when it stands on the map.
    EXPECT_EQ(m_owner->GetGroupBuildingCount(keep->GetTypeId()), 0);
}

TEST_F(SidePlacement, ACategoryOfFourRecordsPlacesTheOneTheFirstStreamPicks)
{
    const int32_t first = FindRecordByName("Tower0");
    std::vector<SDraw> runs[2];
    int32_t placed[2] = {};
    for (int32_t run = 0; run < 2; ++run)
    {
        ResetGameSeeds();
        Draws().clear();
        SetRandomTraceHook(&RecordDraw);
        m_owner->m_money = 1000.0f;
        const int32_t cell = 20 + 20 * run;
        ASSERT_EQ(Run(m_owner, 341, cell, cell, "Tower2"), 1);
        SetRandomTraceHook(nullptr);
        runs[run] = Draws();
        CBuilding* tower = BuildingAt(cell, cell);
        ASSERT_NE(tower, nullptr);
        placed[run] = tower->GetTypeId();
        ASSERT_EQ(runs[run].size(), 1u);
        EXPECT_EQ(runs[run][0].stream, 1);
        EXPECT_EQ(runs[run][0].tag, 690);
        EXPECT_EQ(placed[run], first + runs[run][0].result % 4);
        // The picked record's cost is what is paid.
        EXPECT_EQ(m_owner->m_money, 1000.0f - 10.0f * static_cast<float>(placed[run] - first + 1));
        RemovePlaced();
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(placed[0], placed[1]);
}

TEST_F(SidePlacement, OwnUnitsMakeWayForTheBuildingAndAnAlliedOneRefusesIt)
{
    Walker* first = PlaceUnit(m_owner, 19, 19);
    Walker* second = PlaceUnit(m_owner, 21, 20);
    m_owner->m_money = 100.0f;
    ASSERT_EQ(Run(m_owner, 341, 20, 20, "Hall"), 1);
    ASSERT_NE(BuildingAt(20, 20), nullptr);
    // Each went to the free cell nearest to it just outside the footprint (cells 19..21), the first found of equals
    // (the top row before the left column).
    EXPECT_EQ(first->GetPosition().GetCellX(), 19);
    EXPECT_EQ(first->GetPosition().GetCellY(), 18);
    EXPECT_EQ(second->GetPosition().GetCellX(), 22);
    EXPECT_EQ(second->GetPosition().GetCellY(), 20);
    EXPECT_EQ(Occupancy(19, 18), static_cast<uint32_t>(CMoveable::MarkStanding));
    EXPECT_EQ(Occupancy(22, 20), static_cast<uint32_t>(CMoveable::MarkStanding));
    EXPECT_EQ(m_owner->m_money, 0.0f);

    // An allied unit on the site refuses the placement, and the side's own unit there stays where it stands.
    Walker* own = PlaceUnit(m_owner, 39, 40);
    PlaceUnit(m_ally, 41, 41);
    m_owner->m_money = 100.0f;
    EXPECT_EQ(Run(m_owner, 341, 40, 40, "Hall"), 0);
    EXPECT_EQ(m_owner->m_money, 100.0f);
    EXPECT_EQ(own->GetPosition().GetCellX(), 39);
    EXPECT_EQ(BuildingAt(40, 40), nullptr);
    // An enemy's unit fails the placement test itself.
    PlaceUnit(m_enemy, 30, 11);
    EXPECT_EQ(Run(m_owner, 341, 30, 10, "Hall"), 0);
    EXPECT_EQ(m_owner->m_money, 100.0f);
}

TEST_F(SidePlacement, AUnitIsRelocatedOnlyToACellItMayStandOn)
{
    Walker* unit = PlaceUnit(m_owner, 10, 10);
    PlaceUnit(m_owner, 12, 10);
    EXPECT_EQ(unit->Relocate(12, 10, 0), 0);
    // A shore cell is of no terrain class units stand on.
    CellLayers().cellWord[CellIndex(14, 10)] = kShoreCell;
    EXPECT_EQ(unit->Relocate(14, 10, 0), 0);
    EXPECT_EQ(unit->GetPosition().GetCellX(), 10);
    EXPECT_EQ(Occupancy(10, 10), static_cast<uint32_t>(CMoveable::MarkStanding));

    ASSERT_EQ(unit->Relocate(11, 11, 0), 1);
    EXPECT_EQ(unit->GetPosition().GetCellX(), 11);
    EXPECT_EQ(unit->GetPosition().GetCellY(), 11);
    EXPECT_EQ(Occupancy(10, 10), 0u);
    EXPECT_EQ(Occupancy(11, 11), static_cast<uint32_t>(CMoveable::MarkStanding));
    CRefPtr<CMapObject> found;
    GetMovingUnitInCell(11, 11, 0, found);
    EXPECT_EQ(found.Get(), unit);
}

TEST_F(SidePlacement, AUnitPlacedOrRelocatedWhileTheGameRunsStandsOnItsGround)
{
    CCellLayers& layers = CellLayers();
    const auto raise = [&](uint16_t height)
    {
        std::fill(std::begin(layers.height), std::end(layers.height), height);
        std::fill(std::begin(layers.referenceHeight), std::end(layers.referenceHeight), height);
    };
    raise(300);
    Walker* unit = PlaceUnit(m_owner, 10, 10);
    EXPECT_EQ(unit->GetPosition().GetHeight(), 300);
    raise(500);
    ASSERT_EQ(unit->Relocate(11, 11, 0), 1);
    EXPECT_EQ(unit->GetPosition().GetHeight(), 500);
}

TEST_F(SidePlacement, TheFreeCellSearchLooksOneRingBeyondTheFirstRingThatFoundACell)
{
    // Everything closed around the 3 x 3 rectangle at 20..22 but a cell in ring 2, far from the point, and nearer
    // ones in ring 4 or 5.
    CCellLayers& layers = CellLayers();
    const CInt4 rect(20, 20, 23, 23);
    struct Case
    {
        int32_t ring4;
        int32_t ring5;
        int32_t foundX;
    };
    for (const Case& c : {Case{0, 1, 18}, Case{1, 0, 26}, Case{1, 1, 27}})
    {
        for (int32_t y = 5; y < 40; ++y)
        {
            for (int32_t x = 5; x < 40; ++x)
                layers.cellWord[CellIndex(x, y)] = kClosedCell;
        }
        layers.cellWord[CellIndex(18, 21)] = 0;
        layers.cellWord[CellIndex(26, 21)] = c.ring4 != 0 ? 0 : kClosedCell;
        layers.cellWord[CellIndex(27, 21)] = c.ring5 != 0 ? 0 : kClosedCell;
        int32_t x = 0, y = 0, level = -1;
        ASSERT_EQ(FindFreeCellNear(rect, m_world->m_rect, 35, 21, 0, x, y, level), 1) << c.foundX;
        EXPECT_EQ(x, c.foundX);
        EXPECT_EQ(y, 21);
        EXPECT_EQ(level, 0);
    }

    // Cells barred to ground units, occupied or outside the bounds are not free.
    layers.cellWord[CellIndex(26, 21)] = WithCellOccupancy(0, 0, 2);
    layers.flags[CellIndex(18, 21)] = 0x08;
    const CInt4 narrow(m_world->m_rect.left, m_world->m_rect.top, 27, m_world->m_rect.bottom);
    int32_t x = 0, y = 0, level = 0;
    EXPECT_EQ(FindFreeCellNear(rect, narrow, 35, 21, 0, x, y, level), 0);
}

TEST_F(SidePlacement, TerrainWorkLaysARoadBlockBesideARoadForTheRaceCost)
{
    CCellLayers& layers = CellLayers();
    // No road near: refused, nothing paid.
    m_owner->m_money = 100.0f;
    EXPECT_EQ(Run(m_owner, 343, 20, 20), 0);
    EXPECT_EQ(m_owner->m_money, 100.0f);

    layers.cellWord[CellIndex(19, 20)] = kRoadCell;
    ASSERT_EQ(Run(m_owner, 343, 20, 20), 1);
    for (const auto& [cx, cy] : {std::pair{20, 20}, std::pair{21, 20}, std::pair{20, 21}, std::pair{21, 21}})
        EXPECT_EQ(Surface(cx, cy), kRoad) << cx << "," << cy;
    EXPECT_EQ(m_owner->m_money, 75.0f);
    EXPECT_EQ(m_owner->m_statistics.m_moneySpentOnKind6, 25.0f);
    EXPECT_EQ(m_owner->m_statistics.m_moneySpent, 25.0f);
    // Laid already: not again.
    EXPECT_EQ(Run(m_owner, 343, 20, 20), 0);
    // Not enough money for one block.
    m_owner->m_money = 24.9f;
    EXPECT_EQ(Run(m_owner, 343, 18, 20), 0);
    EXPECT_EQ(Surface(18, 20), 0);
    m_owner->m_money = 25.0f;
    EXPECT_EQ(Run(m_owner, 343, 18, 20), 1);
}

TEST_F(SidePlacement, TerrainWorkOnAGroupOfBlocksPaysForEachBlockItLays)
{
    CCellLayers& layers = CellLayers();
    layers.cellWord[CellIndex(29, 30)] = kRoadCell;
    // The block anchored at (31, 31) holds a barred cell: three of the four blocks can be laid.
    layers.surface[CellIndex(32, 32)] = kBarred;
    m_owner->m_money = 100.0f;
    ASSERT_EQ(Run(m_owner, 344, 30, 30), 1);
    EXPECT_EQ(m_owner->m_money, 25.0f);
    EXPECT_EQ(m_owner->m_statistics.m_moneySpentOnKind6, 75.0f);
    for (int32_t cy = 30; cy <= 32; ++cy)
    {
        for (int32_t cx = 30; cx <= 32; ++cx)
            EXPECT_EQ(Surface(cx, cy), cx == 32 && cy == 32 ? kBarred : kRoad) << cx << "," << cy;
    }
    // Four more blocks would cost 100.
    layers.cellWord[CellIndex(39, 40)] = kRoadCell;
    EXPECT_EQ(Run(m_owner, 344, 40, 40), 0);
    EXPECT_EQ(m_owner->m_money, 25.0f);
}

} // namespace
} // namespace sideplacementtest
