/*
 * Keeps the running game's players, worlds, controller and clock in one module record and moves
 * the program between its states. SetGameState runs ApplyGameState, which closes the game for the
 * front end or start-up, resets the tick and the interface and starts or stops the game thread;
 * only afterwards is the new state written. AddWorld and AddGamePlayer enter an object in its slot
 * and make it known to the other tables, the interface, the renderer and the minimap, and from
 * then on the table owns it. Removal tells those same parties first and deletes the object
 * afterwards. Worlds go before players, and players before the controller, because the teardown of
 * a world still calls both.
 */
#include "app/state/CGame.h"
#include "ai/AIConsoleCommands.h"
#include "ai/CAIPlatoon.h"
#include "app/state/DebugSwitches.h"

#include "app/state/GameModule.h"
#include "app/state/LevelTransfer.h"
#include "app/state/ShellHooks.h"
#include "app/state/StubCalls.h"
#include "app/state/TalkCommands.h"
#include "app/state/TalkReplay.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/ConsoleNames.h"
#include "core/GameRandom.h"
#include "core/NetTraceLog.h"
#include "graphics/services/CMeshService.h"
#include "graphics/services/CRenderHooks.h"
#include "objects/CActive.h"
#include "objects/CParamDatabase.h"
#include "objects/DatabaseTestCommands.h"
#include "script/natives/ScriptConsoleCommands.h"
#include "objects/ExperienceTable.h"
#include "objects/NetNumbers.h"
#include "objects/ObjectCreation.h"
#include "objects/UnitGlobals.h"
#include "platform/Clock.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/natives/CampaignNatives.h"
#include "script/natives/DefaultPlatoonScript.h"
#include "script/natives/DefaultUnitScript.h"
#include "script/natives/HarvesterScript.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/ScriptClasses.h"
#include "sound/services/CSoundService.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"
#include "world/MiniMap.h"
#include "world/WorldConsoleCommands.h"

#include <algorithm>

namespace
{

constexpr int32_t LegendTextureString = 5636;
constexpr int32_t SideColoursTextureString = 5637;
constexpr uint32_t EditorRecomputeExtra = 0x1000000;
// Compared with a player's m_control when the mask of human players is kept up to date.
constexpr int32_t HumanKind = 1;
// Compared with the kind argument of CreateGamePlayer; any other kind gives a human-controlled
// player.
constexpr int32_t ComputerKind = 16;

// Every draw of the logged random streams goes to the random trace with the game tick.
void TraceRandomDraw(int stream, int32_t tag, int32_t result)
{
    NetTraceLog7("%d:l=%d, r=%d, t=%d\n", stream, tag, result, static_cast<int32_t>(g_nGameTick.load()));
}

// The mesh, wave-pack and terrain caches go when the front end comes back and when worlds go.
void ReleaseCaches()
{
    MeshService().ReleasePreloaded();
    SoundService().WavePacksRelease();
    RenderHooks().TerrainReleaseTextures();
    RenderHooks().ReleaseCachedTextures();
}

// Leaves the world and player tables alone, so Init and CloseGame empty those themselves.
void ClearGameLists(GameModule& module)
{
    module.rpgLevelNames.clear();
    module.rpgLevelGuids.clear();
    module.nextLevelOrder.clear();
    module.nextLevelPosition = 0;
    module.characterTypes.clear();
    module.characterMasks.clear();
    g_bMenuScene = 0;
    g_bRPGGame = 0;
    module.joinOpen = 0;
    module.dynamicSave = 0;
}

// Despite the name it serves all states: only the editor gets its own phase, the rest share the
// game's.
int32_t EditorDayPhaseFor(int32_t state)
{
    return state == CGame::StateEditor ? EditorDayPhase : GameDayPhase;
}

// Right and bottom edges are exclusive: a world from 0 to 96 holds cells 0 to 95, and cell 96
// belongs to a neighbour that starts there.
bool HoldsPoint(const CW* world, int32_t x, int32_t y)
{
    return world != nullptr && x >= world->m_rect.left && x < world->m_rect.right && y >= world->m_rect.top &&
           y < world->m_rect.bottom;
}

// The remaining world in the highest slot, or null.
CW* HighestWorld(const GameModule& module)
{
    for (int32_t slot = CGame::MaxWorlds - 1; slot >= 0; --slot)
    {
        if (module.worlds[static_cast<size_t>(slot)] != nullptr)
            return module.worlds[static_cast<size_t>(slot)];
    }
    return nullptr;
}

using WorldTeardown = void (*)(CW* world, int32_t flag);

// The walk shared by DestroyWorlds and DestroySceneWorlds.
int32_t DestroyWorldsWith(CW* world, int32_t flag, WorldTeardown teardown, bool releaseCaches)
{
    // Null destroys all worlds, otherwise only the slot holding the given pointer matches. A
    // pointer that is in no slot changes nothing in the table and gives 0.
    GameModule& module = Module();
    CW* previous = module.currentWorld;
    bool destroyedCurrent = false;
    int32_t destroyed = 0;
    for (int32_t slot = 0; slot < CGame::MaxWorlds; ++slot)
    {
        CW*& entry = module.worlds[static_cast<size_t>(slot)];
        if (entry == nullptr || (world != nullptr && entry != world))
            continue;
        CW* going = entry;
        // The teardown runs with the going world as the current one, so code that asks for the
        // current world during it gets the world being taken down.
        module.currentWorld = going;
        teardown(going, flag);
        destroyedCurrent = destroyedCurrent || going == previous;
        // The slot is emptied before the delete, so a table lookup made while the world is being
        // destroyed cannot return it.
        entry = nullptr;
        delete going;
        ++destroyed;
    }
    // Settles the current world that the loop above moved. If the former current world survived,
    // it is put back; if it was the one destroyed, the highest filled slot takes over, so with
    // worlds in slots 0 and 2 left it becomes slot 2.
    if (world == nullptr)
        module.currentWorld = nullptr;
    else if (destroyedCurrent)
        module.currentWorld = HighestWorld(module);
    else
        module.currentWorld = previous;
    if (releaseCaches)
        ReleaseCaches();
    return destroyed > 0 ? 1 : 0;
}

// Players are detached and the objects unlinked while the other holders still know the world;
// DetachWorld then makes those let go of it.
void ShutDownWorld(CW* world, int32_t flag)
{
    world->DetachPlayers();
    world->Unlink();
    DetachWorld(world, flag);
}

// Takes the place of ShutDownWorld for area scenes: only the block entries are unlinked
// beforehand, and the block lists are freed last, once DetachWorld has finished its notifications.
void ShutDownSceneWorld(CW* world, int32_t flag)
{
    world->UnlinkBlockEntries();
    DetachWorld(world, flag);
    world->FreeBlockLists();
}

// Builds the smallest rectangle around all worlds. Worlds at (0, 0, 96, 96) and (96, 0, 192, 128)
// give (0, 0, 192, 128); without worlds the result is a default CInt4.
void RecomputeWorldBounds(GameModule& module)
{
    bool any = false;
    CInt4 bounds;
    for (CW* world : module.worlds)
    {
        if (world == nullptr)
            continue;
        // The first world's rectangle is copied whole. Merging it into the default value instead
        // would let that value stretch the bounds.
        if (!any)
        {
            bounds = world->m_rect;
            any = true;
            continue;
        }
        bounds.left = std::min(bounds.left, world->m_rect.left);
        bounds.top = std::min(bounds.top, world->m_rect.top);
        bounds.right = std::max(bounds.right, world->m_rect.right);
        bounds.bottom = std::max(bounds.bottom, world->m_rect.bottom);
    }
    module.worldBounds = bounds;
}

} // namespace

