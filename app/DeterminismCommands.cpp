/*
 * Schedules console lines and saves by game tick and traces hashes of the game state, so that two
 * runs can be compared tick by tick. Commands that have to wait leave their wishes in one shared
 * DeterminismState, and RunAfterGameTick carries them out in a fixed order: lines, then the hash,
 * then saves, so that the hash and the saves see what the lines did. A load goes through LoadNow,
 * either at once or from SaveNow when it waits for a save. Seeding, orders, placement, hit points
 * and the state dump act at once.
 */
#include "app/DeterminismCommands.h"

#include "app/ConsoleScan.h"
#include "app/DeveloperConsole.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/StateHash.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CMemoryStream.h"
#include "core/CRefObject.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/CStr.h"
#include "core/GameRandom.h"
#include "core/TraceLog.h"
#include "objects/CCommand.h"
#include "objects/CMapObject.h"
#include "objects/CParamDatabase.h"
#include "platform/Environment.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "players/PlayerQueueTables.h"
#include "sound/GameSound.h"
#include "ui/services/CInterfaceService.h"
#include "world/CellLayers.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace
{

constexpr size_t MaxSaveNameLength = 64;
// Lines waiting for a tick at most, so that a script cannot grow the table without end.
constexpr size_t MaxDueLines = 65536;

// A console line put off to a later tick. Whether a script gave it is stored with it, since the
// console may have left that script by the time the line runs.
struct DueLine
{
    std::string text;
    bool fromScript = false;
};

struct DeterminismState
{
    uint32_t hashPeriod = 0;
    // The tick handled last; another call at the same tick does nothing. It counts only once
    // tickSeen is set, so that a first call at tick 0 is not taken for a repeat.
    uint32_t lastTick = 0;
    bool tickSeen = false;
    std::multimap<uint32_t, DueLine> dueLines;
    std::multimap<uint32_t, std::string> dueSaves;
    // A load that waits for the save of the same name.
    std::string loadAfterSave;
    // Set while a due line that came from a script runs, so that FromScript answers true for it
    // and for the lines it schedules in turn.
    bool runningScriptLine = false;
};

DeterminismState& Determinism()
{
    static DeterminismState state;
    return state;
}

bool FromScript()
{
    const CConsole* console = CConsole::GetInstance();
    return Determinism().runningScriptLine || (console != nullptr && console->RunsScriptLine());
}

// Console scripts must not write or load files, unless a test run says so.
bool FilesAllowed(const char* command)
{
    // A line from outside a script passes without a look at the environment. For a script, an
    // unset variable refuses just as a value other than 1 does.
    if (!FromScript() || platform::GetEnvironmentValue("TARNHELVE_TEST_RUN").value_or("") == "1")
        return true;
    TraceLog("%s: refused in a console script (only for test runs)\n", command);
    return false;
}

void TraceHash(const char* prefix)
{
    // The hash is padded to 16 hex digits, so the lines of two logs can be compared as plain text.
    TraceLog("%sStateHash tick=%u hash=%016llx\n", prefix, CGame::GetGameTick(),
             static_cast<unsigned long long>(ComputeStateHash()));
}

int32_t LoadNow(const std::string& name)
{
    const std::string file = FindDeterminismSave(name.c_str());
    // An empty file name means that the save name was refused; it does not reach LoadGame.
    if (file.empty() || CGame::LoadGame(file.c_str(), 0, 0, 0) == 0)
    {
        TraceLog("Game.LoadAndGo: \"%s\" (%s) does not load\n", name.c_str(), file.c_str());
        return 0;
    }
    DeterminismState& state = Determinism();
    // The loaded game's tick counts as handled. A save made by SaveNow at tick 500 already holds
    // that tick's work, so a RunAfterGameTick at 500 after the load returns at once instead of
    // doing it again.
    state.lastTick = CGame::GetGameTick();
    state.tickSeen = true;
    TraceHash("After load ");
    return 1;
}

void SaveNow(const std::string& name)
{
    const std::string file = DeterminismSaveName(name.c_str());
    // Widening byte by byte is enough, since a checked name holds only ASCII letters, digits, '_'
    // and '-'.
    const std::u16string description(name.begin(), name.end());
    // Comparing this hash with the one LoadNow traces after the load shows whether the save kept
    // the hashed state.
    TraceHash("Before save ");
    if (CGame::SaveGame(file.c_str(), description.c_str(), 0, 0, nullptr, 0) == 0)
    {
        TraceLog("Game.SaveAt: \"%s\" was not saved at tick %u\n", name.c_str(), CGame::GetGameTick());
        return;
    }
    TraceLog("Game.SaveAt: \"%s\" saved at tick %u\n", name.c_str(), CGame::GetGameTick());
    DeterminismState& state = Determinism();
    if (state.loadAfterSave == name)
    {
        // Cleared before the load, so that the wish is used once and a later save of the same name
        // does not load again.
        state.loadAfterSave.clear();
        LoadNow(name);
    }
}

// The state hash's archive, keeping where each object's data begins and ends, for a dump a developer compares.
class CStateDumpArchive : public CStateHashArchive
{
public:
    // Where one object's bytes lie in the archive, from begin up to but not including end. Depth 0
    // is an object written outside all others, depth 1 one written directly inside such an object.
    struct Span
    {
        uint32_t classId = 0;
        int32_t depth = 0;
        int32_t begin = 0;
        int32_t end = 0;
        // The hash leaves reference counts out (this machine's selection adds to them); the dump shows them.
        int32_t references = 0;
    };

    int32_t WriteNewObject(CSerializable* object) override
    {
        // An index and not a reference: objects written inside this one append to spans, which may
        // move its elements.
        const size_t at = spans.size();
        const auto* counted = dynamic_cast<const CRefObject*>(object);
        // The sounds playing on this machine hold references of their own: they are left out.
        spans.push_back({object->GetClassId(), m_depth, Tell(), 0,
                         counted != nullptr ? counted->GetRefCount() - GameSoundReferencesTo(counted) : 0});
        // Objects written inside this one come back to this override one level deeper. An outer
        // object is therefore listed before its inner ones, and spans stays ordered by begin,
        // which StateDumpText relies on.
        ++m_depth;
        const int32_t written = CStateHashArchive::WriteNewObject(object);
        --m_depth;
        spans[at].end = Tell();
        return written;
    }

    std::vector<Span> spans;

private:
    int32_t m_depth = 0;
};

// One line per object in the order written: its identity, class and its own bytes (those of the objects defined
// inside it left out, they have their own lines); the first line holds the bytes outside every object.
std::string StateDumpText(const uint8_t* bytes, int32_t size, const std::vector<CStateDumpArchive::Span>& spans)
{
    std::string text;
    // Writes the bytes from begin to end in hex, with one "|" in place of each object directly
    // inside. For bytes 0 to 10 with an inner object at 4 to 8 this gives bytes 0 to 3, "|", then
    // bytes 8 and 9.
    const auto hexOf = [&](int32_t begin, int32_t end, size_t firstInner, int32_t depth)
    {
        std::string hex;
        static constexpr char Digits[] = "0123456789abcdef";
        int32_t at = begin;
        for (size_t j = firstInner; j < spans.size() && spans[j].begin < end; ++j)
        {
            // Deeper objects lie within one of the wanted depth and are jumped over together with
            // it.
            if (spans[j].depth != depth)
                continue;
            for (; at < spans[j].begin; ++at)
                hex += {Digits[bytes[at] >> 4], Digits[bytes[at] & 15]};
            hex += "|";
            at = spans[j].end;
        }
        for (; at < end; ++at)
            hex += {Digits[bytes[at] >> 4], Digits[bytes[at] & 15]};
        return hex;
    };
    text += "outside " + hexOf(0, size, 0, 0) + "\n";
    // Not saved but rebuilt by a load, so worth comparing too: the per-block side counts.
    const CCellLayers& layers = CellLayers();
    for (int32_t block = 0; block < CCellLayers::BlockCount; ++block)
    {
        std::string counts;
        // A zero leaves just its comma, so counts of 2, 0, 1 begin "2,,1,". A block with 16 bare
        // commas and no player mask gets no line, which keeps the dump short.
        for (uint8_t count : layers.blockRecord[block])
            counts += count != 0 ? std::to_string(count) + "," : std::string(",");
        if (layers.blockPlayerMask[block] != 0 || counts != std::string(16, ','))
            text += "block " + std::to_string(block) + " mask " + std::to_string(layers.blockPlayerMask[block]) +
                    " counts " + counts + "\n";
    }
    for (size_t i = 0; i < spans.size(); ++i)
    {
        const CStateDumpArchive::Span& span = spans[i];
        // Objects are numbered from 1. The search for inner objects starts at the next span and
        // one level down, since an outer object comes before its inner ones.
        text += "object " + std::to_string(i + 1) + " class " + std::to_string(span.classId) + " depth " +
                std::to_string(span.depth) + " refs " + std::to_string(span.references) + " " +
                hexOf(span.begin, span.end, i + 1, span.depth + 1) + "\n";
    }
    return text;
}

// A game tick at the start of the text: a number, or "+N" for N ticks after the current one. Answers the rest of
// the text after the blanks that follow, null when there is no tick.
const char* ReadTick(const char* text, uint32_t& tick)
{
    if (text == nullptr)
        return nullptr;
    while (*text == ' ' || *text == '\t')
        ++text;
    const bool relative = *text == '+';
    if (relative)
        ++text;
    if (*text < '0' || *text > '9')
        return nullptr;
    uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        value = value * 10 + static_cast<uint64_t>(*text - '0');
        // Tested after each digit, so the 64-bit value cannot overflow however long the number is.
        if (value > UINT32_MAX)
            return nullptr;
    }
    // A blank or the end of the text must follow the number: "12x" is refused.
    if (*text != '\0' && *text != ' ' && *text != '\t')
        return nullptr;
    // At game tick 100, "+5 LINE" gives tick 105 and answers "LINE". The sum can pass the 32-bit
    // limit even when the number did not, hence the second test below.
    if (relative)
        value += CGame::GetGameTick();
    if (value > UINT32_MAX)
        return nullptr;
    tick = static_cast<uint32_t>(value);
    while (*text == ' ' || *text == '\t')
        ++text;
    return text;
}

