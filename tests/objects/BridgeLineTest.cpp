// Bridge lines and buildings at the water's edge: where a line may start, how the planners walk across water and low
// ground to a bank, the deck heights, the banks shaped, pieces placed within a count, the side's line and gate
// commands, and the footprint and side checks of water-edge buildings with the facing toward the shore.
#include "core/CConsole.h"
#include "graphics/services/CMeshService.h"
#include "objects/CCommand.h"
#include "objects/CPassive.h"
#include "objects/CellLookups.h"
#include "objects/buildings/CBuilding.h"
#include "objects/placement/BridgeLines.h"
#include "objects/placement/C10211.h"
#include "objects/placement/ShoreBuildings.h"
#include "tests/objects/PlacementFixture.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace bridgelinetest
{
namespace
{

// "Ferry" is a water bridge (kind 2, a wall-like family of seven shapes) costing 30; "Span" a bridge on supports
// (kind 3, six shapes) with a support depth of 500. "Harbour" is a 2 x 2 water-edge building, "Jetty" a 3 x 2 one
// whose quarter-turned footprint keeps its cell in its second column; "FootedHarbour" is built on a "HarbourFooting"
// that needs no work. "Pier" is a walkway piece closed on its north side, "OpenPier" one open all round. The race "Humans" lays Ferry lines (both
// commands) and builds harbours as its gate; the race "Wardens" builds "ShoreGate", an unmanned 2 x 2 gate building.
const std::string kLineTypes = std::string(R"(
category type 5
record "Ferry0" size 50 @0 0x211 @1 "One" @13 30 @23 100 @33 2
record "Ferry1" size 50 @0 0x211 @1 "One" @13 30 @23 100 @33 2
record "Ferry2" size 50 @0 0x211 @1 "One" @13 30 @23 100 @33 2
record "Ferry3" size 50 @0 0x211 @1 "One" @13 30 @23 100 @33 2
record "Ferry4" size 50 @0 0x211 @1 "One" @13 30 @23 100 @33 2
record "Ferry5" size 50 @0 0x211 @1 "One" @13 30 @23 100 @33 2
record "Ferry6" size 50 @0 0x211 @1 "One" @13 30 @23 100 @33 2
category type 5
record "Span0" size 50 @0 0x211 @1 "One" @13 20 @23 100 @33 3 @44 500
record "Span1" size 50 @0 0x211 @1 "One" @13 20 @23 100 @33 3 @44 500
record "Span2" size 50 @0 0x211 @1 "One" @13 20 @23 100 @33 3 @44 500
record "Span3" size 50 @0 0x211 @1 "One" @13 20 @23 100 @33 3 @44 500
record "Span4" size 50 @0 0x211 @1 "One" @13 20 @23 100 @33 3 @44 500
record "Span5" size 50 @0 0x211 @1 "One" @13 20 @23 100 @33 3 @44 500
category type 5
record "Harbour" size 50 @0 0x211 @1 "Dock2" @13 50 @23 100 @33 0
record "Jetty" size 50 @0 0x211 @1 "Jetty3" @13 50 @23 100 @33 0
record "Pier" size 50 @0 0x211 @1 "One" @13 20 @23 100 @33 3 @43 1
record "OpenPier" size 50 @0 0x211 @1 "One" @13 20 @23 100 @33 3
record "FootedHarbour" size 50 @0 0x211 @1 "Dock2" @13 50 @14 0 @23 100 @33 0 @48 "HarbourFooting"
record "HarbourFooting" size 50 @0 0x10211 @1 "Dock2" @23 100 @33 0
record "Walker" size 135 @0 0x300111 @1 "M1" @23 10 @31 1 @99 1 1 1 1 1 1 @109 "Anim"
record "Anim" size 1
category race 0 type 10
record "Humans" size 46 @3 null @5 "Ferry0" @7 "Ferry0" @9 "Harbour" @11 null @13 25
category race 1 type 10
record "Wardens" size 46 @3 null @5 null @7 null @9 "ShoreGate" @11 null @13 25
category type 5
record "ShoreGate" size 125 @0 0x10111 @1 "Dock2" @13 80 @23 100 @92 3 @94 0x24010
)");

constexpr int32_t kLand = 1000;
constexpr int32_t kBed = 600;
constexpr int32_t kSurface = 900;
constexpr uint32_t kWater = 8;
constexpr uint32_t kBank = 6;

class BridgeLines : public PlacementFixture
{
protected:
    void SetUp() override
    {
        PlacementFixture::SetUp();
        CMeshInfo one = Mesh("One", {1, 1, 1, 1});
        for (uint32_t& word : one.m_footprints)
            word = 0x8000;
        m_meshes.Register(one);
        CMeshInfo dock = Mesh("Dock2", {1, 1, 1, 1});
        for (uint32_t& word : dock.m_footprints)
            word = 0xCC00;
        m_meshes.Register(dock);
        CMeshInfo jetty = Mesh("Jetty3", {1, 1, 1, 1});
        jetty.m_footprints[0] = jetty.m_footprints[2] = 0xEE00;
        jetty.m_footprints[1] = jetty.m_footprints[3] = 0xCCC0u | (1u << 30);
        m_meshes.Register(jetty);
        SetUpSides(kLineTypes.c_str());
        m_owner->m_money = 1000.0f;
    }
    void TearDown() override
    {
        for (CPassive* piece : Pieces())
            piece->UnregisterNet(0);
        PlacementFixture::TearDown();
    }

    static void Cell(int32_t x, int32_t y, uint32_t type)
    {
        uint32_t& word = CellLayers().cellWord[CellIndex(x, y)];
        word = (word & ~CCellLayers::CellTypeMask) | type;
    }
    static void Corner(int32_t x, int32_t y, int32_t ground, int32_t water = 0)
    {
        CCellLayers& layers = CellLayers();
        layers.height[CellIndex(x, y)] = layers.referenceHeight[CellIndex(x, y)] = static_cast<uint16_t>(ground);
        layers.water[CellIndex(x, y)] = static_cast<uint16_t>(water);
    }
    // A river across rows 10..50 between columns x0 and x1 (inclusive): bank water in its first and last columns,
    // water between, its bed corners at kBed under a surface at kSurface; the corners on its edges are land.
    static void River(int32_t x0, int32_t x1)
    {
        for (int32_t y = 10; y <= 50; ++y)
        {
            for (int32_t x = x0; x <= x1; ++x)
                Cell(x, y, x == x0 || x == x1 ? kBank : kWater);
            for (int32_t x = x0; x <= x1 + 1; ++x)
                Corner(x, y, x == x0 || x == x1 + 1 ? kLand : kBed, kSurface);
        }
    }
    // A dry valley of water cells on rows 10..50 between columns x0 and x1 (inclusive), their corners at depth.
    static void Valley(int32_t x0, int32_t x1, int32_t depth)
    {
        for (int32_t y = 10; y <= 50; ++y)
        {
            for (int32_t x = x0; x <= x1; ++x)
                Cell(x, y, kWater);
            for (int32_t x = x0; x <= x1; ++x)
                Corner(x, y, depth);
        }
    }
    static std::vector<int32_t> Flags(const CShort3Array& list)
    {
        std::vector<int32_t> flags;
        for (int32_t i = 0; i < list.GetSize(); ++i)
            flags.push_back(list[i].z);
        return flags;
    }
    static std::vector<CPassive*> Pieces()
    {
        std::vector<CPassive*> found;
        for (int32_t y = 0; y < 64; ++y)
        {
            for (int32_t x = 0; x < 64; ++x)
            {
                if ((CellLayers().cellWord[CellIndex(x, y)] & CCellLayers::CellTypeMask) == 5)
                {
                    CPassive* piece = GetPieceInCell(x, y);
                    if (piece != nullptr &&
                        std::find(found.begin(), found.end(), piece) == found.end())
                        found.push_back(piece);
                }
            }
        }
        return found;
    }
    int32_t Ferry() const { return FindRecordByName("Ferry0"); }
    int32_t Span() const { return FindRecordByName("Span0"); }
    static int32_t Run(CPlayer* player, uint16_t number, CByte3 from, CByte3 to)
    {
        auto* command = new CCommand(number);
        command->m_pos1 = from;
        command->m_pos2 = to;
        const int32_t answer = player->SetPlayerCommand1(command);
        command->Release();
        return answer;
    }
};

} // namespace

TEST_F(BridgeLines, AWaterBridgeStartsOnABankWithWaterAheadAndLandBehind)
{
    River(20, 25);
    Cell(22, 40, kBank);
    struct Case
    {
        int32_t x, y, direction, expected;
        const char* what;
    };
    const Case cases[] = {
        {20, 30, 2, 1, "bank water, water ahead, land behind"},
        {20, 30, 3, 0, "land ahead"},
        {25, 30, 3, 1, "the far bank going back"},
        {21, 30, 2, 0, "open water is no start"},
        {22, 40, 2, 0, "bank water with water behind"},
        {19, 30, 2, 0, "land is no start for a water bridge"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckLineStart(c.x, c.y, c.direction, Ferry(), 1), c.expected) << c.what;
    // On a water-bridge piece the line goes on.
    int32_t count = 0;
    ASSERT_EQ(PlaceConnectedLineSimple(20, 30, 25, 30, Ferry(), 0, nullptr, 0x7fffffff, count), 1);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(CheckLineStart(21, 30, 2, Ferry(), 1), 1);
    EXPECT_EQ(CanStartLineAt(20, 31, 0, Ferry()), 1);
    EXPECT_EQ(CanStartLineAt(20, 31, 1, Ferry()), 0);
    EXPECT_EQ(CanStartDoubleLineAt(20, 31, 0, Ferry()), 1);
}

TEST_F(BridgeLines, TheSimplePlannerWalksToABankAndSetsTheDeck)
{
    struct Case
    {
        const char* what;
        int32_t riseAt;     // a corner column of the valley raised to 1050 (0: none)
        int32_t deepAt;     // a corner column of the valley lowered to 400 (0: none)
        int32_t behindBanks; // ground one column behind both banks (0: level with them)
        int32_t endX;
        std::vector<int32_t> flags;
        int32_t deck;
    };
    const Case cases[] = {
        {"across to the far bank", 0, 0, 0, 29, {2, 1, 1, 1, 1, 1, 1, 1, 1, 2}, kLand},
        {"stops at the first cell deeper than the supports", 0, 24, 0, 29, {2, 1, 1, 1, 0, 0, 0, 0, 0, 0}, kLand},
        {"the deck rises 16 over higher ground and keeps it to the bank", 25, 0, 0, 29, {2, 1, 1, 1, 1, 1, 1, 1, 1, 2}, 1066},
        {"cut before the first rise without an end", 25, 0, 0, 27, {2, 1, 1, 1, 1, 0, 0, 0}, kLand},
        {"64 above the higher edge when both banks rise behind", 0, 0, 1100, 29, {2, 1, 1, 1, 1, 1, 1, 1, 1, 2},
         kLand + 64},
    };
    for (const Case& c : cases)
    {
        activetest::FlattenWorld(*m_world, kLand);
        Valley(21, 28, 700);
        for (int32_t y = 10; y <= 50; ++y)
        {
            if (c.riseAt != 0)
                Corner(c.riseAt, y, 1050);
            if (c.deepAt != 0)
                Corner(c.deepAt, y, 400);
            if (c.behindBanks != 0)
            {
                Corner(19, y, c.behindBanks);
                Corner(31, y, c.behindBanks);
            }
        }
        CShort3Array list;
        int32_t deck = 0, placing = 0;
        ASSERT_EQ(PlanConnectedLineSimple(CShort3(20, 30, 0), CShort3(static_cast<int16_t>(c.endX), 30, 0), Span(),
                                          list, deck, placing),
                  1)
            << c.what;
        EXPECT_EQ(Flags(list), c.flags) << c.what;
        EXPECT_EQ(deck, c.deck) << c.what;
        EXPECT_EQ(placing, deck) << c.what;
    }
}

TEST_F(BridgeLines, LaidPiecesAreCountedWithinTheLimitAndBanksShapedEvenWithoutOne)
{
    River(20, 25);
    // No piece: the plan and the banks still go ahead.
    int32_t count = -1;
    ASSERT_EQ(PlaceConnectedLineSimple(20, 30, 25, 30, Ferry(), 0, nullptr, 0, count), 1);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(Pieces().empty());
    EXPECT_EQ(CellLayers().height[CellIndex(20, 30)], kSurface);
    EXPECT_EQ(CellLayers().height[CellIndex(26, 31)], kSurface);
    // Three of six; then the line again passes over the three and lays the other three.
    ASSERT_EQ(PlaceConnectedLineSimple(20, 30, 25, 30, Ferry(), 0, m_owner, 3, count), 1);
    EXPECT_EQ(count, 3);
    std::vector<CPassive*> pieces = Pieces();
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0]->GetPlacedBy(), m_owner->GetNumber());
    EXPECT_EQ(pieces[0]->GetPosition().GetUZ(), kSurface);
    ASSERT_EQ(PlaceConnectedLineSimple(20, 30, 25, 30, Ferry(), 0, nullptr, 100, count), 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Pieces().size(), 6u);
    // A line over pieces only lays nothing.
    ASSERT_EQ(PlaceConnectedLineSimple(20, 30, 25, 30, Ferry(), 0, nullptr, 100, count), 1);
    EXPECT_EQ(count, 0);
}

