#pragma once

#include "core/CByte3.h"
#include "core/CRefObject.h"
#include "core/CShort3.h"
#include "objects/PooledClass.h"

#include <cstdint>

class CParRecord;
class CW;

// A staged effect: up to eight stages, each creating one object of its type at a fixed tick after the start, at an
// angle and distance around the sequence's point (a flash, a fireball, smoke round the crater, flying debris). It is
// no map object: its world keeps it in the list of running sequences and steps it once per world tick.
class CExplosionSequence : public CRefObject
{
public:
    TARNHELVE_POOLED_CLASS(CExplosionSequence)
    static constexpr int32_t StageCount = 8;
    // Stage k of the record: five words from word 27 + 5k (type, delay, angle offset, distance in quarter cells).
    static constexpr int32_t FirstStageField = 27;
    static constexpr int32_t StageWords = 5;
    // How deep sequences may start sequences inside one step (a record leading back to itself with delay 0).
    static constexpr int32_t MaxNesting = 16;
    // Trace tags of the objects the stages make.
    static constexpr int32_t ExplosionTag = 325;
    static constexpr int32_t SmokeFireTag = 339;
    static constexpr int32_t SmokeTag = 344;

    uint32_t GetClassId() const override;
    // The type as its record's name, the player mask, the point, the direction, the steps taken, the next delay and
    // the next stage. A type the database lacks, a short stream or a next stage outside 0..7 fail the load.
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;

    // Starts the sequence of a type in a world (null: the current one) at a point and direction; the objects it
    // makes are seen by the low 16 bits of the player mask. Stages due at once run here; a sequence with stages
    // left joins the world's list, which holds a reference. 0 without a world or a record of the type, else 1.
    virtual int32_t Start(int32_t typeId, CW* world, const CShort3& position, const CByte3& direction,
                          int32_t playerMask);
    // One world tick: runs the stages whose delay is the count of steps taken before it. 1 while stages remain,
    // 0 when the sequence has ended.
    virtual int32_t Step(CW* world);

    int32_t GetTypeId() const { return m_typeId; }
    const CShort3& GetPosition() const { return m_ptPos; }
    const CByte3& GetDirection() const { return m_dir; }
    uint16_t GetPlayerMask() const { return m_wPlayerMask; }
    int32_t GetTicks() const { return m_nTicks; }
    int32_t GetNextDelay() const { return m_nNextDelay; }
    int32_t GetNextStage() const { return m_nNextStage; }

private:
    int32_t StageValue(int32_t stage, int32_t word) const;
    // Where stage objects appear: the point moved by a distance (quarter cells) toward yaw + angle offset, or the
    // point itself for no distance or a place outside the world.
    CShort3 SpawnPoint(CW* world, int32_t angleOffset, int32_t distance) const;
    void RunStage(CW* world, int32_t stage);

    int32_t m_typeId = -1;
    const CParRecord* m_pRecord = nullptr;
    uint16_t m_wPlayerMask = 0;
    CShort3 m_ptPos;
    CByte3 m_dir;
    int32_t m_nTicks = 0;
    int32_t m_nNextDelay = 0;
    int32_t m_nNextStage = 0;
};
