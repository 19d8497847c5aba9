/*
 * Lets a mission script steer what the human player sees and hears, delay its own states and ask
 * for level changes. Most natives resolve the host handle first and report an error when it fails;
 * the two camera natives ignore the host and work on the current view. Sound and interface
 * settings are stored in the host, while the assistant, minimap, camera and interface calls go
 * straight to their services. BindMissionInterfaceNatives connects them by name and parameter
 * list, or by table index where a signature alone is not enough.
 */
#include "script/mission/MissionInterfaceNatives.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/GameModule.h"
#include "app/state/LevelSeries.h"
#include "core/CSWDFileSystem.h"
#include "core/CStr.h"
#include "graphics/services/CRenderHooks.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "script/runtime/CGuestTextBuffer.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/NativeFunction.h"
#include "script/runtime/ScriptErrorReports.h"
#include "ui/services/CInterfaceService.h"
#include "world/CMiniMapView.h"
#include "world/CW.h"
#include "world/MiniMap.h"

#include <string_view>

namespace
{

// These bits mean muted, the reverse of the enable argument the script passes.
constexpr uint32_t UnitSoundsOff = CPlayer::MissionMutesObjectSpeech;
constexpr uint32_t BuildingSoundsOff = CPlayer::MissionMutesBuildingSpeech;
// Keeps the low 25 bits of the script's value, so -1 is stored as 0x1FFFFFF.
constexpr uint32_t InterfaceOptionsMask = 0x1FFFFFF;
// One bit for each assistant hint kind, built from the count so that it follows when a kind is
// added; a count of 3 would give binary 111.
constexpr uint32_t AssistantKindsMask = (1u << CAssistant::HintCount) - 1;

void SetSoundBit(uint32_t handle, int32_t enable, uint32_t bit, const char* name)
{
    CAIW* host = CAIW::FromScriptHandle(handle);
    if (host == nullptr)
    {
        ReportScriptError(name, nullptr, enable);
        return;
    }
    // The flag is inverted: enabling clears the mute bit and disabling sets it. Only the given bit
    // changes, so unit and building sounds can be switched independently.
    if (enable != 0)
        host->m_dwSoundFlags &= ~bit;
    else
        host->m_dwSoundFlags |= bit;
}

void EnableUnitSounds(uint32_t handle, int32_t enable)
{
    SetSoundBit(handle, enable, UnitSoundsOff, "EnableUnitSounds");
}

void EnableBuildingSounds(uint32_t handle, int32_t enable)
{
    SetSoundBit(handle, enable, BuildingSoundsOff, "EnableBuildingSounds");
}

void SetInterfaceOptions(uint32_t handle, int32_t options)
{
    CAIW* host = CAIW::FromScriptHandle(handle);
    if (host == nullptr)
    {
        ReportScriptError("SetInterfaceOptions", nullptr, options);
        return;
    }
    // The old options must be read before they are overwritten, because the rebuild is given both
    // the previous and the new value.
    const uint32_t previous = host->m_dwInterfaceOptions;
    host->m_dwInterfaceOptions = static_cast<uint32_t>(options) & InterfaceOptionsMask;
    InterfaceService().RebuildGameInterface(host->GetWorld(), previous, host->m_dwInterfaceOptions);
}

// The host and the human player's controller; reports with the host when either is missing.
CLocalPlayer* AssistantController(uint32_t handle, const char* name)
{
    CAIW* host = CAIW::FromScriptHandle(handle);
    // The controller is looked up only for a live host, so a null result covers both failures and
    // callers need a single test.
    CLocalPlayer* controller = host != nullptr ? CGame::GetLocalController() : nullptr;
    if (controller == nullptr)
        ReportScriptError0(name, host);
    return controller;
}

void EnableAssistant(uint32_t handle, int32_t kinds, int32_t enable)
{
    // Bits beyond the known kinds are dropped rather than reported. The masking is done unsigned,
    // so a script's -1 simply selects every kind.
    if (CLocalPlayer* controller = AssistantController(handle, "EnableAssistant"))
        controller->EnableAssistant(static_cast<int32_t>(static_cast<uint32_t>(kinds) & AssistantKindsMask), enable);
}

void SetAssistCounts(uint32_t handle, int32_t a, int32_t b, int32_t c)
{
    if (CLocalPlayer* controller = AssistantController(handle, "SetAssistCounts"))
        controller->SetAssistantCounts(a, b, c);
}

// The host is needed only as proof that the caller is live; the four values go to the interface
// service unchanged.
void PrepareInterfaceToTalk(uint32_t handle, int32_t a, int32_t b, int32_t c, int32_t d)
{
    if (CAIW::FromScriptHandle(handle) == nullptr)
    {
        ReportScriptError0("PrepareInterfaceToTalk", nullptr);
        return;
    }
    InterfaceService().PrepareInterfaceToTalk(a, b, c, static_cast<uint32_t>(d));
}

void ZoomInMap(uint32_t handle, int32_t steps)
{
    CAIW* host = CAIW::FromScriptHandle(handle);
    if (host == nullptr)
    {
        ReportScriptError0("ZoomInMap", nullptr);
        return;
    }
    CW* world = host->GetWorld();
    // The zoom calls act on whichever world the minimap shows, so a host of another world must
    // leave it alone. This is a quiet return, not a script error.
    if (world == nullptr || MiniMapGetWorld() != world)
        return;
    // Each step zooms in once; the loop ends where the minimap cannot zoom in further.
    for (int32_t step = 0; step < steps; ++step)
    {
        // Comparing the scale before and after detects the limit without knowing its value. A
        // script can therefore pass a large step count to zoom in fully, while zero or a negative
        // count does nothing.
        const float before = world->m_fMiniMapScale;
        MiniMapZoomIn();
        if (!(world->m_fMiniMapScale > before))
            break;
    }
}

// The camera of the current game view follows the object; null stops it. The host plays no part.
void CameraFollowObject(uint32_t handle, uint32_t unit)
{
    (void)handle;
    CRenderHooks& render = RenderHooks();
    const int32_t view = render.GetCurrentView();
    CCameraView camera;
    // Both a missing current view and a view without a camera end the call here; the camera itself
    // is fetched only for this test.
    if (view < 0 || !render.GetCameraView(view, camera))
        return;
    render.SetFollowedObject(view, CScriptHandles::Global().ResolveAs<CGeneric>(unit, ClassIds::Generic));
}

int32_t IsCameraFollowingObject(uint32_t handle, uint32_t unit)
{
    (void)handle;
    const CGeneric* object = CScriptHandles::Global().ResolveAs<CGeneric>(unit, ClassIds::Generic);
    // Compares plain pointers, so a null object matches when no object is being followed, and a
    // script can use that to ask whether the camera is free.
    return RenderHooks().GetFollowedObject(-1) == object ? 1 : 0;
}

// The delay belongs to the host's script instance, so a host without one is reported just like a
// missing host.
void SetStateDelay(uint32_t handle, int32_t ticks)
{
    CAIW* host = CAIW::FromScriptHandle(handle);
    CScriptInstance* script = host != nullptr ? host->GetScriptInstance() : nullptr;
    if (script == nullptr)
    {
        ReportScriptError("SetStateDelay", nullptr, ticks);
        return;
    }
    script->SetScriptSleep(ticks);
}

void LoadLevel(uint32_t handle)
{
    CAIW* host = CAIW::FromScriptHandle(handle);
    // Requires a running RPG game besides a host with a world; otherwise the request is reported
    // and the level stays.
    if (host == nullptr || host->GetWorld() == nullptr || g_bRPGGame.load() == 0)
    {
        ReportScriptError0("LoadLevel", host);
        return;
    }
    host->GetWorld()->RequestLoadLevel();
}

// The answer does not depend on the host, but a dead handle still gets 0 and a report.
int32_t HaveNextLevel(uint32_t handle)
{
    if (CAIW::FromScriptHandle(handle) == nullptr)
    {
        ReportScriptError0("HaveNextLevel", nullptr);
        return 0;
    }
    return HasNextLevel();
}

int32_t IsAllowDynamicConnection(uint32_t handle)
{
    if (CAIW::FromScriptHandle(handle) == nullptr)
    {
        ReportScriptError0("IsAllowDynamicConnection", nullptr);
        return 0;
    }
    return Module().joinOpen;
}

// The level's file name without its folders and without its extension.
std::string_view BareLevelName(std::string_view path)
{
    // The folders go first so that a dot in a folder name cannot cut the result: "a.b\Map" gives
    // "Map". Only the last dot counts afterwards, so "Maps\One.two.ext" gives "One.two". A path
    // without a backslash or a dot passes that step unchanged.
    const size_t slash = path.rfind('\\');
    if (slash != std::string_view::npos)
        path.remove_prefix(slash + 1);
    const size_t dot = path.rfind('.');
    if (dot != std::string_view::npos)
        path = path.substr(0, dot);
    return path;
}

// Answers a guest text: the one buffer of the native, valid until its next call.
uint32_t GetLevelName(const CNativeCall& call)
{
    // Static, so one buffer serves every host: a second call replaces the text of the first,
    // whichever mission made it.
    static CGuestTextBuffer s_buffer(LevelNameCapacity);
    // This native reads the raw call itself, so it must make sure the host handle is there before
    // using arguments[0].
    if (call.count < 1 || call.arguments == nullptr)
        return 0;
    CAIW* host = CAIW::FromScriptHandle(call.arguments[0]);
    if (host == nullptr || host->GetWorld() == nullptr)
    {
        ReportScriptError0("GetLevelName", nullptr);
        return 0;
    }
    CStr path;
    CSWDFileSystem::Instance().GetNameByGuid(path, host->GetWorld()->m_LevelInfo.m_guidLevel);
    // The view points into path, which has to stay alive until Answer has returned.
    return s_buffer.Answer(call.memory, BareLevelName(std::string_view(path.c_str(), path.GetLength())));
}

} // namespace

