/*
 * Gives scripts control over a side: the thinking, army shape, production and platoons of its
 * computer player, and the limits, recycling, build time and experience of the side itself. A call
 * resolves its handle with SideOf; natives for the computer player go on through ControllerOf, so
 * a side without one fails there but still works with the others. Type names are turned into
 * parameter database ids before anything is changed. A bad side or name is reported and answered
 * with a fixed value, and the shared templates keep these checks alike across the natives that use
 * them.
 */
#include "script/natives/AIPlayerNatives.h"

#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "core/CGuid.h"
#include "core/CStr.h"
#include "core/ResourcePath.h"
#include "objects/CActive.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/NativeFunction.h"
#include "script/runtime/ScriptErrorReports.h"
#include "world/CW.h"

#include <algorithm>
#include <cstdint>
#include <optional>

// The natives share one folder with others of the same names; a namespace of their own keeps them apart when the
// folder is compiled as one unit.
namespace aiplayernatives
{

constexpr const char* PlayerClass = "ScriptPlayer";
// Where a platoon script named by a script lives: "Scripts" and "Units\%s.kco".
constexpr int32_t StrUnitScripts = 6145;

// Callers must test the result, as a handle may resolve to no player.
CPlayer* SideOf(uint32_t handle)
{
    return CScriptHandles::Global().ResolveAs<CPlayer>(handle, ClassIds::Player);
}

// The computer player of a side; a side without one counts as no side.
CAIPlayer* ControllerOf(CPlayer* player)
{
    // Null passes straight through, so ControllerOf(SideOf(handle)) needs just one test for both a
    // missing side and a missing computer player.
    return player != nullptr ? player->GetAI() : nullptr;
}

// A type name as the script passed it: null for a null or unreadable address.
class CTypeName
{
public:
    // The text is read from the script's memory once, here; Get and Type then work on the same
    // copy.
    explicit CTypeName(const CGuestText& text) : m_text(text.Narrow()) {}
    // The pointer is valid only as long as this object lives. It may be null, and the reports are
    // handed it as it is.
    const char* Get() const { return m_text.has_value() ? m_text->c_str() : nullptr; }
    // The type's id in the parameter database, -1 for a null or unknown name.
    int32_t Type() const { return m_text.has_value() ? FindRecordByName(m_text->c_str()) : -1; }

private:
    // Empty for an unreadable name, which keeps that case apart from a readable name that is
    // merely unknown: Get is null for the first only, while Type is -1 for both.
    std::optional<CStr> m_text;
};

// ---- Think scheduler and army shape: a null side reports and changes nothing, its getters answer 0. ----

void SetThinkSpeed(uint32_t handle, int32_t index, int32_t period)
{
    CAIPlayer* ai = ControllerOf(SideOf(handle));
    if (ai == nullptr)
    {
        // The report carries a null side even when the side exists and only lacks a computer
        // player.
        ReportScriptError2("SetThinkSpeed", nullptr, index, period);
        return;
    }
    ai->SetThinkSpeed(index, period);
}

int32_t GetThinkSpeed(uint32_t handle, int32_t index)
{
    const CAIPlayer* ai = ControllerOf(SideOf(handle));
    if (ai == nullptr)
    {
        ReportScriptError("GetThinkSpeed", nullptr, index);
        // The 0 is a stand-by answer; the report is what tells the failure from a period of 0.
        return 0;
    }
    return ai->GetThinkSpeed(index);
}

// A setter of one value whose report carries the value (WithValue) or nothing.
template <void (CAIPlayer::*Set)(int32_t), bool WithValue>
void SetValue(const char* name, uint32_t handle, int32_t value)
{
    // The setter is a template argument, so a new one-value native needs only a wrapper naming the
    // member, the report's name and whether the value is reported.
    CAIPlayer* ai = ControllerOf(SideOf(handle));
    if (ai == nullptr)
    {
        // Both reports compile for either setting, so a plain test of the template constant is
        // enough.
        if (WithValue)
            ReportScriptError(name, nullptr, value);
        else
            ReportScriptError0(name, nullptr);
        return;
    }
    (ai->*Set)(value);
}

// Counterpart of SetValue for getters: it fits const members of CAIPlayer that take nothing and
// return an int32, and it reports the name alone.
template <int32_t (CAIPlayer::*Get)() const>
int32_t GetValue(const char* name, uint32_t handle)
{
    const CAIPlayer* ai = ControllerOf(SideOf(handle));
    if (ai == nullptr)
    {
        ReportScriptError0(name, nullptr);
        return 0;
    }
    return (ai->*Get)();
}

// With a count of 3 and no computer player, the report names SetMinHarvesters with the value 3 and
// nothing is stored.
void SetMinHarvesters(uint32_t handle, int32_t count)
{
    SetValue<&CAIPlayer::SetMinHarvesters, true>("SetMinHarvesters", handle, count);
}
int32_t GetMinHarvesters(uint32_t handle)
{
    return GetValue<&CAIPlayer::GetMinHarvesters>("GetMinHarvesters", handle);
}
void SetMinBuilders(uint32_t handle, int32_t count)
{
    SetValue<&CAIPlayer::SetMinBuilders, true>("SetMinBuilders", handle, count);
}
int32_t GetMinBuilders(uint32_t handle)
{
    return GetValue<&CAIPlayer::GetMinBuilders>("GetMinBuilders", handle);
}
// Passing false leaves the count out of the report, unlike the harvester and builder setters
// above.
void SetUnitsInPlatoon(uint32_t handle, int32_t count)
{
    SetValue<&CAIPlayer::SetUnitsInPlatoon, false>("SetUnitsInPlatoon", handle, count);
}
int32_t GetUnitsInPlatoon(uint32_t handle)
{
    return GetValue<&CAIPlayer::GetUnitsInPlatoon>("GetUnitsInPlatoon", handle);
}
void SetUnitsInBuildersPlatoon(uint32_t handle, int32_t count)
{
    SetValue<&CAIPlayer::SetUnitsInBuildersPlatoon, false>("SetUnitsInBuildersPlatoon", handle, count);
}
int32_t GetUnitsInBuildersPlatoon(uint32_t handle)
{
    return GetValue<&CAIPlayer::GetUnitsInBuildersPlatoon>("GetUnitsInBuildersPlatoon", handle);
}
// The two proportions are read one by one but set as a pair by SetPlatoonsProportions.
int32_t GetOffensivePlatoonProportion(uint32_t handle)
{
    return GetValue<&CAIPlayer::GetOffensivePlatoonProportion>("GetOffensivePlatoonProportion", handle);
}
int32_t GetDefensivePlatoonProportion(uint32_t handle)
{
    return GetValue<&CAIPlayer::GetDefensivePlatoonProportion>("GetDefensivePlatoonProportion", handle);
}
// The value is passed on in ticks, the unit that GetMissionTime answers in.
void SetStartAttacksTime(uint32_t handle, int32_t ticks)
{
    SetValue<&CAIPlayer::SetStartAttacksTime, true>("SetStartAttacksTime", handle, ticks);
}
int32_t GetStartAttacksTime(uint32_t handle)
{
    return GetValue<&CAIPlayer::GetStartAttacksTime>("GetStartAttacksTime", handle);
}
void SetMaxBuildBaseRange(uint32_t handle, int32_t cells)
{
    SetValue<&CAIPlayer::SetMaxBuildBaseRange, true>("SetMaxBuildBaseRange", handle, cells);
}
int32_t GetMaxBuildBaseRange(uint32_t handle)
{
    return GetValue<&CAIPlayer::GetMaxBuildBaseRange>("GetMaxBuildBaseRange", handle);
}

// Takes both proportions in one call. A script that wants to change just one has to read the other
// through its getter and pass it back.
void SetPlatoonsProportions(uint32_t handle, int32_t offensive, int32_t defensive)
{
    CAIPlayer* ai = ControllerOf(SideOf(handle));
    if (ai == nullptr)
    {
        ReportScriptError0("SetPlatoonsProportions", nullptr);
        return;
    }
    ai->SetPlatoonsProportions(offensive, defensive);
}

// Game ticks since the mission of the side's world started.
int32_t GetMissionTime(uint32_t handle)
{
    CPlayer* player = SideOf(handle);
    // The computer player is only tested for here. The side pointer is kept because the world is
    // reached through the side.
    if (ControllerOf(player) == nullptr)
    {
        ReportScriptError0("GetMissionTime", nullptr);
        return 0;
    }
    const CW* world = player->GetWorld();
    // A side without a world answers 0 and, unlike a missing computer player, causes no report.
    return world != nullptr ? static_cast<int32_t>(world->m_tickCount) : 0;
}

// ---- Production of the computer player ----

void SetUnitProdCount(uint32_t handle, CGuestText nameText, int32_t count)
{
    // Checked by hand instead of through WithUnitType because these reports also carry the count,
    // and because a null name gets the plain report here, not the bad-ID one.
    CPlayer* player = SideOf(handle);
    CAIPlayer* ai = ControllerOf(player);
    const CTypeName name(nameText);
    if (ai == nullptr || name.Get() == nullptr)
    {
        // The side is named only if it has a computer player. A report with a side therefore
        // points to the name, and one without a side to the missing computer player.
        ReportScriptErrorSI("SetUnitProdCount", ai != nullptr ? player : nullptr, name.Get(), count);
        return;
    }
    // The name is known to be readable by now, so a negative id means that the database has no
    // such type.
    const int32_t type = name.Type();
    if (type < 0)
    {
        ReportScriptErrorSI("SetUnitProdCount-bad ID", player, name.Get(), count);
        return;
    }
    ai->SetUnitProdCount(type, count);
}

// The natives of one type name on the computer player: a null side reports its name alone and answers the null
// result, a null or unknown name the bad-ID report with the side.
template <class Work>
int32_t WithUnitType(const char* name, const char* badName, uint32_t handle, const CGuestText& nameText,
                     int32_t nullResult, Work work)
{
    // Work is called with a computer player that is not null and a type id of 0 or more, so the
    // lambdas below need no checks of their own. What it returns becomes the native's answer.
    CPlayer* player = SideOf(handle);
    CAIPlayer* ai = ControllerOf(player);
    if (ai == nullptr)
    {
        ReportScriptError0(name, nullptr);
        return nullResult;
    }
    const CTypeName typeName(nameText);
    // A null name and an unknown one both come out as -1 and share the bad-ID report, where the
    // null name shows as a null text.
    const int32_t type = typeName.Type();
    if (type < 0)
    {
        ReportScriptErrorS(badName, player, typeName.Get());
        return nullResult;
    }
    return work(ai, type);
}

// The null result is -1 and not 0, so a failed call does not look like a count of 0.
int32_t GetUnitProdCount(uint32_t handle, CGuestText nameText)
{
    return WithUnitType("GetUnitProdCount", "GetUnitProdCount-bad ID", handle, nameText, -1,
                        [](CAIPlayer* ai, int32_t type) { return ai->GetUnitProdCount(type); });
}

void OrderUnit(uint32_t handle, CGuestText nameText, int32_t priority)
{
    WithUnitType("OrderUnit", "OrderUnit-bad ID", handle, nameText, 0,
                 [priority](CAIPlayer* ai, int32_t type)
                 {
                     ai->OrderUnit(type, priority);
                     // WithUnitType needs a number from its work; this 0 is dropped, as the native
                     // returns nothing.
                     return 0;
                 });
}

// The answer of CAIPlayer::OrderBuilding passes through WithUnitType and ends here: scripts get no
// result from this native.
void OrderBuilding(uint32_t handle, CGuestText nameText, int32_t priority)
{
    WithUnitType("OrderBuilding", "OrderBuilding-bad ID", handle, nameText, 0,
                 [priority](CAIPlayer* ai, int32_t type) { return ai->OrderBuilding(type, priority); });
}

// Answers -1 for a bad side or name; otherwise the computer player's own answer is handed on
// unchanged.
int32_t IsUnitProduced(uint32_t handle, CGuestText nameText)
{
    return WithUnitType("IsUnitProduced", "IsUnitProduced-bad ID", handle, nameText, -1,
                        [](CAIPlayer* ai, int32_t type) { return ai->IsUnitProduced(type); });
}

// ---- Platoons ----

// A platoon of the side running the script "Scripts\Units\<name>.kco" (no name, or one that names no file: the
// built-in default script), filed in the computer player's platoon list, which keeps it alive; null for a null
// side or one whose race has no platoon type.
CAIPlatoon* MakePlatoon(uint32_t handle, const CGuestText* nameText)
{
    // Both pointers are needed: the side initialises the platoon, and the computer player's list
    // takes it in.
    CPlayer* player = SideOf(handle);
    CAIPlayer* ai = ControllerOf(player);
    if (ai == nullptr)
    {
        ReportScriptError0("CreatePlatoon", nullptr);
        return nullptr;
    }
    // Stays at its default unless a name can be read, and the default selects the built-in script.
    // CreatePlatoon passes no name at all, while the other two forms may pass one whose address is
    // null.
    CGuid scriptId;
    if (nameText != nullptr)
    {
        const std::optional<CStr> name = nameText->Narrow();
        if (name.has_value())
            scriptId = CGuid::FromBytes(GetResourceFileGuid(StrUnitScripts, nullptr, name->c_str()));
    }
    // This function holds a reference of its own to the new platoon and must give it up on both
    // ways out below.
    auto* platoon = new CAIPlatoon();
    // Init answers 0 on failure. The platoon has not been filed yet at that point, so dropping the
    // reference is all the cleanup needed.
    if (platoon->Init(player, 0, scriptId) == 0)
    {
        platoon->Release();
        ReportScriptError0("CreatePlatoon", player);
        return nullptr;
    }
    ai->AddPlatoon(platoon);
    // Release comes after AddPlatoon, so the list already holds the platoon when this reference
    // goes. In the opposite order the platoon could be gone before it was filed.
    platoon->Release();
    // The caller gets a borrowed pointer, kept alive by the list, and must not release it.
    return platoon;
}

// Scripts know a platoon by its handle; 0 is what they get when MakePlatoon has failed, and the
// report has been made there already.
uint32_t PlatoonHandle(CAIPlatoon* platoon)
{
    return platoon != nullptr ? CScriptHandles::Global().HandleOf(platoon) : 0;
}

// The null pointer means that no name was given, and so the default script is used.
uint32_t CreatePlatoon(uint32_t handle)
{
    return PlatoonHandle(MakePlatoon(handle, nullptr));
}

uint32_t CreatePlatoonWithScript(uint32_t handle, CGuestText name)
{
    return PlatoonHandle(MakePlatoon(handle, &name));
}

// The side's units on the level within the rectangle of cells (corners in any order, bounds included) join it.
uint32_t CreatePlatoonInRect(uint32_t handle, CGuestText name, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                             int32_t level)
{
    CAIPlatoon* platoon = MakePlatoon(handle, &name);
    // A failed platoon skips this step and is not reported a second time. The handle is returned
    // without looking at how many units have joined.
    if (platoon != nullptr)
        platoon->AddUnitsInRect(x1, y1, x2, y2, level);
    return PlatoonHandle(platoon);
}

// ---- Production rules of every side ----

// A count-limit native: a null side or name reports the name alone with the side, an unknown name the bad-ID
// report; both answer the null result.
template <class Work>
int32_t WithLimitType(const char* name, const char* badName, uint32_t handle, const CGuestText& nameText,
                      int32_t nullResult, Work work)
{
    // Works on the side itself, so unlike WithUnitType it also serves sides without a computer
    // player.
    CPlayer* player = SideOf(handle);
    const CTypeName typeName(nameText);
    // A null name is caught before the lookup and gets the plain report; in WithUnitType the same
    // case ends in the bad-ID report.
    if (player == nullptr || typeName.Get() == nullptr)
    {
        ReportScriptErrorS(name, player, typeName.Get());
        return nullResult;
    }
    const int32_t type = typeName.Type();
    if (type < 0)
    {
        ReportScriptErrorS(badName, player, typeName.Get());
        return nullResult;
    }
    // The side goes in by reference because null has been ruled out above.
    return work(*player, type);
}

// The limit itself is not part of either report; they show just the side and the type's name.
void SetMaxCountLimitForObject(uint32_t handle, CGuestText nameText, int32_t limit)
{
    WithLimitType("SetMaxCountLimitForObject", "SetMaxCountLimitForObject-bad object ID", handle, nameText, 0,
                  [limit](CPlayer& player, int32_t type)
                  {
                      player.SetMaxCountLimitForObject(type, limit);
                      return 0;
                  });
}

// A bad side or name answers -1, so 0 remains free to mean a limit of none allowed.
int32_t GetMaxCountLimitForObject(uint32_t handle, CGuestText nameText)
{
    return WithLimitType("GetMaxCountLimitForObject", "GetMaxCountLimitForObject-bad object ID", handle, nameText, -1,
                         [](CPlayer& player, int32_t type) { return player.GetMaxCountLimitForObject(type); });
}

// Despite the word limit in its name, this answers the number that CountMaxAvailable subtracts
// from the limit, so the two getters together give what is left.
int32_t GetCurrCountLimitForObject(uint32_t handle, CGuestText nameText)
{
    return WithLimitType("GetCurrCountLimitForObject", "GetCurrCountLimitForObject-bad object ID", handle, nameText, -1,
                         [](CPlayer& player, int32_t type) { return player.GetCurrCountLimit(type); });
}

// How many more objects of the type the limits allow (the largest int32 when none applies). A type made in a
// building takes the side's reckoning with its producing building's limit; any other only its own entry.
int32_t CountMaxAvailable(CPlayer& player, int32_t type)
{
    // Anything but -1 means that the side has an entry tying this type to a producing building.
    if (player.FindTypeOverride(type, nullptr) != -1)
    {
        // The call fills three numbers, but only limitLeft is the answer; count and available are
        // there because its signature asks for them.
        int32_t count = 0;
        int32_t available = 0;
        int32_t limitLeft = 0;
        player.CountMaxUnitsAvailableToBuild(type, count, available, limitLeft);
        return limitLeft;
    }
    const int32_t limit = player.GetCountLimit(type);
    // The largest int32 means no limit and is returned untouched: subtracting a count of 4 from it
    // would give a number that looks like a real remainder.
    if (limit == INT32_MAX)
        return INT32_MAX;
    // A limit of 10 with 7 counted leaves 3; a limit lowered to 5 with 8 counted gives -3 and is
    // raised to 0. The subtraction runs in 64 bits, so it cannot overflow.
    return static_cast<int32_t>(std::max<int64_t>(int64_t{limit} - player.GetCurrCountLimit(type), 0));
}

int32_t CountMaxUnitsAvailableToBuild(uint32_t handle, CGuestText nameText)
{
    // Not built on WithLimitType, since a null name belongs to the bad-ID report here and only a
    // missing side gets the plain one.
    CPlayer* player = SideOf(handle);
    const CTypeName typeName(nameText);
    if (player == nullptr)
    {
        ReportScriptErrorS("CountMaxUnitsAvailableToBuild", nullptr, typeName.Get());
        // Failures answer 0, the same as a limit that is used up, so a script that goes by the
        // number builds nothing.
        return 0;
    }
    const int32_t type = typeName.Type();
    if (type < 0)
    {
        ReportScriptErrorS("CountMaxUnitsAvailableToBuild-bad ID", player, typeName.Get());
        return 0;
    }
    return CountMaxAvailable(*player, type);
}

// The name is that of a building, and the count is stored under the building's type, not under a
// unit's.
void SetMaxUnitsCountInBuilding(uint32_t handle, CGuestText nameText, int32_t count)
{
    WithLimitType("SetMaxUnitsCountInBuilding", "SetMaxUnitsCountInBuilding - bad building ID", handle, nameText, 0,
                  [count](CPlayer& player, int32_t type)
                  {
                      player.SetMaxUnitsCountInBuilding(type, count);
                      return 0;
                  });
}

void SetUnitProductionBuilding(uint32_t handle, CGuestText unitText, CGuestText buildingText)
{
    CPlayer* player = SideOf(handle);
    const CTypeName unitName(unitText);
    const CTypeName buildingName(buildingText);
    // Both names must be readable, and below both must be known, before the side is touched, so a
    // bad building leaves the unit's present assignment as it was.
    if (player == nullptr || unitName.Get() == nullptr || buildingName.Get() == nullptr)
    {
        // Only the unit's name fits into the report. If that name looks right, the side or the
        // building is what was missing.
        ReportScriptErrorS("SetUnitProductionBuilding", player, unitName.Get());
        return;
    }
    const int32_t unitType = unitName.Type();
    const int32_t buildingType = buildingName.Type();
    if (unitType < 0 || buildingType < 0)
    {
        ReportScriptErrorS("SetUnitProductionBuilding-bad ID", player, unitName.Get());
        return;
    }
    player->SetUnitProductionBuilding(unitType, buildingType);
}

// A side's word set or read as it stands; a null side reports (with the value for a setter).
template <int32_t CPlayer::*Field>
void SetSideWord(const char* name, uint32_t handle, int32_t value)
{
    // Writes the field directly, without range checks or side effects, so it suits only fields
    // that may hold any number. A field with a bound needs a body of its own, as
    // SetUnitsBuildTimePercent has.
    CPlayer* player = SideOf(handle);
    if (player == nullptr)
    {
        ReportScriptError(name, nullptr, value);
        return;
    }
    player->*Field = value;
}

// Reads the field that the template argument names; 0 is the answer for a missing side, along with
// a report.
template <int32_t CPlayer::*Field>
int32_t GetSideWord(const char* name, uint32_t handle)
{
    const CPlayer* player = SideOf(handle);
    if (player == nullptr)
    {
        ReportScriptError0(name, nullptr);
        return 0;
    }
    return player->*Field;
}

// The percentage is kept exactly as passed; the getter reads back the same field.
void SetUnitsRecyclePercent(uint32_t handle, int32_t percent)
{
    SetSideWord<&CPlayer::m_unitsRecyclePercent>("SetUnitsRecyclePercent", handle, percent);
}
int32_t GetUnitsRecyclePercent(uint32_t handle)
{
    return GetSideWord<&CPlayer::m_unitsRecyclePercent>("GetUnitsRecyclePercent", handle);
}
void SetBuildingsRecyclePercent(uint32_t handle, int32_t percent)
{
    SetSideWord<&CPlayer::m_buildingsRecyclePercent>("SetBuildingsRecyclePercent", handle, percent);
}
int32_t GetBuildingsRecyclePercent(uint32_t handle)
{
    return GetSideWord<&CPlayer::m_buildingsRecyclePercent>("GetBuildingsRecyclePercent", handle);
}
// A production time is never negative.
void SetUnitsBuildTimePercent(uint32_t handle, int32_t percent)
{
    CPlayer* player = SideOf(handle);
    if (player == nullptr)
    {
        ReportScriptError("SetUnitsBuildTimePercent", nullptr, percent);
        return;
    }
    // Values below 0 are raised to it: -20 is stored as 0, while 150 stays 150. This is why the
    // native does not use SetSideWord.
    player->m_buildTimePercent = std::max(percent, 0);
}
// The flag is stored as the number given, not reduced to 0 or 1, so readers of the field should
// test it for non-zero.
void SetCalcMinMoneyInUnitsCounts(uint32_t handle, int32_t flag)
{
    SetSideWord<&CPlayer::m_bMinMoneyInUnits>("SetCalcMinMoneyInUnitsCounts", handle, flag);
}

// Every living unit of the side takes the level (levels outside the experience table change nothing).
void SetUnitsExperienceLevel(uint32_t handle, int32_t level)
{
    CPlayer* player = SideOf(handle);
    if (player == nullptr)
    {
        ReportScriptError("SetUnitsExperienceLevel", nullptr, level);
        return;
    }
    // Bound by reference to the side's own list pointer, so a change that RemoveListElement makes
    // to it is seen by the loop, which tests for null on every round.
    CPlayerUnitList*& units = *player->GetUnits();
    // The header does not advance i, because a round that removes an entry must look at the same
    // index again.
    for (int32_t i = 0; units != nullptr && i < units->GetSize();)
    {
        CGeneric* object = (*units)[i];
        // Empty entries and objects that are no longer linked are cleared out of the side's list
        // on the way.
        if (object == nullptr || !object->IsLinked())
        {
            // With three entries and the second one dead, the size falls to 2 and index 1 is read
            // again, so the entry that moved into the gap is not skipped.
            RemoveListElement(units, i);
            continue;
        }
        ++i;
        // Only a CActive has an experience level; other objects are passed over but stay in the
        // list.
        if (auto* unit = dynamic_cast<CActive*>(object))
            unit->SetExperienceLevel(level);
    }
}

} // namespace aiplayernatives

