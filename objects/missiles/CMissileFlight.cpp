// The missile's aiming and its flight per kind: arcs that re-aim, straight shots that nose down past their target,
// bolts at constant velocity, beams, dropped missiles; the cell probe on half-cell crossings, reflection and the
// smoke trail.
#include "objects/C411.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/DeterministicMath.h"
#include "core/GameRandom.h"
#include "core/MathTables.h"
#include "core/NetTraceLog.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CActive.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/buildings/CBuilding.h"
#include "objects/effects/CSmoke.h"
#include "objects/equipment/CWeapon.h"
#include "objects/missiles/MissileFlightMath.h"
#include "objects/missiles/MissileProbe.h"
#include "objects/units/CMoveable.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cstdlib>

using namespace missilemath;

namespace
{

// Pitches in flight are kept in 16.16 fixed point: a full turn is 256 byte angles, and one byte
// angle is 65536.
constexpr int32_t OneAngle = 65536;
// Byte angle 192 is -64 when read as signed, a quarter turn below level.
constexpr int32_t PitchDown = 192 << 16;
// About a fifth of OneAngle, so a pitch rate of 0 needs some five ticks to reach one byte angle a
// tick.
constexpr int32_t PitchRateGrowth = 13107;
// Compared with FlightDistTotal, which is a ground distance times 256, so 1024 stands for four
// position units.
constexpr int32_t ReaimMinimum = 1024;
// The height takes the low 13 bits of Z, up to 8191, and the level sits above them. This value
// stays 128 below the point where the level would change.
constexpr int32_t LevelZeroCeiling = 8063;
// Drops the low seven bits, so two coordinates differ under it only when they lie in different
// steps of 128 units.
constexpr int32_t HalfCellMask = ~0x7F;
constexpr int32_t TowerUnitMargin = 128;
constexpr uint32_t PassThroughFlag = 0x2000000;
constexpr int32_t TrailSlot = 40;

// Answers 0, so nothing is reflected until SetMissilePingRoll installs another roll.
int32_t NoPing(CMoveable&)
{
    return 0;
}

MissilePingRoll g_pingRoll = &NoPing;

// The tower unit of a building with a manned tower (null otherwise).
CGeneric* TowerUnitOf(CGeneric* object)
{
    if (object == nullptr || !IsA(object->GetClassId(), ClassIds::Building))
        return nullptr;
    return static_cast<CBuilding*>(object)->GetTowerUnit();
}

// Steps a missile's trail before the missile moves it, once a world tick, so that the trail's tick never depends on
// whether the walk of the grid reaches the missile or its smoke first. Only inside the world's walk (which marks the
// missile before its step): the trail then takes this tick's step now, or took it already when the walk reached it
// first.
void StepTrailFirst(const CMissile& missile, int32_t worldStepFlags)
{
    auto* smoke = dynamic_cast<CSmoke*>(missile.GetTrail());
    CW* world = CGame::GetCurrentWorld();
    if (smoke == nullptr || world == nullptr || missile.GetLastStepTick() != world->m_tickCount ||
        !smoke->IsPlaced() || smoke->GetLastStepTick() == world->m_tickCount)
        return;
    // Marked before the step, so that the test above turns down a second step in the same tick.
    smoke->SetLastStepTick(world->m_tickCount);
    CRefPtr<CSmoke> held(smoke);
    smoke->Step(worldStepFlags);
}

// A beam's far end in another block of the grid is registered there too; a beam aimed again keeps one anchor, the
// one at its last far end.
void AnchorBeamEnd(CMissile& beam)
{
    const CShort3& end = beam.GetTargetPoint();
    const CShort3& at = beam.GetPosition();
    const int32_t cellX = end.GetCellX();
    const int32_t cellY = end.GetCellY();
    // The grid's blocks are four cells wide: columns 5 and 7 share block 1, while column 8 begins
    // block 2.
    if ((cellX >> 2) == (at.GetCellX() >> 2) && (cellY >> 2) == (at.GetCellY() >> 2))
        return;
    if (!IsCellInside(cellX, cellY) || CGame::GetCurrentWorld() == nullptr)
        return;
    beam.ReleaseGridProxy(-1);
    beam.AddGridProxy(cellX, cellY, end.GetLevel());
}


} // namespace

void SetMissilePingRoll(MissilePingRoll roll)
{
    // Null brings back the default, so the callers can use the pointer without testing it.
    g_pingRoll = roll != nullptr ? roll : &NoPing;
}

// Kinds 1 and 2 share the arc function, but SetTarget lets them arrive as soon as they are aimed;
// kind 3 is the one it prepares with AimBallistic.
CMissile::FlightFunction CMissile::FlightOfKind(int32_t kind)
{
    switch (kind)
    {
    case 1:
    case 2:
    case 3:
        return &CMissile::FlyBallistic;
    case 4:
        return &CMissile::FlyHoming;
    case 6:
    case 7:
        return &CMissile::FlyBeam;
    case 8:
        return &CMissile::FlyStraight;
    case KindBlast:
        return &CMissile::FlyBlast;
    default:
        // Every other kind (a damaged save's too) is dropped.
        return &CMissile::FlyFalling;
    }
}

