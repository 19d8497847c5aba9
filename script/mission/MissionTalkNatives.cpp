// The talk natives of the mission class: a talk is defined entry by entry on the human player's controller, which
// plays it, while the mission's host writes its text down; a talk can be saved as a scene (a snapshot of its area
// in a file of the profile's "Dialogs" folder) with pictures of the screen taken while it plays.
#include "script/mission/MissionTalkNatives.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/TalkReplay.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/Format.h"
#include "core/Translation.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "players/CLocalPlayer.h"
#include "script/mission/CAIW.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/NativeFunction.h"
#include "script/runtime/ScriptErrorReports.h"
#include "world/CW.h"
#include "world/snapshot/CWorldSnapshot.h"
#include "world/snapshot/TalkScreenShot.h"

#include <memory>
#include <optional>

namespace missiontalk
{
namespace
{

CGeneric* TalkSpeaker(uint32_t handle)
{
    return CScriptHandles::Global().ResolveAs<CGeneric>(handle, ClassIds::Generic);
}

// A narrow text of the script; none for a null or unreadable address.
std::optional<CStr> TalkText(const CGuestText& text)
{
    if (text.IsNull())
        return std::nullopt;
    return text.Narrow();
}

// The controller that plays talks, when the host exists; otherwise the native's report (unless it is silent).
CLocalPlayer* TalkController(CAIW* host, const char* name)
{
    CLocalPlayer* controller = host != nullptr ? CGame::GetLocalController() : nullptr;
    if (controller == nullptr && name != nullptr)
        ReportScriptError0(name, host);
    return controller;
}

// A number given to a talk text as its decimal text.
CWStr DecimalText(int32_t value)
{
    return WStrFormat(u"%d", value);
}

// A talk line: the controller speaks it and the host writes it down. Without host, speaker, voice or controller
// the line is reported and neither added nor recorded.
void AddTalkLine(CAIW* host, uint32_t speakerHandle, int32_t first, int32_t second, int32_t third,
                 const CGuestText& voiceName, int32_t seconds, const CWStr& text)
{
    CGeneric* speaker = TalkSpeaker(speakerHandle);
    const std::optional<CStr> voice = TalkText(voiceName);
    CLocalPlayer* controller = host != nullptr ? CGame::GetLocalController() : nullptr;
    if (speaker == nullptr || !voice || controller == nullptr)
    {
        ReportScriptError0("AddTalk", host);
        return;
    }
    controller->AddTalk(speaker, first, second, third, *voice, seconds, text);
    host->AddDialogsText(speaker, text.c_str(), 0);
}

void StartTalkDefinition(uint32_t handle)
{
    CAIW* host = CAIW::FromScriptHandle(handle);
    CLocalPlayer* controller = TalkController(host, "StartTalkDefinition");
    if (controller == nullptr)
        return;
    controller->StartTalkDefinition();
    host->ClearDialogsParagraph();
}

void AddTalk(uint32_t handle, uint32_t speaker, int32_t first, int32_t second, int32_t third, CGuestText voice,
             int32_t seconds, CGuestText key)
{
    CAIW* host = CAIW::FromScriptHandle(handle);
    const std::optional<CStr> name = TalkText(key);
    if (!name)
    {
        ReportScriptError0("AddTalk", host);
        return;
    }
    CWStr text;
    TranslateHook(text, name->c_str());
    AddTalkLine(host, speaker, first, second, third, voice, seconds, text);
}

void AddTalk1(uint32_t handle, uint32_t speaker, int32_t first, int32_t second, int32_t third, CGuestText voice,
              int32_t seconds, CGuestText key, int32_t a)
{
    const std::optional<CStr> name = TalkText(key);
    if (!name)
        return;
    CWStr text;
    TranslateFormat(text, name->c_str(), DecimalText(a));
    AddTalkLine(CAIW::FromScriptHandle(handle), speaker, first, second, third, voice, seconds, text);
}

void AddTalk2(uint32_t handle, uint32_t speaker, int32_t first, int32_t second, int32_t third, CGuestText voice,
              int32_t seconds, CGuestText key, int32_t a, int32_t b)
{
    const std::optional<CStr> name = TalkText(key);
    if (!name)
        return;
    CWStr text;
    TranslateFormat(text, name->c_str(), DecimalText(a), DecimalText(b));
    AddTalkLine(CAIW::FromScriptHandle(handle), speaker, first, second, third, voice, seconds, text);
}

// The line of the second form: only the controller hears it, nothing is recorded and nothing reported.
void AddTalkVariant(uint32_t handle, uint32_t speaker, int32_t first, int32_t second, int32_t third, int32_t seconds)
{
    if (CLocalPlayer* controller = TalkController(CAIW::FromScriptHandle(handle), nullptr))
        controller->AddTalkVariant(TalkSpeaker(speaker), first, second, third, seconds);
}

void AddTalkSyncPrev(uint32_t handle, uint32_t speaker, int32_t first, int32_t second, int32_t third)
{
    if (CLocalPlayer* controller = TalkController(CAIW::FromScriptHandle(handle), nullptr))
        controller->AddTalkSyncPrev(TalkSpeaker(speaker), first, second, third);
}

void AddTalkPause(uint32_t handle, int32_t seconds)
{
    if (CLocalPlayer* controller = TalkController(CAIW::FromScriptHandle(handle), "AddTalkPause"))
        controller->AddTalkPause(seconds);
}

void AddTalkLookAt(uint32_t handle, int32_t x, int32_t y, int32_t distance, int32_t angle1, int32_t angle2,
                   int32_t tunnel)
{
    if (CLocalPlayer* controller = TalkController(CAIW::FromScriptHandle(handle), "AddTalkLookAt"))
        controller->AddTalkLookAt(x, y, distance, angle1, angle2, tunnel);
}

void AddTalkDelayedLookAt(uint32_t handle, int32_t x, int32_t y, int32_t distance, int32_t angle1, int32_t angle2,
                          int32_t tunnel, int32_t moveTicks, int32_t moveMode)
{
    if (CLocalPlayer* controller = TalkController(CAIW::FromScriptHandle(handle), "AddTalkLookAt"))
        controller->AddTalkDelayedLookAt(x, y, distance, angle1, angle2, tunnel, moveTicks, moveMode);
}

void PlayTalkDefinition(uint32_t handle)
{
    CAIW* host = CAIW::FromScriptHandle(handle);
    CLocalPlayer* controller = TalkController(host, "PlayTalkDefinition");
    if (controller == nullptr)
        return;
    controller->PlayTalkDefinition();
    host->EndDialogsParagraph();
}

// The talk's area (cells) is stored as a scene under a new GUID with the key's title; the text recorded so far
// becomes the scene's text and the rest of the talk goes to it. A host without a world, or an area that leaves no
// snapshot, is reported and records nothing, so titles, texts and scenes keep pairing by index.
void SaveTalkDialog(uint32_t handle, int32_t left, int32_t top, int32_t right, int32_t bottom, CGuestText key)
{
    CAIW* host = CAIW::FromScriptHandle(handle);
    if (host == nullptr)
    {
        ReportScriptError0("SaveTalkDialog", host);
        return;
    }
    if (g_bTalkReplay != 0)
        return;
    CWStr title;
    if (const std::optional<CStr> name = TalkText(key))
        TranslateHook(title, name->c_str());
    CW* world = host->GetWorld();
    std::unique_ptr<CWorldSnapshot> scene(
        world != nullptr ? world->CreateSnapshot(left, top, right, bottom, title, 0) : nullptr);
    if (scene == nullptr)
    {
        ReportScriptError0("SaveTalkDialog", host);
        return;
    }
    scene->Save(CGame::FindWorldSlot(world));
    host->SaveTalkDialogTexts(scene->m_guid, title);
}

// A picture of the screen rectangle (percent of the screen) for the current scene; a later one replaces it.
void MakeCurrSaveTalkDialogScreenShoot(uint32_t handle, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    CAIW* host = CAIW::FromScriptHandle(handle);
    if (host == nullptr)
    {
        ReportScriptError0("MakeCurrSaveTalkDialogScreenShoot", host);
        return;
    }
    if (g_bTalkReplay != 0 || !host->m_currSaveTalkDialog.IsSet())
        return;
    SaveTalkScreenShot(host->m_currSaveTalkDialog, left, top, right, bottom);
}

// The scene's talk is over: no scene is current any more; in a replay of the scene, the replay ends.
void EndCurrSaveTalkDialog(uint32_t handle)
{
    CAIW* host = CAIW::FromScriptHandle(handle);
    if (host == nullptr)
    {
        ReportScriptError0("EndCurrSaveTalkDialog", host);
        return;
    }
    if (g_bTalkReplay != 0)
    {
        RequestTalkReplayEnd();
        return;
    }
    host->m_currSaveTalkDialog = CGuid();
}

} // namespace
} // namespace missiontalk

