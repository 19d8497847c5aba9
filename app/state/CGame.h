#pragma once

#include "app/state/GameFlowValues.h"
#include "core/ArrayTypes.h"
#include "core/CInt4.h"
#include "core/CStr.h"
#include "core/CStrArray.h"
#include "core/CWStr.h"
#include "core/CWStrArray.h"

#include <cstdint>

class CGamePlayer;
class CStr;
class CLocalPlayer;
class CW;
struct CGameSetupInfo;
struct CGuid;

// The game module: what is running (the game state), the tables of the up to 16 players and up to 4 worlds of the
// running game, the current world, the human player's controller, the game tick with the time of day. Process-wide;
// the entry function's game object starts and ends it. Worlds and players are always visited in slot order.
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
    static constexpr int32_t MaxWorlds = 4;
    static constexpr int32_t SceneSlot = 3;
    // Player slots 13 and 14 stay when their last world goes.
    static constexpr int32_t KeptSlotA = 13;
    static constexpr int32_t KeptSlotB = 14;

    CGame() = default;
    ~CGame();
    CGame(const CGame&) = delete;
    CGame& operator=(const CGame&) = delete;

    // Start-up of the module; from here the state is 5.
    void Init();
    // Ends the running game: its worlds, players and controller go, and the module's game values are reset.
    static int32_t CloseGame();
    // Start a game from a set-up record under the strategy or the role-playing rules (state 1, or 2 in a network
    // game), or the level editor on an empty 96 x 96 map (state 3); 1, or 0 when the level or the map fails.
    static int32_t StartGame(const CGameSetupInfo& setup);
    static int32_t StartRPGGame(const CGameSetupInfo& setup);
    static int32_t StartEditor();
    // Loads a mission into a world slot, placed beside the other worlds in the shared grid. Load flags: 0x10 and
    // 0x20 go to the world's readers; above 0xFFFF the mission's version must equal their top 16 bits. 1 loaded.
    static int32_t LoadLevel(const CGuid& mission, void* worldScript, uint32_t loadFlags, int32_t worldIndex,
                             int32_t keepResources);
    // The editor's files: the current world as a mission "Levels\NAME.mis" with its level file (GUID all zero: a
    // new one; a version in the flags' top 16 bits), a bare level file loaded into slot 0, the level file alone.
    static int32_t SaveLevel(const char* name, const CGuid& guid, uint32_t flags);
    static int32_t LoadTerrainLevel(const CGuid& land, uint32_t requiredVersion);
    static int32_t SaveTerrain(const char* name, const CGuid& guid, uint32_t flags);
    // Saved games. SaveGame writes the running game into a file of the output folder: 1 written, 0 refused (menu
    // scene, area scene, benchmark campaign, no name or description) or not written (the file it was to replace
    // then stays). LoadGame replaces the running game by a saved one: 1 running; 0 refused with the running game
    // untouched, or failed on the way with the game closed in the front end.
    static int32_t SaveGame(const char* name, const char16_t* description, int32_t keepRestartCopy,
                            int32_t thumbnail, const CGuid* guid, int32_t dynamicSave);
    static int32_t LoadGame(const char* name, int32_t restoreRestartCopy, int32_t expectNetwork, int32_t joinLoad);
    // The numbered saves in the profile's save folder: the next regular save, the quick-save and autosave rings, the
    // restart save of the mission start, the end-of-mission save of a campaign, and loading the restart save.
    static int32_t SaveGameNew(const char16_t* description, const CGuid* guid);
    static int32_t QuickSave(const char16_t* description, const CGuid* guid);
    static int32_t AutoSave(int32_t showMessage, const char16_t* description, const CGuid* guid);
    static int32_t SaveRestart(const char16_t* description);
    static int32_t SaveEndMission(int32_t mission, const char16_t* description);
    static int32_t RestartMission();
    // Deletes a save with its restart copy and thumbnail; 1 when the save was known.
    static int32_t DeleteSaveGame(const char* name);
    // The header code of a save (3 with the file name as missing name when it cannot be opened).
    static int32_t CheckSaveGame(const char* name, CStr& missingName);
    // One game tick (game thread only, under the frame gate); 0.
    static int32_t Step(uint32_t worldStepFlags);
    // The tick while an area scene runs; 0.
    static int32_t SceneStep(uint32_t worldStepFlags);

    static int32_t GetState();
    static int32_t GetKind();
    // Writes the state and the game kind and nothing else.
    static void WriteState(int32_t state);
    static void WriteKind(int32_t kind);
    static uint32_t GetGameTick();
    static void SetGameTick(uint32_t tick);
    static uint32_t GetStepCounter();
    static uint32_t GetFrontEndTick();
    static int32_t GetDayLengthPercent();
    static int32_t GetDayPhase();

    // The players table (null outside 0..15 or where no player is).
    static CGamePlayer* GetPlayer(int32_t number);
    static uint16_t GetHumanPlayersMask();
    // The game player of the wild animals, null when the game has none.
    static CGamePlayer* GetWildAnimalPlayer();
    static void SetWildAnimalPlayer(int32_t number);
    static CLocalPlayer* GetLocalController();
    // The worlds table (null outside 0..3 or where no world is), the current world and a world's slot (-1).
    static CW* GetWorld(int32_t slot);
    // Inline: every move of a map object asks it.
    static CW* GetCurrentWorld() { return s_currentWorld; }
    static void SetCurrentWorld(CW* world);
    static int32_t FindWorldSlot(const CW* world);
    static const CInt4& GetWorldBounds();
    // True while the current world exists and has not ticked yet (its first frame waits for it).
    static bool AwaitsFirstWorldTick();

    // The type word of the running campaign's script (11 or 12, 0 without one, -1 outside campaigns).
    static int32_t GetCampaignKind();
    static void SetCampaignKind(int32_t kind);
    static int32_t IsCampaignSource11();
    static int32_t IsCampaignSource12();
    static int32_t GetExperienceTableId();

    // An area of a world played as a separate world in slot 3; 1, or 0 when none can start.
    static int32_t StartAreaScene(CW* world, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // The same for a rectangle already known (on the 16-cell grid, inside the world) and its scene's name.
    static int32_t StartAreaSceneAt(CW* world, const CInt4& sceneRect, const CStr& sceneName);
    static bool IsAreaSceneRunning();

    // A stored dialog scene replayed in a temporary world in slot 3 over the same cells as the world shown: that world
    // keeps a snapshot of the cells, which EndTalkReplay puts back (the game tick too). Refused (0) without a world,
    // while a replay or an area scene runs, in a network game (the replay moves the game tick back on this peer
    // alone) and when the file's head cannot be read.
    static int32_t StartTalkReplay(CW* world, const CGuid& guid);
    // Ends the replay: the temporary world's objects shut down and the world goes; 0 when none runs.
    static int32_t EndTalkReplay();
    static bool IsTalkReplayRunning();

    // Campaigns: the campaign scripts of a folder of "Scripts\Campaigns\" (for example "Campaigns1\") with their
    // display names, descriptions and disabled flags, sorted by name case-insensitively (a name is the script's path
    // without that prefix and without extension); the profile's lists applied to the flags; the difficulty options of
    // a campaign's script with the one it selects by default.
    static void ListCampaigns(const char* folder, CStrArray& names, CWStrArray& displayNames,
                              CWStrArray& enabledDescriptions, CWStrArray& disabledDescriptions,
                              CIntArray& disabledFlags);
    static void ApplyCampaignStates(const CStrArray& names, CIntArray& disabledFlags);
    static void ListCampaignDifficulties(const char* name, CWStrArray& texts, int32_t& index);
    // Closes the running game and starts a campaign's script with a difficulty option and a start text (as a menu
    // scene behind the main menu when menuScene is set). Always 1: a campaign runs when the state is 0 afterwards; after a failed
    // start the campaign kind is -1 and the front end stays.
    static int32_t StartCampaign(const char* name, int32_t difficulty, int32_t menuScene,
                                 const char* argument = nullptr);

private:
    // The current world; the module's state (app/state) reads and writes it as its currentWorld.
    friend struct CurrentWorldSlot;
    static inline CW* s_currentWorld = nullptr;
};

