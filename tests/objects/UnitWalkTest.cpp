// Walking units: steps planned from the route and advanced tick by tick, the marks they leave on the cells, the
// curve table and the step lengths.
#include "objects/CCommand.h"
#include "objects/units/CMoveable.h"
#include "objects/units/UnitCurves.h"
#include "objects/units/UnitRoute.h"
#include "tests/objects/UnitFixture.h"
#include "world/CellLayers.h"
#include "world/route/RegionGraph.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{

// "WalkAnim": start off 8, pass 16, settle 8, turns 4, 6, 8, 10; straight 64, diagonal 90, curves 0 to 9 80, 80,
// 80, 80, 64, 64, 64, 64, 72 and 96; then the animations from word 19: 0 stand 1-1, 4 camouflaged stand 40-40, 5
// lead-in 2-4, 6 loop 5-8, 7 loop 9-12, 8 running 13-16, 9 to 16 turns, 16 camouflaged lead-in 30-31, 17
// camouflaged loop 44-50, 34 lying down 55-58.
// "BigAnim": pass 64, straight 1024. Every terrain class has factor 4.
constexpr const char* kWalkTypes = R"(
category type 5
record "Strider" size 135 @0 0x300111 @1 "WalkMesh" @23 100 @99 4 4 4 4 4 4 @107 3 @109 "WalkAnim" @124 2
record "Hover" size 135 @0 0x300111 @1 "WalkMesh" @23 100 @97 1 @99 4 4 4 4 4 4 @109 "WalkAnim"
record "Turner" size 135 @0 0x300111 @1 "WalkMesh" @23 100 @92 0x10000 @99 4 4 4 4 4 4 @109 "WalkAnim"
record "Giant" size 135 @0 0x300111 @1 "WalkMesh" @23 100 @99 4 4 4 4 4 4 @109 "BigAnim"
record "WalkAnim" size 211 @0 8 @1 16 @2 8 @3 4 @4 6 @5 8 @6 10 @7 64 @8 90 @9 80 @10 80 @11 80 @12 80 @13 64 @14 64 @15 64 @16 64 @17 72 @18 96 @19 1 @20 1 @27 40 @28 40 @29 2 @30 4 @31 5 @32 8 @33 9 @34 12 @35 13 @36 16 @37 20 @38 21 @39 22 @40 30 @51 30 @52 31 @53 44 @54 50 @87 55 @88 58
record "BigAnim" size 211 @0 8 @1 64 @2 8 @3 4 @4 6 @5 8 @6 10 @7 1024 @8 90 @19 1 @20 1
)";

constexpr int32_t kStartOffTicks = 4 * 8 * 64 / 64;
constexpr int32_t kPassTicks = 4 * 16 * 64 / 64;
constexpr int32_t kSettleTicks = 4 * 8 * 72 / 64;

uint32_t WalkMarkAt(int32_t x, int32_t y)
{
    return CellOccupancy(CellLayers().cellWord[CellIndex(x, y)], 0);
}

int32_t WalkCountAt(int32_t x, int32_t y, int32_t player)
{
    return CellLayers().blockRecord[BlockIndex(x >> 2, y >> 2)][player];
}

} // namespace

