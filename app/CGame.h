#pragma once

#include "app/state/GameFlowValues.h"

#include <cstdint>

class CGamePlayer;
class CLocalPlayer;

// The game module: what is running (the game state), the tables of the up to 16 players of the running game, the
// human player's controller and the game tick with the time of day. Process-wide; the entry function's game object
// starts and ends it. The values the game logic reads live in app/state; this is the shell's side.
class CGame
{
public:
    enum : int32_t
    {
        StateCampaign = GameStateCampaign,
        StateSingle = GameStateSingle,
        StateNetwork = GameStateNetwork,
        StateEditor = GameStateEditor,
        StateFrontEnd = GameStateFrontEnd,
        StateStartUp = GameStateStartUp,
    };
    static constexpr int32_t MaxPlayers = 16;

    CGame() = default;
    ~CGame();
    CGame(const CGame&) = delete;
    CGame& operator=(const CGame&) = delete;

    // Start-up of the module; from here the state is 5.
    void Init();
    // Ends the running game: its players and controller go.
    static void CloseGame();
    // One game tick (game thread only, under the frame gate).
    static int32_t Step(uint32_t worldStepFlags);

    static int32_t GetState();
    static int32_t GetKind();
    // Writes the state and the game kind and nothing else.
    static void WriteState(int32_t state);
    static uint32_t GetGameTick();
    static void SetGameTick(uint32_t tick);
    static uint32_t GetStepCounter();
    static int32_t GetDayLengthPercent();
    static int32_t GetDayPhase();
    static CGamePlayer* GetPlayer(int32_t number);
    // Puts a player into the table at its number; the table owns it from here.
    static void SetPlayer(int32_t number, CGamePlayer* player);
    static CLocalPlayer* GetLocalController();
    // True while the current world exists and has not ticked yet (its first frame waits for it).
    static bool AwaitsFirstWorldTick();
};

// State and kind 5, the flow's requests cleared; 1.
int32_t ResetGameFlow();
// Switches the game state: states 0 to 3 run the game-logic thread, 4 and 5 stop it.
void SetGameState(int32_t newState);
// Moves the time of day forward to a phase 0..255 and resynchronises the tick schedule.
void SetDayTime(int32_t phase);
int32_t SetDayLengthPercent(int32_t percent);
// Enters game state 1 with no worlds and no players, so ticks run over empty tables; 1.
int32_t EnterEmptyGame();
