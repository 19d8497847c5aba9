/*
 * Aims and fires the weapon a game object holds. AimAt and AimAtPoint store a target object or a
 * map point together with an aim position, CheckRange and CheckRangePoint compare a position with
 * reach and turn limit, and FireAndReload launches a missile through Fire, then charges magic and
 * restarts the reload. The result of the line of fire trace is kept between shots, so code that
 * changes the target must clear m_bLineClear. The reload counter lives on the holding unit, not on
 * the weapon. Positions use 256 units to a cell, and z packs the level in its top three bits above
 * a 13-bit height.
 */
#include "objects/equipment/CWeapon.h"

#include "core/CObjectArchive.h"
#include "core/CStream.h"
#include "core/MathTables.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/C411.h"
#include "objects/CActive.h"
#include "objects/CExpl.h"
#include "objects/CMapObject.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/TypeIdStreams.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CMoveable.h"
#include "objects/units/UnitStreams.h"
#include "players/CPlayer.h"
#include "world/CellLayers.h"
#include "world/GroundHeight.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{

// Record bits of the target flags and the flags they set.
constexpr int32_t RecordGround = 0x1;
constexpr int32_t RecordAir = 0x2;
constexpr int32_t RecordKeepBuilding = 0x4;
// These two counts must match the array sizes in the signatures of GetDamage and
// AddClassPercentages, whose loops run up to them.
constexpr int32_t DamageKinds = 5;
constexpr int32_t ClassPercentages = 4;
// Answer of ResetAim and the cleared cache's direction and kind.
constexpr uint8_t CacheCleared = 254;
// Attack type of thrown shots and its three throwing animations.
constexpr int32_t ThrowingType = 3;
constexpr int32_t ThrowShort = 63;
constexpr int32_t ThrowMiddle = 61;
constexpr int32_t ThrowLong = 59;
constexpr int32_t CloseCombatMode = 1;

// Distance without a square root: the longer side plus half the shorter. Offsets 300 and 400 give
// 400 + 150 = 550 where the true length is 500, so slanted distances come out up to about 12
// percent long.
int32_t PlaneDistance(int32_t dx, int32_t dy)
{
    const int32_t ax = std::abs(dx);
    const int32_t ay = std::abs(dy);
    return std::max(ax, ay) + std::min(ax, ay) / 2;
}

// The direction rounded to one of the eight main directions (low five bits above 14 round up).
int32_t SnapToMainDirection(int32_t direction)
{
    // Direction 46 has low bits 14 and goes down to 32, while 47 has 15 and goes up to 64. The
    // final mask wraps the top of the circle: 239 becomes 224 + 32 = 256, which is 0.
    return ((direction & 0xE0) + ((direction & 0x1F) >= 15 ? 32 : 0)) & 0xFF;
}

bool IsDiagonal(int32_t snapped)
{
    // Expects a direction already snapped to a multiple of 32. The odd multiples 32, 96, 160 and
    // 224 are the diagonals, and just those have this bit set.
    return (snapped & 0x20) != 0;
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
    auto* building = dynamic_cast<CBuilding*>(object);
    // Null comes back for a null object, for something that is not a building and for a building
    // without a tower unit, so callers need one test only.
    return building != nullptr && building->HasTowerUnit() != 0 ? building : nullptr;
}

// The height part of a packed z. The three bits above it hold the level and must be masked off
// before heights are compared.
constexpr int32_t HeightBits = 0x1FFF;
constexpr int32_t CellShift = 8;

// The surface of a cell on a level: the higher of ground and water on level 0, the floor height below.
int32_t SurfaceOfCell(int32_t x, int32_t y, int32_t level)
{
    const int32_t ground = GetGroundHeight(x, y, level);
    // The bounds test protects the index into the water array, so a cell outside the map gets the
    // ground height alone.
    if (level != 0 || !IsCellInside(x, y))
        return ground;
    return std::max(ground, static_cast<int32_t>(CellLayers().water[CellIndex(x, y)] & HeightBits));
}

// The fire point of the holder for the attack animations of each attack type (1 to 7).
int32_t OriginPoseOf(int32_t attackType)
{
    // The poses are hook points of the unit. For another attack type -1 makes GetAttackOrigin stay
    // at the holder's plain position.
    switch (attackType)
    {
        case 1:
            return 3;
        case 2:
            return 7;
        case 3:
            return 14;
        case 4:
        case 5:
        case 6:
        case 7:
            return 17;
        default:
            return -1;
    }
}

// The middle of an object: its position raised by half its height; a building's top point.
CShort3 CenterOf(CGeneric* object)
{
    if (auto* building = dynamic_cast<CBuilding*>(object))
        return building->GetCenter();
    CShort3 at = object->GetPosition();
    if (CMapObject* mapObject = object->AsMapObject())
    {
        const int32_t height = at.GetUZ() & HeightBits;
        // The top height is an absolute height, not a size, so the two are averaged: a base at 100
        // and a top at 300 give 200. The level bits are put back unchanged below.
        const int32_t middle = (height + (mapObject->GetTopHeight() & HeightBits)) / 2;
        at.SetU(at.GetUX(), at.GetUY(), static_cast<uint16_t>((at.GetUZ() & ~HeightBits & 0xFFFF) | (middle & HeightBits)));
    }
    return at;
}

