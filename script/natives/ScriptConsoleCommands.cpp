/*
 * Backs the console commands that try out and reload scripts. RunScriptCommand splits its line
 * into a module name, an optional step count and an optional object, which NameObject turns into
 * an engine object; it then loads the module, makes an instance, starts it, steps it and destroys
 * it within the one call. The reload commands pass the request to the current world's script, the
 * campaign or all loaded modules. RegisterScriptConsoleCommands ties these functions to their
 * console names and also registers the campaign, goal and objects-file commands.
 */
#include "script/natives/ScriptConsoleCommands.h"

#include "ai/CAIPlatoon.h"
#include "app/state/CGame.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CStr.h"
#include "core/ConsoleNames.h"
#include "core/TraceLog.h"
#include "objects/CGeneric.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/PlayerQueueTables.h"
#include "script/mission/CAIW.h"
#include "script/natives/CampaignMissionNatives.h"
#include "script/natives/CampaignNatives.h"
#include "script/natives/GoalConsoleCommands.h"
#include "script/natives/ObjectsFile.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptInstance.h"
#include "world/CW.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// The steps run in one go inside the console command, so this bounds how long a mistyped count can
// hold up the caller.
constexpr int32_t MaxSteps = 1000000;
constexpr int32_t CommandStart = 3;

// The line goes to the trace log even when there is no console to print it.
void Tell(const CStr& line)
{
    TraceLog("%s\n", line.c_str());
    if (CConsole* console = CConsole::GetInstance())
        console->PrintText(line);
}