const CParRecord* CMissile::Record() const
{
    return GetParamRecord(GetTypeId());
}

int32_t CMissile::RecordValue(int32_t field, int32_t fallback) const
{
    const CParRecord* record = Record();
    return record != nullptr ? record->GetIntOr(field, fallback) : fallback;
}

int32_t CMissile::RecordSpeed() const
{
    return RecordValue(FieldSpeed, 0);
}

// Beams take their ticks from the record. Other kinds get the time to cover the range plus a
// third: range 6 at speed 64 gives (1536 + 512) / 64 = 32 ticks, where 24 would cover the range
// itself. Speed 0 gives one tick instead of a division by zero.
void CMissile::SetLifetimeFromRange()
{
    const int32_t kind = RecordValue(FieldShotKind, 0);
    if (kind == 6 || kind == 7)
    {
        SetLifetime(RecordValue(FieldBeamTicks, 0));
        // For a beam this flag makes FlyBeam spawn its impact once; FlyArc uses the same flag for
        // a single late correction.
        m_bOneShot = 1;
        return;
    }
    const auto speed = static_cast<uint32_t>(RecordSpeed());
    const int64_t distance = static_cast<int64_t>(m_nRange) * 256;
    SetLifetime(speed == 0 ? 1 : static_cast<int32_t>(static_cast<uint32_t>(distance + distance / 3) / speed));
}

// The object must not be null, as it is dereferenced without a test. A building without a tower
// unit is aimed at itself even when the flag is set.
void CMissile::AimPointOf(CGeneric* object, int32_t part, CShort3& out) const
{
    CGeneric* aimed = object;
    if (m_nAimAtTowerUnit != 0)
    {
        if (CGeneric* unit = TowerUnitOf(object))
            aimed = unit;
    }
    aimed->GetAttachPos(part, 0, 0, out);
}

void CMissile::SetPlacement(const CShort3& position, const CByte3& direction)
{
    m_ptLoc = position;
    m_dir = direction;
}

// Stores the aim only: unlike SetTarget it neither computes a velocity nor starts a trail nor lets
// the missile arrive.
void CMissile::SetStrikeTarget(CGeneric* target, const CShort3& point, int32_t part, int32_t mode)
{
    m_nTargetPart = part;
    m_target = point;
    m_pTarget = target;
    m_flight[FlightBeamMode] = mode != 0 ? 2 : 1;
}

void CMissile::SetTarget(const CShort3& point)
{
    m_target = point;
    // Aiming at a point forgets any object, which is why SetTargetObject stores its target again
    // after calling this.
    m_pTarget.Clear();
    NetTraceLog5("CMissile::SetTarget: ptPoint=(0x%x, 0x%x, 0x%x), tick=%d\n", point.GetUX(), point.GetUY(),
                 point.GetUZ(), static_cast<int32_t>(g_nGameTick.load()));
    switch (m_nKind)
    {
    case 1:
    case 2:
        Arrive(point, nullptr);
        break;
    case 3:
        AimBallistic(false);
        break;
    case 4:
        AimBallistic(true);
        break;
    case 8:
        AimStraight();
        break;
    case 6:
    case 7:
        // The far end of the beam is drawn from the stored point.
        m_flight[FlightBeamMode] = 1;
        AnchorBeamEnd(*this);
        break;
    default:
        break;
    }
}

void CMissile::SetTargetObject(CGeneric* target, int32_t part)
{
    if (target == nullptr)
        return;
    const CShort3& at = target->GetPosition();
    auto* mapObject = target->AsMapObject();
    NetTraceLog5("CMissile::SetTarget: pStorLoc=(0x%x, 0x%x, 0x%x), targNetNum=%d, tick=%d\n", at.GetUX(), at.GetUY(),
                 at.GetUZ(), mapObject != nullptr ? mapObject->GetNetNum() : -1, static_cast<int32_t>(g_nGameTick.load()));
    m_nTargetPart = part;
    // Kind 1 goes off where it is, without asking the target for an aim point.
    if (m_nKind == 1)
    {
        m_target = m_ptLoc;
        Arrive(m_ptLoc, target);
        return;
    }
    CShort3 aim;
    AimPointOf(target, part, aim);
    if (m_nKind == 2)
    {
        m_target = aim;
        Arrive(aim, target);
        return;
    }
    SetTarget(aim);
    // Has to follow SetTarget, which clears the pointer.
    m_pTarget = target;
    if ((m_nKind == 6 || m_nKind == 7) && m_pShooter.Get() != nullptr)
    {
        // A beam's reflection is rolled now, while it is being aimed, and the result waits in
        // FlightStraight until FlyBeam reads it. The tower unit does the rolling when the aim
        // point is at its height or above, otherwise the target itself.
        CGeneric* sender = target;
        if (CGeneric* unit = TowerUnitOf(target); unit != nullptr && (aim.GetUZ() & 0x1FFF) >= (unit->GetPosition().GetUZ() & 0x1FFF))
            sender = unit;
        CMoveable* unit = sender->AsMoveable();
        if (unit != nullptr && g_pingRoll(*unit) != 0)
            m_flight[FlightStraight] = 1;
    }
}