// The record is built on the first call, so it can be used from any start-up code regardless of
// the order in which source files are initialised.
GameModule& Module()
{
    static GameModule module;
    return module;
}

CProfileAutosave& ProfileAutosave()
{
    static CProfileAutosave values;
    return values;
}

CGameSwitches& GameSwitches()
{
    static CGameSwitches switches;
    return switches;
}

// Binds each console name to the address of a GameSwitches field, which stays valid because that
// object is static. The defaults appear both here and as initialisers in CGameSwitches, so a
// changed default has to be changed in both places.
void RegisterGameConsoleEntries()
{
    CGameSwitches& switches = GameSwitches();
    const struct
    {
        const char* name;
        int32_t* target;
        int32_t initial;
        const char* help;
    } entries[] = {
        {ConsoleNames::GameNetworkSaving, &switches.networkSaving, 1, "Network games can be saved."},
        {ConsoleNames::GameEditorReducedStep, &switches.editorReducedStep, 1,
         "The level editor's tick runs the world's reduced step."},
        {ConsoleNames::GameAutosaveFixedInterval, &switches.autosaveFixedInterval, 1,
         "Autosave every 600 ticks (1200 with the long interval) instead of the profile's interval."},
        {ConsoleNames::GameAutosaveLongInterval, &switches.autosaveLongInterval, 0,
         "The fixed autosave interval is 1200 ticks."},
        {ConsoleNames::GameAutosaveNumbering, &switches.autosaveNumbering, 0,
         "Autosaves take ever new numbers from 090000 instead of their ring of four."},
        {ConsoleNames::GameSaveLimit, &switches.saveLimit, 1, "A new save beyond 50 deletes the oldest one."},
        {ConsoleNames::GameGroupMarks, &switches.groupMarks, 1,
         "Unit groups trust the group number each object carries; off, removal also searches every group's list."},
        {ConsoleNames::GameSpeedMessages, &switches.speedMessages, 1,
         "A change of the game speed by key shows its message on the screen."},
        {ConsoleNames::GameCommandEndsPause, &switches.commandEndsPause, 0,
         "Outside network games every command given ends the player's pause countdown."},
    };
    for (const auto& entry : entries)
    {
        CConsoleVar variable;
        variable.InitInt(entry.name, entry.target)
            .SetRange(0, 1)
            .SetDefault(entry.initial)
            .SetHelp(entry.help)
            .AllowInScripts();
        RegisterConsoleVar(variable);
    }
    RegisterNetTraceConsoleEntries();
    RegisterDatabaseTestCommands();
    RegisterScriptConsoleCommands();
    RegisterAIConsoleCommands();
    RegisterWorldConsoleCommands();
    RegisterMiniMapConsoleVars();
    RegisterTalkReplayCommands();
    RegisterTalkCommands();
}

