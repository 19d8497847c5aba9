// The natives of a script's player that put texts before the human player and keep the player's goals. Console
// texts show only for the side played on this machine; goals change on any player, and the controller that plays
// the player announces them.
#include "script/natives/PlayerTextNatives.h"

#include "app/state/CGame.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/Translation.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/natives/LocalController.h"
#include "script/natives/TextFamilies.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/NativeFunction.h"
#include "script/runtime/ScriptErrorReports.h"

#include <cstdint>
#include <optional>

namespace playertexts
{
namespace
{

using scriptplayers::LocalControllerOf;
using textfamilies::CTextArguments;

CPlayer* PlayerOf(uint32_t handle)
{
    return CScriptHandles::Global().ResolveAs<CPlayer>(handle, ClassIds::Player);
}

// ---- Console texts --------------------------------------------------------------------------------------------

// Arguments: player, key, text arguments. The text is made before the player is looked at.
void SetConsoleTextFormatted(const CNativeCall& call, const CTextArguments& texts)
{
    const std::optional<CStr> key = CGuestText(call.memory, call.arguments[1]).Narrow();
    if (!key.has_value())
        return;
    const CWStr text = texts.Format(key->c_str());
    CPlayer* player = PlayerOf(call.arguments[0]);
    if (player == nullptr)
    {
        ReportScriptError0("SetConsoleText2", nullptr);
        return;
    }
    if (CLocalPlayer* controller = LocalControllerOf(*player))
        controller->SetConsoleText2(player->GetWorld(), text);
}

// The player and the key's translation for both plain members; a null player or key is reported.
CLocalPlayer* ConsoleTextOf(uint32_t handle, const CGuestText& key, CWStr& text, CPlayer*& player)
{
    player = PlayerOf(handle);
    const std::optional<CStr> name = key.Narrow();
    if (player == nullptr || !name.has_value())
    {
        ReportScriptError0("SetConsoleText", nullptr);
        return nullptr;
    }
    CLocalPlayer* controller = LocalControllerOf(*player);
    if (controller != nullptr)
        TranslateHook(text, name->c_str());
    return controller;
}

// The console line of the player's world: shown while that world is on screen and no text is pinned.
void SetConsoleTextOfWorld(uint32_t handle, CGuestText key)
{
    CWStr text;
    CPlayer* player = nullptr;
    if (CLocalPlayer* controller = ConsoleTextOf(handle, key, text, player))
        controller->SetConsoleText2(player->GetWorld(), text);
}

// The pinned console text, whichever world is on screen.
void SetConsoleTextPinned(uint32_t handle, CGuestText key)
{
    CWStr text;
    CPlayer* player = nullptr;
    if (CLocalPlayer* controller = ConsoleTextOf(handle, key, text, player))
        controller->SetConsoleText(text);
}

// ---- Goals ----------------------------------------------------------------------------------------------------

// Arguments: player, goal, key, text arguments.
void RegisterGoalFormatted(const CNativeCall& call, const CTextArguments& texts)
{
    const std::optional<CStr> key = CGuestText(call.memory, call.arguments[2]).Narrow();
    if (!key.has_value())
        return;
    const int32_t goal = static_cast<int32_t>(call.arguments[1]);
    const CWStr text = texts.Format(key->c_str());
    CPlayer* player = PlayerOf(call.arguments[0]);
    if (player == nullptr)
    {
        ReportScriptError("RegisterGoal", nullptr, goal);
        return;
    }
    player->RegisterGoal(goal, text);
}

// The key's plain translation: a placeholder stays as it stands.
void RegisterGoalPlain(uint32_t handle, int32_t goal, CGuestText key)
{
    const std::optional<CStr> name = key.Narrow();
    if (!name.has_value())
        return;
    CPlayer* player = PlayerOf(handle);
    if (player == nullptr)
    {
        ReportScriptErrorIS("RegisterGoal", nullptr, goal, name->c_str());
        return;
    }
    CWStr text;
    TranslateHook(text, name->c_str());
    player->RegisterGoal(goal, text);
}

void EnableGoal(uint32_t handle, int32_t goal, int32_t enabled)
{
    if (CPlayer* player = PlayerOf(handle))
        player->EnableGoal(goal, enabled);
    else
        ReportScriptError2("EnableGoal", nullptr, goal, enabled);
}

void EnableGoalAnnounced(uint32_t handle, int32_t goal, int32_t enabled, int32_t announce)
{
    if (CPlayer* player = PlayerOf(handle))
        player->EnableGoalEx(goal, enabled, announce);
    else
        ReportScriptError2("EnableGoal", nullptr, goal, enabled);
}

void SetGoalState(uint32_t handle, int32_t goal, int32_t state)
{
    if (CPlayer* player = PlayerOf(handle))
        player->SetGoalState(goal, state);
    else
        ReportScriptError2("SetGoalState", nullptr, goal, state);
}

void SetGoalStateAnnounced(uint32_t handle, int32_t goal, int32_t state, int32_t announce)
{
    if (CPlayer* player = PlayerOf(handle))
        player->SetGoalStateEx(goal, state, announce);
    else
        ReportScriptError2("SetGoalState", nullptr, goal, state);
}

int32_t GetGoalState(uint32_t handle, int32_t goal)
{
    if (CPlayer* player = PlayerOf(handle))
        return player->GetGoalState(goal);
    ReportScriptError("GetGoalState", nullptr, goal);
    return 0;
}

int32_t IsGoalEnabled(uint32_t handle, int32_t goal)
{
    if (CPlayer* player = PlayerOf(handle))
        return player->IsGoalEnabled(goal);
    ReportScriptError("IsGoalEnabled", nullptr, goal);
    return 0;
}

int32_t GetNumberOfEnabledGoals(uint32_t handle)
{
    if (const CPlayer* player = PlayerOf(handle))
        return player->GetNumberOfEnabledGoals();
    ReportScriptError0("GetNumberOfEnabledGoals", nullptr);
    return 0;
}

// One native of the class by name, parameter list and occurrence among natives of that signature.
struct SRow
{
    const char* name;
    const char* parameters;
    int32_t occurrence;
    NativeThunk thunk;
    int32_t arity;
};

template <auto Function>
constexpr SRow Row(const char* name, const char* parameters, int32_t occurrence = 0)
{
    return {name, parameters, occurrence, &CNativeFunction<Function>::Thunk, CNativeFunction<Function>::kArity};
}

// The two SetConsoleText natives share their signature; the table lists natives by index, so the pinned text (the
// lower index) comes first and the world's line after it.
constexpr SRow Rows[] = {
    Row<&SetConsoleTextPinned>("SetConsoleText", "string", 0),
    Row<&SetConsoleTextOfWorld>("SetConsoleText", "string", 1),
    Row<&EnableGoal>("EnableGoal", "int,int"),
    Row<&EnableGoalAnnounced>("EnableGoal", "int,int,int"),
    Row<&SetGoalState>("SetGoalState", "int,int"),
    Row<&SetGoalStateAnnounced>("SetGoalState", "int,int,int"),
    Row<&GetGoalState>("GetGoalState", "int"),
    Row<&IsGoalEnabled>("IsGoalEnabled", "int"),
    Row<&RegisterGoalPlain>("RegisterGoal", "int,string"),
    Row<&GetNumberOfEnabledGoals>("GetNumberOfEnabledGoals", ""),
};

// The player word and the head's parameters of each family.
constexpr int32_t ConsoleTextHeadWords = 2;
constexpr int32_t GoalHeadWords = 3;

void BindAll(CNativeTable& table)
{
    constexpr const char* Player = "ScriptPlayer";
    for (const SRow& row : Rows)
        table.Bind(table.Find(Player, row.name, row.parameters, row.occurrence), row.thunk, row.arity);
    using textfamilies::BindTextFamily;
    BindTextFamily<&SetConsoleTextFormatted, ConsoleTextHeadWords>(table, Player, "SetConsoleText2", "string");
    BindTextFamily<&RegisterGoalFormatted, GoalHeadWords>(table, Player, "RegisterGoal", "int,string");
}

} // namespace
} // namespace playertexts

void BindPlayerTextNatives(CNativeTable& table)
{
    playertexts::BindAll(table);
}
