#pragma once

#include "core/CRefPtr.h"
#include "objects/C411.h"
#include "objects/PooledClass.h"

#include <cstdint>

class CSmoke;

// A flying debris fragment: launched on a ballistic arc (or dropped straight down) from its type record and the
// logged random stream 2, it may trail smoke, and when it lands or its life runs out it sets off an impact (an
// explosion or an explosion sequence) and up to four further fragments. Leaving the world ends it silently.
class C40411 : public C411
{
public:
    TARNHELVE_POOLED_CLASS(C40411)
    // Record fields: the trail smoke, the impact, four children (type and direction offset), lifetime, speed (drop:
    // fall per tick), range in 1/64 position units and launch pitch.
    enum : int32_t
    {
        FieldTrail = 18,
        FieldImpact = 20,
        FieldFirstChild = 35,
        FieldLifetime = 46,
        FieldSpeed = 47,
        FieldRange = 48,
        FieldPitch = 49,
    };
    static constexpr int32_t Children = 4;
    static constexpr int32_t ChildStride = 3;
    // A speed below 1 counts as this.
    static constexpr int32_t DefaultSpeed = 5;
    static constexpr int32_t MaxPitch = 62;
    static constexpr int32_t LowestPitch = -60;
    // The landing test reads the coarse heights this long: 384 / speed + 1 ticks.
    static constexpr int32_t GraceDistance = 384;
    static constexpr int32_t RandomTag = 243;
    static constexpr int32_t TrailTag = 301;
    static constexpr int32_t ImpactTag = 335;
    static constexpr int32_t TrailEndTag = 87;

    C40411();
    ~C40411() override;
    uint32_t GetClassId() const override;
    // C411's form, then the flight values and the trail.
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    // The set-up, then the lifetime from the type.
    int32_t InitFromType(int32_t typeId) override;
    // The trail ends with the fragment.
    int32_t UnregisterNet(int32_t mode) override;
    uint32_t Unlink() override;
    int32_t Step(int32_t unused) override;
    // Places the fragment and launches it (drop 0) or lets it drop; starts its trail. Answers the grace ticks.
    int32_t Setup(const CShort3& position, const CByte3& direction, int32_t drop);
    using C411::Setup;

    int32_t GetVelX() const { return m_nVelX; }
    int32_t GetVelY() const { return m_nVelY; }
    int32_t GetSpeed() const { return m_nSpeed; }
    int32_t GetVelZ() const { return m_nVelZ; }
    int32_t GetVelZDec() const { return m_nVelZDec; }
    int32_t GetGrace() const { return m_nGrace; }
    int32_t GetDrop() const { return m_nDrop; }
    CSmoke* GetTrail() const { return m_pTrail.Get(); }

private:
    int32_t TypeValue(int32_t field, int32_t fallback) const;
    // The type's speed, DefaultSpeed when below 1.
    int32_t LaunchSpeed() const;
    void Impact();
    void LaunchChildren();
    void DropTrail();

    int32_t m_nVelX = 0;
    int32_t m_nVelY = 0;
    int32_t m_nSpeed = 0;
    int32_t m_nVelZ = 0;
    int32_t m_nVelZDec = 0;
    int32_t m_nGrace = 0;
    int32_t m_nDrop = 0;
    CRefPtr<CSmoke> m_pTrail;
};
