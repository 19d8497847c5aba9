#pragma once

#include "core/CRefPtr.h"
#include "objects/CMapObject.h"
#include "objects/PooledClass.h"

#include <cstdint>

// The base of the short-lived map objects: effects, smoke and missiles.
class C411 : public CMapObject
{
public:
    uint32_t GetClassId() const override;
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
};