class UnitWalking : public UnitFixture
{
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        SetUpUnits("WalkMesh", 60, kWalkTypes);
        OpenGround();
    }

    // A unit of the type at the centre of a cell, facing the facing, with no step under way.
    CMoveable* Place(const char* type, int32_t x, int32_t y, uint8_t facing)
    {
        CMoveable* unit = MakeUnit(type);
        if (unit == nullptr)
            return nullptr;
        EXPECT_EQ(unit->CreatePos(x, y, 0, facing, 0, 0), 1);
        unit->m_stepTargetX = unit->GetPosition().GetUX();
        unit->m_stepTargetY = unit->GetPosition().GetUY();
        unit->m_targetFacing = facing;
        unit->m_dwDestFlags = CMoveable::DestNoFacing;
        return unit;
    }
    // Moves a placed unit to a spot of its cell without any step.
    static void MoveTo(CMoveable* unit, uint16_t x, uint16_t y, uint8_t facing)
    {
        CShort3 position = unit->GetPosition();
        position.SetU(x, y, position.GetUZ());
        unit->SetPosition(position, CByte3(facing, 0, 0), CMapObject::PositionEnter | CMapObject::PositionLeave);
    }
    // The route as planned toward the destination: the plan destination is the destination and the region path
    // starts in the unit's region.
    static void SetRoute(CMoveable* unit, std::initializer_list<int32_t> directions, int32_t destX, int32_t destY)
    {
        unit->m_route = unitroute::Make(directions);
        unit->m_destX = unit->m_planDestX = static_cast<uint8_t>(destX);
        unit->m_destY = unit->m_planDestY = static_cast<uint8_t>(destY);
        unit->m_dwDestFlags |= CMoveable::DestFixed;
        unit->m_regionPath.clear();
        unit->m_regionPath.emplace_back(
            route::RegionAt(unit->GetPosition().GetCellX(), unit->GetPosition().GetCellY(), 0, 0));
    }
    // The moving state's tick: the step advances, and when none runs the next is planned. False once the unit has
    // stopped (no longer on its way).
    static bool Tick(CMoveable* unit)
    {
        if (unit->AdvanceStep() == 0)
        {
            unit->PlanNextStep();
            return (unit->m_dwMoveFlags & CMoveable::MoveOnWay) != 0;
        }
        return true;
    }
    // Plans the next step and answers its kind as seen from the step fields.
    enum class Kind
    {
        Turn,
        StartOff,
        Settle,
        Pass,
        Stay,
    };
    static Kind PlanAndClassify(CMoveable* unit)
    {
        const int32_t place = unitwalk::PlaceOf(unit->GetPosition().GetUX(), unit->GetPosition().GetUY());
        unit->PlanNextStep();
        if (unit->m_stepDX == 0 && unit->m_stepDY == 0)
            return unit->m_stepDFacing != 0 ? Kind::Turn : Kind::Stay;
        if (place == unitwalk::PlaceCentre)
            return Kind::StartOff;
        return (unit->m_stepTargetX & 0xFF) == 0x80 && (unit->m_stepTargetY & 0xFF) == 0x80 ? Kind::Settle
                                                                                               : Kind::Pass;
    }
    static void Finish(CMoveable* unit)
    {
        while (unit->AdvanceStep() != 0)
        {
        }
    }
    CCommand* Command(int32_t number)
    {
        m_commands.push_back(new CCommand(static_cast<uint16_t>(number)));
        return m_commands.back();
    }
};