// A whole decimal number of the line, or nothing.
std::optional<int32_t> Number(const std::string& word)
{
    if (word.empty())
        return std::nullopt;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise spoil a good number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(word.c_str(), &end, 10);
    // The end test refuses words such as "12a" or "unit", where parsing stops early. The INT32
    // limits matter where long has 64 bits and strtol itself sees no overflow.
    if (errno != 0 || end == nullptr || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

// The engine object a line names, with the words that name it.
struct SNamedObject
{
    // Stays null when the line names no object; the instance is then made on none.
    CScriptHandleTarget* object = nullptr;
    std::string description;
    // A platoon made for the run ("platoon P [W]"), disposed of after it.
    CAIPlatoon* platoon = nullptr;
};

// A side's player in a world, or null with the reason told.
CPlayer* SideInWorld(int32_t side, int32_t world, const char* name)
{
    // Both numbers come from the typed line, so they are tested before they are used to look
    // anything up.
    if (side < 0 || side >= CGame::MaxPlayers)
    {
        Tell(StrFormat("Script.Run: %s: side %d is outside 0..%d", name, side, CGame::MaxPlayers - 1));
        return nullptr;
    }
    if (world < 0 || world >= CGame::MaxWorlds)
    {
        Tell(StrFormat("Script.Run: %s: world %d is outside 0..%d", name, world, CGame::MaxWorlds - 1));
        return nullptr;
    }
    CGamePlayer* owner = CGame::GetPlayer(side);
    // An empty side and a side without a player in this world end in the same message.
    CPlayer* player = owner != nullptr ? owner->GetPlayer(world) : nullptr;
    if (player == nullptr)
        Tell(StrFormat("Script.Run: %s: side %d has no player in world %d", name, side, world));
    return player;
}

// The object of "world W", "player P [W]", "platoon P [W]" (a new platoon of the side, with the built-in platoon
// script), "unit P I [W]" or "building P I [W]"; nothing, with one line told, when the words name none.
std::optional<SNamedObject> NameObject(const std::vector<std::string>& words, const char* name)
{
    // The caller must pass at least one word; RunScriptCommand comes here only when words are left
    // after the name and count.
    const std::string& keyword = words[0];
    const bool listed = keyword == "unit" || keyword == "building";
    const size_t numbers = words.size() - 1;
    const bool side = keyword == "player" || keyword == "platoon";
    // The numbers a keyword cannot do without: one for world, player and platoon, two for unit and
    // building. It is also the index of the optional world number in values.
    const size_t least = keyword == "world" || side ? 1 : 2;
    if (keyword != "world" && !side && !listed)
    {
        Tell(StrFormat("Script.Run: %s: \"%s\" names no object (world, player, platoon, unit or building)", name,
                       keyword.c_str()));
        return std::nullopt;
    }
    std::vector<int32_t> values;
    for (size_t i = 1; i < words.size(); ++i)
    {
        const std::optional<int32_t> value = Number(words[i]);
        if (!value)
        {
            Tell(StrFormat("Script.Run: %s: \"%s\" is no number", name, words[i].c_str()));
            return std::nullopt;
        }
        values.push_back(*value);
    }
    // Every keyword but world may take one number more than its least: "unit 0 3 1" has three and
    // passes, "world 0 1" has two and is refused. After this test values[0] exists, and values[1]
    // too for a unit or building.
    if (numbers < least || numbers > (keyword == "world" ? 1 : least + 1))
    {
        Tell(StrFormat("Script.Run: %s: %s takes %s", name, keyword.c_str(),
                       keyword == "world" ? "W"
                       : side             ? "P [W]"
                                          : "P I [W]"));
        return std::nullopt;
    }
    if (keyword == "world")
    {
        const int32_t world = values[0];
        if (world < 0 || world >= CGame::MaxWorlds)
        {
            Tell(StrFormat("Script.Run: %s: world %d is outside 0..%d", name, world, CGame::MaxWorlds - 1));
            return std::nullopt;
        }
        CW* map = CGame::GetWorld(world);
        CAIW* host = map != nullptr ? map->m_script : nullptr;
        if (host == nullptr)
        {
            Tell(StrFormat("Script.Run: %s: world %d has no script host", name, world));
            return std::nullopt;
        }
        return SNamedObject{host, StrFormat("world %d", world).c_str()};
    }
    // With "unit 0 3 1" least is 2, so values[2] gives world 1; "player 2" has no values[1] and
    // falls back to world 0.
    const int32_t world = values.size() > least ? values[least] : 0;
    CPlayer* player = SideInWorld(values[0], world, name);
    if (player == nullptr)
        return std::nullopt;
    if (keyword == "platoon")
    {
        auto* platoon = new CAIPlatoon();
        // A platoon that fails to start is given back here, since the caller gets no object and
        // could not release it.
        if (platoon->Init(player, 0, CGuid()) == 0)
        {
            platoon->Release();
            Tell(StrFormat("Script.Run: %s: side %d makes no platoon in world %d", name, values[0], world));
            return std::nullopt;
        }
        SNamedObject named{platoon, StrFormat("platoon %d %d", values[0], world).c_str()};
        // Set only for a platoon made here; it tells RunScriptCommand to dispose of the object,
        // whereas the other kinds belong to the game and are left alone.
        named.platoon = platoon;
        return named;
    }
    if (!listed)
        return SNamedObject{player, StrFormat("player %d %d", values[0], world).c_str()};
    // The list pointer may be null; it then counts as size 0, so every index fails the range test
    // below.
    CPlayerUnitList* list = keyword == "unit" ? *player->GetUnits() : *player->GetBuildings();
    const int32_t index = values[1];
    const int32_t size = list != nullptr ? list->GetSize() : 0;
    CGeneric* object = index >= 0 && index < size ? (*list)[index] : nullptr;
    // Covers an index out of range as well as an empty slot in the list.
    if (object == nullptr)
    {
        Tell(StrFormat("Script.Run: %s: side %d has no %s %d in world %d (%d listed)", name, values[0], keyword.c_str(),
                       index, world, size));
        return std::nullopt;
    }
    const CShort3& at = object->GetPosition();
    return SNamedObject{object, StrFormat("%s %d %d %d at %d,%d,%d", keyword.c_str(), values[0], index, world,
                                          at.GetCellX(), at.GetCellY(), at.GetLevel())
                                    .c_str()};
}

} // namespace

int32_t RunScriptCommand(const char* text)
{
    // A null text reads as an empty line, which ends with 0 and no message.
    std::istringstream line(text != nullptr ? text : "");
    std::vector<std::string> words;
    for (std::string word; line >> word;)
        words.push_back(word);
    if (words.empty())
        return 0;
    const std::string name = words[0];
    words.erase(words.begin());
    int32_t steps = 1;
    if (!words.empty())
    {
        // The count may be left out: if the next word is no number it stays in the list as the
        // start of the object's name.
        if (const std::optional<int32_t> count = Number(words[0]))
        {
            // 5000000 becomes 1000000 and -4 becomes 0; with 0 steps the script still gets its
            // start command.
            steps = std::clamp(*count, 0, MaxSteps);
            words.erase(words.begin());
        }
    }
    SNamedObject named;
    if (!words.empty())
    {
        // The object is settled before the module is loaded, so leaving here has nothing to clean
        // up.
        const std::optional<SNamedObject> found = NameObject(words, name.c_str());
        if (!found)
            return 0;
        named = *found;
        Tell(StrFormat("Script.Run: %s runs on %s", name.c_str(), named.description.c_str()));
    }
    // The platoon made for the run lets its members go and leaves service afterwards.
    const auto endPlatoon = [&named]
    {
        // Does nothing for the other kinds of object. From here on each way out of the function
        // must call this, or a platoon made for the run would stay behind.
        if (named.platoon == nullptr)
            return;
        named.platoon->Dispose();
        named.platoon->Release();
        named.platoon = nullptr;
    };
    CCompiledScript* module = CCompiledScript::GetByFileName(name.c_str());
    if (module == nullptr)
    {
        endPlatoon();
        Tell(StrFormat("Script.Run: %s does not load", name.c_str()));
        return 0;
    }
    CScriptInstance* instance = CScriptInstance::Create(module, named.object);
    // The reference from GetByFileName is given back before the result is tested, so the failure
    // path below need not do it.
    CCompiledScript::Release(module);
    if (instance == nullptr)
    {
        endPlatoon();
        Tell(StrFormat("Script.Run: %s has no instance", name.c_str()));
        return 0;
    }
    // The start command goes in before the first step.
    instance->CallCommand0(CommandStart);
    for (int32_t step = 0; step < steps; ++step)
        instance->Step();
    // Sleep and fault state are read while the instance still exists. The instance is destroyed
    // before the platoon it was made on, so it does not outlive its object.
    const int32_t sleep = instance->GetSleep();
    const bool faulted = instance->IsFaulted();
    CScriptInstance::Destroy(instance);
    endPlatoon();
    Tell(StrFormat("Script.Run: %s: %d steps, sleep %d, faults %d", name.c_str(), steps, sleep, faulted ? 1 : 0));
    // 1 means that the run took place, even if the script faulted; the faults show in the line
    // told above.
    return 1;
}

int32_t ReloadMissionScriptCommand()
{
    // A missing world, host or script instance each leads to 0; otherwise the answer of
    // ReloadScript is passed on as it is.
    CW* world = CGame::GetCurrentWorld();
    CAIW* host = world != nullptr ? world->m_script : nullptr;
    CScriptInstance* script = host != nullptr ? host->GetScriptInstance() : nullptr;
    return script != nullptr ? script->ReloadScript() : 0;
}

int32_t ReloadCampaignScriptCommand()
{
    return ReloadCampaignScript();
}

int32_t ReloadAllScriptsCommand()
{
    return CCompiledScript::ReloadAll();
}

void RegisterScriptConsoleCommands()
{
    // This command takes the rest of the line as text, hence InitCommandRetIntStr; the reload
    // commands below take no argument.
    CConsoleVar run;
    run.InitCommandRetIntStr(ConsoleNames::ScriptRun, &RunScriptCommand)
        .SetHelp("\"NAME [STEPS] [world W | player P [W] | platoon P [W] | unit P I [W] | building P I [W]]\": loads "
                 "a script module, makes its instance on the object named (none without; a platoon is made for the "
                 "run and disposed of after it), calls its command 3 and steps it STEPS times (1).");
    RegisterConsoleVar(run);
    CConsoleVar mission;
    mission.InitCommandRetInt(ConsoleNames::MissionReloadScript, &ReloadMissionScriptCommand)
        .SetHelp("Reloads the current world's mission script when its file changed: 1 reloaded, 111 unchanged, 0 no "
                 "script.");
    RegisterConsoleVar(mission);
    CConsoleVar campaign;
    campaign.InitCommandRetInt(ConsoleNames::CampaignReloadScript, &ReloadCampaignScriptCommand)
        .SetHelp("Reloads the campaign script when its file changed: 1 reloaded, 111 unchanged, 0 no campaign.");
    RegisterConsoleVar(campaign);
    CConsoleVar all;
    all.InitCommandRetInt(ConsoleNames::ScriptReloadAll, &ReloadAllScriptsCommand)
        .SetHelp("Reloads every loaded script module whose file changed; answers how many were reloaded.");
    RegisterConsoleVar(all);
    CConsoleVar rect;
    // This one is a variable and not a command: it is given the address of the switch held by
    // CAIW, so the console setting and the missions share one value.
    rect.InitInt(ConsoleNames::MissionNoGameRect, &CAIW::NoGameRectSwitch())
        .SetRange(0, 1)
        .SetDefault(0)
        .SetHelp("1 lifts the missions' game rectangles: units and the cursor may go anywhere on the map.");
    RegisterConsoleVar(rect);
    RegisterCampaignConsoleCommands();
    RegisterGoalConsoleCommands();
    objectsfile::RegisterConsoleCommands();
}
