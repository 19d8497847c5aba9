#pragma once

#include <cstdint>

// The game-state clock: the milliseconds by which a single-player game times what a player watches run for so many
// seconds (a unit's timed animation). It moves once per game tick: in a paced game by the real time that passed since
// the last tick (the shell feeds it a reading), otherwise (an unpaced run, a replay, a test, a tick without a reading)
// by the tick's game time, 1000 / rate ms; so a run without readings repeats exactly. A network game times in game
// ticks and does not read it.
namespace gamestateclock
{

// The clock at the current game tick. A tick the clock has not stepped to yet is stepped to first; a jump of the
// tick (a new game, a loaded one) sets the clock to the tick's game time.
int64_t Milliseconds();
// The real time in milliseconds, given by the shell before a paced tick; the next step counts the time since the
// last reading (at most a second a tick, so a pause or a stall does not end timed things at once).
void FeedRealTime(int64_t milliseconds);
// Moves the clock to the current game tick (the game's step calls it once per tick).
void Step();
// Forgets the clock: the next step starts from the tick's game time. Tests call it.
void Reset();

inline constexpr int64_t LongestRealStepMs = 1000;

} // namespace gamestateclock