// The game closes first, so its worlds and players are gone before the scripts are unregistered
// and the unit globals and script classes are released.
CGame::~CGame()
{
    CloseGame();
    ResetCampaignState();
    UnregisterDefaultUnitScripts();
    UnregisterHarvesterScripts();
    UnregisterDefaultPlatoonScript();
    FreeUnitGlobals();
    ReleaseScriptClasses();
}

void CGame::Init()
{
    GameModule& module = Module();
    ResetGameFlowValues();
    ClearGameLists(module);
    // Worlds go while the players and the controller still exist, since DetachWorld calls
    // WorldRemoved on both.
    DestroyWorlds(nullptr, 0);
    RemoveGamePlayers(nullptr);
    delete module.localController;
    module.localController = nullptr;
    module.colourFlags.fill(0);
    module.stepCounter = 0;
    module.frontEndTick = 0;
    module.humanPlayersMask = 0;
    module.wildAnimalPlayer = -1;
    module.campaignKind = -1;
    SetNetTraceGameQuery(&IsNetGame);
    SetRandomTraceHook(&TraceRandomDraw);

    RenderHooks().GraphResetDefaults();
    MiniMapLoadColours(LegendTextureString, SideColoursTextureString);
    InitObjectPassCounters();
    LoadDefaultParamDatabase();
    SetExperienceTable(-1);
    InitUnitGlobals();
    RegisterScriptClasses();
    BindScriptNatives();
    RegisterDefaultUnitScripts();
    RegisterHarvesterScripts();
    RegisterDefaultPlatoonScript();
    CAIPlatoon::SetScriptClassCheck(&IsScriptFileOfObjectClass);
    InterfaceService().LoadKeyBindings();
    BuildCircleTables();
    InterfaceService().ReadKeyboardLayoutNames();
    // The game's random seeds from the low word of the clock.
    SeedGameRandom(static_cast<uint32_t>(platform::MonotonicNanoseconds()) & 0xFFFF);
}

int32_t CGame::CloseGame()
{
    GameModule& module = Module();
    // During a state change g_nGameState still holds the state being left, so the profile is saved
    // on the way out of a game or the editor. A second call from the front end skips it.
    if (g_nGameState < StateFrontEnd)
        InterfaceService().SaveCurrentProfile();
    ClearNetNumTable();
    // The search results hold objects of the worlds that go.
    CActive::ClearFound();
    ShellHooks().ResetLoadingScreen();
    InterfaceService().CloseGameDialogs();
    if (LevelTransfer().blocked != 0)
        ClearLevelTransfer(1);
    MiniMapRelease();
    // The campaign kind and the role-playing flag are still set here, so DetachWorld may already
    // remove players that have no other world. RemoveGamePlayers then takes whoever remains,
    // including the kept slots.
    DestroyWorlds(nullptr, 0);
    RemoveGamePlayers(nullptr);
    delete module.localController;
    module.localController = nullptr;
    EndCampaignScript();
    module.humanPlayersMask = 0;
    module.wildAnimalPlayer = -1;
    module.colourFlags.fill(0);
    module.campaignKind = -1;
    g_nDayLengthPercent = DefaultDayLengthPercent;
    g_nDayPhase = GameDayPhase;
    ClearGameLists(module);
    module.areaScene = 0;
    module.areaSceneEndRequest = 0;
    module.sceneSource = nullptr;
    module.talkOrigin = nullptr;
    module.talkReplayEndRequest = 0;
    LoadDefaultParamDatabase();
    SetExperienceTable(-1);
    return 1;
}

int32_t CGame::GetState()
{
    return g_nGameState;
}

int32_t CGame::GetKind()
{
    return g_nGameKind;
}

// The kind follows the state here. Code that needs them to differ must call WriteKind afterwards,
// because the next WriteState overwrites the kind again.
void CGame::WriteState(int32_t state)
{
    g_nGameState = state;
    g_nGameKind = state;
}

void CGame::WriteKind(int32_t kind)
{
    g_nGameKind = kind;
}

uint32_t CGame::GetGameTick()
{
    return g_nGameTick;
}

void CGame::SetGameTick(uint32_t tick)
{
    g_nGameTick = tick;
}

