// Replays of stored dialog scenes: a temporary world in slot 3 over the cells of the world shown, which keeps a
// snapshot of them and gets them back when the replay ends.
#include "app/state/TalkReplay.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/GameModule.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CGuid.h"
#include "core/ConsoleNames.h"
#include "core/GuidText.h"
#include "core/TraceLog.h"
#include "graphics/services/CRenderHooks.h"
#include "script/natives/CampaignNatives.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"
#include "world/MiniMap.h"
#include "world/snapshot/CWorldSnapshot.h"

#include <algorithm>
#include <string>

// Returns 1 once the replay runs and 0 when refused. All checks come before the first change of
// state, so the early returns have nothing to undo; after the snapshot, a failure must put
// everything back.
int32_t CGame::StartTalkReplay(CW* world, const CGuid& guid)
{
    GameModule& module = Module();
    if (world == nullptr || g_bTalkReplay != 0 || module.areaScene != 0 || module.worlds[SceneSlot] != nullptr ||
        module.levelLoading != 0)
        return 0;
    if (IsNetGame() != 0)
    {
        TraceLog("CGame::StartTalkReplay: refused in a network game\n");
        return 0;
    }
    CWStr title;
    CInt4 rect;
    if (ReadTalkHeader(guid, title, rect) == 0 || !CWorldSnapshot::IsRectAccepted(rect))
        return 0;
    const int32_t originIndex = std::max(world->GetWorldIndex(), 0);
    // Taken before the temporary world covers these cells: both the failure path below and
    // EndTalkReplay restore the world from it.
    if (world->TakeSnapshot(rect.left, rect.top, rect.right, rect.bottom) == nullptr)
        return 0;
    module.talkOrigin = world;
    g_bTalkReplay = 1;
    g_bTalkSceneWorld = 1;

    auto* temporary = new CW;
    module.currentWorld = temporary;
    temporary->SetRect(rect);
    if (AddWorld(temporary, SceneSlot) == 0)
    {
        // Undoes the steps above: the current world points back at the origin before its cells are
        // restored, and both flags drop so that a later replay isn't refused.
        delete temporary;
        module.currentWorld = world;
        world->RestoreSnapshot();
        module.talkOrigin = nullptr;
        g_bTalkReplay = 0;
        g_bTalkSceneWorld = 0;
        return 0;
    }
    CWorldSnapshot snapshot;
    if (snapshot.Load(guid, originIndex) != 0)
        temporary->ApplySnapshot(&snapshot, world, 1);
    // Adds the scene slot's bit and leaves the other worlds active: with slot 3 a mask of 1
    // becomes 9, and EndTalkReplay takes it back to 1.
    SetActiveWorldsMask(GetActiveWorldsMask() | 1u << SceneSlot);
    InterfaceService().SwitchToWorld(temporary, 0);
    CCameraView camera;
    camera.world = SceneSlot;
    // Keeps the stored view inside the replayed rectangle: with left 40 and right 80, an x of 95
    // becomes 80.
    camera.x = std::clamp(snapshot.m_view.x, static_cast<float>(rect.left), static_cast<float>(rect.right));
    camera.y = std::clamp(snapshot.m_view.y, static_cast<float>(rect.top), static_cast<float>(rect.bottom));
    camera.distance = snapshot.m_view.distance;
    camera.angleX = snapshot.m_view.angleX;
    camera.angleY = snapshot.m_view.angleY;
    RenderHooks().SetCameraView(-1, camera, 1);
    return 1;
}

int32_t CGame::EndTalkReplay()
{
    GameModule& module = Module();
    // Cleared even when no replay runs, so a stale request can't end a later one.
    module.talkReplayEndRequest = 0;
    if (g_bTalkReplay == 0)
        return 0;
    if (CW* temporary = module.worlds[SceneSlot])
    {
        temporary->DetachPlayers();
        DestroySceneWorlds(temporary, 0);
    }
    SetActiveWorldsMask(GetActiveWorldsMask() & ~(1u << SceneSlot));
    CW* origin = module.talkOrigin;
    module.talkOrigin = nullptr;
    if (origin != nullptr)
    {
        module.currentWorld = origin;
        origin->RestoreSnapshot();
        InterfaceService().SwitchToWorld(origin, 0);
    }
    // The flags drop last, so IsTalkReplayRunning stays true while the worlds are taken down and
    // restored.
    g_bTalkReplay = 0;
    g_bTalkSceneWorld = 0;
    MiniMapRedrawRect(-1, -1, -1, -1, -1, 1);
    return 1;
}

bool CGame::IsTalkReplayRunning()
{
    return g_bTalkReplay != 0;
}

// Only raises a flag, so repeated requests count as one; EndTalkReplay clears it.
void RequestTalkReplayEnd()
{
    if (g_bTalkReplay != 0)
        Module().talkReplayEndRequest = 1;
}

namespace
{

int32_t ConsoleReplayTalk(const char* text)
{
    std::string name = text != nullptr ? text : "";
    // Blank text ends up empty: the first erase removes everything, and the second then starts at
    // 0, because npos + 1 wraps round.
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t") + 1);
    if (name.empty() || name == "end")
        return CGame::EndTalkReplay();
    // A file name works as well as a bare GUID: "X.tds" becomes "X". The match is case-sensitive,
    // and ".tds" alone is left as it is.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tds") == 0)
        name.resize(name.size() - 4);
    const CGuid guid = ParseGuid(name.c_str());
    if (!guid.IsSet())
    {
        TraceLog("%s: give the dialog scene's GUID\n", ConsoleNames::GameReplayTalk);
        return 0;
    }
    const int32_t started = CGame::StartTalkReplay(CGame::GetCurrentWorld(), guid);
    if (started == 0)
        TraceLog("%s: %s was not replayed\n", ConsoleNames::GameReplayTalk, name.c_str());
    return started;
}

} // namespace

void RegisterTalkReplayCommands()
{
    CConsoleVar replay;
    replay.InitCommandRetIntStr(ConsoleNames::GameReplayTalk, ConsoleReplayTalk)
        .SetHelp("Replays a stored dialog scene over the world shown: \"GUID\"; \"end\" ends the replay.");
    RegisterConsoleVar(replay);
}
