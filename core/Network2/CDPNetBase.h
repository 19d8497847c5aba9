#pragma once

#include <cstdint>

// The network session of a network game.
class CDPNetBase
{
public:
    enum : uint32_t
    {
        SessionHost = 0x2,
        SessionClient = 0x4,
        SessionStarted = 0x400,
        SessionEnded = 0x40000,
    };

    // The network step: the main loop runs it outside network games, the game thread inside them.
    static void Step();
    static void CloseSession();

    static bool IsPaused();
    static uint32_t GetSessionFlags();
    // The turn-length setting and, derived from it and the game rate, the turn length in ticks.
    static uint32_t GetTurnLengthSetting();
    static uint32_t GetTurnLengthTicks();
    static void SetTurnLengthTicks(uint32_t ticks);
    // The thread tick at which the last turn began.
    static uint32_t GetLastTurnTick();
};

// Keeps a checksum of the parameter file's file id, which peers compare.
void CacheParameterFileId(const char* path);
