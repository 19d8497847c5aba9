/*
 * Carries out script calls that start weather, act on objects in an area, and show or hide parts
 * of the map. Each native turns the script's host handle into a CAIW and its world through
 * HostWorld, or through AreaWorld where the arguments are checked as well. A failed check makes
 * the native report its name and arguments and return before the world is touched. Otherwise the
 * work goes to the world or to the area and visibility functions, so no state is kept here between
 * calls. BindMissionAreaNatives ties each function to the name and parameter list a script uses.
 */
#include "script/mission/MissionAreaNatives.h"

#include "core/PtInRect.h"
#include "objects/CGeneric.h"
#include "players/MapAreas.h"
#include "script/mission/CAIW.h"
#include "script/runtime/NativeFunction.h"
#include "script/runtime/ScriptErrorReports.h"
#include "world/CW.h"
#include "world/MapVisibility.h"

#include <cstdint>

namespace
{

// Weather is the world's: these pass the script's values on and the world clamps them.
constexpr int32_t AnyId = -1;
// Objects of this class (the short-lived effects and what derives from them) are not units near a point.
constexpr uint32_t EffectClass = 0x40111;
// One bit per player, 16 in all, so a mask that passes this limit survives the later cast to
// uint16_t without losing a bit.
constexpr uint32_t MaxPlayerMask = 0xFFFF;
constexpr int32_t MaxDamage = 100;

// The world of a live host, or null (a report follows then).
CW* HostWorld(uint32_t host, CAIW*& aiw)
{
    // The host goes out through aiw even when it has no world, so the caller's report can still
    // name it; with an unresolved handle the report gets null.
    aiw = CAIW::FromScriptHandle(host);
    return aiw != nullptr ? aiw->GetWorld() : nullptr;
}

// The braces fill the world's parameter record by position, so the order of these arguments has to
// match its fields. The same holds for the other weather natives that pass a braced list.
void Rain(uint32_t host, int32_t x, int32_t y, int32_t radius, int32_t rise, int32_t hold, int32_t fall,
          int32_t strength)
{
    CAIW* aiw = nullptr;
    CW* world = HostWorld(host, aiw);
    if (world == nullptr)
    {
        ReportScriptError7("Rain", aiw, x, y, radius, rise, hold, fall, strength);
        return;
    }
    world->Rain({x, y, radius, rise, hold, fall, strength});
}

void Snow(uint32_t host, int32_t x, int32_t y, int32_t radius, int32_t rise, int32_t hold, int32_t fall,
          int32_t strength)
{
    CAIW* aiw = nullptr;
    CW* world = HostWorld(host, aiw);
    if (world == nullptr)
    {
        ReportScriptError7("Snow", aiw, x, y, radius, rise, hold, fall, strength);
        return;
    }
    world->Snow({x, y, radius, rise, hold, fall, strength});
}

void Storm(uint32_t host, int32_t x, int32_t y, int32_t radius, int32_t rise, int32_t hold, int32_t fall,
           int32_t rainStrength, int32_t lightning1, int32_t lightning2)
{
    CAIW* aiw = nullptr;
    CW* world = HostWorld(host, aiw);
    if (world == nullptr)
    {
        ReportScriptError9("Storm", aiw, x, y, radius, rise, hold, fall, rainStrength, lightning1, lightning2);
        return;
    }
    // A storm started by a script belongs to no particular id and names no object, hence AnyId and
    // the null pointer after the record.
    world->Storm({x, y, radius, rise, hold, fall, rainStrength, lightning1, lightning2}, AnyId, nullptr);
}

void MeteorRain(uint32_t host, int32_t x, int32_t y, int32_t radius, int32_t rise, int32_t hold, int32_t fall,
                int32_t strength1, int32_t strength2)
{
    CAIW* aiw = nullptr;
    CW* world = HostWorld(host, aiw);
    if (world == nullptr)
    {
        ReportScriptError8("MeteorRain", aiw, x, y, radius, rise, hold, fall, strength1, strength2);
        return;
    }
    // The three ids are left open and the object is null, because the script gives only the place,
    // the timing and the two strengths.
    world->MeteorRain({x, y, radius, rise, hold, fall, strength1, strength2}, AnyId, AnyId, AnyId, nullptr);
}

// Wind takes no point or radius, unlike the rain, snow and storm natives.
void Wind(uint32_t host, int32_t rise, int32_t hold, int32_t fall, int32_t strength, int32_t direction)
{
    CAIW* aiw = nullptr;
    CW* world = HostWorld(host, aiw);
    if (world == nullptr)
    {
        ReportScriptError5("Wind", aiw, rise, hold, fall, strength, direction);
        return;
    }
    world->Wind({rise, hold, fall, strength, direction});
}

void RemoveCloud(uint32_t host, int32_t x, int32_t y)
{
    CAIW* aiw = nullptr;
    CW* world = HostWorld(host, aiw);
    if (world == nullptr)
    {
        ReportScriptError2("RemoveCloud", aiw, x, y);
        return;
    }
    world->RemoveCloud(x, y);
}

void Lighting(uint32_t host, int32_t x, int32_t y, int32_t strength)
{
    CAIW* aiw = nullptr;
    CW* world = HostWorld(host, aiw);
    if (world == nullptr)
    {
        ReportScriptError3("Lighting", aiw, x, y, strength);
        return;
    }
    world->Lighting(x, y, strength, nullptr);
}

void Meteor(uint32_t host, int32_t x, int32_t y, int32_t strength)
{
    CAIW* aiw = nullptr;
    CW* world = HostWorld(host, aiw);
    if (world == nullptr)
    {
        ReportScriptError3("Meteor", aiw, x, y, strength);
        return;
    }
    world->Meteor(x, y, strength, nullptr);
}

// The checks every area native makes, in order: a host with a world, a mask of 16 bits, the point inside the world's
// rectangle and level 0 or 1. Null when one fails.
CW* AreaWorld(uint32_t host, CAIW*& aiw, uint32_t players, int32_t x, int32_t y, int32_t level)
{
    CW* world = HostWorld(host, aiw);
    // The null test must come first, since the rectangle is read from the world. The mask is
    // unsigned, so a script's -1 arrives as 0xFFFFFFFF and fails the limit instead of choosing
    // every player. The radius is not checked here and reaches the area functions as the script
    // gave it.
    if (world == nullptr || players > MaxPlayerMask || !PtInRect(world->m_rect, x, y) || (level != 0 && level != 1))
        return nullptr;
    return world;
}

// Both ends count as valid: 0 and 100 pass, -1 and 101 do not.
bool IsPercent(int32_t value)
{
    return value >= 0 && value <= MaxDamage;
}

// The player mask is narrowed only after AreaWorld has accepted it, so the 16 bits passed on are
// the whole of what the script asked for. The other natives that go through AreaWorld rely on the
// same order.
void KillArea(uint32_t host, uint32_t players, int32_t x, int32_t y, int32_t level, int32_t radius)
{
    CAIW* aiw = nullptr;
    CW* world = AreaWorld(host, aiw, players, x, y, level);
    if (world == nullptr)
    {
        ReportScriptError5("KillArea", aiw, static_cast<int32_t>(players), x, y, level, radius);
        return;
    }
    KillObjectsInArea(world, static_cast<uint16_t>(players), x, y, level, radius);
}

void ClearArea(uint32_t host, uint32_t players, int32_t x, int32_t y, int32_t level, int32_t radius)
{
    CAIW* aiw = nullptr;
    CW* world = AreaWorld(host, aiw, players, x, y, level);
    if (world == nullptr)
    {
        ReportScriptError5("ClearArea", aiw, static_cast<int32_t>(players), x, y, level, radius);
        return;
    }
    ClearObjectsInArea(world, static_cast<uint16_t>(players), x, y, level, radius);
}

void DamageArea(uint32_t host, uint32_t players, int32_t x, int32_t y, int32_t level, int32_t radius, int32_t damage)
{
    CAIW* aiw = nullptr;
    CW* world = AreaWorld(host, aiw, players, x, y, level);
    // The damage is tested for being negative before the cast to unsigned below; without that, -1
    // would become a huge amount. A bad percentage is reported just like a bad point or mask.
    if (world == nullptr || !IsPercent(damage))
    {
        ReportScriptError6("DamageArea", aiw, static_cast<int32_t>(players), x, y, level, radius, damage);
        return;
    }
    DamageObjectsInArea(world, static_cast<uint16_t>(players), x, y, level, radius, static_cast<uint32_t>(damage));
}

// The form of DamageArea with three amounts, handed on in the script's order. One amount outside 0
// to 100 rejects the whole call, so no object is damaged by only part of the request.
void DamageArea3(uint32_t host, uint32_t players, int32_t x, int32_t y, int32_t level, int32_t radius, int32_t damage1,
                 int32_t damage2, int32_t damage3)
{
    CAIW* aiw = nullptr;
    CW* world = AreaWorld(host, aiw, players, x, y, level);
    if (world == nullptr || !IsPercent(damage1) || !IsPercent(damage2) || !IsPercent(damage3))
    {
        // Reported under the name the script used, which both forms share; the eight values tell
        // this form from the six of the other.
        ReportScriptError8("DamageArea", aiw, static_cast<int32_t>(players), x, y, level, radius, damage1, damage2,
                           damage3);
        return;
    }
    DamageObjectsInAreaByType(world, static_cast<uint16_t>(players), x, y, level, radius, damage1, damage2, damage3);
}

void ShowAreaWithFlags(uint32_t host, uint32_t players, int32_t x, int32_t y, int32_t level, int32_t radius,
                       int32_t flags)
{
    CAIW* aiw = nullptr;
    CW* world = AreaWorld(host, aiw, players, x, y, level);
    if (world == nullptr)
    {
        // The flags are left out of the report, so both forms of ShowArea report the same five
        // values.
        ReportScriptError5("ShowArea", aiw, static_cast<int32_t>(players), x, y, level, radius);
        return;
    }
    ShowMapArea(world, static_cast<uint16_t>(players), x, y, level, radius, flags);
}

// The short form is the long one with no flags set, so its checks and its report are those of
// ShowAreaWithFlags.
void ShowArea(uint32_t host, uint32_t players, int32_t x, int32_t y, int32_t level, int32_t radius)
{
    ShowAreaWithFlags(host, players, x, y, level, radius, 0);
}

void HideArea(uint32_t host, uint32_t players, int32_t x, int32_t y, int32_t level, int32_t radius)
{
    CAIW* aiw = nullptr;
    CW* world = AreaWorld(host, aiw, players, x, y, level);
    if (world == nullptr)
    {
        ReportScriptError5("HideArea", aiw, static_cast<int32_t>(players), x, y, level, radius);
        return;
    }
    HideMapArea(world, static_cast<uint16_t>(players), x, y, level, radius);
}

// Visitor for ForEachObjectInArea. The param carries the address of the caller's int32_t, and the
// count is added to rather than set, so it stays right if the visit hands over the objects in
// several arrays.
void CountUnits(const CRefArray& objects, uintptr_t param)
{
    auto& count = *reinterpret_cast<int32_t*>(param);
    for (const CRefObject* entry : objects)
    {
        // An object is skipped only when its class id has all the bits of EffectClass. An id of
        // 0x40110 lacks the lowest bit, so the masked value differs and the object is counted.
        if ((static_cast<const CGeneric*>(entry)->GetClassId() & EffectClass) != EffectClass)
            ++count;
    }
}

// Whatever the script passes: the area visit keeps to the world and a negative radius finds nothing.
int32_t IsUnitNearPoint(uint32_t host, int32_t x, int32_t y, int32_t level, int32_t radius, uint32_t players)
{
    CAIW* aiw = nullptr;
    CW* world = HostWorld(host, aiw);
    if (world == nullptr)
    {
        ReportScriptError3("IsUnitNearPoint", aiw, x, y, level);
        return 0;
    }
    // The counter lives on this stack frame and is read as soon as the visit returns, so the
    // visitor must not keep its address.
    int32_t count = 0;
    // The mask is not checked against MaxPlayerMask here; the cast keeps the low 16 bits. So -1
    // asks for all 16 players and 0x10001 is taken as 1. The script passes the players last, while
    // the visit wants them right after the world.
    ForEachObjectInArea(world, static_cast<uint16_t>(players), x, y, level, radius, reinterpret_cast<uintptr_t>(&count),
                        &CountUnits);
    return count > 0 ? 1 : 0;
}

} // namespace

