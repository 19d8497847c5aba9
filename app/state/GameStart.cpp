// Starting games from a set-up record and starting the level editor.

#include "app/state/CGame.h"

#include "app/state/CGameSetupInfo.h"
#include "app/state/PendingSlots.h"
#include "app/state/DebugSwitches.h"
#include "app/state/SharedSearchResults.h"
#include "app/state/GameModule.h"
#include "app/state/LevelTransfer.h"
#include "app/state/StatisticsWindowSettings.h"
#include "app/state/ShellHooks.h"
#include "core/CSWDFileSystem.h"
#include "core/GameRandom.h"
#include "core/ResourcePath.h"
#include "core/TraceLog.h"
#include "editor/services/CEditorService.h"
#include "graphics/services/CMeshService.h"
#include "graphics/services/CRenderHooks.h"
#include "objects/CParamDatabase.h"
#include "objects/units/RouteRations.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptInstance.h"
#include "sound/services/CSoundService.h"
#include "ui/services/CInterfaceService.h"
#include "world/CTerrainData.h"
#include "world/CW.h"
#include "world/LevelFiles.h"

#include <algorithm>

namespace
{

constexpr int32_t TagSlotSkip = 680;
constexpr int32_t TagRaceSkip = 682;
constexpr int32_t TagPosition = 694;
constexpr int32_t GameRate = 30;
constexpr int32_t EditorMapSize = 96;
constexpr uint32_t EditorRecomputeFlags = 1;
constexpr uint32_t EditorRecomputeExtra = 0x1000000;
constexpr uint32_t SupplementaryDatabase = 1u << 16;
constexpr int32_t ArtefactDivisor = 4;
constexpr int32_t LoadFlagCommand8 = 0x10;
constexpr int32_t LoadFlagCommand9 = 0x20;


// StartRPGGame appends to the level lists, so without this clearing the levels of an earlier
// campaign would stay in front of the new ones.
void ClearRPGLists(GameModule& module)
{
    module.rpgLevelGuids.clear();
    module.rpgLevelNames.clear();
    module.nextLevelOrder.clear();
    module.nextLevelPosition = 0;
}

// The parameter databases of a set-up: its list with a main database in it (the default one put in front when the
// list has none); the default database alone for an empty list.
void ChooseParamDatabases(const std::vector<CGuid>& files)
{
    if (files.empty())
    {
        LoadDefaultParamDatabase();
        return;
    }
    bool hasMain = false;
    for (const CGuid& file : files)
    {
        CStr name;
        CWStr description;
        uint32_t typeWord = 0;
        // A file counts as a main database only when its info can be read and bit 16 of its type
        // word is clear. An unreadable file therefore does not stop the default database from
        // being added.
        if (GetParFileInfo(file, name, description, typeWord) != 0 && (typeWord & SupplementaryDatabase) == 0)
        {
            hasMain = true;
            break;
        }
    }
    CRecord16Array list;
    // Two supplementary files make a list of three: the default database at index 0, then the two
    // in their given order.
    list.SetSize(static_cast<int32_t>(files.size()) + (hasMain ? 0 : 1), -1, 1);
    int32_t next = 0;
    if (!hasMain)
        list[next++] = GetDefaultParFileId();
    for (const CGuid& file : files)
        list[next++] = file;
    LoadParamDatabase(list);
}

// What every start does first (the caller has set the game kind's rules).
void ResetForNewGame(const CGameSetupInfo& setup, int32_t rpg)
{
    GameModule& module = Module();
    module.loadCount = 1;
    ShellHooks().ResetLoadingScreen();
    g_nSaveVersion = 0;
    module.areaScene = 0;
    module.areaSceneEndRequest = 0;
    ShellHooks().ShowLoadingScreen(CWStr(), 0, 1, 0);
    // Start-up counts as a running game here too, since only the front end skips the teardown. The
    // day values are set again below because that skipped path has not reset them.
    if (g_nGameState != CGame::StateFrontEnd)
        LeaveRunningGame();
    g_nDayLengthPercent = DefaultDayLengthPercent;
    g_nDayPhase = GameDayPhase;
    g_bMenuScene = 0;
    module.joinOpen = 0;
    module.dynamicSave = 0;
    g_bRPGGame = rpg;
    const bool network = (setup.startFlags & CGameSetupInfo::FlagNetwork) != 0;
    // The kind is written before the mission loads, the state only afterwards in
    // EnterStartedState, so the two words can differ during the load.
    CGame::WriteKind(network ? CGame::StateNetwork : CGame::StateSingle);
    ClearRPGLists(module);
    module.campaignKind = -1;
    if (network)
        ForgetTerrain();
    ResetDebugSwitches();
    EditorService().ReleaseEditorObjects();
    module.colourFlags.fill(0);
    module.characterTypes.clear();
    module.characterMasks.clear();
    // This has to come before any side is made: the callers take the race of extra sides from the
    // race table through FirstDefinedRace.
    ChooseParamDatabases(setup.parameterFiles);
    SetExperienceTable(-1);
    g_nArtefactRespawnDivisor = ArtefactDivisor;
    ClearLevelTransfer(1);
    ResetStatisticsWindowSettings();
    ResetRouteRations();
    ClearSharedSearchResults();
}

// The last step of a start: the game thread runs the new state.
void EnterStartedState(int32_t target)
{
    // The interface is told last, when the new state has been applied and written.
    ApplyGameState(target);
    CGame::WriteState(target);
    InterfaceService().FrontEndOnStateChange(target);
}

// Makes the side of one slot, with the slot's bit as its mask (slot 3 gives 8). A side whose Init
// fails is deleted and null returned; StartGame ignores that, so the game starts without the side.
// After AddGamePlayer the callers use the pointer but do not delete it.
CGamePlayer* AddSetupPlayer(int32_t slot, int32_t position, int32_t race, int32_t control, int32_t local,
                            const char16_t* name)
{
    auto* player = new CGamePlayer;
    if (player->Init(1u << slot, position, race, control, local, 0, name) == 0)
    {
        delete player;
        return nullptr;
    }
    AddGamePlayer(player);
    return player;
}

// Translates the two start flags into the level load's own bits; both together give 0x30.
uint32_t LoadFlagsOf(const CGameSetupInfo& setup)
{
    uint32_t flags = 0;
    if ((setup.startFlags & CGameSetupInfo::FlagCommand8) != 0)
        flags |= LoadFlagCommand8;
    if ((setup.startFlags & CGameSetupInfo::FlagCommand9) != 0)
        flags |= LoadFlagCommand9;
    return flags;
}

// The slots' scripts go to their computer controls and this machine's humans get their controllers. A started game
// owns every slot script of its record: one that no side takes is destroyed here.
void AttachSlots(const CGameSetupInfo& setup)
{
    for (int32_t slot = 0; slot < CGameSetupInfo::Slots; ++slot)
    {
        CGamePlayer* player = CGame::GetPlayer(slot);
        CScriptInstance* script = setup.slotScripts[slot];
        // AttachSlotScript is asked only for an open slot that has a player, and a true result
        // means the side now owns the script. The record is const and keeps its pointers, so
        // nobody may use or destroy them through it after this loop.
        const bool taken = player != nullptr && !CGameSetupInfo::IsClosed(setup.slots[slot]) &&
                           player->AttachSlotScript(script);
        if (!taken && script != nullptr)
        {
            TraceLog("Game start: no side takes the script of slot %d\n", slot);
            CScriptInstance::Destroy(script);
        }
    }
    // A second pass, so that every slot script is settled before the first controller is made.
    for (int32_t slot = 0; slot < CGameSetupInfo::Slots; ++slot)
    {
        CGamePlayer* player = CGame::GetPlayer(slot);
        if (player != nullptr && !CGameSetupInfo::IsClosed(setup.slots[slot]) &&
            (setup.slots[slot] & CGameSetupInfo::LocalHuman) != 0)
            CreateLocalController(player, 0);
    }
}

// The mission loads into world slot 0, the slots get their scripts and controllers, and the game runs; the restart
// save follows outside network games. 0 when the mission does not load.
int32_t LoadAndEnter(const CGameSetupInfo& setup)
{
    // This is the only failing exit, and it comes before AttachSlots. The slot scripts then still
    // belong to the caller, which is what lets StartMissionAsSide destroy them after a 0.
    if (CGame::LoadLevel(setup.mission, setup.gameTypeScript, LoadFlagsOf(setup), 0, 0) == 0)
        return 0;
    AttachSlots(setup);
    ShellHooks().SetGameRate(GameRate);
    const bool network = (setup.startFlags & CGameSetupInfo::FlagNetwork) != 0;
    EnterStartedState(network ? CGame::StateNetwork : CGame::StateSingle);
    if (!network)
        CGame::SaveRestart(nullptr);
    return 1;
}

// Any kind other than computer is treated as human.
int32_t ControlOf(uint32_t slot)
{
    return CGameSetupInfo::Kind(slot) == CGameSetupInfo::KindComputer ? CGamePlayer::ControlComputer
                                                                       : CGamePlayer::ControlHuman;
}

} // namespace

