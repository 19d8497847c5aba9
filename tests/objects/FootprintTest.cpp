/*
 * Checks the footprint word, a 4 x 4 cell pattern in the low 16 bits with the column and row of
 * the object's own cell in the top four, first as plain bit arithmetic and then through map
 * objects. The free-function tests pass words and cell coordinates directly and compare cells,
 * rectangles, bucket masks and distances. The fixture then puts two different words on one mesh,
 * so that an object's answers show which heading's word was used. Cells are x, y pairs, rectangles
 * exclude their right and bottom edges, and one cell is 256 distance units.
 */
#include "objects/CMapObject.h"
#include "objects/Footprints.h"
#include "tests/objects/ObjectFixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{

// ox 1, oy 0; pattern cells (0, 0), (0, 3), (1, 1) and (1, 2): bits 15, 12, 10 and 9.
constexpr uint32_t kSpread = (1u << 30) | (1u << 15) | (1u << 12) | (1u << 10) | (1u << 9);
// A 3 x 3 block with the object's cell in its middle.
constexpr uint32_t kBlock = (1u << 30) | (1u << 28) | 0xEEE0;

// Tests offsets of up to 5 cells on each side, while a pattern reaches at most 3 from the object's
// cell, so a cell wrongly reported outside the pattern shows up too. The result is ordered by row,
// then by column, and expected lists must follow that order.
std::vector<std::pair<int32_t, int32_t>> CoveredCells(uint32_t word, int32_t x, int32_t y)
{
    std::vector<std::pair<int32_t, int32_t>> cells;
    for (int32_t cy = y - 5; cy <= y + 5; ++cy)
    {
        for (int32_t cx = x - 5; cx <= x + 5; ++cx)
        {
            if (FootprintWordCovers(cx - x, cy - y, word))
                cells.emplace_back(cx, cy);
        }
    }
    return cells;
}

// "Large" names the mesh "Block", which the fixture registers with its own footprint words.
constexpr const char* kFootprintTypes = R"(
category type 5
record "Single" size 33 @0 0x11 @1 "M1" @23 10
record "Large" size 33 @0 0x11 @1 "Block" @23 10
)";

} // namespace

TEST(Footprints, PatternCellsLieAroundTheObjectsCell)
{
    // With ox 1, pattern column 0 lands on x = 10 - 1 = 9 and column 3 on 12; with oy 0, pattern
    // row 1 lands on y = 11.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{9, 10}, {12, 10}, {10, 11}, {11, 11}};
    EXPECT_EQ(CoveredCells(kSpread, 10, 10), expected);
    CInt4 rect;
    GetFootprintRect(rect, 10, 10, 0, kSpread);
    EXPECT_EQ(rect, CInt4(9, 10, 13, 12));
    // A word without pattern cells gives the empty rectangle, not the object's own cell.
    GetFootprintRect(rect, 10, 10, 0, 0);
    EXPECT_EQ(rect, CInt4());

    uint64_t bitmap = 0;
    FootprintToBitmap(1u << 15, bitmap);
    // The bitmap has eight bits to a row, so bit 36 is row 4, column 4, which leaves room for a
    // ring on every side.
    EXPECT_EQ(bitmap, uint64_t{1} << 36);
    // The rings of one cell: its 3 x 3 block and its cross.
    ExpandFootprintRing(1u << 15, bitmap);
    EXPECT_EQ(bitmap, 0x3838'3800'0000u);
    // The cross has fewer bits than the block already in the bitmap, so this also shows that the
    // old value is replaced, not added to.
    ExpandFootprintRing4(1u << 15, bitmap);
    EXPECT_EQ(bitmap, 0x1038'1000'0000u);
}

TEST(Footprints, PlacementBitsAreNoCells)
{
    // The one-cell words of particle emitters carry bits 24-27 beside the anchor.
    for (const uint32_t word : {0x3A000008u, 0x00008000u, 0xCA001000u, 0xFF000001u})
    {
        // Each word's single pattern bit lies exactly at its origin: 0xCA001000 has ox 3, oy 0 and
        // bit 12, which is row 0, column 3, so the covered cell is the object's own.
        EXPECT_EQ(CoveredCells(word, 10, 10), (std::vector<std::pair<int32_t, int32_t>>{{10, 10}})) << std::hex << word;
        CInt4 rect;
        GetFootprintRect(rect, 10, 10, 0, word);
        EXPECT_EQ(rect, CInt4(10, 10, 11, 11));
        EXPECT_EQ(FootprintNeighbourMask(word, 10, 10), 0);
        EXPECT_EQ(DistanceFromFootprint(10, 10, 0, word, 12, 10, 0), 512);
    }
}

