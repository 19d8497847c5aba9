// The air bands of flyers: reserving ranges, the band sets of the route planning and the one-band steps.
#include "objects/units/AirBands.h"
#include "objects/units/CMoveable.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

uint32_t Bands(std::initializer_list<int32_t> bands)
{
    uint32_t set = 0;
    for (int32_t b : bands)
        set |= 1u << b;
    return set;
}

class AirBands : public ::testing::Test
{
protected:
    void SetUp() override { ResetCellLayersForTests(); }
    void TearDown() override
    {
        if (m_unit != nullptr)
            m_unit->Release();
        ResetCellLayersForTests();
    }

    // A flyer without type at the centre of the cell, holding the one band (none: 0) in its first air route byte.
    CMoveable* FlyerAt(int32_t x, int32_t y, int32_t band)
    {
        m_unit = new CMoveable();
        m_unit->m_wMovementKind = CMoveable::MovementFlying;
        CShort3 at;
        at.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128),
                static_cast<uint16_t>(airbands::BandHeight(x, y, band)));
        m_unit->SetPositionRaw(at);
        m_unit->m_airRoute = static_cast<uint64_t>(((band + 1) << 4) | (band + 1));
        CMoveable::SetBandRange(1, x, y, band, band, 1);
        return m_unit;
    }

    static void SetGround(int32_t x, int32_t y, int32_t groundBand, uint16_t airGround)
    {
        SetHeightClass(CellLayers(), x, y, static_cast<uint8_t>(groundBand));
        CellLayers().groundClass[CellIndex(x, y)] = airGround;
    }

    CMoveable* m_unit = nullptr;
};

} // namespace

TEST_F(AirBands, RangesAreWidenedByTheMarginAndClippedToTheBands)
{
    struct Case
    {
        int32_t from, to, margin;
        uint16_t mask;
    };
    const Case cases[] = {
        {14, 14, 1, 0x6000}, // the top band holds 13 and 14 only
        {0, 0, 1, 0x0003},   {3, 5, 1, 0x007C}, {5, 3, 1, 0x007C}, {7, 7, 0, 0x0080},
    };
    for (const Case& c : cases)
    {
        airbands::Mask(20, 20) = 0x8000;
        CMoveable::SetBandRange(1, 20, 20, c.from, c.to, c.margin);
        EXPECT_EQ(airbands::Mask(20, 20), 0x8000 | c.mask) << c.from << "-" << c.to;
        CMoveable::SetBandRange(0, 20, 20, c.from, c.to, c.margin);
        EXPECT_EQ(airbands::Mask(20, 20), 0x8000) << "the flying-object mark stays";
    }
    // Outside the cell space nothing is written.
    CMoveable::SetBandRange(1, -1, 300, 3, 3, 1);
}

