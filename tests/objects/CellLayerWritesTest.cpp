#include "objects/CMapObject.h"
#include "objects/Footprints.h"
#include "tests/objects/ObjectFixture.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{

constexpr uint32_t kOneCell = 1u << 15;
constexpr uint32_t kCellBlock = (1u << 30) | (1u << 28) | 0xEEE0;
constexpr uint32_t kEveryEdge = 0xFFu << 4;

constexpr const char* kCellTypes = R"(
category type 5
record "Post" size 33 @0 0x11 @1 "One" @23 10
record "Hall" size 33 @0 0x11 @1 "Block" @23 10
)";

// An obstacle that counts how often its edges were set again.
class EdgeWall : public CMapObject
{
public:
    bool IsObstacle(int32_t) override { return true; }
    void ClearFootprintEdges() override { ++m_cleared; }
    int32_t m_cleared = 0;
};

uint32_t& CellWordAt(int32_t x, int32_t y)
{
    return CellLayers().cellWord[CellIndex(x, y)];
}

int32_t KeyOrder(const AdjacentCellEntry& a, const AdjacentCellEntry& b)
{
    return a.key < b.key ? 1 : 0;
}

} // namespace

class CellLayerWrites : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        CMeshInfo one = Mesh("One", {1, 1, 1, 1});
        for (uint32_t& word : one.m_footprints)
            word = kOneCell;
        // Corner 0 of the cell is closed.
        one.m_cornerMasks[1] = uint64_t{1} << 63;
        m_meshes.Register(one);
        CMeshInfo block = Mesh("Block", {1, 1, 1, 1});
        for (uint32_t& word : block.m_footprints)
            word = kCellBlock;
        m_meshes.Register(block);
        partest::LoadText(kCellTypes);
    }
    void TearDown() override
    {
        ObjectFixture::TearDown();
    }

    template <class T = CMapObject>
    T* Make(const char* name, int32_t x, int32_t y, int32_t level = 0, uint8_t heading = 0)
    {
        auto* object = new T();
        EXPECT_EQ(object->InitFromType(FindRecordByName(name)), 1);
        CShort3 position;
        position.SetU(CellCentre(x), CellCentre(y), static_cast<uint16_t>(level << 13));
        object->SetPositionRaw(position);
        object->SetDirectionRaw(CByte3(heading, 0, 0));
        if (name == std::string("Hall"))
            object->SetSingleCell(0);
        return object;
    }
};

TEST_F(CellLayerWrites, HeightClassesTwoCellsAByteEvenXHigh)
{
    CCellLayers& layers = CellLayers();
    layers.height[CellIndex(10, 10)] = 2000;
    SetCellOccupancyAndHeight(1, 10, 10, 0, 736);
    EXPECT_EQ(HeightClass(layers, 10, 10), 1);
    EXPECT_EQ(layers.halfBytes[CellIndex(10, 10) >> 1], 0x10);
    SetCellOccupancyAndHeight(1, 10, 10, 0, 737);
    EXPECT_EQ(HeightClass(layers, 10, 10), 2);
    EXPECT_EQ(CellOccupancy(CellWordAt(10, 10), 0), 1u);
    EXPECT_EQ(layers.referenceHeight[CellIndex(10, 10)], 2000 + 737);
    // A tall object stays at class 15 and leaves the other cell of its byte alone.
    SetCellOccupancyAndHeight(2, 11, 10, 0, 5000);
    EXPECT_EQ(layers.halfBytes[CellIndex(10, 10) >> 1], 0x2F);
    SetCellOccupancyAndHeight(0, 11, 10, 0, 5000);
    EXPECT_EQ(layers.halfBytes[CellIndex(10, 10) >> 1], 0x20);
    EXPECT_EQ(layers.referenceHeight[CellIndex(11, 10)], 0);
    // Below the surface the floor is 2048 and the classes stay.
    SetCellOccupancyAndHeight(3, 10, 10, 1, 900);
    EXPECT_EQ(CellOccupancy(CellWordAt(10, 10), 1), 3u);
    EXPECT_EQ(CellOccupancy(CellWordAt(10, 10), 0), 1u);
    EXPECT_EQ(layers.tunnelHeight[CellIndex(10, 10)], 2048 + 900);
    EXPECT_EQ(HeightClass(layers, 10, 10), 2);

    SetCellHeightClass(1, 10, 10, 640);
    EXPECT_EQ(HeightClass(layers, 10, 10), 2);
    SetCellHeightClass(1, 10, 10, 641);
    EXPECT_EQ(HeightClass(layers, 10, 10), 1);
    SetCellHeightClass(0, 10, 10, 5000);
    EXPECT_EQ(HeightClass(layers, 10, 10), 0);
    // Cells outside the layers are not written.
    SetCellOccupancyAndHeight(1, 256, 255, 0, 900);
    SetCellOccupancyAndHeight(1, -1, 0, 0, 900);
    SetCellHeightClass(1, 0, 256, 900);
    EXPECT_EQ(layers.halfBytes[CCellLayers::Cells / 2 - 1], 0);
}

