#pragma once

#include "core/CRefPtr.h"
#include "objects/CMapObject.h"
#include "objects/PooledClass.h"

#include <cstdint>
#include <vector>

class CParticleSet;

// The base of the short-lived map objects: effects, smoke and missiles. Given a lifetime in game ticks, it removes
// itself when the lifetime has run out; it owns the particle set that draws its effect.
class C411 : public CMapObject
{
public:
    C411();
    ~C411() override;

    uint32_t GetClassId() const override;
    // Ticks left, lifetime, whether a particle set follows, then its own form. A save for a joining player writes
    // an endless emitter still running as absent (burning smoke excepted); a load without one rebuilds it from the
    // main mesh.
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    // The set-up from the type, the look variant (0..3) from the stream that only drawing reads, then a particle set
    // when the main mesh is a particle emitter.
    int32_t InitFromType(int32_t typeId) override;
    // Effects take no network number.
    bool IsNetObject() override;
    // The strength of the screen effect the renderer shows while the object is drawn (0 none).
    virtual int32_t GetScreenEffectLevel();
    // While counting: one tick less; at 0 the object unregisters itself (mode 0) and answers 0. Otherwise 1.
    int32_t Step(int32_t unused) override;
    // 1 while the ticks left are at most the lifetime.
    int32_t IsWithinLifetime() override;
    // The effect meshes' view of the countdown: ticks left from the lifetime down to 0.
    int32_t GetLifeTotal() override { return m_nLifetime; }
    int32_t GetLifeLeft() override { return m_nTicksLeft; }
    int32_t IsLifeRunning() override { return m_nTicksLeft <= m_nLifetime ? 1 : 0; }
    void* GetParticleSet() override;
    // Ticks left and lifetime both; 0 or less: no counting. Answers 1.
    virtual int32_t SetLifetime(int32_t ticks);
    // On ticks that advance animations, steps the particle set (which must exist) and answers whether it goes on;
    // on other ticks answers 1 and leaves it alone.
    int32_t StepParticles();
    // Takes the particle set over (the object deletes it).
    void SetParticleSet(CParticleSet* set);
    int32_t GetTicksLeft() const { return m_nTicksLeft; }
    int32_t GetLifetime() const { return m_nLifetime; }
    CParticleSet* GetParticles() const { return m_pParticleSet; }

protected:
    int32_t m_nTicksLeft = 0;
    int32_t m_nLifetime = 0;
    CParticleSet* m_pParticleSet = nullptr;
};

class CMissile;
class CMoveable;
class CPlayer;
class CW;

// A unit's chance to send a missile back: answers whether this missile is reflected by the unit. The default answers
// 0 (units have no such chance yet); the units' own roll replaces it.
using MissilePingRoll = int32_t (*)(CMoveable& unit);
void SetMissilePingRoll(MissilePingRoll roll);

// The flying part of every ranged attack. Created, initialised and aimed by its creator, it then flies on its own:
// each tick the flight function of its kind moves it, probes the cells it enters and ends it on the ground, an
// obstacle or an object, where it hits directly or as a blast wave and spawns its impact effects.
class CMissile : public C411
{
public:
    TARNHELVE_POOLED_CLASS(CMissile)
    static constexpr int32_t DamageKinds = 5;
    static constexpr int32_t DamageModifiers = 4;
    static constexpr int32_t FlightWords = 17;
    // Words of the flight state.
    enum FlightWord : int32_t
    {
        FlightPitch = 2,
        FlightX = 3,
        FlightY = 4,
        FlightZ = 5,
        FlightVx = 6,
        FlightVy = 7,
        FlightVz = 8,
        FlightHSpeed = 9,
        FlightSpeed = 10,
        FlightStraight = 11,
        FlightPitchRate = 12,
        FlightBeamMode = 14,
        FlightDistLeft = 15,
        FlightDistTotal = 16,
    };
    // The kind that a blast turns the missile into.
    static constexpr int32_t KindBlast = 9;