// Closes the running game and brings the shell back to the front end. The game is closed before
// its meshes, sounds and textures are released, and the state word is written last, once the
// interface has been reset and RunGameThread(0) called. A start that follows relies on the
// counters and day values set here.
void LeaveRunningGame()
{
    CGame::CloseGame();
    MeshService().ReleasePreloaded();
    SoundService().WavePacksRelease();
    RenderHooks().TerrainReleaseTextures();
    RenderHooks().ReleaseCachedTextures();
    g_nGameTick = 0;
    Module().stepCounter = 0;
    g_nDayLengthPercent = DefaultDayLengthPercent;
    g_nDayPhase = GameDayPhase;
    InterfaceService().ResetInterface(CGame::StateFrontEnd, 0, 1);
    RenderHooks().SetGameState(CGame::StateFrontEnd);
    InterfaceService().ClearDialogState();
    ShellHooks().RunGameThread(0);
    ShellHooks().SetCatchUpDivisor(5);
    CGame::WriteState(CGame::StateFrontEnd);
}

// Without the random flag each slot gets its own number. With it, the open slots share out the
// numbers 0 to (open slots - 1) without repeats: open slots 0, 2 and 5 receive 0, 1 and 2 in some
// order. Closed slots keep their own number, which StartGame does not read.
void DrawStartPositions(const CGameSetupInfo& setup, int32_t positions[16])
{
    for (int32_t slot = 0; slot < CGameSetupInfo::Slots; ++slot)
        positions[slot] = slot;
    if ((setup.startFlags & CGameSetupInfo::FlagRandomPositions) == 0)
        return;
    std::vector<int32_t> open;
    for (int32_t slot = 0; slot < CGameSetupInfo::Slots; ++slot)
    {
        if (CGameSetupInfo::IsClosed(setup.slots[slot]))
            continue;
        // The results are dropped, but the draws advance the generator. An open slot 5 with race 2
        // makes two draws here and two below. Their number and order decide the positions that a
        // given seed produces, so they must not be optimized away.
        for (int32_t i = 0; i < slot / 2; ++i)
            GameRand1(TagSlotSkip);
        for (int32_t i = 0; i < CGameSetupInfo::Race(setup.slots[slot]); ++i)
            GameRand1(TagRaceSkip);
        open.push_back(slot);
    }
    std::vector<int32_t> pool(open.size());
    for (size_t i = 0; i < pool.size(); ++i)
        pool[i] = static_cast<int32_t>(i);
    for (int32_t slot : open)
    {
        const int32_t r = GameRand1(TagPosition);
        // The pool starts with one number per open slot and loses one per turn, so it is never
        // empty here. From {0, 1, 2} a draw of 7 takes index 1, position 1, and leaves {0, 2};
        // another 7 takes index 1 again, now position 2.
        const size_t m = static_cast<size_t>(r) % pool.size();
        positions[slot] = pool[m];
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(m));
    }
}

