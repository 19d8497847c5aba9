#pragma once

#include "core/TService.h"

#include <chrono>
#include <cstdint>

// The game thread's clock as the network game's speed balance sees it. The shell installs its main window's; the
// default (no main window: tests and tools) keeps a tick length of its own that nothing waits on.
class CNetGameClock
{
public:
    virtual ~CNetGameClock() = default;
    // Milliseconds of the system's monotonic clock (wraps like a 32-bit tick count).
    virtual uint32_t GetTickCountMs()
    {
        using namespace std::chrono;
        return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    // Changes the game thread's tick length by a signed per-mille amount, kept within limit per mille of the game
    // rate's nominal length; the new length in clock cycles.
    virtual int64_t AdjustTickLength(int32_t changePerMille, int32_t limitPerMille)
    {
        (void)changePerMille, (void)limitPerMille;
        return 0;
    }
    // Whole tick lengths by which the game thread is behind its next scheduled tick; 0 when it is not behind.
    virtual uint32_t GetTicksLate() { return 0; }
};

inline CNetGameClock& NetGameClock()
{
    return TService<CNetGameClock>::Get();
}

// The speed balance's console values: step up and down (per mille), the limit of the correction for turns piling up,
// the clamp of the balance and the smoothing factor of its decay.
struct SGameSpeedSettings
{
    int32_t stepUp = 120;
    int32_t stepDown = -50;
    int32_t limit = 400;
    int32_t clamp = 400;
    float factor = 1.0f;
};
SGameSpeedSettings& GameSpeedSettings();
// Registers Net.BalanceUp, Net.BalanceDown, Net.BalanceLimit, Net.BalanceClamp and Net.BalanceFactor (start-up).
void RegisterGameSpeedEntries();
// The balance after one decay step: (b + step down) x (1 - factor) + factor x b, truncated toward zero.
int32_t DecayBalance(int32_t balance, const SGameSpeedSettings& settings);
