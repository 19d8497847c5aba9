/*
 * Keeps the ids in the first m_count places of a fixed array, in the order they were added, and
 * hands that run to the voice client.
 */
#include "core/Network/CVoiceTargets.h"

#include "core/Network/CVoiceClient.h"

#include <algorithm>

bool CVoiceTargets::Contains(uint32_t dpnid) const
{
    // The search stops at m_count because Clear and Remove leave old ids in the places behind it.
    return std::find(m_ids.begin(), m_ids.begin() + m_count, dpnid) != m_ids.begin() + m_count;
}

uint32_t CVoiceTargets::Add(uint32_t dpnid)
{
    if (m_count >= MaxTargets)
        return 0;
    const auto found = std::find(m_ids.begin(), m_ids.begin() + m_count, dpnid);
    if (found != m_ids.begin() + m_count)
        return static_cast<uint32_t>(found - m_ids.begin());
    m_ids[m_count++] = dpnid;
    return m_count;
}

void CVoiceTargets::Remove(uint32_t dpnid)
{
    const auto end = m_ids.begin() + m_count;
    const auto found = std::find(m_ids.begin(), end, dpnid);
    if (found == end)
        return;
    // Removing 7 from 5, 7, 9 leaves 5, 9.
    std::copy(found + 1, end, found);
    --m_count;
}

uint32_t CVoiceTargets::Apply(CVoiceClient& client) const
{
    return client.SetTransmitTargets(m_count != 0 ? m_ids.data() : nullptr, m_count, 0);
}