int32_t Truncate(double value)
{
    // The cast cuts toward zero, so offsets in opposite directions shorten alike: 3.7 gives 3 and
    // -3.7 gives -3.
    return static_cast<int32_t>(value);
}

} // namespace

CWeapon::~CWeapon() = default;

uint32_t CWeapon::GetClassId() const
{
    return ClassIds::C121;
}

int32_t CWeapon::InitFromType(int32_t typeId)
{
    if (CEquipment::InitFromType(typeId) == 0)
        return 0;
    const int32_t flags = Value(FieldTargetFlags, 0);
    // Only the three bits derived from the record are cleared, so a repeated call leaves no stale
    // target bits and the other flags survive.
    m_wFlags = static_cast<uint16_t>(m_wFlags & ~(TargetsAir | TargetsGround | KeepsBuilding));
    if ((flags & RecordAir) != 0)
        m_wFlags |= TargetsAir;
    if ((flags & RecordGround) != 0)
        m_wFlags |= TargetsGround;
    if ((flags & RecordKeepBuilding) != 0)
        m_wFlags |= KeepsBuilding;
    // -1 means no missile: Fire then refuses the shot unless the secondary missile is chosen.
    m_idMissile = Value(FieldMissile, -1);
    m_bLineClear = 0;
    m_bRecheck = 0;
    return 1;
}

void CWeapon::Setup(int32_t value)
{
    CEquipment::Setup(value);
    m_idMissile = Value(FieldMissile, -1);
    // The flag depends on the item flags, so it is read after the base setup. It lets GetFirePoint
    // use the weapon's own mesh and keeps RestartReload away from the unit's counter.
    if ((GetItemFlags() & Attached) != 0)
        m_wFlags |= AttachedWeapon;
}

// The order and width of the fields must match Load exactly, since the stream is read back by
// position.
int CWeapon::Save(CStream& stream)
{
    if (CEquipment::Save(stream) == 0)
        return 0;
    units::WriteRef(stream, m_pTarget.Get());
    m_ptTarget.Save(stream);
    stream.WriteInt(m_bPointTarget).WriteInt(m_bTowerTarget).WriteUShort(m_wFlags);
    WriteTypeIdAsName(stream, m_idMissile);
    stream.WriteInt(m_nTargetPart);
    m_ptLineEnd.Save(stream);
    stream.WriteInt(m_bLineClear);
    m_ptChecked.Save(stream);
    stream.WriteInt(m_bRecheck);
    units::WriteRef(stream, m_pCheckTarget.Get());
    m_ptCheckTo.Save(stream);
    m_ptCheckFrom.Save(stream);
    stream.WriteByte(m_bCheckDir).WriteByte(m_bCheckResult).WriteInt(m_nCheckAnim).WriteByte(m_bCheckKind);
    return stream.IsGood() ? 1 : 0;
}

int CWeapon::Load(CStream& stream)
{
    // Both references are dropped before anything is read, so a failing base load does not leave
    // the weapon pointing at its former targets.
    m_pTarget.Clear();
    m_pCheckTarget.Clear();
    if (CEquipment::Load(stream) == 0)
        return 0;
    units::ReadRef(stream, m_pTarget);
    m_ptTarget.Load(stream);
    stream.ReadInt(m_bPointTarget).ReadInt(m_bTowerTarget).ReadUShort(m_wFlags);
    ReadTypeIdByName(stream, m_idMissile);
    stream.ReadInt(m_nTargetPart);
    m_ptLineEnd.Load(stream);
    stream.ReadInt(m_bLineClear);
    m_ptChecked.Load(stream);
    stream.ReadInt(m_bRecheck);
    units::ReadRef(stream, m_pCheckTarget);
    m_ptCheckTo.Load(stream);
    m_ptCheckFrom.Load(stream);
    stream.ReadByte(m_bCheckDir).ReadByte(m_bCheckResult).ReadInt(m_nCheckAnim).ReadByte(m_bCheckKind);
    return stream.IsGood() ? 1 : 0;
}

int32_t CWeapon::Step(int32_t flags)
{
    CEquipment::Step(flags);
    // The counter belongs to the unit, so it also holds back CanFire of another weapon on the same
    // unit. It stops at 0.
    if (CMoveable* unit = UnitOf(GetOwner()); unit != nullptr && unit->reloadTicks > 0)
        --unit->reloadTicks;
    // Only the object of the remembered check is dropped here. An inactive m_pTarget stays set,
    // and Fire refuses it by its own test.
    if (m_pCheckTarget.Get() != nullptr && !m_pCheckTarget->IsActive())
        m_pCheckTarget.Clear();
    return 1;
}

void CWeapon::ReleaseHeld(int32_t mode)
{
    m_pTarget.Clear();
    m_pCheckTarget.Clear();
    CEquipment::ReleaseHeld(mode);
}

void CWeapon::OnWorldRemoved(CW* world)
{
    for (CRefPtr<CGeneric>* held : {&m_pTarget, &m_pCheckTarget})
    {
        // An object is matched to the world through its player, so one without a player is not
        // dropped by this loop.
        CPlayer* owner = held->Get() != nullptr ? held->Get()->GetPlayer() : nullptr;
        if (owner != nullptr && owner->GetWorld() == world)
            held->Clear();
    }
    CEquipment::OnWorldRemoved(world);
}

