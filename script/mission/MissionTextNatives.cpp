#include "script/mission/MissionTextNatives.h"

#include "app/state/CGame.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/Translation.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "script/mission/MissionHumanPlayer.h"
#include "script/natives/TextFamilies.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/NativeFunction.h"
#include "script/runtime/ScriptErrorReports.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"

#include <cstdint>
#include <optional>

namespace
{

using textfamilies::CTextArguments;

// A saved game carries at most this many briefing entries, so the lists stop growing there.
constexpr int32_t MaxBriefingEntries = CAIW::MaxLoadedCount;

// A script's key or name: null for a null address (or a call without guest memory).
std::optional<CStr> NarrowArgument(const CNativeCall& call, int32_t word)
{
    return CGuestText(call.memory, call.arguments[word]).Narrow();
}

// ---- Console texts --------------------------------------------------------------------------------------------

// Arguments: host, key, text arguments. The text becomes the console text line of the host's world; a controller
// shows it only while that world is on screen.
void SetConsoleTextFormatted(const CNativeCall& call, const CTextArguments& texts)
{
    const std::optional<CStr> key = NarrowArgument(call, 1);
    if (!key.has_value())
        return;
    const CWStr text = texts.Format(key->c_str());
    CAIW* host = CAIW::FromScriptHandle(call.arguments[0]);
    if (host == nullptr)
    {
        ReportScriptError0("SetConsoleText2", nullptr);
        return;
    }
    if (CLocalPlayer* controller = CGame::GetLocalController())
        controller->SetConsoleText2(host->GetWorld(), text);
}

// The key's translation for both SetConsoleText members; nothing (and no report) for a null key or without a
// controller.
CLocalPlayer* ConsoleTextTarget(uint32_t handle, const CGuestText& key, CWStr& text, CAIW*& host)
{
    host = CAIW::FromScriptHandle(handle);
    if (host == nullptr)
    {
        ReportScriptError0("SetConsoleText", nullptr);
        return nullptr;
    }
    const std::optional<CStr> name = key.Narrow();
    CLocalPlayer* controller = CGame::GetLocalController();
    if (!name.has_value() || controller == nullptr)
        return nullptr;
    TranslateHook(text, name->c_str());
    return controller;
}

// The console text line of the host's world.
void SetConsoleTextOfWorld(uint32_t handle, CGuestText key)
{
    CWStr text;
    CAIW* host = nullptr;
    if (CLocalPlayer* controller = ConsoleTextTarget(handle, key, text, host))
        controller->SetConsoleText2(host->GetWorld(), text);
}

// The pinned console text, whichever world is on screen.
void SetConsoleTextPinned(uint32_t handle, CGuestText key)
{
    CWStr text;
    CAIW* host = nullptr;
    if (CLocalPlayer* controller = ConsoleTextTarget(handle, key, text, host))
        controller->SetConsoleText(text);
}

// ---- Briefings ------------------------------------------------------------------------------------------------

// A briefing entry brings the host's world into the current view when the view shows another one (and the world
// is an active one: the interface decides).
void ShowHostWorld(const CAIW& host)
{
    CW* world = host.GetWorld();
    if (world != nullptr && CGame::GetCurrentWorld() != world)
        InterfaceService().SwitchToWorld(world, 0);
}

void AppendBriefing(CAIW& host, const CWStr& text, const std::optional<CStr>& name)
{
    host.m_aBriefingTexts.Add(text);
    host.m_aBriefingNames.Add(name.has_value() ? *name : CStr());
    ShowHostWorld(host);
}

// Arguments: host, entry name, key, text arguments.
void AddBriefingFormatted(const CNativeCall& call, const CTextArguments& texts)
{
    const std::optional<CStr> key = NarrowArgument(call, 2);
    if (!key.has_value())
        return;
    const CWStr text = texts.Format(key->c_str());
    CAIW* host = CAIW::FromScriptHandle(call.arguments[0]);
    if (host == nullptr || host->m_aBriefingTexts.GetSize() >= MaxBriefingEntries)
    {
        ReportScriptError0("AddBriefing", host);
        return;
    }
    AppendBriefing(*host, text, NarrowArgument(call, 1));
}

// The key's plain translation: a placeholder stays as it stands.
void AddBriefingPlain(uint32_t handle, CGuestText name, CGuestText key)
{
    CAIW* host = CAIW::FromScriptHandle(handle);
    const std::optional<CStr> keyText = key.Narrow();
    if (host == nullptr || !keyText.has_value() || host->m_aBriefingTexts.GetSize() >= MaxBriefingEntries)
    {
        ReportScriptErrorS("AddBriefing", host, keyText.has_value() ? keyText->c_str() : nullptr);
        return;
    }
    AppendBriefing(*host, CWStr(Translate(keyText->c_str())), name.Narrow());
}

// ---- Goal texts -----------------------------------------------------------------------------------------------

// Arguments: host, goal, key, text arguments. The text is made before the human player is looked for.
void RegisterGoalFormatted(const CNativeCall& call, const CTextArguments& texts)
{
    const std::optional<CStr> key = NarrowArgument(call, 2);
    if (!key.has_value())
        return;
    const int32_t goal = static_cast<int32_t>(call.arguments[1]);
    const CWStr text = texts.Format(key->c_str());
    CAIW* host = CAIW::FromScriptHandle(call.arguments[0]);
    CPlayer* player = FindMissionHumanPlayer(host);
    if (player == nullptr)
    {
        ReportScriptError("RegisterGoal", host, goal);
        return;
    }
    player->RegisterGoal(goal, text);
}

void RegisterGoalPlain(uint32_t handle, int32_t goal, CGuestText key)
{
    const std::optional<CStr> keyText = key.Narrow();
    if (!keyText.has_value())
        return;
    CAIW* host = CAIW::FromScriptHandle(handle);
    CPlayer* player = FindMissionHumanPlayer(host);
    if (player == nullptr)
    {
        ReportScriptErrorIS("RegisterGoal", host, goal, keyText->c_str());
        return;
    }
    player->RegisterGoal(goal, CWStr(Translate(keyText->c_str())));
}

// The object word and the head's parameters of each family.
constexpr int32_t ConsoleTextHeadWords = 2;
constexpr int32_t BriefingHeadWords = 3;
constexpr int32_t GoalHeadWords = 3;

} // namespace

void BindMissionTextNatives(CNativeTable& table)
{
    using textfamilies::BindTextFamily;
    BindTextFamily<&SetConsoleTextFormatted, ConsoleTextHeadWords>(table, "ScriptMission", "SetConsoleText2", "string");
    BindTextFamily<&AddBriefingFormatted, BriefingHeadWords>(table, "ScriptMission", "AddBriefing", "string,string");
    BindTextFamily<&RegisterGoalFormatted, GoalHeadWords>(table, "ScriptMission", "RegisterGoal", "int,string");
    // The pinned member comes first in the table, the world's member after it.
    BindNative<&SetConsoleTextPinned>(table, table.Find("ScriptMission", "SetConsoleText", "string", 0));
    BindNative<&SetConsoleTextOfWorld>(table, table.Find("ScriptMission", "SetConsoleText", "string", 1));
    BindNative<&AddBriefingPlain>(table, "ScriptMission", "AddBriefing", "string,string");
    BindNative<&RegisterGoalPlain>(table, "ScriptMission", "RegisterGoal", "int,string");
}