TEST(Footprints, NeighbourBucketsTheFootprintReachesInto)
{
    struct Case
    {
        int32_t x, y;
        uint8_t mask;
    };
    // Buckets are 4 x 4 cells. At (11, 9) the block covers x 10 to 12, and 12 is the first column
    // of the next bucket; at (8, 8) it starts at 7 on both axes and so touches three earlier
    // buckets.
    const Case cases[] = {
        {9, 9, 0x00},   // the block lies in bucket (2, 2)
        {11, 9, 0x08},  // reaches right
        {11, 11, 0x0B}, // right, below and right-below
        {8, 8, 0xD0},   // left, above and left-above
        {8, 10, 0x10},  {10, 8, 0x40},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FootprintNeighbourMask(kBlock, c.x, c.y), c.mask) << c.x << ", " << c.y;
}

// Against the plain reading (each pattern row and column sorted into above, inside or below the bucket one by one),
// over patterns spread through all 2^16, every origin and every cell of a bucket.
TEST(Footprints, NeighbourMaskMatchesRowByRowSorting)
{
    // Collects the pattern bits of the rows above, inside and below the bucket, and likewise the
    // column bits left, inside and right. A neighbour is reached when its row bits and column bits
    // share a bit, since that bit is a covered cell in both ranges.
    const auto reference = [](uint32_t word, int32_t cellX, int32_t cellY)
    {
        constexpr uint8_t directions[3][3] = {{0x80, 0x40, 0x20}, {0x10, 0x00, 0x08}, {0x04, 0x02, 0x01}};
        uint32_t rows[3] = {};
        uint32_t columns[3] = {};
        for (int32_t k = 0; k < 4; ++k)
        {
            // The row's place relative to the bucket's first row, from -3 to 6; 0 to 3 is inside.
            const int32_t row = (cellY & 3) - FootprintOy(word) + k;
            rows[row < 0 ? 0 : row > 3 ? 2 : 1] |= (word >> (12 - 4 * k)) & 0xFu;
            const int32_t column = (cellX & 3) - FootprintOx(word) + k;
            columns[column < 0 ? 0 : column > 3 ? 2 : 1] |= 8u >> k;
        }
        uint8_t mask = 0;
        for (int32_t v = 0; v < 3; ++v)
            for (int32_t h = 0; h < 3; ++h)
                if ((rows[v] & columns[h]) != 0)
                    mask = static_cast<uint8_t>(mask | directions[v][h]);
        return mask;
    };
    int32_t mismatches = 0;
    // Tries the first 64 patterns one by one, then strides by 37 to keep the run short while still
    // mixing the bits of all four rows.
    for (uint32_t pattern = 0; pattern <= 0xFFFF; pattern += pattern < 64 ? 1 : 37)
        for (uint32_t origin = 0; origin < 16; ++origin)
            for (int32_t cell = 0; cell < 16; ++cell)
            {
                // The constant sets bits 25 and 27, which must not affect the mask.
                const uint32_t word = origin << 28 | 0x0A000000u | pattern;
                // 40 and 80 are multiples of 4, so cell runs over the 16 positions of a single
                // bucket.
                const int32_t x = 40 + (cell & 3);
                const int32_t y = 80 + (cell >> 2);
                // The count rises only on a mismatch, and only the first five are printed, so a
                // broken mask does not flood the log.
                if (FootprintNeighbourMask(word, x, y) != reference(word, x, y) && ++mismatches <= 5)
                    ADD_FAILURE() << std::hex << word << std::dec << " at " << x << ", " << y;
            }
    EXPECT_EQ(mismatches, 0);
}

TEST(Footprints, DistancesAreMaxPlusHalfMin)
{
    // 300 + 100 / 2 = 350, with the sign dropped.
    EXPECT_EQ(ApproxDistance(-300, 100), 350);
    // The nearest covered cell is (12, 10), two cells away: 2 * 256 = 512.
    EXPECT_EQ(DistanceFromFootprint(10, 10, 0, kSpread, 14, 10, 0), 512);
    EXPECT_EQ(DistanceFromFootprint(10, 10, 0, kSpread, 11, 11, 0), 0);
    EXPECT_EQ(DistanceFromFootprint(10, 10, 0, 0, 11, 11, 0), FarDistance);
}

