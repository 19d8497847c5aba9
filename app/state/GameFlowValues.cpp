/*
 * Holds the game-flow words as process-wide atomics and derives from them the save version test,
 * the time of day and the network and pause answers. Each access is atomic by itself only: a
 * function that reads several words, or the reset that writes them in turn, gives no common
 * snapshot. Start-up values stand both in the definitions and in ResetGameFlowValues, so the two
 * must agree.
 */
#include "app/state/GameFlowValues.h"

#include "app/state/GameStateClock.h"
#include "app/state/ShellHooks.h"
#include "core/Network2/services/NetSession.h"

std::atomic<int32_t> g_nGameState{GameStateStartUp};
std::atomic<int32_t> g_nGameKind{GameStateStartUp};
std::atomic<uint32_t> g_nGameTick{0};
std::atomic<uint32_t> g_nGameRate{30};
std::atomic<uint32_t> g_nFrameCounter{0};
std::atomic<uint32_t> g_nAnimationCounter{0};
std::atomic<int32_t> g_bRPGGame{0};
std::atomic<int32_t> g_bTalkReplay{0};
std::atomic<int32_t> g_bTalkOnlyTicks{0};
std::atomic<int32_t> g_bTalkSceneWorld{0};
std::atomic<int32_t> g_bVoiceMuted{0};
std::atomic<int32_t> g_bReadingSnapshot{0};
std::atomic<int32_t> g_bSaveSkipsEndlessEffects{0};
std::atomic<int32_t> g_bSingleWorldTick{0};
std::atomic<int32_t> g_bFullTick{1};
std::atomic<uint32_t> g_nStreamVersion{0};
std::atomic<uint32_t> g_nSaveVersion{0};

int32_t IsSaveVersionAtLeast(int32_t major, int32_t minor)
{
    // One load, so that both numbers come from the same word even if it changes meanwhile. The
    // word 0x02010000 is major 1, minor 2: it passes for (1, 2) and fails for (1, 3).
    const uint32_t word = g_nSaveVersion;
    const int32_t savedMajor = static_cast<int32_t>((word >> 16) & 0xFF);
    const int32_t savedMinor = static_cast<int32_t>(word >> 24);
    return savedMajor > major || (savedMajor == major && savedMinor >= minor) ? 1 : 0;
}
std::atomic<int32_t> g_nArtefactRespawnDivisor{4};
std::atomic<uint32_t> g_dwDefaultWorldFlags{0};
std::atomic<int32_t> g_bMiniMapFullRedraw{0};
std::atomic<int32_t> g_bFullPassRequest{0};
std::atomic<int32_t> g_nDayLengthPercent{DefaultDayLengthPercent};
std::atomic<int32_t> g_nDayPhase{GameDayPhase};
std::atomic<int32_t> g_bMenuScene{0};
std::atomic<int32_t> g_bPreviewMode{0};

uint32_t GetDayLength()
{
    const int32_t percent = g_nDayLengthPercent;
    if (percent <= 0)
        return 256;
    // The product is taken in 64 bits because large percentages would overflow 32. 100 percent
    // gives 16384 ticks, 50 percent 8191 + 1 = 8192.
    return static_cast<uint32_t>(static_cast<int64_t>(percent) * 16383 / 100 + 1);
}

int32_t GetDayTimeFraction()
{
    if (g_nDayLengthPercent <= 0)
        return g_nDayPhase;
    const uint64_t length = GetDayLength();
    // Multiplying before dividing keeps the fraction, and the remainder being below the length
    // keeps the result below 256. Tick 20480 with length 16384 leaves 4096, which gives 64.
    return static_cast<int32_t>(static_cast<uint64_t>(g_nGameTick % length) * 256 / length);
}

uint32_t GetDayTimeTicks()
{
    if (g_nDayLengthPercent <= 0)
        return static_cast<uint32_t>(g_nDayPhase.load());
    return g_nGameTick % GetDayLength();
}

int32_t IsNetGame()
{
    if (g_bMenuScene != 0)
        return 0;
    const uint32_t flags = NetSession().GetSessionFlags();
    return (flags & CNetSession::SESSION_ACTIVE) != 0 ? 1 : 0;
}

int32_t IsGamePaused()
{
    // Only the network state asks the session; the other states, the editor included, follow the
    // shell's run event.
    if (g_nGameState == GameStateNetwork)
        return NetSession().IsPaused() ? 1 : 0;
    return ShellHooks().IsRunSignalled() ? 0 : 1;
}

void ResetGameFlowValues()
{
    g_nGameState = GameStateStartUp;
    g_nGameKind = GameStateStartUp;
    g_nGameTick = 0;
    gamestateclock::Reset();
    g_bRPGGame = 0;
    g_bTalkReplay = 0;
    g_bTalkOnlyTicks = 0;
    g_bTalkSceneWorld = 0;
    g_bVoiceMuted = 0;
    g_bReadingSnapshot = 0;
    g_bSaveSkipsEndlessEffects = 0;
    g_bSingleWorldTick = 0;
    g_bFullTick = 1;
    g_nStreamVersion = 0;
    g_nSaveVersion = 0;
    g_nArtefactRespawnDivisor = 4;
    g_dwDefaultWorldFlags = 0;
    g_bMiniMapFullRedraw = 0;
    g_bFullPassRequest = 0;
    g_nDayLengthPercent = DefaultDayLengthPercent;
    g_nDayPhase = GameDayPhase;
    g_bMenuScene = 0;
    g_bPreviewMode = 0;
}