// Prepares the state FlyArc advances each tick. Position and velocity are kept in 1/256 of a
// position unit, so slow movement is not lost to rounding. Depending on the launch pitch the
// missile gets a straight line to the target or an arc whose pitch sinks.
void CMissile::AimBallistic(bool homing)
{
    const int32_t dx = m_target.GetUX() - m_ptLoc.GetUX();
    const int32_t dy = m_target.GetUY() - m_ptLoc.GetUY();
    // The mask removes the level bits, so only the heights within the level are compared.
    const int32_t dz = (m_target.GetUZ() & 0x1FFF) - (m_ptLoc.GetUZ() & 0x1FFF);
    int32_t d3 = ISqrt(Square(dx) + Square(dy) + Square(dz));
    const int32_t dh = ISqrt(Square(dx) + Square(dy));
    const int32_t e = Elevation(dz, dh);
    const int32_t speedValue = RecordSpeed();
    m_dir.x = static_cast<uint8_t>(DirectionAngle(dx, dy));
    m_flight[FlightX] = m_ptLoc.GetUX() * 256;
    m_flight[FlightY] = m_ptLoc.GetUY() * 256;
    m_flight[FlightZ] = m_ptLoc.GetUZ() * 256;
    // Read as signed, so byte 240 is a launch 16 byte angles below level.
    const int32_t launch = static_cast<int8_t>(m_dir.y);
    m_flight[FlightPitch] = static_cast<int32_t>(static_cast<uint32_t>(m_dir.y) << 16);
    if (d3 == 0)
        d3 = 1;
    m_flight[FlightDistLeft] = d3;
    m_flight[FlightPitchRate] = PitchRate(launch - e, speedValue, d3);
    m_flight[FlightSpeed] = speedValue * 256;
    // A target directly above or below has no ground distance; the 1 prevents a division by zero
    // in the two velocities.
    const int32_t hd = std::max(dh, 1);
    m_flight[FlightHSpeed] = HorizontalSpeed(speedValue, hd, d3);
    // Multiplied in 64 bits, since an offset of many cells times a speed scaled by 256 can pass
    // the 32-bit range.
    m_flight[FlightVx] = static_cast<int32_t>(static_cast<int64_t>(dx) * m_flight[FlightHSpeed] / hd);
    m_flight[FlightVy] = static_cast<int32_t>(static_cast<int64_t>(dy) * m_flight[FlightHSpeed] / hd);
    // A launch pitch within two byte angles of the target's elevation flies straight: launch 10
    // against elevation 9 does, launch 16 against 0 becomes an arc. A homing missile takes the arc
    // in either case.
    if (homing || std::abs(launch - e) > 2)
    {
        if (launch != 0)
        {
            m_flight[FlightVx] = ScaleByArc(m_flight[FlightVx], launch);
            m_flight[FlightVy] = ScaleByArc(m_flight[FlightVy], launch);
        }
        m_flight[FlightStraight] = 0;
    }
    else
    {
        m_flight[FlightVz] = static_cast<int32_t>(static_cast<int64_t>(dz) * speedValue * 256 / d3);
        m_dir.y = static_cast<uint8_t>(e);
        m_flight[FlightPitch] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(e)) << 16);
        m_flight[FlightStraight] = 1;
    }
    // From here on both fields hold the ground distance times 256, replacing the value stored
    // above. FlyArc counts the first down and compares it with a third of the second.
    m_flight[FlightDistLeft] = m_flight[FlightDistTotal] = static_cast<int32_t>(static_cast<int64_t>(dh) * 256);
    StartTrail();
}

// Splits the way into equal steps in whole position units, without the 1/256 fraction of the arcs.
// A distance of 1000 at speed 64 gives 15 ticks, and an offset of 1000 on one axis then moves 66 a
// tick; the remainder is dropped.
void CMissile::AimStraight()
{
    const int32_t dx = m_target.GetUX() - m_ptLoc.GetUX();
    const int32_t dy = m_target.GetUY() - m_ptLoc.GetUY();
    const int32_t dz = (m_target.GetUZ() & 0x1FFF) - (m_ptLoc.GetUZ() & 0x1FFF);
    const auto speedValue = static_cast<uint32_t>(RecordSpeed());
    uint32_t ticks = speedValue != 0 ? static_cast<uint32_t>(Distance3(dx, dy, dz)) / speedValue : 1;
    // At least one tick, as the three velocities are divided by it.
    if (ticks == 0)
        ticks = 1;
    m_dir.x = static_cast<uint8_t>(DirectionAngle(dx, dy));
    const int32_t plane = Distance2(dx, dy);
    // Without any ground distance the pitch is set by hand: 64 is straight up, 192 straight down.
    m_dir.y = static_cast<uint8_t>(dz == 0 ? 0 : (plane == 0 ? (dz > 0 ? 64 : 192) : Elevation(dz, plane)));
    const auto w = static_cast<int32_t>(ticks);
    m_flight[FlightVx] = dx / w;
    m_flight[FlightVy] = dy / w;
    m_flight[FlightVz] = dz / w;
    StartTrail();
}

