// Buildings on the map: the placement test (ground, neighbours, units in the way, exit cells, roads), the placement
// with its marks in the cell layers and on the minimap, the doorway's passage bits and the marks made again after
// loading.
#include "objects/CCommand.h"
#include "objects/CExpl.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CMoveable.h"
#include "tests/objects/PlacementFixture.h"
#include "tests/support/StubCallLog.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/MiniMap.h"

#include <functional>
#include <string>
#include <vector>

namespace placementtest
{

// Several records differ from "Plain" in one field, so a test can tie a changed result to that
// field. In field 94 "Keep" adds bit 0x1000 and is let onto a height step of 49; "Roadside" lacks
// 0x4000 and so needs a road; "Below" lacks 0x10 and is refused at level 0. "Rubble" and "Rock"
// differ in field 33 alone, which decides whether a site clears them away. Field 1 names the mesh,
// so those names must match the ones the tests register.
constexpr const char* kPlacementTypes = R"(
category type 5
record "Plain" size 125 @0 0x10111 @1 "Hall3" @23 100 @92 1 @94 0x4010
record "Keep" size 125 @0 0x10111 @1 "Hall3" @23 100 @92 1 @94 0x5010
record "Roadside" size 125 @0 0x10111 @1 "Hall3" @23 100 @92 1 @94 0x10
record "Door" size 125 @0 0x10111 @1 "Door3" @23 100 @92 1 @94 0x4010
record "Below" size 125 @0 0x10111 @1 "Hall3" @23 100 @92 1 @94 0x4000
record "OpenGate" size 125 @0 0x10111 @1 "Hall3" @23 100 @92 3 @94 0x304010
record "SiteT" size 125 @0 0x10111 @1 "Hall3" @23 100 @92 7 @94 0x4010
record "Rubble" size 50 @0 0x211 @1 "M1" @23 10 @33 0x10000000
record "Rock" size 50 @0 0x211 @1 "M1" @23 10 @33 0
record "Boom" size 36 @0 0x20411 @1 "M2"
record "SiteFx" size 125 @0 0x10111 @1 "Hall3" @23 100 @92 7 @94 0x4010 @104 "Boom"
record "WallSeg" size 125 @0 0x10111 @1 "Hall3" @23 100 @92 6 @94 0x4010
record "Piece" size 50 @0 0x211 @1 "M1" @23 10 @33 0x100
record "Walker" size 135 @0 0x300111 @1 "M1" @23 10 @31 1 @99 1 1 1 1 1 1 @109 "Anim"
record "Anim" size 1
)";

// Index of the mesh slot that gives the exit cell. Its position is in map units of 256 to a cell,
// relative to the building, and is turned by the building's direction.
constexpr int32_t kExitSlot = 73;

// A wall piece that counts the times it was asked to take its shape again.
class ShapedPiece : public CPassive
{
public:
    // The base method is not called, so the piece keeps its shape and the test sees just the
    // number of requests.
    void UpdateWallShape() override { ++updates; }
    int32_t updates = 0;
};

} // namespace placementtest

using placementtest::kExitSlot;
using placementtest::kPlacementTypes;

// Fixture with a 3 x 3 hall and a door variant of it. A building at (x, y) covers x - 1 to x + 1
// and y - 1 to y + 1, and the cell choices in the tests below rest on that. Make creates a
// building off the map, Place also puts it down, and Test asks for permission without changing the
// map.
class BuildingPlacement : public PlacementFixture
{
protected:
    void SetUp() override
    {
        PlacementFixture::SetUp();
        // The raised middle cell shows up again in the placing test: the reference height is z +
        // 600 at (24, 24) but plain z at (23, 24).
        CMeshInfo hall = HallMesh();
        // The middle cell is the highest.
        for (int32_t q = 0; q < 4; ++q)
            hall.m_cornerHeights[q][15 - 5] = 600;
        m_meshes.Register(hall);
        // The door is a copy of the finished hall, so footprint and heights are equal and a
        // different answer for "Door" and "Plain" comes from the exit slot.
        CMeshInfo door = hall;
        door.m_name = "Door3";
        // At direction 0 the exit cell lies two cells below the building's cell.
        door.m_slots[kExitSlot].position = CShort3(-512, 0, 0);
        m_meshes.Register(door);
        SetUpSides(kPlacementTypes);
    }

