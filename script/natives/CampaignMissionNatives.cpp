/*
 * Runs the campaign's missions for scripts and the console: it fills the mission table, queues
 * loads, brings missions into worlds and ends them. Loading is deferred: LoadMission and its
 * console twin only append (world, mission) pairs to the campaign state,
 * ProcessPendingMissionLoads later empties that queue, and LoadCampaignMission starts the script
 * and loads the level. A mission number must be inside the table before it can be queued. The
 * world's script host gets the number only after a successful load, and the lookups between worlds
 * and missions read it from there.
 */
#include "script/natives/CampaignMissionNatives.h"

#include "app/state/CGame.h"
#include "app/state/LevelTransfer.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CGuid.h"
#include "core/ConsoleNames.h"
#include "core/ConsoleParsing.h"
#include "core/ResourcePath.h"
#include "core/TraceLog.h"
#include "core/Translation.h"
#include "players/CPlayerStatistics.h"
#include "script/mission/CAIW.h"
#include "script/natives/CampaignState.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/NativeFunction.h"
#include "ui/services/CInterfaceService.h"
#include "world/CTerrainData.h"
#include "world/CW.h"
#include "world/LevelFiles.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Names kept apart from the other files of this folder, which share unity batches.
namespace campaignmissions
{

constexpr char CampaignFolder[] = "Scripts\\Campaigns\\";
constexpr char ScriptExtension[] = ".kco";
// A campaign mission's script hears command 2 right after its instance is made.
constexpr int32_t MissionCommandStart = 2;
// The interface flag that blocks object selection while missions load.
constexpr uint32_t SelectionBlocked = 0x4000;
constexpr int32_t MaxStage = 255;
// The largest value that fits the state's four bits.
constexpr uint32_t MaxMissionState = 15;
// Serves both as the answer for "none" and as the filler for extras a script did not give, so an
// extra of -1 looks the same as a missing one.
constexpr int32_t NoValue = -1;

CCampaignState& State()
{
    return GetCampaignState();
}

// A text argument; a null reference reads as an empty text.
CStr NarrowText(CGuestText text)
{
    std::optional<CStr> narrow = text.Narrow();
    return narrow.has_value() ? *narrow : CStr();
}

// A key's translation; empty for a null key.
CWStr TranslatedText(CGuestText key)
{
    CWStr out;
    const std::optional<CStr> name = key.Narrow();
    if (name.has_value())
        TranslateHook(out, name->c_str());
    return out;
}

// Being in range does not make a mission loadable: its entry may still have an empty script name,
// which LoadCampaignMission refuses.
bool InTable(int32_t mission)
{
    return mission >= 0 && mission < State().missions.GetSize();
}

bool IsWorldIndex(int32_t world)
{
    return world >= 0 && world < CCampaignState::Worlds;
}

// The script host of world 0..3, null when the world or its host does not exist.
CAIW* HostOf(int32_t world)
{
    // The index is checked first, so an out of range world from a script does not reach GetWorld.
    CW* w = IsWorldIndex(world) ? CGame::GetWorld(world) : nullptr;
    return w != nullptr ? w->m_script : nullptr;
}

// A name longer than a saved game may hold would make the save unreadable: it is kept empty (the mission then
// cannot load), a title is cut.
CStr KeptName(CStr name)
{
    return name.GetLength() <= CCampaignState::MaxNameLength ? name : CStr();
}

// Rewrites the whole entry, so adding a number a second time redefines that mission. The text
// arguments are read and the title translated at once, in the language current at that moment.
void DefineMission(int32_t mission, CGuestText level, CGuestText script, CGuestText title, int32_t group,
                   const std::array<int32_t, CCampaignMission::ValueCount>& values,
                   const std::array<int32_t, CCampaignMission::ExtraCount>& extras)
{
    // The entry must be reserved before the reference below is taken, because the number may lie
    // beyond the table's present end.
    if (mission < 0 || !ReserveCampaignMission(mission))
        return;
    CCampaignMission& entry = State().missions[mission];
    // Clears both flags and the mission state, which share this word.
    entry.flags = 0;
    entry.scriptName = KeptName(NarrowText(script));
    entry.levelName = KeptName(NarrowText(level));
    CWStr text = TranslatedText(title);
    // The limit applies to the translated title, not to its key.
    if (text.GetLength() > CCampaignState::MaxNameLength)
        text = text.Left(CCampaignState::MaxNameLength);
    entry.title = text;
    entry.groupMask = group;
    entry.values = values;
    entry.extras = extras;
}

// The number in the AddMission names counts their parameters. This shortest form gives no extras,
// so GetMissionValue answers -1 for all of them.
void AddMission10(int32_t mission, CGuestText level, CGuestText script, CGuestText title, int32_t group, int32_t v1,
                  int32_t v2, int32_t v3, int32_t v4, int32_t v5)
{
    DefineMission(mission, level, script, title, group, {v1, v2, v3, v4, v5}, {NoValue, NoValue, NoValue, NoValue});
}

void AddMission11(int32_t mission, CGuestText level, CGuestText script, CGuestText title, int32_t group, int32_t v1,
                  int32_t v2, int32_t v3, int32_t v4, int32_t v5, int32_t e0)
{
    DefineMission(mission, level, script, title, group, {v1, v2, v3, v4, v5}, {e0, NoValue, NoValue, NoValue});
}

void AddMission12(int32_t mission, CGuestText level, CGuestText script, CGuestText title, int32_t group, int32_t v1,
                  int32_t v2, int32_t v3, int32_t v4, int32_t v5, int32_t e0, int32_t e1)
{
    DefineMission(mission, level, script, title, group, {v1, v2, v3, v4, v5}, {e0, e1, NoValue, NoValue});
}

void AddMission13(int32_t mission, CGuestText level, CGuestText script, CGuestText title, int32_t group, int32_t v1,
                  int32_t v2, int32_t v3, int32_t v4, int32_t v5, int32_t e0, int32_t e1, int32_t e2)
{
    DefineMission(mission, level, script, title, group, {v1, v2, v3, v4, v5}, {e0, e1, e2, NoValue});
}

// The full form, with every extra given by the script.
void AddMission14(int32_t mission, CGuestText level, CGuestText script, CGuestText title, int32_t group, int32_t v1,
                  int32_t v2, int32_t v3, int32_t v4, int32_t v5, int32_t e0, int32_t e1, int32_t e2, int32_t e3)
{
    DefineMission(mission, level, script, title, group, {v1, v2, v3, v4, v5}, {e0, e1, e2, e3});
}

// Reads the extras, not the five values before them. After AddMission12 with e0 = 5 and e1 = 7, k
// = 1 gives 7 and k = 2 gives -1.
int32_t GetMissionValue(int32_t mission, int32_t k)
{
    if (!InTable(mission) || k < 0 || k >= CCampaignMission::ExtraCount)
        return NoValue;
    return State().missions[mission].extras[static_cast<size_t>(k)];
}

// Queues (world, mission) for the next frame; false when an index is outside or the queue is full.
bool QueueMissionLoad(int32_t world, int32_t mission)
{
    // LoadCampaignMission checks both again, as the table may change while the pair waits.
    if (!IsWorldIndex(world) || !InTable(mission))
        return false;
    CCampaignState& state = State();
    // Checked before adding, so the queue does not grow past its limit. Equal pairs are not
    // merged: a mission queued twice is loaded twice.
    if (state.pendingLoads.GetSize() >= CCampaignState::MaxPendingLoads)
    {
        TraceLog("Campaign: %d mission loads wait already; mission %d for world %d is not queued\n",
                 CCampaignState::MaxPendingLoads, mission, world);
        return false;
    }
    state.pendingLoads.Add(CCampaignMissionLoad{world, mission});
    return true;
}

// The script gets no result; a full queue shows in the trace log, an index out of range leaves no
// sign.
void LoadMission(int32_t world, int32_t mission)
{
    QueueMissionLoad(world, mission);
}

void SetCampaignTimer(int32_t timer, int32_t period)
{
    // A period is stored as its unsigned word, so -1 becomes 4294967295. A timer number out of
    // range changes nothing.
    if (timer >= 0 && timer < CCampaignState::Timers)
        State().timerPeriods[static_cast<size_t>(timer)] = static_cast<uint32_t>(period);
}

void SetCampaignValue(int32_t value)
{
    State().value = value;
}

int32_t GetCampaignStage()
{
    return State().stage;
}

void SetCampaignStage(int32_t stage)
{
    // A stage outside 0..255 is ignored and the present one stays; it is not clamped.
    if (stage >= 0 && stage <= MaxStage)
        State().stage = stage;
}

void SetMissionState(int32_t mission, int32_t value)
{
    // The unsigned comparison refuses negative values too: -1 turns into 4294967295, far above 15.
    if (!InTable(mission) || static_cast<uint32_t>(value) > MaxMissionState)
        return;
    uint32_t& flags = State().missions[mission].flags;
    // The old state is cleared before the new one is put in, and the flags above it stay: 0x35
    // with value 2 becomes 0x32.
    flags = (flags & ~CCampaignMission::StateMask) | static_cast<uint32_t>(value);
}

// Searches the statistics carried over between levels; the first record of the player decides. A
// player without a record gives 0, which a script cannot tell from a real count of 0.
int32_t GetTransferredStatistic(int32_t player, int32_t type)
{
    const CPlayerStatisticsArray& records = LevelTransfer().statistics;
    for (int32_t i = 0; i < records.GetSize(); ++i)
    {
        if (records[i].m_playerNumber == player)
            return records[i].GetValue(type);
    }
    return 0;
}

void ApplyActiveWorlds(int32_t mask)
{
    ApplyActiveWorldsMask(static_cast<uint32_t>(mask));
}

int32_t GetActiveWorlds()
{
    return static_cast<int32_t>(GetActiveWorldsMask());
}

int32_t GetCampaignStartArgument()
{
    return static_cast<int32_t>(State().startArgument);
}

int32_t GetWorldMission(int32_t world)
{
    const CAIW* host = HostOf(world);
    return host != nullptr ? host->m_nMissionNum : NoValue;
}

// Worlds are tried from 0 upwards, so the lowest one answers when two run the same mission.
int32_t GetMissionWorld(int32_t mission)
{
    for (int32_t world = 0; world < CCampaignState::Worlds; ++world)
    {
        const CAIW* host = HostOf(world);
        if (host != nullptr && host->m_nMissionNum == mission)
            return world;
    }
    return NoValue;
}

// As the mission's own EndMission: the host keeps the result and the world closes on the next campaign step.
bool EndWorldMissionOf(int32_t world, int32_t result)
{
    CAIW* host = HostOf(world);
    if (host == nullptr)
        return false;
    // The result is stored before the end is requested, so it is in place by the time the world
    // closes.
    host->m_nMissionResult = result;
    RequestWorldEnd(host->GetWorld());
    return true;
}

void EndWorldMission(int32_t world, int32_t result)
{
    EndWorldMissionOf(world, result);
}

// Only records the request for later. The description is translated now, and a second call before
// the request is handled replaces it.
void SaveRestartPoint(CGuestText key)
{
    CCampaignState& state = State();
    state.restartSaveDescription = TranslatedText(key);
    state.restartSaveRequest = 1;
}

// Uses fields of its own, so a mission end save and a restart point can both be waiting. The
// request mark is set last, once number and description are in place.
void SaveMissionEnd(int32_t number, CGuestText key)
{
    CCampaignState& state = State();
    state.endMissionSaveNumber = number;
    state.endMissionSaveDescription = TranslatedText(key);
    state.endMissionSaveRequest = 1;
}

// The console's whole-word numbers; false when a word is missing, extra or no number.
bool ReadNumbers(const char* text, int64_t* values, size_t count, int64_t low, int64_t high)
{
    // A null text counts as no words at all, so it fails for any count above 0.
    const std::vector<std::string_view> words = SplitConsoleWords(text != nullptr ? text : "");
    if (words.size() != count)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        // Words before the bad one have already been written to values, so callers must not use
        // the array after a false result.
        if (!ReadConsoleNumber(words[i], low, high, values[i]))
            return false;
    }
    return true;
}