// Gives the lowest race index with an entry, so a table that starts with two unset entries yields
// 2. The answer depends on the parameter databases loaded at the time of the call.
int32_t FirstDefinedRace()
{
    const auto& races = CParamDatabase::Instance().GetRaceTable();
    for (int32_t race = 0; race < races.GetSize(); ++race)
    {
        if (races[race] != nullptr)
            return race;
    }
    // A table whose entries are all unset names no race: race 0 stands in.
    return 0;
}

// Builds two parallel lists, the character types in ascending order without repeats and, at the
// same index, the combined masks of the players who use each. Masks 1, 2 and 4 with types 7, 3 and
// 7 give types {3, 7} and masks {2, 5}. Empty slots and type -1 are left out.
void BuildCharacterTypeList()
{
    GameModule& module = Module();
    module.characterTypes.clear();
    module.characterMasks.clear();
    for (const CGamePlayer* player : module.players)
    {
        if (player == nullptr || player->m_rpgData.m_typeId == -1)
            continue;
        const auto at = std::lower_bound(module.characterTypes.begin(), module.characterTypes.end(),
                                         player->m_rpgData.m_typeId);
        // Taken as a number now because the insertion below invalidates the iterator, while the
        // mask list still needs the same place.
        const auto index = at - module.characterTypes.begin();
        if (at != module.characterTypes.end() && *at == player->m_rpgData.m_typeId)
        {
            module.characterMasks[static_cast<size_t>(index)] |= player->m_iff;
            continue;
        }
        module.characterTypes.insert(at, player->m_rpgData.m_typeId);
        module.characterMasks.insert(module.characterMasks.begin() + index, player->m_iff);
    }
}

