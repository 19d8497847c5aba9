#pragma once

#include "core/CShort3.h"

#include <array>
#include <cstdint>

class CGeneric;
class CLocalPlayer;
class CStream;

// The in-game assistant of the human player's controller: short hints in the message window. A hint becomes due
// after its delay, is checked every 100 ticks, shows for its display time, leaves a pause of 400 ticks and comes
// back after its repeat delay until it reached its maximum or the player did what it explains.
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
    void Step();

    // Ticks between two checks, the pause after a hint, and how long money changes hold the hints back.
    static constexpr int32_t CheckPeriod = 100;
    static constexpr int32_t PauseAfterHint = 400;
    static constexpr int32_t ActivityQuietTicks = 1200;
    // Hints with a meaning of their own in the step.
    // How to build more buildings: done once the player's first construction site stands.
    static constexpr int32_t BuildBuildingsHint = 6;
    static constexpr int32_t GroupHint = 9;
    static constexpr int32_t AddToGroupHint = 11;
    // How to jump to the last event: done once the player did.
    static constexpr int32_t LastEventHint = 12;
    static constexpr int32_t CenterGroupHint = 13;
    static constexpr int32_t HoldPositionHint = 19;

    // The hints of the mask's bits (22 bits): enabled value kept; active when the value is not 0 and not done.
    void Enable(int32_t mask, int32_t value);
    // The cowshed, second and third thresholds of the checks.
    void SetCounts(int32_t cowsheds, int32_t second, int32_t third);
    // Another message took the message window: no hint shows, nothing is pending.
    void Reset();
    // The hint comes again after its repeat delay, or after ticks when that is smaller (ticks not negative).
    void Postpone(int32_t index, int32_t ticks);
    // A recalled group: the centre-group hint follows 40 ticks later when the same group is still the last one.
    void ArmCenterGroup(int32_t group);
    void SetCenterGroupHintDone();
    // 1 and the position when a hint with a position shows (its time is cut to 40 ticks), else 0.
    int32_t GetHintPosition(CShort3& position);
    // Due: no hint shows, the pause is over, the hint is active and its countdown ran out.
    bool IsDue(int32_t index) const;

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
    // The periodic checks; true when one showed its hint.
    bool RunPeriodicChecks();
    // The hold-position check, then (unless only it runs) the cow and empty tower and gate checks.
    void RunFinalChecks(bool holdPositionOnly);
    // The live unit whose hold-position hint applies now (null: none).
    CGeneric* FindHoldPositionUnit() const;
    // The first tower (kind 5) or gate (kinds 3, 4) without a unit in it for hints 20 and 21.
    CGeneric* FindEmptyDefence(int32_t hint) const;
    CLocalPlayer* m_owner = nullptr;
};