// These bounds are what lets the commands cast the 64-bit numbers to int32_t without losing
// anything.
constexpr int64_t MinInt = -2147483648LL;
constexpr int64_t MaxInt = 2147483647LL;
// A mask may be written as the unsigned word it is.
constexpr int64_t MaxWord = 4294967295LL;

} // namespace campaignmissions

using namespace campaignmissions;

// Refuses any name holding a slash, a backslash, a colon or two dots in a row, which keeps a
// mission's files inside their own folders. Even a harmless "a..b" is refused, while an empty name
// passes, so callers test for that themselves.
bool IsPlainCampaignFileName(const CStr& name)
{
    const std::string_view text(name.c_str(), static_cast<size_t>(name.GetLength()));
    return text.find_first_of("\\/:") == std::string_view::npos && text.find("..") == std::string_view::npos;
}

// The five AddMission overloads share one script name and differ only in their signature text.
// Each text must list as many types as its function takes: 1 int, 3 strings and 10 more ints make
// the 14 of AddMission14.
void BindCampaignMissionNatives(CNativeTable& table)
{
    constexpr char Campaign[] = "ScriptCampaign";
    constexpr char Global[] = "ScriptGlobal";
    BindNative<&AddMission14>(table, Campaign, "AddMission",
                              "int,string,string,string,int,int,int,int,int,int,int,int,int,int");
    BindNative<&AddMission13>(table, Campaign, "AddMission",
                              "int,string,string,string,int,int,int,int,int,int,int,int,int");
    BindNative<&AddMission12>(table, Campaign, "AddMission", "int,string,string,string,int,int,int,int,int,int,int,int");
    BindNative<&AddMission11>(table, Campaign, "AddMission", "int,string,string,string,int,int,int,int,int,int,int");
    BindNative<&AddMission10>(table, Campaign, "AddMission", "int,string,string,string,int,int,int,int,int,int");
    BindNative<&GetMissionValue>(table, Campaign, "GetMissionValue", "int,int");
    BindNative<&LoadMission>(table, Campaign, "LoadMission", "int,int");
    BindNative<&SetCampaignTimer>(table, Campaign, "SetCampaignTimer", "int,int");
    BindNative<&SetCampaignValue>(table, Campaign, "SetCampaignValue", "int");
    BindNative<&GetCampaignStage>(table, Campaign, "GetCampaignStage", "");
    BindNative<&SetCampaignStage>(table, Campaign, "SetCampaignStage", "int");
    BindNative<&SetMissionState>(table, Campaign, "SetMissionState", "int,int");
    BindNative<&GetTransferredStatistic>(table, Campaign, "GetTransferredStatistic", "int,int");

    BindNative<&ApplyActiveWorlds>(table, Global, "ApplyActiveWorldsMask", "int");
    BindNative<&GetActiveWorlds>(table, Global, "GetActiveWorldsMask", "");
    BindNative<&GetCampaignStartArgument>(table, Global, "GetCampaignStartArgument", "");
    BindNative<&GetWorldMission>(table, Global, "GetWorldMission", "int");
    BindNative<&GetMissionWorld>(table, Global, "GetMissionWorld", "int");
    BindNative<&EndWorldMission>(table, Global, "EndWorldMission", "int,int");
    BindNative<&SaveRestartPoint>(table, Global, "SaveRestartPoint", "string");
    BindNative<&SaveMissionEnd>(table, Global, "SaveMissionEnd", "int,string");
}