    // The building gets its type and side but no position. It is also entered in m_made, the list
    // that UnitsInTheFootprint walks to take units off the map.
    CBuilding* Make(const char* name, CPlayer* owner = nullptr)
    {
        auto* building = new CBuilding();
        EXPECT_EQ(building->InitFromType(FindRecordByName(name)), 1) << name;
        building->SetPlayer(owner != nullptr ? owner : m_owner);
        m_made.push_back(building);
        return building;
    }
    // Goes straight to PlaceAtCell without asking CanPlaceAt. The two differ: PlaceAtCell accepts
    // the world's corner, where CanPlaceAt refuses.
    CBuilding* Place(const char* name, int32_t x, int32_t y)
    {
        CBuilding* building = Make(name);
        EXPECT_EQ(building->PlaceAtCell(x, y, 0, 0, 0, 0), 1);
        return building;
    }
    Walker* PlaceUnit(CPlayer* owner, int32_t x, int32_t y)
    {
        Walker* unit = NewWalker(owner);
        unit->CreatePos(x, y, 0, 0, 0, 0);
        // The occupancy is written by hand, so a test that reuses the cell must clear the word
        // itself. WithCellOccupancy returns a changed copy, hence the assignment through the
        // reference.
        uint32_t& word = CellLayers().cellWord[CellIndex(x, y)];
        word = WithCellOccupancy(word, 0, 1);
        return unit;
    }
    static int32_t Test(CBuilding* building, int32_t x, int32_t y, int32_t ignoreUnits = 0)
    {
        int32_t height = 0;
        return building->CanPlaceAt(x, y, 0, 0, ignoreUnits, height);
    }
    // Returns the whole word, with occupancy and crossing bits together. Tests that care about one
    // level's occupancy pass it through CellOccupancy.
    static uint32_t Word(int32_t x, int32_t y) { return CellLayers().cellWord[CellIndex(x, y)]; }
};

TEST_F(BuildingPlacement, NeighbourFloorMayDifferBy48UnlessTheTypeKeepsTheGround)
{
    struct Case
    {
        int32_t step;
        const char* type;
        int32_t expected;
    };
    // The limit is inclusive and counts both ways: 48 up or down is accepted and 49 is refused.
    // The "Keep" rows show that its type bit lifts the limit.
    const Case cases[] = {{49, "Plain", 0},  {48, "Plain", 1}, {-49, "Plain", 0},
                          {-48, "Plain", 1}, {49, "Keep", 1},  {48, "Keep", 1}};
    // The left hall covers columns 23 to 25 and the one tried at x = 27 covers 26 to 28, so they
    // touch without overlapping and the height step is the one thing that can refuse.
    CBuilding* left = Place("Plain", 24, 24);
    EXPECT_EQ(left->GetPosition().GetHeight(), kGround);
    for (const Case& c : cases)
    {
        CShort3 at = left->GetPosition();
        at.z = static_cast<int16_t>(kGround + c.step);
        // The step is made by moving the neighbour's own position; the height layer is not written
        // here. That is why an accepted building still reports kGround as its height.
        left->SetPositionRaw(at);
        CBuilding* right = Make(c.type);
        int32_t height = 0;
        EXPECT_EQ(right->CanPlaceAt(27, 24, 0, 0, 0, height), c.expected) << c.type << " " << c.step;
        if (c.expected != 0)
        {
            EXPECT_EQ(height, kGround);
        }
    }
    // Two cells apart the ring does not reach the neighbour.
    EXPECT_EQ(Test(Make("Plain"), 28, 24), 1);
    // The buildings tried so far were made but not put down, so side 1 is still empty. Side 1 is
    // towards +x, as the hall placed at x = 27 shows.
    EXPECT_EQ(left->HasBuildingOnSide(1), 0);
    Place("Plain", 27, 24);
    EXPECT_EQ(left->HasBuildingOnSide(1), 1);
    EXPECT_EQ(left->HasBuildingOnSide(3), 0);
}

TEST_F(BuildingPlacement, UnitsInTheFootprint)
{
    struct Case
    {
        const char* who;
        int32_t editor;
        int32_t ignoreUnits;
        int32_t expected;
    };
    // A unit of the own or an allied side does not block, an enemy does unless units are ignored.
    // In the editor even an ally blocks. The "none" row marks the cell with no unit to be found
    // there, and that refuses too.
    const Case cases[] = {
        {"ally", 0, 0, 1}, {"own", 0, 0, 1},   {"enemy", 0, 0, 0},
        {"ally", 1, 0, 0}, {"enemy", 0, 1, 1}, {"none", 0, 0, 0},
    };
    const int32_t state = g_nGameState;
    for (const Case& c : cases)
    {
        const std::string who = c.who;
        if (who == "none")
        {
            // Occupancy 2 without any object on the cell: the test must refuse on the mark alone.
            uint32_t& word = CellLayers().cellWord[CellIndex(24, 25)];
            word = WithCellOccupancy(word, 0, 2);
        }
        else
            PlaceUnit(who == "ally" ? m_ally : who == "own" ? m_owner : m_enemy, 24, 25);
        // The editor state is set just around the call and put back at once, so the cleanup and
        // the next case run in the state the fixture started with.
        g_nGameState = c.editor != 0 ? static_cast<int32_t>(CGame::StateEditor) : state;
        EXPECT_EQ(Test(Make("Plain"), 24, 24, c.ignoreUnits), c.expected) << c.who << " editor " << c.editor;
        g_nGameState = state;
        // Every case uses cell (24, 25), so the unit has to leave the map before the next one.
        // Buildings are passed over because AsMoveable gives null for them.
        for (CMapObject* object : m_made)
        {
            if (object->AsMoveable() != nullptr && object->IsPlaced())
                object->UnregisterNet(0);
        }
        CellLayers().cellWord[CellIndex(24, 25)] = 0;
    }
    // A building in the way refuses even when units are ignored.
    Place("Plain", 24, 28);
    // The placed hall covers rows 27 to 29 and the new one rows 25 to 27, so they share row 27.
    EXPECT_EQ(Test(Make("Plain"), 24, 26, 1), 0);
}

