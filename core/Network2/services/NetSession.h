#pragma once

#include "core/TService.h"

#include <atomic>
#include <cstdint>

// What the game logic asks of the network session. Network play installs its session; without one the game is
// never a network game.
class CNetSession
{
public:
    enum : uint32_t
    {
        SessionHost = 0x2,
        SessionClient = 0x4,
        SessionStarted = 0x400,
        SessionEnded = 0x40000,
    };

    virtual ~CNetSession() = default;
    virtual uint32_t GetSessionFlags() { return 0; }
    // True while the session holds the game (a peer's pause or a missing turn).
    virtual bool IsPaused() { return false; }
};

inline CNetSession& NetSession()
{
    return TService<CNetSession>::Get();
}

// Network option bits, set by network play (one of them: a saved game's level file is taken by its id from this
// peer's own file system).
extern std::atomic<uint32_t> g_dwNetOptions;
inline constexpr uint32_t NetOptionLevelById = 0x1;