bool HasPendingMissionLoads()
{
    return GetCampaignState().pendingLoads.GetSize() != 0;
}

// Works off the queue in the order the loads were asked for. Cameras and selection are held during
// the loads and let go afterwards, so a return added in the middle would leave them held.
void ProcessPendingMissionLoads()
{
    CCampaignState& state = GetCampaignState();
    if (state.pendingLoads.GetSize() == 0)
        return;
    // Found out before loading, because the loads may bring worlds into being. The same answer
    // must guard both camera calls, or a suspend would go without its resume.
    bool anyWorld = false;
    for (int32_t world = 0; world < CGame::MaxWorlds && !anyWorld; ++world)
        anyWorld = CGame::GetWorld(world) != nullptr;
    CInterfaceService& ui = InterfaceService();
    if (!anyWorld)
        ui.SuspendGameCameras(1);
    ui.SetInterfaceFlags(SelectionBlocked);
    // The queue is taken first: what a loading mission queues waits for the next frame.
    std::vector<CCampaignMissionLoad> loads;
    for (int32_t i = 0; i < state.pendingLoads.GetSize(); ++i)
        loads.push_back(state.pendingLoads[i]);
    // Emptied before the first load; clearing it after the loop would throw away whatever the
    // loading scripts had queued.
    state.pendingLoads.SetSize(0);
    for (const CCampaignMissionLoad& load : loads)
    {
        // A failed load is skipped and the rest go on; its mission number is not written to the
        // world's host.
        if (LoadCampaignMission(load.world, load.mission) == 0)
            continue;
        // The host is looked up only now, as the world may not have existed before the load.
        if (CAIW* host = HostOf(load.world))
            host->m_nMissionNum = load.mission;
    }
    if (!anyWorld)
        ui.SuspendGameCameras(0);
    ui.ClearInterfaceFlags(SelectionBlocked);
    ui.RefreshAfterLoad();
}