void CWeapon::OnAttach(CActive* holder, int32_t argument)
{
    CEquipment::OnAttach(holder, argument);
    if (CMoveable* unit = UnitOf(holder))
        unit->OnWeaponAttached(this);
}

void CWeapon::OnDetach(CActive* holder)
{
    // The reverse order of OnAttach: the unit hears of the loss before the base class detaches the
    // weapon.
    if (CMoveable* unit = UnitOf(holder))
        unit->OnWeaponDetached(this);
    CEquipment::OnDetach(holder);
}

int32_t CWeapon::GetFireMode() const
{
    const int32_t mode = Value(FieldFireMode, 2);
    // Modes 1 and 3 to 6 pass through, and everything else becomes 2, so 0 or 7 in a record acts
    // as mode 2.
    return mode == 1 || (mode >= 3 && mode <= 6) ? mode : 2;
}

int32_t CWeapon::GetRange() const
{
    int32_t range = Value(FieldRange, 0);
    CGeneric* owner = GetOwner();
    // A type range of 0 or 1 is never lengthened. With bonuses of 3 in total, range 1 stays 1
    // while range 2 becomes 5.
    if (range >= 2 && owner != nullptr && IsA(owner->GetClassId(), ClassIds::Active))
    {
        range += static_cast<CActive*>(owner)->GetLevelBonus9();
        if (CMoveable* unit = UnitOf(owner))
            range += unit->GetRangeAdd();
    }
    return range;
}

// With add not 0 the values go on top of what out already holds, so the caller must have filled
// it. With add 0 it is overwritten, with zeros if the missile has no record. The secondary missile
// is not counted.
void CWeapon::GetDamage(int32_t out[5], int32_t add) const
{
    const CParRecord* missile = GetParamRecord(m_idMissile);
    for (int32_t kind = 0; kind < DamageKinds; ++kind)
    {
        const int32_t value = missile != nullptr ? missile->GetIntOr(CMissile::FieldDamage + kind, 0) : 0;
        out[kind] = add != 0 ? out[kind] + value : value;
    }
}

int32_t CWeapon::GetDamageSum() const
{
    int32_t damage[DamageKinds] = {};
    GetDamage(damage, 0);
    int32_t sum = 0;
    for (const int32_t value : damage)
        sum += value;
    return sum;
}

int32_t CWeapon::AddClassPercentages(int32_t out[4]) const
{
    const CParRecord* missile = GetParamRecord(m_idMissile);
    if (missile == nullptr)
        return 0;
    // The percentages are added, not stored, so the caller must initialise out. Without a missile
    // record it stays untouched and the answer is 0.
    for (int32_t i = 0; i < ClassPercentages; ++i)
        out[i] += missile->GetIntOr(FieldMissileClassPercent + i, 0);
    return 1;
}

int32_t CWeapon::CanTarget(CGeneric* object) const
{
    if (object == nullptr)
        return 0;
    bool airborne = false;
    // A unit that flies but hovers counts as a ground target, so it needs TargetsGround. Other
    // objects go by their kind alone.
    if (CMoveable* unit = UnitOf(object))
        airborne = unit->IsFlying() != 0 && unit->IsHovering() == 0;
    else
        airborne = object->IsFlyingKind() != 0;
    return (m_wFlags & (airborne ? TargetsAir : TargetsGround)) != 0 ? 1 : 0;
}

void CWeapon::AimPointOf(CGeneric* object, CShort3& out)
{
    out = object->GetPosition();
}

// The tests run from level to distance to turn, so CheckMustTurn also says that the aim is in
// reach and turning is enough. Height within the level plays no part.
int32_t CWeapon::CheckAt(const CShort3& aim)
{
    CGeneric* owner = GetOwner();
    if (owner == nullptr)
        return CheckOutOfReach;
    const CShort3& from = owner->GetPosition();
    if (from.GetLevel() != aim.GetLevel())
        return CheckOutOfReach;
    const int32_t dx = static_cast<int32_t>(aim.GetUX()) - from.GetUX();
    const int32_t dy = static_cast<int32_t>(aim.GetUY()) - from.GetUY();
    const int32_t distance = PlaneDistance(dx, dy);
    const int32_t direction = DirectionAngle(dx, dy);
    if (GetFireMode() == CloseCombatMode)
    {
        // The diagonal has its own limit because PlaneDistance measures a diagonal neighbour as
        // 256 + 128 = 384, against 256 for a straight one.
        const int32_t reach = IsDiagonal(SnapToMainDirection(direction)) ? CloseReachDiagonal : CloseReachStraight;
        if (distance > reach)
            return CheckOutOfReach;
    }
    else if (distance > GetRangeFine() || distance < GetMinRangeFine())
        return CheckOutOfReach;
    // The casts wrap the difference to the shorter way round: direction 10 from facing 250 is
    // -240, which becomes a turn of 16.
    const int32_t turn = static_cast<int8_t>(static_cast<uint8_t>(direction - owner->GetDirection().x));
    return std::abs(turn) > Value(FieldTurnLimit, 0) ? CheckMustTurn : CheckReady;
}

int32_t CWeapon::CheckRange(CGeneric* object)
{
    if (object == nullptr)
        return CheckOutOfReach;
    CShort3 aim;
    AimPointOf(object, aim);
    return CheckAt(aim);
}