TEST_F(UnitWalking, TenCellsEastInTheTicksOfItsAnimationRecord)
{
    std::vector<CShort3> firstWalk;
    for (int32_t run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        CMoveable* unit = Place("Strider", 5, 10, 64);
        ASSERT_NE(unit, nullptr);
        SetRoute(unit, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 15, 10);
        const uint8_t east[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        // Up to the settle: start off and nine passes, plus 1.
        EXPECT_EQ(unit->EstimateRouteTicks(10, east), kStartOffTicks + 9 * kPassTicks + 1);
        EXPECT_EQ(WalkCountAt(5, 10, 0), 1);

        std::vector<CShort3> walk;
        int32_t ticks = 0;
        int32_t lastCell = 5;
        bool walking = true;
        while (walking && ticks < 2000)
        {
            walking = Tick(unit);
            ++ticks;
            walk.push_back(unit->GetPosition());
            const int32_t cell = unit->GetPosition().GetCellX();
            if (!walking)
                break;
            // Its cell and the reserved cell ahead carry mark 1; the cell behind is free once it entered the next.
            EXPECT_EQ(WalkMarkAt(cell, 10), 1u) << "tick " << ticks;
            if (cell < 15)
            {
                EXPECT_EQ(WalkMarkAt(cell + 1, 10), 1u) << "tick " << ticks;
            }
            if (cell > 5)
            {
                EXPECT_EQ(WalkMarkAt(cell - 1, 10), 0u) << "tick " << ticks;
            }
            EXPECT_GE(cell, lastCell);
            lastCell = cell;
            // The owner is counted in the unit's bucket alone.
            for (int32_t bx = 4; bx <= 16; bx += 4)
                EXPECT_EQ(WalkCountAt(bx, 10, 0), (bx >> 2) == (cell >> 2) ? 1 : 0) << "tick " << ticks;
        }
        // One planning tick, start off, nine passes, settle; the stop is planned in the settle's last tick.
        EXPECT_EQ(ticks, 1 + kStartOffTicks + 9 * kPassTicks + kSettleTicks);
        EXPECT_EQ(unit->GetPosition().GetUX(), 15 * 256 + 128);
        EXPECT_EQ(unit->GetPosition().GetUY(), 10 * 256 + 128);
        // Arrived, it holds its cell.
        EXPECT_EQ(WalkMarkAt(15, 10), 3u);
        for (int32_t x = 4; x < 15; ++x)
            EXPECT_EQ(WalkMarkAt(x, 10), 0u) << x;
        EXPECT_EQ(WalkCountAt(15, 10, 0), 1);
        EXPECT_EQ(WalkCountAt(5, 10, 0), 0);
        EXPECT_EQ(WalkCountAt(9, 10, 0), 0);
        if (run == 0)
            firstWalk = walk;
        else
            EXPECT_EQ(walk, firstWalk);
        unit->UnregisterNet(0);
        m_units.clear();
        unit->Release();
        uint32_t& word = CellLayers().cellWord[CellIndex(15, 10)];
        word = WithCellOccupancy(word, 0, 0);
    }
}

TEST_F(UnitWalking, TurnsGoThirtyTwoAtATimeWithLengthsFromTheWholeDifference)
{
    struct Case
    {
        const char* name;
        uint8_t facing;
        int32_t direction;
        std::vector<uint8_t> facings;
        std::vector<int32_t> lengths;
    };
    // Factor 4, x 8 / 64: turn times 4, 6, 8, 10 for 32, 64, 96, 128.
    const std::vector<Case> cases = {
        {"u = -128 turns toward larger angles", 0, 2, {32, 64, 96, 128}, {5, 4, 3, 2}},
        {"96", 0, 6, {32, 64, 96}, {4, 3, 2}},
        {"-64", 64, 0, {32, 0}, {3, 2}},
        {"48: 1.5 turn times, then a small turn of 16", 16, 1, {48, 64}, {3, 1}},
    };
    int32_t row = 20;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case's unit on a cell of its own.
        CMoveable* unit = Place("Strider", 20, row, c.facing);
        row += 2;
        ASSERT_NE(unit, nullptr);
        SetRoute(unit, {c.direction}, 40, 40);
        for (size_t i = 0; i < c.facings.size(); ++i)
        {
            EXPECT_EQ(PlanAndClassify(unit), Kind::Turn);
            EXPECT_EQ(unit->m_targetFacing, c.facings[i]);
            EXPECT_EQ(unit->m_wStepTicks, c.lengths[i]);
            Finish(unit);
            EXPECT_EQ(unit->GetDirection().x, c.facings[i]);
        }
        EXPECT_EQ(PlanAndClassify(unit), Kind::StartOff);
    }
    // Body kind 1 turns all the way in one step.
    CMoveable* hover = Place("Hover", 30, 30, 0);
    SetRoute(hover, {2}, 40, 40);
    EXPECT_EQ(PlanAndClassify(hover), Kind::Turn);
    EXPECT_EQ(hover->m_targetFacing, 128);
}

TEST_F(UnitWalking, RouteStraightBackSettlesTurnsAndStartsOff)
{
    CMoveable* unit = Place("Hover", 10, 10, 64);
    ASSERT_NE(unit, nullptr);
    // It has just entered cell 10 on its -x edge, moving east; the route leads back west.
    MoveTo(unit, 10 * 256, 10 * 256 + 128, 64);
    SetRoute(unit, {1, 3}, 8, 10);
    unit->m_dwMoveFlags |= CMoveable::MoveOnWay;
    EXPECT_EQ(PlanAndClassify(unit), Kind::Settle);
    Finish(unit);
    EXPECT_EQ(PlanAndClassify(unit), Kind::Turn);
    Finish(unit);
    EXPECT_EQ(unit->GetDirection().x, 192);
    EXPECT_EQ(PlanAndClassify(unit), Kind::StartOff);
    EXPECT_EQ(unit->m_stepTargetX, 9 * 256 + 255);
}