TEST_F(CellLayerWrites, OccupancyOfTheCoveredCells)
{
    CMapObject* post = Make("Post", 5, 5);
    post->SetOccupancy(3, -1, 0, 0, -1);
    EXPECT_EQ(CellOccupancy(CellWordAt(5, 5), 0), 3u);
    post->SetOccupancy(7, 6, 5, 1, 0);
    EXPECT_EQ(CellWordAt(6, 5), 7u << 15);

    CMapObject* hall = Make("Hall", 10, 10);
    hall->SetOccupancy(4, -1, -1, -1, -1);
    int32_t covered = 0;
    for (int32_t y = 8; y <= 12; ++y)
    {
        for (int32_t x = 8; x <= 12; ++x)
            covered += CellOccupancy(CellWordAt(x, y), 0) == 4 ? 1 : 0;
    }
    EXPECT_EQ(covered, 9);
    EXPECT_EQ(CellOccupancy(CellWordAt(11, 11), 0), 4u);
    // At the corner of the layers only the cells inside are written.
    hall->SetOccupancy(2, 255, 255, 0, -1);
    EXPECT_EQ(CellOccupancy(CellWordAt(254, 254), 0), 2u);
    EXPECT_EQ(CellOccupancy(CellWordAt(255, 255), 0), 2u);
    hall->SetOccupancy(2, 0, 0, 0, -1);
    EXPECT_EQ(CellOccupancy(CellWordAt(1, 1), 0), 2u);
    post->Release();
    hall->Release();
}

TEST_F(CellLayerWrites, FootprintEdgesClearTheLinksIntoTheCells)
{
    const auto fill = []
    {
        for (int32_t y = 0; y < 20; ++y)
        {
            for (int32_t x = 0; x < 20; ++x)
                CellWordAt(x, y) = kEveryEdge;
        }
    };
    const auto edges = [](int32_t x, int32_t y)
    {
        return (CellWordAt(x, y) >> 4) & 0xF;
    };
    CMapObject* post = Make("Post", 10, 10);
    fill();
    post->ClearFootprintEdgesAt(10, 10, 0, 0);
    EXPECT_EQ(edges(10, 10), 0u);
    EXPECT_EQ(edges(10, 11), 0xFu & ~1u & ~4u & ~8u); // b0, then the corners 2 and 3 (b3, b2)
    EXPECT_EQ(edges(11, 10), 0xFu & ~2u & ~4u);       // b1, corner 1 (b2)
    EXPECT_EQ(edges(9, 11), 0xFu & ~8u);
    EXPECT_EQ(edges(11, 11), 0xFu & ~4u);
    EXPECT_EQ(edges(9, 10), 0xFu & ~8u);      // corner 0
    EXPECT_EQ(CellWordAt(10, 10) >> 8, 0xFu); // level 1 untouched

    // Corner 0 closed by the mesh (heading 64), or a blocked cell above: the corner links stay.
    fill();
    post->ClearFootprintEdgesAt(10, 10, 0, 64);
    EXPECT_EQ(edges(9, 10), 0xFu);
    fill();
    CellWordAt(10, 9) = WithCellOccupancy(CellWordAt(10, 9), 0, 4);
    post->ClearFootprintEdgesAt(10, 10, 0, 0);
    EXPECT_EQ(edges(9, 10), 0xFu);
    EXPECT_EQ(edges(11, 10), 0xFu & ~2u);
    // Level 1 has its own bits; at the last cell nothing outside the layers is touched.
    fill();
    post->ClearFootprintEdgesAt(10, 10, 1, 0);
    EXPECT_EQ(edges(10, 10), 0xFu);
    EXPECT_EQ((CellWordAt(10, 10) >> 8) & 0xF, 0u);
    post->ClearFootprintEdgesAt(255, 255, 0, 0);
    post->ClearFootprintEdgesAt(0, 0, 0, 0);
    post->Release();
}