int32_t CWeapon::CheckRangePoint(int32_t x, int32_t y, int32_t level)
{
    // A script may name any point: the cell's centre is taken modulo the 16-bit position, without overflowing.
    CShort3 aim;
    // The height bits stay 0, which is enough because CheckAt looks only at the level and the
    // plane distance. Cell 3 gives 3 * 256 + 128 = 896.
    aim.SetU(static_cast<uint16_t>(static_cast<uint32_t>(x) * 256u + 128u),
             static_cast<uint16_t>(static_cast<uint32_t>(y) * 256u + 128u), static_cast<uint16_t>((level & 7) << 13));
    return CheckAt(aim);
}

void CWeapon::UpdateThrowAnimation(int32_t& aimHint) const
{
    // For other attack types, or without a holder, aimHint keeps the caller's value. m_ptTarget
    // must be set before the call, as the distance is measured to it.
    if (GetAttackType() != ThrowingType || GetOwner() == nullptr)
        return;
    const CShort3& from = GetOwner()->GetPosition();
    aimHint = ThrowAnimation(PlaneDistance(static_cast<int32_t>(m_ptTarget.GetUX()) - from.GetUX(),
                                           static_cast<int32_t>(m_ptTarget.GetUY()) - from.GetUY()));
}

int32_t CWeapon::ThrowAnimation(int32_t distance) const
{
    const auto within = [&](int32_t from, int32_t to)
    {
        // The record gives the bounds in cells, both inclusive: an upper bound of 3 still accepts
        // distance 768, but not 769.
        return distance >= Value(from, 0) * 256 && distance <= Value(to, 0) * 256;
    };
    // The short throw is tested first and wins where the two spans overlap. A distance in neither
    // span gets the long throw.
    if (within(FieldShortShotFrom, FieldShortShotTo))
        return ThrowShort;
    if (within(FieldMiddleShotFrom, FieldMiddleShotTo))
        return ThrowMiddle;
    return ThrowLong;
}

void CWeapon::AimAt(CGeneric* object, int32_t& aimHint)
{
    // SetTargetObject makes the same test, but returns nothing. Without it here, a refused object
    // would still change the hint, worked out from the former target's point.
    if (object == nullptr || object == GetOwner() || CanTarget(object) == 0)
        return;
    SetTargetObject(object);
    UpdateThrowAnimation(aimHint);
}

void CWeapon::SetTargetObject(CGeneric* object)
{
    // A refused object leaves the previous target in force instead of clearing it.
    if (object == nullptr || object == GetOwner() || CanTarget(object) == 0)
        return;
    m_pTarget = object;
    m_bPointTarget = 0;
    m_bTowerTarget = TowerBuildingOf(object) != nullptr ? 1 : 0;
    // A line traced to the former target says nothing about the new one, and Fire would reuse it
    // if the flag stayed set.
    m_bLineClear = 0;
    m_bRecheck = 0;
    int32_t animation = 0;
    CanAttackObject(object, m_nTargetPart, animation, GetFireMode(), GetAttackType(), 0, 0);
    CMapObject* mapObject = object->AsMapObject();
    // A map object covering more than one cell is aimed at as a whole. Otherwise the unit on a
    // tower may be aimed at, while m_pTarget remains the building itself.
    CGeneric* aimed = mapObject != nullptr && mapObject->IsSingleCell() == 0 ? object : PreferTowerUnit(object, -1);
    m_ptTarget = HitPointOf(aimed, GetOwner() != nullptr ? GetOwner()->GetPosition() : object->GetPosition());
    m_ptChecked = m_ptTarget;
    // The check is asked for again only when there is a secondary missile.
    m_bRecheck = Value(FieldSecondaryMissile, -1) != -1 ? 1 : 0;
    if (CActive* owner = ActiveOf(GetOwner()))
        owner->NotifyAttackOf(object);
}

// Chooses between a tower building and the unit on it by which needs fewer hits from the holder.
// The building is kept for close combat, for a weapon with KeepsBuilding, and when no active
// holder can be asked. An object that is not such a building comes back unchanged.
CGeneric* CWeapon::PreferTowerUnit(CGeneric* object, int32_t mode) const
{
    CBuilding* building = TowerBuildingOf(object);
    if (building == nullptr || (m_wFlags & KeepsBuilding) != 0)
        return object;
    CGeneric* unit = building->GetTowerUnit();
    // The raw record value will do, because mode is only compared with close combat and
    // GetFireMode never turns another value into that one.
    if (mode == -1)
        mode = Value(FieldFireMode, 2);
    CActive* owner = ActiveOf(GetOwner());
    if (unit == nullptr || mode == CloseCombatMode || owner == nullptr)
        return object;
    const int32_t c = owner->AttackScoreAgainst(building, 0);
    const int32_t d = owner->AttackScoreAgainst(unit, 0);
    // A score below 1 means no damage to the building. Returning here also keeps the division
    // below from dividing by zero.
    if (c < 1)
        return d > 0 ? unit : object;
    // Hit points over score is the number of hits needed. A building with 400 points at score 20
    // needs 20, a unit with 60 at score 5 needs 12, so the unit is chosen. A tie goes to the unit.
    if (d > 0 && building->GetHitPoints() / c >= unit->GetHitPoints() / d)
        return unit;
    return object;
}

