// The weapon's targeting: whether the held target (or a ground cell) can be attacked from where the holder stands,
// with which attack animation, and whether the line, flat arc or high arc of the fire mode is free. The last check
// is cached; the per-tick check answers ready without a path test while the target hardly moves.
#include "objects/equipment/CWeapon.h"

#include "app/state/CGame.h"
#include "core/CInt4.h"
#include "core/MathTables.h"
#include "objects/CActive.h"
#include "objects/CMapObject.h"
#include "objects/CParRecord.h"
#include "objects/CPassive.h"
#include "objects/CellLookups.h"
#include "objects/ClassIds.h"
#include "objects/buildings/CBuilding.h"
#include "objects/equipment/WeaponArcs.h"
#include "objects/units/CMoveable.h"
#include "players/CPlayer.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/GroundHeight.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{

// A z word packs the level into its top three bits and the height into the low 13, as
// CanAttackCell does with (level & 7) << 13. Heights must be masked with this before they are
// compared or subtracted.
constexpr int32_t HeightBits = 0x1FFF;
constexpr int32_t ThrowingType = 3;
constexpr int32_t CloseCombatMode = 1;
// A quarter of a 256-unit cell. A larger step could jump across the corner of a blocking cell,
// while a smaller one costs more object lookups per path.
constexpr int32_t SampleStep = 64;
// One sample, in the 1/256 position units the samples advance in.
constexpr int32_t SampleFine = SampleStep << 8;
// Close combat as the checks see it: one step short of the reach of the blow itself.
constexpr int32_t CheckReachStraight = 384;
// The octagonal distance to the middle of a diagonal neighbour is already 256 + 128 = 384, so
// diagonals get a longer reach than straight directions.
constexpr int32_t CheckReachDiagonal = 512;

int32_t HeightOf(const CShort3& point)
{
    return point.GetUZ() & HeightBits;
}

// Octagonal estimate of the plane distance without a root: (300, 400) gives 400 + 150 = 550 where
// the true length is 500. It errs on the long side, by about an eighth at worst, and the range
// limits are compared against this measure.
int32_t PlaneDistance(int32_t dx, int32_t dy)
{
    const int32_t ax = std::abs(dx);
    const int32_t ay = std::abs(dy);
    return std::max(ax, ay) + std::min(ax, ay) / 2;
}

int32_t PlaneDistance(const CShort3& a, const CShort3& b)
{
    return PlaneDistance(static_cast<int32_t>(b.GetUX()) - a.GetUX(), static_cast<int32_t>(b.GetUY()) - a.GetUY());
}

// Rounds one of 256 directions to the nearest of the eight main ones, which lie 32 apart. A
// remainder of 15 or more rounds up: 46 becomes 32, 47 becomes 64, and 250 becomes 256, which the
// mask wraps to 0.
int32_t SnapToMainDirection(int32_t direction)
{
    return ((direction & 0xE0) + ((direction & 0x1F) >= 15 ? 32 : 0)) & 0xFF;
}

int32_t CheckReachFor(int32_t direction)
{
    // After snapping, the odd multiples of 32 (32, 96, 160, 224) are the diagonals, and these are
    // the values with bit 0x20 set.
    return (SnapToMainDirection(direction) & 0x20) != 0 ? CheckReachDiagonal : CheckReachStraight;
}

int32_t DirectionBetween(const CShort3& from, const CShort3& to)
{
    return DirectionAngle(static_cast<int32_t>(to.GetUX()) - from.GetUX(),
                          static_cast<int32_t>(to.GetUY()) - from.GetUY());
}

int32_t Turn(int32_t direction, int32_t facing)
{
    // The cast to a signed byte takes the shorter way round the circle: direction 250 against
    // facing 10 gives 240, read as -16, so a turn of 16. The result lies between 0 and 128.
    return std::abs(static_cast<int32_t>(static_cast<int8_t>(static_cast<uint8_t>(direction - facing))));
}

CMoveable* UnitOf(CGeneric* object)
{
    return object != nullptr ? object->AsMoveable() : nullptr;
}

CActive* ActiveOf(CGeneric* object)
{
    return object != nullptr && IsA(object->GetClassId(), ClassIds::Active) ? static_cast<CActive*>(object) : nullptr;
}

CBuilding* TowerBuildingOf(CGeneric* object)
{
    // The cast yields null for a null object as well as for anything that is not a building, so
    // callers may pass a lookup result directly. A building without a unit on its tower also
    // counts as no tower.
    auto* building = dynamic_cast<CBuilding*>(object);
    return building != nullptr && building->HasTowerUnit() != 0 ? building : nullptr;
}

bool OnTower(CGeneric* object)
{
    const CMoveable* unit = UnitOf(object);
    return unit != nullptr && unit->IsOnTower() != 0;
}

bool Airborne(CGeneric* object)
{
    const CMoveable* unit = UnitOf(object);
    return unit != nullptr && unit->IsAirborne() != 0;
}

uint32_t PassiveFlags(CGeneric* object)
{
    // Anything that is not a passive object, or has no type record, reads as 0, so callers can
    // test bits without checking the class first.
    if (object == nullptr || !IsA(object->GetClassId(), ClassIds::Passive))
        return 0;
    const CParRecord* record = object->GetTypeRecord();
    return record != nullptr ? static_cast<uint32_t>(record->GetIntOr(CPassive::FieldPassiveKind, 0)) : 0;
}