TEST_F(CellLayerWrites, FreeCellSearchesPreferFreeCellsNearTheGoal)
{
    CMapObject* post = Make("Post", 10, 10);
    CShort3 goal;
    goal.SetU(CellCentre(20), CellCentre(10), 0);
    const auto find = [&](int32_t mode, bool eight, int32_t exX = -1, int32_t exY = -1)
    {
        CShort3 out(-1, -1, -1);
        const int32_t found = eight ? post->FindFreeAdjacentCell8(goal, mode, exX, exY, -1, -1, out)
                                    : post->FindFreeAdjacentCell(goal, mode, exX, exY, -1, -1, out);
        return found != 0 ? std::make_pair(static_cast<int32_t>(out.x), static_cast<int32_t>(out.y))
                          : std::make_pair(-1, -1);
    };
    using Cell = std::pair<int32_t, int32_t>;
    EXPECT_EQ(find(0, false), Cell(11, 10));
    EXPECT_EQ(find(0, true), Cell(11, 10));
    EXPECT_EQ(find(2, false), Cell(-1, -1)); // no water
    EXPECT_EQ(find(3, false), Cell(-1, -1));

    // A fallback is held only until the first free cell, even a farther one.
    for (const Cell& c : {Cell(10, 9), Cell(11, 10), Cell(10, 11)})
        CellWordAt(c.first, c.second) = WithCellOccupancy(0, 0, 1);
    EXPECT_EQ(find(0, false), Cell(9, 10));
    CellWordAt(9, 10) = WithCellOccupancy(0, 0, 3);
    EXPECT_EQ(find(0, false), Cell(11, 10));
    EXPECT_EQ(find(0, false, 11, 10), Cell(10, 9));
    // The goal's own cell counts as free; diagonals only in the eight-cell search.
    goal.SetU(CellCentre(10), CellCentre(11), 0);
    EXPECT_EQ(find(0, false), Cell(10, 11));
    EXPECT_EQ(find(0, true), Cell(10, 11));
    goal.SetU(CellCentre(20), CellCentre(10), 0);
    EXPECT_EQ(find(0, true), Cell(11, 9));
    // Water cells for mode 2 and 1; flag bit 3 keeps a ground cell out.
    CellWordAt(11, 9) = 9;
    EXPECT_EQ(find(2, true), Cell(11, 9));
    EXPECT_EQ(find(0, true), Cell(11, 11));
    CellLayers().flags[CellIndex(11, 11)] = 0x08;
    EXPECT_EQ(find(0, true), Cell(9, 9));
    EXPECT_EQ(find(1, true), Cell(11, 9));

    // Level 1 cells qualify where the level is present.
    CMapObject* below = Make("Post", 30, 30, 1);
    CellWordAt(31, 30) = 1u << 19;
    CShort3 out;
    goal.SetU(CellCentre(40), CellCentre(30), 1 << 13);
    EXPECT_EQ(below->FindFreeAdjacentCell(goal, 0, -1, -1, -1, -1, out), 1);
    EXPECT_EQ(out, CShort3(31, 30, 1));
    EXPECT_EQ(below->FindFreeAdjacentCell(goal, 2, -1, -1, -1, -1, out), 0); // kind 0 or 15: no water

    // At the corner of the layers the cells outside are skipped.
    CMapObject* corner = Make("Post", 0, 0);
    goal.SetU(0, 0, 0);
    EXPECT_EQ(corner->FindFreeAdjacentCell8(goal, 0, out), 1);
    EXPECT_EQ(out, CShort3(1, 0, 0));
    for (CMapObject* object : {post, below, corner})
        object->Release();
}

