// Placing units on cells: where a unit may stand, the marks and movement state a placing leaves, the owner's lists
// on entering and leaving the world, and the marks put back when a unit enters the world again.
#include "objects/units/CMoveable.h"
#include "players/CPlayer.h"
#include "tests/objects/UnitFixture.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

namespace
{

// "Lander" stands on every terrain class but 1 (shallow cell types 4 and 5); "Anywhere" has no terrain classes but
// stands anywhere; "Glider" flies (movement kind 3).
constexpr const char* kPlacedTypes = R"(
category type 5
record "Lander" size 135 @0 0x300111 @1 "PlaceMesh" @23 100 @99 4 0 4 4 4 4 @109 "PlaceAnim"
record "Anywhere" size 135 @0 0x300111 @1 "PlaceMesh" @23 100 @108 0x10000 @109 "PlaceAnim"
record "Glider" size 135 @0 0x300111 @1 "PlaceMesh" @23 100 @31 3 @99 4 4 4 4 4 4 @109 "PlaceAnim"
record "PlaceAnim" size 63 @19 1 @20 1
)";

constexpr uint32_t PlacedLevelBits = CMoveable::DestLevel | CMoveable::DestPlanLevel;

uint32_t PlacedMarkAt(int32_t x, int32_t y, int32_t level)
{
    return CellOccupancy(CellLayers().cellWord[CellIndex(x, y)], level);
}

void PlacedCellType(int32_t x, int32_t y, uint32_t type)
{
    uint32_t& word = CellLayers().cellWord[CellIndex(x, y)];
    word = (word & ~CCellLayers::CellTypeMask) | type;
}

void PlacedLevel1(int32_t x, int32_t y)
{
    CellLayers().cellWord[CellIndex(x, y)] |= 1u << (CCellLayers::LevelPresentShift + 1);
}

int32_t PlacedUnitsOf(CPlayer* player)
{
    return *player->GetUnits() != nullptr ? (*player->GetUnits())->GetSize() : 0;
}

} // namespace

class UnitPlacement : public UnitFixture
{
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        SetUpUnits("PlaceMesh", 4, kPlacedTypes);
    }
};