TEST_F(UnitWalking, LongWaitsAreCutAndLeaveTheUnitAheadANotice)
{
    CMoveable* unit = Place("Strider", 10, 10, 64);
    CMoveable* ahead = Place("Strider", 11, 10, 64);
    ASSERT_TRUE(unit != nullptr && ahead != nullptr);
    ahead->SetCellMark(CMoveable::MarkStanding, 11, 10, 0, 0, 0);
    for (int32_t length : {32767, 3840})
    {
        SCOPED_TRACE(length);
        ahead->m_stepCode = 0x01;
        unit->m_dwMoveFlags |= CMoveable::MoveWaitingAhead;
        unit->m_stepCode = 0x01;
        unit->m_curveCode = 254;
        unit->m_stepDX = unit->m_stepDY = 0;
        unit->m_stepDFacing = 0;
        unit->m_wStepTicks = unit->m_wStepLeft = static_cast<uint16_t>(length);
        int32_t ticks = 1;
        for (; unit->AdvanceStep() != 0; ++ticks)
        {
            if (ticks == 201 && length > 3840)
            {
                EXPECT_EQ(unit->m_wStepLeft, 1);
            }
        }
        if (length > 3840)
        {
            EXPECT_EQ(ticks, 202);
            EXPECT_EQ(ahead->m_stepCode, 0xF1);
            EXPECT_EQ(unit->m_dwMoveFlags & CMoveable::MoveWaitingAhead, 0u);
        }
        else
        {
            EXPECT_EQ(ticks, 3840);
            EXPECT_EQ(ahead->m_stepCode, 0x01);
        }
    }
}

TEST_F(UnitWalking, ArrivalMarksTheCellAndPicksThePose)
{
    struct Case
    {
        const char* name;
        uint32_t flags;
        int32_t nextCommand; // 0: none
        uint32_t mark;
        uint16_t frame;
        uint16_t last;
    };
    const std::vector<Case> cases = {
        {"standing", 0, 0, 2, 1, 1},
        {"busy", 0x4000, 0, 3, 1, 1},
        {"busy 0x40000", 0x40000, 0, 3, 1, 1},
        {"a move follows", 0, 7, 2, 2, 2},
        {"a repair follows", 0, 100, 2, 2, 2},
        {"another command follows", 0, 12, 2, 1, 1},
        {"camouflaged: lead-in 16", CMoveable::MoveCamouflaged, 106, 2, 30, 30},
        {"camouflaged standing", CMoveable::MoveCamouflaged, 0, 2, 40, 40},
    };
    int32_t x = 2;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        x += 2;
        CMoveable* unit = Place("Strider", x, 12, 64);
        ASSERT_NE(unit, nullptr);
        unit->SetAnimFrame(0, 50);
        SetRoute(unit, {}, x, 12);
        // Arriving without starting to hold the cell, so that the mark shows the unit's own flags.
        unit->m_dwDestFlags |= CMoveable::DestNoHold;
        unit->m_dwMoveFlags |= CMoveable::MoveOnWay | c.flags;
        if (c.nextCommand != 0)
        {
            unit->CActive::SetCommand(Command(326), 0, 0, 0);
            unit->CActive::SetCommand(Command(c.nextCommand), 0, 0, 0);
        }
        unit->PlanNextStep();
        EXPECT_EQ(unit->m_dwMoveFlags & CMoveable::MoveOnWay, 0u);
        EXPECT_EQ(WalkMarkAt(x, 12), c.mark);
        EXPECT_EQ(unit->GetAnimFrame(0), c.frame);
        EXPECT_EQ(unit->m_wAnimLast, c.last);
        EXPECT_EQ(unit->m_wStepTicks, 1);
    }
}

TEST_F(UnitWalking, StepLengthsNeverOverflowNorDivideByZero)
{
    // Factor x 64 x 1024 / 64: a factor of 64 makes exactly 65536 ticks, which must not become 0.
    struct Case
    {
        int32_t speed;
        uint16_t ticks;
    };
    for (const Case& c : {Case{-2, 2048}, Case{60, 65535}, Case{65531, 65535}})
    {
        SCOPED_TRACE(c.speed);
        CMoveable* unit = Place("Giant", 10, 14, 64);
        ASSERT_NE(unit, nullptr);
        unit->m_modifiers[CMoveable::ModifierMoveSpeed] = c.speed;
        MoveTo(unit, 10 * 256, 14 * 256 + 128, 64);
        SetRoute(unit, {1, 1}, 12, 14);
        EXPECT_EQ(PlanAndClassify(unit), Kind::Pass);
        EXPECT_EQ(unit->m_wStepTicks, c.ticks);
        EXPECT_EQ(unit->m_wStepLeft, c.ticks);
        EXPECT_EQ(unit->AdvanceStep(), 1);
        unit->UnregisterNet(0);
        m_units.pop_back();
        unit->Release();
    }
    // A step under way of length 0 (a damaged save) ends at once at its target.
    CMoveable* unit = Place("Strider", 10, 16, 64);
    unit->m_stepTargetX = 11 * 256;
    unit->m_stepDX = 128;
    unit->m_curveCode = 255;
    unit->m_wStepTicks = 0;
    unit->m_wStepLeft = 5;
    EXPECT_EQ(unit->AdvanceStep(), 0);
    EXPECT_EQ(unit->m_wStepLeft, 0);
    EXPECT_EQ(unit->GetPosition().GetUX(), 11 * 256);
}

