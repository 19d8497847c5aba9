#pragma once

#include "core/CRefCounted.h"

#include <array>
#include <cstdint>

class CVoiceClient;

// The players (session ids) this peer's voice goes to: at most 64.
class CVoiceTargets : public CRefCounted
{
public:
    static constexpr uint32_t MaxTargets = 64;

    bool Contains(uint32_t dpnid) const;
    // 0 when the list holds 64 already; the index when the id is listed; else appends it and answers the new count.
    uint32_t Add(uint32_t dpnid);
    // Deletes the id and closes the gap (nothing for an id not listed).
    void Remove(uint32_t dpnid);
    void Clear() { m_count = 0; }
    uint32_t GetCount() const { return m_count; }
    uint32_t Get(uint32_t index) const { return index < m_count ? m_ids[index] : 0; }
    // Hands the list to the client (none when empty); the client's answer.
    uint32_t Apply(CVoiceClient& client) const;

private:
    std::array<uint32_t, MaxTargets> m_ids = {};
    uint32_t m_count = 0;
};