TEST_F(BridgeLines, ATwoWideLineNeedsAPairOfStartsInOneDirection)
{
    // A river along x (rows 30 to 35, bank rows 30 and 35): a picked cell gives a lone pair beside it in its row.
    for (int32_t x = 10; x <= 50; ++x)
    {
        for (int32_t y = 30; y <= 35; ++y)
            Cell(x, y, y == 30 || y == 35 ? kBank : kWater);
        for (int32_t y = 30; y <= 36; ++y)
            Corner(x, y, y == 30 || y == 36 ? kLand : kBed, kSurface);
    }
    CShort3Array list;
    int32_t deck = 0, placing = 0;
    EXPECT_EQ(PlanConnectedLine(CShort3(21, 30, 0), CShort3(21, 30, 0), Ferry(), list, deck, placing), 1);
    EXPECT_EQ(Flags(list), (std::vector<int32_t>{2, 2}));
    // One of the pair on land does not start.
    Cell(20, 30, 0);
    EXPECT_EQ(PlanConnectedLine(CShort3(21, 30, 0), CShort3(21, 30, 0), Ferry(), list, deck, placing), 0);
    EXPECT_EQ(Flags(list), (std::vector<int32_t>{0, 0}));
    // Across a river two wide: a start pair, water and an end pair on the far bank, twelve pieces.
    River(40, 45);
    int32_t count = 0;
    ASSERT_EQ(PlaceConnectedLine(40, 20, 45, 20, Ferry(), 0, nullptr, 100, count), 1);
    EXPECT_EQ(count, 12);
}