// The surface of a cell on a level: the higher of ground and water on level 0, the floor 2048 below.
int32_t CellSurface(int32_t x, int32_t y, int32_t level)
{
    if (level != 0)
        return 2048;
    // The water layer may only be indexed inside the map; outside it the ground height alone is
    // the answer.
    const int32_t ground = GetGroundHeight(x, y, 0) & HeightBits;
    if (!IsCellInside(x, y))
        return ground;
    return std::max(ground, static_cast<int32_t>(CellLayers().water[CellIndex(x, y)] & HeightBits));
}

// Expects the level bits already shifted into place, as LevelBits returns them. The height is
// clamped to 13 bits so that a very high or negative value cannot spill into the level.
CShort3 PointAt(int32_t x, int32_t y, int32_t levelBits, int32_t height)
{
    CShort3 point;
    point.SetU(static_cast<uint16_t>(x), static_cast<uint16_t>(y),
               static_cast<uint16_t>(levelBits | std::clamp(height, 0, HeightBits)));
    return point;
}

int32_t LevelBits(const CShort3& point)
{
    // The complement also sets the bits above the 16-bit word, hence the second mask.
    return point.GetUZ() & ~HeightBits & 0xFFFF;
}

// Whether the player of an active object is one of the holder's allies (its own side included).
bool IsAlliedActive(CGeneric* object, CPlayer* own)
{
    // An object that is not active gets no player here, so it is neither allied nor hostile.
    // IsAlliedActive and IsEnemyActive can therefore both be false, and one must not be replaced
    // by the negation of the other.
    CPlayer* theirs = ActiveOf(object) != nullptr ? object->GetPlayer() : nullptr;
    return own != nullptr && theirs != nullptr && (theirs->GetIff() & own->GetAllianceMask()) != 0;
}

bool IsEnemyActive(CGeneric* object, CPlayer* own)
{
    CPlayer* theirs = ActiveOf(object) != nullptr ? object->GetPlayer() : nullptr;
    return own != nullptr && theirs != nullptr && (theirs->GetIff() & own->GetAllianceMask()) == 0;
}

// Null means that checks are not timed; CheckTarget then skips the measurement altogether.
CWeapon::CheckClock g_checkClock = nullptr;

} // namespace

CWeapon::CheckCounts& CWeapon::GetCheckCounts()
{
    // One set of counters shared by all weapons; it is created on the first call.
    static CheckCounts counts;
    return counts;
}

void CWeapon::SetCheckClock(CheckClock clock)
{
    g_checkClock = clock;
}

int32_t CWeapon::TestShotPoint(const CShort3& position, CRefPtr<CMapObject>& out, CGeneric* shooter,
                               CGeneric* preferred)
{
    // Cleared first, so that the outside and the empty answers leave no object from an earlier
    // sample behind.
    out.Clear();
    const int32_t x = position.GetCellX();
    const int32_t y = position.GetCellY();
    CInt4 rect(0, 0, CCellLayers::Size, CCellLayers::Size);
    if (CW* world = CGame::GetCurrentWorld())
        rect = world->GetCellRect();
    // The right and bottom edges are exclusive. Without a current world the full layer size serves
    // as the limit.
    if (x < rect.left || y < rect.top || x >= rect.right || y >= rect.bottom)
        return ShotPointOutside;
    std::vector<CRefPtr<CMapObject>> found;
    GetObjectsInCellBelowTop(x, y, position.GetLevel(), HeightOf(position),
                             shooter != nullptr ? shooter->AsMapObject() : nullptr, found);
    if (found.empty())
        return 0;
    const auto pick = [&](auto&& wanted)
    {
        for (CRefPtr<CMapObject>& object : found)
        {
            if (wanted(object.Get()))
            {
                out = object.Get();
                return true;
            }
        }
        return false;
    };
    // Several objects can share a cell, and the choice decides the verdict. The preferred target
    // comes first, then something that stops shots by itself (no unit, no tower, not marked as
    // letting shots through), and only then the first object found. Without this order a unit
    // standing in front of a blocker in the list would hide it, because the path checks may pass
    // through units.
    if (!pick([&](CMapObject* object) { return preferred != nullptr && object == preferred; }) &&
        !pick([](CMapObject* object)
              {
                  return UnitOf(object) == nullptr && (PassiveFlags(object) & PassiveLetsShotsThrough) == 0 &&
                         TowerBuildingOf(object) == nullptr;
              }))
        out = found.front().Get();
    return ShotPointObject;
}

// An object that covers several cells is aimed at where its footprint comes nearest to the
// shooter; a single-cell object or one that is no map object is aimed at its position. A null
// target gives a default point.
CShort3 CWeapon::HitPointOf(CGeneric* target, const CShort3& from) const
{
    CMapObject* object = target != nullptr ? target->AsMapObject() : nullptr;
    if (object == nullptr)
        return target != nullptr ? target->GetPosition() : CShort3();
    if (object->IsSingleCell() != 0)
        return object->GetPosition();
    CShort3 out;
    object->NearestFootprintPoint(from, out);
    return out;
}

// Answers from the last stored check if target, both points and facing are unchanged. A negative
// kind matches any stored one. A null target stands for a ground cell. On a miss the animation and
// result are left untouched. The fire mode is not compared, so a caller that switches modes for
// the same target must drop the entry first, as CheckHeldTarget does.
bool CWeapon::CachedCheck(CGeneric* target, const CShort3& aim, const CShort3& from, uint8_t direction, int32_t kind,
                          int32_t& animation, int32_t& result) const
{
    ++GetCheckCounts().checks;
    if (m_pCheckTarget.Get() != target || !(m_ptCheckTo == aim) || !(m_ptCheckFrom == from) ||
        m_bCheckDir != direction || (kind >= 0 && m_bCheckKind != static_cast<uint8_t>(kind)))
        return false;
    ++GetCheckCounts().cacheHits;
    animation = m_nCheckAnim;
    result = m_bCheckResult;
    return true;
}