uint32_t CGame::GetStepCounter()
{
    return Module().stepCounter;
}

uint32_t CGame::GetFrontEndTick()
{
    return Module().frontEndTick;
}

int32_t CGame::GetDayLengthPercent()
{
    return g_nDayLengthPercent;
}

int32_t CGame::GetDayPhase()
{
    return g_nDayPhase;
}

CGamePlayer* CGame::GetPlayer(int32_t number)
{
    if (number < 0 || number >= MaxPlayers)
        return nullptr;
    return Module().players[static_cast<size_t>(number)];
}

// With no such player the stored number is -1, which the range check in GetPlayer turns into null.
CGamePlayer* CGame::GetWildAnimalPlayer()
{
    return GetPlayer(Module().wildAnimalPlayer);
}

// A number outside 0..15 is stored as -1. Whether a player is in the slot is not checked; an empty
// one makes GetWildAnimalPlayer return null.
void CGame::SetWildAnimalPlayer(int32_t number)
{
    Module().wildAnimalPlayer = number >= 0 && number < MaxPlayers ? number : -1;
}

uint16_t CGame::GetHumanPlayersMask()
{
    return Module().humanPlayersMask;
}

// The module keeps ownership: CloseGame deletes the controller, so a pointer kept across a state
// change to the front end dangles.
CLocalPlayer* CGame::GetLocalController()
{
    return Module().localController;
}

CW* CGame::GetWorld(int32_t slot)
{
    if (slot < 0 || slot >= MaxWorlds)
        return nullptr;
    return Module().worlds[static_cast<size_t>(slot)];
}

// Does not check that the world is in the table; StartAreaSceneAt likewise makes its scene current
// before it has a slot.
void CGame::SetCurrentWorld(CW* world)
{
    Module().currentWorld = world;
}

int32_t CGame::FindWorldSlot(const CW* world)
{
    // Empty slots hold null, so without this test a null argument would match the first empty slot
    // instead of giving -1.
    if (world == nullptr)
        return -1;
    const GameModule& module = Module();
    for (int32_t slot = 0; slot < MaxWorlds; ++slot)
    {
        if (module.worlds[static_cast<size_t>(slot)] == world)
            return slot;
    }
    return -1;
}

const CInt4& CGame::GetWorldBounds()
{
    return Module().worldBounds;
}

bool CGame::AwaitsFirstWorldTick()
{
    const CW* world = Module().currentWorld;
    return world != nullptr && world->m_tickCount == 0;
}

int32_t CGame::GetCampaignKind()
{
    return Module().campaignKind;
}

void CGame::SetCampaignKind(int32_t kind)
{
    Module().campaignKind = kind;
}

int32_t CGame::IsCampaignSource11()
{
    return Module().campaignKind == 11 ? 1 : 0;
}

int32_t CGame::IsCampaignSource12()
{
    return Module().campaignKind == 12 ? 1 : 0;
}

int32_t CGame::GetExperienceTableId()
{
    return Module().experienceTableId;
}

bool CGame::IsAreaSceneRunning()
{
    return Module().areaScene != 0;
}

bool IsBenchmarkCampaignNamed()
{
    return !Module().benchmarkCampaign.IsEmpty();
}

void ResetSettings()
{
    ShellHooks().ResetSettings();
}

int32_t CGame::StartAreaScene(CW* world, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    GameModule& module = Module();
    // StartAreaSceneAt repeats these tests because it can be called directly; here they spare the
    // area search when no scene could start anyway.
    if (world == nullptr || module.areaScene != 0 || module.worlds[SceneSlot] != nullptr)
        return 0;
    CInt4 sceneRect;
    CStr sceneName;
    if (world->FindSceneArea(x1, y1, x2, y2, sceneRect, sceneName) == 0)
        return 0;
    return StartAreaSceneAt(world, sceneRect, sceneName);
}

int32_t CGame::StartAreaSceneAt(CW* world, const CInt4& sceneRect, const CStr& sceneName)
{
    GameModule& module = Module();
    if (world == nullptr || module.areaScene != 0 || module.worlds[SceneSlot] != nullptr)
        return 0;
    SoundService().MusicFadeOut();
    // The source world's cells are recorded before the scene world exists, thus before anything in
    // the scene can run.
    world->SnapshotSceneArea(sceneRect);
    module.sceneSource = world;
    module.areaScene = 1;

    auto* scene = new CW;
    module.currentWorld = scene;
    scene->SetSceneRectangle(sceneRect, sceneName);
    // AddWorld refuses a rectangle that is off the grid. The scene is then in no slot and still
    // belongs to this method, so it is deleted here and the current world and scene values go
    // back. After success the table owns it.
    if (AddWorld(scene, SceneSlot) == 0)
    {
        delete scene;
        module.currentWorld = world;
        module.sceneSource = nullptr;
        module.areaScene = 0;
        return 0;
    }
    scene->CopySceneArea(scene, nullptr, world, 1);
    // The shift binds tighter than the or, so slot 3 adds bit 8 to the mask: 1 becomes 9 and the
    // source world's bit stays as it was.
    SetActiveWorldsMask(GetActiveWorldsMask() | 1u << SceneSlot);
    InterfaceService().SwitchToWorld(scene, 0);
    // The camera goes to the scene's corner until snapshots carry their camera point.
    CCameraView camera;
    camera.world = SceneSlot;
    camera.x = static_cast<float>(sceneRect.left);
    camera.y = static_cast<float>(sceneRect.top);
    RenderHooks().SetCameraView(-1, camera, 1);
    if (IsGamePaused() != 0)
        ShellHooks().PauseGame(0);
    if (IsNetGame() == 0 || g_bMenuScene != 0)
        ShellHooks().RequestTickResync();
    return 1;
}