TEST_F(UnitPlacement, WhereAUnitMayStand)
{
    PlacedCellType(3, 3, 4);  // terrain class 1: "Lander" has no factor for it
    PlacedCellType(4, 3, 11); // no terrain class at all
    PlacedCellType(5, 3, 8);  // class 4
    PlacedLevel1(6, 3);
    const CParRecord* lander = GetParamRecord(FindRecordByName("Lander"));
    const CParRecord* anywhere = GetParamRecord(FindRecordByName("Anywhere"));
    struct Case
    {
        const CParRecord* type;
        int32_t x, y, level;
        int32_t expected;
    } const cases[] = {
        {lander, 2, 3, 0, 1},   {lander, 3, 3, 0, 0},   {lander, 4, 3, 0, 0},   {lander, 5, 3, 0, 1},
        {lander, 6, 3, 1, 1},   {lander, 2, 3, 1, 0},   {anywhere, 3, 3, 0, 1}, {anywhere, 4, 3, 0, 0},
        {anywhere, 2, 3, 1, 0}, {lander, -1, 3, 0, 0},  {lander, 2, 3, 2, 0},   {nullptr, 2, 3, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMoveable::CanTypeStandOnCell(c.x, c.y, c.level, c.type), c.expected)
            << c.x << "," << c.y << " level " << c.level;
}

TEST_F(UnitPlacement, PlacingMarksTheCellAndEntersTheOwnersList)
{
    CMoveable* unit = MakeUnit("Lander");
    ASSERT_NE(unit, nullptr);
    unit->m_route = 0x1234;
    unit->m_dwMoveFlags |= CMoveable::MoveOnWay | CMoveable::MoveAheadReserved;
    ASSERT_EQ(unit->PlaceAtCellEx(7, 8, 0, 0x40, 0, 0, 0), 1);
    EXPECT_TRUE(unit->IsPlaced());
    EXPECT_EQ(unit->GetPosition().GetCellX(), 7);
    EXPECT_EQ(unit->GetPosition().GetCellY(), 8);
    EXPECT_EQ(PlacedMarkAt(7, 8, 0), static_cast<uint32_t>(CMoveable::MarkStanding));
    EXPECT_EQ(unit->m_dwDestFlags, 0x40u);
    EXPECT_EQ(unit->m_destX, 7);
    EXPECT_EQ(unit->m_planDestY, 8);
    EXPECT_EQ(unit->m_targetFacing, 0x40);
    EXPECT_EQ(unit->m_route, 0u);
    EXPECT_EQ(unit->m_dwMoveFlags & (CMoveable::MoveOnWay | CMoveable::MoveAheadReserved), 0u);
    EXPECT_NE(unit->m_dwMoveFlags & CMoveable::MoveRegistered, 0u);
    EXPECT_EQ(PlacedUnitsOf(m_player), 1);
    EXPECT_EQ(m_player->m_statistics.m_unitsGainedByCreation, 0);

    // The marked cell takes no second unit, whichever way it is placed; the refused unit is left as it was.
    CMoveable* second = MakeUnit("Anywhere");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->PlaceAtCellEx(7, 8, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(second->CreatePos(7, 8, 0, 0, 0, 0), 0);
    EXPECT_FALSE(second->IsPlaced());
    EXPECT_EQ(second->m_dwMoveFlags & CMoveable::MoveRegistered, 0u);
    EXPECT_EQ(PlacedUnitsOf(m_player), 1);

    // Leaving the map clears the mark and takes the unit off its owner's list (placing lists it again); the cell
    // is free for the next unit, placed as a reinforcement.
    unit->UnregisterNet(1);
    EXPECT_EQ(PlacedMarkAt(7, 8, 0), static_cast<uint32_t>(CMoveable::MarkFree));
    EXPECT_EQ(unit->m_dwMoveFlags & CMoveable::MoveRegistered, 0u);
    EXPECT_EQ(PlacedUnitsOf(m_player), 0);
    EXPECT_EQ(second->PlaceAtCellEx(7, 8, 0, 0, 0, 0, 1), 1);
    EXPECT_EQ(PlacedUnitsOf(m_player), 1);

    // The general placing of a unit is the same placing: marks, movement state and the owner's list.
    CMoveable* third = MakeUnit("Lander");
    ASSERT_NE(third, nullptr);
    PlacedCellType(3, 3, 4);
    EXPECT_EQ(third->CreatePos(3, 3, 0, 0, 0, 0), 0);
    ASSERT_EQ(third->CreatePos(9, 8, 0, 0x80, 0, 0), 1);
    EXPECT_EQ(PlacedMarkAt(9, 8, 0), static_cast<uint32_t>(CMoveable::MarkStanding));
    EXPECT_EQ(third->m_targetFacing, 0x80);
    EXPECT_NE(third->m_dwMoveFlags & CMoveable::MoveRegistered, 0u);
    EXPECT_EQ(PlacedUnitsOf(m_player), 2);
}

TEST_F(UnitPlacement, LevelBitsAndTheFlyerWithoutBand)
{
    PlacedLevel1(2, 2);
    PlacedLevel1(3, 2);
    CMoveable* walker = MakeUnit("Lander");
    CMoveable* low = MakeUnit("Lander");
    CMoveable* glider = MakeUnit("Glider");
    CMoveable* highGlider = MakeUnit("Glider");
    ASSERT_TRUE(walker != nullptr && low != nullptr && glider != nullptr && highGlider != nullptr);
    walker->m_dwDestFlags = CMoveable::DestNoFacing;
    ASSERT_EQ(walker->PlaceAtCellEx(2, 2, 1, 0x20, 0, 0, 0), 1);
    EXPECT_EQ(walker->m_dwDestFlags, 0x20u | PlacedLevelBits);
    ASSERT_EQ(low->PlaceAtCellEx(2, 2, 0, 0x20, 0, 0, 0), 1);
    EXPECT_EQ(low->m_dwDestFlags & PlacedLevelBits, 0u);
    EXPECT_EQ(low->m_dwMoveFlags & 0x400u, 0u);
    // A flyer gets no level bits; it takes the lowest free air band of its cell and leaves its ground cell free.
    ASSERT_EQ(highGlider->PlaceAtCellEx(3, 2, 1, 0, 0, 0, 0), 1);
    EXPECT_EQ(highGlider->m_dwDestFlags & PlacedLevelBits, 0u);
    EXPECT_EQ(highGlider->m_dwMoveFlags & 0x400u, 0u);
    ASSERT_EQ(glider->PlaceAtCellEx(4, 2, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(glider->m_dwMoveFlags & 0x400u, 0u);
    EXPECT_EQ(glider->m_airRoute, 0x11u);
    EXPECT_EQ(PlacedMarkAt(4, 2, 0), static_cast<uint32_t>(CMoveable::MarkFree));
    // With every band of the cell held, it stays landed on its ground cell (unit flag 0x400).
    CMoveable* landed = MakeUnit("Glider");
    CellLayers().presenceMask[CellIndex(5, 2)] = 0x7FFF;
    ASSERT_EQ(landed->PlaceAtCellEx(5, 2, 0, 0, 0, 0, 0), 1);
    EXPECT_NE(landed->m_dwMoveFlags & 0x400u, 0u);
    EXPECT_EQ(landed->m_airRoute, 0u);
    EXPECT_EQ(PlacedMarkAt(5, 2, 0), static_cast<uint32_t>(CMoveable::MarkStanding));
}

TEST_F(UnitPlacement, EnteringTheWorldPutsTheMarksBack)
{
    CMoveable* standing = MakeUnit("Lander");
    CMoveable* busy = MakeUnit("Lander");
    CMoveable* walking = MakeUnit("Lander");
    ASSERT_TRUE(standing != nullptr && busy != nullptr && walking != nullptr);
    ASSERT_EQ(standing->PlaceAtCellEx(2, 5, 0, 0, 0, 0, 0), 1);
    ASSERT_EQ(busy->PlaceAtCellEx(3, 5, 0, 0, 0, 0, 0), 1);
    ASSERT_EQ(walking->PlaceAtCellEx(4, 5, 0, 0, 0, 0, 0), 1);
    // As after loading: the fields are back, the grid's marks are not.
    ResetCellLayersForTests();
    busy->m_dwMoveFlags |= 0x4000;
    walking->m_dwMoveFlags |= CMoveable::MoveOnWay;
    standing->ReRegisterNet();
    busy->ReRegisterNet();
    walking->ReRegisterNet();
    EXPECT_EQ(PlacedMarkAt(2, 5, 0), static_cast<uint32_t>(CMoveable::MarkStanding));
    EXPECT_EQ(PlacedMarkAt(3, 5, 0), static_cast<uint32_t>(CMoveable::MarkBusy));
    EXPECT_EQ(PlacedMarkAt(4, 5, 0), static_cast<uint32_t>(CMoveable::MarkReserved));
    // A unit leaving the map while on its way is no longer on its way.
    walking->UnregisterNet(1);
    EXPECT_EQ(PlacedMarkAt(4, 5, 0), static_cast<uint32_t>(CMoveable::MarkFree));
    EXPECT_EQ(walking->m_dwMoveFlags & CMoveable::MoveOnWay, 0u);
}