void PreloadCharacterMeshes()
{
    GameModule& module = Module();
    const auto kept = module.colourFlags;
    // All flags are on while the meshes load and are then restored from the copy; leaving the
    // function in between would keep them on.
    module.colourFlags.fill(1);
    for (int32_t type : module.characterTypes)
    {
        if (type != -1)
            MeshService().PreloadCharacterMesh(type);
    }
    module.colourFlags = kept;
}

// The player is ignored: the same update runs whichever player is passed.
void UpdateColoursInUseForPlayer(CGamePlayer*)
{
    UpdateColoursInUse(0);
}

// Starts an ordinary game. The reset comes first because it loads the databases that the sides
// need; the positions are drawn and the mission's description read next, and all sides exist
// before LoadAndEnter loads the mission.
int32_t CGame::StartGame(const CGameSetupInfo& setup)
{
    ResetForNewGame(setup, 0);
    int32_t positions[CGameSetupInfo::Slots];
    DrawStartPositions(setup, positions);
    CLevelDesc desc;
    ReadLevelInfo(setup.mission, desc, 0);
    for (int32_t slot = 0; slot < CGameSetupInfo::Slots; ++slot)
    {
        const uint32_t word = setup.slots[slot];
        if (!CGameSetupInfo::IsClosed(word))
        {
            AddSetupPlayer(slot, positions[slot], CGameSetupInfo::Race(word), ControlOf(word),
                           (word & CGameSetupInfo::LocalHuman) != 0 ? 1 : 0, setup.names[slot].c_str());
            continue;
        }
        // Closed slots 8 to 12 get a computer side only when the mission sets a start for them and
        // the start flag asks for it. A closed slot 6 stays empty even if the mission has a start
        // there.
        const bool levelSlot = slot >= 8 && slot <= 12 &&
                               (desc.m_aPlayers[slot].dwFlags & CLevelInfo::PlayerStartSet) != 0 &&
                               (setup.startFlags & CGameSetupInfo::FlagCommand10) != 0;
        // The two kept slots get a computer side in every game started here, unless the set-up
        // already fills them.
        if (slot == KeptSlotA || slot == KeptSlotB || levelSlot)
            AddSetupPlayer(slot, slot, FirstDefinedRace(), CGamePlayer::ControlComputer, 0, u"");
    }
    return LoadAndEnter(setup);
}

