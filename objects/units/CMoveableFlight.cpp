// Flying units move in steps as walkers do (the nine places of a cell, the same curves) and in addition change their
// height, pitch and rotor spin; taking off and landing are steps of their own.
#include "objects/CParRecord.h"
#include "objects/GroundFollowing.h"
#include "objects/units/AirBands.h"
#include "objects/units/CMoveable.h"
#include "objects/units/UnitAnimation.h"
#include "objects/units/UnitCurves.h"
#include "objects/units/UnitRoute.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace unitwalk;

namespace
{

constexpr uint8_t CurveNone = 255;
// At this code and above, AdvanceFlightStep moves in a straight line between start and target;
// lower codes are looked up through MapCurvePoint.
constexpr uint8_t CurveLinear = 254;
constexpr int32_t CurveSpan = 48;
constexpr int32_t AirTerrainClass = 6;
// These two cut very long steps short: AdvanceFlightStep lets a step longer than LongWait run for
// about LongWaitKept ticks, then ends it.
constexpr int32_t LongWait = 3840;
constexpr int32_t LongWaitKept = 200;
constexpr int32_t MaxStepTicks = 65535;
constexpr uint16_t SpinAir = 126;
constexpr uint16_t SpinFull = 132;
constexpr int32_t HoverHeight = 64;
constexpr int32_t HeightTolerance = 32;
constexpr uint8_t MovingLook = 0x10;
constexpr int32_t AnimFlapA = 27;
constexpr int32_t AnimFlapB = 28;
constexpr int8_t PitchSlightlyDown = static_cast<int8_t>(248);
constexpr int8_t PitchDown = static_cast<int8_t>(240);

// The start-off curve from a centre facing direction F toward direction t (0xFF: turn first).
constexpr uint8_t StartCode[Directions][Directions] = {
    {0x08, 0x05, 0xFF, 0x45, 0x44, 0x04, 0xFF, 0xFF}, {0x55, 0x18, 0x15, 0xFF, 0xFF, 0x54, 0x14, 0xFF},
    {0xFF, 0x65, 0x28, 0x25, 0xFF, 0xFF, 0x64, 0x24}, {0x35, 0xFF, 0x75, 0x38, 0x34, 0xFF, 0xFF, 0x74},
    {0x36, 0xFF, 0xFF, 0x46, 0x39, 0x37, 0xFF, 0x47}, {0x56, 0x06, 0xFF, 0xFF, 0x57, 0x09, 0x07, 0xFF},
    {0xFF, 0x66, 0x16, 0xFF, 0xFF, 0x67, 0x19, 0x17}, {0xFF, 0xFF, 0x76, 0x26, 0x27, 0xFF, 0x77, 0x29},
};

// The base times of step kinds 0 to 6 (a turn takes its turn time instead).
constexpr float KindBase[7] = {1.0f, 2.0f, 2.0f, 2.0f, 8.0f, 8.0f, 8.0f};

// Interpolates within steps of 32 facing units. A turn of 80 gives k = 2 and (1 + 16/32) *
// turn[1]; one of 16 gives half of turn[0]. The sign of u plays no part, and the cap of 4 keeps
// the index inside turn[3].
float TurnBase(const UnitStepTiming& timing, int32_t u)
{
    const int32_t size = std::abs(u);
    const int32_t k = std::min(size >> 5, 4);
    if (k > 0)
        return (1.0f + static_cast<float>(size - 32 * k) / 32.0f) * static_cast<float>(timing.turn[k - 1]);
    return static_cast<float>(size) / 32.0f * static_cast<float>(timing.turn[0]);
}

// Yields 8 for no height change, because 760 / 96 is 7 and 1 is added. A wait of w ticks enters as
// 8 * w, so after this factor and the final division by 64 it lasts exactly w ticks. A change of
// 64 gives 14.
int64_t HeightFactor(int32_t dz)
{
    return (static_cast<int64_t>(std::abs(dz)) * 8 + 760) / 96 + 1;
}

} // namespace