int32_t ResetGameFlow()
{
    CGame::WriteState(CGame::StateStartUp);
    g_bFullPassRequest = 0;
    g_bMiniMapFullRedraw = 0;
    return 1;
}

// Leaves g_nGameState untouched throughout, which CloseGame depends on. Entering a game or the
// editor does not close what is running; only the front end and start-up do.
int32_t ApplyGameState(int32_t newState)
{
    GameModule& module = Module();
    if (newState == CGame::StateFrontEnd || newState == CGame::StateStartUp)
        CGame::CloseGame();
    // SetDayTime starts from this zero, so a new game does not begin at tick 0. For a phase p
    // above 0 the tick becomes p/256 of a day: with a day of 2560 ticks, phase 64 gives tick 640.
    g_nGameTick = 0;
    SetDayTime(EditorDayPhaseFor(newState));
    module.stepCounter = 0;
    InterfaceService().ResetInterface(newState, 1, 0);
    if (newState <= CGame::StateNetwork)
        InterfaceService().ResetRPGCharacterUploadTimer();
    RenderHooks().SetGameState(newState);
    InterfaceService().ClearDialogState();
    ShellHooks().SetRunEvent();
    if (newState == CGame::StateFrontEnd)
        ReleaseCaches();
    ShellHooks().SetCatchUpDivisor(newState == CGame::StateNetwork ? 1 : 5);
    return ShellHooks().RunGameThread(newState <= CGame::StateEditor ? 1 : 0);
}

// Asking for the current state skips the whole switch, including CloseGame. A caller that needs
// the game closed in that case has to call CloseGame itself, as EnterEmptyGame does.
void SetGameState(int32_t newState)
{
    const int32_t previous = g_nGameState;
    if (newState != previous)
    {
        // Must come before WriteState: CloseGame looks at the old state to decide whether to save
        // the profile, and would skip it if the front end were already written.
        ApplyGameState(newState);
        CGame::WriteState(newState);
        InterfaceService().FrontEndOnStateChange(newState);
    }
    CStr campaign;
    // Tests the state held on entry, since the current one may have changed by now. The shell is
    // not asked for a campaign on later switches.
    if (previous == CGame::StateStartUp && ShellHooks().TakeBenchmarkCampaign(campaign))
    {
        InterfaceService().OnBenchmarkStart();
        Module().benchmarkCampaign = campaign;
        ResetSettings();
        CGame::StartCampaign(campaign, 0, 0);
    }
}

// Finds the next tick with the wanted phase without moving the tick back. With a day of 1000
// ticks, tick 2300 is at position 300 * 256 / 1000 = 76. Phase 128 is still ahead and gives 2000 +
// 500 = 2500; phase 64 has passed and gives 3000 + 250 = 3250. A phase equal to the position also
// goes to the next day.
void SetDayTime(int32_t phase)
{
    g_nDayPhase = phase;
    // Widened to 64 bits because the multiplications by 256 and by the day number could overflow
    // 32 bits.
    const uint64_t tick = g_nGameTick;
    uint64_t newTick = 0;
    if (g_nDayLengthPercent > 0)
    {
        const uint64_t length = GetDayLength();
        const uint64_t position = (tick % length) * 256 / length;
        const uint64_t day = tick / length + (position < static_cast<uint64_t>(phase) ? 0 : 1);
        newTick = length * day + static_cast<uint64_t>(phase) * length / 256;
    }
    else
    {
        // With a length percentage of 0 the division by the day length is avoided and days count
        // as 256 ticks. It goes to the following block even if the phase lies ahead in this one:
        // tick 300 with phase 40 gives 256 * 2 + 40 = 552.
        newTick = 256 * (tick / 256 + 1) + static_cast<uint64_t>(phase);
    }
    g_nGameTick = static_cast<uint32_t>(newTick);
    ShellHooks().ReapplyGameRate();
}

// Negative values become 0, which selects the fixed 256-tick branch of SetDayTime. The tick itself
// is not moved; the stored value is returned.
int32_t SetDayLengthPercent(int32_t percent)
{
    g_nDayLengthPercent = percent < 0 ? 0 : percent;
    return g_nDayLengthPercent;
}