class MapFootprint : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        CMeshInfo block = Mesh("Block", {1, 1, 1, 1});
        for (uint32_t& word : block.m_footprints)
            word = kBlock;
        // Word 1 belongs to heading 64, a quarter turn; the differing pattern makes a wrong choice
        // of word visible.
        block.m_footprints[1] = kSpread;
        m_meshes.Register(block);
        partest::LoadText(kFootprintTypes);
    }

    // Places the object at the centre of its cell: x 5 becomes 5 * 256 + 128 = 1408. Coordinates
    // above 127 would not fit the 16-bit position. The caller must release the result, as the
    // fixture keeps no list of these objects.
    CMapObject* Make(const char* name, int32_t x, int32_t y, uint8_t heading = 0)
    {
        auto* object = new CMapObject();
        EXPECT_EQ(object->InitFromType(FindRecordByName(name)), 1);
        object->SetPositionRaw(CShort3(static_cast<int16_t>(x * 256 + 128), static_cast<int16_t>(y * 256 + 128), 0));
        object->SetDirectionRaw(CByte3(heading, 0, 0));
        return object;
    }
};

TEST_F(MapFootprint, AdjacencyOfSingleCellAndFootprintObjects)
{
    CMapObject* single = Make("Single", 5, 5);
    struct Case
    {
        int32_t x, y;
        bool four, eight;
    };
    const Case singleCases[] = {
        {4, 5, true, true}, {5, 6, true, true}, {6, 6, false, true}, {5, 5, false, false}, {7, 5, false, false},
    };
    for (const Case& c : singleCases)
    {
        EXPECT_EQ(single->IsCellAdjacent4(c.x, c.y, 0), c.four) << c.x << ", " << c.y;
        EXPECT_EQ(single->IsCellAdjacent8(c.x, c.y, 0), c.eight) << c.x << ", " << c.y;
    }
    // A side neighbour on level 0 is no neighbour on level 1.
    EXPECT_FALSE(single->IsCellAdjacent4(4, 5, 1));

    CMapObject* large = Make("Large", 10, 10);
    large->SetSingleCell(0);
    // The block covers 9 to 11 on both axes, so (8, 10) touches a side, (8, 8) only a corner, and
    // covered cells such as (11, 11) are not adjacent.
    const Case largeCases[] = {
        {8, 10, true, true},    {12, 11, true, true},   {8, 8, false, true},   {10, 10, false, false},
        {11, 11, false, false}, {13, 10, false, false}, {7, 10, false, false},
    };
    for (const Case& c : largeCases)
    {
        EXPECT_EQ(large->IsCellAdjacent4(c.x, c.y, 0), c.four) << c.x << ", " << c.y;
        EXPECT_EQ(large->IsCellAdjacent8(c.x, c.y, 0), c.eight) << c.x << ", " << c.y;
    }
    EXPECT_TRUE(large->OccupiesCell(9, 11, 0));
    EXPECT_FALSE(large->OccupiesCell(9, 11, 1));
    EXPECT_FALSE(large->OccupiesCell(8, 11, 0));
    CInt4 rect;
    large->GetFootprintRect(rect);
    EXPECT_EQ(rect, CInt4(9, 9, 12, 12));
    // Another quarter turn takes its own word.
    large->GetFootprintRectAt(rect, 10, 10, 64);
    EXPECT_EQ(rect, CInt4(9, 10, 13, 12));
    EXPECT_TRUE(large->FootprintCoversAt(10, 10, 64, 12, 10));

    // Three x, y pairs; counts and indices below are in pairs, not in array elements.
    const int32_t cells[] = {20, 20, 9, 9, 10, 10};
    int32_t index = -1;
    EXPECT_EQ(large->FirstCoveredCell(10, 10, 0, cells, 3, index), 1);
    EXPECT_EQ(index, 1);
    // Skips the pair (20, 20). When all cells are covered the index ends at the count, otherwise
    // at the first uncovered pair.
    EXPECT_EQ(large->AllCellsCovered(10, 10, 0, cells + 2, 2, index), 1);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(large->AllCellsCovered(10, 10, 0, cells, 3, index), 0);
    EXPECT_EQ(index, 0);

    // The nearest footprint cell, first in pattern order among equals; the point keeps the object's fractions.
    int32_t nx = 0, ny = 0;
    large->NearestFootprintCell(20, 10, nx, ny);
    EXPECT_EQ(std::make_pair(nx, ny), std::make_pair(11, 10));
    large->NearestFootprintCell(0, 0, nx, ny);
    EXPECT_EQ(std::make_pair(nx, ny), std::make_pair(9, 9));
    CShort3 point;
    large->NearestFootprintPoint(CShort3(20 * 256 + 5, 11 * 256 + 7, 0), point);
    // The fractions 5 and 7 of the asking point are dropped; 128 is the object's own offset within
    // its cell.
    EXPECT_EQ(point, CShort3(11 * 256 + 128, 11 * 256 + 128, 0));
    EXPECT_EQ(large->DistanceToCell(14, 10, 0), 3 * 256);
    single->NearestFootprintCell(20, 10, nx, ny);
    EXPECT_EQ(std::make_pair(nx, ny), std::make_pair(5, 5));
    single->Release();
    large->Release();
}
