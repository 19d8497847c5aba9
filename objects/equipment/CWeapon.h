#pragma once

#include "core/CByte3.h"
#include "core/CRefPtr.h"
#include "core/CShort3.h"
#include "objects/equipment/CEquipment.h"

#include <cstdint>

class CMissile;

// The item that active objects attack with: its values come from its type record and from its missile type's. It
// holds what it aims at (an object or a ground point), answers whether its holder can fire now, and fires by making
// one missile; the reload counter lives in its holder.
class CWeapon : public CEquipment
{
public:
    enum : int32_t
    {
        FieldMinRange = 37,
        FieldRange = 38,
        FieldShortShotFrom = 39,
        FieldShortShotTo = 40,
        FieldMiddleShotFrom = 42,
        FieldMiddleShotTo = 43,
        FieldLongShotFrom = 45,
        FieldLongShotTo = 46,
        FieldShortShotPitch = 41,
        FieldThrowPitch = 44,
        FieldArc = 47,
        FieldTurnLimit = 48,
        FieldSecondaryTurnLimit = 49,
        FieldElevationBase = 50,
        FieldAttackType = 51,
        FieldMissile = 53,
        FieldSecondaryMissile = 55,
        FieldFireMode = 56,
        FieldTargetFlags = 57,
        FieldReload = 58,
        FieldMagicCost = 59,
        FieldMuzzleEffect = 61,
        FieldMuzzleOnOwner = 62,
        FieldOwnFirePoint = 63,
    };
    // Trace id of the muzzle effect's explosion.
    static constexpr int32_t MuzzleTraceTag = 2659;
    // Record bit of the target flags: the muzzle effect pitches towards the target.
    static constexpr int32_t RecordMuzzlePitch = 0x8;
    // Missile-type fields: four per-target-class percentages after the five damage values.
    static constexpr int32_t FieldMissileClassPercent = 43;
    // Target flags: air targets, ground targets and points, never switch to a tower unit, attached to its holder.
    static constexpr uint16_t TargetsAir = 0x02;
    static constexpr uint16_t TargetsGround = 0x04;
    static constexpr uint16_t KeepsBuilding = 0x08;
    static constexpr uint16_t AttachedWeapon = 0x10;
    // Answers of the range checks and the targeting checks (the low byte counts): cannot attack (no target, another
    // level, not seen, out of range), too close, must turn, outside the elevation limits, path blocked, free only
    // from a raised fire point, ready.
    static constexpr int32_t CheckOutOfReach = 0;
    static constexpr int32_t CheckTooClose = 1;
    static constexpr int32_t CheckMustTurn = 2;
    static constexpr int32_t CheckElevation = 3;
    static constexpr int32_t CheckBlocked = 4;
    static constexpr int32_t CheckRaised = 5;
    static constexpr int32_t CheckReady = 6;
    // Answers of the point test along a path: an object stands there, the point is off the world.
    static constexpr int32_t ShotPointObject = 3;
    static constexpr int32_t ShotPointOutside = 4;
    // Bits of the arc path test: the straight line is free, the arc is free.
    static constexpr int32_t PathDirect = 1;
    static constexpr int32_t PathArc = 2;
    // Attack animations of the attack types: 1, 2, the three throws of type 3, types 4 to 7.
    static constexpr int32_t AnimKind1 = 44;
    static constexpr int32_t AnimKind2 = 50;
    static constexpr int32_t AnimThrowShort = 63;
    static constexpr int32_t AnimThrowMiddle = 61;
    static constexpr int32_t AnimThrowLong = 59;
    static constexpr int32_t AnimKinds4To7 = 65;
    // The per-tick check answers ready without a path test while the target stays this close to the last aim point.
    static constexpr int32_t CheckShortcut = 64;
    // Passive types whose flags carry this bit let shots through.
    static constexpr uint32_t PassiveLetsShotsThrough = 0x2000000;
    // Close combat reaches two cells straight ahead, two and a half diagonally.
    static constexpr int32_t CloseReachStraight = 512;
    static constexpr int32_t CloseReachDiagonal = 640;