// The parameter lists leave out the host handle, which each function takes first. They also tell
// overloads apart: DamageArea is bound with six or eight ints and ShowArea with five or six, so
// each list must agree with the function it is bound to.
void BindMissionAreaNatives(CNativeTable& table)
{
    constexpr const char* Mission = "ScriptMission";
    BindNative<&Rain>(table, Mission, "Rain", "int,int,int,int,int,int,int");
    BindNative<&Snow>(table, Mission, "Snow", "int,int,int,int,int,int,int");
    BindNative<&Storm>(table, Mission, "Storm", "int,int,int,int,int,int,int,int,int");
    BindNative<&MeteorRain>(table, Mission, "MeteorRain", "int,int,int,int,int,int,int,int");
    BindNative<&Wind>(table, Mission, "Wind", "int,int,int,int,int");
    BindNative<&RemoveCloud>(table, Mission, "RemoveCloud", "int,int");
    BindNative<&Lighting>(table, Mission, "Lighting", "int,int,int");
    BindNative<&Meteor>(table, Mission, "Meteor", "int,int,int");
    BindNative<&KillArea>(table, Mission, "KillArea", "int,int,int,int,int");
    BindNative<&ClearArea>(table, Mission, "ClearArea", "int,int,int,int,int");
    BindNative<&DamageArea>(table, Mission, "DamageArea", "int,int,int,int,int,int");
    BindNative<&DamageArea3>(table, Mission, "DamageArea", "int,int,int,int,int,int,int,int");
    BindNative<&ShowArea>(table, Mission, "ShowArea", "int,int,int,int,int");
    BindNative<&ShowAreaWithFlags>(table, Mission, "ShowArea", "int,int,int,int,int,int");
    BindNative<&HideArea>(table, Mission, "HideArea", "int,int,int,int,int");
    BindNative<&IsUnitNearPoint>(table, Mission, "IsUnitNearPoint", "int,int,int,int,int");
}
