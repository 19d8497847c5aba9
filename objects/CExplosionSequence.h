#pragma once

#include "core/CByte3.h"
#include "core/CRefObject.h"
#include "core/CShort3.h"
#include "objects/PooledClass.h"

#include <cstdint>

class CW;

// A multi-stage effect spawner. Its least form keeps what it was started with.
class CExplosionSequence : public CRefObject
{
public:
    TARNHELVE_POOLED_CLASS(CExplosionSequence)

    uint32_t GetClassId() const override;

    // Starts the sequence of a type in a world (null: the current world) at a position with angles and a value
    // (the players who may see it). Answers 1.
    virtual int32_t Start(int32_t typeId, CW* world, const CShort3& position, const CByte3& angles, int32_t value);
    // One tick of the sequence: 0 once it has finished (its world's list then lets it go). The least form has no
    // stages and finishes at once.
    virtual int32_t Step();

    int32_t GetTypeId() const { return m_nTypeId; }
    CW* GetWorld() const { return m_pWorld; }
    const CShort3& GetPosition() const { return m_position; }
    const CByte3& GetAngles() const { return m_angles; }
    int32_t GetValue() const { return m_nValue; }

private:
    int32_t m_nTypeId = -1;
    CW* m_pWorld = nullptr;
    CShort3 m_position;
    CByte3 m_angles;
    int32_t m_nValue = 0;
};
