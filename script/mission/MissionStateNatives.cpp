/*
 * Gives a mission script its mission and world numbers, timers, players, units by cell, the
 * world's edges, the camera and the human player's goals. A native resolves its handle to a CAIW
 * host, checks what the script passed, then reads or changes the host, its world or a CPlayer.
 * Objects go back to the script as handles, with 0 for none. Most failures are reported under the
 * script's name for the native and answer a fixed value. The cell natives meet in UnitAt, the
 * edges in WorldEdge and the goals in GoalTarget, so a change to one of these reaches its whole
 * group.
 */
#include "script/mission/MissionStateNatives.h"

#include "app/state/CGame.h"
#include "core/CInt4.h"
#include "core/CRefPtr.h"
#include "objects/CMapObject.h"
#include "objects/CellLookups.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "script/mission/MissionHumanPlayer.h"
#include "script/natives/CampaignNatives.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/NativeFunction.h"
#include "script/runtime/ScriptErrorReports.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"
#include "world/CellLayers.h"

namespace
{

// The cell type of a cell held by a cell object on the surface.
constexpr uint32_t CellObjectCellType = 5;
// The highest level a script may ask for, so 0 (the surface) and 1 pass.
constexpr int32_t MaxUnitLevel = 1;

// Takes null so that the result of a look-up can be passed straight in; the script then sees 0.
uint32_t HandleOf(CScriptHandleTarget* object)
{
    return object != nullptr ? CScriptHandles::Global().HandleOf(object) : 0;
}

// The rectangle test of the platform: left and top inside, right and bottom outside.
bool InsideRect(const CInt4& rect, int32_t x, int32_t y)
{
    // With left 0 and right 64, x = 63 is inside and x = 64 is not.
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

// ---- World, mission and campaign --------------------------------------------------------------------------------

int32_t GetWorldNum(uint32_t handle)
{
    const CAIW* host = CAIW::FromScriptHandle(handle);
    if (host == nullptr)
    {
        ReportScriptError0("GetWorldNum", nullptr);
        return 0;
    }
    // A host without a world is no error here: it answers 0 with no report.
    return host->GetWorld() != nullptr ? CGame::FindWorldSlot(host->GetWorld()) : 0;
}

int32_t GetMissionNum(uint32_t handle)
{
    const CAIW* host = CAIW::FromScriptHandle(handle);
    if (host == nullptr)
    {
        // Failure answers -1 here, unlike the 0 of most natives in these groups, so a script must
        // test for that value.
        ReportScriptError0("GetMissionNum", nullptr);
        return -1;
    }
    return host->m_nMissionNum;
}

void SendCampaignEvent(uint32_t handle, int32_t a, int32_t b)
{
    const CAIW* host = CAIW::FromScriptHandle(handle);
    // The host supplies the mission number and the script only the two values. A null host drops
    // the event without a report.
    if (host != nullptr)
        NotifyCampaign(host->m_nMissionNum, a, b);
}

void SetTimer(uint32_t handle, int32_t timer, int32_t period)
{
    CAIW* host = CAIW::FromScriptHandle(handle);
    // The timer number is checked before it reaches the host, so valid ones run from 0 to
    // TimerCount - 1. The host may be null in the report.
    if (host == nullptr || timer < 0 || timer >= CAIW::TimerCount || period < 0)
    {
        ReportScriptError2("SetTimer", host, timer, period);
        return;
    }
    // A period of 0 turns the timer off: (0, 0) passes TimerOff for timer 0, while (0, 50) passes
    // 50.
    host->SetTimer(timer, period == 0 ? CAIW::TimerOff : period);
}

int32_t GetMissionTime(uint32_t handle)
{
    const CAIW* host = CAIW::FromScriptHandle(handle);
    if (host == nullptr)
    {
        ReportScriptError0("GetMissionTime", nullptr);
        return 0;
    }
    // The time is the tick count of the host's own world, not a number of seconds. Without a world
    // it is 0, unreported.
    return host->GetWorld() != nullptr ? static_cast<int32_t>(host->GetWorld()->m_tickCount) : 0;
}

uint32_t GetPlayer(uint32_t handle, int32_t number)
{
    CAIW* host = CAIW::FromScriptHandle(handle);
    if (host == nullptr || number < 0 || number >= CAIW::MaxPlayers)
    {
        ReportScriptError("GetPlayer", host, number);
        return 0;
    }
    // A number in range whose entry is null gives 0 without a report; only a null host or a number
    // out of range is reported.
    return HandleOf(host->GetPlayerEntry(number));
}

// ---- Units by cell and the world's rectangle --------------------------------------------------------------------

// The object at the cell: on the surface a cell held by a cell object answers that object, any other cell the
// moving unit standing there. The look-up's reference is let go: the script keeps none of its own.
uint32_t UnitAt(int32_t x, int32_t y, int32_t level)
{
    // Owns the reference the look-up hands over and drops it when the function returns, on either
    // path.
    CRefPtr<CMapObject> holder;
    // The order matters: the cell must be known to lie inside before CellIndex is used on it. The
    // mask strips the other bits of the word, so only the cell type is compared.
    const bool held = level == 0 && IsCellInside(x, y) &&
                      (CellLayers().cellWord[CellIndex(x, y)] & CCellLayers::CellTypeMask) == CellObjectCellType;
    if (held)
        GetObjectInCellOfType5(x, y, 0, holder);
    else
        GetMovingUnitInCell(x, y, level, holder);
    // The handle is taken while holder still keeps the object; with nothing found it is 0.
    return HandleOf(holder.Get());
}

// Tests the host and its world before reading the rectangle, so callers can pass the result of
// FromScriptHandle unchecked.
bool InHostWorld(const CAIW* host, int32_t x, int32_t y)
{
    return host != nullptr && host->GetWorld() != nullptr && InsideRect(host->GetWorld()->m_rect, x, y);
}

uint32_t GetUnit(uint32_t handle, int32_t x, int32_t y)
{
    CAIW* host = CAIW::FromScriptHandle(handle);
    // A null host, a missing world and a cell outside the rectangle share one report. An empty
    // cell inside it is no failure and just gives 0.
    if (!InHostWorld(host, x, y))
    {
        ReportScriptError2("GetUnit", host, x, y);
        return 0;
    }
    return UnitAt(x, y, 0);
}

uint32_t GetUnitOnLevel(uint32_t handle, int32_t x, int32_t y, int32_t level)
{
    CAIW* host = CAIW::FromScriptHandle(handle);
    // The level is refused before any look-up. The report below uses the name GetUnit because
    // scripts know both members by it; the third number tells them apart.
    if (level < 0 || level > MaxUnitLevel || !InHostWorld(host, x, y))
    {
        ReportScriptError3("GetUnit", host, x, y, level);
        return 0;
    }
    // With level 0 this is the same look-up as the member without a level.
    return UnitAt(x, y, level);
}

// One edge of the host world's rectangle; 0 without a host (reported) or a world.
template <int32_t CInt4::*Edge>
int32_t WorldEdge(uint32_t handle, const char* name)
{
    const CAIW* host = CAIW::FromScriptHandle(handle);
    if (host == nullptr)
    {
        ReportScriptError0(name, nullptr);
        return 0;
    }
    // Edge is a pointer to a member fixed at compile time, so one body serves the four natives and
    // they cannot drift apart in their failure handling.
    return host->GetWorld() != nullptr ? host->GetWorld()->m_rect.*Edge : 0;
}

// The left edge belongs to the world, so the answer can serve as the first column of a scan.
int32_t GetLeft(uint32_t handle)
{
    return WorldEdge<&CInt4::left>(handle, "GetLeft");
}

int32_t GetTop(uint32_t handle)
{
    return WorldEdge<&CInt4::top>(handle, "GetTop");
}

// The right edge lies just outside: an answer of 128 means the last column is 127, and GetUnit
// refuses x = 128. A script loop must therefore stop before it.
int32_t GetRight(uint32_t handle)
{
    return WorldEdge<&CInt4::right>(handle, "GetRight");
}

// As with the right edge, the last row of the world is one less than the answer.
int32_t GetBottom(uint32_t handle)
{
    return WorldEdge<&CInt4::bottom>(handle, "GetBottom");
}

// The current game view turns to the host's world, unless there is no view or it has no current camera entry.
void CallCamera(uint32_t handle)
{
    CAIW* host = CAIW::FromScriptHandle(handle);
    if (host == nullptr)
    {
        ReportScriptError0("CallCamera", nullptr);
        return;
    }
    CInterfaceService& ui = InterfaceService();
    const int32_t view = ui.GetInterfaceLayout(-1);
    // The tests run from left to right, so a negative view is not used to ask for an entry.
    // Leaving here is quiet; only a null host is reported.
    if (view < 0 || ui.GetInterfaceLayoutEntry(view, -1) < 0 || host->GetWorld() == nullptr)
        return;
    ui.SwitchToWorld(host->GetWorld(), 0);
}

// ---- Goals of the human player ----------------------------------------------------------------------------------

// The human player's CPlayer in the host's world; a failure is reported under the native's name with its first two
// arguments (or the first alone, or none).
template <int32_t Shown>
CPlayer* GoalTarget(uint32_t handle, const char* name, int32_t a = 0, int32_t b = 0)
{
    CAIW* host = CAIW::FromScriptHandle(handle);
    // The host is passed on even when null, so the report below covers both a missing host and a
    // missing human player.
    CPlayer* player = FindMissionHumanPlayer(host);
    if (player != nullptr)
        return player;
    // Shown is known at compile time and chooses the form of the report; a and b serve nothing
    // else, so goal values are not checked here.
    if constexpr (Shown == 0)
        ReportScriptError0(name, host);
    else if constexpr (Shown == 1)
        ReportScriptError(name, host, a);
    else
        ReportScriptError2(name, host, a, b);
    return nullptr;
}

void EnableGoal(uint32_t handle, int32_t goal, int32_t enabled)
{
    // The null case needs no branch of its own: GoalTarget has already reported it and the call is
    // skipped.
    if (CPlayer* player = GoalTarget<2>(handle, "EnableGoal", goal, enabled))
        player->EnableGoal(goal, enabled);
}

void EnableGoalNotify(uint32_t handle, int32_t goal, int32_t enabled, int32_t notify)
{
    // Reported under the same name and with the same two numbers as the shorter member; notify
    // goes only to the player.
    if (CPlayer* player = GoalTarget<2>(handle, "EnableGoal", goal, enabled))
        player->EnableGoalEx(goal, enabled, notify);
}

void SetGoalState(uint32_t handle, int32_t goal, int32_t state)
{
    // The state goes to the player as given, without a range check at this point.
    if (CPlayer* player = GoalTarget<2>(handle, "SetGoalState", goal, state))
        player->SetGoalState(goal, state);
}

void SetGoalStateNotify(uint32_t handle, int32_t goal, int32_t state, int32_t notify)
{
    if (CPlayer* player = GoalTarget<2>(handle, "SetGoalState", goal, state))
        player->SetGoalStateEx(goal, state, notify);
}

int32_t GetGoalState(uint32_t handle, int32_t goal)
{
    CPlayer* player = GoalTarget<1>(handle, "GetGoalState", goal);
    // Without a player the answer is 0, so only the error report tells a failed call from a goal
    // whose state is 0.
    return player != nullptr ? player->GetGoalState(goal) : 0;
}

int32_t IsGoalEnabled(uint32_t handle, int32_t goal)
{
    CPlayer* player = GoalTarget<1>(handle, "IsGoalEnabled", goal);
    return player != nullptr ? player->IsGoalEnabled(goal) : 0;
}

int32_t GetNumberOfEnabledGoals(uint32_t handle)
{
    // Uses the form without numbers, since the script passes no argument that a report could show.
    const CPlayer* player = GoalTarget<0>(handle, "GetNumberOfEnabledGoals");
    return player != nullptr ? player->GetNumberOfEnabledGoals() : 0;
}

} // namespace

// GetUnit, EnableGoal and SetGoalState are bound twice, told apart by their parameter lists. Each
// list names the script's arguments only; the leading handle is left out, and the rest must match
// the C++ function in number and order.
void BindMissionStateNatives(CNativeTable& table)
{
    constexpr const char* Mission = "ScriptMission";
    BindNative<&GetWorldNum>(table, Mission, "GetWorldNum", "");
    BindNative<&GetMissionNum>(table, Mission, "GetMissionNum", "");
    BindNative<&SendCampaignEvent>(table, Mission, "SendCampaignEvent", "int,int");
    BindNative<&SetTimer>(table, Mission, "SetTimer", "int,int");
    BindNative<&GetMissionTime>(table, Mission, "GetMissionTime", "");
    BindNative<&GetPlayer>(table, Mission, "GetPlayer", "int");
    BindNative<&GetUnit>(table, Mission, "GetUnit", "int,int");
    BindNative<&GetUnitOnLevel>(table, Mission, "GetUnit", "int,int,int");
    BindNative<&GetLeft>(table, Mission, "GetLeft", "");
    BindNative<&GetTop>(table, Mission, "GetTop", "");
    BindNative<&GetRight>(table, Mission, "GetRight", "");
    BindNative<&GetBottom>(table, Mission, "GetBottom", "");
    BindNative<&CallCamera>(table, Mission, "CallCamera", "");
    BindNative<&EnableGoal>(table, Mission, "EnableGoal", "int,int");
    BindNative<&EnableGoalNotify>(table, Mission, "EnableGoal", "int,int,int");
    BindNative<&SetGoalState>(table, Mission, "SetGoalState", "int,int");
    BindNative<&SetGoalStateNotify>(table, Mission, "SetGoalState", "int,int,int");
    BindNative<&GetGoalState>(table, Mission, "GetGoalState", "int");
    BindNative<&IsGoalEnabled>(table, Mission, "IsGoalEnabled", "int");
    BindNative<&GetNumberOfEnabledGoals>(table, Mission, "GetNumberOfEnabledGoals", "");
}
