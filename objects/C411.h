#pragma once

#include "core/CRefPtr.h"
#include "objects/CMapObject.h"
#include "objects/PooledClass.h"

#include <cstdint>

class CParticleSet;

// The base of the short-lived map objects: effects, smoke and missiles. Given a lifetime in game ticks, it removes
// itself when the lifetime has run out; it owns the particle set that draws its effect.
class C411 : public CMapObject
{
public:
    C411() = default;
    ~C411() override;

    uint32_t GetClassId() const override;
    // While counting: one tick less; at 0 the object unregisters itself (mode 0) and answers 0. Otherwise 1.
    int32_t Step(int32_t unused) override;
    // 1 while the ticks left are at most the lifetime.
    int32_t IsWithinLifetime() override;
    void* GetParticleSet() override;
    // Ticks left and lifetime both; 0 or less: no counting. Answers 1.
    virtual int32_t SetLifetime(int32_t ticks);
    // On ticks that advance animations, steps the particle set (which must exist) and answers whether it goes on;
    // on other ticks answers 1 and leaves it alone.
    int32_t StepParticles();
    // Takes the particle set over (the object deletes it).
    void SetParticleSet(CParticleSet* set);
    int32_t GetTicksLeft() const { return m_nTicksLeft; }

protected:
    int32_t m_nTicksLeft = 0;
    int32_t m_nLifetime = 0;
    CParticleSet* m_pParticleSet = nullptr;
};

// An object of the 0x40411 family, placed by its own set-up.
class C40411 : public C411
{
public:
    TARNHELVE_POOLED_CLASS(C40411)
    uint32_t GetClassId() const override;
    // Places the object at a position and direction for an owner.
    virtual void Setup(CGeneric* object, const CShort3& position, const CByte3& direction, CPlayer* owner);
    using C411::Setup;
};

class CSmoke : public C411
{
public:
    TARNHELVE_POOLED_CLASS(CSmoke)
    CSmoke() = default;
    // Built at a position by a creator, with the creator's trace tag.
    CSmoke(int32_t traceTag, const CShort3& position);
    uint32_t GetClassId() const override;
    int32_t GetTraceTag() const { return m_nTraceTag; }
    // Marks the smoke as following an object, and attaches it to that object (held by a reference).
    void SetFollowing() { m_bFollowing = true; }
    void AttachTo(CGeneric* object) { m_pAttached = object; }
    bool IsFollowing() const { return m_bFollowing; }
    // Lets go of the object it follows.
    uint32_t Unlink() override;
    CGeneric* GetAttached() const { return m_pAttached.Get(); }

private:
    int32_t m_nTraceTag = 0;
    bool m_bFollowing = false;
    CRefPtr<CGeneric> m_pAttached;
};

class CSmokeFire : public CSmoke
{
public:
    TARNHELVE_POOLED_CLASS(CSmokeFire)
    uint32_t GetClassId() const override;
};

class CMissile : public C411
{
public:
    TARNHELVE_POOLED_CLASS(CMissile)
    uint32_t GetClassId() const override;
    // Its least form keeps how it was started, who fired it and where it aims, and writes the lines that peers
    // compare; it does not fly yet.
    // The flight parameter (a weapon's range), the shooter (held) and whether it aims at a tower's unit; writes the
    // "CMissile::Init" line with the shooter's position and network number (all -1 without one).
    virtual void Init(int32_t range, CGeneric* shooter, int32_t aimAtTowerUnit);
    // Aims at a point, letting go of a target object.
    virtual void SetTarget(const CShort3& point);
    // Aims at an object's hit point for a hit part (the object is held).
    virtual void SetTargetObject(CGeneric* target, int32_t part);
    // The player credited with the missile's hits (not held).
    void SetShooter(CPlayer* player) { m_pCredited = player; }
    uint32_t Unlink() override;
    void OnWorldRemoved(CW* world) override;

    int32_t GetRange() const { return m_nRange; }
    int32_t GetAimAtTowerUnit() const { return m_nAimAtTowerUnit; }
    const CShort3& GetTargetPoint() const { return m_target; }
    CGeneric* GetTargetObject() const { return m_pTarget.Get(); }
    int32_t GetTargetPart() const { return m_nTargetPart; }
    CGeneric* GetShooterObject() const { return m_pShooter.Get(); }
    CPlayer* GetShooter() const { return m_pCredited; }

    // Record fields: the missile's kind (shots of kinds 7 and 8 alert the target's owner even without shooter), five
    // damage values.
    static constexpr int32_t FieldShotKind = 33;
    static constexpr int32_t FieldDamage = 38;

private:
    int32_t m_nRange = 0;
    int32_t m_nAimAtTowerUnit = 0;
    CShort3 m_target;
    CRefPtr<CGeneric> m_pTarget;
    int32_t m_nTargetPart = 0;
    CRefPtr<CGeneric> m_pShooter;
    CPlayer* m_pCredited = nullptr;
};