// Computes the velocity and pitch rate afresh from the present position, keeping the heading and
// the current pitch. Very short flights keep their first solution.
void CMissile::Reaim()
{
    if (m_flight[FlightDistTotal] < ReaimMinimum)
        return;
    const int32_t dx = m_target.GetUX() - m_ptLoc.GetUX();
    const int32_t dy = m_target.GetUY() - m_ptLoc.GetUY();
    const int32_t dz = (m_target.GetUZ() & 0x1FFF) - (m_ptLoc.GetUZ() & 0x1FFF);
    const int32_t d3 = std::max(ISqrt(Square(dx) + Square(dy) + Square(dz)), 1);
    const int32_t rawDh = ISqrt(Square(dx) + Square(dy));
    const int32_t e = Elevation(dz, rawDh);
    const int32_t dh = std::max(rawDh, 1);
    m_flight[FlightDistLeft] = d3;
    const int32_t speedValue = RecordSpeed();
    const int64_t difference = static_cast<int64_t>(SignedPitch(m_flight[FlightPitch])) - static_cast<int64_t>(e) * OneAngle;
    // Turns through twice the difference over the remaining way. With the pitch 16 above the
    // elevation, speed 64 and distance 1024, the rate is two byte angles a tick; over 16 ticks
    // that is 32, ending as far below the line as it began above it.
    const auto rate = static_cast<int32_t>(static_cast<int64_t>(speedValue) * difference * 2 / d3);
    const int32_t current = m_flight[FlightPitchRate];
    // A correction may change how fast the pitch turns but not its direction: a rate of the other
    // sign, or any rate after 0, becomes 0.
    if ((rate > 0 && current <= 0) || (rate < 0 && current >= 0))
        m_flight[FlightPitchRate] = 0;
    else
        m_flight[FlightPitchRate] = rate;
    m_flight[FlightSpeed] = speedValue * 256;
    m_flight[FlightDistLeft] = m_flight[FlightDistTotal] = static_cast<int32_t>(static_cast<int64_t>(rawDh) * 256);
    m_flight[FlightHSpeed] = HorizontalSpeed(speedValue, dh, d3);
    m_flight[FlightVx] = static_cast<int32_t>(static_cast<int64_t>(dx) * m_flight[FlightHSpeed] / dh);
    m_flight[FlightVy] = static_cast<int32_t>(static_cast<int64_t>(dy) * m_flight[FlightHSpeed] / dh);
}

void CMissile::FlyBallistic()
{
    FlyArc(false);
}

void CMissile::FlyHoming()
{
    FlyArc(true);
}