TEST_F(BridgeLines, TheSideLaysAsManyPiecesAsItCanPayFor)
{
    // Two rivers six cells wide: a one-wide line across one has six pieces, a two-wide line twelve.
    River(20, 25);
    River(40, 45);
    struct Case
    {
        uint16_t command;
        int32_t x0, x1;
    };
    // 100 pays for three pieces of 30 whichever line the side lays.
    for (const Case& c : {Case{346, 20, 25}, Case{345, 40, 45}})
    {
        const size_t before = Pieces().size();
        m_owner->m_money = 100.0f;
        const float spent = m_owner->m_statistics.m_moneySpent;
        ASSERT_EQ(Run(m_owner, c.command, CByte3(static_cast<uint8_t>(c.x0), 30, 0),
                      CByte3(static_cast<uint8_t>(c.x1), 30, 0)),
                  1)
            << c.command;
        EXPECT_EQ(Pieces().size(), before + 3u) << c.command;
        EXPECT_EQ(m_owner->m_money, 10.0f) << c.command;
        EXPECT_EQ(m_owner->m_statistics.m_moneySpent, spent + 90.0f) << c.command;
        // Nothing laid (a line from open water) refuses and costs nothing.
        EXPECT_EQ(Run(m_owner, c.command, CByte3(static_cast<uint8_t>(c.x0 + 2), 40, 0),
                      CByte3(static_cast<uint8_t>(c.x0 + 4), 40, 0)),
                  0)
            << c.command;
        EXPECT_EQ(m_owner->m_money, 10.0f) << c.command;
    }
}