void CWeapon::GetFirePoint(int32_t pose, CShort3& position, CByte3& direction) const
{
    CGeneric* owner = GetOwner();
    if (owner == nullptr)
    {
        position = CShort3(0, 0, 0);
        direction = CByte3(0, 0, 0);
        return;
    }
    const CShort3& at = owner->GetPosition();
    CShort3 offset(0, 0, 0);
    CMoveable* unit = UnitOf(owner);
    const int32_t ownPoint = Value(FieldOwnFirePoint, -1);
    // An attached weapon with a point of 0 to 7 fires from its own mesh; otherwise the holding
    // unit's hook point for the pose is used.
    if ((m_wFlags & AttachedWeapon) != 0 && ownPoint >= 0 && ownPoint <= 7)
    {
        CShort3 point(0, 0, 0);
        const int32_t frame = unit != nullptr ? std::max(0, unit->GetActionFrame(pose)) : 0;
        // With no mesh or no such point the offset falls back to zero, so the shot starts at the
        // holder's position.
        if (m_pMesh == nullptr || m_pMesh->GetPoint(ownPoint + 8, frame, point) == 0)
            point = CShort3(0, 0, 0);
        const uint8_t facing = owner->GetDirection().x;
        const float c = CosTable[facing];
        const float s = SinTable[facing];
        // Turns the mesh point about the vertical axis to the holder's facing. Where the cosine is
        // 0 and the sine 1, the point (10, 0) becomes (0, 10). Height is unaffected.
        offset.x = static_cast<int16_t>(std::lround(point.x * c) - std::lround(point.y * s));
        offset.y = static_cast<int16_t>(std::lround(point.x * s) + std::lround(point.y * c));
        offset.z = point.z;
    }
    else if (unit != nullptr)
        unit->GetRotatedHookPoint(pose, offset);
    // The offset is added to the packed z, so the level stays the holder's while the height sum
    // fits its 13 bits.
    position.SetU(static_cast<uint16_t>(at.GetUX() + offset.x), static_cast<uint16_t>(at.GetUY() + offset.y),
                  static_cast<uint16_t>(at.GetUZ() + offset.z));
    // This pitch is a starting value: Fire replaces it in mode 6, and in mode 3 when the record's
    // arc is 0.
    int32_t pitchField = FieldArc;
    if (pose == 14 || pose == 15)
        pitchField = FieldThrowPitch;
    else if (pose == 16)
        pitchField = FieldShortShotPitch;
    direction = CByte3(owner->GetDirection().x, static_cast<uint8_t>(Value(pitchField, 0) & 0xFF), 0);
}

void CWeapon::GetAttackOrigin(CShort3& position, uint8_t& direction) const
{
    CGeneric* owner = GetOwner();
    if (owner == nullptr)
    {
        position = CShort3(0, 0, 0);
        direction = 0;
        return;
    }
    position = owner->GetPosition();
    direction = owner->GetDirection().x;
    const int32_t pose = OriginPoseOf(GetAttackType());
    CMoveable* unit = UnitOf(owner);
    if (pose < 0 || unit == nullptr)
        return;
    CShort3 point;
    unit->GetHookPoint(pose, point);
    // Only the hook's height is used, and x and y stay at the holder. The line of fire therefore
    // starts above the holder's own position whichever way it faces.
    position.z = static_cast<int16_t>(position.GetUZ() + point.z);
}

uint8_t CWeapon::PitchOf(int32_t height, int32_t distance)
{
    if (height == 0)
        return 0;
    // Uses the plane's angle routine for the vertical: 0 is level, a rise equal to the distance
    // gives 32, and an equal drop wraps to 224.
    return static_cast<uint8_t>(DirectionAngle(height, -distance));
}

// Gives the ground point a shot reaches when the holder cannot turn far enough or the aim lies on
// another level. It keeps the intended distance but bends the direction to the nearest one
// allowed.
CShort3 CWeapon::AstrayAimPoint(const CShort3& firePoint, const CShort3& aim, int32_t facing, int32_t aimDirection,
                                int32_t turnLimit)
{
    const int32_t turn = static_cast<int8_t>(static_cast<uint8_t>(aimDirection - facing));
    // With facing 0, an aim at 100 and a limit of 32 the shot leaves at 32. The limit must not be
    // negative, because std::clamp needs its lower bound not above the upper one.
    const auto a = static_cast<uint8_t>(facing + std::clamp(turn, -turnLimit, turnLimit));
    const int32_t aimLevel = aim.GetLevel();
    int32_t distance = PlaneDistance(static_cast<int32_t>(aim.GetUX()) - firePoint.GetUX(),
                                     static_cast<int32_t>(aim.GetUY()) - firePoint.GetUY());
    const int32_t aimHeight = aim.GetUZ() & HeightBits;
    const int32_t aimGround = SurfaceOfCell(aim.GetCellX(), aim.GetCellY(), aimLevel);
    // A shot meant for something above the ground flies on before it lands: an aim at 300 over
    // ground at 100 adds 200.
    if (aimHeight > aimGround)
        distance += aimHeight - aimGround;
    constexpr int32_t Edge = (CCellLayers::Size - 1) << CellShift;
    const auto keepOnMap = [](int32_t v)
    {
        // Edge is the start of the last cell. Positions inside that cell are kept and those beyond
        // it are pulled back to its start, so the cell lookup below stays on the map.
        return v < 0 ? 0 : (v > Edge + 255 ? Edge : v);
    };
    const int32_t x = keepOnMap(firePoint.GetUX() + Truncate(distance * static_cast<double>(SinTable[a])));
    // Direction 0 points toward smaller y, hence the minus here and the plus for x.
    const int32_t y = keepOnMap(firePoint.GetUY() - Truncate(distance * static_cast<double>(CosTable[a])));
    const int32_t ground = SurfaceOfCell(x >> CellShift, y >> CellShift, aimLevel);
    CShort3 out;
    out.SetU(static_cast<uint16_t>(x), static_cast<uint16_t>(y),
             static_cast<uint16_t>((firePoint.GetUZ() & ~HeightBits & 0xFFFF) | ground));
    return out;
}