// One tick of an arc or of a straight shot of the ballistic kinds: move the fine position, test
// the map's edge, probe the new point, and only then take the position. Until that last step
// m_ptLoc and m_dir still describe the previous tick, which the probe and the distance check rely
// on.
void CMissile::FlyArc(bool homing)
{
    // Compared before the decrement, so a lifetime of 1 still flies one tick and arrives on the
    // next.
    if (m_nTicksLeft-- <= 0)
    {
        Arrive(m_ptLoc, nullptr);
        return;
    }
    int32_t* f = m_flight;
    const bool straight = !homing && f[FlightStraight] == 1;
    // Taken before the distance is reduced, so the whole tick, including the ceiling and the
    // direction shown below, follows one case.
    const bool beforeOvershoot = straight && f[FlightDistLeft] >= 0;
    // The pitch turns down by an amount and stops straight down; taken from the signed angle in 64 bits, so a
    // steep rate over a short flight cannot overflow.
    const auto turnDown = [f](int64_t amount)
    {
        const int64_t pitch = static_cast<int64_t>(SignedPitch(f[FlightPitch])) - amount;
        if (pitch < -64 * OneAngle)
        {
            f[FlightPitch] = PitchDown;
            f[FlightPitchRate] = 0;
        }
        else
            f[FlightPitch] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(pitch)));
    };
    if (beforeOvershoot)
    {
        f[FlightX] += f[FlightVx];
        f[FlightY] += f[FlightVy];
        f[FlightZ] += f[FlightVz];
        f[FlightDistLeft] -= f[FlightSpeed];
    }
    else if (straight)
    {
        // Past the target the nose drops one byte angle a tick while the ground velocity stays, so
        // a missed shot comes down beyond it.
        turnDown(OneAngle);
        f[FlightX] += f[FlightVx];
        f[FlightY] += f[FlightVy];
        f[FlightVz] = RoundedProduct(f[FlightSpeed], SinTable[PitchByte(f[FlightPitch])]);
        f[FlightZ] += f[FlightVz];
    }
    else
    {
        // An arc that has passed its target without coming down turns ever faster, until the rate
        // has reached one byte angle a tick.
        if (!homing && f[FlightDistLeft] < 0 && f[FlightPitchRate] < OneAngle)
            f[FlightPitchRate] += PitchRateGrowth;
        turnDown(f[FlightPitchRate]);
        f[FlightX] += f[FlightVx];
        f[FlightY] += f[FlightVy];
        f[FlightVz] = RoundedProduct(f[FlightSpeed], SinTable[PitchByte(f[FlightPitch])]);
        f[FlightZ] += f[FlightVz];
    }
    const auto afterDistance = [this, f]()
    {
        f[FlightDistLeft] -= f[FlightHSpeed];
        // m_dir.y still holds the pitch shown last tick, so this is true on the tick the flight
        // tips over from climbing to sinking, and the descent is then aimed anew.
        if (static_cast<int8_t>(m_dir.y) >= 0 && static_cast<int8_t>(PitchByte(f[FlightPitch])) < 0 &&
            f[FlightDistLeft] > 0)
            Reaim();
        // One more correction in the last third of the way; clearing the flag keeps it from
        // repeating every tick.
        if (m_bOneShot != 0 && f[FlightDistLeft] < f[FlightDistTotal] / 3)
        {
            m_bOneShot = 0;
            Reaim();
        }
    };
    // A plain arc is corrected before the probe, a homing one only after a probe that let it fly
    // on. Straight shots are not corrected.
    if (!homing && !straight)
        afterDistance();

    // The fine position leaving the map leaves every world.
    const int32_t nx = f[FlightX] >> 8;
    const int32_t ny = f[FlightY] >> 8;
    if (nx < 0 || nx > 0xFFFF || ny < 0 || ny > 0xFFFF)
    {
        UnregisterNet(0);
        return;
    }
    int32_t nz = f[FlightZ] >> 8;
    // A flight that sinks below height 0 has gone below every floor, even a floor at 0.
    const bool sunk = static_cast<int16_t>(nz) < 0;
    if (sunk)
        nz = 0;
    // Without this a climb past 8191 would spill into the level bits and the missile would count
    // as being on level 1.
    if (!beforeOvershoot && (m_ptLoc.GetUZ() >> 13) == 0 && nz > LevelZeroCeiling)
        nz = LevelZeroCeiling;
    CShort3 next;
    next.SetU(static_cast<uint16_t>(nx), static_cast<uint16_t>(ny), static_cast<uint16_t>(nz));
    // Derived from the real velocities, which can differ from the pitch that steers the arc.
    // Purely vertical movement is given 64 or 192 directly.
    const uint8_t shownPitch = static_cast<uint8_t>(
        f[FlightVz] == 0 ? 0 : (f[FlightHSpeed] == 0 ? (f[FlightVz] > 0 ? 64 : 192) : Elevation(f[FlightVz], f[FlightHSpeed])));
    if (ProbeAndStrike(m_ptLoc, next, sunk))
        return;
    if (homing)
        afterDistance();
    const CByte3 direction = beforeOvershoot ? m_dir : CByte3(m_dir.x, shownPitch, 0);
    SetPosition(next, direction, PositionEnter | PositionLeave);
    MoveTrail();
}