TEST_F(BridgeLines, AWaterEdgeBuildingRestsOnLandAndStandsAtTheSurface)
{
    // Water from row 30 down across the whole map; land above.
    for (int32_t y = 30; y < 64; ++y)
    {
        for (int32_t x = 0; x < 64; ++x)
        {
            Cell(x, y, kWater);
            Corner(x, y, y == 30 ? kLand : kBed, kSurface);
        }
    }
    const uint32_t dock = 0xCC00;
    struct Case
    {
        const char* what;
        int32_t x, y;
        int32_t expected, landSides;
    };
    const Case cases[] = {
        {"in the water against the land row", 20, 30, 1, shorebuildings::SideTop},
        {"wholly on land", 20, 20, 0, 15},
        {"wholly in open water", 20, 40, 0, 0},
        {"one cell clear of the left edge", 1, 30, 1, shorebuildings::SideTop},
        {"on the left edge", 0, 30, 0, 0},
        {"two cells clear of the right edge", 60, 30, 1, shorebuildings::SideTop},
        {"one cell from the right edge", 61, 30, 0, 0},
    };
    for (const Case& c : cases)
    {
        int32_t blocked = -1, height = 0, land = 0;
        EXPECT_EQ(CanPlaceBuilding(c.x, c.y, 0, 0, m_world->m_rect, dock, 0, 0, blocked, height, land), c.expected)
            << c.what;
        EXPECT_EQ(blocked, 0) << c.what;
        if (c.expected == 1)
        {
            EXPECT_EQ(land, c.landSides) << c.what;
            EXPECT_EQ(height, kSurface) << c.what;
        }
    }
    int32_t blocked = 0, height = 0, land = 0;
    // A land corner more than 128 off the floor takes the land side away.
    Corner(21, 30, kSurface + 129, kSurface);
    EXPECT_EQ(CanPlaceBuilding(20, 30, 0, 0, m_world->m_rect, dock, 0, 0, blocked, height, land), 0);
    Corner(21, 30, kLand, kSurface);
    // Units moving on a footprint cell refuse it as blocked; a standing object does not.
    uint32_t& word = CellLayers().cellWord[CellIndex(21, 31)];
    for (const auto& [occupancy, expected] : {std::pair{1u, 1}, std::pair{4u, 0}})
    {
        word = WithCellOccupancy(word, 0, occupancy);
        EXPECT_EQ(CanPlaceBuilding(20, 30, 0, 0, m_world->m_rect, dock, 0, 0, blocked, height, land), 0);
        EXPECT_EQ(blocked, expected);
    }
    word = WithCellOccupancy(word, 0, 0);
    // Half on land with no side complete in the water: refused.
    for (int32_t x = 18; x < 24; ++x)
    {
        Cell(x, 32, 0);
        Corner(x, 32, kLand);
        Corner(x, 33, kLand);
        Cell(x, 33, 0);
    }
    EXPECT_EQ(CanPlaceBuilding(20, 31, 0, 0, m_world->m_rect, dock, 0, 0, blocked, height, land), 0);
}

