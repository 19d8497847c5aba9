#pragma once

#include "core/Network2/CGameStream.h"

#include <cstdint>

// The network session of a network game.
class CDPNetBase
{
public:
    // The network step: the main loop runs it outside network games, the game thread inside them.
    static void Step();
    static void CloseSession();

    static bool IsPaused();
    // The session's flag word (CNetSession's bits).
    static uint32_t GetSessionFlags();
    // The turn-length setting and, derived from it and the game rate, the turn length in ticks.
    static uint32_t GetTurnLengthSetting();
    static uint32_t GetTurnLengthTicks();
    static void SetTurnLengthTicks(uint32_t ticks);
    // The thread tick at which the last turn began; set by the session that delivers turns.
    static uint32_t GetLastTurnTick();
    static void SetLastTurnTick(uint32_t tick);
    // This peer's game stream; in the local mode until a session is opened.
    static CGameStreamClient& GetGameStream();
};

// Keeps a checksum of the parameter file's file id, which peers compare.
void CacheParameterFileId(const char* path);
