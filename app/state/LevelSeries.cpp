/*
 * Finds the levels that belong to a mission's series and moves a running game on to one of them.
 * ListLevelSeries filters the game's level ids by file name; CheckNextLevel picks one once world 0
 * is finished and hands it to LoadLevelKeepingSides. That function builds the game-type script,
 * drops the old worlds, loads the level and switches computer control off again where it was off.
 * The finished world must live until its script options and its players' states have been read.
 * The stream forms of the list classes are here too.
 */
#include "app/state/LevelSeries.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/GameModule.h"
#include "app/state/ShellHooks.h"
#include "app/state/StubCalls.h"
#include "core/ResourcePath.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptInstance.h"
#include "ui/services/CInterfaceService.h"
#include "world/LevelFiles.h"
#include "core/CSWDFileInfo.h"
#include "core/CSWDFileSystem.h"
#include "core/StringTable.h"
#include "world/CW.h"
#include "world/snapshot/ListStreams.h"

#include <cctype>
#include <cstring>

int CGuidArray::Load(CStream& stream)
{
    return liststream::Load(stream, *this, "Level id list");
}

int CGuidArray::Save(CStream& stream)
{
    return liststream::Save(stream, *this);
}

int CRectArray::Load(CStream& stream)
{
    return liststream::Load(stream, *this, "Rectangle list");
}

int CRectArray::Save(CStream& stream)
{
    return liststream::Save(stream, *this);
}

int CPairArray::Load(CStream& stream)
{
    return liststream::Load(stream, *this, "Pair list");
}

int CPairArray::Save(CStream& stream)
{
    return liststream::Save(stream, *this);
}

namespace
{

constexpr int32_t LevelsFolder = 4864;

// A text shorter than the prefix fails at its own terminating zero, so the loop does not run past
// its end. An empty prefix matches every text.
bool StartsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix != '\0'; ++text, ++prefix)
    {
        // The casts matter for bytes above 127: as a negative char they would be outside the range
        // tolower accepts.
        if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix)))
            return false;
    }
    return true;
}

// Whether a file name without its extension names the series: the prefix itself, or ends with '_' and a digit.
bool IsSeriesName(const CStr& name, const CStr& prefix)
{
    const char* text = name.c_str();
    const char* dot = std::strrchr(text, '.');
    const size_t length = dot != nullptr ? static_cast<size_t>(dot - text) : std::strlen(text);
    const CStr stem(text, static_cast<int32_t>(length));
    if (CStr::EqualNoCase(stem.c_str(), prefix.c_str()) != 0)
        return true;
    // The caller has already compared the start of the name, so only the last two characters are
    // looked at: a stem ending in "_2" passes, one ending in "_12" fails because '1' stands before
    // the digit.
    return length > 2 && text[length - 2] == '_' && std::isdigit(static_cast<unsigned char>(text[length - 1])) != 0;
}

} // namespace

void ListLevelSeries(const char* levelName, CGuidArray& list)
{
    list.SetSize(0, -1, 1);
    const CStr prefix = CStr(GetResourceString(LevelsFolder)) + "\\" + CStr(levelName);
    const GameModule& module = Module();
    const CSWDFileSystem& files = CSWDFileSystem::Instance();
    for (size_t i = 0; i < module.rpgLevelGuids.size(); ++i)
    {
        CGuid id = module.rpgLevelGuids[i];
        CSWDFileInfo info;
        // Outside a network game the id of the file now found under the listed name replaces the
        // listed id, so a level whose id differs from the list is still found. The list of names
        // may be shorter than the list of ids, hence the bounds check.
        if (g_nGameState != GameStateNetwork && i < module.rpgLevelNames.size() &&
            files.Lookup(module.rpgLevelNames[i].c_str(), info) != nullptr && info.guid.Get() != nullptr)
            id = info.guid->GetGuid();
        CStr name;
        files.GetNameByGuid(name, id);
        if (name.IsEmpty() || !StartsWithNoCase(name.c_str(), prefix.c_str()))
            continue;
        CStr archive;
        if (files.GetArchiveName(archive, name.c_str()).IsEmpty())
            continue;
        if (IsSeriesName(name, prefix))
            list.Add(id);
    }
}

// Only asks whether the list has entries and does not choose one, so calling it leaves
// nextLevelPosition where it is.
int32_t HasNextLevel()
{
    CW* world = CGame::GetWorld(0);
    if (world == nullptr || world->m_levelName.IsEmpty())
        return 0;
    CGuidArray list;
    ListLevelSeries(world->m_levelName.c_str(), list);
    return list.GetSize() > 0 ? 1 : 0;
}

namespace
{

constexpr int32_t NetworkGameTypePattern = 6147;
constexpr int32_t SingleGameTypePattern = 6148;

// The level of the series to play next: by the next-level order when there is one, else the first.
CGuid ChooseNextLevel(const CGuidArray& list)
{
    GameModule& module = Module();
    // The list must not be empty: list[0] and the remainder by count both rely on it, and
    // CheckNextLevel returns before this for an empty one.
    if (module.nextLevelOrder.empty())
        return list[0];
    // Wrapped before use as well, since the order may have become shorter than the stored
    // position. With three entries, position 2 is used and 0 is stored for the next call.
    const size_t position = static_cast<size_t>(module.nextLevelPosition) % module.nextLevelOrder.size();
    const int32_t value = module.nextLevelOrder[position];
    const int32_t count = list.GetSize();
    module.nextLevelPosition = static_cast<int32_t>((position + 1) % module.nextLevelOrder.size());
    // The remainder keeps the sign of value in C++, so count is added and the remainder taken
    // again: with three levels, entry 4 picks index 1 and entry -1 picks index 2.
    return list[((value % count) + count) % count];
}

} // namespace