TEST_F(BuildingPlacement, ExitCellMustBeFreeAndNotTooSteep)
{
    // The exit cell is (24, 26).
    CBuilding* door = Make("Door");
    // This accepted baseline shows that the refusals below come from the single change made before
    // each of them.
    EXPECT_EQ(Test(door, 24, 24), 1);

    // Row 26 lies just below the footprint's rows 23 to 25, so a mark here can refuse through the
    // exit cell check alone. The value 4 is what a placed building leaves in its cells.
    uint32_t& word = CellLayers().cellWord[CellIndex(24, 26)];
    word = WithCellOccupancy(word, 0, 4);
    EXPECT_EQ(Test(door, 24, 24), 0);
    word = 0;
    CellLayers().flags[CellIndex(24, 26)] = 0x08;
    EXPECT_EQ(Test(door, 24, 24), 0);
    CellLayers().flags[CellIndex(24, 26)] = 0;

    // The exit cell's outer corners stay on the ground while its inner ones take the building's height.
    CellLayers().height[CellIndex(24, 27)] = kGround + 3000;
    // Heights belong to cell corners: (24, 27) and (25, 27) are the lower two corners of exit cell
    // (24, 26), while its upper two are shared with the building.
    CellLayers().height[CellIndex(25, 27)] = kGround + 3000;
    EXPECT_EQ(Test(door, 24, 24), 0);
    // The hall has the same footprint but no such exit cell, which shows that the raised corners
    // do not disturb the footprint itself.
    EXPECT_EQ(Test(Make("Plain"), 24, 24), 1);
}

TEST_F(BuildingPlacement, NoBuildingCoversAnotherOnesExitCell)
{
    Place("Door", 24, 24);
    // Exit cell (24, 26): covered from (24, 27), free from (24, 28).
    EXPECT_EQ(Test(Make("Plain"), 24, 27), 0);
    // At y = 28 the hall covers rows 27 to 29 and leaves row 26 open; at y = 27 it would start on
    // the exit cell.
    EXPECT_EQ(Test(Make("Plain"), 24, 28), 1);
    // Across a bucket edge: the exit cell (28, 28) starts bucket (7, 7); the door stands in bucket (7, 6) above.
    Place("Door", 28, 26);
    // The hall covers 28 to 30 both ways and the door's footprint ends at row 27, so they meet in
    // exit cell (28, 28) alone. A bucket spans four cells (28 / 4 = 7, 26 / 4 = 6), so a search of
    // the hall's own bucket would miss the door.
    EXPECT_EQ(Test(Make("Plain"), 29, 29), 0);
}