// Overwrites the single cache entry and hands the result back, so that callers can store and
// return in one statement. The cached copy of the result keeps only its low byte.
int32_t CWeapon::StoreCheck(CGeneric* target, const CShort3& aim, const CShort3& from, uint8_t direction,
                            int32_t kind, int32_t animation, int32_t result)
{
    m_pCheckTarget = target;
    m_ptCheckTo = aim;
    m_ptCheckFrom = from;
    m_bCheckDir = direction;
    m_bCheckKind = static_cast<uint8_t>(kind < 0 ? 0 : kind);
    m_bCheckResult = static_cast<uint8_t>(result);
    m_nCheckAnim = animation;
    return result;
}

int32_t CWeapon::ElevationPaths(int32_t mode, int32_t type, int32_t elevation, int32_t& direct, int32_t& arc) const
{
    // Both paths start as allowed and are struck out below. A return of 0 means the elevation is
    // no obstacle, not that the path is free.
    direct = 1;
    arc = 1;
    if (mode != 3 && mode != 6)
    {
        arc = 0;
        return 0;
    }
    const int32_t base = Value(FieldElevationBase, 0);
    // Throwing has only upper limits. With base 10, arc 40 and throw pitch 20, an elevation of 35
    // is under 50 and so allowed, but above 30, which leaves only the arc; 55 is refused.
    if (type == ThrowingType)
    {
        if (elevation > base + Value(FieldArc, 0))
            return CheckElevation;
        if (elevation > base + Value(FieldThrowPitch, 0))
            direct = 0;
    }
    else if (Value(FieldArc, 0) == 0)
    {
        // Without an arc the weapon can only shoot straight, so the limit applies upwards and
        // downwards alike. With an arc, both paths stay open whatever the elevation.
        if (std::abs(elevation) > base)
            return CheckElevation;
        arc = 0;
    }
    return 0;
}

// For throws, picks the short, middle or long animation by distance, with the limits given in
// cells of 256 units. The order matters where the windows overlap, since the first match wins. A
// result of -1 can only come from a distance below the start of the long throw, which is why
// callers report it as too close. Unlisted types give 0, which callers accept.
int32_t CWeapon::AttackAnimation(int32_t type, int32_t distance, int32_t elevation, int32_t paths) const
{
    switch (type)
    {
        case 1:
            return AnimKind1;
        case 2:
            return AnimKind2;
        case ThrowingType:
            break;
        case 4:
        case 5:
        case 6:
        case 7:
            return AnimKinds4To7;
        default:
            return 0;
    }
    const auto within = [&](int32_t from, int32_t to)
    {
        return distance >= Value(from, 0) * 256 && distance <= Value(to, 0) * 256;
    };
    if (elevation <= Value(FieldShortShotPitch, 0) && within(FieldShortShotFrom, FieldShortShotTo))
        return AnimThrowShort;
    if ((paths & PathDirect) != 0 && within(FieldMiddleShotFrom, FieldMiddleShotTo))
        return AnimThrowMiddle;
    if (((paths & PathArc) != 0 && within(FieldLongShotFrom, FieldLongShotTo)) ||
        distance >= Value(FieldLongShotFrom, 0) * 256)
        return AnimThrowLong;
    return -1;
}

int32_t CWeapon::CanAttackCell(int32_t x, int32_t y, int32_t level, int32_t& animation)
{
    CShort3 from;
    uint8_t facing = 0;
    GetAttackOrigin(from, facing);
    // Aims at the middle of the cell on its surface: column 3 gives 3 * 256 + 128 = 896.
    const CShort3 aim = PointAt(x * 256 + 128, y * 256 + 128, (level & 7) << 13, CellSurface(x, y, level));
    int32_t cached = 0;
    if (CachedCheck(nullptr, aim, from, facing, -1, animation, cached))
        return cached;
    // Captures the animation by reference, so it stores whatever has been set by then. Refusals
    // before the animation is chosen are cached with 0.
    const auto answer = [&](int32_t result)
    {
        return StoreCheck(nullptr, aim, from, facing, GetAttackType(), animation, result);
    };
    animation = 0;
    if (GetOwner() == nullptr || from.GetLevel() != aim.GetLevel())
        return answer(CheckOutOfReach);
    const int32_t direction = DirectionBetween(from, aim);
    const int32_t distance = PlaneDistance(from, aim);
    const int32_t mode = GetFireMode();
    const int32_t type = GetAttackType();
    if (mode == 5)
    {
        if (distance > GetRangeFine())
            return answer(CheckOutOfReach);
    }
    else if (mode == CloseCombatMode)
    {
        if (OnTower(GetOwner()) || distance > CheckReachFor(direction))
            return answer(CheckOutOfReach);
    }
    else
    {
        if (GetRangeFine() < distance)
            return answer(CheckOutOfReach);
        // Throws have no minimum range here; AttackAnimation decides whether one is too close.
        if (type != ThrowingType && distance < GetMinRangeFine())
            return answer(CheckTooClose);
    }
    const int32_t elevation = ElevationOf(static_cast<int32_t>(aim.GetUX()) - from.GetUX(),
                                          static_cast<int32_t>(aim.GetUY()) - from.GetUY(),
                                          HeightOf(aim) - HeightOf(from));
    int32_t direct = 1;
    int32_t arc = 1;
    if (ElevationPaths(mode, type, elevation, direct, arc) == CheckElevation)
        return answer(CheckElevation);
    int32_t paths = CheckPath(nullptr, aim, from, direct, arc, mode);
    if (paths == 0)
        return answer(CheckBlocked);
    // Only mode 3 returns real path bits. The other modes answer merely free or blocked, so both
    // bits are set to keep the animation choice from being limited by them.
    if (mode != 3)
        paths = PathDirect | PathArc;
    const int32_t chosen = AttackAnimation(type, distance, elevation, paths);
    if (chosen < 0)
        return answer(CheckTooClose);
    // Set before the turn test, so that a holder who still has to turn also learns which animation
    // will follow.
    animation = chosen;
    if (Turn(direction, facing) > Value(FieldTurnLimit, 0))
        return answer(CheckMustTurn);
    return answer(CheckReady);
}

