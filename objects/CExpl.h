#pragma once

#include "objects/C411.h"

#include <cstdint>

// An explosion: a short-lived effect made at a position by a creator, which names itself by a trace tag.
class CExpl : public C411
{
public:
    TARNHELVE_POOLED_CLASS(CExpl)
    static constexpr uint16_t AnchorKey = 0x12AB;

    CExpl() = default;
    CExpl(int32_t traceTag, const CShort3& position);
    uint32_t GetClassId() const override;
    // An explosion of a type set up at a position for the sides of a mask, placed facing a direction, its cell
    // marked. Type -1 (none), a type that is no explosion or a failed set-up make nothing: null. The caller holds
    // the reference.
    static CExpl* MakeOfType(int32_t typeId, int32_t traceTag, const CShort3& position, const CByte3& direction,
                             uint16_t playerMask);

    int32_t GetTraceTag() const { return m_nTraceTag; }
    // Where the creator built it (the object's position is set when it is placed).
    const CShort3& GetBuiltAt() const { return m_builtAt; }

protected:
    int32_t m_nTraceTag = 0;
    CShort3 m_builtAt;
    int32_t m_nState = 0;
    uint16_t m_wAnchorKey = 0;
};

class C1020411 : public CExpl
{
public:
    TARNHELVE_POOLED_CLASS(C1020411)
    C1020411() = default;
    C1020411(int32_t traceTag, const CShort3& position);
    uint32_t GetClassId() const override;
    // The bound explosion of a type, as CExpl::MakeOfType (null for type -1).
    static C1020411* MakeOfType(int32_t typeId, int32_t traceTag, const CShort3& position, const CByte3& direction,
                                uint16_t playerMask);
};