// Signatures that the table does not hold are skipped for the natives found by index, as Find then
// gives a negative value.
void BindMissionInterfaceNatives(CNativeTable& table)
{
    constexpr const char* Mission = "ScriptMission";
    BindNative<&EnableUnitSounds>(table, Mission, "EnableUnitSounds", "int");
    BindNative<&EnableBuildingSounds>(table, Mission, "EnableBuildingSounds", "int");
    BindNative<&SetInterfaceOptions>(table, Mission, "SetInterfaceOptions", "int");
    BindNative<&EnableAssistant>(table, Mission, "EnableAssistant", "int,int");
    BindNative<&SetAssistCounts>(table, Mission, "SetAssistCounts", "int,int,int");
    BindNative<&PrepareInterfaceToTalk>(table, Mission, "PrepareInterfaceToTalk", "int,int,int,int");
    BindNative<&ZoomInMap>(table, Mission, "ZoomInMap", "int");
    // The setter and the query share name and parameters: the first registration is the setter.
    const int32_t follow = table.Find(Mission, "CameraFollowObject", "ScriptUnit", 0);
    // The last argument picks among entries with the same name and parameters: 0 is the setter
    // above, 1 the query. Swapping them would bind a function with the wrong return type.
    const int32_t followQuery = table.Find(Mission, "CameraFollowObject", "ScriptUnit", 1);
    if (follow >= 0)
        BindNative<&CameraFollowObject>(table, follow);
    if (followQuery >= 0)
        BindNative<&IsCameraFollowingObject>(table, followQuery);
    BindNative<&SetStateDelay>(table, Mission, "SetStateDelay", "int");
    const int32_t levelName = table.Find(Mission, "GetLevelName", "");
    // Bound directly by index because GetLevelName takes the whole CNativeCall, whose guest memory
    // it needs for returning text.
    if (levelName >= 0)
        table.Bind(levelName, &GetLevelName, 1);
    BindNative<&LoadLevel>(table, Mission, "LoadLevel", "");
    BindNative<&HaveNextLevel>(table, Mission, "HaveNextLevel", "");
    BindNative<&IsAllowDynamicConnection>(table, Mission, "IsAllowDynamicConnection", "");
}
