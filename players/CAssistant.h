#pragma once

#include "core/CShort3.h"

#include <array>
#include <cstdint>

class CGeneric;
class CLocalPlayer;
class CStream;

// The in-game assistant of the human player's controller: short hints in the message window. This holds its state,
// its saved block and what the interface tells it; its periodic step comes later.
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

    // The controller whose message window shows the hints (set by the controller; not saved).
    void SetOwner(CLocalPlayer* owner) { m_owner = owner; }
    // The process-wide switch: while 0 the assistant does nothing (1 at start).
    static int32_t& GlobalSwitch();

    // Shows a hint (its text to the controller, the position kept; x 0 means none), or with -1 hides the one shown.
    void ShowHint(int32_t index, const CShort3& position);
    // The player did what the hint explains: it never comes again, and when it shows it goes within 40 ticks.
    void SetHintDone(int32_t index);
    // Command 15 was given by a button: the health hint is done when it shows, or when it is active and the object
    // (without one, some live unit of the selection) is a damaged unit of a type the hint concerns.
    void SetHealthHintDone(CGeneric* object);
    // The mouse mode or the placement changed: a placement hint (0 to 5) that shows is hidden.
    void HideBuildHints();
    // The player starts placing a building of the type, or the road.
    void OnStartBuildingPlacement(int32_t type);
    void OnStartRoadPlacement();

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

private:
    bool IsShowing() const { return m_current >= 0; }
    CLocalPlayer* m_owner = nullptr;
};