TEST_F(BridgeLines, TheBuildingFacesItsShoreAndAQuarterTurnMovesANarrowAnchor)
{
    struct Case
    {
        int32_t landSides, facing, dx;
    };
    CMeshInfo mesh = Mesh("Jetty3", {1, 1, 1, 1});
    mesh.m_footprints[0] = mesh.m_footprints[2] = 0xEE00;
    mesh.m_footprints[1] = mesh.m_footprints[3] = 0xCCC0u | (1u << 30);
    const CMeshInfo* jetty = &mesh;
    for (const Case& c : {Case{1, 0, 0}, Case{2 | 8, 128, 0}, Case{4, 192, 1}, Case{8, 64, 1}, Case{0, 0, 0}})
    {
        int32_t x = 20, y = 30;
        EXPECT_EQ(ChooseBuildingFacing(jetty, c.landSides, kSurface, x, y), c.facing) << c.landSides;
        EXPECT_EQ(x, 20 + c.dx) << c.landSides;
        EXPECT_EQ(y, 30) << c.landSides;
    }
}

// With no land side the building turns toward the first piece in the ring around its footprint (corners left out,
// scanning from the row above) whose side facing it is closed, when the piece stands within 20 of its floor.
TEST_F(BridgeLines, WithoutLandTheBuildingTurnsToAClosedPieceInItsRing)
{
    CMeshInfo* jetty = MeshGet("Jetty3", -1);
    ASSERT_NE(jetty, nullptr);
    // The jetty at facing 0 covers columns 20..22 of rows 30 and 31.
    struct Case
    {
        const char* what;
        const char* type;
        int32_t x, y, direction, above;
        int32_t facing, dx;
    };
    const Case cases[] = {
        {"closed north, under the bottom row", "Pier", 21, 32, 0, 0, 128, 0},
        {"closed north and 19 over the floor", "Pier", 21, 32, 0, 19, 128, 0},
        {"closed north, 20 over the floor", "Pier", 21, 32, 0, 20, 0, 0},
        {"turned half round: its closed side faces away", "Pier", 21, 32, 128, 0, 0, 0},
        {"turned a quarter: closed west, right of the jetty", "Pier", 23, 31, 64, 0, 64, 1},
        {"turned three quarters: closed east, left of the jetty", "Pier", 19, 30, 192, 0, 192, 1},
        {"on a corner of the ring", "Pier", 23, 32, 0, 0, 0, 0},
        {"open all round", "OpenPier", 21, 32, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        auto* piece = new CPassive();
        ASSERT_EQ(piece->InitFromType(FindRecordByName(c.type)), 1) << c.what;
        piece->PlacePiece(c.x, c.y, c.direction, kSurface + c.above, -1);
        ASSERT_TRUE(piece->IsPlaced()) << c.what;
        int32_t x = 20, y = 30;
        EXPECT_EQ(ChooseBuildingFacing(jetty, 0, kSurface, x, y), c.facing) << c.what;
        EXPECT_EQ(x, 20 + c.dx) << c.what;
        EXPECT_EQ(y, 30) << c.what;
        piece->UnregisterNet(0);
        piece->Release();
    }
    MeshRelease(jetty);
}

TEST_F(BridgeLines, TheGateCommandPlacesTheRacesTypeAtTheShoreAndPaysOnce)
{
    for (int32_t y = 30; y < 64; ++y)
    {
        for (int32_t x = 0; x < 64; ++x)
        {
            Cell(x, y, kWater);
            Corner(x, y, y == 30 ? kLand : kBed, kSurface);
        }
    }
    ASSERT_EQ(Run(m_owner, 347, CByte3(20, 30, 0), CByte3(2, 0, 7)), 1);
    std::vector<CPassive*> placed;
    objectgrid::Walk(5, 7, 6, 8, false,
                     [&](CGeneric* object)
                     {
                         if (auto* passive = dynamic_cast<CPassive*>(object))
                             placed.push_back(passive);
                     });
    ASSERT_EQ(placed.size(), 1u);
    // Turned to its land side whatever the command asked; the mode byte kept; paid once.
    EXPECT_EQ(placed[0]->GetTypeId(), FindRecordByName("Harbour"));
    EXPECT_EQ(placed[0]->GetDirection().x, 0);
    EXPECT_EQ(placed[0]->GetPlacementClass(), 7);
    EXPECT_EQ(placed[0]->GetPosition().GetUZ(), kSurface);
    EXPECT_EQ(m_owner->m_money, 950.0f);
    placed[0]->UnregisterNet(0);
    // On land it cannot stand: refused, unpaid.
    EXPECT_EQ(Run(m_owner, 347, CByte3(20, 20, 0), CByte3(0, 0, 0)), 0);
    EXPECT_EQ(m_owner->m_money, 950.0f);
}

// The gate command's mode byte goes only to a passive object: a gate building placed by it keeps the automatic mode
// it was set up with, whatever the byte asks, and belongs to the side that paid for it once.
TEST_F(BridgeLines, TheGateCommandLeavesAGateBuildingsModeAsItWasSetUp)
{
    for (int32_t y = 30; y < 64; ++y)
    {
        for (int32_t x = 0; x < 64; ++x)
        {
            Cell(x, y, kWater);
            Corner(x, y, y == 30 ? kLand : kBed, kSurface);
        }
    }
    m_owner->GetGamePlayer()->m_race = 1;
    const int32_t gateType = FindRecordByName("ShoreGate");
    for (const uint8_t modeByte : {CBuilding::GateModeClosed, CBuilding::GateModeOpen})
    {
        const int32_t x = modeByte == CBuilding::GateModeClosed ? 20 : 40;
        const float money = m_owner->m_money;
        ASSERT_EQ(Run(m_owner, 347, CByte3(static_cast<uint8_t>(x), 30, 0), CByte3(1, 0, modeByte)), 1) << +modeByte;
        CRefPtr<CMapObject> placed;
        GetObjectInCell(x, 30, 0, placed, nullptr);
        auto* gate = dynamic_cast<CBuilding*>(placed.Get());
        ASSERT_NE(gate, nullptr) << +modeByte;
        EXPECT_EQ(gate->GetTypeId(), gateType);
        EXPECT_EQ(gate->GetKind(), CBuilding::KindGate);
        EXPECT_EQ(gate->m_byGateMode, CBuilding::GateModeAuto) << +modeByte;
        EXPECT_EQ(gate->GetPlayer(), m_owner);
        // Turned to its land side, not to the command's angle.
        EXPECT_EQ(gate->GetDirection().x, 0);
        EXPECT_EQ(m_owner->m_money, money - 80.0f) << +modeByte;
        gate->UnregisterNet(0);
    }
}

// A harbour built on its footing stands where one placed whole stands, turned the same way, and takes the same cells:
// two harbours against the same shore thirty columns apart, one placed whole, the other finished by a builder's
// first work step.
TEST_F(BridgeLines, AHarbourFinishedOnItsFootingIsMarkedLikeOnePlacedWhole)
{
    for (int32_t y = 30; y < 64; ++y)
    {
        for (int32_t x = 0; x < 64; ++x)
        {
            Cell(x, y, kWater);
            Corner(x, y, y == 30 ? kLand : kBed, kSurface);
        }
    }
    const int32_t type = FindRecordByName("FootedHarbour");
    ASSERT_EQ(PlaceBuilding(10, 30, 0, m_world->m_rect, type, 0, m_owner), 1);
    ASSERT_EQ(PlaceBuilding(40, 30, 0, m_world->m_rect, type, 1, m_owner), 1);
    const auto passiveAt = [](int32_t x, int32_t y)
    {
        CPassive* found = nullptr;
        objectgrid::Walk(x / 4, y / 4, x / 4 + 1, y / 4 + 1, false,
                         [&](CGeneric* object)
                         {
                             if (auto* passive = dynamic_cast<CPassive*>(object); passive != nullptr &&
                                 passive->GetCellX() == x && passive->GetCellY() == y)
                                 found = passive;
                         });
        return found;
    };
    auto* footing = dynamic_cast<C10211*>(passiveAt(40, 30));
    ASSERT_NE(footing, nullptr);
    CGeneric* held = footing->GetHeldObject();
    ASSERT_NE(held, nullptr);
    held->AddRef();
    EXPECT_EQ(footing->AddWork(1.0f), 1);
    CPassive* whole = passiveAt(10, 30);
    ASSERT_NE(whole, nullptr);
    ASSERT_TRUE(held->IsPlaced());
    auto* built = dynamic_cast<CPassive*>(held);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->GetPosition().GetUZ(), kSurface);
    EXPECT_EQ(built->GetPosition().GetUZ(), whole->GetPosition().GetUZ());
    EXPECT_EQ(built->GetPosition().GetUX() - whole->GetPosition().GetUX(), 30 * 256);
    EXPECT_EQ(built->GetPosition().GetUY(), whole->GetPosition().GetUY());
    EXPECT_EQ(built->GetDirection().x, whole->GetDirection().x);
    EXPECT_EQ(built->GetPlacedBy(), whole->GetPlacedBy());
    const CCellLayers& layers = CellLayers();
    for (int32_t y = 28; y <= 34; ++y)
    {
        for (int32_t x = 8; x <= 14; ++x)
        {
            const int32_t a = CellIndex(x, y);
            const int32_t b = CellIndex(x + 30, y);
            EXPECT_EQ(layers.cellWord[b], layers.cellWord[a]) << x << ", " << y;
            EXPECT_EQ(layers.height[b], layers.height[a]) << x << ", " << y;
            EXPECT_EQ(layers.referenceHeight[b], layers.referenceHeight[a]) << x << ", " << y;
            EXPECT_EQ(HeightClass(layers, x + 30, y), HeightClass(layers, x, y)) << x << ", " << y;
        }
    }
    EXPECT_EQ(CellOccupancy(layers.cellWord[CellIndex(41, 31)], 0), 4u);
    built->UnregisterNet(0);
    built->Release();
    whole->UnregisterNet(0);
}