TEST(UnitCurves, EveryCurveCodeRunsBetweenThePlacesAndFacingsOfItsPass)
{
    using namespace unitwalk;
    auto near = [](int32_t a, int32_t b, int32_t tolerance) { return std::abs(a - b) <= tolerance; };
    auto facingNear = [](int32_t a, int32_t b) { return std::abs(static_cast<int8_t>(a - b)) <= 3; };
    // Offsets of the places from the cell centre.
    auto placeDx = [](int32_t place) { return PlaceLowX[place] - 128; };
    auto placeDy = [](int32_t place) { return PlaceLowY[place] - 128; };
    for (int32_t place = 0; place < 8; ++place)
    {
        for (int32_t w = 0; w < 8; ++w)
        {
            const uint8_t code = PassCode[place][w];
            if (code >= CodeStraight)
                continue;
            SCOPED_TRACE(testing::Message() << "place " << place << " toward " << w);
            // Entered moving in the direction whose opposite is the place; leaves on the edge toward w.
            const CurvePoint start = MapCurvePoint(code, (code & CodeReversed) != 0 ? 46 : 0);
            const CurvePoint end = MapCurvePoint(code, (code & CodeReversed) != 0 ? 0 : 46);
            EXPECT_TRUE(near(start.dx, placeDx(place), 7) && near(start.dy, placeDy(place), 7))
                << int(start.dx) << "," << int(start.dy);
            EXPECT_TRUE(facingNear(start.facing, unitwalk::DirectionAngle[Opposite[place]])) << int(start.facing);
            EXPECT_TRUE(near(end.dx, DirectionDx[w] * 128, 7) && near(end.dy, DirectionDy[w] * 128, 7))
                << int(end.dx) << "," << int(end.dy);
            EXPECT_TRUE(facingNear(end.facing, unitwalk::DirectionAngle[w])) << int(end.facing);
        }
    }
    // Settles run from the entry place to the centre in the facing's direction.
    for (int32_t f = 0; f < 8; ++f)
    {
        SCOPED_TRACE(testing::Message() << "settle " << f);
        const uint8_t code = static_cast<uint8_t>(SettleCode[f] | CodeReversed);
        const CurvePoint start = MapCurvePoint(code, 46);
        const CurvePoint end = MapCurvePoint(code, 0);
        const int32_t place = Opposite[f];
        EXPECT_TRUE(near(start.dx, placeDx(place), 5) && near(start.dy, placeDy(place), 5));
        EXPECT_TRUE(near(end.dx, 0, 2) && near(end.dy, 0, 2));
        EXPECT_EQ(start.facing, unitwalk::DirectionAngle[f]);
        EXPECT_EQ(end.facing, unitwalk::DirectionAngle[f]);
    }
    // The given ends of curve 3, and the clamp of the point index.
    EXPECT_EQ(MapCurvePoint(0x03, 0).dy, -124);
    EXPECT_EQ(MapCurvePoint(0x03, 0).facing, 128);
    EXPECT_EQ(MapCurvePoint(0x03, 46).dx, 124);
    EXPECT_EQ(MapCurvePoint(0x03, 46).facing, 64);
    EXPECT_EQ(MapCurvePoint(0x03, 99).dx, 124);
    EXPECT_EQ(MapCurvePoint(0x03, -5).dy, -124);
}