    ~CWeapon() override;
    uint32_t GetClassId() const override;
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    int32_t InitFromType(int32_t typeId) override;
    void Setup(int32_t value) override;
    // Counts the holder's reload down; drops a checked target that died.
    int32_t Step(int32_t flags) override;
    void ReleaseHeld(int32_t mode) override;
    void OnWorldRemoved(CW* world) override;
    // A unit holder takes the weapon as its own (the first one) and lets it go again.
    void OnAttach(CActive* holder, int32_t argument) override;
    void OnDetach(CActive* holder) override;

    // Modes 1, 3, 4, 5 and 6 as the record gives them, any other value 2.
    int32_t GetFireMode() const;
    // The holder's attack animation kind (0 none, 1 to 7).
    int32_t GetAttackType() const { return Value(FieldAttackType, 0); }
    // Range in cells; from 2 up the holder's level bonus and a unit's range bonus add; the fine forms in 1/256 cell.
    int32_t GetRange() const;
    int32_t GetRangeFine() const { return GetRange() << 8; }
    // The range of the type record alone, in cells.
    int32_t GetTypeRange() const { return Value(FieldRange, 0); }
    int32_t GetMinRangeFine() const { return Value(FieldMinRange, 0) << 8; }
    // The missile type's five damage values copied (or added) into out; zeros without missile unless adding.
    void GetDamage(int32_t out[5], int32_t add) const;
    int32_t GetDamageSum() const;
    // The missile type's four class percentages added into out; 0 without missile type.
    int32_t AddClassPercentages(int32_t out[4]) const;
    int32_t GetMissileType() const { return m_idMissile; }
    uint16_t GetTargetFlags() const { return m_wFlags; }

