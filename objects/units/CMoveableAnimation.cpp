// The walk animation of a unit: choosing an entry of the walk table and stepping its frames.
#include "objects/CParRecord.h"
#include "objects/units/CMoveable.h"

namespace
{

constexpr int32_t WalkTableSize = 6;
// The index of SelectAnimation picks the same entry from either table, so the two must stay
// parallel.
constexpr int32_t WalkTable[WalkTableSize] = {9, 5, 7, 6, 6, 6};
constexpr int32_t CamouflagedWalkTable[WalkTableSize] = {19, 16, 18, 17, 17, 17};
constexpr int32_t LeadIn = 5;
constexpr int32_t Loop = 6;
constexpr int32_t LoopToo = 7;
constexpr int32_t CamouflagedLeadIn = 16;
constexpr int32_t CamouflagedLoop = 17;
constexpr int32_t CamouflagedLoopToo = 18;

// Equal first and last frames give -1.
int16_t StepOf(const UnitAnimation& animation)
{
    return static_cast<uint16_t>(animation.first) < static_cast<uint16_t>(animation.last) ? 1 : -1;
}

} // namespace

// An index outside the table changes nothing.
void CMoveable::SelectAnimation(int32_t index, int32_t offset)
{
    if (index < 0 || index >= WalkTableSize)
        return;
    const bool camouflaged = (m_dwMoveFlags & MoveCamouflaged) != 0;
    int32_t number = offset + (camouflaged ? CamouflagedWalkTable : WalkTable)[index];
    bool leadIn = false;
    bool loop = false;
    const uint32_t typeFlags =
        m_pTypeRecord != nullptr ? static_cast<uint32_t>(m_pTypeRecord->GetInt(FieldUnitFlags)) : 0;
    if ((typeFlags & TypeFlagWalkLeadIn) != 0)
    {
        // Types with a lead-in have one loop for both entries: index 2 gives 7 and becomes 6, or
        // 18 and becomes 17 when camouflaged.
        if (number == LoopToo || number == CamouflagedLoopToo)
            --number;
        leadIn = number == LeadIn || number == CamouflagedLeadIn;
        loop = number == Loop || number == CamouflagedLoop;
    }
    const UnitAnimation animation = GetAnimation(number);
    const uint16_t first = static_cast<uint16_t>(animation.first);
    const uint16_t last = static_cast<uint16_t>(animation.last);
    if (leadIn)
        m_dwAnimFlags = (m_dwAnimFlags | AnimLeadIn) & ~AnimLoop;
    else if (loop)
    {
        // A loop request does not cut a lead-in short, because AdvanceAnimation moves on to the
        // loop by itself. A loop already running over the same frames is not restarted either.
        if ((m_dwAnimFlags & AnimLeadIn) != 0 ||
            ((m_dwAnimFlags & AnimLoop) != 0 && m_wAnimFirst == first && m_wAnimLast == last))
            return;
        m_dwAnimFlags = (m_dwAnimFlags & ~AnimLeadIn) | AnimLoop;
    }
    else
        m_dwAnimFlags &= ~(AnimLeadIn | AnimLoop);
    m_wAnimFirst = first;
    m_wAnimLast = last;
    if (leadIn || loop)
        m_wAnimDelta = StepOf(animation);
    // A first frame beyond the channel leaves the shown frame alone.
    if (first < GetChannelLength(0))
        m_awFrames[0] = first;
}

// Steps one frame. After the last frame it starts again from the first, and a finished lead-in
// hands over to its loop.
void CMoveable::AdvanceAnimation()
{
    const uint16_t count = GetChannelLength(0);
    if (m_awFrames[0] == m_wAnimLast)
    {
        if ((m_dwAnimFlags & AnimLeadIn) != 0)
        {
            m_dwAnimFlags = (m_dwAnimFlags & ~AnimLeadIn) | AnimLoop;
            // The camouflaged loop follows only a camouflaged lead-in on a unit still camouflaged;
            // if that changed midway, the plain loop comes next.
            const bool camouflaged = (m_dwMoveFlags & MoveCamouflaged) != 0 &&
                                     m_wAnimFirst == static_cast<uint16_t>(GetAnimation(CamouflagedLeadIn).first);
            const UnitAnimation animation = GetAnimation(camouflaged ? CamouflagedLoop : Loop);
            m_wAnimFirst = static_cast<uint16_t>(animation.first);
            m_wAnimLast = static_cast<uint16_t>(animation.last);
            m_wAnimDelta = StepOf(animation);
        }
        if (m_wAnimFirst < count)
            m_awFrames[0] = m_wAnimFirst;
        return;
    }
    // Backward from frame 0 the 16-bit sum wraps to 65535, fails the test below and leaves the
    // frame unchanged.
    const uint16_t next = static_cast<uint16_t>(m_awFrames[0] + m_wAnimDelta);
    if (next < count)
        m_awFrames[0] = next;
}
