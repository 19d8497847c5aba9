#pragma once

#include "core/CRefPtr.h"
#include "objects/C411.h"

#include <cstdint>

// The explosion type a creator makes of a type at a position and level: a type whose record has flag 0x10 becomes a
// record of its category drawn from the logged stream 2. False when such an explosion already burns on the cell and
// level (nothing is to be made).
bool PickExplosionType(int32_t typeId, const CShort3& position, int32_t& outTypeId);

// An explosion: a short-lived effect made at a position by a creator, which names itself by a trace tag. It shows a
// mesh animation for its type's lifetime, or runs a particle effect until that has run out; on its first and last
// tick it leaves smoke, remains and a follow-up explosion of its type behind.
class CExpl : public C411
{
public:
    TARNHELVE_POOLED_CLASS(CExpl)
    static constexpr uint16_t AnchorKey = 0x12AB;
    // Record fields.
    enum : int32_t
    {
        FieldSmoke = 18,
        FieldFollowUp = 20,
        FieldRemains = 22,
        FieldLifetime = 33,
        FieldFlags = 34,
        FieldVisualTick = 35,
    };
    static constexpr int32_t FlagOnePerCell = 0x10;
    static constexpr int32_t FlagOneMark = 0x20;
    // Trace tags of the follow-ups made at the start and at the end, and of the smoke left behind.
    static constexpr int32_t FollowUpStartTag = 309;
    static constexpr int32_t FollowUpEndTag = 339;
    static constexpr int32_t SmokeTag = 270;
    static constexpr int32_t SmokeFireTag = 265;

    CExpl() = default;
    CExpl(int32_t traceTag, const CShort3& position);
    explicit CExpl(int32_t traceTag);
    uint32_t GetClassId() const override;
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    int32_t InitFromType(int32_t typeId) override;
    int32_t Step(int32_t unused) override;
    // Explosions are placed by position only.
    int32_t CreatePos(int32_t cellX, int32_t cellY, int32_t level, int32_t alpha, int32_t value,
                      int32_t registerFlag) override;
    void AfterLoad() override;
    int32_t GetScreenEffectLevel() override;
    // Ends a lasting effect: the particles stop emitting, or without particles the explosion goes at once (no end
    // spawns).
    void EE();
    // Pauses (non-zero) or resumes the particles.
    void PE(int32_t value);
    // The carrier's mesh point the explosion rides at is this one + 8 (negative: the carrier's own place).
    virtual int32_t GetAttachPoint();
    // Where it is drawn and where what rides on it goes: its own place, or on a carrier the carrier's place and
    // direction moved to the carrier's anchor point (kept while the carrier's animation and direction stay), with
    // its own direction added.
    virtual void GetWorldPlacement(CShort3& position, CByte3& direction);
    // An explosion of a type set up at a position for the sides of a mask, placed facing a direction, its cell
    // marked. Type -1 (none), a type that is no explosion or a failed set-up make nothing: null. The caller holds
    // the reference.
    static CExpl* MakeOfType(int32_t typeId, int32_t traceTag, const CShort3& position, const CByte3& direction,
                             uint16_t playerMask);

    int32_t GetTraceTag() const { return m_nTraceTag; }
    // Where the creator built it (the object's position is set when it is placed).
    const CShort3& GetBuiltAt() const { return m_builtAt; }
    int32_t GetState() const { return m_nState; }
    uint16_t GetAnchorKey() const { return m_wAnchorKey; }
    const CShort3& GetAnchorOffset() const { return m_ptAnchorOfs; }

protected:
    struct Quiet
    {
    };
    // Built without a trace line (subclasses write their own).
    CExpl(Quiet, int32_t traceTag, const CShort3& position);
    int32_t RecordValue(int32_t field, int32_t fallback) const;
    void SpawnOnStart();
    void SpawnOnEnd();
    void SpawnFollowUp(int32_t traceTag);
    // Leaves the map: through the carrier that holds it, or by itself.
    void Remove();

    int32_t m_nTraceTag = 0;
    CShort3 m_builtAt;
    int32_t m_nState = 0;
    uint16_t m_wAnchorKey = 0;
    CShort3 m_ptAnchorOfs;
};

// An explosion that follows a target object: at a fixed offset turning with it, or by its moves.
class C1020411 : public CExpl
{
public:
    TARNHELVE_POOLED_CLASS(C1020411)
    C1020411() = default;
    C1020411(int32_t traceTag, const CShort3& position);
    uint32_t GetClassId() const override;
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    uint32_t Unlink() override;
    int32_t Step(int32_t unused) override;
    void UpdateSeenMasks(int32_t bit) override;
    // Holds the target; with follow keeps the present offset turning with it, with bound lives and is seen with it.
    // Answers bound.
    int32_t SetTarget(CMapObject* target, int32_t follow, int32_t bound);
    // While on the map: holds the target and moves onto it, keeping its own direction.
    void MoveToTarget(CMapObject* target);
    CMapObject* GetTarget() const { return m_pTarget.Get(); }
    // The bound explosion of a type, as CExpl::MakeOfType (null for type -1).
    static C1020411* MakeOfType(int32_t typeId, int32_t traceTag, const CShort3& position, const CByte3& direction,
                                uint16_t playerMask);

    // Non-zero: the explosion stays where it is when its target dies or goes.
    uint8_t m_bKeep = 0;

private:
    CRefPtr<CMapObject> m_pTarget;
    CShort3 m_ptTargetLast;
    uint8_t m_bFollow = 0;
    uint8_t m_bTargetDir = 0;
    uint8_t m_bAngleOfs = 0;
    uint16_t m_wDist = 0;
    int16_t m_shHeightOfs = 0;
};