TEST_F(UnitWalking, SetupMoveWithoutACellTargetsTheStopCell)
{
    CMoveable* unit = Place("Strider", 7, 9, 64);
    ASSERT_NE(unit, nullptr);
    unit->m_dwDestFlags = 0;
    EXPECT_EQ(unit->SetupMove(-1, 0, 0, 96, 0x3000, -1), 0);
    EXPECT_EQ(unit->m_destX, 7);
    EXPECT_EQ(unit->m_destY, 9);
    EXPECT_EQ(unit->m_dwDestFlags, 96u | 0x3000u | CMoveable::DestFixed);
    // At rest: its empty step ends with the next tick, where it stands.
    EXPECT_EQ(unit->m_wStepLeft, 1);
    EXPECT_EQ(unit->AdvanceStep(), 0);
    EXPECT_EQ(unit->GetPosition().GetUX(), 7 * 256 + 128);
    // A retry count instead of a fixed destination, no facing, level 1.
    unit->SetupMove(3, 4, 1, 256, 0, 5);
    EXPECT_EQ(unit->m_dwDestFlags, 256u | (5u << 20) | CMoveable::DestLevel);

    // Entering a cell ahead: the stop cell is the reserved cell, facing its way; turning in place it is the own
    // cell, and planning the stop gives the cell ahead up.
    SetRoute(unit, {6}, 20, 20);
    unit->m_dwMoveFlags |= CMoveable::MoveAheadReserved;
    unit->SetCellMark(CMoveable::MarkReserved, 8, 10, 0, 1, 1);
    int32_t x = 0;
    int32_t y = 0;
    int32_t level = 0;
    int32_t facing = 0;
    EXPECT_EQ(unit->GetStopCell(x, y, level, facing), 0);
    EXPECT_EQ(x, 8);
    EXPECT_EQ(y, 10);
    EXPECT_EQ(facing, 96);
    EXPECT_EQ(unit->IsReservedAhead(8, 10, 0), 1);
    EXPECT_EQ(unit->IsAtOrEntering(CShort3(8 * 256 + 5, 10 * 256 + 5, 0)), 1);
    EXPECT_EQ(unit->IsAtOrEntering(CShort3(8 * 256 + 5, 10 * 256 + 5, 1 << 13)), 0);
    unit->m_stepDFacing = 32;
    unit->m_curveCode = 255;
    unit->PlanStop(x, y, level, facing);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 9);
    EXPECT_EQ(WalkMarkAt(8, 10), 0u);
    EXPECT_EQ(unit->m_dwMoveFlags & CMoveable::MoveAheadReserved, 0u);
    EXPECT_EQ(unit->m_dwDestFlags & 0x7FFF, CMoveable::DestNoFacing | CMoveable::DestStayOnNewCell |
                                                 CMoveable::DestNoHold);
}

TEST_F(UnitWalking, AnAsleepUnitStandsAQuarterOfItsHeightUntilItWakes)
{
    CMoveable* unit = Place("Strider", 12, 3, 0);
    ASSERT_NE(unit, nullptr);
    unit->m_wHeightOffset = 40;
    const uint16_t ground = CellLayers().height[CellIndex(12, 3)];
    const uint16_t& standing = CellLayers().referenceHeight[CellIndex(12, 3)];
    unit->SetPosture1(1);
    EXPECT_EQ(standing, ground + 10);
    EXPECT_NE(unit->m_dwMoveFlags & CMoveable::MoveAsleep, 0u);
    auto sleeping = [this]
    {
        const auto* list = *m_player->GetSleepingUnits();
        return list != nullptr ? list->GetSize() : 0;
    };
    EXPECT_EQ(sleeping(), 1);
    // Asleep again changes nothing.
    unit->SetPosture1(1);
    EXPECT_EQ(sleeping(), 1);
    unit->SetPosture1(0);
    EXPECT_EQ(standing, ground + 40);
    EXPECT_EQ(unit->m_dwMoveFlags & CMoveable::MoveAsleep, 0u);
    EXPECT_EQ(sleeping(), 0);
    unit->SetPosture2(1);
    EXPECT_NE(unit->m_dwMoveFlags & CMoveable::MoveCamouflaged, 0u);
}