// Starts a role-playing game. Unlike StartGame it draws no positions but takes them, and the
// characters, from the set-up. The type list and the meshes follow once all sides exist and before
// the mission loads.
int32_t CGame::StartRPGGame(const CGameSetupInfo& setup)
{
    ResetForNewGame(setup, 1);
    GameModule& module = Module();
    CSWDFileSystem& fileSystem = CSWDFileSystem::Instance();
    for (const CGuid& level : setup.rpgLevels)
    {
        module.rpgLevelGuids.push_back(level);
        CStr name;
        fileSystem.GetNameByGuid(name, level);
        // The name is added whatever the lookup returns, so names and ids keep the same index.
        module.rpgLevelNames.push_back(name);
    }
    module.nextLevelOrder = setup.nextLevelOrder;
    CLevelDesc desc;
    ReadLevelInfo(setup.mission, desc, 0);
    const bool joinable = (setup.startFlags & CGameSetupInfo::FlagOpenForJoining) != 0;
    for (int32_t slot = 0; slot < CGameSetupInfo::Slots; ++slot)
    {
        const uint32_t word = setup.slots[slot];
        if (!CGameSetupInfo::IsClosed(word))
        {
            CGamePlayer* player =
                AddSetupPlayer(slot, setup.characterPositions[slot], CGameSetupInfo::Race(word), ControlOf(word),
                               (word & CGameSetupInfo::LocalHuman) != 0 ? 1 : 0, setup.names[slot].c_str());
            // Must be done before BuildCharacterTypeList, which reads the type from this data.
            if (player != nullptr)
                player->m_rpgData = setup.characters[slot];
            continue;
        }
        // In a joinable game a closed slot with a start in the mission gets a nameless human side
        // that is not local.
        if (slot < 8 && joinable && (desc.m_aPlayers[slot].dwFlags & CLevelInfo::PlayerStartSet) != 0)
            AddSetupPlayer(slot, slot, FirstDefinedRace(), CGamePlayer::ControlHuman, 0, u"");
    }
    BuildCharacterTypeList();
    PreloadCharacterMeshes();
    if (LoadAndEnter(setup) == 0)
        return 0;
    if (joinable)
    {
        // The test repeats the one that made the nameless sides, so the sides filled by the set-up
        // keep their control.
        for (int32_t slot = 0; slot < 8; ++slot)
        {
            CGamePlayer* player = GetPlayer(slot);
            if (player != nullptr && CGameSetupInfo::IsClosed(setup.slots[slot]) &&
                (desc.m_aPlayers[slot].dwFlags & CLevelInfo::PlayerStartSet) != 0)
                player->SwitchOffComputerControl();
        }
        // Reached only after a successful load; a failed one leaves joinOpen at the 0 set by the
        // reset.
        ShellHooks().OpenGameForJoining();
        module.joinOpen = 1;
    }
    return 1;
}

// Fills a set-up in which the given side is this machine's human and the mission's other sides are
// computers. A bad name or side number returns false with the record untouched; later refusals
// have already overwritten it.
bool BuildMissionSetup(const char* name, int32_t side, CGameSetupInfo& setup)
{
    if (name == nullptr || *name == '\0')
        return false;
    if (side < 0 || side >= CGameSetupInfo::Slots)
    {
        TraceLog("Game.StartMission: there is no side %d (0 to 15)\n", side);
        return false;
    }
    setup = CGameSetupInfo();
    setup.mission = CGuid::FromBytes(GetResourceFileGuid(LevelFiles::MissionPattern, nullptr, name));
    if (!setup.mission.IsSet())
    {
        TraceLog("Game.StartMission: no mission \"%s\"\n", name);
        return false;
    }
    CLevelDesc desc;
    uint32_t sides = 0;
    if (ReadLevelInfo(setup.mission, desc, 0) != 0)
    {
        for (int32_t slot = 0; slot < CGameSetupInfo::Slots; ++slot)
        {
            if ((desc.m_aPlayers[slot].dwFlags & CLevelInfo::PlayerStartSet) != 0)
                sides |= 1u << slot;
        }
    }
    // Sides 0 and 1 give the mask 3, so side 2 (bit value 4) is refused. A mask of 0, from an
    // unreadable description or one without starts, skips the test, and the chosen side is then
    // the only slot filled.
    if (sides != 0 && (sides & (1u << side)) == 0)
    {
        TraceLog("Game.StartMission: the mission \"%s\" has no side %d\n", name, side);
        return false;
    }
    // The race comes from the database the start loads: the default one, read now when none is loaded yet.
    if (CParamDatabase::Instance().GetRaceCategoryCount() == 0)
        LoadDefaultParamDatabase();
    // The race sits in bits 8 to 15 of the slot word: race 2 becomes 0x200.
    const uint32_t race = static_cast<uint32_t>(FirstDefinedRace() & 0xFF) << 8;
    for (int32_t slot = 0; slot < CGameSetupInfo::Slots; ++slot)
    {
        if (slot == side)
        {
            setup.slots[slot] = CGameSetupInfo::KindHuman | CGameSetupInfo::LocalHuman | race;
            setup.names[slot] = InterfaceService().GetProfileName();
        }
        else if ((sides & (1u << slot)) != 0)
            setup.slots[slot] = CGameSetupInfo::KindComputer | race;
    }
    return true;
}