// Answers true when the tick is finished, because the missile arrived, was reflected or left the
// map; the caller must then not move it again. False lets it fly on to the new point.
bool CMissile::ProbeAndStrike(const CShort3& from, const CShort3& to, bool sunk)
{
    // From 0x17F to 0x180 bit 7 changes and the cell is probed; from 0x180 to 0x1FF only lower
    // bits change and it is not.
    const bool crossed = (((from.GetUX() ^ to.GetUX()) | (from.GetUY() ^ to.GetUY()) | (from.GetUZ() ^ to.GetUZ())) &
                          HalfCellMask) != 0;
    if (!crossed && m_bProbeEveryTick == 0 && !sunk)
        return false;
    CGeneric* shooter = m_pShooter.Get();
    CRefPtr<CMapObject> found;
    const int32_t answer =
        missileprobe::ProbeMissileCell(to, shooter != nullptr ? shooter->AsMapObject() : nullptr, 1, 0, found, sunk);
    switch (answer)
    {
    case missileprobe::ProbeFree:
        m_bProbeEveryTick = 0;
        return false;
    case missileprobe::ProbeNearGround:
    case missileprobe::ProbeNearObstacle:
        // Near the ground or an obstacle a half-cell step is too coarse, so each following tick is
        // probed until one finds the way free.
        m_bProbeEveryTick = 1;
        return false;
    case missileprobe::ProbeOutside:
        UnregisterNet(0);
        return true;
    default:
        break;
    }
    CMapObject* object = found.Get();
    const int32_t height = to.GetUZ() & 0x1FFF;
    // Only the intended target is certain to stop the missile. Without a shooter these exceptions
    // are skipped and whatever was found is struck.
    if (object != nullptr && shooter != nullptr && object != m_pTarget.Get())
    {
        bool passes = object->AsMoveable() != nullptr || object == shooter;
        if (!passes && IsA(object->GetClassId(), ClassIds::Passive))
        {
            const CParRecord* record = object->GetTypeRecord();
            passes = record != nullptr &&
                     (static_cast<uint32_t>(record->GetIntOr(FieldShotKind, 0)) & PassThroughFlag) != 0;
        }
        if (!passes)
        {
            CGeneric* unit = TowerUnitOf(object);
            // Lets shots at the tower unit's height cross the building: with the unit at 600, a
            // missile at 472 or higher passes.
            passes = unit != nullptr && (unit->GetPosition().GetUZ() & 0x1FFF) - height <= TowerUnitMargin;
        }
        if (!passes)
        {
            CMoveable* shooterUnit = shooter->AsMoveable();
            // A unit firing from a tower must not hit the building it stands in.
            passes = shooterUnit != nullptr && shooterUnit->IsTowerUnit() != 0 &&
                     shooterUnit->GetBuildingEntered() == object;
        }
        if (passes)
            return false;
    }
    // The missile is moved to the point of contact first, since Arrive below is given m_ptLoc.
    SetPosition(to, m_dir, PositionEnter | PositionLeave);
    CGeneric* struck = object;
    if (CGeneric* unit = TowerUnitOf(object); unit != nullptr && height >= (unit->GetPosition().GetUZ() & 0x1FFF))
        struck = unit;
    CMoveable* struckUnit = struck != nullptr ? struck->AsMoveable() : nullptr;
    // The roll stands last in the condition, so it is made only when a unit other than the shooter
    // is really struck.
    if (m_pShooter.Get() != nullptr && struckUnit != nullptr && struckUnit != m_pShooter.Get() &&
        g_pingRoll(*struckUnit) != 0)
    {
        Reflect(struckUnit);
        MoveTrail();
        return true;
    }
    Arrive(m_ptLoc, struck);
    return true;
}

// Sends the missile back: the struck unit becomes the shooter and the former shooter the target,
// with a full new lifetime. There must be a shooter, which ProbeAndStrike has checked.
void CMissile::Reflect(CMoveable* struck)
{
    // Holds the former shooter, as the next line replaces the missile's own reference to it.
    CRefPtr<CGeneric> former(m_pShooter.Get());
    m_pShooter = struck;
    CMoveable* formerUnit = former->AsMoveable();
    m_nAimAtTowerUnit = formerUnit != nullptr && formerUnit->IsTowerUnit() != 0 ? 1 : 0;
    m_bOneShot = 1;
    SetLifetimeFromRange();
    m_dir.y = static_cast<uint8_t>(-static_cast<int32_t>(m_dir.y));
    CGeneric* aimAt = former.Get();
    // The building is made the target, but with m_nAimAtTowerUnit set above AimPointOf still aims
    // at the unit in its tower.
    if (formerUnit != nullptr && formerUnit->IsTowerUnit() != 0 && formerUnit->GetBuildingEntered() != nullptr)
        aimAt = formerUnit->GetBuildingEntered();
    SetTargetObject(aimAt, 0);
}

void CMissile::FlyStraight()
{
    if (m_nTicksLeft-- <= 0)
    {
        Arrive(m_ptLoc, nullptr);
        return;
    }
    const int32_t nx = m_ptLoc.GetUX() + m_flight[FlightVx];
    const int32_t ny = m_ptLoc.GetUY() + m_flight[FlightVy];
    // The sum is cut to 16 bits, so a fall below 0 wraps to a large value; bit 15 reveals it and
    // the height becomes 0.
    int32_t nz = (m_ptLoc.GetUZ() + m_flight[FlightVz]) & 0xFFFF;
    if ((nz & 0x8000) != 0)
        nz = 0;
    if (nx < 0 || nx > 0xFFFF || ny < 0 || ny > 0xFFFF)
    {
        UnregisterNet(0);
        return;
    }
    CShort3 next;
    next.SetU(static_cast<uint16_t>(nx), static_cast<uint16_t>(ny), static_cast<uint16_t>(nz));
    // The world is asked only when the cell changes, as the answer holds for a whole cell.
    if ((next.GetCellX() != m_ptLoc.GetCellX() || next.GetCellY() != m_ptLoc.GetCellY()) &&
        !missileprobe::IsInsideSomeWorld(next.GetCellX(), next.GetCellY()))
    {
        UnregisterNet(0);
        return;
    }
    SetPosition(next, m_dir, PositionEnter | PositionLeave);
    // This flight looks for the floor and not for objects, and ends one tick's speed above it:
    // over a floor of 100 at speed 64 it flies on at 164 and arrives at 163.
    if ((nz & 0x1FFF) >= missileprobe::FloorHeight(next.GetCellX(), next.GetCellY(), 0, 0) + RecordSpeed())
    {
        MoveTrail();
        return;
    }
    Arrive(next, nullptr);
}