TEST_F(CellLayerWrites, FootprintSearchesWalkTheRing)
{
    CMapObject* hall = Make("Hall", 10, 10);
    CShort3 goal;
    goal.SetU(CellCentre(10), CellCentre(20), 0);
    CShort3 out;
    EXPECT_EQ(hall->FindFreeAdjacentCell(goal, 0, -1, -1, -1, -1, out), 1);
    EXPECT_EQ(out, CShort3(10, 12, 0));
    EXPECT_EQ(hall->FindFreeAdjacentCell8(goal, 0, 10, 12, -1, -1, out), 1);
    EXPECT_EQ(out, CShort3(9, 12, 0));

    CAdjacentCellArray cells(&KeyOrder);
    EXPECT_EQ(hall->CollectAdjacentCells(goal, 0, -1, -1, -1, -1, -1, -1, cells), 16);
    EXPECT_EQ(CShort3(cells[0].x, cells[0].y, cells[0].level), CShort3(10, 12, 0));
    // Away from a point above: the farthest cells (the row below) come first.
    CellWordAt(11, 12) = WithCellOccupancy(0, 0, 2);
    EXPECT_EQ(hall->CollectAdjacentCells(goal, 0, 9, 12, -1, -1, 10, 0, cells), 15);
    // Equal keys: the later cell goes first.
    const std::vector<std::pair<int32_t, int32_t>> firstFour = {{12, 12}, {8, 12}, {11, 12}, {10, 12}};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(std::make_pair(int32_t{cells[i].x}, int32_t{cells[i].y}), firstFour[i]) << i;
    EXPECT_EQ(cells[0].key, 0x7FFFFFFF - (12 * 256 + 256));
    EXPECT_EQ(cells[2].occupied, 1);
    EXPECT_EQ(cells[3].occupied, 0);
    EXPECT_EQ(std::make_pair(int32_t{cells[14].x}, int32_t{cells[14].y}), std::make_pair(10, 8));
    for (int32_t i = 1; i < cells.GetSize(); ++i)
        EXPECT_LE(cells[i - 1].key, cells[i].key);

    // A single-cell object offers its eight neighbours; at the corner of the layers only those inside.
    CMapObject* corner = Make("Post", 255, 255);
    EXPECT_EQ(corner->CollectAdjacentCells(goal, 0, -1, -1, -1, -1, -1, -1, cells), 3);
    hall->Release();
    corner->Release();
}

TEST_F(CellLayerWrites, ObstaclesInTheAreaSetTheirEdgesAgain)
{
    AddWorld(0);
    auto* wall = Make<EdgeWall>("Post", 10, 10);
    auto* far = Make<EdgeWall>("Post", 40, 40);
    auto* hall = Make<EdgeWall>("Hall", 20, 10);
    for (EdgeWall* object : {wall, far, hall})
    {
        object->CreatePos(object->GetPosition().GetCellX(), object->GetPosition().GetCellY(), 0, 0, 0, 0);
        object->m_cleared = 0;
    }
    EXPECT_TRUE(ReapplyObstacleEdges(CInt4(11, 11, 13, 13), 0));
    EXPECT_EQ(wall->m_cleared, 1);
    EXPECT_EQ(far->m_cleared, 0);
    EXPECT_EQ(hall->m_cleared, 0);
    // Footprint objects in the buckets are called wherever their cell lies.
    EXPECT_TRUE(ReapplyObstacleEdges(CInt4(17, 12, 18, 13), 0));
    EXPECT_EQ(hall->m_cleared, 1);
    EXPECT_FALSE(ReapplyObstacleEdges(CInt4(11, 11, 13, 13), 1));
    EXPECT_FALSE(ReapplyObstacleEdges(CInt4(30, 50, 32, 52), 0));
    for (EdgeWall* object : {wall, far, hall})
    {
        object->UnregisterNet(0);
        object->Release();
    }
}