    uint32_t GetClassId() const override;
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    // The set-up from the type: the kind and its flight, the trail point of the mesh, the "CMissile::Create" line.
    int32_t InitFromType(int32_t typeId) override;
    // The flight parameter (a weapon's range), the shooter (held) and whether it aims at a tower's unit; writes the
    // "CMissile::Init" line with the shooter's position and network number (all -1 without one). A unit shooter
    // fills the shot record, otherwise the missile type's own values make it. Sets the lifetime.
    virtual void Init(int32_t range, CGeneric* shooter, int32_t aimAtTowerUnit);
    // Aims at a point, letting go of a target object; kinds 1 and 2 arrive there at once.
    virtual void SetTarget(const CShort3& point);
    // Aims at an object's aim point for a hit part (the object is held); kinds 1 and 2 hit it at once.
    virtual void SetTargetObject(CGeneric* target, int32_t part);
    // Stores a strike's target without aiming (the world's strikes from the sky).
    void SetStrikeTarget(CGeneric* target, const CShort3& point, int32_t part, int32_t mode);
    // Stores position and direction without further effect.
    void SetPlacement(const CShort3& position, const CByte3& direction);
    // Hits at once at a point, as the stage of an effect sequence: one tick of life, no shooter, the type's own
    // damage; a missile without blast strikes the object in the point's cell.
    void ExplodeAt(const CShort3& position, const CByte3& direction);
    int32_t Step(int32_t unused) override;
    // The player credited with the missile's kills when no shooter is left (not held).
    void SetShooter(CPlayer* player) { m_pCredited = player; }
    uint32_t Unlink() override;
    void OnWorldRemoved(CW* world) override;
    // The trail ends with the missile.
    int32_t UnregisterNet(int32_t mode) override;
    // A missile hit by another leaves the map: it can be shot down.
    CMapObject* HitAt(CGeneric* shot, const CShort3& impact, int32_t slot, const int32_t* damage,
                      int32_t extra) override;
    // Aim and centre points: the missile's own position.
    void GetAttachPos(int32_t index, int32_t unused1, int32_t unused2, CShort3& out) override;
    void GetCentrePos(CShort3& out) override;

    int32_t GetRange() const { return m_nRange; }
    int32_t GetAimAtTowerUnit() const { return m_nAimAtTowerUnit; }
    const CShort3& GetTargetPoint() const { return m_target; }
    void GetTargetPoint(CShort3& out) override { out = m_target; }
    CGeneric* GetTargetObject() const { return m_pTarget.Get(); }
    int32_t GetTargetPart() const { return m_nTargetPart; }
    CGeneric* GetShooterObject() const { return m_pShooter.Get(); }
    CPlayer* GetShooter() const { return m_pCredited; }
    int32_t GetKind() const { return m_nKind; }
    int32_t GetFlightWord(int32_t word) const { return m_flight[word]; }
    int32_t GetBlastFront() const { return m_nBlastFront; }
    int32_t GetHitListSize() const { return static_cast<int32_t>(m_hitList.size()); }
    int32_t GetHitListDistance(int32_t i) const { return m_hitList[static_cast<size_t>(i)].distance; }
    CGeneric* GetHitListObject(int32_t i) const { return m_hitList[static_cast<size_t>(i)].object.Get(); }
    CGeneric* GetTrail() const { return m_pTrail.Get(); }
    int32_t GetOneShot() const { return m_bOneShot; }

    // The shot record: damage per class, modifiers per target group, poison, and the fields of the missile's hit
    // (extra blast radius, capture, freeze, impact types) that shooters reset or copy from the missile type.
    int32_t m_anDamage[DamageKinds] = {};
    int32_t m_anDamageMod[DamageModifiers] = {};
    int32_t m_nPoison = 0;
    int32_t m_nPoisonTicks = 0;
    int32_t m_nExtraBlastRadius = 0;
    int32_t m_nCaptureChance = 0;
    int32_t m_nCaptureTicks = 0;
    uint32_t m_dwCaptureClasses = 0;
    uint32_t m_dwCaptureKinds = 0;
    int32_t m_captureEffectType = -1;
    int32_t m_nFreezeTicks = 0;
    uint32_t m_dwFreezeClasses = 0;
    int32_t m_freezeEffectType = -1;
    std::vector<int32_t> m_impactTypes;
    // Fills the record from the missile type alone (shooters that are no units).
    void FillFromType();

