/*
 * Lets a mission script read numbered points of its world, set two rectangles and the immortality
 * of bridges, and ask about terrain, discovery and reachability. A native gets the script's handle
 * first and turns it into a host through PointHost, directly or by way of HostWorld; when that
 * fails, it reports under its own name and answers 0 or changes nothing. The point natives are
 * thin wrappers over ReadPoint, whose template argument picks both the value to return and the
 * texts for reports and traces. Settings are stored in the host or in the map's objects, so the
 * natives share no changing state here.
 */
#include "script/mission/MissionPointNatives.h"

#include "app/state/GameFlowValues.h"
#include "core/CInt4.h"
#include "core/NetTraceLog.h"
#include "objects/CGeneric.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "script/mission/CAIW.h"
#include "script/runtime/NativeFunction.h"
#include "script/runtime/ScriptErrorReports.h"
#include "world/CTerrainData.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"
#include "world/route/RegionGraph.h"

#include <optional>

namespace
{

// A host without a world counts as no host, so whoever gets a pointer from here may use GetWorld()
// without testing it again.
CAIW* PointHost(uint32_t handle)
{
    CAIW* aiw = CAIW::FromScriptHandle(handle);
    return aiw != nullptr && aiw->GetWorld() != nullptr ? aiw : nullptr;
}

// The host's world; a null host is reported in the form of the native without arguments.
CW* HostWorld(uint32_t handle, const char* name)
{
    CAIW* aiw = PointHost(handle);
    // The report gets null even if the host exists but lacks a world, since PointHost gives the
    // same answer for both.
    if (aiw == nullptr)
        ReportScriptError0(name, nullptr);
    return aiw != nullptr ? aiw->GetWorld() : nullptr;
}

// What a named-point native answers.
enum class PointValue
{
    // The values index PointNatives, so their order must follow its rows: Exists is 0 and takes
    // the first row, Alpha is 4 and takes the fifth.
    Exists,
    X,
    Y,
    Z,
    Alpha,
};

// The texts that go with one PointValue, shared by the member with a group and the one without.
struct SPointNative
{
    const char* name;
    // A format for NetTraceLog5; its conversions must fit the group text, the point number, the
    // traced value and the game tick, in that order.
    const char* trace;
};

// Keep one row for each PointValue, in the order of the enum: ReadPoint indexes this table without
// a bounds check.
constexpr SPointNative PointNatives[] = {
    {"PointExist", "AIW::KC_PE: %s, %d - %d t=%d\n"},     {"GetPointX", "AIW::KC_GPX: %s, %d - %d t=%d\n"},
    {"GetPointY", "AIW::KC_GPY: %s, %d - %d t=%d\n"},     {"GetPointZ", "AIW::KC_GPZ: %s, %d - %d t=%d\n"},
    {"GetPointAlpha", "AIW::KC_GPA: %s, %d - %d t=%d\n"},
};

// A point of a group (the empty name: the unnamed group; names match in any case). A missing point is reported and
// answers the middle of the world for x and y, 0 otherwise; the trace line shows -1 for it.
template <PointValue Value>
int32_t ReadPoint(uint32_t handle, const char* group, int32_t number)
{
    const SPointNative& native = PointNatives[static_cast<int>(Value)];
    CAIW* aiw = PointHost(handle);
    if (aiw == nullptr)
    {
        // This exit comes before the tracing, so a call without a host leaves an error report but
        // no trace line.
        ReportScriptErrorSI(native.name, nullptr, group, number);
        return 0;
    }
    const CW* world = aiw->GetWorld();
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t alpha = 0;
    // One look-up fetches all four values, whichever the native asks for; the template argument
    // only decides which of them is returned.
    const bool found = world->GetNamedPoint(group, number, x, y, z, alpha) != 0;
    const uint32_t tick = g_nGameTick;
    // For Exists a missing point is an ordinary answer, traced as 0 and not reported. The branch
    // has to stay ahead of the one for missing points, which would report it.
    if (Value == PointValue::Exists)
    {
        NetTraceLog5(native.trace, group, number, found ? 1 : 0, tick);
        return found ? 1 : 0;
    }
    if (!found)
    {
        ReportScriptErrorSI(native.name, aiw, group, number);
        NetTraceLog5(native.trace, group, number, -1, tick);
        // The middle is a whole number: edges 16 and 111 give (16 + 111) / 2 = 63. The script gets
        // 63 while the trace above has -1, so the trace still shows that the point was missing.
        const CInt4& rect = world->m_rect;
        if (Value == PointValue::X)
            return (rect.left + rect.right) / 2;
        if (Value == PointValue::Y)
            return (rect.top + rect.bottom) / 2;
        return 0;
    }
    // Exists has returned by now, so the last arm of the chain can only mean Alpha.
    const int32_t value = Value == PointValue::X ? x : Value == PointValue::Y ? y : Value == PointValue::Z ? z : alpha;
    NetTraceLog5(native.trace, group, number, value, tick);
    return value;
}

// Serves the script member that takes a number alone; by going through ReadPoint it reports and
// traces just as the member with a group does.
template <PointValue Value>
int32_t ReadUnnamedPoint(uint32_t handle, int32_t number)
{
    return ReadPoint<Value>(handle, "", number);
}

template <PointValue Value>
int32_t ReadNamedPoint(uint32_t handle, CGuestText group, int32_t number)
{
    // The local keeps the characters behind c_str() alive until ReadPoint returns. A string that
    // yields no text is no error here: the look-up goes on with a fallback group.
    const std::optional<CStr> text = group.Narrow();
    return ReadPoint<Value>(handle, text.has_value() ? text->c_str() : "", number);
}

// The world is only a precondition: the kind comes from a call that takes no world. Without a host
// the answer is 0, after HostWorld has reported it.
int32_t GetTerrainType(uint32_t handle)
{
    return HostWorld(handle, "GetTerrainType") != nullptr ? GetCurrentTerrainKind() : 0;
}

// Cells; a right or bottom edge of 0 or less leaves that axis unlimited for the rectangle's readers.
void SetGameRect(uint32_t handle, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    CAIW* aiw = PointHost(handle);
    if (aiw == nullptr)
        ReportScriptError0("SetGameRect", nullptr);
    else if (left < 0 || top < 0 || right < 0 || bottom < 0)
        ReportScriptError4("SetGameRect", aiw, left, top, right, bottom);
    // Repeats the tests of the chain above, which only reports. A new reason to refuse must go
    // into both, or the bad values would be reported and then stored. Zero passes, so a right edge
    // of 0 can be used to lift the limit on that axis.
    if (aiw == nullptr || left < 0 || top < 0 || right < 0 || bottom < 0)
        return;
    aiw->m_rcGame = CInt4(left, top, right, bottom);
    // Comes after the store, so that an update which reads the host's rectangle finds the new one.
    aiw->GetWorld()->UpdateGameRectFrame();
}

void SetLimitedStepRect(uint32_t handle, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t mask)
{
    // Refuses the same input as SetGameRect, but leaves the mask unchecked and does not call the
    // world afterwards.
    CAIW* aiw = PointHost(handle);
    if (aiw == nullptr)
        ReportScriptError0("SetLimitedStepRect", nullptr);
    else if (left < 0 || top < 0 || right < 0 || bottom < 0)
        ReportScriptError5("SetLimitedStepRect", aiw, left, top, right, bottom, mask);
    if (aiw == nullptr || left < 0 || top < 0 || right < 0 || bottom < 0)
        return;
    aiw->m_rcLimitedStep = CInt4(left, top, right, bottom);
    // Only the low 16 bits are kept: a mask of 0x1FFFF is stored as 0xFFFF.
    aiw->m_wLimitedStep = static_cast<uint16_t>(mask);
}

// Passive kinds 1 to 4 are the pieces of bridges.
constexpr int32_t FirstBridgeKind = 1;
constexpr int32_t LastBridgeKind = 4;

// Every bridge piece of the world's rectangle becomes immortal (flag not 0) or mortal again.
void SetAllBridgesImmortal(uint32_t handle, int32_t flag)
{
    CAIW* aiw = PointHost(handle);
    if (aiw == nullptr)
    {
        ReportScriptError("SetAllBridgesImmortal", nullptr, flag);
        return;
    }
    // The walk takes blocks of four cells, so the start is rounded down and the end up. Cells 5 to
    // 18 give 5 >> 2 = 1 and (18 + 3) >> 2 = 5; without the + 3 the end would be 4 and a partly
    // covered last block would be missed.
    const CInt4 cells = aiw->GetWorld()->GetCellRect();
    objectgrid::Walk(cells.left >> 2, cells.top >> 2, (cells.right + 3) >> 2, (cells.bottom + 3) >> 2, true,
                     [&](CGeneric* object)
                     {
                         // Must come before the cast below, which is unchecked and valid only for
                         // a passive object.
                         if (!IsA(object->GetClassId(), ClassIds::Passive))
                             return;
                         const int32_t kind = static_cast<CPassive*>(object)->GetKind();
                         if (kind >= FirstBridgeKind && kind <= LastBridgeKind)
                             object->SetObjectFlag13(flag);
                     });
}

// The discovery word of the block of a cell on level 0 or 1; null outside the grid and for other levels, which
// have none.
const uint16_t* DiscoveryWord(int32_t x, int32_t y, int32_t level)
{
    // Both indices are tested before the table is touched, so callers need only test for null.
    if (!IsCellInside(x, y) || level < 0 || level >= CCellLayers::Levels)
        return nullptr;
    // A block is four by four cells and shares one word: cell (13, 6) reads block (3, 1), as do
    // its neighbours from (12, 4) to (15, 7).
    return &CellLayers().hiddenMask[level][BlockIndex(x >> 2, y >> 2)];
}

// A set bit is a player who has not discovered the block yet.
int32_t IsPointLocatedByAnyPlayer(uint32_t handle, int32_t x, int32_t y, int32_t level, int32_t mask)
{
    if (HostWorld(handle, "IsPointLocatedByAnyPlayer") == nullptr)
        return 0;
    const uint16_t* word = DiscoveryWord(x, y, level);
    const auto players = static_cast<uint16_t>(mask);
    // True when at least one asked bit is clear. With mask 3 and word 1, 1 & 3 = 1 differs from 3,
    // so the answer is 1. An empty mask gives 0, as 0 equals 0.
    return word != nullptr && (*word & players) != players ? 1 : 0;
}

int32_t IsPointLocatedByAllPlayers(uint32_t handle, int32_t x, int32_t y, int32_t level, int32_t mask)
{
    if (HostWorld(handle, "IsPointLocatedByAllPlayers") == nullptr)
        return 0;
    const uint16_t* word = DiscoveryWord(x, y, level);
    // Every asked bit must be clear. Mask 3 and word 1 leave 1, so the answer is 0; an empty mask
    // gives 1 for a cell that has a word, the opposite of the native above.
    return word != nullptr && (*word & static_cast<uint16_t>(mask)) == 0 ? 1 : 0;
}

// Right and bottom lie outside: with edges 0 and 128, 127 passes and 128 does not.
bool InRect(const CInt4& rect, int32_t x, int32_t y)
{
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

// Whether the movement regions join two cells of the world: (a, b) choose the layer, (0, 0) and (1, 0) the ground,
// (1, 1) the first other layer, (0, 1) the second.
int32_t IsPathAccessible(uint32_t handle, int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2,
                         int32_t a, int32_t b, int32_t noCompute)
{
    CAIW* aiw = PointHost(handle);
    if (aiw == nullptr)
    {
        ReportScriptError3("IsPathAccessible", nullptr, x1, y1, z1);
        return 0;
    }
    const CInt4& rect = aiw->GetWorld()->m_rect;
    // Only x and y are checked here; the levels z1 and z2 go on to the route code as the script
    // gave them.
    if (!InRect(rect, x1, y1) || !InRect(rect, x2, y2))
    {
        ReportScriptError4("IsPathAccessible - wrong point", aiw, x1, y1, x2, y2);
        return 0;
    }
    // Only zero or not zero counts: b = 0 gives layer 0 whatever a is, and with b set, a = 5 gives
    // layer 1 just as a = 1 does.
    const int32_t layer = b == 0 ? 0 : (a == 0 ? 2 : 1);
    return route::IsReachable(layer, noCompute, x1, y1, z1, x2, y2, z2);
}

} // namespace

// Name and parameter list together identify a script member, which is why the point names appear
// twice. The list must match the C++ parameters after the handle, in order, with string for
// CGuestText.
void BindMissionPointNatives(CNativeTable& table)
{
    constexpr const char* Mission = "ScriptMission";
    BindNative<&ReadUnnamedPoint<PointValue::Exists>>(table, Mission, "PointExist", "int");
    BindNative<&ReadNamedPoint<PointValue::Exists>>(table, Mission, "PointExist", "string,int");
    BindNative<&ReadUnnamedPoint<PointValue::X>>(table, Mission, "GetPointX", "int");
    BindNative<&ReadNamedPoint<PointValue::X>>(table, Mission, "GetPointX", "string,int");
    BindNative<&ReadUnnamedPoint<PointValue::Y>>(table, Mission, "GetPointY", "int");
    BindNative<&ReadNamedPoint<PointValue::Y>>(table, Mission, "GetPointY", "string,int");
    BindNative<&ReadUnnamedPoint<PointValue::Z>>(table, Mission, "GetPointZ", "int");
    BindNative<&ReadNamedPoint<PointValue::Z>>(table, Mission, "GetPointZ", "string,int");
    BindNative<&ReadUnnamedPoint<PointValue::Alpha>>(table, Mission, "GetPointAlpha", "int");
    BindNative<&ReadNamedPoint<PointValue::Alpha>>(table, Mission, "GetPointAlpha", "string,int");
    BindNative<&GetTerrainType>(table, Mission, "GetTerrainType", "");
    BindNative<&SetGameRect>(table, Mission, "SetGameRect", "int,int,int,int");
    BindNative<&SetLimitedStepRect>(table, Mission, "SetLimitedStepRect", "int,int,int,int,int");
    BindNative<&SetAllBridgesImmortal>(table, Mission, "SetAllBridgesImmortal", "int");
    BindNative<&IsPointLocatedByAnyPlayer>(table, Mission, "IsPointLocatedByAnyPlayer", "int,int,int,int");
    BindNative<&IsPointLocatedByAllPlayers>(table, Mission, "IsPointLocatedByAllPlayers", "int,int,int,int");
    BindNative<&IsPathAccessible>(table, Mission, "IsPathAccessible", "int,int,int,int,int,int,int,int,int");
}