// Ties each function to a member of the script class. The signature lists the parameters after the
// side's handle, in order, and has to be changed together with the function's own.
void BindAIPlayerNatives(CNativeTable& table)
{
    using namespace aiplayernatives;
    const char* const Player = PlayerClass;
    BindNative<&SetThinkSpeed>(table, Player, "SetThinkSpeed", "int,int");
    BindNative<&GetThinkSpeed>(table, Player, "GetThinkSpeed", "int");
    BindNative<&SetMinHarvesters>(table, Player, "SetMinHarvesters", "int");
    BindNative<&GetMinHarvesters>(table, Player, "GetMinHarvesters", "");
    BindNative<&SetMinBuilders>(table, Player, "SetMinBuilders", "int");
    BindNative<&GetMinBuilders>(table, Player, "GetMinBuilders", "");
    BindNative<&SetUnitsInPlatoon>(table, Player, "SetUnitsInPlatoon", "int");
    BindNative<&GetUnitsInPlatoon>(table, Player, "GetUnitsInPlatoon", "");
    BindNative<&SetUnitsInBuildersPlatoon>(table, Player, "SetUnitsInBuildersPlatoon", "int");
    BindNative<&GetUnitsInBuildersPlatoon>(table, Player, "GetUnitsInBuildersPlatoon", "");
    BindNative<&SetPlatoonsProportions>(table, Player, "SetPlatoonsProportions", "int,int");
    BindNative<&GetOffensivePlatoonProportion>(table, Player, "GetOffensivePlatoonProportion", "");
    BindNative<&GetDefensivePlatoonProportion>(table, Player, "GetDefensivePlatoonProportion", "");
    BindNative<&SetStartAttacksTime>(table, Player, "SetStartAttacksTime", "int");
    BindNative<&GetStartAttacksTime>(table, Player, "GetStartAttacksTime", "");
    BindNative<&SetMaxBuildBaseRange>(table, Player, "SetMaxBuildBaseRange", "int");
    BindNative<&GetMaxBuildBaseRange>(table, Player, "GetMaxBuildBaseRange", "");
    BindNative<&GetMissionTime>(table, Player, "GetMissionTime", "");

    // In these signatures "string" stands for a CGuestText parameter, here a type's name.
    BindNative<&SetUnitProdCount>(table, Player, "SetUnitProdCount", "string,int");
    BindNative<&GetUnitProdCount>(table, Player, "GetUnitProdCount", "string");
    BindNative<&OrderUnit>(table, Player, "OrderUnit", "string,int");
    BindNative<&OrderBuilding>(table, Player, "OrderBuilding", "string,int");
    BindNative<&IsUnitProduced>(table, Player, "IsUnitProduced", "string");

    // Three functions share the script name CreatePlatoon, and the signature alone tells them
    // apart, so each must stay distinct.
    BindNative<&CreatePlatoon>(table, Player, "CreatePlatoon", "");
    BindNative<&CreatePlatoonWithScript>(table, Player, "CreatePlatoon", "string");
    BindNative<&CreatePlatoonInRect>(table, Player, "CreatePlatoon", "string,int,int,int,int,int");

    // From here on the natives need only the side, not a computer player.
    BindNative<&SetMaxCountLimitForObject>(table, Player, "SetMaxCountLimitForObject", "string,int");
    BindNative<&GetMaxCountLimitForObject>(table, Player, "GetMaxCountLimitForObject", "string");
    BindNative<&GetCurrCountLimitForObject>(table, Player, "GetCurrCountLimitForObject", "string");
    BindNative<&CountMaxUnitsAvailableToBuild>(table, Player, "CountMaxUnitsAvailableToBuild", "string");
    BindNative<&SetMaxUnitsCountInBuilding>(table, Player, "SetMaxUnitsCountInBuilding", "string,int");
    BindNative<&SetUnitProductionBuilding>(table, Player, "SetUnitProductionBuilding", "string,string");
    BindNative<&SetUnitsRecyclePercent>(table, Player, "SetUnitsRecyclePercent", "int");
    BindNative<&GetUnitsRecyclePercent>(table, Player, "GetUnitsRecyclePercent", "");
    BindNative<&SetBuildingsRecyclePercent>(table, Player, "SetBuildingsRecyclePercent", "int");
    BindNative<&GetBuildingsRecyclePercent>(table, Player, "GetBuildingsRecyclePercent", "");
    // This setter and the two after it have no matching getter among these bindings.
    BindNative<&SetUnitsBuildTimePercent>(table, Player, "SetUnitsBuildTimePercent", "int");
    BindNative<&SetCalcMinMoneyInUnitsCounts>(table, Player, "SetCalcMinMoneyInUnitsCounts", "int");
    BindNative<&SetUnitsExperienceLevel>(table, Player, "SetUnitsExperienceLevel", "int");
}
