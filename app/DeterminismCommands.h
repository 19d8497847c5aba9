#pragma once

#include <cstdint>
#include <string>

// The developers' commands that show a game to be deterministic: the state hash every N ticks, lines run after a
// given game tick's work, saving and loading at a tick, orders to the local side through the network's path, a
// fixed random seed and a planted difference (one unit's hit points).
//   Game.HashEvery N             "StateHash tick=T hash=H" in the trace log after every N-th tick (0: never)
//   Game.AtTick TICK LINE        runs the console line after the work of game tick TICK
//   Game.Seed SEED               the game's random seeds as a game start with that seed sets them
//   Game.SaveAt TICK NAME        saves the game as NAME after the work of game tick TICK
//   Game.LoadAndGo NAME          loads NAME and goes on (right after a pending Game.SaveAt of that name)
//   Game.LocalOrder C X Y L [P]  selects every unit of the local side and sends it command C at cell X, Y, level L
//   Game.SetHitPoints S I HP     sets the hit points of unit I of side S (debugging switch)
//   Game.DumpState NAME          writes the hashed state as text, one line per object (NAME-state.txt beside the saves)
//   Game.HeroCommand C [N [N [N]]] [with TYPE] [item TYPE]
//                                selects the local side's character alone and sends the role-playing screens' command
//                                C (24, 34 to 42, 188 to 190) with the numbers, the nearest object of the type "with"
//                                names as the partner (merchant, depot, unit to hire) and the type "item" names
// A TICK written "+N" is N ticks after the game tick at which the command runs.
// Lines of console scripts and scheduled lines may save and load only while TARNHELVE_TEST_RUN=1 is set.

// Enters the commands in the console.
void RegisterDeterminismConsoleEntries();

// Runs after every game tick's work, on the game thread: the lines due at this tick, the hash, the save and the
// load asked for.
void RunAfterGameTick();

// Text forms of the commands (1 when they acted), for the console and for tests.
int32_t HashEveryCommand(int32_t period);
int32_t AtTickCommand(const char* text);
int32_t SeedCommand(int32_t seed);
int32_t SaveAtCommand(const char* text);
int32_t LoadAndGoCommand(const char* text);
int32_t LocalOrderCommand(const char* text);
int32_t SetHitPointsCommand(const char* text);
int32_t DumpStateCommand(const char* text);
int32_t HeroCommandCommand(const char* text);
// Forgets what the commands asked for (the hash period, due lines, saves and loads).
void ResetDeterminismCommands();
// The name of a save of these commands in the profile's save folder; empty for a name that is not 1 to 64 letters,
// digits, '_' or '-'.
std::string DeterminismSaveName(const char* name);
// The save of that name that a game wrote: in the save folder of the game running (or of the last one), else in the
// skirmish or the role-playing folder, whichever holds it; the first of these when none does, empty for a bad name.
std::string FindDeterminismSave(const char* name);