void SetExperienceTable(int32_t typeId)
{
    Module().experienceTableId = typeId;
    LoadExperienceTable(typeId);
}

void RequestFullMiniMapRedraw()
{
    g_bMiniMapFullRedraw = 1;
}

// Raises the full-pass request, whatever the name suggests; ResetGameFlow clears it.
void SetDeferredFlag()
{
    g_bFullPassRequest = 1;
}

// Only leaves a request. The scene and its world stay as they are until the request is acted on,
// and CloseGame drops it.
void RequestAreaSceneEnd()
{
    Module().areaSceneEndRequest = 1;
}

// On 0 the caller still owns the world and has to delete it; on 1 the table owns it. The level
// transfer and the minimap redraw are dealt with ahead of the checks, so they happen for a refused
// world too.
int32_t AddWorld(CW* world, int32_t slot)
{
    GameModule& module = Module();
    if (g_bMenuScene == 0)
        ClearLevelTransfer(1);
    g_bMiniMapFullRedraw = 1;
    if (world == nullptr || slot < 0 || slot >= CGame::MaxWorlds || module.worlds[static_cast<size_t>(slot)] != nullptr)
        return 0;
    const CInt4& rect = world->m_rect;
    // GridSize itself is allowed because right and bottom edges are exclusive. With the 16-cell
    // step an edge at 96 passes and one at 100 fails.
    const auto onGrid = [](int32_t edge)
    {
        return edge >= 0 && edge <= CW::GridSize && edge % CW::SizeStep == 0;
    };
    if (!onGrid(rect.left) || !onGrid(rect.top) || !onGrid(rect.right) || !onGrid(rect.bottom))
        return 0;
    module.worlds[static_cast<size_t>(slot)] = world;
    RecomputeWorldBounds(module);
    module.currentWorld = world;
    for (CGamePlayer* player : module.players)
    {
        if (player != nullptr)
            player->WorldAdded(world, slot);
    }
    if (module.localController != nullptr)
        module.localController->WorldAdded(world);
    RenderHooks().ResetEffects();
    InterfaceService().AddWorld(world);
    // The minimap takes a new world only if it shows none, so an area scene does not displace the
    // world already on it.
    if (MiniMapGetWorld() == nullptr)
        MiniMapSetWorld(world);
    RenderHooks().LoadColourVariantTextures();
    world->BindPlayers();
    return 1;
}

int32_t DestroyWorlds(CW* world, int32_t flag)
{
    return DestroyWorldsWith(world, flag, &ShutDownWorld, true);
}

// Keeps the mesh, sound and terrain caches, as the source world normally plays on. The walk does
// not look at slot numbers, so null would take down ordinary worlds as well, with the scene's
// teardown.
int32_t DestroySceneWorlds(CW* world, int32_t flag)
{
    return DestroyWorldsWith(world, flag, &ShutDownSceneWorld, false);
}

// Needs a world that is still alive, because the holders called here may read it while letting go.
// It neither deletes the world nor clears its slot; DestroyWorldsWith does that afterwards.
void DetachWorld(CW* world, int32_t flag)
{
    GameModule& module = Module();
    for (CW* other : module.worlds)
    {
        if (other != nullptr && other != world)
            other->NotifyWorldRemoved(world);
    }
    if (MiniMapGetWorld() == world)
        MiniMapForgetWorld(world);
    InterfaceService().ForgetWorld(world);
    RenderHooks().ForgetWorld(world);
    SoundService().StopAllSounds();
    if (module.localController != nullptr)
        module.localController->WorldRemoved(world, flag);
    for (CGamePlayer* player : module.players)
    {
        if (player != nullptr)
            player->WorldRemoved(world, flag);
    }
    // In these games a player leaves with its last world. One that has a player only in the going
    // world is removed, one that also has a player in another world stays; slots 13 and 14 and
    // players with m_keep set are exempt.
    if (module.campaignKind == 11 || module.campaignKind == 12 || g_bRPGGame != 0)
    {
        for (int32_t number = 0; number < CGame::MaxPlayers; ++number)
        {
            // The slot is read afresh on each pass because RemoveGamePlayers deletes the player
            // and empties its entry.
            CGamePlayer* player = module.players[static_cast<size_t>(number)];
            if (player == nullptr || number == CGame::KeptSlotA || number == CGame::KeptSlotB || player->m_keep != 0)
                continue;
            if (!player->HasPlayerOutside(world))
                RemoveGamePlayers(player);
        }
    }
}