// The end tests' height tolerance is the console variable "Terrain.BridgeTolerance": 160 until a line sets it. A deck
// raised 66 over a bank ends on it at 160; at 60 the deck falls back to the middle of the two banks.
TEST_F(BridgeLines, TheEndToleranceIsAConsoleVariable)
{
    CConsole console;
    CConsole::SetInstance(&console);
    bridgelines::RegisterConsoleEntries();
    activetest::FlattenWorld(*m_world, kLand);
    Valley(21, 28, 700);
    for (int32_t y = 10; y <= 50; ++y)
        Corner(25, y, 1050);
    const auto deckAt = [this]()
    {
        CShort3Array list;
        int32_t deck = 0, placing = 0;
        EXPECT_EQ(PlanConnectedLineSimple(CShort3(20, 30, 0), CShort3(29, 30, 0), Span(), list, deck, placing), 1);
        return deck;
    };
    EXPECT_EQ(bridgelines::GetHeightTolerance(), bridgelines::DefaultHeightTolerance);
    EXPECT_EQ(deckAt(), 1066);
    console.ExecuteLine("Terrain.BridgeTolerance 60", 0, 0);
    EXPECT_EQ(bridgelines::GetHeightTolerance(), 60);
    EXPECT_EQ(deckAt(), kLand);
    bridgelines::SetHeightTolerance(bridgelines::DefaultHeightTolerance);
    CConsole::SetInstance(nullptr);
}

} // namespace bridgelinetest