TEST_F(AirBands, GrowingFollowsUsableBandsUpAndDown)
{
    int32_t changed = 0;
    // Band 9 is held: with margin 1 bands 8 and 10 are unusable, so from 5 the set grows 0..7 and stops.
    EXPECT_EQ(CMoveable::GrowBandSet(Bands({5}), Bands({9}), changed, 1), Bands({0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(changed, 1);
    changed = 0;
    // Nothing to add leaves changed clear.
    EXPECT_EQ(CMoveable::GrowBandSet(Bands({5}), Bands({4, 6}), changed, 0), Bands({5}));
    EXPECT_EQ(changed, 0);
    // Everything free: the whole air.
    EXPECT_EQ(CMoveable::GrowBandSet(Bands({14}), 0, changed, 1), airbands::AllBands);
}

TEST_F(AirBands, ReachableBandsFollowTheClimbOfTheGround)
{
    // The next cell 96 higher: its band j lies where band j + 1 of the previous one lies.
    EXPECT_EQ(CMoveable::ReachableBands(Bands({4}), 0, 1, 1, 0), Bands({3}));
    EXPECT_EQ(CMoveable::ReachableBands(Bands({4}), 0, 1, 1, 1), Bands({2, 3, 4}));
    // Flat ground, one band of change per cell; a held band (with its margin) is left out.
    EXPECT_EQ(CMoveable::ReachableBands(Bands({4}), Bands({5}), 0, 1, 1), Bands({3}));
    // Falling ground: the next cell's bands lie higher up; none past 14 + step is taken.
    EXPECT_EQ(CMoveable::ReachableBands(Bands({10}), 0, -2, 0, 1), Bands({11, 12, 13}));
    EXPECT_EQ(CMoveable::ReachableBands(Bands({14}), 0, -2, 0, 1), 0u);
    EXPECT_EQ(CMoveable::ReachableBands(Bands({0}), 0, 3, 0, 1), 0u);
}

TEST_F(AirBands, ChooseBandRunTakesTheShortestRunUpFirst)
{
    const uint32_t all = airbands::AllBands;
    // Up 2 (5 -> 7) and down 2 (5 -> 3): equally short, up wins.
    EXPECT_EQ(CMoveable::ChooseBandRun(Bands({5}), all, Bands({3, 7})), Bands({5, 6, 7}));
    // Down strictly shorter wins.
    EXPECT_EQ(CMoveable::ChooseBandRun(Bands({5}), all, Bands({4, 8})), Bands({4, 5}));
    // A band in both sets does not pair with itself; a gap in passable breaks the run.
    EXPECT_EQ(CMoveable::ChooseBandRun(Bands({5, 9}), all & ~Bands({7}), Bands({5, 8})), Bands({8, 9}));
    // No connecting pair: the bands common to both (never a run that is not there), else none.
    EXPECT_EQ(CMoveable::ChooseBandRun(Bands({5}), 0, Bands({5})), Bands({5}));
    EXPECT_EQ(CMoveable::ChooseBandRun(Bands({2}), 0, Bands({9})), 0u);
}

TEST_F(AirBands, HeightChangesStepOneBandTowardTheGroundBand)
{
    SetGround(10, 10, 0, 50);
    // Band 0 over ground band 0: nowhere to go.
    EXPECT_EQ(FlyerAt(10, 10, 0)->StartHeightChange(1), 0);
    EXPECT_EQ(m_unit->m_airRoute, 0x11u);
    m_unit->Release();
    airbands::Mask(10, 10) = 0;

    // Band 4 over free bands: one band down, the lower margin band taken and the old upper one given back.
    CMoveable* down = FlyerAt(10, 10, 4);
    ASSERT_EQ(airbands::Mask(10, 10), Bands({3, 4, 5}));
    EXPECT_EQ(down->StartHeightChange(1), 1);
    EXPECT_EQ(down->m_airRoute, 0x44u);
    EXPECT_EQ(airbands::Mask(10, 10), Bands({2, 3, 4}));
    EXPECT_EQ(down->m_stepTargetZ, 100 + 96 * 3);
    EXPECT_NE(down->m_dwMoveFlags & CMoveable::MoveHeightChange, 0u);
    EXPECT_GE(down->m_wHeightTicks, 1);
    down->Release();

    // Under the ground band it climbs; a held band above stops it.
    SetGround(11, 10, 6, 50);
    m_unit = nullptr;
    CMoveable* up = FlyerAt(11, 10, 2);
    EXPECT_EQ(up->StartHeightChange(1), 1);
    EXPECT_EQ(up->m_airRoute, 0x44u);
    EXPECT_EQ(up->m_stepTargetZ, 100 + 96 * 3);
    airbands::Mask(11, 10) |= Bands({5});
    EXPECT_EQ(up->StartHeightChange(1), 0);
    // Landing, landed or lifting off: no band step.
    up->m_dwMoveFlags |= CMoveable::MoveLanding;
    EXPECT_EQ(up->StartHeightChange(1), 0);
}

TEST_F(AirBands, PlacingTakesTheLowestFreeBandAboveTheGround)
{
    SetGround(12, 12, 2, 40);
    airbands::Mask(12, 12) = Bands({2});
    CMoveable* flyer = FlyerAt(12, 12, 0);
    CMoveable::SetBandRange(0, 12, 12, 0, 0, 1);
    airbands::Mask(12, 12) = Bands({2});
    ASSERT_EQ(flyer->PlaceInLowestBand(), 1);
    EXPECT_EQ(flyer->m_airRoute, 0x44u);
    EXPECT_EQ(flyer->GetPosition().GetUZ(), 80 + 96 * 3);
    EXPECT_EQ(airbands::Mask(12, 12), Bands({2, 3, 4}));
    EXPECT_EQ(flyer->FliesInBand(4), 1);
    EXPECT_EQ(flyer->FliesInBand(5), 0);
    // A full cell leaves it landed.
    airbands::Mask(12, 12) = airbands::AllBands;
    EXPECT_EQ(flyer->PlaceInLowestBand(), 0);
    EXPECT_NE(flyer->m_dwMoveFlags & CMoveable::MoveLanded, 0u);
}

TEST_F(AirBands, ReleasingTheRouteGivesBackEachPlannedCell)
{
    CMoveable* flyer = FlyerAt(30, 30, 3);
    // Two planned cells east: band 3 in (31, 30), rising 3 -> 5 in (32, 30).
    flyer->m_route = (1ull << 59) * 2 | (1u << 0) | (1u << 3);
    flyer->m_airRoute |= 0x44ull << 8 | 0x64ull << 16;
    flyer->MarkAirRoute(1);
    EXPECT_EQ(airbands::Mask(31, 30), Bands({2, 3, 4}));
    EXPECT_EQ(airbands::Mask(32, 30), Bands({2, 3, 4, 5, 6}));
    flyer->ReleaseAirRoute(30, 30, 1);
    EXPECT_EQ(flyer->m_airRoute, 0x44u);
    EXPECT_EQ(airbands::Mask(31, 30), 0);
    EXPECT_EQ(airbands::Mask(32, 30), 0);
    EXPECT_EQ(airbands::Mask(30, 30), Bands({2, 3, 4}));
}