// Drops what was due at ticks the game has passed or jumped over. Entries for the tick itself
// stay, as lower_bound points at the first of them.
template <class Map>
void DropBefore(Map& map, uint32_t tick)
{
    map.erase(map.begin(), map.lower_bound(tick));
}

} // namespace

namespace
{

bool IsPlainSaveName(const char* name)
{
    if (name == nullptr || *name == '\0' || std::string(name).size() > MaxSaveNameLength)
        return false;
    // Dots, blanks and path separators are refused, so a name cannot lead out of the save folder
    // or bring its own extension.
    for (const char* c = name; *c != '\0'; ++c)
    {
        const bool plain =
            (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_' || *c == '-';
        if (!plain)
            return false;
    }
    return true;
}

std::string SaveNameIn(const CStr& saveFolder, const char* name)
{
    std::string folder = saveFolder.c_str();
    // A folder A gives A\run1.sav with or without a closing backslash of its own; an empty folder
    // gives run1.sav.
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder + name + ".sav";
}

} // namespace

std::string DeterminismSaveName(const char* name)
{
    return IsPlainSaveName(name) ? SaveNameIn(GetProfileSaveFolder(), name) : std::string();
}

std::string FindDeterminismSave(const char* name)
{
    if (!IsPlainSaveName(name))
        return {};
    // With no game running the profile's folder is the skirmish one, while a role-playing game saves in its own.
    const std::string candidates[] = {DeterminismSaveName(name),
                                      SaveNameIn(InterfaceService().GetSaveFolderFor(0, 0), name),
                                      SaveNameIn(InterfaceService().GetSaveFolderFor(0, 1), name)};
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    for (const std::string& file : candidates)
    {
        // A save written by another run is not known to the file system yet.
        if (files.GetFileTime(file.c_str()) == 0)
            files.AddFile(files.GetOutputFolder().c_str(), file.c_str());
        if (files.GetFileTime(file.c_str()) != 0)
            return file;
    }
    // Answered although no file was found, so that LoadNow can show the expected path in its trace
    // line when the load fails.
    return candidates[0];
}

void RunAfterGameTick()
{
    DeterminismState& state = Determinism();
    const uint32_t tick = CGame::GetGameTick();
    if (state.tickSeen && tick == state.lastTick)
        return;
    state.tickSeen = true;
    state.lastTick = tick;

    DropBefore(state.dueLines, tick);
    CConsole* console = CConsole::GetInstance();
    // One at a time: a line may add lines for this tick or load a game.
    for (auto due = state.dueLines.find(tick); due != state.dueLines.end() && due->first == tick;
         due = state.dueLines.find(tick))
    {
        // Copied and erased before it runs: the line may change the table, and the iterator could
        // then no longer be used.
        const DueLine line = due->second;
        state.dueLines.erase(due);
        state.runningScriptLine = line.fromScript;
        if (console != nullptr)
            console->ExecuteLine(line.text.c_str(), 0, 1);
        state.runningScriptLine = false;
        // The line has moved the game to another tick, by a load for example. The remaining lines,
        // the hash and the saves of the old tick no longer fit the running game.
        if (CGame::GetGameTick() != tick)
            return;
    }
    // With a period of 50 the hash comes at ticks 0, 50, 100 and so on. The test for 0 also keeps
    // the remainder from dividing by zero.
    if (state.hashPeriod != 0 && tick % state.hashPeriod == 0)
        TraceHash("");
    DropBefore(state.dueSaves, tick);
    for (auto due = state.dueSaves.find(tick); due != state.dueSaves.end() && due->first == tick;
         due = state.dueSaves.find(tick))
    {
        const std::string name = due->second;
        state.dueSaves.erase(due);
        SaveNow(name);
        // SaveNow may have loaded a game. If that game stands at this same tick, the other saves
        // due now still follow.
        if (CGame::GetGameTick() != tick)
            return;
    }
}

int32_t HashEveryCommand(int32_t period)
{
    // A negative period is refused and leaves the one in force unchanged.
    if (period < 0)
        return 0;
    Determinism().hashPeriod = static_cast<uint32_t>(period);
    return 1;
}

int32_t AtTickCommand(const char* text)
{
    uint32_t tick = 0;
    const char* rest = ReadTick(text, tick);
    DeterminismState& state = Determinism();
    // A tick already past is accepted here, but its line is dropped without running when
    // RunAfterGameTick handles the next new tick.
    if (rest == nullptr || *rest == '\0' || state.dueLines.size() >= MaxDueLines)
        return 0;
    state.dueLines.emplace(tick, DueLine{rest, FromScript()});
    return 1;
}

int32_t SeedCommand(int32_t seed)
{
    ResetGameSeeds();
    // A negative seed wraps round: -1 seeds with 4294967295.
    SeedGameRandom(static_cast<uint32_t>(seed));
    return 1;
}

int32_t SaveAtCommand(const char* text)
{
    uint32_t tick = 0;
    const char* rest = ReadTick(text, tick);
    std::string name;
    // FilesAllowed comes first, so a script's refusal is traced even when the text is bad too. The
    // name is checked now, so that a bad one fails here and not later at its tick.
    if (!FilesAllowed("Game.SaveAt") || rest == nullptr || !ScanAll(rest, "%s", nullptr, &name) ||
        DeterminismSaveName(name.c_str()).empty())
        return 0;
    Determinism().dueSaves.emplace(tick, name);
    return 1;
}

int32_t LoadAndGoCommand(const char* text)
{
    std::string name;
    if (!FilesAllowed("Game.LoadAndGo") || !ScanAll(text, "%s", nullptr, &name) ||
        DeterminismSaveName(name.c_str()).empty())
        return 0;
    DeterminismState& state = Determinism();
    // A save still due under this name has to come first. If a due line at tick 300 loads "a"
    // while "a" is to be saved at 300, the save is found here, and SaveNow then saves and loads
    // within the same RunAfterGameTick. The answer 1 means that the load was noted, not that it
    // worked.
    for (const auto& [tick, saved] : state.dueSaves)
    {
        if (saved == name)
        {
            // Only one load can wait; a later one takes its place.
            state.loadAfterSave = name;
            return 1;
        }
    }
    return LoadNow(name);
}

int32_t LocalOrderCommand(const char* text)
{
    int32_t values[5] = {0, 0, 0, 0, 0};
    const int32_t read = text != nullptr ? ScanArgs(text, "%d %d %d %d %d", values) : 0;
    CLocalPlayer* controller = CGame::GetLocalController();
    // PARAM may be left out, the four numbers before it may not.
    if (read < 4 || controller == nullptr || controller->GetPlayer() == nullptr)
        return 0;
    for (int32_t i = 0; i < 4; ++i)
    {
        // The command number has to fit 16 bits, the cell and the level one byte each. Without the
        // test the casts below would cut larger values, turning a cell of 256 into 0.
        if (values[i] < 0 || values[i] > (i == 0 ? 0xFFFF : 0xFF))
            return 0;
    }
    CPlayer* side = controller->GetPlayer();
    // The selection is emptied first, so that it ends up holding this side's units and nothing the
    // player had picked before. Empty entries and units that are not linked are passed over.
    controller->ClearSelection(side->GetWorldIndex());
    if (CPlayerUnitList* units = *side->GetUnits())
    {
        for (int32_t i = 0; i < units->GetSize(); ++i)
        {
            CGeneric* unit = (*units)[i];
            if (unit != nullptr && unit->IsLinked())
                controller->AddToSelection(unit);
        }
    }
    auto* command = new CCommand(static_cast<uint16_t>(values[0]));
    command->m_pos1 =
        CByte3(static_cast<uint8_t>(values[1]), static_cast<uint8_t>(values[2]), static_cast<uint8_t>(values[3]));
    // Without PARAM the command keeps the value its constructor left there. A negative one wraps:
    // -1 becomes 0xFFFFFFFF.
    if (read == 5)
        command->m_dwParam = static_cast<uint32_t>(values[4]);
    const int32_t sent = controller->SendCommand(command);
    command->Release();
    return sent;
}

// An interface command of the keys and buttons (191 to 325: group keys, formation, pings ...) for the local side,
// as its key would give it.
int32_t InterfaceCommandCommand(const char* text)
{
    int32_t id = 0;
    CLocalPlayer* controller = CGame::GetLocalController();
    if (text == nullptr || ScanArgs(text, "%d", &id) != 1 || controller == nullptr ||
        controller->GetPlayer() == nullptr)
        return 0;
    return controller->ExecuteInterfaceCommand(id, 0, 0);
}

// The local side begins placing a building of a named type, as its command panel does; the placement stays active.
int32_t BeginPlacementCommand(const char* text)
{
    CLocalPlayer* controller = CGame::GetLocalController();
    if (text == nullptr || controller == nullptr || controller->GetPlayer() == nullptr)
        return 0;
    CStr name(text);
    // The whole text is the type name, blanks inside it included, so only the ends are trimmed.
    name.TrimLeft();
    name.TrimRight();
    const int32_t type = FindRecordByName(name.c_str());
    if (type == -1)
        return 0;
    controller->StartBuildingPlacement(type);
    // Whether the placement began is read from the placement itself: it needs both a state other
    // than 0 and a ghost object.
    const bool begun = controller->m_placement.m_state != 0 && controller->m_placement.m_ghost != nullptr;
    TraceLog("Game.BeginPlacement: %s %s\n", name.c_str(), begun ? "placing" : "not begun");
    return begun ? 1 : 0;
}

int32_t SetHitPointsCommand(const char* text)
{
    int32_t values[3] = {0, 0, 0};
    // The hit points are cut to 16 bits below; without this limit 65536 would become 0.
    if (!DeveloperGateOpen() || !ScanAll(text, "%d %d %d", values) || values[2] < 0 || values[2] > 0xFFFF)
        return 0;
    CGamePlayer* owner = CGame::GetPlayer(values[0]);
    // The index passed here is a world slot, so INDEX counts the side's units in slot 0, whichever
    // world is shown.
    CPlayer* side = owner != nullptr ? owner->GetPlayer(0) : nullptr;
    CPlayerUnitList* units = side != nullptr ? *side->GetUnits() : nullptr;
    if (units == nullptr || values[1] < 0 || values[1] >= units->GetSize())
        return 0;
    // INDEX counts list entries, empty ones included. The cast gives null for an empty entry and
    // for a unit that is no map object, and both are refused.
    auto* unit = dynamic_cast<CMapObject*>((*units)[values[1]]);
    if (unit == nullptr || !unit->IsLinked())
        return 0;
    unit->SetHitPoints(static_cast<uint16_t>(values[2]));
    TraceLog("Game.SetHitPoints: side %d unit %d has %d hit points at tick %u\n", values[0], values[1], values[2],
             CGame::GetGameTick());
    return 1;
}

int32_t DumpStateCommand(const char* text)
{
    std::string name;
    if (!FilesAllowed("Game.DumpState") || !ScanAll(text, "%s", nullptr, &name) ||
        DeterminismSaveName(name.c_str()).empty())
        return 0;
    uint8_t* block = nullptr;
    int32_t size = 0;
    CStateDumpArchive archive;
    // The block is turned into text only if attaching, writing and closing all succeeded;
    // otherwise the dump stays empty and the command answers 0 below.
    const bool written = archive.Attach(new CMemoryStream(&block, &size, CStream::ModeWrite)) != 0 &&
                         WriteHashedState(archive) && archive.Close() != 0;
    std::string dump = written ? StateDumpText(block, size, archive.spans) : std::string();
    // The text has its own copy of what it needs by now. When no block was made, delete[] on null
    // does nothing.
    delete[] block;
    // Beside the saves, but not one: the save lists show files of the save extension only.
    std::string file = DeterminismSaveName(name.c_str());
    // The last four characters, ".sav", are cut off: run1.sav becomes run1-state.txt.
    file = file.substr(0, file.size() - std::string(".sav").size()) + "-state.txt";
    CSWDFile out(file.c_str(), CStream::ModeWrite);
    if (written && out.IsOpen())
        out.write(dump.data(), static_cast<int32_t>(dump.size()));
    // Closing is part of the test, so a file that fails only then is not reported as written.
    if (!written || !out.IsGood() || out.Close() == 0)
    {
        TraceLog("Game.DumpState: \"%s\" was not written\n", name.c_str());
        return 0;
    }
    TraceLog("Game.DumpState: \"%s\" written at tick %u\n", name.c_str(), CGame::GetGameTick());
    return 1;
}

void ResetDeterminismCommands()
{
    // A fresh state also clears tickSeen, so the next RunAfterGameTick does its work even at the
    // tick handled last.
    Determinism() = DeterminismState();
}

void RegisterDeterminismConsoleEntries()
{
    // Commands with a single number are value commands. The others receive their raw text and
    // parse it themselves, which allows names and optional parts.
    RegisterValueCommand({"Game.HashEvery"}, HashEveryCommand,
                         "Writes the state hash to the trace log after every N-th game tick (0: never).");
    RegisterTextCommand({"Game.AtTick"}, AtTickCommand, "Game.AtTick TICK LINE: runs the line after game tick TICK.");
    RegisterValueCommand({"Game.Seed"}, SeedCommand, "Sets the game's random seeds from one seed.");
    RegisterTextCommand({"Game.SaveAt"}, SaveAtCommand,
                        "Game.SaveAt TICK NAME: saves the game as NAME after game tick TICK.");
    RegisterTextCommand({"Game.LoadAndGo"}, LoadAndGoCommand,
                        "Game.LoadAndGo NAME: loads the save NAME (after a pending Game.SaveAt of it) and goes on.");
    RegisterTextCommand({"Game.LocalOrder"}, LocalOrderCommand,
                        "Game.LocalOrder COMMAND X Y LEVEL [PARAM]: orders every unit of the local side.");
    RegisterTextCommand({"Game.InterfaceCommand"}, InterfaceCommandCommand,
                        "Game.InterfaceCommand ID: the local side's interface command (191-325) as its key gives it.");
    RegisterTextCommand({"Game.BeginPlacement"}, BeginPlacementCommand,
                        "Game.BeginPlacement TYPE: the local side begins placing a building of the type.");
    RegisterTextCommand({"Game.DumpState"}, DumpStateCommand,
                        "Game.DumpState NAME: writes what the state hash covers, object by object, as NAME-state.txt.");
    RegisterTextCommand({"Game.HeroCommand"}, HeroCommandCommand,
                        "Game.HeroCommand C [N [N [N]]] [with TYPE] [item TYPE]: the local character's screen command.");
    RegisterTextCommand({"Game.SetHitPoints"}, SetHitPointsCommand,
                        "Game.SetHitPoints SIDE INDEX HP: sets one unit's hit points (debugging switch).");
}