    // Record fields: the trail, the missile's kind (shots of kinds 7 and 8 alert the target's owner even without
    // shooter), its speed, the beam's ticks, the blast and its radius, five damage values, four modifiers, poison and
    // its ticks, the poison effect, the freeze values, the impact and sparing allies.
    static constexpr int32_t FieldTrail = 18;
    static constexpr int32_t FieldShotKind = 33;
    static constexpr int32_t FieldSpeed = 34;
    static constexpr int32_t FieldBeamTicks = 35;
    static constexpr int32_t FieldBlastType = 36;
    static constexpr int32_t FieldBlastRadius = 37;
    static constexpr int32_t FieldDamage = 38;
    static constexpr int32_t FieldModifiers = 43;
    static constexpr int32_t FieldPoison = 47;
    static constexpr int32_t FieldPoisonTicks = 48;
    static constexpr int32_t FieldPoisonEffect = 50;
    static constexpr int32_t FieldFreezeTicks = 51;
    static constexpr int32_t FieldFreezeClasses = 52;
    static constexpr int32_t FieldFreezeOnlyClasses = 53;
    static constexpr int32_t FieldFreezeEffect = 55;
    static constexpr int32_t FieldImpact = 57;
    static constexpr int32_t FieldSpareAllies = 58;
    // Trace tags of the trail and of the effects a hit makes.
    static constexpr int32_t TrailTag = 2514;
    static constexpr int32_t TrailEndTag = 250;
    static constexpr int32_t AttachedEffectTag = 771;
    static constexpr int32_t BoundImpactTag = 2328;
    static constexpr int32_t ObjectImpactTag = 2332;
    static constexpr int32_t GroundImpactTag = 2400;
    static constexpr int32_t FurtherImpactTag = 2442;
    // Random tags: the capture roll, the reflection roll.
    static constexpr int32_t CaptureTag = 726;
    static constexpr int32_t PingTag = 13953;

    // The blast (public for the world's strikes and tests): turns the missile into a blast wave around a point.
    // Answers whether any object lies in the radius.
    int32_t StartBlast(CGeneric* object, const CShort3& point);
    // The direct hit of an object at a point; ends the missile. Answers 1.
    int32_t HitDirectly(CGeneric* object, const CShort3& point);
    // Capture and freeze of a victim.
    void ApplySpecialEffects(CGeneric* victim);
    // The impact effects at a point (object: what was struck, null for the ground or the air).
    void SpawnImpact(CGeneric* object, const CShort3& point);

private:
    using FlightFunction = void (CMissile::*)();
    static FlightFunction FlightOfKind(int32_t kind);
    const CParRecord* Record() const;
    int32_t RecordValue(int32_t field, int32_t fallback) const;
    int32_t RecordSpeed() const;
    // The end of a flight at a point with the object reached (null: none).
    void Arrive(const CShort3& point, CGeneric* object);
    void SetLifetimeFromRange();

    // Aiming and flights.
    void AimBallistic(bool homing);
    void AimStraight();
    void Reaim();
    void FlyBallistic();
    void FlyHoming();
    void FlyArc(bool homing);
    void FlyStraight();
    void FlyFalling();
    void FlyBeam();
    void FlyBlast();
    // Answers true when the probe ended the flight.
    bool ProbeAndStrike(const CShort3& from, const CShort3& to, bool sunk);
    void Reflect(CMoveable* struck);
    void StartTrail();
    void InitTrailPoint();
    CShort3 GetTrailPoint() const;
    void MoveTrail();
    // The aim point of an object for a part (through its tower unit when aimed so).
    void AimPointOf(CGeneric* object, int32_t part, CShort3& out) const;

    // Hits.
    // The object a hit at a point lands on: for a building with a manned tower, the unit unless the point is below
    // it.
    static CGeneric* OccupantAt(CGeneric* object, const CShort3& point);
    // One hit with damage values: spared allies, freeze-only classes, the object's hit, experience, credit, effects.
    void HitOne(CGeneric* object, CGeneric* victim, const CShort3& point, int32_t part, const int32_t* damage);
    void CreditKill(CGeneric* result);
    void AttachEffect(int32_t effectType, CGeneric* victim, int32_t slot);
    CW* ImpactWorld() const;
    void SpawnEffect(int32_t typeId, int32_t traceTag, const CShort3& point, const CByte3& direction, CGeneric* boundTo);
    bool IsSparedAlly(CGeneric* object) const;
    bool ShooterAlive() const;

    struct HitListEntry
    {
        CRefPtr<CGeneric> object;
        int32_t distance = 0;
    };
    FlightFunction m_pfnFlight = nullptr;
    int32_t m_nKind = 0;
    // The objects a blast reaches, farthest first.
    std::vector<HitListEntry> m_hitList;
    int32_t m_nHitListGrowBy = 0;
    int32_t m_nBlastFront = 0;
    int32_t m_flight[FlightWords] = {};
    int32_t m_nRange = 0;
    int32_t m_bOneShot = 1;
    CShort3 m_ptSpare;
    int32_t m_bProbeEveryTick = 1;
    int32_t m_bHasTrailPoint = 0;
    int32_t m_nTrailOffset = 0;
    CRefPtr<CGeneric> m_pTrail;
    int32_t m_nAimAtTowerUnit = 1;
    CShort3 m_target;
    CRefPtr<CGeneric> m_pTarget;
    int32_t m_nTargetPart = 0;
    CRefPtr<CGeneric> m_pShooter;
    CPlayer* m_pCredited = nullptr;
};