// Stops at the first world that fails. If slot 0 succeeds and slot 1 fails, the result is still 1,
// and slots 2 and 3 are not recomputed. The current world is switched for each call and restored
// at the end.
int32_t RecomputeWorlds(CW* world, uint32_t flags, uint32_t extra)
{
    GameModule& module = Module();
    CW* previous = module.currentWorld;
    int32_t result = 0;
    for (CW* entry : module.worlds)
    {
        if (entry == nullptr || (world != nullptr && entry != world))
            continue;
        module.currentWorld = entry;
        if (entry->RecomputeCellData(flags, 0, extra) == 0)
            break;
        result = 1;
    }
    module.currentWorld = previous;
    return result;
}

CW* GetWorldAt(int32_t x, int32_t y)
{
    const GameModule& module = Module();
    // A scene covers the same cells as part of its source world, so both hold the point. Searching
    // from slot 3 down lets the scene win; the upward search would find the source first.
    if (module.areaScene != 0)
    {
        for (int32_t slot = CGame::MaxWorlds - 1; slot >= 0; --slot)
        {
            if (HoldsPoint(module.worlds[static_cast<size_t>(slot)], x, y))
                return module.worlds[static_cast<size_t>(slot)];
        }
        return nullptr;
    }
    for (CW* world : module.worlds)
    {
        if (HoldsPoint(world, x, y))
            return world;
    }
    return nullptr;
}

CW* GetViewedWorld(int32_t view)
{
    if (view < -1 || view >= CRenderHooks::ViewCount)
        return nullptr;
    if (view == -1)
    {
        // The renderer's current view may itself be out of range, so it is checked again before
        // use.
        view = RenderHooks().GetCurrentView();
        if (view < 0 || view >= CRenderHooks::ViewCount)
            return nullptr;
    }
    CCameraView camera;
    if (!RenderHooks().GetCameraView(view, camera))
        return nullptr;
    return CGame::GetWorld(camera.world);
}

CW* NewEditorWorld(int32_t width, int32_t height)
{
    // Slot 0 has to be empty, since AddWorld refuses a slot that is taken.
    DestroyWorlds(nullptr, 0);
    auto* world = new CW;
    if (world->CreateEmpty(width, height, 0, 0) == 0)
    {
        delete world;
        SetGameState(CGame::StateFrontEnd);
        return nullptr;
    }
    AddWorld(world, 0);
    RecomputeWorlds(world, 1, EditorRecomputeExtra);
    return world;
}

CGamePlayer* CreateGamePlayer(int32_t number, int32_t sideColour, int32_t race, int32_t kind, int32_t input,
                              int32_t keep, const char16_t* name)
{
    auto* player = new CGamePlayer;
    const int32_t control = kind == ComputerKind ? CGamePlayer::ControlComputer : CGamePlayer::ControlHuman;
    // The number reaches Init only as this bit: player 3 gets 8. Numbers outside 0..31 give 0, as
    // shifting by them would be undefined.
    const uint32_t iff = number >= 0 && number < 32 ? 1u << number : 0;
    if (player->Init(iff, sideColour, race, control, input, keep, name) == 0)
    {
        delete player;
        return nullptr;
    }
    AddGamePlayer(player);
    return player;
}

// The table takes ownership, and RemoveGamePlayers later deletes the player. Returns 0, with
// nothing entered, for null or a number outside 0..15.
int32_t AddGamePlayer(CGamePlayer* player)
{
    GameModule& module = Module();
    if (player == nullptr || player->m_number < 0 || player->m_number >= CGame::MaxPlayers)
        return 0;
    CGamePlayer*& slot = module.players[static_cast<size_t>(player->m_number)];
    // A different player in the slot is shut down and deleted first. Entering the same player
    // again must not do that, or the pointer stored next would be dead.
    if (slot != nullptr && slot != player)
        RemoveGamePlayers(slot);
    slot = player;
    // The editor's players are left out of the mask, so it stays a list of people in a running
    // game.
    if (player->m_control == HumanKind && g_nGameState != CGame::StateEditor)
        module.humanPlayersMask = static_cast<uint16_t>(module.humanPlayersMask | player->m_iff);
    if (IsWildAnimalSide(player))
        module.wildAnimalPlayer = player->m_number;
    UpdateColoursInUse(0);
    RenderHooks().AddPlayer(player);
    for (CW* world : module.worlds)
    {
        if (world != nullptr)
            world->AddPlayer(player);
    }
    if (MiniMapGetPlayer() == nullptr)
        MiniMapSetPlayer(player);
    if (g_nGameState == CGame::StateEditor)
        RenderHooks().LoadColourVariantTextures();
    return 1;
}

// Both conditions count: a human in that slot is an ordinary player, and so is a computer player
// in another slot.
bool IsWildAnimalSide(const CGamePlayer* player)
{
    return player != nullptr && player->m_number == WildAnimalSlot &&
           player->m_control == CGamePlayer::ControlComputer;
}