// Plays one tick of the step that PlanNextFlightStep stored. Returns 1 while the step goes on and
// 0 once it has arrived or when there was none. The flap animation of body kind 1 runs before that
// check, so it goes on without a step.
int32_t CMoveable::AdvanceFlightStep()
{
    const int32_t body = GetBodyKind();
    if (body == 1)
    {
        const UnitAnimation a = GetAnimation(AnimFlapA);
        const UnitAnimation b = GetAnimation(AnimFlapB);
        const int32_t frame = m_awFrames[0];
        if (frame == m_wAnimLast)
        {
            // Reaching the end of A leads into B, and the end of B starts B again, so B loops once
            // entered. An A of a single frame does not count as finished, and any other last frame
            // leads to A.
            const bool toB = frame == b.last || (frame == a.last && frame != a.first);
            const UnitAnimation next = toB ? b : a;
            m_wAnimFirst = static_cast<uint16_t>(next.first);
            m_wAnimLast = static_cast<uint16_t>(next.last);
            if (next.first < GetChannelLength(0))
                m_awFrames[0] = static_cast<uint16_t>(next.first);
            // A range whose first frame lies above its last is played backwards.
            m_wAnimDelta = static_cast<int16_t>(next.first <= next.last ? 1 : -1);
        }
        else
            m_awFrames[0] = static_cast<uint16_t>(m_awFrames[0] + m_wAnimDelta);
    }
    if (m_wStepLeft == 0)
        return 0;
    --m_wStepLeft;
    CByte3 direction = m_dir;
    CShort3 position = m_ptLoc;
    // The last tick writes the stored target itself instead of an interpolated value, so no
    // rounding error is carried into the next step. Testing the total for zero also protects the
    // divisions by t further down.
    if (m_wStepLeft == 0 || m_wStepTicks == 0)
    {
        m_wStepLeft = 0;
        position.SetU(m_stepTargetX, m_stepTargetY, m_stepTargetZ);
        if (body != 3)
            direction.x = m_targetFacing;
        direction.y = static_cast<uint8_t>(m_pitchA);
        // For body kind 2, m_wAnimLast holds the spin to reach and m_wAnimDelta the change over
        // the step; for body kind 1 the same fields hold the last frame and the frame direction.
        if (body == 2)
            m_wSpinRate = m_wAnimLast;
        if (m_lean != 0)
            m_lean = static_cast<int8_t>(m_lean > 0 ? m_lean - 1 : m_lean + 1);
        // Band numbers are stored plus one in two nibbles, so a held range is at least 0x11, and
        // values of 15 or less mean that none is held. Only with a range held does the lean show
        // as roll.
        if (body != 3 && m_airRoute > 15)
            direction.z = static_cast<uint8_t>(m_lean);
        if (IsPlaced())
            SetPosition(position, direction, PositionEnter | PositionLeave);
        else
        {
            SetPositionRaw(position);
            SetDirectionRaw(direction);
        }
        return 0;
    }
    if (m_wStepLeft == 1)
        SetScriptSleep(0);
    // Everything below is counted back from the target by the share r / t still to go. With target
    // x 640, m_stepDX 128, t = 16 and r = 4, x is 640 - 32 = 608.
    const int64_t r = m_wStepLeft;
    const int64_t t = m_wStepTicks;
    const uint8_t oldFacing = m_dir.x;
    uint16_t x = 0;
    uint16_t y = 0;
    uint8_t facing = oldFacing;
    if (m_curveCode < CurveLinear)
    {
        // Forward curves start at 48 with span 48: for t = 16 the index runs from 2 at r = 15 to
        // 44 at r = 1. Reversed curves start at 0 with span -48 and run from 44 down to 2.
        const int32_t index = static_cast<int32_t>(m_curveStart - m_curveSpan * r / t - 1);
        const CurvePoint point = MapCurvePoint(m_curveCode, index);
        // Curve points are offsets from the centre of the cell the unit is in on this tick. If a
        // point before the last crossed into the next cell, the points after it would be measured
        // from that cell's centre.
        x = static_cast<uint16_t>(m_ptLoc.GetCellX() * 256 + 128 + point.dx);
        y = static_cast<uint16_t>(m_ptLoc.GetCellY() * 256 + 128 + point.dy);
        facing = point.facing;
    }
    else
    {
        x = static_cast<uint16_t>(m_stepTargetX - m_stepDX * r / t);
        y = static_cast<uint16_t>(m_stepTargetY - m_stepDY * r / t);
        // The byte cast lets the facing wrap. Turning from 250 to 10 has m_stepDFacing 16, so with
        // three quarters left the result is 10 - 12, stored as 254.
        facing = static_cast<uint8_t>(m_targetFacing - m_stepDFacing * r / t);
    }
    if (body == 3)
        facing = oldFacing;
    const uint16_t z = static_cast<uint16_t>(m_stepTargetZ - m_stepDZ * r / t);
    direction.x = facing;
    direction.y = static_cast<uint8_t>(m_pitchA - m_pitchB * r / t);
    if (body == 2)
        m_wSpinRate = static_cast<uint16_t>(m_wAnimLast - m_wAnimDelta * r / t);
    if (m_stepDX != 0 || m_stepDY != 0)
    {
        // The lean seeks four times this tick's change of facing but moves only 1 a tick. Turning
        // by 2 a tick aims at a lean of 8, reached gradually; flying straight brings it back to 0.
        const int32_t d = static_cast<int8_t>(facing - oldFacing) * 4 - m_lean;
        if (d < 0)
            --m_lean;
        else if (d > 0)
            ++m_lean;
    }
    else if (m_lean != 0)
        m_lean = static_cast<int8_t>(m_lean > 0 ? m_lean - 1 : m_lean + 1);
    if (body != 3 && m_airRoute > 15)
        direction.z = static_cast<uint8_t>(m_lean);
    position.SetU(x, y, z);
    if (IsPlaced())
        SetPosition(position, direction, PositionEnter | PositionLeave);
    else
    {
        SetPositionRaw(position);
        SetDirectionRaw(direction);
    }
    // This holds for a step of any kind. With 5000 ticks in total, m_wStepLeft becomes 1 as soon
    // as it drops to 4799, and the next call puts the unit on its target.
    if (m_wStepTicks > LongWait && m_wStepLeft < m_wStepTicks - LongWaitKept)
        m_wStepLeft = 1;
    return 1;
}