// Gives 1 when the level has loaded, else 0. A script module that cannot be found does not stop
// the load: the level is then loaded with a null instance.
int32_t LoadCampaignMission(int32_t world, int32_t mission)
{
    CCampaignState& state = GetCampaignState();
    if (!IsWorldIndex(world) || !InTable(mission))
        return 0;
    // Copies: loading runs scripts, which may change the table.
    const CStr scriptName = state.missions[mission].scriptName;
    const CStr levelName = state.missions[mission].levelName;
    // Covers an entry that was never given a script as well as one whose name was dropped for its
    // length.
    if (scriptName.IsEmpty())
        return 0;
    if (!IsPlainCampaignFileName(scriptName) || !IsPlainCampaignFileName(levelName))
    {
        TraceLog("Campaign: mission %d names a path (script \"%s\", level \"%s\") and is not loaded\n", mission,
                 scriptName.c_str(), levelName.c_str());
        return 0;
    }
    // A script name of "M01" gives "Scripts\Campaigns\M01.kco".
    const CStr path = CStr(CampaignFolder) + scriptName + ScriptExtension;
    CCompiledScript* module = CCompiledScript::GetByFileName(path);
    CScriptInstance* instance = nullptr;
    if (module != nullptr)
    {
        instance = CScriptInstance::Create(module, nullptr);
        if (instance != nullptr)
            instance->CallCommand0(MissionCommandStart);
    }
    // Set before LoadLevel, so scripts that run during the load already find this world's mission
    // number. It does not depend on how the load ends.
    state.currentMission[static_cast<size_t>(world)] = mission;
    const CGuid level = CGuid::FromBytes(GetResourceFileGuid(LevelFiles::MissionPattern, nullptr, levelName.c_str()));
    const int32_t loaded = CGame::LoadLevel(level, instance, 0, world, 0);
    // A level that does not load leaves the instance with us.
    if (loaded == 0 && instance != nullptr)
        CScriptInstance::Destroy(instance);
    // The module is released whether or not the level loaded, and only after a left over instance
    // has been destroyed.
    if (module != nullptr)
        CCompiledScript::Release(module);
    return loaded != 0 ? 1 : 0;
}