TEST_F(BuildingPlacement, PlacingMarksTheFootprintFlattensAndClearsSurfacesButRoads)
{
    CCellLayers& layers = CellLayers();
    // One corner is lifted by 40, which the placement must level to the building's own height.
    layers.height[CellIndex(23, 23)] = kGround + 40;
    // Surfaces 1 and 6 must be cleared and 7 must survive under the building. The 3 at x = 26
    // checks that clearing stops at the footprint's last column, 25.
    layers.surface[CellIndex(23, 23)] = 1;
    layers.surface[CellIndex(24, 23)] = 6;
    layers.surface[CellIndex(25, 23)] = 7;
    layers.surface[CellIndex(26, 23)] = 3; // a corner outside the footprint's cells
    CBuilding* hall = Make("Plain");
    int32_t height = 0;
    ASSERT_EQ(hall->CanPlaceAt(24, 24, 0, 0, 0, height), 1);
    ASSERT_EQ(hall->PlaceAtCell(24, 24, 0, 0, 0, 1), 1);
    EXPECT_EQ(layers.surface[CellIndex(23, 23)] & 7, 0);
    EXPECT_EQ(layers.surface[CellIndex(24, 23)] & 7, 0);
    EXPECT_EQ(layers.surface[CellIndex(25, 23)] & 7, 7);
    EXPECT_EQ(layers.surface[CellIndex(26, 23)] & 7, 3);
    EXPECT_EQ(layers.height[CellIndex(23, 23)], hall->GetPosition().GetHeight());
    for (int32_t y = 23; y <= 25; ++y)
    {
        for (int32_t x = 23; x <= 25; ++x)
            EXPECT_EQ(CellOccupancy(Word(x, y), 0), 4u) << x << "," << y;
    }
    EXPECT_EQ(CellOccupancy(Word(26, 24), 0), 0u);
    const int32_t z = hall->GetPosition().GetHeight();
    EXPECT_EQ(layers.referenceHeight[CellIndex(24, 24)], z + 600);
    EXPECT_EQ(layers.referenceHeight[CellIndex(23, 24)], z);
    // The top point is the middle of cell 24, 24 * 256 + 128 = 6272 on both axes, at the height of
    // the raised cell.
    EXPECT_EQ(hall->m_ptTop, CShort3(24 * 256 + 128, 24 * 256 + 128, static_cast<int16_t>(z + 600)));
    // The side's list pointer can be null, so this check has to stop the test before the next line
    // follows it.
    ASSERT_NE(*m_owner->GetBuildings(), nullptr);
    EXPECT_EQ((*m_owner->GetBuildings())->GetSize(), 1);
    EXPECT_EQ(m_owner->m_statistics.m_buildingsBuilt, 1);
    EXPECT_EQ(m_owner->GetBuildingCount(hall->GetTypeId()), 1);

    // A 2 x 2 road block under the footprint refuses the next one.
    for (int32_t y = 30; y <= 31; ++y)
    {
        for (int32_t x = 30; x <= 31; ++x)
            layers.surface[CellIndex(x, y)] = 7;
    }
    // The hall at (31, 31) covers 30 to 32 and takes in the whole block; at (33, 33) it starts at
    // 32 and clears it. The single surface 7 cell under the first hall did not refuse it.
    EXPECT_EQ(Test(Make("Plain"), 31, 31), 0);
    EXPECT_EQ(Test(Make("Plain"), 33, 33), 1);
}

TEST_F(BuildingPlacement, ARoadOrRoadBlockMustTouchTheFootprintUnlessTheTypeSkipsIt)
{
    CCellLayers& layers = CellLayers();
    CBuilding* roadside = Make("Roadside");
    EXPECT_EQ(Test(roadside, 24, 24), 0);
    EXPECT_EQ(Test(Make("Plain"), 24, 24), 1);
    // Diagonal neighbours do not count.
    layers.cellWord[CellIndex(22, 22)] = 4;
    // Cell (22, 22) touches the footprint corner (23, 23) only diagonally, while (22, 24), tried
    // next, shares an edge with (23, 24).
    EXPECT_EQ(Test(roadside, 24, 24), 0);
    layers.cellWord[CellIndex(22, 22)] = 0;
    layers.cellWord[CellIndex(22, 24)] = 4;
    EXPECT_EQ(Test(roadside, 24, 24), 1);
    layers.cellWord[CellIndex(22, 24)] = 0;
    for (int32_t y = 24; y <= 25; ++y)
    {
        for (int32_t x = 21; x <= 22; ++x)
            layers.surface[CellIndex(x, y)] = 7;
    }
    EXPECT_EQ(Test(roadside, 24, 24), 0) << "the block must start at the neighbour cell";
    // Column 23 completes a 2 x 2 block whose first cell is the neighbour (22, 24). Half of that
    // block lies under the footprint, and the building is still accepted.
    layers.surface[CellIndex(23, 24)] = layers.surface[CellIndex(23, 25)] = 7;
    EXPECT_EQ(Test(roadside, 24, 24), 1);
}

