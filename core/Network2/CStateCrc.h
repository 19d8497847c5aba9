#pragma once

#include "core/Format.h"

#include <cstdint>

// Lock-step game state checksums. Every 16 turns each peer hashes the object positions and equipment, the terrain
// heights and the cell data of the playable area; every game-stream packet carries the sender's latest value. The
// turn client keeps its own values and the host's by checkpoint key and compares them one checkpoint late. All of it
// runs on the game thread or under the network lock.

// Checkpoints fall on the turns that are multiples of this.
inline constexpr int32_t StateCrcInterval = 16;

// Computes the checksum of the loaded world into the current checksum and returns it (0xFFFFFFFF with no world or
// with the checksum switch off).
uint32_t ComputeStateCrc();
// The current checksum: the value of the last checkpoint, carried by every game-stream packet.
uint32_t GetCurrentStateCrc();
// A game-stream packet of the given client turn carried the host's checksum: kept under the turn when that is a
// checkpoint and nothing is kept there yet.
void OfferServerCrc(int32_t turn, uint32_t checksum);
// The end of a turn, before its commands run: checksums the state at a checkpoint, then compares the checkpoint
// before and reports a mismatch on screen.
void TurnCheck(int32_t turn);
// Compares the checkpoint one interval before the turn: 0 on a mismatch, else 1.
int32_t CheckSync(int32_t turn);
// The next comparison is skipped (a player joined a running game).
void SetStateCrcSkip(bool skip);
bool GetStateCrcSkip();
// The checksum switch (console variable Net.CheckSync, on by default).
bool IsCheckSyncOn();
// Forgets both tables, the skip flag and the current checksum (a new game; tests).
void ResetStateCrc();

// One line for the checksum trace "<output folder>/<computer>-TraceCRC.txt", opened on first use and flushed after
// every line. A text longer than 2047 characters is cut.
void CrcTrace(const char* text);
template <class... Args>
requires(sizeof...(Args) > 0) void CrcTrace(const char* format, const Args&... args)
{
    CrcTrace(StrFormat(format, args...).c_str());
}