TEST_F(UnitWalking, CamouflageKeepsTheWalkAtTheSameFraction)
{
    CMoveable* unit = Place("Strider", 14, 3, 0);
    ASSERT_NE(unit, nullptr);
    // A third into loop 6 (5 to 8) is a third into the camouflaged loop 17 (44 to 50).
    unit->SetAnimFrame(0, 6);
    unit->SetPosture2(1);
    unit->MapPostureFrame();
    EXPECT_EQ(unit->GetAnimFrame(0), 46);
    EXPECT_EQ(unit->m_wAnimLast, 50);
    // And back.
    unit->SetPosture2(0);
    unit->MapPostureFrame();
    EXPECT_EQ(unit->GetAnimFrame(0), 6);
    EXPECT_EQ(unit->m_wAnimLast, 8);
}

TEST_F(UnitWalking, LeavingPlacesTheUnitWithItsDestinationAndWalks)
{
    CMoveable* unit = Place("Strider", 2, 2, 0);
    ASSERT_NE(unit, nullptr);
    unit->m_stepDX = 40;
    unit->m_wStepLeft = 3;
    unit->m_route = unitroute::Make({1, 1});
    unit->PlaceForLeaving(CShort3(6 * 256 + 128, 7 * 256 + 128, 0), 64, 0, 1);
    EXPECT_EQ(unit->GetPosition().GetCellX(), 6);
    EXPECT_EQ(unit->m_stepTargetX, 6 * 256 + 128);
    EXPECT_EQ(unit->m_stepDX, 0);
    EXPECT_EQ(unit->m_wStepLeft, 0);
    EXPECT_EQ(unit->m_route, 1u);
    EXPECT_EQ(unit->m_destX, 6);
    EXPECT_EQ(unit->m_destY, 7);
    EXPECT_EQ(unit->m_dwDestFlags, 0xFFFFFE40u & ~(CMoveable::DestLevel | CMoveable::DestPlanLevel));
    EXPECT_EQ(unit->m_wAnimLast, 2);
    EXPECT_NE(unit->m_dwMoveFlags & CMoveable::MoveGuided, 0u);
    EXPECT_EQ(unit->GetState(), 10);
    // Reference points of a walking unit.
    unit->m_wHeightOffset = 40;
    CShort3 top;
    unit->GetTopPosition(top);
    EXPECT_EQ(top.GetUZ(), unit->GetPosition().GetUZ() + 40);
    EXPECT_EQ(unit->GetHitHeight(), unit->GetPosition().GetUZ() + 80);
    int32_t low = 0;
    int32_t high = 0;
    EXPECT_EQ(unit->GetBandRange(low, high), 0);
    EXPECT_EQ(unit->OccupiesBand(0), 0);
}

TEST_F(UnitWalking, AnAnimatedTurnIsShownTurningWhileItsFacingWaits)
{
    CMoveable* unit = Place("Turner", 24, 24, 0);
    ASSERT_NE(unit, nullptr);
    SetRoute(unit, {1}, 30, 24);
    // A turn by 64 plays turn animation 10 (frames 22 to 30): the step lasts its 8 frames.
    EXPECT_EQ(PlanAndClassify(unit), Kind::Turn);
    EXPECT_EQ(unit->m_wStepTicks, 8);
    EXPECT_EQ(unit->m_targetFacing, 32);
    EXPECT_EQ(unit->AdvanceStep(), 1);
    uint8_t shown = 0;
    EXPECT_EQ(unit->GetDisplayFacing(shown), 1);
    EXPECT_EQ(shown, 32 - 32 * 7 / 8);
    EXPECT_EQ(unit->GetDirection().x, 0);
    Finish(unit);
    EXPECT_EQ(unit->GetDirection().x, 32);
    // At the end it stands on its standing frame.
    EXPECT_EQ(unit->GetAnimFrame(0), 1);
    unit->GetDisplayFacing(shown);
    EXPECT_EQ(shown, 32);
}

