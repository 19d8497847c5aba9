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

class CMissile : public C411
{
public:
    TARNHELVE_POOLED_CLASS(CMissile)
    static constexpr int32_t DamageKinds = 5;
    static constexpr int32_t DamageModifiers = 4;
    static constexpr int32_t FlightWords = 17;
    uint32_t GetClassId() const override;
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    // The set-up from the type, then the kind copied from it.
    int32_t InitFromType(int32_t typeId) override;
    // Its least form keeps how it was started, who fired it and where it aims, writes the lines that peers compare,
    // and on its first step hits its target object (nothing at a point), then ends.
    // The flight parameter (a weapon's range), the shooter (held) and whether it aims at a tower's unit; writes the
    // "CMissile::Init" line with the shooter's position and network number (all -1 without one). A unit shooter
    // fills the shot record, otherwise the missile type's own values make it.
    virtual void Init(int32_t range, CGeneric* shooter, int32_t aimAtTowerUnit);
    // Aims at a point, letting go of a target object.
    virtual void SetTarget(const CShort3& point);
    // Aims at an object's hit point for a hit part (the object is held).
    virtual void SetTargetObject(CGeneric* target, int32_t part);
    // Hits at once at a point, as the stage of an effect sequence: one tick of life, no shooter, the type's own
    // damage; a missile without blast strikes the object in the point's cell.
    void ExplodeAt(const CShort3& position, const CByte3& direction);
    int32_t Step(int32_t unused) override;
    // The player credited with the missile's hits (not held).
    void SetShooter(CPlayer* player) { m_pCredited = player; }
    uint32_t Unlink() override;
    void OnWorldRemoved(CW* world) override;

    int32_t GetRange() const { return m_nRange; }
    int32_t GetAimAtTowerUnit() const { return m_nAimAtTowerUnit; }
    const CShort3& GetTargetPoint() const { return m_target; }
    void GetTargetPoint(CShort3& out) override { out = m_target; }
    CGeneric* GetTargetObject() const { return m_pTarget.Get(); }
    int32_t GetTargetPart() const { return m_nTargetPart; }
    CGeneric* GetShooterObject() const { return m_pShooter.Get(); }
    CPlayer* GetShooter() const { return m_pCredited; }
    int32_t GetKind() const { return m_nKind; }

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

    // Record fields: the missile's kind (shots of kinds 7 and 8 alert the target's owner even without shooter), five
    // damage values, four modifiers, poison and its ticks, the poison effect, and the freeze values the record
    // copies.
    static constexpr int32_t FieldShotKind = 33;
    static constexpr int32_t FieldDamage = 38;
    static constexpr int32_t FieldModifiers = 43;
    static constexpr int32_t FieldPoison = 47;
    static constexpr int32_t FieldPoisonTicks = 48;
    static constexpr int32_t FieldPoisonEffect = 50;
    static constexpr int32_t FieldFreezeTicks = 51;
    static constexpr int32_t FieldFreezeClasses = 52;
    static constexpr int32_t FieldFreezeEffect = 55;

    static constexpr int32_t FieldBlastType = 36;

private:
    // The end of a flight: strikes the object (none: the ground) at a point, then leaves the map.
    void Arrive(const CShort3& point, CGeneric* object);
    // Deals the shot's damage to an object still in play at the aimed point.
    void HitObject(CGeneric* target);

    struct HitListEntry
    {
        CRefPtr<CGeneric> object;
        int32_t distance = 0;
    };
    int32_t m_nKind = 0;
    // The objects a blast reaches, farthest first (kept as saved; nothing blasts yet).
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