// Takes one or two words; none, or three and more, give 0. Success is judged by whether a campaign
// script exists after the start.
int32_t StartCampaignCommand(const char* text)
{
    const std::vector<std::string_view> words = SplitConsoleWords(text != nullptr ? text : "");
    if (words.empty() || words.size() > 2)
        return 0;
    // Copied into strings because the words are views into the command line without a terminating
    // zero of their own.
    const std::string name(words[0]);
    const std::string argument = words.size() == 2 ? std::string(words[1]) : std::string();
    // Without a second word the argument is null rather than an empty text.
    CGame::StartCampaign(name.c_str(), 0, 0, words.size() == 2 ? argument.c_str() : nullptr);
    return GetCampaignScript() != nullptr ? 1 : 0;
}

// "1 5" queues mission 5 for world 1. A result of 1 means queued, not loaded; the load itself may
// still fail on the next frame.
int32_t QueueMissionCommand(const char* text)
{
    int64_t numbers[2] = {};
    if (!ReadNumbers(text, numbers, 2, MinInt, MaxInt))
        return 0;
    return QueueMissionLoad(static_cast<int32_t>(numbers[0]), static_cast<int32_t>(numbers[1])) ? 1 : 0;
}

int32_t EndWorldMissionCommand(const char* text)
{
    int64_t numbers[2] = {};
    if (!ReadNumbers(text, numbers, 2, MinInt, MaxInt))
        return 0;
    return EndWorldMissionOf(static_cast<int32_t>(numbers[0]), static_cast<int32_t>(numbers[1])) ? 1 : 0;
}