int32_t CWeapon::CanAttackObject(CGeneric* target, int32_t movingTarget)
{
    int32_t part = 0;
    int32_t animation = 0;
    return CanAttackObject(target, part, animation, GetFireMode(), GetAttackType(), 0, movingTarget);
}

// Looks for a higher firing position for a flying holder whose direct path is blocked. It stays
// over the same spot and rises to 384 above the aim height, provided that the height bands in
// between are empty. The output is written only on success.
bool CWeapon::RaisedFirePoint(const CShort3& from, const CShort3& aim, CShort3& raised) const
{
    CMoveable* unit = UnitOf(GetOwner());
    int32_t step = 0;
    if (unit == nullptr || unit->IsAirborne() == 0 || unit->FindRaisedFirePoint(aim, step) == 0)
        return false;
    const int32_t aimHeight = HeightOf(aim);
    if (HeightOf(from) - aimHeight > 384)
        return false;
    const int32_t x = from.GetCellX();
    const int32_t y = from.GetCellY();
    if (!IsCellInside(x, y))
        return false;
    const int32_t index = CellIndex(x, y);
    const int32_t groundClass = CellLayers().groundClass[index] & 0xFFF;
    // Number of the 96-unit height band that holds the raised point. With an aim height of 1000
    // and a ground class of 200 this is (1000 - 400 + 384) / 96 = 10, so with step 7 the bands 8,
    // 9 and 10 must be clear.
    const int32_t top = (aimHeight - 2 * groundClass + 384) / 96;
    if (top > 14 || top < step)
        return false;
    const uint32_t presence = CellLayers().presenceMask[index];
    for (int32_t band = step + 1; band <= top; ++band)
    {
        if ((presence & (1u << band)) != 0)
            return false;
    }
    raised = PointAt(from.GetUX(), from.GetUY(), LevelBits(aim), aimHeight + 384);
    return true;
}

