/*
 * Fills the statistics table shown at the mission's end and sets the delay and picture of its
 * window, all on orders from a mission script. Each native first turns its handle into the mission
 * host and, without one, reports its own script name; the adding natives then answer -1 and the
 * others change nothing. Tabs and columns go into the one table held by LevelTransfer(), so
 * successive calls build on each other until StatisticReset clears it. Delay and picture live
 * apart from it, in the window's settings.
 */
#include "script/mission/MissionStatisticsNatives.h"

#include "app/state/CGame.h"
#include "app/state/LevelTransfer.h"
#include "app/state/StatisticsWindowSettings.h"
#include "core/CStr.h"
#include "script/mission/CAIW.h"
#include "script/runtime/NativeFunction.h"
#include "script/runtime/ScriptErrorReports.h"
#include "ui/services/CStatisticsTable.h"

#include <optional>

namespace
{

// The name is the one scripts use, suffix such as "_1" included, so a report shows which member
// was called. Most callers need only the null test; StatisticAddTab also asks the host for its
// world.
CAIW* StatisticsHost(uint32_t handle, const char* name)
{
    CAIW* host = CAIW::FromScriptHandle(handle);
    if (host == nullptr)
        ReportScriptError0(name, nullptr);
    return host;
}

// Looked up anew on each call, so no native keeps a reference to the table between calls.
CStatisticsTable& Table()
{
    return LevelTransfer().table;
}

// A key argument as narrow text; nothing for a null or unreadable one.
std::optional<CStr> KeyOf(const CGuestText& key)
{
    return key.IsNull() ? std::nullopt : key.Narrow();
}

// The pointer belongs to the optional, so callers keep the key in a local that outlives the table
// call; a missing key goes on as null.
const char* KeyText(const std::optional<CStr>& key)
{
    return key ? key->c_str() : nullptr;
}

void StatisticReset(uint32_t handle)
{
    if (StatisticsHost(handle, "StatisticReset") != nullptr)
        Table().Clear();
}

int32_t StatisticAddTab(uint32_t handle, CGuestText key, int32_t kind, int32_t value)
{
    CAIW* host = StatisticsHost(handle, "StatisticAddTab");
    if (host == nullptr)
        return -1;
    const std::optional<CStr> title = KeyOf(key);
    // The tab gets the host's world as its slot in CGame, not as a pointer.
    return Table().AddTab(KeyText(title), kind, CGame::FindWorldSlot(host->GetWorld()), value);
}

int32_t StatisticAddColumn1(uint32_t handle, int32_t tab, CGuestText key, int32_t value)
{
    if (StatisticsHost(handle, "StatisticAddColumn_1") == nullptr)
        return -1;
    const std::optional<CStr> title = KeyOf(key);
    return Table().AddColumnValue(tab, KeyText(title), value);
}

int32_t StatisticAddColumn2(uint32_t handle, int32_t tab, int32_t a, int32_t b, int32_t c)
{
    if (StatisticsHost(handle, "StatisticAddColumn_2") == nullptr)
        return -1;
    // This form has no fourth number and passes -1 in its place; StatisticAddColumn3 passes the
    // script's own.
    return Table().AddColumnNumbers(tab, a, b, c, -1);
}

int32_t StatisticAddColumn3(uint32_t handle, int32_t tab, int32_t a, int32_t b, int32_t c, int32_t d)
{
    if (StatisticsHost(handle, "StatisticAddColumn_3") == nullptr)
        return -1;
    return Table().AddColumnNumbers(tab, a, b, c, d);
}

int32_t StatisticAddColumn4(uint32_t handle, int32_t tab, CGuestText key, int32_t b, int32_t c)
{
    if (StatisticsHost(handle, "StatisticAddColumn_4") == nullptr)
        return -1;
    const std::optional<CStr> title = KeyOf(key);
    // As in StatisticAddColumn2, -1 fills the place of the number that only the longer form,
    // StatisticAddColumn5, takes.
    return Table().AddColumnTitled(tab, KeyText(title), b, c, -1);
}

int32_t StatisticAddColumn5(uint32_t handle, int32_t tab, CGuestText key, int32_t b, int32_t c, int32_t d)
{
    if (StatisticsHost(handle, "StatisticAddColumn_5") == nullptr)
        return -1;
    const std::optional<CStr> title = KeyOf(key);
    return Table().AddColumnTitled(tab, KeyText(title), b, c, d);
}

void StatisticSetUserData(uint32_t handle, int32_t tab, int32_t column, int32_t slot, int32_t value)
{
    if (StatisticsHost(handle, "StatisticSetUserData") != nullptr)
        Table().SetUserData(tab, column, slot, value);
}

void StatisticSetSortOrder(uint32_t handle, int32_t tab, int32_t column, int32_t order)
{
    if (StatisticsHost(handle, "StatisticSetSortOrder") != nullptr)
        Table().SetSortOrder(tab, column, order);
}

// Stored in the window's settings, which StatisticReset does not touch.
void SetStatisticShowDelay(uint32_t handle, int32_t delay)
{
    if (StatisticsHost(handle, "SetStatisticShowDelay") != nullptr)
        GetStatisticsWindowSettings().showDelay = delay;
}

void SetStatisticBitmap(uint32_t handle, CGuestText name)
{
    if (StatisticsHost(handle, "SetStatisticBitmap") == nullptr)
        return;
    const std::optional<CStr> text = KeyOf(name);
    // A null or unreadable name stores an empty one, so an earlier picture name does not stay
    // behind.
    GetStatisticsWindowSettings().bitmapName = text ? *text : CStr();
}

} // namespace

// The signatures leave out the host handle that each function takes first; the remaining
// parameters must match them in order, with CGuestText standing for "string".
void BindMissionStatisticsNatives(CNativeTable& table)
{
    constexpr const char* Mission = "ScriptMission";
    BindNative<&SetStatisticShowDelay>(table, Mission, "SetStatisticShowDelay", "int");
    BindNative<&SetStatisticBitmap>(table, Mission, "SetStatisticBitmap", "string");
    BindNative<&StatisticReset>(table, Mission, "StatisticReset", "");
    BindNative<&StatisticAddTab>(table, Mission, "StatisticAddTab", "string,int,int");
    BindNative<&StatisticAddColumn1>(table, Mission, "StatisticAddColumn_1", "int,string,int");
    BindNative<&StatisticAddColumn2>(table, Mission, "StatisticAddColumn_2", "int,int,int,int");
    BindNative<&StatisticAddColumn3>(table, Mission, "StatisticAddColumn_3", "int,int,int,int,int");
    BindNative<&StatisticAddColumn4>(table, Mission, "StatisticAddColumn_4", "int,string,int,int");
    BindNative<&StatisticAddColumn5>(table, Mission, "StatisticAddColumn_5", "int,string,int,int,int");
    BindNative<&StatisticSetUserData>(table, Mission, "StatisticSetUserData", "int,int,int,int");
    BindNative<&StatisticSetSortOrder>(table, Mission, "StatisticSetSortOrder", "int,int,int");
}
