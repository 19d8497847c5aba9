#pragma once

#include "core/Network2/CGameStream.h"

#include <cstddef>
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

    // The checksum of a data file's identity that peers compare: the CRC-32 (reflected, initial value 0, no final
    // inversion) of the file's 16-byte id in the file system (all zero for a file it lacks), 0xFFFFFFFF in place
    // of 0. Computed by the first call of the process and kept.
    static uint32_t GetPeerChecksum(const char* fileName);
    // Forgets the kept checksum (tests; a new process).
    static void ForgetPeerChecksum();
    // Whether a received file may replace a file of the same name (the wizard sets it for role-playing sessions).
    static void SetDownloadOverwrite(int32_t overwrite);
    static int32_t GetDownloadOverwrite();
};

// The CRC-32 the peer checksum is made with.
uint32_t PeerChecksumCrc(const uint8_t* data, size_t size);