// Runs the cheap tests for level, visibility, distance and elevation before it samples a path.
// Refusals after the cache lookup are stored as well, so an unchanged situation is not worked out
// again on the next call.
int32_t CWeapon::CanAttackObject(CGeneric* target, int32_t& part, int32_t& animation, int32_t mode, int32_t type,
                                 int32_t secondary, int32_t movingTarget)
{
    animation = 0;
    part = 0;
    CGeneric* owner = GetOwner();
    if (target == nullptr || owner == nullptr)
        return CheckOutOfReach;
    // From here on the target may be the unit on a tower instead of the building; the cache entry
    // is keyed by this replacement.
    target = PreferTowerUnit(target, mode);
    CShort3 from;
    uint8_t facing = 0;
    GetAttackOrigin(from, facing);
    CShort3 aim = HitPointOf(target, from);
    // A building is aimed at its nearest hit point, which names the part hit; blows go for the nearest wall.
    if (auto* building = dynamic_cast<CBuilding*>(target); building != nullptr && mode != CloseCombatMode)
    {
        CShort3 point;
        int32_t distanceToPoint = 0;
        const int32_t hitPart = building->GetHitPoint(from, mode, 0, point, distanceToPoint);
        // A negative part means that the building offers no hit point; the footprint point and
        // part 0 then stand.
        if (hitPart >= 0)
        {
            aim = point;
            part = hitPart;
        }
    }
    int32_t cached = 0;
    // The part is worked out before this lookup because the cache does not hold it.
    if (CachedCheck(target, aim, from, facing, type, animation, cached))
        return cached;
    const auto answer = [&](int32_t result)
    {
        return StoreCheck(target, aim, from, facing, type, animation, result);
    };
    CPlayer* own = owner->GetPlayer();
    CMapObject* targetObject = target->AsMapObject();
    if (from.GetLevel() != aim.GetLevel() ||
        (own != nullptr && targetObject != nullptr && targetObject->IsSeenBy(own->GetIff()) == 0))
        return answer(CheckOutOfReach);
    const int32_t direction = DirectionBetween(from, aim);
    int32_t distance = PlaneDistance(from, aim);
    const bool ownerOnTower = OnTower(owner);
    const bool targetOnTower = OnTower(target);
    CMoveable* movingUnit = UnitOf(target);
    if (movingUnit != nullptr && movingUnit->IsStandingStill() != 0)
        movingUnit = nullptr;
    int32_t nextX = 0;
    int32_t nextY = 0;
    // The next cell is filled in only for a unit that really moves, so the point built from it
    // below means something only while this is true.
    const bool moving = movingTarget != 0 && movingUnit != nullptr && movingUnit->GetNextCell(nextX, nextY) != 0;
    const CShort3 next = PointAt(nextX * 256 + 128, nextY * 256 + 128, LevelBits(aim), HeightOf(aim));
    if (mode == 5)
    {
        // Mode 5 measures to the nearer of the aim point and the target's own position, and has no
        // minimum range.
        distance = std::min(distance, PlaneDistance(from, target->GetPosition()));
        if (distance > GetRangeFine())
            return answer(CheckOutOfReach);
    }
    else if (mode == CloseCombatMode)
    {
        const CShort3& at = target->GetPosition();
        const int32_t ownerHeight = HeightOf(owner->GetPosition());
        // Blows neither start from a tower nor reach one, and the target may stand at most 128
        // above the attack origin.
        if (ownerOnTower || targetOnTower || HeightOf(at) > HeightOf(from) + 128)
            return answer(CheckOutOfReach);
        // A low aim point alone does not rule out a blow: a tall target whose top reaches the
        // holder's height can still be struck.
        if (HeightOf(aim) < HeightOf(from) - 256 && targetObject != nullptr &&
            (targetObject->GetTopHeight() & HeightBits) < ownerHeight)
            return answer(CheckOutOfReach);
        if (distance > CheckReachFor(direction))
            return answer(CheckOutOfReach);
        if (moving)
        {
            const CMoveable* ownerUnit = UnitOf(owner);
            const int32_t ownSpeed = ownerUnit != nullptr ? ownerUnit->GetSpeedValue() : 256;
            // A slower target about to step out of reach is refused. One that is at least as fast
            // as the holder is judged by where it stands now. A holder that is not a unit counts
            // as speed 256.
            if (movingUnit->GetSpeedValue() < ownSpeed &&
                PlaneDistance(from, next) > CheckReachFor(DirectionBetween(from, next)))
                return answer(CheckOutOfReach);
        }
    }
    else
    {
        int32_t range = GetRangeFine();
        // A target moving away shortens the usable range by 256, or by 768 if the holder has move
        // flag 0x2, but never by more than half. A range of 1280 becomes 1024 in the first case
        // and 640 in the second.
        if (moving && PlaneDistance(from, next) > distance)
        {
            const CMoveable* ownerUnit = UnitOf(owner);
            const int32_t most = ownerUnit != nullptr && (ownerUnit->m_dwMoveFlags & 0x2) != 0 ? 768 : 256;
            range -= std::min(range / 2, most);
        }
        if (distance > range)
            return answer(CheckOutOfReach);
        if (type != ThrowingType && distance < GetMinRangeFine())
        {
            // A flying holder with a minimum range of one cell may fire closer than that, as long
            // as the aim point lies in another cell than its own.
            const bool closeFlyer =
                Value(FieldMinRange, 0) == 1 && Airborne(owner) &&
                (from.GetCellX() != aim.GetCellX() || from.GetCellY() != aim.GetCellY());
            if (!closeFlyer)
                return answer(CheckTooClose);
        }
    }
    const uint32_t kind = PassiveFlags(target) & 0xF;
    // Passive objects of kinds 1 to 4 cannot be attacked from a cell they themselves occupy.
    if (kind >= 1 && kind <= 4 && targetObject != nullptr &&
        targetObject->OccupiesCell(from.GetCellX(), from.GetCellY(), from.GetLevel()))
        return answer(CheckTooClose);

    // Modes 2 and 6 aim their line at the target's middle.
    CShort3 lineAim = aim;
    if ((mode == 2 || mode == 6) && targetObject != nullptr)
    {
        const CShort3& at = target->GetPosition();
        const int32_t middle = (HeightOf(at) + (targetObject->GetTopHeight() & HeightBits)) / 2;
        lineAim = PointAt(at.GetUX(), at.GetUY(), LevelBits(at), middle);
    }
    const int32_t elevation = ElevationOf(static_cast<int32_t>(aim.GetUX()) - from.GetUX(),
                                          static_cast<int32_t>(aim.GetUY()) - from.GetUY(),
                                          HeightOf(aim) - HeightOf(from));
    int32_t direct = 1;
    int32_t arc = 1;
    // Within blow distance, at nearly the same height and with no tower involved, a weapon with a
    // secondary missile skips the elevation limits. Only the path still has to be free, with the
    // arc kept for modes 3 and 6.
    const bool closeSecondary =
        Value(FieldSecondaryMissile, -1) != -1 && !ownerOnTower && !targetOnTower &&
        std::abs(static_cast<int32_t>(owner->GetPosition().GetUZ()) - target->GetPosition().GetUZ()) < 256 &&
        distance <= CheckReachFor(direction);
    if (closeSecondary)
    {
        if (mode != 3 && mode != 6)
            arc = 0;
    }
    else if (ElevationPaths(mode, type, elevation, direct, arc) == CheckElevation)
        return answer(CheckElevation);
    bool raisedShot = false;
    int32_t paths = CheckPath(target, lineAim, from, direct, arc, mode);
    // A blocked path gets a second try from the raised point. Elevation and distance are not
    // computed again for it.
    if (paths == 0)
    {
        CShort3 raised;
        if (!RaisedFirePoint(from, aim, raised))
            return answer(CheckBlocked);
        paths = CheckPath(target, lineAim, raised, direct, arc, mode);
        if (paths == 0)
            return answer(CheckBlocked);
        raisedShot = true;
    }
    if (mode != 3)
        paths = PathDirect | PathArc;
    const int32_t chosen = AttackAnimation(type, distance, elevation, paths);
    if (chosen < 0)
        return answer(CheckTooClose);
    animation = chosen;
    if (Turn(direction, facing) > Value(secondary != 0 ? FieldSecondaryTurnLimit : FieldTurnLimit, 0))
        return answer(CheckMustTurn);
    // The raised answer tells the caller that the path is free only from the higher position. If a
    // turn is needed too, that answer was given first.
    return answer(raisedShot ? CheckRaised : CheckReady);
}