namespace
{

constexpr int32_t SingleGameTypePattern = 6148;

// The game-type script a mission's description names ("Scripts\GameTypes\Single\<name>.kco"): an instance without
// engine object that has run its command 2; null when the mission names none or the module is missing.
CScriptInstance* MakeGameTypeScript(const CGuid& mission)
{
    constexpr int32_t CommandSetUp = 2;
    CLevelDesc desc;
    // A mission that names no script is an ordinary case and returns without a trace line; only a
    // named but missing script is reported.
    if (ReadLevelInfo(mission, desc, 0) == 0 || desc.m_sText1.IsEmpty())
        return nullptr;
    const CGuid file = CGuid::FromBytes(GetResourceFileGuid(SingleGameTypePattern, nullptr, desc.m_sText1.c_str()));
    CCompiledScript* module = file.IsSet() ? CCompiledScript::GetByFileId(file) : nullptr;
    if (module == nullptr)
    {
        TraceLog("Game.StartMission: the game-type script \"%s\" is missing\n", desc.m_sText1.c_str());
        return nullptr;
    }
    CScriptInstance* script = CScriptInstance::Create(module, nullptr);
    CCompiledScript::Release(module);
    if (script != nullptr)
        script->CallCommand0(CommandSetUp);
    return script;
}

} // namespace

int32_t StartMissionByName(const char* name)
{
    return StartMissionAsSide(name, 0, nullptr);
}

// Builds the set-up, applies the pending slots, makes the game-type script and starts the game. A
// null seed leaves the random generator as it is.
int32_t StartMissionAsSide(const char* name, int32_t side, const uint32_t* seed)
{
    CGameSetupInfo setup;
    if (!BuildMissionSetup(name, side, setup))
    {
        // A refused mission also drops the pending slots, so they do not carry over to the next
        // start.
        ClearPendingSlots();
        return 0;
    }
    // The slots a developer chose ("Game.Slot") replace what the mission gives them.
    ApplyPendingSlots(setup);
    // Seeded before the start, so that the draws made while the mission starts repeat too.
    if (seed != nullptr)
        SeedGameRandom(*seed);
    // Made after the seeding because its set-up command runs at once.
    setup.gameTypeScript = MakeGameTypeScript(setup.mission);
    if (CGame::StartGame(setup) == 0)
    {
        // A start that fails hands the scripts back.
        CScriptInstance::Destroy(setup.gameTypeScript);
        for (CScriptInstance*& script : setup.slotScripts)
        {
            CScriptInstance::Destroy(script);
            script = nullptr;
        }
        TraceLog("Game.StartMission: the mission \"%s\" does not start\n", name);
        return 0;
    }
    return 1;
}

// Starts the editor on an empty 96 x 96 map. It repeats much of ResetForNewGame without calling
// it, so a change to that reset has to be considered here as well; one difference is that the
// colour flags are all set, not cleared.
int32_t CGame::StartEditor()
{
    GameModule& module = Module();
    module.loadCount = 1;
    ShellHooks().ResetLoadingScreen();
    module.campaignKind = -1;
    if (g_nGameState != StateFrontEnd)
        LeaveRunningGame();
    g_nDayLengthPercent = DefaultDayLengthPercent;
    g_nDayPhase = GameDayPhase;
    g_bMenuScene = 0;
    g_bRPGGame = 0;
    module.joinOpen = 0;
    module.dynamicSave = 0;
    ClearRPGLists(module);
    EditorService().ReleaseEditorObjects();
    LoadDefaultParamDatabase();
    SetExperienceTable(-1);
    ClearLevelTransfer(1);
    module.colourFlags.fill(1);
    module.characterTypes.clear();
    module.characterMasks.clear();
    WriteKind(StateEditor);

    CLocalPlayer* editor = EditorService().CreateLevelEditor();
    DestroyWorlds(nullptr, 0);
    auto* world = new CW;
    // Neither object has been handed over yet, so both are deleted here, and the editor state is
    // not entered.
    if (world->CreateEmpty(EditorMapSize, EditorMapSize, 0, 0) == 0)
    {
        delete world;
        delete editor;
        return 0;
    }
    AddWorld(world, 0);
    RecomputeWorlds(world, EditorRecomputeFlags, EditorRecomputeExtra);
    // A controller that already exists is kept and the new one deleted. From here on only
    // module.localController may be used, as editor may point to a deleted object.
    if (module.localController == nullptr)
        module.localController = editor;
    else
        delete editor;
    EditorService().NewMap(module.localController, EditorMapSize, EditorMapSize);
    ShellHooks().SetGameRate(GameRate);
    EnterStartedState(StateEditor);
    return 1;
}