void CWeapon::AimAtPoint(int32_t x, int32_t y, int32_t level, int32_t& aimHint)
{
    // The old targets go before the test, so a weapon that cannot shoot at points ends up with no
    // target at all and Fire refuses.
    m_pTarget.Clear();
    m_pCheckTarget.Clear();
    if (CanTargetPoint() == 0)
    {
        m_bPointTarget = 0;
        return;
    }
    m_bPointTarget = 1;
    m_bLineClear = 0;
    m_bRecheck = 0;
    m_nTargetPart = 0;
    // The mask keeps the height out of the three level bits it is joined with below.
    const int32_t ground = GetGroundHeight(x, y, level) & 0x1FFF;
    m_ptTarget.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128),
                    static_cast<uint16_t>(((level & 7) << 13) | ground));
    UpdateThrowAnimation(aimHint);
}

int32_t CWeapon::CanFire(int32_t checkReload) const
{
    CGeneric* owner = GetOwner();
    // With checkReload 0 only the magic cost is tested.
    if (checkReload != 0)
    {
        if (CMoveable* unit = UnitOf(owner); unit != nullptr && unit->reloadTicks > 0)
            return 0;
    }
    const int32_t cost = Value(FieldMagicCost, 0);
    // A free shot needs no holder, while one with a cost needs an active holder with enough magic
    // points.
    if (cost == 0)
        return 1;
    if (owner == nullptr || !IsA(owner->GetClassId(), ClassIds::Active))
        return 0;
    return static_cast<CActive*>(owner)->GetMagicPoints() >= cost ? 1 : 0;
}