void CMissile::FlyFalling()
{
    // A dropped missile falls by its speed each tick (one without speed falls all the way at once) and lands on the
    // floor of its cell once the next fall would take it below the floor or it has reached the bottom, on what
    // stands there (a blast too, which then takes that object in whatever its distance).
    const uint16_t levelBits = static_cast<uint16_t>(m_ptLoc.GetUZ() & 0xE000);
    const int32_t height = m_ptLoc.GetUZ() & 0x1FFF;
    // One more than the height, so a missile without speed reaches 0 in this tick.
    const int32_t fall = RecordSpeed() > 0 ? RecordSpeed() : height + 1;
    const int32_t lowered = std::max(0, height - fall);
    CShort3 probe = m_ptLoc;
    probe.SetU(m_ptLoc.GetUX(), m_ptLoc.GetUY(), static_cast<uint16_t>(levelBits | lowered));
    const int32_t floor = missileprobe::FloorHeight(probe.GetCellX(), probe.GetCellY(), probe.GetLevel(), 0);
    if (lowered < floor || lowered == 0)
    {
        CRefPtr<CMapObject> found;
        missileprobe::ProbeMissileCell(probe, nullptr, 1, 0, found);
        CShort3 ground = m_ptLoc;
        // From height 300 at speed 64 the next height would be 236; over a floor of 250 the
        // missile lands at 250 instead. The clamp keeps the floor out of the level bits.
        ground.SetU(m_ptLoc.GetUX(), m_ptLoc.GetUY(), static_cast<uint16_t>(levelBits | std::clamp(floor, 0, 0x1FFF)));
        Arrive(ground, found.Get());
        return;
    }
    SetPosition(probe, m_dir, PositionEnter | PositionLeave);
    MoveTrail();
}

// A beam stands still for its lifetime: the impact appears on its first tick and the damage falls
// on its last, so a lifetime of 10 shows for nine ticks and hits on the tenth.
void CMissile::FlyBeam()
{
    CRefPtr<CMissile> self(this);
    if (--m_nTicksLeft > 0)
    {
        if (m_nKind == 6 && m_pShooter.Get() != nullptr)
        {
            // A beam of kind 6 ends with its shooter, and ends without doing damage.
            if (!m_pShooter->IsActive())
            {
                m_nTicksLeft = 0;
                UnregisterNet(0);
                return;
            }
        }
        if (m_bOneShot != 0)
        {
            m_bOneShot = 0;
            // For a reflected beam the impact is shown at its own starting point, on the shooter.
            if (m_flight[FlightStraight] != 0 && m_pShooter.Get() != nullptr)
                SpawnImpact(m_pShooter.Get(), m_ptLoc);
            else
                SpawnImpact(OccupantAt(m_pTarget.Get(), m_target), m_target);
        }
        return;
    }
    CGeneric* target = m_pTarget.Get();
    if (target != nullptr && target->IsActive())
    {
        CRefPtr<CGeneric> held(target);
        if (m_flight[FlightStraight] != 0 && m_pShooter.Get() != nullptr)
        {
            CRefPtr<CGeneric> former(m_pShooter.Get());
            // Has to be looked up before m_target is overwritten two lines further down, because
            // it depends on the point the beam struck.
            CGeneric* sender = OccupantAt(target, m_target);
            m_pShooter = sender;
            former->GetAttachPos(m_nTargetPart, 0, 0, m_target);
            CMoveable* formerUnit = former->AsMoveable();
            CGeneric* aimed = former.Get();
            if (formerUnit != nullptr && formerUnit->IsTowerUnit() != 0 && formerUnit->GetBuildingEntered() != nullptr)
                aimed = formerUnit->GetBuildingEntered();
            m_pTarget = aimed;
            m_nTargetPart = 0;
            // The damage below goes to the held object, so a reflected beam now hits the former
            // shooter or the building it mans.
            held = aimed;
        }
        CGeneric* object = held.Get();
        HitOne(object, OccupantAt(object, m_target), m_target, m_nTargetPart, m_anDamage);
    }
    UnregisterNet(0);
}

void CMissile::StartTrail()
{
    const int32_t trailType = RecordValue(FieldTrail, -1);
    if (trailType == -1)
        return;
    auto* smoke = new CSmoke(TrailTag, m_ptLoc);
    if (smoke == nullptr)
        return;
    if (smoke->InitFromType(trailType) == 0)
    {
        // Gives up the only reference to a smoke that could not be set up. On success m_pTrail
        // takes its own reference first, and the last line of the method drops the creator's.
        smoke->Release();
        return;
    }
    m_pTrail = smoke;
    smoke->SetPlayerMask(GetPlayerMask());
    smoke->SetPosition(GetTrailPoint(), m_dir, PositionEnter);
    smoke->RandomizeFromPos();
    smoke->SetNoDrift();
    smoke->Release();
}