// Chooses and stores the next step in three stages: the situation, then the kind of step (changing
// band ranges, cell marks and flags on the way), then target, pitch and duration. It reads
// m_stepDX, m_stepDY, m_stepDZ and m_stepDFacing of the finished step, so those must stay intact
// until they are overwritten near the end.
void CMoveable::PlanNextFlightStep()
{
    ++s_flightSteps;
    const int32_t body = GetBodyKind();
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    const int32_t z = m_ptLoc.GetHeight();
    const int32_t place = PlaceOf(m_ptLoc.GetUX(), m_ptLoc.GetUY());
    const int32_t margin = GetBandMargin();
    // Body kind 3 keeps its facing while it moves, so its direction is taken from the edge it
    // stands at: it is heading away from the side it came in by.
    int32_t facingDirection = DirectionOfFacing(m_dir.x);
    if (body == 3)
        facingDirection = place < PlaceCentre ? Opposite[place] : 0;

    // The ground height in the middle of the cell.
    CShort3 middle = m_ptLoc;
    // The top three bits of z are not height and are carried over; the height bits start at zero
    // and are filled in by FollowGround.
    middle.SetU(static_cast<uint16_t>(x * 256 + 127), static_cast<uint16_t>(y * 256 + 127),
                static_cast<uint16_t>(m_ptLoc.GetUZ() & 0xE000));
    CByte3 middleDirection = m_dir;
    FollowGround(*this, middle, middleDirection, 0, 1);
    const int32_t h = middle.GetHeight();

    // The order of the tests matters, as several can hold at once. 11 is an m_airRoute of 1 to 15,
    // 6 a unit at a cell's edge, 1 landing, 0 a unit whose last step only turned, 9 standing on
    // the ground, and 8 the rest.
    int32_t situation = 8;
    if (m_airRoute >= 1 && m_airRoute <= 15)
        situation = 11;
    else if (place < PlaceCentre)
        situation = 6;
    else if ((m_dwMoveFlags & MoveLanding) != 0)
        situation = 1;
    else if (m_stepDX == 0 && m_stepDY == 0 && m_stepDFacing != 0 && body != 3)
        situation = 0;
    else if ((m_dwMoveFlags & MoveLanded) != 0)
        situation = 9;

    int32_t kind = FlightIdle;
    int32_t t = 0;
    int32_t p = z;
    int32_t q = z;
    int32_t turn = 0;
    int32_t waitTicks = 0;
    const bool wantsFacing = (m_dwDestFlags & DestNoFacing) == 0;
    const uint8_t finalFacing = static_cast<uint8_t>(m_dwDestFlags & 0xFF);
    // A spinning body is never steered: its height changes in place come without a turn.
    const bool turnsToFinalFacing = wantsFacing && body != 3;
    // Body kind 2 must reach SpinAir before it may change height. Until then a spin-up step is
    // chosen, and the height change comes up again at a later planning.
    const auto changeHeightFirst = [&]()
    { return body == 2 && m_wSpinRate < SpinAir ? static_cast<int32_t>(FlightSpinUp) : FlightRise; };

    if (situation == 1)
    {
        // Landing takes at least two plans: turning at hovering height until the final facing is
        // met, then the touch-down. MoveLanding stays set during the turn so that the next plan
        // comes back here.
        p = h + HoverHeight;
        if (wantsFacing && finalFacing != m_dir.x && body != 3)
        {
            kind = FlightTurn;
            // The cast to a signed byte picks the shorter way round: from 250 to 10 gives 16
            // rather than -240.
            turn = static_cast<int8_t>(finalFacing - m_dir.x);
            m_route = unitroute::WithHead(m_route, DirectionOfFacing(finalFacing));
        }
        else
        {
            kind = FlightTouchDown;
            m_dwMoveFlags &= ~MoveLanding;
        }
    }
    else if (situation == 6)
    {
        // The head of the route is the direction the unit came in by, so its opposite points to
        // the cell just left.
        const int32_t back = Opposite[unitroute::Head(m_route)];
        const int32_t bx = x + DirectionDx[back];
        const int32_t by = y + DirectionDy[back];
        // The cell behind is left: the range held there goes.
        const uint32_t first = static_cast<uint32_t>(m_airRoute & 0xFF);
        // Both nibbles are band numbers plus one: 0x32 releases bands 1 to 2, and a zero high
        // nibble means there is nothing to release.
        if ((first >> 4) != 0)
            SetBandRange(0, bx, by, static_cast<int32_t>(first & 0xF) - 1, static_cast<int32_t>(first >> 4) - 1,
                         margin);
        m_dwMoveFlags &= ~MoveAheadReserved;
        t = NextFlightDirection(x, y, p, q, 1);
        if (t < 0 || t > 7)
            kind = FlightSettle;
        else
        {
            m_curveCode = PassCode[place][t];
            if (m_curveCode == CodeBack)
                kind = FlightSettle;
            else if (std::abs(z + m_stepDZ / 2 - p) < HeightTolerance)
                kind = FlightPass;
            else
                kind = FlightSettle;
        }
    }
    else if (situation == 11)
    {
        t = NextFlightDirection(x, y, p, q, 0);
        if (t == RouteArrived)
            kind = FlightStop;
        else if (t == RouteStop)
            kind = body == 2 && m_wSpinRate < SpinAir ? static_cast<int32_t>(FlightSpinUp) : FlightRise;
        else
        {
            kind = FlightWait;
            // A negative answer is a wait time, so -20 waits 20 ticks; other answers are tried
            // again after one.
            waitTicks = t < 0 ? -t : 1;
        }
    }
    else
    {
        // Before a new direction is sought, what the unit still holds in its own cell is brought
        // up to date. With the way ahead already reserved this is skipped.
        if ((m_dwMoveFlags & MoveAheadReserved) == 0)
        {
            // Both flags together mean that the rise from the ground is done: the ground mark is
            // given up and the unit counts as airborne from here on.
            if ((m_dwMoveFlags & MoveLanded) != 0 && (m_dwMoveFlags & MoveLiftingOff) != 0)
            {
                SetCellMark(MarkFree, x, y, 0, 1, 1);
                situation = 8;
                m_dwMoveFlags &= ~(MoveLanded | MoveLiftingOff);
            }
            else if ((m_dwMoveFlags & MoveLanded) != 0)
            {
                if (m_airRoute != 0)
                    MarkAirRoute(0);
                situation = 9;
                m_airRoute = 0;
            }
            else if (m_airRoute > 15)
            {
                // The held range shrinks to its highest band: 0x42, bands 1 to 3, becomes 0x44.
                // The whole range has to be released before the high band is taken again, or the
                // release would free that band too.
                const int32_t low = static_cast<int32_t>(m_airRoute & 0xF) - 1;
                const int32_t high = static_cast<int32_t>((m_airRoute >> 4) & 0xF) - 1;
                SetBandRange(0, x, y, low, high, margin);
                m_airRoute = (m_airRoute & ~0xFFull) | static_cast<uint64_t>(((high + 1) << 4) | (high + 1));
                SetBandRange(1, x, y, high, high, margin);
            }
        }
        t = NextFlightDirection(x, y, p, q, 0);
        if (t >= 0 && t <= 7)
        {
            const int32_t v = static_cast<int8_t>(DirectionAngle[t] - m_dir.x);
            // After a step that only turned, the unit goes on turning until it faces its way
            // exactly, even where a curve could start from the present facing.
            if (situation == 0 && v != 0 && body != 3)
            {
                kind = FlightTurn;
                turn = v;
            }
            else
            {
                m_curveCode = StartCode[facingDirection][t];
                // Two cases pass over the missing curve: a landed unit has to leave the ground
                // first, and body kind 3 gets the straight line in its place when the step is set
                // up.
                if (m_curveCode == CodeBack && situation != 9 && body != 3)
                {
                    kind = FlightTurn;
                    turn = v;
                }
                // A landed flyer lifts off (its rotor spun up) before it starts off.
                else if (std::abs(p - z) > HeightTolerance || situation == 9)
                    kind = changeHeightFirst();
                else
                    kind = FlightStartOff;
            }
        }
        else if (t == RouteStop)
            kind = p < 0 || std::abs(p - z) <= HeightTolerance ? static_cast<int32_t>(FlightStop) : changeHeightFirst();
        else if (t == RouteArrived)
        {
            // As the code below uses it, 1 asks an airborne unit to come down, while 2 and 3 ask a
            // landed one to go up.
            const uint32_t landing = (m_dwDestFlags >> 28) & 3;
            if ((m_dwMoveFlags & MoveMakingWay) != 0)
            {
                const int32_t code = m_stepCode & 0xF;
                if (code >= 9 && code <= 11)
                {
                    kind = (m_dwMoveFlags & (MoveLanded | MoveLiftingOff)) == (MoveLanded | MoveLiftingOff)
                               ? changeHeightFirst()
                               : static_cast<int32_t>(FlightRise);
                    m_dwMoveFlags &= ~MoveAheadReserved;
                }
                else if (code == 8)
                {
                    kind = FlightTouchDown;
                    m_dwMoveFlags &= ~MoveAheadReserved;
                }
                else
                    kind = FlightStartOff;
            }
            else if ((m_dwMoveFlags & MoveHoveringOverSpot) != 0 && p != z)
            {
                // A turn step also brings the unit to height p, so with a turn of 0 it is a pure
                // change of height.
                kind = FlightTurn;
                turn = turnsToFinalFacing ? static_cast<int8_t>(finalFacing - m_dir.x) : 0;
            }
            else if (!wantsFacing || finalFacing == m_dir.x || body == 3)
            {
                const uint32_t landingByte = CellLayers().flags[CellIndex(x, y)];
                const uint32_t cellType = CellLayers().cellWord[CellIndex(x, y)] & CCellLayers::CellTypeMask;
                if (situation == 9 && (landing == 2 || landing == 3))
                {
                    const int32_t ground = airbands::GroundBand(x, y);
                    if (airbands::Usable(airbands::Occupied(x, y), ground, margin))
                    {
                        // The band is reserved before the rise so that no other flyer can take it
                        // meanwhile. Ground band 0 is stored as 0x11, which is above 15 and so
                        // reads as a held range.
                        SetBandRange(1, x, y, ground, ground, margin);
                        m_airRoute = static_cast<uint64_t>(((ground + 1) << 4) | (ground + 1));
                        p = airbands::BandHeight(x, y, ground);
                        kind = changeHeightFirst();
                    }
                    else
                    {
                        // The flyer holding the ground band is asked to make way.
                        const int32_t answer = ResolveUnitAhead2(x, y, ground, 9, 0, 0, 0);
                        kind = FlightWait;
                        waitTicks = std::max(std::abs(answer), 1);
                    }
                }
                else if (situation != 9 && landing == 1 && (m_dwMoveFlags & MoveHoveringOverSpot) == 0 &&
                         cellType <= 7 && (landingByte & 0x8) == 0)
                {
                    int32_t height = z;
                    // RouteStop and 8 have to be tested ahead of the general signs: other negative
                    // codes and other positive ones are both wait times, and 0 means the unit may
                    // sink to the height returned.
                    const int32_t code = DescendToLowestBand(x, y, height);
                    p = height;
                    if (code == RouteStop)
                        kind = FlightStop;
                    else if (code < 0)
                    {
                        kind = FlightWait;
                        waitTicks = -code;
                    }
                    else if (code == 8)
                    {
                        // Down to hovering height first, then the touch-down.
                        kind = FlightHover;
                    }
                    else if (code > 0)
                    {
                        // The flyer below steps aside: this one waits for it.
                        kind = FlightWait;
                        waitTicks = code;
                    }
                    else
                    {
                        kind = FlightTurn;
                        turn = turnsToFinalFacing ? static_cast<int8_t>(finalFacing - m_dir.x) : 0;
                    }
                }
                else
                {
                    kind = FlightStop;
                    if ((m_dwDestFlags & DestNoHold) == 0)
                        SetYielding(0);
                }
            }
            else if (situation == 9)
                kind = body == 2 && m_wSpinRate < SpinAir ? static_cast<int32_t>(FlightSpinUp) : FlightHover;
            else
            {
                // Only an airborne unit turns here. A landed one with the wrong facing lifts to
                // hovering height first, after spinning up if needed, and turns as part of the
                // landing that follows.
                kind = FlightTurn;
                turn = static_cast<int8_t>(finalFacing - m_dir.x);
                m_route = unitroute::WithHead(m_route, DirectionOfFacing(finalFacing));
            }
        }
        else if (t == RiseInPlace)
            kind = FlightRise;
        else
        {
            kind = FlightWait;
            waitTicks = t < 0 ? -t : 1;
        }
        // On leaving the ground the cell is kept as reserved, and the lean starts from the present
        // roll so that it unwinds tick by tick instead of jumping. A spin-up step sets the lean
        // back to 0 further down.
        if (situation == 9 && (kind == FlightHover || kind == FlightRise || kind == FlightSpinUp) &&
            (m_dwMoveFlags & MoveGuided) == 0)
        {
            SetCellMark(MarkReserved, x, y, 0, 1, 1);
            SetStateFlags(MovingLook);
            m_lean = static_cast<int8_t>(m_dir.z);
        }
    }

    // Beginning to move.
    if (kind != FlightStop && kind != FlightIdle && (situation == 8 || situation == 9))
    {
        ClearRegenFlag();
        // FlightStop tests this flag, so its end-of-move work is done once for a journey and not
        // at each repeated stop.
        m_dwMoveFlags |= MoveOnItsWay;
    }
    // Kinds beyond FlightPass set their own spin target in the switch; they have no entry in
    // KindBase either, hence the guard on the next lookup.
    uint16_t spinTarget = kind <= FlightPass ? SpinFull : 0;

    const UnitStepTiming timing = ReadUnitStepTiming(m_pAnimRec);
    float base = kind <= FlightPass ? KindBase[kind] : 0.0f;
    uint16_t targetX = static_cast<uint16_t>(m_ptLoc.GetUX());
    uint16_t targetY = static_cast<uint16_t>(m_ptLoc.GetUY());
    int32_t targetZ = z;
    uint8_t targetFacing = m_dir.x;
    int8_t pitch = static_cast<int8_t>(m_dir.y);
    switch (kind)
    {
        case FlightTurn:
            m_curveCode = CurveNone;
            if (turn != 0)
            {
                targetFacing = static_cast<uint8_t>(m_dir.x + turn);
                base = TurnBase(timing, turn);
            }
            targetZ = p;
            pitch = 0;
            break;
        case FlightHover:
            // Swapping MoveLanded for MoveLanding makes the next plan take the landing branch,
            // whether the unit came down from the air or rose from the ground just to turn.
            m_dwMoveFlags = (m_dwMoveFlags & ~MoveLanded) | MoveLanding | MoveOnItsWay;
            targetZ = h + HoverHeight;
            pitch = 0;
            m_curveCode = CurveNone;
            break;
        case FlightRise:
            if (situation == 9)
                m_dwMoveFlags |= MoveLiftingOff;
            // MoveLanded stays set during the rise. The next plan needs it together with
            // MoveLiftingOff, and MoveAheadReserved clear, to reach the code that frees the ground
            // mark.
            m_dwMoveFlags = (m_dwMoveFlags | MoveOnItsWay) & ~MoveAheadReserved;
            targetZ = p;
            pitch = 0;
            m_curveCode = CurveNone;
            break;
        case FlightTouchDown:
        {
            CShort3 corner = m_ptLoc;
            corner.SetU(static_cast<uint16_t>(x * 256), static_cast<uint16_t>(y * 256),
                        static_cast<uint16_t>(m_ptLoc.GetUZ() & 0xE000));
            CByte3 cornerDirection = m_dir;
            FollowGround(*this, corner, cornerDirection, 0, 1);
            targetZ = corner.GetHeight();
            // The pitch is taken from the ground as well, so the unit ends the step lying along
            // the slope. Clearing MoveLiftingOff makes the next plan see a unit at rest on the
            // ground.
            pitch = static_cast<int8_t>(cornerDirection.y);
            m_curveCode = CurveNone;
            m_dwMoveFlags = (m_dwMoveFlags | MoveLanded) & ~MoveLiftingOff;
            break;
        }
        case FlightStartOff:
        {
            // The target lies inside the next cell, at the place on its near edge. The next plan
            // therefore finds the unit at an edge and either passes through or settles.
            const int32_t entry = Opposite[t];
            targetX = static_cast<uint16_t>((x + DirectionDx[t]) * 256 + PlaceLowX[entry]);
            targetY = static_cast<uint16_t>((y + DirectionDy[t]) * 256 + PlaceLowY[entry]);
            // Leaving the centre covers half of the way between the two heights: p = 200 and q =
            // 260 give 230.
            targetZ = (p + q) / 2;
            targetFacing = DirectionAngle[t];
            pitch = body == 1 || body == 3 ? 0 : PitchSlightlyDown;
            if (body == 3)
                m_curveCode = CurveLinear;
            m_curveStart = CurveSpan;
            m_curveSpan = CurveSpan;
            break;
        }
        case FlightSettle:
            targetX = static_cast<uint16_t>(x * 256 + 128);
            targetY = static_cast<uint16_t>(y * 256 + 128);
            // m_stepDZ still belongs to the step before. After a pass, which covers two thirds of
            // the climb, half of it is the missing third.
            targetZ = z + m_stepDZ / 2;
            pitch = 0;
            // A settle curve is played from its far end, so the unit runs from the edge in to the
            // centre.
            m_curveCode = body == 3 ? CurveLinear : static_cast<uint8_t>(SettleCode[facingDirection] | CodeReversed);
            m_curveStart = 0;
            m_curveSpan = -CurveSpan;
            break;
        case FlightPass:
        {
            const int32_t entry = Opposite[t];
            targetX = static_cast<uint16_t>((x + DirectionDx[t]) * 256 + PlaceLowX[entry]);
            targetY = static_cast<uint16_t>((y + DirectionDy[t]) * 256 + PlaceLowY[entry]);
            targetZ = z + 2 * (q - z) / 3;
            targetFacing = DirectionAngle[t];
            pitch = body == 1 || body == 3 ? 0 : PitchDown;
            if ((m_curveCode & CodeReversed) != 0 && m_curveCode < CurveLinear)
            {
                m_curveStart = 0;
                m_curveSpan = -CurveSpan;
            }
            else
            {
                m_curveStart = CurveSpan;
                m_curveSpan = CurveSpan;
            }
            break;
        }
        case FlightWait:
        case FlightIdle:
            // A landed unit that has to wait keeps its cell reserved, but a blocked mark is not
            // overwritten.
            if (kind == FlightWait && situation == 9 && (m_dwMoveFlags & MoveGuided) == 0 &&
                CellOccupancy(CellLayers().cellWord[CellIndex(x, y)], 0) != static_cast<uint32_t>(MarkBlocked))
                SetCellMark(MarkReserved, x, y, 0, 1, 1);
            m_curveCode = CurveNone;
            spinTarget = m_wSpinRate;
            break;
        case FlightStop:
            m_curveCode = CurveNone;
            // A unit hovering over its spot stays on its way, unless its m_airRoute is 1 to 15.
            if ((m_dwMoveFlags & MoveOnItsWay) != 0 &&
                ((m_dwMoveFlags & MoveHoveringOverSpot) == 0 || (m_airRoute >= 1 && m_airRoute <= 15)))
            {
                m_dwMoveFlags &= ~MoveOnItsWay;
                ResumeRegeneration();
                if (situation == 9 || (m_dwMoveFlags & MoveLanded) != 0)
                {
                    ClearStateFlags(MovingLook);
                    SetCellMark((m_dwMoveFlags & MoveBusy) != 0 ? MarkBusy : MarkStanding, x, y, 0, 1, 0);
                }
            }
            spinTarget = (m_dwMoveFlags & MoveLanded) != 0 ? 0 : SpinAir;
            break;
        case FlightSpinUp:
            spinTarget = SpinAir;
            m_lean = 0;
            m_curveCode = CurveNone;
            // From rest this gives 22 ticks, yet such a step adds only 11 to the spin. Spin-up
            // steps therefore follow one another, each shorter or equal, until SpinAir is reached.
            waitTicks = (SpinAir - std::min<int32_t>(m_wSpinRate, SpinAir)) / 6 + 1;
            break;
        default:
            break;
    }
    if (kind != FlightStop)
        m_dwMoveFlags &= ~(MoveHeightChange | MoveBandStep);
    m_dwMoveFlags &= ~MoveBandStepMark;

    // A rotor approaches its spin target by a twelfth of the difference and 1 a step.
    uint16_t spin = m_wSpinRate;
    if (body == 2)
    {
        // The extra 1 closes the last gap, since a difference below 12 divides to 0. The target is
        // never overshot: a difference of 1 adds exactly 1.
        if (spin < spinTarget)
            spin = static_cast<uint16_t>(spin + (spinTarget - spin) / 12 + 1);
        else if (spin > spinTarget)
            spin = static_cast<uint16_t>(spin - (spin - spinTarget) / 12 - 1);
    }

    // Heights have 13 bits. A larger or negative value would spill into the top three bits that
    // are joined to it when the target is stored.
    targetZ = std::clamp(targetZ, 0, 0x1FFF);
    int64_t m = 0;
    if (kind <= FlightPass)
    {
        const int32_t factor = static_cast<int32_t>(GetTerrainStepFactor(AirTerrainClass, x, y, 0) & 0xFFFF);
        const float product = static_cast<float>(factor) * base;
        // Turning an infinite or undefined float into an integer has no defined result, so such a
        // product counts as 0 and the step takes the minimum of one tick.
        m = std::isfinite(product) ? static_cast<int64_t>(product) : 0;
    }
    else if (kind != FlightStop)
        m = 8 * static_cast<int64_t>(waitTicks);
    if (kind >= FlightStartOff && kind <= FlightPass)
    {
        int64_t multiplier = 0;
        // The low four bits of the code select the factor. Straight lines instead use the
        // direction: 0 to 3 are straight, 4 to 7 diagonal.
        if (m_curveCode < CurveLinear)
            multiplier = timing.curveFactor[std::min<int32_t>(m_curveCode & 0xF, UnitCurveFactors - 1)];
        else
            multiplier = (kind == FlightSettle ? facingDirection : t) / 4 == 0 ? timing.straightFactor
                                                                               : timing.diagonalFactor;
        // Moving steps slow down with height in blocks of 192: a change up to 96 keeps factor 1,
        // and 97 gives 2.
        m = m * multiplier * ((std::abs(targetZ - z) + 95) / 192 + 1);
    }
    else
        m *= HeightFactor(targetZ - z);

    m_stepTargetX = targetX;
    m_stepTargetY = targetY;
    m_stepTargetZ = static_cast<uint16_t>(targetZ | (m_ptLoc.GetUZ() & 0xE000));
    m_targetFacing = targetFacing;
    m_stepDX = static_cast<int16_t>(targetX - m_ptLoc.GetUX());
    m_stepDY = static_cast<int16_t>(targetY - m_ptLoc.GetUY());
    m_stepDFacing = static_cast<int8_t>(targetFacing - m_dir.x);
    m_stepDZ = static_cast<int16_t>(targetZ - z);
    m_pitchA = pitch;
    m_pitchB = static_cast<int8_t>(pitch - static_cast<int8_t>(m_dir.y));
    if (body == 2)
    {
        // The spin change is spread over the step by AdvanceFlightStep, so m_wSpinRate itself is
        // left alone here.
        m_wAnimDelta = static_cast<int16_t>(spin - m_wSpinRate);
        m_wAnimLast = spin;
    }
    // At least one tick is needed, or AdvanceFlightStep would return before applying the target. A
    // stop has m = 0 and lasts that one tick. The upper limit keeps the value within 16 bits.
    m_wStepTicks = m_wStepLeft = static_cast<uint16_t>(std::clamp<int64_t>(m / 64, 1, MaxStepTicks));
    m_lastFlightKind = kind;
    m_lastFlightStepMoved = m_stepDX != 0 || m_stepDY != 0 ? 1 : 0;
}
