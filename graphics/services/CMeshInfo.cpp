/*
 * Looks up a mesh's attachment slots, with all three methods sharing one check that turns away bad
 * indexes and unused slots. The two turning lookups treat direction 64 as the frame the slots are
 * stored in and rotate from there, one by table, the other by swapping and negating axes.
 */
#include "graphics/services/CMeshInfo.h"

#include "core/MathTables.h"

namespace
{

// The slot's position when it is used; otherwise null, with the unused position in out.
const CShort3* UsedSlot(const CMeshInfo::Slot* slots, int32_t slot, CShort3& out)
{
    if (slot < 0 || slot >= CMeshInfo::SlotCount || slots[slot].position.x == CMeshInfo::UnusedSlot)
    {
        out = CShort3(CMeshInfo::UnusedSlot, CMeshInfo::UnusedSlot, CMeshInfo::UnusedSlot);
        if (slot >= 0 && slot < CMeshInfo::SlotCount)
            out = slots[slot].position;
        return nullptr;
    }
    return &slots[slot].position;
}

} // namespace

int32_t CMeshInfo::GetSlotPos(int32_t slot, uint8_t direction, CShort3& out) const
{
    const CShort3* used = UsedSlot(m_slots, slot, out);
    if (used == nullptr)
        return 0;
    const CShort3& position = *used;
    const float s = SinTable[direction];
    const float c = CosTable[direction];
    const float x = position.x;
    const float y = position.y;
    // The casts cut the fraction toward zero.
    out.x = static_cast<int16_t>(x * s + y * c);
    out.y = static_cast<int16_t>(y * s - x * c);
    out.z = position.z;
    return 1;
}

int32_t CMeshInfo::GetSlotPosQuarter(int32_t slot, int32_t direction, CShort3& out) const
{
    const CShort3* used = UsedSlot(m_slots, slot, out);
    if (used == nullptr)
        return 0;
    const CShort3 p = *used;
    switch (direction)
    {
        // Sine 0 and cosine 1 reduce the table formula to (y, -x), so (256, 384) becomes (384,
        // -256).
        case 0:
            out = CShort3(p.y, static_cast<int16_t>(-p.x), p.z);
            break;
        case 64:
            out = p;
            break;
        case 128:
            out = CShort3(static_cast<int16_t>(-p.y), p.x, p.z);
            break;
        // Takes 192, but also every other value not listed above: nothing is rounded to the
        // nearest quarter.
        default:
            out = CShort3(static_cast<int16_t>(-p.x), static_cast<int16_t>(-p.y), p.z);
            break;
    }
    return 1;
}

int32_t CMeshInfo::GetPoint(int32_t slot, int32_t, CShort3& out) const
{
    // A local takes the unused position, so out stays untouched when 0 is answered.
    CShort3 position;
    const CShort3* used = UsedSlot(m_slots, slot, position);
    if (used == nullptr)
        return 0;
    out = *used;
    return 1;
}