    // Whether the weapon may fire at the object (air or ground) and at points.
    int32_t CanTarget(CGeneric* object) const;
    int32_t CanTargetPoint() const { return (m_wFlags & TargetsGround) != 0 ? 1 : 0; }
    // Reach and arc from the holder: CheckReady in reach and within the turning limit of its facing, CheckMustTurn
    // in reach outside that arc, CheckOutOfReach otherwise (another level, too near, too far).
    int32_t CheckRange(CGeneric* object);
    int32_t CheckRangePoint(int32_t x, int32_t y, int32_t level);
    // Takes the object or point as the target; aimHint becomes the throwing animation of attack type 3.
    void AimAt(CGeneric* object, int32_t& aimHint);
    void AimAtPoint(int32_t x, int32_t y, int32_t level, int32_t& aimHint);
    // Counts of the targeting checks for measurements: per-tick checks, those answered by the shortcut, object and
    // cell checks run, those answered from the cache, and (with a clock installed) the time in the per-tick check.
    struct CheckCounts
    {
        uint64_t calls = 0;
        uint64_t shortcuts = 0;
        uint64_t checks = 0;
        uint64_t cacheHits = 0;
        uint64_t nanoseconds = 0;
    };
    static CheckCounts& GetCheckCounts();
    // A monotonic clock in nanoseconds that benchmarks install to time the per-tick check (null: not timed).
    using CheckClock = uint64_t (*)();
    static void SetCheckClock(CheckClock clock);
    // The per-tick check of the held target (the answers above): the attack kind and the attack animation to play.
    // allyCheck refuses targets of allied sides, scoreCheck targets the holder cannot damage.
    int32_t CheckTarget(int32_t& kind, int32_t& animation, int32_t allyCheck, int32_t scoreCheck);
    // The full check against an object for a fire mode and attack type (the turning limit of the secondary attack
    // when secondary is set); movingTarget looks ahead at a moving unit's next cell. part gets the hit part.
    int32_t CanAttackObject(CGeneric* target, int32_t& part, int32_t& animation, int32_t mode, int32_t type,
                            int32_t secondary, int32_t movingTarget);
    int32_t CanAttackObject(CGeneric* target, int32_t movingTarget);
    // The check against a ground cell.
    int32_t CanAttackCell(int32_t x, int32_t y, int32_t level, int32_t& animation);
    // The straight line of fire from start to end in 64-unit samples: 1 when it reaches the target (or passes every
    // sample), 0 when it stops at the first object in the way (first) or at the world's edge. end gets where it
    // stopped, distance the line's length; correct lifts an end just under the ground onto it.
    int32_t TraceLineOfFire(const CShort3& start, const CShort3& endPoint, CGeneric* target, CShort3& end,
                            CRefPtr<CGeneric>& first, int32_t& distance, int32_t correct);
    // The path of the fire mode from the fire point to the aim point: mode 3 the bits of CheckArcPath, mode 4 the
    // flat arc, mode 6 the line of fire, any other mode 1.
    int32_t CheckPath(CGeneric* target, const CShort3& aim, const CShort3& from, int32_t direct, int32_t arc,
                      int32_t mode);
    // The line of fire reaches the target, or without one ends within 255 of the aim point.
    int32_t CheckLinePath(CGeneric* target, const CShort3& aim, const CShort3& from);
    // The flat arc of the weapon is free.
    int32_t CheckLowArcPath(CGeneric* target, const CShort3& aim, const CShort3& from);
    // PathDirect when the straight line is free (asked with direct), PathArc when the weapon's arc is.
    int32_t CheckArcPath(CGeneric* target, const CShort3& aim, const CShort3& from, int32_t direct, int32_t arc);
    // The point test of a shot: ShotPointOutside off the world's rectangle, ShotPointObject with the object whose
    // body holds the point (the shooter excepted), else 0. Where several do, the preferred object (the target)
    // comes first, then one that stops shots, then the others, so that the answer does not hang on the order in
    // which the cell's objects were put on the map.
    static int32_t TestShotPoint(const CShort3& position, CRefPtr<CMapObject>& out, CGeneric* shooter,
                                 CGeneric* preferred = nullptr);
    // No while the holder reloads (when asked to check) or lacks the magic points of a shot.
    int32_t CanFire(int32_t checkReload) const;
    // One shot at the target: 1 when a missile was made. A kind other than the weapon's attack type fires the
    // secondary missile (when there is one) in close combat. A shot outside the turning limit or onto another level
    // goes astray to the ground; a close-combat shot beyond reach makes nothing.
    int32_t Fire(int32_t kind, int32_t pose, int32_t flag);
    // Fire, and on success the holder pays the shot's magic points and reloads.
    int32_t FireAndReload(int32_t kind, int32_t pose, int32_t flag);
    // Where the shot of a fire-point kind (the holder's pose) leaves: the holder's fire point (or, for a weapon
    // attached to its holder with an own fire point 0 to 7 in its type, that point of its own mesh at the holder's
    // action frame of the pose) turned by the holder's facing, and the direction (the holder's facing, the shot's
    // pitch, 0). Holders other than units fire from their position.
    void GetFirePoint(int32_t pose, CShort3& position, CByte3& direction) const;
    // The holder's position raised by the height of its fire point for the attack type; its facing.
    void GetAttackOrigin(CShort3& position, uint8_t& direction) const;
    // The object itself, or the unit in its tower when that unit dies no later (mode -1: the weapon's own mode;
    // mode 1 and weapons that keep the building always take the building).
    CGeneric* PreferTowerUnit(CGeneric* object, int32_t mode) const;
    // Takes the object as the target (ignored: none, the holder, one the weapon cannot fire at).
    void SetTargetObject(CGeneric* object);
    // The aim point of a shot that goes astray: the clamped direction (the holder's facing +- the turning limit,
    // towards the wanted one) carried out from the fire point as far as the aim point lies (octagonal, plus its
    // height above the ground), kept on the map, on the ground of its cell with the fire point's level.
    static CShort3 AstrayAimPoint(const CShort3& firePoint, const CShort3& aim, int32_t facing, int32_t aimDirection,
                                  int32_t turnLimit);
    // The pitch of a shot climbing (or falling) by a height over a distance: 0 level, 64 straight up, 192 down.
    static uint8_t PitchOf(int32_t height, int32_t distance);
    // The reload the holder's counter starts at: the type's reload time less the holder's level bonus in percent,
    // plus a unit's own reload bonus; never below 0.
    int32_t GetReloadTicks() const;
    // The holder's reload counter from the type's reload time and its bonuses (nothing when attached).
    void RestartReload();
    // Lets go of the target; drops the checked target and forces a full check.
    void StopAim();
    int32_t ResetAim();
    CGeneric* GetTarget() const { return m_pTarget.Get(); }
    const CShort3& GetAimPoint() const { return m_ptTarget; }
    int32_t IsPointTarget() const { return m_bPointTarget; }
    // The aim point on an object: its position.
    static void AimPointOf(CGeneric* object, CShort3& out);

private:
    int32_t CheckAt(const CShort3& aim);
    int32_t CheckHeldTarget(int32_t& kind, int32_t& animation, int32_t allyCheck, int32_t scoreCheck);
    // The check cache: a hit answers the stored result and animation; kind -1 is not compared.
    bool CachedCheck(CGeneric* target, const CShort3& aim, const CShort3& from, uint8_t direction, int32_t kind,
                     int32_t& animation, int32_t& result) const;
    int32_t StoreCheck(CGeneric* target, const CShort3& aim, const CShort3& from, uint8_t direction, int32_t kind,
                       int32_t animation, int32_t result);
    // Path bits for the elevation from the fire point to the aim point, or CheckElevation when outside the limits.
    int32_t ElevationPaths(int32_t mode, int32_t type, int32_t elevation, int32_t& direct, int32_t& arc) const;
    // The attack animation of the type; for attack type 3 the throw by distance and elevation, -1 when too close.
    int32_t AttackAnimation(int32_t type, int32_t distance, int32_t elevation, int32_t paths) const;
    // One sample of a bent path or of the arc test's straight line: -1 go on, 0 blocked, 1 free.
    int32_t ArcSample(const CShort3& sample, CGeneric* target, const CShort3& aim, bool unitsBlock) const;
    // Samples a path from the fire point to the aim point rising to apexRise above its middle (0: straight).
    int32_t SamplePath(CGeneric* target, const CShort3& aim, const CShort3& from, int32_t apexRise, bool bent,
                       bool unitsBlock) const;
    // The arc of the weapon above the line (false: no arc to sample).
    bool ArcRise(const CShort3& aim, const CShort3& from, int32_t& rise) const;
    // The aim point on a target: the nearest point of a footprint, else the position.
    CShort3 HitPointOf(CGeneric* target, const CShort3& from) const;
    // The raised fire point of an airborne holder for the aim point (false: none).
    bool RaisedFirePoint(const CShort3& from, const CShort3& aim, CShort3& raised) const;
    int32_t ThrowAnimation(int32_t distance) const;
    // Attack type 3 chooses its throw by the distance to the aim point.
    void UpdateThrowAnimation(int32_t& aimHint) const;
    int32_t ReloadBonus() const;
    // The muzzle effect of a shot; towerFlag: the shot goes to the target's tower unit.
    void MakeMuzzleEffect(const CShort3& firePoint, CByte3 direction, CGeneric* target, int32_t towerFlag);

    CRefPtr<CGeneric> m_pTarget;
    CShort3 m_ptTarget;
    int32_t m_bPointTarget = 0;
    int32_t m_bTowerTarget = 0;
    uint16_t m_wFlags = 0;
    int32_t m_idMissile = -1;
    int32_t m_nTargetPart = -1;
    CShort3 m_ptLineEnd;
    int32_t m_bLineClear = 0;
    CShort3 m_ptChecked;
    int32_t m_bRecheck = 0;
    CRefPtr<CGeneric> m_pCheckTarget;
    CShort3 m_ptCheckTo;
    CShort3 m_ptCheckFrom;
    uint8_t m_bCheckDir = 0;
    uint8_t m_bCheckResult = 0;
    int32_t m_nCheckAnim = 0;
    uint8_t m_bCheckKind = 0;
};