void BindMissionTalkNatives(CNativeTable& table)
{
    using namespace missiontalk;
    const char* const mission = "ScriptMission";
    const char* const line = "ScriptUnit,int,int,int,string,int,string";
    BindNative<&StartTalkDefinition>(table, mission, "StartTalkDefinition", "");
    BindNative<&AddTalk>(table, mission, "AddTalk", line);
    BindNative<&AddTalk1>(table, mission, "AddTalk", "ScriptUnit,int,int,int,string,int,string,int");
    BindNative<&AddTalk2>(table, mission, "AddTalk", "ScriptUnit,int,int,int,string,int,string,int,int");
    BindNative<&AddTalkVariant>(table, mission, "AddTalk", "ScriptUnit,int,int,int,int");
    BindNative<&AddTalkSyncPrev>(table, mission, "AddTalkSyncPrev", "ScriptUnit,int,int,int");
    BindNative<&AddTalkPause>(table, mission, "AddTalkPause", "int");
    BindNative<&AddTalkLookAt>(table, mission, "AddTalkLookAt", "int,int,int,int,int,int");
    BindNative<&AddTalkDelayedLookAt>(table, mission, "AddTalkLookAt", "int,int,int,int,int,int,int,int");
    BindNative<&PlayTalkDefinition>(table, mission, "PlayTalkDefinition", "");
    BindNative<&SaveTalkDialog>(table, mission, "SaveTalkDialog", "int,int,int,int,string");
    BindNative<&MakeCurrSaveTalkDialogScreenShoot>(table, mission, "MakeCurrSaveTalkDialogScreenShoot",
                                                   "int,int,int,int");
    BindNative<&EndCurrSaveTalkDialog>(table, mission, "EndCurrSaveTalkDialog", "");
}
