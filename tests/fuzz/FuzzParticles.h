// What the particle load harness and its seed writer share: the owner class the archive may define and the fire
// mesh the loaded particles are bound to.
#pragma once

#include "core/CClassFactory.h"
#include "core/CSerializable.h"
#include "core/CStream.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "tools/meshtext/EmiterGenerators.h"

#include <cstdint>
#include <set>

namespace fuzzparticles
{

inline std::set<CSerializable*>& LiveOwners()
{
    static std::set<CSerializable*> live;
    return live;
}

// An owner as the stream names it: a class of its own with no data.
class TestOwner : public CSerializable
{
public:
    static constexpr uint32_t ClassId = 0x7A11;
    TestOwner() { LiveOwners().insert(this); }
    ~TestOwner() override { LiveOwners().erase(this); }
    uint32_t GetClassId() const override { return ClassId; }
    int Load(CStream&) override { return 1; }
    int Save(CStream&) override { return 1; }
};

class OwnerFactory : public CClassFactory
{
public:
    CSerializable* CreateObject(uint32_t classId) const override
    {
        return classId == TestOwner::ClassId ? new TestOwner : nullptr;
    }
    bool IsRegistered(uint32_t classId) const override { return classId == TestOwner::ClassId; }
    void ReleaseObject(CSerializable* object) const override { delete object; }
};

// The generated fire, loaded once for the process.
inline CParticlesEmiter* Fire()
{
    static CParticlesEmiter* fire = LoadEmiterText(MakeEmiterText("fire"), "fire");
    return fire;
}

} // namespace fuzzparticles
