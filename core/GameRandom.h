#pragma once

#include <cstdint>

class CStream;

// The game's numbered random streams. Every network peer must draw the same numbers, so the seeds are part of the
// game state: seeded together, reset together when a network game is set up, saved with every saved game.
// Streams 1-5 and 7 belong to the game logic, 8-11 to particle effects; stream 6 is only seeded, saved and loaded.

inline constexpr int GameSeedCount = 11;
inline constexpr uint32_t RandomMultiplier = 214013;
inline constexpr uint32_t RandomIncrement = 2531011;

// The eleven seeds, stream 1 first.
extern uint32_t g_gameSeeds[GameSeedCount];

// Receives every draw of the logged streams (1-4 and 7) with the caller's tag, for the random-number trace of
// network games; null (the default) logs nothing.
using RandomTraceHook = void (*)(int stream, int32_t tag, int32_t result);
void SetRandomTraceHook(RandomTraceHook hook);

// The C runtime's generator, kept here as a private copy so that every machine follows the same rule (its state is
// per thread):
// state = state * 214013 + 2531011, value = (state >> 16) & 0x7FFF.
void CrtSeedRandom(uint32_t seed);
int32_t CrtRandom();

// Seeds the C runtime's generator with seed and sets the eleven seeds to its next eleven values.
void SeedGameRandom(uint32_t seed);
// Sets every seed to 1, so that all peers of a network game begin from the same state.
void ResetGameSeeds();
// Eleven 32-bit words, seed 1 first. Answer 0 when the stream is in error; a failed load keeps the old seeds.
int SaveGameSeeds(CStream& stream);
int LoadGameSeeds(CStream& stream);

// Logged game streams: 15-bit results, each draw reported to the trace hook with the caller's tag.
int32_t GameRand1(int32_t tag);
int32_t GameRand2(int32_t tag);
int32_t GameRand3(int32_t tag);
int32_t GameRand4(int32_t tag);
int32_t GameRand7(int32_t tag);
// Stream 5: 15 bits, never logged; the tag is ignored.
int32_t Rand(int32_t tag = 0);
// Particle streams 8 and 9 (15 bits) and 10 and 11 (31 bits), never logged.
int32_t GraphRand();
int32_t GraphRand2(int32_t tag = 0);
int32_t GraphRand31();
int32_t GraphRand31b(int32_t tag = 0);