// Picks the attack, corrects the aim, tests reach or line of fire, then launches the missile. It
// returns 1 only when a missile has left, and FireAndReload relies on that before it charges
// anything. The reload and the magic points are not checked here.
int32_t CWeapon::Fire(int32_t kind, int32_t pose, int32_t)
{
    CGeneric* owner = GetOwner();
    if (owner == nullptr)
        return 0;
    // The attack: the secondary one (close combat) for another kind than the weapon's, when it has one.
    const int32_t secondary = Value(FieldSecondaryMissile, -1);
    const bool useSecondary = kind != GetAttackType() && secondary != -1;
    const int32_t missileType = useSecondary ? secondary : m_idMissile;
    const int32_t turnLimit = Value(useSecondary ? FieldSecondaryTurnLimit : FieldTurnLimit, 0);
    const int32_t mode = useSecondary ? CloseCombatMode : GetFireMode();
    if (missileType == -1)
        return 0;
    // A shot at a point leaves target null from here on; a shot at an object needs one that is
    // still active.
    CGeneric* target = m_bPointTarget == 0 ? m_pTarget.Get() : nullptr;
    if (m_bPointTarget == 0 && (target == nullptr || !target->IsActive()))
        return 0;

    CShort3 firePoint;
    CByte3 fireDirection;
    GetFirePoint(pose, firePoint, fireDirection);
    // A unit may have moved since it was aimed at, so its point is taken afresh. Other targets
    // keep the hit point from SetTargetObject.
    if (target != nullptr && UnitOf(target) != nullptr)
        AimPointOf(PreferTowerUnit(target, mode), m_ptTarget);
    CShort3 aim = m_ptTarget;
    // Kinds 1 and 2 measure direction and close reach from the holder itself, the others from the
    // fire point.
    const CShort3& origin = kind <= 2 ? owner->GetPosition() : firePoint;
    int32_t aimDirection = DirectionAngle(static_cast<int32_t>(aim.GetUX()) - origin.GetUX(),
                                          static_cast<int32_t>(aim.GetUY()) - origin.GetUY());
    const int32_t facing = owner->GetDirection().x;
    const int32_t turn = static_cast<int8_t>(static_cast<uint8_t>(aimDirection - facing));
    // Two steps of tolerance beyond the limit: with a limit of 10 a turn of 12 still hits, and 13
    // goes astray.
    if (std::abs(turn) > turnLimit + 2 || aim.GetLevel() != firePoint.GetLevel())
    {
        // Astray: the shot lands on the ground where the holder's arc lets it go.
        aim = AstrayAimPoint(firePoint, aim, facing, aimDirection, turnLimit);
        aimDirection = static_cast<uint8_t>(facing + std::clamp(turn, -turnLimit, turnLimit));
        target = nullptr;
        // Forces a new line toward the replaced aim point in the modes that use one.
        m_bLineClear = 0;
    }
    // Set after the astray case, so a shot that lost its target carries no tower flag. It is 1
    // when the unit on the tower is the better target.
    const int32_t towerFlag = target != nullptr && PreferTowerUnit(target, mode) != target ? 1 : 0;
    CRefPtr<CGeneric> lineFirst;
    bool lineShot = false;
    int32_t part = m_nTargetPart < 0 ? 0 : m_nTargetPart;

    const int32_t dx = static_cast<int32_t>(aim.GetUX()) - firePoint.GetUX();
    const int32_t dy = static_cast<int32_t>(aim.GetUY()) - firePoint.GetUY();
    // Both points are on the same level by now, so the level bits cancel and the height difference
    // remains.
    const int32_t rise = static_cast<int16_t>(aim.z) - static_cast<int16_t>(firePoint.z);
    if (mode == CloseCombatMode)
    {
        const int32_t snapped = SnapToMainDirection(aimDirection);
        const int32_t reach = IsDiagonal(snapped) ? CloseReachDiagonal : CloseReachStraight;
        if (PlaneDistance(static_cast<int32_t>(aim.GetUX()) - origin.GetUX(),
                          static_cast<int32_t>(aim.GetUY()) - origin.GetUY()) > reach)
            return 0;
    }
    else if (mode == 2 || mode == 6)
    {
        // The line of fire from the attack origin: mode 2 shoots over what stands in the way, mode 6 along the
        // traced line, where the first object in the way may take the target's place.
        CShort3 lineFrom;
        uint8_t originFacing = 0;
        GetAttackOrigin(lineFrom, originFacing);
        if (m_bLineClear == 0)
        {
            if (mode == 2)
            {
                // Nothing is traced in this mode. The line end must still be set, because a shot
                // without a live target is sent there at launch.
                m_bLineClear = 1;
                m_ptLineEnd = aim;
            }
            else
            {
                int32_t length = 0;
                TraceLineOfFire(lineFrom, target != nullptr ? CenterOf(target) : aim, target, m_ptLineEnd, lineFirst,
                                length, 1);
                // Clear only if the first object met is the target itself. A shot at a point never
                // counts as clear, so it is traced again each time.
                m_bLineClear = target != nullptr && lineFirst.Get() == target ? 1 : 0;
            }
        }
        CPlayer* own = owner->GetPlayer();
        CGeneric* met = lineFirst.Get();
        // Only active objects have a side here; anything else in the way counts as neither friend
        // nor enemy.
        CPlayer* theirs = ActiveOf(met) != nullptr ? met->GetPlayer() : nullptr;
        if (target != nullptr)
        {
            // No shared bit means an enemy: a Iff of 4 against a mask of 3 gives 0.
            const bool enemyInTheWay = own != nullptr && theirs != nullptr && (theirs->GetIff() & own->GetAllianceMask()) == 0;
            // Something other than an enemy blocks the line, so fire is held. An enemy in the way
            // takes the shot instead. A shot at a point is held only when the first object met is
            // allied.
            if (m_bLineClear == 0 && !enemyInTheWay)
                return 0;
        }
        else if (own != nullptr && theirs != nullptr && (theirs->GetIff() & own->GetAllianceMask()) != 0)
            return 0;
        if (mode == 6)
            fireDirection.y = PitchOf(rise, PlaneDistance(dx, dy));
        lineShot = true;
    }
    else if (mode == 3 && Value(FieldArc, 0) == 0)
        fireDirection.y = PitchOf(rise, PlaneDistance(dx, dy));

    // The missile pool may be exhausted: then no shot leaves.
    auto* missile = new CMissile();
    if (missile == nullptr)
        return 0;
    if (missile->InitFromType(missileType) == 0)
    {
        missile->Release();
        return 0;
    }
    missile->Init(GetRange(), owner, towerFlag);
    missile->SetPosition(firePoint, fireDirection, CMapObject::PositionEnter);
    MakeMuzzleEffect(firePoint, fireDirection, target, towerFlag);
    // The mask starts with the holder's players. An active target adds its own, and a shot at a
    // point adds those recorded for the map block it lands in.
    uint16_t mask = owner->GetPlayerMask();
    if (lineShot)
    {
        // Along a line of fire: the target while the line reaches it alive, else the first live object met, else
        // the point where the line stopped.
        const auto live = [](CGeneric* object) { return object != nullptr && object->IsActive() && object->IsPlaced(); };
        if (!(m_bLineClear != 0 && live(target)))
        {
            if (live(lineFirst.Get()))
            {
                target = lineFirst.Get();
                // The part number was chosen for the original target and means nothing on the
                // object that took its place.
                part = 0;
            }
            else
            {
                target = nullptr;
                aim = m_ptLineEnd;
            }
        }
    }
    if (target != nullptr)
    {
        if (ActiveOf(target) != nullptr)
            mask = static_cast<uint16_t>(mask | target->GetPlayerMask());
        missile->SetPlayerMask(mask);
        missile->SetTargetObject(target, part);
    }
    else
    {
        const int32_t block =
            BlockIndex(aim.GetCellX() >> CCellLayers::BlockShift, aim.GetCellY() >> CCellLayers::BlockShift);
        mask = static_cast<uint16_t>(mask | CellLayers().blockPlayerMask[block]);
        missile->SetPlayerMask(mask);
        missile->SetTarget(aim);
    }
    // Gives up this method's own reference, as the failure path above does, so the missile must
    // not be used after this line.
    missile->Release();
    return 1;
}

