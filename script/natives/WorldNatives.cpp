/*
 * Lets scripts place and remove map signs and read or set the resource and money settings of a
 * world. BindWorldNatives enters the functions in the native table under two script classes; a
 * script call then arrives with a handle as its first argument, which HostWorld or PlayerWorld
 * turns into a world pointer. A null pointer ends the call there: a setter changes nothing, a
 * getter answers 0. No world pointer is kept between calls, because the object behind a handle may
 * have gone since.
 */
#include "script/natives/WorldNatives.h"

#include "objects/ClassIds.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/NativeFunction.h"
#include "script/runtime/ScriptErrorReports.h"
#include "world/CW.h"

namespace
{

// The world of a live mission host; null, reported in the form of the native without arguments, otherwise.
CW* HostWorld(uint32_t host, const char* name)
{
    // A handle that resolves to no host and a host without a world end in the same null and the
    // same report, so callers need only one test.
    const CAIW* aiw = CAIW::FromScriptHandle(host);
    CW* world = aiw != nullptr ? aiw->GetWorld() : nullptr;
    if (world == nullptr)
        ReportScriptError0(name, nullptr);
    return world;
}

// The same for the setters, whose report carries the value.
CW* HostWorld(uint32_t host, const char* name, int32_t value)
{
    const CAIW* aiw = CAIW::FromScriptHandle(host);
    CW* world = aiw != nullptr ? aiw->GetWorld() : nullptr;
    if (world == nullptr)
        ReportScriptError(name, nullptr, value);
    return world;
}

void MissionAddWorldMapSign(uint32_t host, int32_t x, int32_t y, int32_t z, int32_t kind, int32_t lifetime)
{
    if (CW* world = HostWorld(host, "AddWorldMapSign"))
        world->AddMapSign(x, y, z, kind, lifetime, 0);
}

void MissionRemoveWorldMapSign(uint32_t host, int32_t x, int32_t y, int32_t z)
{
    if (CW* world = HostWorld(host, "RemoveWorldMapSign"))
        world->RemoveMapSign(x, y, z, 0);
}

int32_t GetMaxResourcesPerGrid(uint32_t host)
{
    const CW* world = HostWorld(host, "GetMaxResourcesPerGrid");
    // This 0 can also be a real setting; only the report tells the two apart.
    return world != nullptr ? world->GetMaxResourcesPerGrid() : 0;
}

void SetMaxResourcesPerGrid(uint32_t host, int32_t value)
{
    if (CW* world = HostWorld(host, "SetMaxResourcesPerGrid", value))
        world->SetMaxResourcesPerGrid(value);
}

int32_t GetResourceGrowSpeed(uint32_t host)
{
    const CW* world = HostWorld(host, "GetResourceGrowSpeed");
    return world != nullptr ? world->GetResourceGrowSpeed() : 0;
}

void SetResourceGrowSpeed(uint32_t host, int32_t value)
{
    if (CW* world = HostWorld(host, "SetResourceGrowSpeed", value))
        world->SRGS(value);
}

// Hundredths of money per unit, truncated toward zero.
int32_t GetMoneyPerResource(uint32_t host)
{
    const CW* world = HostWorld(host, "GetMoneyPerResource");
    // 0.125 per unit becomes 12.5 and is returned as 12, while 0.5 comes back as 50.
    return world != nullptr ? static_cast<int32_t>(static_cast<double>(world->GetMoneyPerResource()) * 100.0) : 0;
}

void SetMoneyPerResource(uint32_t host, int32_t hundredths)
{
    // Scales the other way round from GetMoneyPerResource: 250 hundredths reach the world as 2.5.
    // The failure report carries the script's own number, not the scaled one.
    if (CW* world = HostWorld(host, "SetMoneyPerResource", hundredths))
        world->SMPR(static_cast<float>(hundredths * 0.01));
}

// The world of a live player; null, reported, for a null or gone player. Map signs are world state, saved and
// hashed, so every peer changes the player's world alike, whichever side it plays.
CW* PlayerWorld(uint32_t handle, const char* name)
{
    const CPlayer* player = CScriptHandles::Global().ResolveAs<CPlayer>(handle, ClassIds::Player);
    if (player == nullptr)
    {
        ReportScriptError0(name, nullptr);
        return nullptr;
    }
    // A live player without a world also gives null, but without a report; the callers' test
    // covers that case.
    return player->GetWorld();
}

void PlayerAddWorldMapSign(uint32_t player, int32_t x, int32_t y, int32_t z, int32_t kind, int32_t lifetime)
{
    if (CW* world = PlayerWorld(player, "AddWorldMapSign"))
        world->AddMapSign(x, y, z, kind, lifetime, 0);
}

void PlayerRemoveWorldMapSign(uint32_t player, int32_t x, int32_t y, int32_t z)
{
    if (CW* world = PlayerWorld(player, "RemoveWorldMapSign"))
        world->RemoveMapSign(x, y, z, 0);
}

} // namespace

void BindWorldNatives(CNativeTable& table)
{
    // The type lists leave out the leading host or player handle, so a function takes one
    // parameter more than its list names: five ints stand for the six parameters of
    // MissionAddWorldMapSign.
    constexpr const char* Mission = "ScriptMission";
    BindNative<&MissionAddWorldMapSign>(table, Mission, "AddWorldMapSign", "int,int,int,int,int");
    BindNative<&MissionRemoveWorldMapSign>(table, Mission, "RemoveWorldMapSign", "int,int,int");
    BindNative<&GetMaxResourcesPerGrid>(table, Mission, "GetMaxResourcesPerGrid", "");
    BindNative<&SetMaxResourcesPerGrid>(table, Mission, "SetMaxResourcesPerGrid", "int");
    BindNative<&GetResourceGrowSpeed>(table, Mission, "GetResourceGrowSpeed", "");
    BindNative<&SetResourceGrowSpeed>(table, Mission, "SetResourceGrowSpeed", "int");
    BindNative<&GetMoneyPerResource>(table, Mission, "GetMoneyPerResource", "");
    BindNative<&SetMoneyPerResource>(table, Mission, "SetMoneyPerResource", "int");
    BindNative<&PlayerAddWorldMapSign>(table, "ScriptPlayer", "AddWorldMapSign", "int,int,int,int,int");
    BindNative<&PlayerRemoveWorldMapSign>(table, "ScriptPlayer", "RemoveWorldMapSign", "int,int,int");
}