TEST_F(BuildingPlacement, CellsOutsideTheWorldAreNeverTouched)
{
    CBuilding* hall = Make("Plain");
    int32_t height = 0;
    // The layers hold columns 0 to 63 here, yet 15 and 48 are refused as well: CanPlaceAt keeps a
    // margin inside the world's edge. The values 255, 256 and 100000 would catch a coordinate cut
    // to eight or sixteen bits, as 256 would turn into 0.
    for (const int32_t x : {-5, 0, 15, 48, 63, 64, 255, 256, 100000})
        EXPECT_EQ(hall->CanPlaceAt(x, 24, 0, 0, 0, height), 0) << x;
    EXPECT_EQ(hall->CanPlaceAt(24, 24, 2, 0, 0, height), 0);
    EXPECT_EQ(hall->CanPlaceAt(24, 24, -1, 0, 0, height), 0);
    EXPECT_EQ(Make("Below")->CanPlaceAt(24, 24, 0, 0, 0, height), 0) << "the type does not allow level 0";
    // PlaceAtCell has its own bounds check and must refuse by itself, since it can be called
    // without CanPlaceAt.
    EXPECT_EQ(hall->PlaceAtCell(300, 24, 0, 0, 0, 0), 0);
    EXPECT_EQ(hall->PlaceAtCell(24, 24, 3, 0, 0, 0), 0);
    // A peer may still place at the world's corner: the footprint's outer cells are skipped.
    CBuilding* corner = Make("Plain");
    EXPECT_EQ(corner->PlaceAtCell(0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(CellOccupancy(Word(0, 0), 0), 4u);
    EXPECT_EQ(CellOccupancy(Word(1, 1), 0), 4u);
    CBuilding* far = Make("Plain");
    // The footprint would be 62 to 64, so column and row 64 are left out; the last check makes
    // sure that (64, 63) took no mark.
    EXPECT_EQ(far->PlaceAtCell(63, 63, 0, 0, 0, 0), 1);
    EXPECT_EQ(CellOccupancy(Word(63, 63), 0), 4u);
    EXPECT_EQ(CellOccupancy(Word(64, 63), 0), 0u);
}

// MarkPassage sets one crossing bit per step on a line from the entrance out to the exit cell.
// Direction 1, for example, sets bit 3 at (30, 30), (31, 29), (32, 28) and (33, 27), and (34, 26)
// stays 0.
TEST_F(BuildingPlacement, PassageBitsForEachEntranceDirection)
{
    struct Case
    {
        int32_t shiftX, shiftY;
        int32_t bit;
        int32_t dx, dy;
    };
    // Entrance direction / 32 -> the first crossing's cell (relative to the entrance), its bit and the step.
    const Case cases[8] = {
        {0, 0, 0, 0, -1}, {0, 0, 3, 1, -1},  {1, 0, 1, 1, 0},  {1, 1, 2, 1, 1},
        {0, 1, 0, 0, 1},  {-1, 1, 3, -1, 1}, {0, 0, 1, -1, 0}, {0, 0, 2, -1, -1},
    };
    for (int32_t i = 0; i < 8; ++i)
    {
        // The words are compared whole, so bits left from the direction before would fail the next
        // one.
        ResetCellLayersForTests();
        // Meshes and records are looked up by name, so each direction needs a name of its own to
        // get its own entrance angle.
        const std::string name = "Pass" + std::to_string(i);
        CMeshInfo door = Mesh(name.c_str(), {1, 1, 1, 1});
        door.m_footprints[0] = kHall;
        door.m_slots[CBuilding::ReferenceSlot].position = CShort3(0, 0, 0);
        door.m_slots[kExitSlot].position = CShort3(-2560, 0, 0); // far: four steps
        // A full turn is 256, so the eight directions are 32 apart and the last, 224, still fits
        // the byte.
        door.m_entranceAngle = static_cast<uint8_t>(32 * i);
        m_meshes.Register(door);
        partest::LoadText("category type 5\nrecord \"" + name + "\" size 125 @0 0x10111 @1 \"" + name +
                          "\" @23 100 @92 1\n");
        CBuilding* building = Make(name.c_str());
        // CreatePos is used in place of PlaceAtCell because the cells near the entrance lie in the
        // footprint, and their words must hold the crossing bit and no occupancy.
        building->CreatePos(30, 30, 0, 0, 0, 0);
        building->MarkPassage();
        const Case& c = cases[i];
        for (int32_t k = 0; k < 4; ++k)
        {
            const int32_t x = 30 + c.shiftX + k * c.dx;
            const int32_t y = 30 + c.shiftY + k * c.dy;
            EXPECT_EQ(Word(x, y), CellEdgeBit(0, c.bit)) << "direction " << i << " step " << k;
        }
        // The fifth cell of the line must be empty, which fixes the length at exactly four steps.
        EXPECT_EQ(Word(30 + c.shiftX + 4 * c.dx, 30 + c.shiftY + 4 * c.dy), 0u) << "direction " << i;
        building->UnregisterNet(0);
    }
}

TEST_F(BuildingPlacement, AfterLoadMarksTheFootprintAgain)
{
    CBuilding* hall = Place("Plain", 24, 24);
    for (int32_t y = 23; y <= 25; ++y)
    {
        for (int32_t x = 23; x <= 25; ++x)
            CellLayers().cellWord[CellIndex(x, y)] = 0;
    }
    // The marks were wiped by hand while the building stayed on the map, so whatever the cells
    // hold afterwards was written by this call.
    hall->AfterLoad();
    for (int32_t y = 23; y <= 25; ++y)
    {
        for (int32_t x = 23; x <= 25; ++x)
            EXPECT_EQ(CellOccupancy(Word(x, y), 0), 4u);
    }
    // A building off the map marks nothing.
    CBuilding* loose = Make("Plain");
    loose->AfterLoad();
    EXPECT_EQ(CellOccupancy(Word(40, 40), 0), 0u);
}

TEST_F(BuildingPlacement, AfterLoadWritesTheSameBytesAsTheBuildingThatWasSaved)
{
    // A building placed with the mission keeps the top point it came with, which marking the cells would change.
    CBuilding* hall = Place("Plain", 24, 24);
    // Saves the hall into a fresh memory block and returns a copy. The inner scope ends the stream
    // before block and size are read, and the block is freed here once copied.
    const auto save = [hall]
    {
        uint8_t* block = nullptr;
        int32_t size = 0;
        {
            CMemoryStream stream(&block, &size, CStream::ModeWrite);
            EXPECT_EQ(hall->Save(stream), 1);
        }
        const std::vector<uint8_t> bytes(block, block + size);
        delete[] block;
        return bytes;
    };
    // An empty top, an arbitrary one and the one computed at placement: AfterLoad must keep
    // whichever it finds, not work it out anew.
    for (const CShort3 top : {CShort3(), CShort3(1, 2, 3), hall->m_ptTop})
    {
        hall->m_ptTop = top;
        const std::vector<uint8_t> saved = save();
        // With the middle cell cleared, the 4 expected below proves that the marking did run and
        // still left the top point alone.
        CellLayers().cellWord[CellIndex(24, 24)] = 0;
        hall->AfterLoad();
        EXPECT_EQ(CellOccupancy(Word(24, 24), 0), 4u);
        EXPECT_EQ(hall->m_ptTop, top);
        EXPECT_EQ(save(), saved);
    }
}

TEST_F(BuildingPlacement, GoodDirectionsFaceARoadAndTheDockCellFollowsTheDirection)
{
    CBuilding* door = Make("Door");
    EXPECT_EQ(door->FindGoodDirections(24, 24, 0), 0) << "no road anywhere";
    // A road on the exit cell of direction index 0 (two cells below the building's cell).
    CellLayers().cellWord[CellIndex(24, 26)] = 4;
    // The result is a bit mask with one bit for each direction index; the other bits are masked
    // off because this test makes no claim about them.
    EXPECT_EQ(door->FindGoodDirections(24, 24, 0) & 1, 1);

    int32_t x = 0, y = 0, direction = 0, height = 0;
    // Quarters are 64 apart: 40 is 24 away from 64 but 40 away from 0, so the direction becomes
    // 64.
    door->GetDockCellAt(24, 24, 40, x, y, direction, height);
    EXPECT_EQ(x, 24) << "no dock slot: the cell itself";
    EXPECT_EQ(y, 24);
    EXPECT_EQ(direction, 64) << "rounded to the nearer quarter";
    EXPECT_EQ(height, 0);
}

TEST_F(BuildingPlacement, ASiteClearsTheRubbleUnderItAndJoinsItsOwnersSites)
{
    auto* rubble = new CPassive();
    ASSERT_EQ(rubble->InitFromType(FindRecordByName("Rubble")), 1);
    rubble->CreatePos(24, 24, 0, 0, 0, 0);
    m_made.push_back(rubble);
    auto* rock = new CPassive();
    ASSERT_EQ(rock->InitFromType(FindRecordByName("Rock")), 1);
    // The rock stands in the footprint's corner cell, so it survives because of its type and not
    // its place. The second rubble at x = 27 is past the last column, 25, and checks the reach of
    // the clearing.
    rock->CreatePos(25, 25, 0, 0, 0, 0);
    m_made.push_back(rock);
    auto* outside = new CPassive();
    ASSERT_EQ(outside->InitFromType(FindRecordByName("Rubble")), 1);
    outside->CreatePos(27, 24, 0, 0, 0, 0);
    m_made.push_back(outside);

    CBuilding* site = Make("SiteT");
    ASSERT_EQ(site->PlaceAtCell(24, 24, 0, 0, 0, 0), 1);
    EXPECT_FALSE(rubble->IsPlaced());
    EXPECT_TRUE(rock->IsPlaced()) << "its type does not give way";
    EXPECT_TRUE(outside->IsPlaced());
    // Buildings of kind 7 go into a list of their own, apart from the one that holds finished
    // buildings.
    ASSERT_NE(*m_owner->GetBuildingsOfKind7(), nullptr);
    EXPECT_EQ((*m_owner->GetBuildingsOfKind7())->GetSize(), 1);
    EXPECT_EQ(m_owner->m_statistics.m_buildingsBuilt, 0) << "a site is not a building built";
    EXPECT_EQ(CellOccupancy(Word(24, 24), 0), 4u);
}

TEST_F(BuildingPlacement, AnOpenGateClearsTheCrossingsBesideItsSides)
{
    CBuilding* gate = Make("OpenGate");
    // The open state comes from the type record; the test stops here if it does not, since the
    // crossings below are cleared for an open gate.
    ASSERT_EQ(gate->m_byGateState, CBuilding::GateOpen);
    gate->CreatePos(30, 30, 0, 0, 0, 0);
    for (int32_t y = 24; y < 38; ++y)
    {
        for (int32_t x = 24; x < 38; ++x)
            CellLayers().cellWord[CellIndex(x, y)] = 0xF0;
    }
    gate->MarkPassage();
    // Footprint 29..31 x 29..31, grown: x0 = y0 = 28, x1 = y1 = 32; facing 0 clears above the top side.
    const uint32_t all = 0xF0;
    EXPECT_EQ(Word(29, 27), all & ~CellEdgeBit(0, 1));
    EXPECT_EQ(Word(32, 27), all & ~(CellEdgeBit(0, 1) | CellEdgeBit(0, 2)));
    EXPECT_EQ(Word(28, 27), all & ~CellEdgeBit(0, 3));
    // Row 27 is the row just above the grown area. The cells near its ends lose particular
    // crossings, and this one between them keeps its full value.
    EXPECT_EQ(Word(30, 27), all);
    EXPECT_EQ(Word(33, 30), all) << "the other sides keep theirs";
}

// A placed site makes its placement effect and has its side's doorways move their assembly points off its cells; the
// site of a sold building makes no effect.
TEST_F(BuildingPlacement, APlacedSiteMakesItsEffectAndMovesItsSidesAssemblyPointsOffIt)
{
    CBuilding* factory = Place("Door", 20, 20);
    CShort3 assembly;
    factory->GetAssemblyPoint(assembly);
    ASSERT_EQ(factory->m_bAssemblyFree, 1);
    // Counts the effects in the world's object grid that carry trace tag 1229, so other grid
    // objects and other effects do not disturb the number.
    const auto effects = [this]
    {
        int32_t count = 0;
        for (int32_t i = 0; i < m_world->GetGridObjectCount(); ++i)
        {
            auto* effect = dynamic_cast<CExpl*>(m_world->GetGridObject(i));
            count += effect != nullptr && effect->GetTraceTag() == 1229 ? 1 : 0;
        }
        return count;
    };
    CBuilding* site = Make("SiteFx");
    // The assembly point holds cell coordinates, not map units, so it can be passed on as the
    // site's cell. This puts the site's middle right on the point.
    ASSERT_EQ(site->PlaceAtCell(assembly.x, assembly.y, 0, 0, 0, 0), 1);
    EXPECT_EQ(effects(), 1);
    CShort3 moved;
    factory->GetAssemblyPoint(moved);
    EXPECT_NE(moved, assembly);
    EXPECT_NE(CellOccupancy(Word(moved.x, moved.y), 0), 4u);
    EXPECT_EQ(factory->m_bAssemblyFree, 1);

    CBuilding* sold = Make("SiteFx");
    // The mark must be set before the placement, which is where the effect is decided; the count
    // then stays at the 1 from the first site.
    sold->m_bySpecial = CBuilding::SpecialDismantling;
    ASSERT_EQ(sold->PlaceAtCell(40, 40, 0, 0, 0, 0), 1);
    EXPECT_EQ(effects(), 1);
    // Runs from the end so that entries leaving the list do not shift ones still to be visited.
    for (int32_t i = m_world->GetGridObjectCount() - 1; i >= 0; --i)
    {
        if (auto* effect = dynamic_cast<CExpl*>(m_world->GetGridObject(i)))
            effect->UnregisterNet(0);
    }
}

// A wall segment put down makes the wall pieces beside it take their shapes again; another building does not.
TEST_F(BuildingPlacement, AWallSegmentPutDownReshapesThePiecesBesideIt)
{
    for (const auto& [type, expected] : {std::pair{"WallSeg", 1}, std::pair{"Plain", 0}})
    {
        SCOPED_TRACE(type);
        auto* piece = new placementtest::ShapedPiece();
        ASSERT_EQ(piece->InitFromType(FindRecordByName("Piece")), 1);
        // The building at x = 25 covers columns 24 to 26, which puts the piece at 27 directly
        // beside it.
        piece->CreatePos(27, 24, 0, 0, 0, 0);
        m_made.push_back(piece);
        CBuilding* building = Place(type, 25, 24);
        EXPECT_EQ(piece->updates, expected);
        // Both leave the map because the next round uses the same cells, with a new piece whose
        // count starts at 0.
        building->UnregisterNet(0);
        piece->UnregisterNet(0);
    }
}

TEST_F(BuildingPlacement, EveryFootprintCellIsMarkedOnTheMinimapWithoutASign)
{
    // A building put down before the minimap has a world marks nothing there.
    testsupport::StubCallLog log;
    MiniMapForgetWorld(m_world);
    CBuilding* early = Place("Plain", 24, 24);
    EXPECT_TRUE(log.Matching("MiniMapDrawObject").empty());

    MiniMapSetWorld(m_world);
    MiniMapSetPlayer(m_owner->GetGamePlayer());
    // The player's own mask and the owners shown come with a full redraw: here a viewer that sees every block, and
    // every owner's objects.
    MiniMapSetViewerMask(0);
    MiniMapSetShownMask(0xFFFF);
    // The side's number and the building's colour as they appear in a logged call. The colour is
    // taken from the first hall and also expected of the second, which has the same owner.
    const std::string seen = " " + std::to_string(m_owner->GetGamePlayer()->m_iff) + " " +
                             std::to_string(early->GetColourValue()) + " ";
    // Builds the nine expected calls row by row from the upper left. The lists are compared in
    // order, so the order of drawing is checked too. The last number is 1 for a mark shown and 0
    // for one taken away.
    const auto footprintMarks = [&](int32_t cx, int32_t cy, int32_t show)
    {
        std::vector<std::string> marks;
        for (int32_t y = cy - 1; y <= cy + 1; ++y)
        {
            for (int32_t x = cx - 1; x <= cx + 1; ++x)
                marks.push_back("MiniMapDrawObject 64" + seen + std::to_string(x) + " " + std::to_string(y) + " 0 " +
                                std::to_string(show));
        }
        return marks;
    };
    struct Step
    {
        const char* what;
        std::function<void()> act;
        int32_t x, y, show;
    };
    // Captured by reference: the first step fills it and the second uses it, so the steps must run
    // in the order listed.
    CBuilding* late = nullptr;
    const Step steps[] = {
        {"placed", [&] { late = Place("Plain", 34, 24); }, 34, 24, 1},
        {"cells given up", [&] { late->SetOccupancy(0, -1, -1, -1, -1); }, 34, 24, 0},
        {"loaded", [&] { early->AfterLoad(); }, 24, 24, 1},
    };
    for (const Step& step : steps)
    {
        log.Clear();
        step.act();
        EXPECT_EQ(log.Matching("MiniMapDrawObject"), footprintMarks(step.x, step.y, step.show)) << step.what;
    }
    // The marks make no map sign: signs are saved, and a loaded game must hold those of the game that saved it.
    EXPECT_EQ(early->GetMapSign(), -1);
    EXPECT_EQ(late->GetMapSign(), -1);
    EXPECT_EQ(m_world->m_aMapSigns.GetSize(), 0);
    // The minimap state is shared beyond this fixture's objects, so it is released before the next
    // test.
    MiniMapRelease();
}

TEST_F(BuildingPlacement, OnlySiteTypeMinusOneNamesNoSiteForSellingAndDismantling)
{
    m_owner->m_buildingsRecyclePercent = 50;
    // This is the shared type record, so a change to it reaches the buildings placed afterwards.
    // Each case therefore writes its site type before it places its hall.
    CParRecord* record = CParamDatabase::Instance().GetRecord(FindRecordByName("Plain"));
    ASSERT_NE(record, nullptr);
    struct Case
    {
        int32_t siteType;
        bool namesSite;
    };
    // Type 0 is a valid site type, so a check for "greater than zero" would wrongly treat it as
    // none.
    const Case cases[] = {{-1, false}, {0, true}, {3, true}};
    int32_t x = 20;
    for (const Case& c : cases)
    {
        record->SetInt(BuildingTypeFields::SiteType, c.siteType);
        CBuilding* hall = Place("Plain", x, 24);
        auto* sell = new CCommand(335);
        hall->SetCommand(sell);
        sell->Release();
        EXPECT_EQ((hall->m_bySpecial & CBuilding::SpecialSelling) != 0, c.namesSite) << c.siteType;

        // A building taken down in place of its site leaves the cells to the site.
        hall->m_bySpecial = CBuilding::SpecialDismantling;
        hall->SetOccupancy(0, -1, -1, -1, -1);
        EXPECT_EQ(CellOccupancy(Word(x, 24), 0), c.namesSite ? 4u : 0u) << c.siteType;
        // The cases that name a site leave their cells marked, so each hall gets fresh ground: the
        // columns are 19 to 21, 25 to 27 and 31 to 33.
        x += 6;
    }
}