int32_t CWeapon::CheckTarget(int32_t& kind, int32_t& animation, int32_t allyCheck, int32_t scoreCheck)
{
    CheckCounts& counts = GetCheckCounts();
    ++counts.calls;
    if (g_checkClock == nullptr)
        return CheckHeldTarget(kind, animation, allyCheck, scoreCheck);
    // The time is added up across calls, so the mean is nanoseconds divided by calls, provided
    // that the clock was set throughout.
    const uint64_t start = g_checkClock();
    const int32_t result = CheckHeldTarget(kind, animation, allyCheck, scoreCheck);
    counts.nanoseconds += g_checkClock() - start;
    return result;
}

int32_t CWeapon::CheckHeldTarget(int32_t& kind, int32_t& animation, int32_t allyCheck, int32_t scoreCheck)
{
    kind = GetAttackType();
    if (m_bPointTarget != 0)
    {
        // A ground cell does not move, so it is tested again only after a recheck was requested.
        // This early answer leaves the animation as the caller passed it.
        if (m_bRecheck == 0)
            return CheckReady;
        m_bRecheck = 0;
        return CanAttackCell(m_ptTarget.GetCellX(), m_ptTarget.GetCellY(), m_ptTarget.GetLevel(), animation);
    }
    CGeneric* target = m_pTarget.Get();
    CGeneric* owner = GetOwner();
    if (target == nullptr || owner == nullptr || !target->IsActive() || !target->IsPlaced())
        return CheckOutOfReach;
    // A weapon set on a tower gives up once the building no longer has a unit on top.
    if (m_bTowerTarget != 0 && TowerBuildingOf(target) == nullptr)
        return CheckOutOfReach;
    CPlayer* own = owner->GetPlayer();
    CPlayer* theirs = target->GetPlayer();
    if (allyCheck != 0 && own != nullptr && theirs != nullptr && (theirs->GetIff() & own->GetAllianceMask()) != 0)
        return CheckOutOfReach;
    CMapObject* targetObject = target->AsMapObject();
    if (own != nullptr && targetObject != nullptr && targetObject->IsSeenBy(own->GetIff()) == 0)
        return CheckOutOfReach;
    CActive* ownerActive = ActiveOf(owner);
    if (scoreCheck != 0 && ownerActive != nullptr && ownerActive->AttackScoreAgainst(target, 1) == 0)
        return CheckOutOfReach;
    // Refreshed on each call that gets this far, since the target may have moved. Large objects
    // keep their own nearest footprint point; for the rest the unit on a tower is preferred.
    m_ptTarget = HitPointOf(targetObject != nullptr && targetObject->IsSingleCell() == 0
                                ? target
                                : PreferTowerUnit(target, GetFireMode()),
                            owner->GetPosition());
    // Compares with the point of the last full check that answered ready, not with the previous
    // tick, so slow drift adds up until it triggers a new check. Movement of the holder is not
    // seen here; that needs the recheck flag. The animation is left untouched on this way out.
    if (m_bRecheck == 0 && std::abs(static_cast<int32_t>(m_ptTarget.x) - m_ptChecked.x) < CheckShortcut &&
        std::abs(static_cast<int32_t>(m_ptTarget.y) - m_ptChecked.y) < CheckShortcut &&
        std::abs(static_cast<int32_t>(m_ptTarget.z) - m_ptChecked.z) < CheckShortcut)
    {
        ++GetCheckCounts().shortcuts;
        return CheckReady;
    }
    m_bRecheck = 0;
    if (Value(FieldSecondaryMissile, -1) != -1)
    {
        // The secondary attack is tried first, as a blow. Any answer with a nonzero low byte is
        // final, even one that only asks for a turn; otherwise the main attack gets its chance.
        const int32_t secondaryKind = GetAttackType() == 2 ? 2 : 1;
        const int32_t result = CanAttackObject(target, m_nTargetPart, animation, CloseCombatMode, secondaryKind, 1, 1);
        if ((result & 0xFF) != 0)
        {
            kind = secondaryKind;
            if ((result & 0xFF) == CheckReady)
                m_ptChecked = m_ptTarget;
            return result;
        }
        // The cache key holds the attack type but not the mode. For a weapon of type 2 both tries
        // use kind 2, so without this the main attack would read back the refusal of the blow.
        m_pCheckTarget.Clear();
    }
    kind = GetAttackType();
    const int32_t result = CanAttackObject(target, m_nTargetPart, animation, GetFireMode(), kind, 0, 1);
    if ((result & 0xFF) == CheckReady)
        m_ptChecked = m_ptTarget;
    return result;
}

