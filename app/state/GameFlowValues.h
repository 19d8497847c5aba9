#pragma once

#include <atomic>
#include <cstdint>

// The game-flow values that the game logic reads and the application shell writes. Values that the main thread and
// the game-logic thread share are atomics; the rest change only under the frame gate.

// Game states (the state word; the game kind normally holds the same value).
enum : int32_t
{
    GameStateCampaign = 0,
    GameStateSingle = 1,
    GameStateNetwork = 2,
    GameStateEditor = 3,
    GameStateFrontEnd = 4,
    GameStateStartUp = 5,
};

extern std::atomic<int32_t> g_nGameState;
extern std::atomic<int32_t> g_nGameKind;
// Ticks of the running game; the end of every network trace line and the clock of the time of day.
extern std::atomic<uint32_t> g_nGameTick;
// Game ticks per second (30 in campaigns); countdowns given in seconds are multiplied by it.
extern std::atomic<uint32_t> g_nGameRate;
// The main loop's frame counter: the interface's minimap step and the map signs' animation clock.
extern std::atomic<uint32_t> g_nFrameCounter;
// The interface's animation clock: one step every 50 ms (the click effects measure their age in it).
extern std::atomic<uint32_t> g_nAnimationCounter;

// The role-playing rules apply.
extern std::atomic<int32_t> g_bRPGGame;
// A talk scene is replayed: minimap drawing, talk captures and screenshots are skipped and saving is refused.
extern std::atomic<int32_t> g_bTalkReplay;
// Game ticks run only the talk: the controller's step plays the talk and nothing else.
extern std::atomic<int32_t> g_bTalkOnlyTicks;
// A talk scene has loaded its own temporary world: new worlds give every side a player, removed worlds leave
// alliances and discovery alone.
extern std::atomic<int32_t> g_bTalkSceneWorld;
// Active objects load no sound set and no unit voice plays.
extern std::atomic<int32_t> g_bVoiceMuted;
// A world-area snapshot is read: a loaded command gets the reference count 1.
extern std::atomic<int32_t> g_bReadingSnapshot;
// The save for a player who joins a running game: particle objects with endless emitters are saved as absent.
extern std::atomic<int32_t> g_bSaveSkipsEndlessEffects;
// The world tick leaves the weather out.
extern std::atomic<int32_t> g_bSingleWorldTick;
// This tick advances animations (above 30 ticks per second some ticks are light).
extern std::atomic<int32_t> g_bFullTick;
// The talk file's header word while a talk file is written or read; the objects' loaders consult it.
extern std::atomic<uint32_t> g_nStreamVersion;
// The version word of the saved game being written or read ('G' 'S', the major version in byte 2, the minor in
// byte 3); 0 from every game start until a save is written or read.
extern std::atomic<uint32_t> g_nSaveVersion;
// 1 when the save version's major number is above major, or equal to it with the minor number at least minor. The
// objects' loaders read older layouts with it.
int32_t IsSaveVersionAtLeast(int32_t major, int32_t minor);
// Set to 4 at every game start and level load; saved with the game (a saved 0 reads as 1).
extern std::atomic<int32_t> g_nArtefactRespawnDivisor;
// Bits a new world's flag word starts with (the world adds its own).
extern std::atomic<uint32_t> g_dwDefaultWorldFlags;

// The one-shot requests of the next game tick: a full minimap redraw (with the cell passes of bits 1 and 2) and the
// full cell pass (bits 1 and 3). The tick clears both.
extern std::atomic<int32_t> g_bMiniMapFullRedraw;
extern std::atomic<int32_t> g_bFullPassRequest;

// The time of day: the day length in percent (0 or less: no cycle) and the day phase 0..255 (the fixed time of day
// without a cycle, the last phase set with one).
inline constexpr int32_t DefaultDayLengthPercent = 100;
inline constexpr int32_t GameDayPhase = 96;
inline constexpr int32_t EditorDayPhase = 128;
extern std::atomic<int32_t> g_nDayLengthPercent;
extern std::atomic<int32_t> g_nDayPhase;
// Ticks of one day: day length x 16383 / 100 + 1, or 256 without a cycle.
uint32_t GetDayLength();
// The position within the day, 0..255: with a cycle (game tick mod day length) x 256 / day length, else the phase.
int32_t GetDayTimeFraction();
// With a cycle the game tick mod the day length, else the phase.
uint32_t GetDayTimeTicks();

// While set the running campaign is the front end's background scene, which is never a network game.
extern std::atomic<int32_t> g_bMenuScene;
// While set a mission dialog shows a place of the map in a separate preview world.
extern std::atomic<int32_t> g_bPreviewMode;
// 1 in a network game: the session is hosted or joined, or started and not ended; never in the menu scene.
int32_t IsNetGame();
// 1 while the game is paused: in a network game the session's pause, otherwise the shell's run event reset.
int32_t IsGamePaused();

// Puts every value back to its start-up state (the game module's start-up, and tests).
void ResetGameFlowValues();