TEST_F(UnitWalking, ReservedCellsCarryTheCommandSequenceButTheDestinationDoesNot)
{
    CMoveable* unit = Place("Strider", 20, 5, 64);
    ASSERT_NE(unit, nullptr);
    CCommand* command = Command(8);
    command->m_wSequence = 77;
    unit->SetCurrentCommand(command);
    SetRoute(unit, {1, 1}, 22, 5);
    auto sequence = [](int32_t x, int32_t y) { return CellLayers().levelTag[0][CellIndex(x, y)]; };
    unit->PlanNextStep();
    EXPECT_EQ(sequence(20, 5), 77);
    EXPECT_EQ(sequence(21, 5), 77);
    Finish(unit);
    unit->PlanNextStep();
    EXPECT_EQ(WalkMarkAt(20, 5), 0u);
    EXPECT_EQ(sequence(20, 5), 0);
    EXPECT_EQ(sequence(21, 5), 77);
    EXPECT_EQ(WalkMarkAt(22, 5), 1u);
    EXPECT_EQ(sequence(22, 5), 0);
    unit->SetSequenceMarks(0);
    EXPECT_EQ(sequence(21, 5), 0);
    unit->SetSequenceMarks(1);
    EXPECT_EQ(sequence(21, 5), 77);
    EXPECT_EQ(sequence(22, 5), 77);
    unit->SetCurrentCommand(nullptr);
}

TEST_F(UnitWalking, WalkingToTheSleepingSpotEndsLyingDown)
{
    CMoveable* unit = Place("Strider", 26, 8, 64);
    ASSERT_NE(unit, nullptr);
    unit->m_wHeightOffset = 40;
    SetRoute(unit, {1}, 27, 8);
    int32_t answer = 0;
    int32_t ticks = 0;
    while (answer == 0 && ticks < 500)
    {
        answer = unit->StepToPostureSpot();
        ++ticks;
    }
    const int32_t ground = CellLayers().height[CellIndex(27, 8)];
    EXPECT_EQ(answer, ground + 10);
    EXPECT_EQ(CellLayers().referenceHeight[CellIndex(27, 8)], ground + 10);
    EXPECT_EQ(unit->GetPosition().GetCellX(), 27);
    EXPECT_EQ(unit->GetAnimFrame(0), 55);
    EXPECT_EQ(unit->m_wAnimLast, 58);

    // Leaving through an exit object: the destination is its cell, fixed, without facing; the walk state follows
    // (along the route the unit has to it).
    CMoveable* exit = Place("Strider", 30, 8, 0);
    ASSERT_NE(exit, nullptr);
    unit->m_route = unitroute::Make({1, 1, 1});
    unit->LeaveBuilding(exit);
    EXPECT_EQ(unit->m_destX, 30);
    EXPECT_EQ(unit->m_destY, 8);
    EXPECT_EQ(unit->m_dwDestFlags, 256u | 0x8000u | CMoveable::DestFixed);
    EXPECT_EQ(unit->GetState(), 10);
}

TEST_F(UnitWalking, StopPositionHoverEndAndTypeRegeneration)
{
    CMoveable* unit = Place("Strider", 40, 8, 64);
    ASSERT_NE(unit, nullptr);
    CShort3 stop;
    unit->GetStopPosition(stop);
    EXPECT_EQ(stop, unit->GetPosition());
    // On its way with the cell ahead reserved: the centre of that cell on the ground.
    SetRoute(unit, {1, 1}, 45, 8);
    unit->PlanNextStep();
    unit->GetStopPosition(stop);
    EXPECT_EQ(stop.GetUX(), 41 * 256 + 128);
    EXPECT_EQ(stop.GetUY(), 8 * 256 + 128);
    EXPECT_EQ(stop.GetUZ(), unit->GetCellHeight(41, 8, 0));

    // The type's regeneration amounts come and go.
    const int32_t hp = unit->GetHPRegenAmount();
    const int32_t magic = unit->GetMagicRegenAmount();
    unit->ApplyTypeRegeneration(1);
    EXPECT_EQ(unit->GetHPRegenAmount(), hp + 3);
    EXPECT_EQ(unit->GetMagicRegenAmount(), magic + 2);
    unit->ApplyTypeRegeneration(0);
    EXPECT_EQ(unit->GetHPRegenAmount(), hp);

    // Hover idle: the frame runs to the animation's last, then a unit on the ground goes idle.
    unit->SetStateQuiet(2);
    unit->SetAnimFrame(0, 20);
    unit->m_wAnimLast = 22;
    unit->m_wAnimDelta = 1;
    EXPECT_EQ(unit->HoverIdleStep(), 1);
    EXPECT_EQ(unit->HoverIdleStep(), 1);
    EXPECT_EQ(unit->GetAnimFrame(0), 22);
    EXPECT_EQ(unit->GetState(), 2);
    unit->HoverIdleStep();
    EXPECT_EQ(unit->GetState(), 0);
}