namespace
{

// The game-type script of the next level: an instance of the module with that file id (null without one), set up by
// its command 2, that takes over the options chosen in the finished world's script for every option command both
// have.
CScriptInstance* CreateGameTypeScript(const CGuid& file, const CW* finished)
{
    constexpr int32_t CommandSetUp = 2;
    constexpr int32_t FirstOptionCommand = 4;
    constexpr int32_t LastOptionCommand = 24;
    if (!file.IsSet())
        return nullptr;
    CCompiledScript* module = CCompiledScript::GetByFileId(file);
    CScriptInstance* script = CScriptInstance::Create(module, nullptr);
    // The reference from GetByFileId is given back at once; below, the module is reached through
    // the instance.
    CCompiledScript::Release(module);
    if (script == nullptr)
        return nullptr;
    // Set-up runs before the options are copied, so the choices from the finished world have the
    // last word.
    script->CallCommand0(CommandSetUp);
    const CScriptInstance* previous = finished->m_script != nullptr ? finished->m_script->GetScriptInstance() : nullptr;
    if (previous == nullptr)
        return script;
    const CCompiledScript* newModule = script->GetModule();
    const CCompiledScript* oldModule = previous->GetModule();
    for (int32_t command = FirstOptionCommand; command <= LastOptionCommand; ++command)
    {
        if (newModule->GetCommandEntry(command) == 0 || oldModule->GetCommandEntry(command) == 0)
            continue;
        // An index below 0 on either side skips the command, and the new script keeps what its
        // set-up gave it.
        const int32_t chosen = oldModule->GetCommandOptionIndex(command, previous->GetDataArea());
        if (chosen >= 0 && newModule->GetCommandOptionIndex(command, script->GetDataArea()) >= 0)
            script->CallCommand1(command, chosen);
    }
    return script;
}

} // namespace

void CheckNextLevel()
{
    CW* world = CGame::GetWorld(0);
    if (world == nullptr || world->IsLevelFinished() == 0)
        return;
    // Cleared ahead of the other checks, so one finish is handled once, even when there is no next
    // level or it does not load.
    world->ClearLevelFinished();
    if (world->m_levelName.IsEmpty())
        return;
    CGuidArray list;
    ListLevelSeries(world->m_levelName.c_str(), list);
    if (list.IsEmpty())
        return;
    const CGuid next = ChooseNextLevel(list);
    CLevelDesc desc;
    // A level without a game type is not started from here, although LoadLevelKeepingSides itself
    // accepts one.
    if (ReadLevelInfo(next, desc, 0) == 0 || desc.m_sText1.IsEmpty())
        return;
    LoadLevelKeepingSides(next);
}

int32_t LoadLevelKeepingSides(const CGuid& next)
{
    CW* world = CGame::GetWorld(0);
    CLevelDesc desc;
    if (world == nullptr || ReadLevelInfo(next, desc, 0) == 0)
        return 0;
    const bool network = g_nGameState == GameStateNetwork;
    // A level that names no game type plays without its script.
    const CGuid gameType = desc.m_sText1.IsEmpty()
                               ? CGuid()
                               : CGuid::FromBytes(GetResourceFileGuid(
                                     network ? NetworkGameTypePattern : SingleGameTypePattern, nullptr,
                                     desc.m_sText1.c_str()));
    // Built while the finished world still exists, because the options are read from that world's
    // script. It stays this function's to destroy until LoadLevel succeeds.
    CScriptInstance* script = CreateGameTypeScript(gameType, world);
    InterfaceService().CloseInterfaceWindows(1);

    // Per player: -1 without a player in world 0, else whether its computer control acted.
    int32_t aiWasOn[CGame::MaxPlayers];
    for (int32_t number = 0; number < CGame::MaxPlayers; ++number)
    {
        CGamePlayer* gamePlayer = CGame::GetPlayer(number);
        CPlayer* player = gamePlayer != nullptr ? gamePlayer->GetPlayer(0) : nullptr;
        // Read before DestroyWorlds, since the state belongs to the player's part in world 0. If
        // players 0 and 1 report 0 and 1 and slot 2 is empty, the array starts 0, 1, -1, and after
        // the load only player 0 of these is switched off.
        aiWasOn[number] = player != nullptr ? player->IsAIEnabled() : -1;
        if (player == nullptr)
            continue;
        player->CancelBuildingProductions();
    }
    ShellHooks().ShowLoadingScreen(CWStr(), 0, 0, 0);
    DestroyWorlds(nullptr, 0);
    if (CGame::LoadLevel(next, script, 0, 0, 0) == 0)
    {
        CScriptInstance::Destroy(script);
        InterfaceService().ShowGameEndMessage(network ? 0 : 1);
        return 0;
    }
    bool anyOff = false;
    for (int32_t number = 0; number < CGame::MaxPlayers; ++number)
    {
        CGamePlayer* gamePlayer = CGame::GetPlayer(number);
        // A slot that was empty before holds -1, so a computer player that the load creates there
        // keeps its control.
        if (gamePlayer == nullptr || aiWasOn[number] != 0)
            continue;
        gamePlayer->SwitchOffComputerControl();
        anyOff = true;
    }
    if (anyOff && CGame::GetLocalController() != nullptr)
        CGame::GetLocalController()->OnGameEnd();
    // Comes after the switch-offs, so the restart save is taken with computer control already
    // settled.
    if (!network)
        CGame::SaveRestart(nullptr);
    else if (Module().joinOpen != 0)
        ShellHooks().OpenGameForJoining();
    return 1;
}