CShort3 CMissile::GetTrailPoint() const
{
    if (m_bHasTrailPoint == 0)
        return m_ptLoc;
    const int32_t length = m_nTrailOffset;
    // The offset is shortened by the pitch for the ground plane and then laid out against the
    // heading. Heading 0 points towards smaller y, so a level missile with an offset of 64 trails
    // 64 units further along y.
    const int32_t h = RoundedProduct(length, CosTable[m_dir.y]);
    CShort3 point;
    point.SetU(static_cast<uint16_t>(m_ptLoc.GetUX() - RoundedProduct(h, SinTable[m_dir.x])),
               static_cast<uint16_t>(m_ptLoc.GetUY() + RoundedProduct(h, CosTable[m_dir.x])),
               static_cast<uint16_t>(m_ptLoc.GetUZ() - RoundedProduct(length, SinTable[m_dir.y])));
    return point;
}

void CMissile::MoveTrail()
{
    // A trail that has run its course and left the map stays gone.
    if (auto* smoke = dynamic_cast<CSmoke*>(m_pTrail.Get()); smoke != nullptr && smoke->IsPlaced())
        smoke->MoveTo(GetTrailPoint(), 0);
}

// Ends the flight in one of three ways: a record with a blast type starts the blast, an object
// reached directly takes the hit, and otherwise only an impact is shown before the missile is
// removed.
void CMissile::Arrive(const CShort3& point, CGeneric* object)
{
    // Both references keep the missile and the object alive while the hit below may remove either
    // of them.
    CRefPtr<CMissile> self(this);
    CRefPtr<CGeneric> reached(object);
    if (m_nKind != 1 && m_nKind != 2 && m_pShooter.Get() != nullptr && object != m_pTarget.Get())
    {
        bool enemy = false;
        if (object != nullptr && IsA(object->GetClassId(), ClassIds::Active))
        {
            CPlayer* theirs = object->GetPlayer();
            CPlayer* own = m_pShooter->GetPlayer();
            const CGamePlayer* side = own != nullptr ? own->GetGamePlayer() : nullptr;
            enemy = theirs != nullptr && side != nullptr && (theirs->GetIff() & side->m_enemy) != 0;
        }
        // The shot ended on something other than its target and not on an enemy, so the shooter's
        // weapon has to aim again.
        if (!enemy)
        {
            CMoveable* unit = m_pShooter->AsMoveable();
            if (CWeapon* weapon = unit != nullptr ? unit->GetActiveWeapon() : nullptr)
                weapon->ResetAim();
        }
    }
    if (RecordValue(FieldBlastType, 0) != 0)
    {
        StartBlast(object, point);
        return;
    }
    if (object != nullptr)
    {
        HitDirectly(object, point);
        return;
    }
    m_nTicksLeft = -1;
    SpawnImpact(nullptr, point);
    UnregisterNet(0);
}

int32_t CMissile::Step(int32_t worldStepFlags)
{
    // The missile holds itself: its removal may let go of the last reference.
    CRefPtr<CMissile> self(this);
    StepTrailFirst(*this, worldStepFlags);
    // Chosen on the first step from the kind and kept, so a missile whose pointer is not set yet
    // finds its flight by itself.
    if (m_pfnFlight == nullptr)
        m_pfnFlight = FlightOfKind(m_nKind);
    (this->*m_pfnFlight)();
    // The flight may have taken the missile off the map, in which case its particles are left
    // alone.
    if (m_pParticleSet != nullptr && IsPlaced())
        StepParticles();
    return IsPlaced() ? 1 : 0;
}

int32_t CMissile::UnregisterNet(int32_t mode)
{
    // The smoke is told to end before the reference is dropped, since the missile cannot reach it
    // afterwards.
    if (auto* smoke = dynamic_cast<CSmoke*>(m_pTrail.Get()))
        smoke->End(TrailEndTag);
    m_pTrail.Clear();
    return C411::UnregisterNet(mode);
}

// A hit on the missile removes it without going through Arrive, so it leaves no impact and does no
// damage.
CMapObject* CMissile::HitAt(CGeneric*, const CShort3&, int32_t, const int32_t*, int32_t)
{
    UnregisterNet(0);
    return this;
}

void CMissile::GetAttachPos(int32_t, int32_t, int32_t, CShort3& out)
{
    out = m_ptLoc;
}

void CMissile::GetCentrePos(CShort3& out)
{
    out = m_ptLoc;
}

void CMissile::InitTrailPoint()
{
    m_bHasTrailPoint = 0;
    m_nTrailOffset = 0;
    if (const CMeshInfo* mesh = GetMainMesh())
    {
        CShort3 at;
        if (mesh->GetSlotPosQuarter(TrailSlot, 0, at) != 0)
        {
            m_bHasTrailPoint = 1;
            // Only the slot's y counts, as a distance along the missile's axis. A mesh without the
            // slot leaves the trail at the missile's own position.
            m_nTrailOffset = at.y;
        }
    }
}