int32_t RemoveGamePlayers(CGamePlayer* player)
{
    GameModule& module = Module();
    // Detaches the player from the mask, minimap, controller and worlds while it is still alive,
    // then shuts it down and deletes it. Moving the delete up would leave those holders calling
    // into freed memory.
    const auto removeAt = [&module](size_t number)
    {
        CGamePlayer* going = module.players[number];
        if (going->m_control == HumanKind)
            module.humanPlayersMask = static_cast<uint16_t>(module.humanPlayersMask & ~going->m_iff);
        if (module.wildAnimalPlayer == static_cast<int32_t>(number))
            module.wildAnimalPlayer = -1;
        if (MiniMapGetPlayer() == going)
            MiniMapResetPlayer();
        if (module.localController != nullptr && module.localController->GetGamePlayer() == going)
            module.localController->SetPlayer(nullptr, -1);
        for (CW* world : module.worlds)
        {
            if (world != nullptr)
                world->RemovePlayer(going);
        }
        going->Shutdown();
        delete going;
        module.players[number] = nullptr;
    };
    if (player != nullptr)
    {
        // Rejects a player that was not entered or has been replaced in its slot. The test reads
        // m_number, so the pointer must still be valid.
        if (player->m_number < 0 || player->m_number >= CGame::MaxPlayers ||
            module.players[static_cast<size_t>(player->m_number)] != player)
            return 0;
        removeAt(static_cast<size_t>(player->m_number));
    }
    else
    {
        for (size_t number = 0; number < module.players.size(); ++number)
        {
            if (module.players[number] != nullptr)
                removeAt(number);
        }
        // The loop clears bits only for players whose m_control is human at that moment. This also
        // drops a bit left by one whose control changed after it was entered.
        module.humanPlayersMask = 0;
    }
    UpdateColoursInUse(0);
    return 1;
}

// Rebuilds the flags from the whole table instead of clearing single ones, because players can
// share a flag: positions 2 and 10 both set flag 2, which must survive when one of them leaves.
void UpdateColoursInUse(int32_t all)
{
    GameModule& module = Module();
    module.colourFlags.fill(all != 0 ? 1 : 0);
    if (all != 0)
        return;
    for (const CGamePlayer* player : module.players)
    {
        if (player == nullptr || player->m_position < 0 || player->m_position >= CGame::MaxPlayers)
            continue;
        module.colourFlags[static_cast<size_t>(player->m_position)] = 1;
        // Positions 8 to 15 also mark the one eight lower, so position 10 sets flags 10 and 2,
        // while position 2 sets only its own.
        if (player->m_position >= 8)
            module.colourFlags[static_cast<size_t>(player->m_position - 8)] = 1;
    }
}

int32_t IsColourInUse(int32_t colour)
{
    // Comes before the range test, so in the editor even a colour outside 0..15 counts as in use.
    if (g_nGameState == CGame::StateEditor)
        return 1;
    if (colour < 0 || colour >= CGame::MaxPlayers)
        return 0;
    return Module().colourFlags[static_cast<size_t>(colour)];
}

// The module stores the controller only if it has none. A further one goes to the interface and
// the caller, and CloseGame does not delete it.
CLocalPlayer* CreateLocalController(CGamePlayer* gamePlayer, int32_t worldIndex)
{
    GameModule& module = Module();
    auto* controller = new CLocalPlayer;
    if (module.localController == nullptr)
        module.localController = controller;
    // Without a game player the controller gets null and -1, the same pair RemoveGamePlayers gives
    // it when its player goes.
    controller->SetPlayer(gamePlayer != nullptr ? gamePlayer->GetPlayer(worldIndex) : nullptr,
                          gamePlayer != nullptr ? gamePlayer->m_number : -1);
    controller->Start();
    InterfaceService().SetController(controller);
    MiniMapSetPlayer(gamePlayer);
    return controller;
}

void SwitchLocalPlayer(int32_t playerIndex)
{
    GameModule& module = Module();
    CLocalPlayer* controller = module.localController;
    CGamePlayer* target = CGame::GetPlayer(playerIndex);
    // The target needs a player in world 0, since its overview cells are refreshed through that
    // one before the takeover.
    if (controller == nullptr || target == nullptr || target->GetPlayer(0) == nullptr)
        return;
    // The old side gives up its input mark before the takeover, while the controller can still
    // name it.
    if (CGamePlayer* current = controller->GetGamePlayer(); current != nullptr && controller->GetPlayer() != nullptr)
        current->m_input = 0;
    target->GetPlayer(0)->RefreshOverviewCells();
    controller->TakeOverPlayer(playerIndex);
    // Asks the controller again instead of using the target, so the mark goes to whichever side it
    // really holds; if the takeover changed nothing, the old side gets its mark back.
    if (CGamePlayer* now = controller->GetGamePlayer())
        now->m_input = 1;
}

int32_t EnterEmptyGame()
{
    SetGameState(CGame::StateFrontEnd);
    // SetGameState does nothing when the front end is already the current state, so this call
    // makes sure the worlds and players are gone in that case too.
    CGame::CloseGame();
    ResetDebugSwitches();
    SetGameState(CGame::StateSingle);
    return 1;
}
