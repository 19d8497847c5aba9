#pragma once

#include "core/CShort3.h"

#include <array>
#include <cstdint>

class CStream;

// The in-game assistant of the human player's controller: short hints in the message window. This holds its state
// and its saved block; its step comes later.
class CAssistant
{
public:
    static constexpr int32_t HintCount = 22;
    static constexpr int32_t RecordSize = 488;

    struct Hint
    {
        const char* key;
        int32_t initialDelay;
        int32_t repeatDelay;
        int32_t maximum;
        int32_t displayTime;
    };
    static const std::array<Hint, HintCount>& Hints();

    CAssistant();

    // The saved block: 488 bytes, little-endian, the hints' five arrays first, then the single fields at their fixed
    // offsets; the two bytes after the position are 0.
    void Save(CStream& stream) const;
    void Load(CStream& stream);
    // Once per controller step.
    void Step() {}

    std::array<int32_t, HintCount> m_enabled{};
    std::array<int32_t, HintCount> m_active{};
    std::array<int32_t, HintCount> m_done{};
    std::array<int32_t, HintCount> m_countdown{};
    std::array<int32_t, HintCount> m_shown{};
    int32_t m_current = -1;
    int32_t m_timeLeft = -1;
    CShort3 m_position;
    int32_t m_pendingCountdown = -1;
    int32_t m_pendingGroup = -1;
    int32_t m_holdPositionPending = 0;
    int32_t m_lastActivityTick = 0;
    int32_t m_checkCountdown = 0;
    int32_t m_cowshedThreshold = 3;
    int32_t m_secondThreshold = 5;
    int32_t m_thirdThreshold = 5;
};