// What the game tick reads of the current player profile (until profiles apply their own values).
struct CProfileAutosave
{
    int32_t enabled = 1;
    int32_t intervalMinutes = 5;
    int32_t networkEnabled = 0;
};
CProfileAutosave& ProfileAutosave();

// The game module's console switches.
struct CGameSwitches
{
    int32_t networkSaving = 1;         // saving is offered in network games
    int32_t commandEndsPause = 0;      // outside network games a command ends the player's pause countdown
    int32_t editorReducedStep = 1;     // the level editor's tick runs the world's reduced step
    int32_t autosaveFixedInterval = 1; // autosave every 600 ticks (1,200 with the long interval)
    int32_t autosaveLongInterval = 0;
    int32_t autosaveNumbering = 0; // autosaves take ever new numbers from 090000 instead of the ring
    int32_t saveLimit = 1;         // a new regular save beyond 50 deletes the oldest
    int32_t groupMarks = 1;        // group membership follows the number an object carries (off: lists searched too)
    int32_t speedMessages = 1;     // a change of the game speed by key prints its message
};
CGameSwitches& GameSwitches();
void RegisterGameConsoleEntries();

// A campaign named with "-benchmark" runs: nothing is saved.
bool IsBenchmarkCampaignNamed();
// After a role-playing network game is loaded: a player of this machine without a live character of their own (in
// their unit list or on the world's grid) is asked to make one; a joining player's world puts the passive objects
// that are marked for it back into the first form of their category.
void CheckRolePlayingAfterLoad(CLocalPlayer* controller, CW* world, int32_t joinLoad);
// Back to the front-end state without reopening the menus (the running game closed).
void LeaveRunningGame();
// Moves on to the next level of a level series when one is due (level series come later).
void CheckNextLevel();
// Closes the worlds and loads the level into world 0 with its game-type script (none when it names none), as a level
// series moves on: the sides keep their game players (relations, discovery, research, saved-units buffers) and
// whether the computer plays them. 1 when the level loaded; 0 when it is missing or world 0 is empty (nothing
// changed), or when it fails to load (the game ends).
int32_t LoadLevelKeepingSides(const CGuid& next);
// The player settings back to their defaults and applied (through the shell, which owns them).
void ResetSettings();
// State and kind 5, the flow's requests cleared; 1.
int32_t ResetGameFlow();
// Switches the game state: states 0 to 3 run the game-logic thread, 4 and 5 stop it.
void SetGameState(int32_t newState);
// The steps of SetGameState for a change, without the comparison, without writing the state and kind and without
// the front end's notification and the benchmark start; the result of starting or stopping the thread.
int32_t ApplyGameState(int32_t newState);
// Moves the time of day forward to a phase 0..255 and resynchronises the tick schedule.
void SetDayTime(int32_t phase);
int32_t SetDayLengthPercent(int32_t percent);
void SetExperienceTable(int32_t typeId);
void RequestFullMiniMapRedraw();
void SetDeferredFlag();
void RequestAreaSceneEnd();