// Walks a straight line in steps of 64 and returns 1 if it reaches the target or runs free to its
// end. On a block, first names the obstacle and end is the last clear sample before it; if the
// line leaves the map, first stays null.
int32_t CWeapon::TraceLineOfFire(const CShort3& start, const CShort3& endPoint, CGeneric* target, CShort3& end,
                                 CRefPtr<CGeneric>& first, int32_t& distance, int32_t correct)
{
    first.Clear();
    const int32_t dx = static_cast<int32_t>(endPoint.GetUX()) - start.GetUX();
    const int32_t dy = static_cast<int32_t>(endPoint.GetUY()) - start.GetUY();
    const int32_t dz = HeightOf(endPoint) - HeightOf(start);
    const double length =
        std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy + static_cast<double>(dz) * dz);
    const auto D = static_cast<int32_t>(std::lround(length));
    distance = D;
    // Step vector in 1/256 units, scaled so that its length is 64. For dx = 1024 and D = 1024 this
    // is 16384, or 64 whole units. A line of length zero gets zero steps instead of a division by
    // zero.
    const int64_t ux = D < 1 ? 0 : int64_t{dx} * SampleFine / D;
    const int64_t uy = D < 1 ? 0 : int64_t{dy} * SampleFine / D;
    const int64_t uz = D < 1 ? 0 : int64_t{dz} * SampleFine / D;
    // Goes one cell past the end point, so that a target slightly behind it is still met: a length
    // of 1024 gives 20 samples, of which 16 reach the end and 4 lie beyond.
    const int32_t samples = (D + 256) / SampleStep;
    const int32_t levelBits = LevelBits(start);
    CGeneric* owner = GetOwner();
    const bool ownerOnTower = OnTower(owner);
    int64_t px = int64_t{start.GetUX()} << 8;
    int64_t py = int64_t{start.GetUY()} << 8;
    int64_t pz = int64_t{HeightOf(start)} << 8;
    CShort3 previous = start;
    for (int32_t i = 0; i < samples; ++i)
    {
        px += ux;
        py += uy;
        pz += uz;
        const CShort3 sample = PointAt(static_cast<int32_t>(px >> 8), static_cast<int32_t>(py >> 8), levelBits,
                                       pz < 0 ? 0 : static_cast<int32_t>(pz >> 8));
        CRefPtr<CMapObject> found;
        const int32_t test = TestShotPoint(sample, found, owner, target);
        if (test == ShotPointOutside)
        {
            end = previous;
            // An end just under the ground (the line left the world through a slope) is put back onto it.
            const int32_t ground = CellSurface(end.GetCellX(), end.GetCellY(), end.GetLevel());
            const int32_t height = HeightOf(end);
            if (correct != 0 && height < ground && ground - height <= 380)
                end = PointAt(end.GetUX(), end.GetUY(), LevelBits(end), ground + 64);
            return 0;
        }
        if (test == ShotPointObject && found.Get() != nullptr)
        {
            CGeneric* object = found.Get();
            CBuilding* tower = TowerBuildingOf(object);
            // Units do not stop the straight line, and neither does the holder itself.
            bool passes = object == owner || UnitOf(object) != nullptr ||
                          (PassiveFlags(object) & PassiveLetsShotsThrough) != 0;
            if (tower != nullptr && ownerOnTower && tower->GetTowerUnit() == owner)
                passes = true;
            // A sample level with the unit on a tower or above it passes over the building.
            if (tower != nullptr && tower->GetTowerUnit() != nullptr &&
                HeightOf(sample) >= HeightOf(tower->GetTowerUnit()->GetPosition()))
                passes = true;
            // Must come before the passing test, because a target that is a unit would otherwise
            // be passed through like any other.
            if (object == target)
            {
                first = target;
                end = sample;
                return 1;
            }
            if (!passes)
            {
                first = object;
                end = previous;
                return 0;
            }
        }
        previous = sample;
    }
    first = target;
    end = endPoint;
    return 1;
}

int32_t CWeapon::CheckLinePath(CGeneric* target, const CShort3& aim, const CShort3& from)
{
    CShort3 end;
    CRefPtr<CGeneric> first;
    int32_t distance = 0;
    TraceLineOfFire(from, aim, target, end, first, distance, 0);
    // With a target, the line has to arrive at it. For a ground cell it is enough that it ends
    // within 255 of the aim point, so an obstacle right at the cell does not count as a block.
    if (target != nullptr)
        return first.Get() == target ? 1 : 0;
    return SpaceDistance(static_cast<int32_t>(end.GetUX()) - aim.GetUX(),
                         static_cast<int32_t>(end.GetUY()) - aim.GetUY(), HeightOf(end) - HeightOf(aim)) <= 255
               ? 1
               : 0;
}

// Verdict for one sample of a path: 1 is a hit, 0 is blocked and -1 means go on to the next
// sample. SamplePath stops at the first verdict that is not negative.
int32_t CWeapon::ArcSample(const CShort3& sample, CGeneric* target, const CShort3& aim, bool unitsBlock) const
{
    CRefPtr<CMapObject> found;
    CGeneric* owner = GetOwner();
    const int32_t test = TestShotPoint(sample, found, owner, target);
    if (test == ShotPointOutside)
        return 0;
    CGeneric* object = test == ShotPointObject ? found.Get() : nullptr;
    CPlayer* own = owner != nullptr ? owner->GetPlayer() : nullptr;
    if (target == nullptr && SpaceDistance(static_cast<int32_t>(sample.GetUX()) - aim.GetUX(),
                                           static_cast<int32_t>(sample.GetUY()) - aim.GetUY(),
                                           HeightOf(sample) - HeightOf(aim)) <= 256)
    {
        // Near the aim point: nothing there or an enemy is a hit, a friend is not.
        if (object == nullptr || IsEnemyActive(object, own))
            return 1;
        if (IsAlliedActive(object, own))
            return 0;
    }
    if (object == nullptr || object == owner)
        return -1;
    CBuilding* tower = TowerBuildingOf(object);
    // The holder's own tower does not block its shots.
    if (tower != nullptr && tower->GetTowerUnit() == owner)
        return -1;
    if (object == target)
    {
        // A tower whose unit stands above the shot blocks it unless the holder can harm the building.
        CActive* ownerActive = ActiveOf(owner);
        if (tower != nullptr && HeightOf(tower->GetTowerUnit()->GetPosition()) > HeightOf(sample) &&
            ownerActive != nullptr && ownerActive->AttackScoreAgainst(tower, 0) == 0)
            return 0;
        return 1;
    }
    // Units are passed over unless the caller asks for them to block; whatever else is left at
    // this point stops the shot.
    if (UnitOf(object) != nullptr && !unitsBlock)
        return -1;
    return 0;
}