// Magic and reload are charged only after a missile has left, so a refused shot costs nothing.
// CanFire is not asked here; the caller has to do that first.
int32_t CWeapon::FireAndReload(int32_t kind, int32_t pose, int32_t flag)
{
    if (Fire(kind, pose, flag) == 0)
        return 0;
    const int32_t cost = Value(FieldMagicCost, 0);
    if (CActive* owner = ActiveOf(GetOwner()); owner != nullptr && cost != 0)
        owner->UseMagicPoints(cost);
    RestartReload();
    return 1;
}

// The direction is a copy, so the pitch worked out here turns only the effect and not the missile.
void CWeapon::MakeMuzzleEffect(const CShort3& firePoint, CByte3 direction, CGeneric* target, int32_t towerFlag)
{
    if ((Value(FieldTargetFlags, 0) & RecordMuzzlePitch) != 0 && target != nullptr)
    {
        // The target's height as seen from the fire point's height above its own ground.
        const int32_t fireGround = SurfaceOfCell(firePoint.GetCellX(), firePoint.GetCellY(), firePoint.GetLevel());
        // A fire point at 150 over ground at 100 is 50 above it. A target at 120 is then aimed at
        // 170, which gives a rise of 20.
        const int32_t above = (firePoint.GetUZ() & HeightBits) - fireGround;
        const CShort3& at = target->GetPosition();
        int32_t aimHeight = static_cast<int16_t>(at.z) + above;
        // From a tower or at a flyer the shot aims at the target's aim point (a building's, or its tower unit's
        // when the shot goes to that unit).
        CMoveable* ownerUnit = UnitOf(GetOwner());
        CMoveable* targetUnit = UnitOf(target);
        auto* building = dynamic_cast<CBuilding*>(target);
        const bool raised = (ownerUnit != nullptr && ownerUnit->IsOnTower() != 0) ||
                            (targetUnit != nullptr && targetUnit->IsAirborne() != 0);
        if (building != nullptr && (raised || (towerFlag != 0 && building->HasTowerUnit() != 0)))
        {
            CShort3 point;
            building->GetTargetPoint(0, GetFireMode(), towerFlag, point);
            aimHeight = static_cast<int16_t>(point.z);
        }
        else if (raised)
            aimHeight = static_cast<int16_t>(at.z);
        direction.y = PitchOf(aimHeight - static_cast<int16_t>(firePoint.z),
                              PlaneDistance(static_cast<int32_t>(at.GetUX()) - firePoint.GetUX(),
                                            static_cast<int32_t>(at.GetUY()) - firePoint.GetUY()));
    }
    const int32_t effect = Value(FieldMuzzleEffect, -1);
    if (effect == -1)
        return;
    // An effect on the holder replaces the flash at the fire point; without an active holder
    // nothing is shown.
    if (Value(FieldMuzzleOnOwner, 0) != 0)
    {
        if (CActive* owner = ActiveOf(GetOwner()))
            owner->AttachEffectObject(effect);
        return;
    }
    if (CExpl* flash = CExpl::MakeOfType(effect, MuzzleTraceTag, firePoint, direction, GetSeenMask()))
        flash->Release();
}

int32_t CWeapon::ReloadBonus() const
{
    CGeneric* owner = GetOwner();
    if (owner == nullptr || !IsA(owner->GetClassId(), ClassIds::Active))
        return 0;
    return static_cast<CActive*>(owner)->GetLevelBonus(7);
}

int32_t CWeapon::GetReloadTicks() const
{
    // The level bonus is a percentage off the type's reload; a unit adds its own bonus after that.
    const int64_t reload = Value(FieldReload, 0);
    // The negative divisor makes the bonus a deduction: a reload of 40 with bonus 25 gives 1000 /
    // -100 = -10, so 30. The division cuts toward zero, so small deductions vanish. The 64-bit
    // type keeps the product from overflowing.
    int64_t ticks = reload + reload * ReloadBonus() / -100;
    if (CMoveable* unit = UnitOf(GetOwner()))
        ticks += unit->GetReloadAdd();
    return ticks < 1 ? 0 : static_cast<int32_t>(std::min<int64_t>(ticks, INT32_MAX));
}

void CWeapon::RestartReload()
{
    // An attached weapon leaves the unit's counter alone, so its shots do not delay the unit's
    // other weapons.
    if ((m_wFlags & AttachedWeapon) != 0)
        return;
    if (CMoveable* unit = UnitOf(GetOwner()))
        unit->reloadTicks = GetReloadTicks();
}

// With no target object and no point flag Fire refuses, so the old m_ptTarget may stay as it is.
void CWeapon::StopAim()
{
    m_pTarget.Clear();
    m_pCheckTarget.Clear();
    m_bPointTarget = 0;
    m_bLineClear = 0;
    m_bRecheck = 0;
}

// Spoils only the remembered check and asks for a new one. Unlike StopAim it keeps the target and
// the aim point.
int32_t CWeapon::ResetAim()
{
    m_pCheckTarget.Clear();
    m_ptCheckTo.x = 0;
    m_bRecheck = 1;
    m_bCheckDir = CacheCleared;
    m_bCheckKind = CacheCleared;
    return CacheCleared;
}