// Adds a world to a slot: 1, or 0 when the slot is taken or the rectangle is not inside the grid on 16-cell edges.
int32_t AddWorld(CW* world, int32_t slot);
// Destroys the given world (null: every world); 1 when one was destroyed.
int32_t DestroyWorlds(CW* world, int32_t flag);
// Tells everything that a world is going.
void DetachWorld(CW* world, int32_t flag);
// As DestroyWorlds, for the world of an area scene.
int32_t DestroySceneWorlds(CW* world, int32_t flag);
// Recomputes the cell data of the given world (null: every world); 1 when one succeeded.
int32_t RecomputeWorlds(CW* world, uint32_t flags, uint32_t extra);
// The first world whose rectangle holds the cell (slots 3 down to 0 during an area scene, else 0 up to 3).
CW* GetWorldAt(int32_t x, int32_t y);
// The world of an interface view's camera (-1: the current view).
CW* GetViewedWorld(int32_t view);
// Destroys every world and makes an empty map of that size in slot 0; null on failure.
CW* NewEditorWorld(int32_t width, int32_t height);

// Creates, initialises and enters a game player; null, with the table unchanged, when its initialisation fails.
CGamePlayer* CreateGamePlayer(int32_t number, int32_t sideColour, int32_t race, int32_t kind, int32_t input,
                              int32_t keep, const char16_t* name);
// Enters a player at its number; 1.
int32_t AddGamePlayer(CGamePlayer* player);
// Removes the given player (null: all); 0 when the given player is not the one in its slot.
int32_t RemoveGamePlayers(CGamePlayer* player);
void UpdateColoursInUse(int32_t all);
int32_t IsColourInUse(int32_t colour);
// The human player's controller for a game player's player in a world.
CLocalPlayer* CreateLocalController(CGamePlayer* gamePlayer, int32_t worldIndex);
// The local controller takes over another player's side (network take-over).
void SwitchLocalPlayer(int32_t playerIndex);

// The first place in the shared grid for a world of w x h cells beside the worlds there: 1 with its rectangle.
int32_t FindWorldPlace(int32_t width, int32_t height, CInt4& place);
// The start positions of a strategy game: position j for slot j, or with random positions drawn from the logged
// stream 1 (every peer draws the same).
void DrawStartPositions(const CGameSetupInfo& setup, int32_t positions[16]);
// The lowest race whose entry in the race table is set (0 when there is none).
int32_t FirstDefinedRace();
// The sorted list of the players' RPG character types with their players' masks; their meshes loaded in every
// colour.
void BuildCharacterTypeList();
void PreloadCharacterMeshes();
void UpdateColoursInUseForPlayer(CGamePlayer* player);

// The set-up of a single game on "Levels\NAME.mis": this machine's human plays side `side`, every other side whose
// start the mission sets is a computer side, all of the first race the database defines. False (with a trace
// line) when the mission is missing, or the side is outside 0..15 or not among the sides the mission sets (a
// mission that sets none takes any side).
bool BuildMissionSetup(const char* name, int32_t side, CGameSetupInfo& setup);
// Starts a single game on "Levels\NAME.mis" with this machine's human as side 0; 1, or 0 (with a trace line) when
// the mission is missing or does not load.
int32_t StartMissionByName(const char* name);
// The same for any side; with a seed, the game's random streams are seeded with it before the start (every draw of
// the start included), so runs repeat exactly.
int32_t StartMissionAsSide(const char* name, int32_t side, const uint32_t* seed);

// Enters game state 1 with no worlds and no players, so ticks run over empty tables; 1.
int32_t EnterEmptyGame();