bool CWeapon::ArcRise(const CShort3& aim, const CShort3& from, int32_t& rise) const
{
    rise = 0;
    const int32_t dx = static_cast<int32_t>(aim.GetUX()) - from.GetUX();
    const int32_t dy = static_cast<int32_t>(aim.GetUY()) - from.GetUY();
    const int32_t line = ElevationOf(dx, dy, HeightOf(aim) - HeightOf(from));
    const int32_t arc = Value(FieldArc, 0);
    // With no arc, or an arc at the very angle of the line, there is no curve to compute. The rise
    // stays 0 and the caller has to tell the two cases apart, as CheckLowArcPath does.
    if (arc <= 0 || arc == line)
        return false;
    return ArcApexRise(PlaneDistance(dx, dy), arc, line, rise);
}

int32_t CWeapon::SamplePath(CGeneric* target, const CShort3& aim, const CShort3& from, int32_t apexRise, bool bent,
                            bool unitsBlock) const
{
    const int32_t dx = static_cast<int32_t>(aim.GetUX()) - from.GetUX();
    const int32_t dy = static_cast<int32_t>(aim.GetUY()) - from.GetUY();
    const int32_t fromHeight = HeightOf(from);
    const int32_t aimHeight = HeightOf(aim);
    // The step is derived from this count, so apart from rounding the last sample lands on the aim
    // point. Unlike TraceLineOfFire, the path does not run past it.
    const int32_t samples = std::max(1, (SpaceDistance(dx, dy, aimHeight - fromHeight) + 256) / SampleStep);
    const int32_t half = std::max(1, samples / 2);
    const int32_t quarter = samples / 4;
    // The rise is added to the mean of the two end heights, not to the higher one.
    const int64_t apex = (int64_t{fromHeight} + aimHeight) / 2 + apexRise;
    const int32_t levelBits = LevelBits(from);
    const int64_t ux = (int64_t{dx} << 8) / samples;
    const int64_t uy = (int64_t{dy} << 8) / samples;
    int64_t px = int64_t{from.GetUX()} << 8;
    int64_t py = int64_t{from.GetUY()} << 8;
    int64_t pz = int64_t{fromHeight} << 8;
    // One and a half times the mean climb for the first quarter, then a third of that. With 16
    // samples, both ends at height 0 and a rise of 320, the steps are 60, then 20, -20 and -60,
    // passing 240, 320, 240 and 0 at samples 4, 8, 12 and 16.
    int64_t uz = bent ? ((apex - fromHeight) << 8) / half * 3 / 2 : (int64_t{aimHeight - fromHeight} << 8) / samples;
    for (int32_t i = 0; i < samples; ++i)
    {
        if (bent)
        {
            // Steep, then flat up to the apex; gentle, then steep down to the aim point.
            if (i == quarter && quarter != 0)
                uz /= 3;
            else if (i == half)
            {
                // Setting the height to the apex drops the rounding error gathered on the way up,
                // so that it does not carry into the descent.
                pz = apex << 8;
                uz = ((int64_t{aimHeight} - apex) << 8) / std::max(1, samples - half) / 2;
            }
            else if (i == half + quarter && quarter != 0)
                uz *= 3;
        }
        px += ux;
        py += uy;
        pz += uz;
        const int64_t height = pz < 0 ? 0 : std::min<int64_t>(pz >> 8, HeightBits);
        const CShort3 sample =
            PointAt(static_cast<int32_t>(px >> 8), static_cast<int32_t>(py >> 8), levelBits, static_cast<int32_t>(height));
        const int32_t verdict = ArcSample(sample, target, aim, unitsBlock);
        if (verdict >= 0)
            return verdict;
    }
    // No sample gave a verdict, so nothing stood in the way; this counts as free even if the
    // target itself was never met.
    return 1;
}

int32_t CWeapon::CheckLowArcPath(CGeneric* target, const CShort3& aim, const CShort3& from)
{
    int32_t rise = 0;
    const bool bent = ArcRise(aim, from, rise);
    const int32_t dx = static_cast<int32_t>(aim.GetUX()) - from.GetUX();
    const int32_t dy = static_cast<int32_t>(aim.GetUY()) - from.GetUY();
    // An arc that cannot exist (half a turn from the line) is blocked.
    if (!bent && Value(FieldArc, 0) > 0 &&
        Value(FieldArc, 0) != ElevationOf(dx, dy, HeightOf(aim) - HeightOf(from)))
        return 0;
    return SamplePath(target, aim, from, rise, bent, false);
}

int32_t CWeapon::CheckArcPath(CGeneric* target, const CShort3& aim, const CShort3& from, int32_t direct, int32_t arc)
{
    int32_t answer = 0;
    // On the flat path units are obstacles for a holder on the ground, but not for a flying one.
    // The high arc below passes over them in either case.
    if (direct != 0 && SamplePath(target, aim, from, 0, false, !Airborne(GetOwner())) != 0)
        answer |= PathDirect;
    int32_t rise = 0;
    if (arc != 0 && ArcRise(aim, from, rise) && SamplePath(target, aim, from, rise, true, false) != 0)
        answer |= PathArc;
    // Both paths are tested separately and reported as bits, because AttackAnimation needs to know
    // which throws are open, not just that one is.
    return answer;
}

int32_t CWeapon::CheckPath(CGeneric* target, const CShort3& aim, const CShort3& from, int32_t direct, int32_t arc,
                           int32_t mode)
{
    // Zero means blocked in all modes, but only mode 3 returns path bits and heeds the direct and
    // arc switches. Modes not listed have no path test and count as free, so for them the range
    // and elevation tests of the caller decide.
    switch (mode)
    {
        case 3:
            return CheckArcPath(target, aim, from, direct, arc);
        case 4:
            return CheckLowArcPath(target, aim, from);
        case 6:
            return CheckLinePath(target, aim, from);
        default:
            return 1;
    }
}
