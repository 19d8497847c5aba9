#pragma once

#include "core/CWStr.h"
#include "core/Format.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CW;

// Lock-step game state checksums. Every 16 turns each peer hashes the object positions and equipment, the terrain
// heights and the cell data of the playable area; every game-stream packet carries the sender's latest value. The
// turn client keeps its own values and the host's by checkpoint key and compares them one checkpoint late: under key
// K both hold the checksum of the state before turn K - 16. Everything runs on the game thread or under the network
// lock; the tables have a lock of their own besides.

// Checkpoints fall on the turns that are multiples of this.
inline constexpr int32_t StateCrcInterval = 16;
// What a pass gives with the checksum switch off or no world loaded.
inline constexpr uint32_t StateCrcNone = 0xFFFFFFFF;

// Computes the checksum of the current world into the current checksum and returns it: the peer checksum of the
// parameter file as seed, then the object, height and cell passes, each on the result of the one before.
uint32_t ComputeStateCrc();
// The current checksum: the value of the last checkpoint (0 before the first), carried by every game-stream packet.
uint32_t GetCurrentStateCrc();
// A game-stream packet of the given client turn carried the host's checksum: kept under the turn when that is a
// checkpoint and nothing is kept there yet.
void OfferServerCrc(int32_t turn, uint32_t checksum);
// The end of a turn, before its commands run: checksums the state at a checkpoint, then compares the checkpoint
// before it and reports a mismatch in red on screen.
void TurnCheck(int32_t turn);
// Compares the checkpoint one interval before the turn: 0 on a mismatch, else 1.
int32_t CheckSync(int32_t turn);
// The next comparison is skipped and its entries dropped (a player joined a running game).
void SetStateCrcSkip(bool skip);
bool GetStateCrcSkip();
// The checksum switch (console variable Net.CheckSync, on by default).
bool IsCheckSyncOn();
void SetCheckSync(bool on);
// Forgets both tables, the skip flag and the current checksum (a new game; tests). The switch stays.
void ResetStateCrc();
// The kept values (tests and the trace): 1 and the value when the key is there.
int32_t FindClientCrc(int32_t key, uint32_t& checksum);
int32_t FindServerCrc(int32_t key, uint32_t& checksum);

// The three passes over a world, each continuing the running value `crc` (no inversion before or after).
uint32_t StateCrcObjects(CW& world, uint32_t crc);
uint32_t StateCrcHeights(const CW& world, uint32_t crc);
uint32_t StateCrcCells(const CW& world, uint32_t crc);
// One byte, and a 32-bit value as its four bytes from the lowest, into a running CRC-32 of the reflected polynomial
// 0xEDB88320.
uint32_t StateCrcByte(uint32_t crc, uint8_t byte);
uint32_t StateCrcWord(uint32_t crc, uint32_t value);
// A run of bytes in order (16 at a time where it can; the same result as byte by byte).
uint32_t StateCrcBytes(uint32_t crc, const uint8_t* data, size_t size);
// A run of 32-bit values, each as its four bytes from the lowest.
uint32_t StateCrcWords(uint32_t crc, const uint32_t* words, size_t count);

// Where a mismatch is shown: by default a screen message line and the text of interface control 9. Null restores
// the default; tests install their own.
using StateCrcErrorDisplay = void (*)(const CWStr& text);
void SetStateCrcErrorDisplay(StateCrcErrorDisplay display);

// Registers the console variable Net.CheckSync and the profiling timers "Network_CRC" and "Network_CRC1" to "3".
void RegisterStateCrcEntries();

// One line for the checksum trace "<log folder>/<computer>-TraceCRC.txt", emptied by the process's first line (or
// the first after the log folder changed), kept open and flushed after every line. A text longer than 2047
// characters is cut; when the file cannot be opened nothing is written.
void CrcTrace(const char* text);
template <class... Args>
requires(sizeof...(Args) > 0) void CrcTrace(const char* format, const Args&... args)
{
    CrcTrace(StrFormat(format, args...).c_str());
}
// The file the lines go to, and its closing (the next line starts it afresh).
std::string CrcTracePath();
void CloseCrcTrace();
