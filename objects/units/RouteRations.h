#pragma once

#include <cstdint>

// The rations of route searches shared by every unit of every world: at most so many searches in one game tick and
// so many in a window of the last ticks. The game moves the windows once per tick before any object steps, and sets
// both rations afresh when a game starts or is loaded (they are not part of a saved game, so a loaded game goes on
// the same in every process).
class CSearchRation
{
public:
    static constexpr int32_t WindowTicks = 20;

    CSearchRation(int32_t perTick, int32_t perWindow) : m_perTick(perTick), m_perWindow(perWindow) {}

    void Reset(int32_t perTick, int32_t perWindow);
    // Whether another search may run now.
    bool IsSpent() const;
    // Counts a search in the current tick.
    void Count();
    // The next tick: the tick that leaves the window no longer counts and a new tick starts at 0.
    void NextTick();

    int32_t GetTickCount() const { return m_history[m_current]; }
    int32_t GetWindowTotal() const { return m_total; }
    // Searches refused since the last reset (for measurements).
    uint32_t GetRefusals() const { return m_refusals; }
    void CountRefusal() { ++m_refusals; }

private:
    int32_t m_perTick;
    int32_t m_perWindow;
    int32_t m_history[WindowTicks] = {};
    int32_t m_current = 0;
    int32_t m_total = 0;
    uint32_t m_refusals = 0;
};

// Walking units: 5 searches per tick and 50 per window; flyers: 1 and 4.
CSearchRation& GroundRouteRation();
CSearchRation& FlyerRouteRation();
void ResetRouteRations();
void StepRouteRations();