int32_t ActiveWorldsCommand(const char* text)
{
    int64_t mask = 0;
    // The range joins signed and unsigned notation: -1 and 4294967295 both give a mask with all 32
    // bits set.
    if (!ReadNumbers(text, &mask, 1, MinInt, MaxWord))
        return 0;
    ApplyActiveWorldsMask(static_cast<uint32_t>(mask));
    return 1;
}

int32_t LoadTerrainCommand(const char* text)
{
    int64_t number = 0;
    if (!ReadNumbers(text, &number, 1, MinInt, MaxInt))
        return 0;
    // The number is written without padding, so 3 gives "TEREN3".
    const CStr name = StrFormat("TEREN%d", static_cast<int32_t>(number));
    const CGuid id = CGuid::FromBytes(GetResourceFileGuid(LevelFiles::TerrainPattern, nullptr, name.c_str()));
    // An unset id means that no such terrain was found, so the present terrain data is left alone.
    if (!id.IsSet())
        return 0;
    return LoadTerrainData(id);
}

void RegisterCampaignConsoleCommands()
{
    CConsoleVar start;
    start.InitCommandRetIntStr(ConsoleNames::GameStartCampaign, &StartCampaignCommand)
        .SetHelp("Starts the campaign Scripts\\Campaigns\\NAME.kco: \"NAME [ARG]\", ARG the start text its script "
                 "gets.");
    RegisterConsoleVar(start);
    CConsoleVar queue;
    queue.InitCommandRetIntStr(ConsoleNames::CampaignQueueMission, &QueueMissionCommand)
        .SetHelp("Queues a mission of the campaign's table for a world: \"WORLD MISSION\"; it loads on the next "
                 "frame.");
    RegisterConsoleVar(queue);
    CConsoleVar end;
    end.InitCommandRetIntStr(ConsoleNames::CampaignEndWorldMission, &EndWorldMissionCommand)
        .SetHelp("Ends the mission of a world with a result: \"WORLD RESULT\"; the world closes on the next tick.");
    RegisterConsoleVar(end);
    CConsoleVar worlds;
    worlds.InitCommandRetIntStr(ConsoleNames::CampaignActiveWorlds, &ActiveWorldsCommand)
        .SetHelp("The worlds a campaign steps, as a mask (bit n: world n); productions stop in the others.");
    RegisterConsoleVar(worlds);
    CConsoleVar terrain;
    terrain.InitCommandRetIntStr(ConsoleNames::CampaignLoadTerrain, &LoadTerrainCommand)
        .SetHelp("Loads the terrain Terrains\\TEREN<N>.dat when there is one: \"N\".");
    RegisterConsoleVar(terrain);
    CConsoleVar event;
    // The variable is given the address of the state's own field, so the campaign state must stay
    // at that address for as long as the console can use it. The start argument below is tied in
    // the same way.
    event.InitInt(ConsoleNames::CampaignEvent, &GetCampaignState().consoleEvent)
        .SetRange(-1, 0x7FFFFFFF)
        .SetHelp("A value of 0 or more reaches the campaign script as its event 0 on the next tick (-1: none).");
    RegisterConsoleVar(event);
    CConsoleVar argument;
    argument.InitDword(ConsoleNames::CampaignStartArgument, &GetCampaignState().startArgument)
        .SetHelp("The word the campaign script got at its start (GetCampaignStartArgument).");
    RegisterConsoleVar(argument);
}
