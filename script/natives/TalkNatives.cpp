/*
 * Scripts stage scenes through these natives, which turn a player handle into the local controller
 * and pass the request on. A talk is built in order: StartTalkDefinition opens it, the AddTalk
 * natives queue lines, pauses and camera looks, and PlayTalkDefinition runs it. Where the player's
 * world has a mission host, the opening, the lines with text and the end are also passed to it, so
 * that SaveTalkDialogTexts can store them under a title. The interface and camera natives use the
 * player mainly as a gate, then act through the shared camera and interface functions.
 */
#include "script/natives/TalkNatives.h"

#include "app/state/CGame.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/Format.h"
#include "core/Translation.h"
#include "graphics/services/CRenderHooks.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "script/natives/CameraNatives.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/NativeFunction.h"
#include "script/runtime/ScriptErrorReports.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace talknatives
{
namespace
{

// Handles are resolved on each call and not kept. Callers must expect null when the handle does
// not name a player.
CPlayer* ScenePlayer(uint32_t handle)
{
    return CScriptHandles::Global().ResolveAs<CPlayer>(handle, ClassIds::Player);
}

// Gives null for a handle that does not resolve to a unit. AddTalkLine reports that case, while
// several other natives pass the null on.
CGeneric* SceneUnit(uint32_t handle)
{
    return CScriptHandles::Global().ResolveAs<CGeneric>(handle, ClassIds::Generic);
}

// The controller this machine plays the player with; a null player is reported (object 0), any other player that
// is not played here gives null silently.
CLocalPlayer* SceneController(const CPlayer* player, const char* name)
{
    // Only the missing player is a script error. A player without a local controller is normal,
    // for example one played on another machine, so callers just stop on null.
    if (player == nullptr)
    {
        ReportScriptError0(name, nullptr);
        return nullptr;
    }
    return player->GetLocalPlayer();
}

// The mission host of the player's world, which writes the talks down; null when there is none.
CAIW* TalkHost(const CPlayer& player)
{
    // A talk still plays without a host; callers skip only the written record.
    CW* world = player.GetWorld();
    return world != nullptr ? world->m_script : nullptr;
}

// Turns a number into wide text, the form in which AddTalkLine hands its parameters to
// TranslateFormat.
CWStr DecimalText(int32_t value)
{
    return WStrFormat(u"%d", value);
}

// ---- Talks -----------------------------------------------------------------------------------------------------

void StartTalkDefinition(uint32_t handle)
{
    CPlayer* player = ScenePlayer(handle);
    CLocalPlayer* controller = SceneController(player, "StartTalkDefinition");
    // A controller that is not null also proves that the player is not null, which the dereference
    // for TalkHost below depends on.
    if (controller == nullptr)
        return;
    controller->StartTalkDefinition();
    // Clears the host's paragraph so that lines from an earlier talk do not run into this one.
    if (CAIW* host = TalkHost(*player))
        host->ClearDialogsParagraph();
}

// A spoken line: the key (null: reported with the player before anything else), the player's gate, the text made
// from the key and its parameters, then the speaker and voice (null: reported). The controller speaks the line and
// the host writes it down.
template <class... Parameters>
void AddTalkLine(uint32_t handle, uint32_t speakerHandle, int32_t first, int32_t second, int32_t third,
                 const CGuestText& voiceName, int32_t seconds, const CGuestText& keyText,
                 const Parameters&... parameters)
{
    CPlayer* player = ScenePlayer(handle);
    // A null address and an unreadable text both leave the key empty, and both are reported the
    // same way.
    const std::optional<CStr> key = keyText.IsNull() ? std::nullopt : keyText.Narrow();
    if (!key || player == nullptr)
    {
        ReportScriptError0("AddTalk", player);
        return;
    }
    // The gate comes before the speaker and voice are looked at, so a machine that does not play
    // this player reports nothing about them. A bad key has already been reported by then.
    CLocalPlayer* controller = player->GetLocalPlayer();
    if (controller == nullptr)
        return;
    CWStr text;
    // A plain key takes the simple translation. With parameters, each number becomes its own text
    // argument: AddTalk2 with 3 and -7 passes "3" and "-7", in that order.
    if constexpr (sizeof...(Parameters) == 0)
        TranslateHook(text, key->c_str());
    else
        TranslateFormat(text, key->c_str(), DecimalText(parameters)...);
    CGeneric* speaker = SceneUnit(speakerHandle);
    const std::optional<CStr> voice = voiceName.IsNull() ? std::nullopt : voiceName.Narrow();
    if (speaker == nullptr || !voice)
    {
        // Every overload reports under the name AddTalk, which is the name scripts call.
        ReportScriptError0("AddTalk", player);
        return;
    }
    // Nothing is queued or written down until key, player, speaker and voice have all passed, so a
    // faulty line leaves no half entry in either place.
    controller->AddTalk(speaker, first, second, third, *voice, seconds, text);
    if (CAIW* host = TalkHost(*player))
        host->AddDialogsText(speaker, text.c_str(), 0);
}

// Each overload has a plain function of its own, because BindNative needs one fixed parameter
// list. Here the parameter pack is empty, so the key is translated without arguments.
void AddTalk(uint32_t handle, uint32_t speaker, int32_t first, int32_t second, int32_t third, CGuestText voice,
             int32_t seconds, CGuestText key)
{
    AddTalkLine(handle, speaker, first, second, third, voice, seconds, key);
}

// The number after the key becomes the first and only argument of the translation.
void AddTalk1(uint32_t handle, uint32_t speaker, int32_t first, int32_t second, int32_t third, CGuestText voice,
              int32_t seconds, CGuestText key, int32_t a)
{
    AddTalkLine(handle, speaker, first, second, third, voice, seconds, key, a);
}

void AddTalk2(uint32_t handle, uint32_t speaker, int32_t first, int32_t second, int32_t third, CGuestText voice,
              int32_t seconds, CGuestText key, int32_t a, int32_t b)
{
    AddTalkLine(handle, speaker, first, second, third, voice, seconds, key, a, b);
}

// A line with neither voice nor text: spoken, not written down.
void AddTalkSilent(uint32_t handle, uint32_t speaker, int32_t first, int32_t second, int32_t third, int32_t seconds)
{
    // The speaker is passed on without a check: a handle that names no unit reaches the controller
    // as null and is not reported here.
    if (CLocalPlayer* controller = SceneController(ScenePlayer(handle), "AddTalk"))
        controller->AddTalkVariant(SceneUnit(speaker), first, second, third, seconds);
}

void AddTalkSyncPrev(uint32_t handle, uint32_t speaker, int32_t first, int32_t second, int32_t third)
{
    // Reports a missing player under its own name, and passes an unresolved speaker on as null.
    if (CLocalPlayer* controller = SceneController(ScenePlayer(handle), "AddTalkSyncPrev"))
        controller->AddTalkSyncPrev(SceneUnit(speaker), first, second, third);
}

void AddTalkPause(uint32_t handle, int32_t seconds)
{
    // A pause has no speaker and no text, so the mission host is not told of it.
    if (CLocalPlayer* controller = SceneController(ScenePlayer(handle), "AddTalkPause"))
        controller->AddTalkPause(seconds);
}

void AddTalkLookAt(uint32_t handle, int32_t x, int32_t y, int32_t distance, int32_t alpha, int32_t viewAngle,
                   int32_t mode)
{
    // Queues the camera look as a step of the talk, whereas SetCameraPosition acts at once. The
    // values go through unchanged.
    if (CLocalPlayer* controller = SceneController(ScenePlayer(handle), "AddTalkLookAt"))
        controller->AddTalkLookAt(x, y, distance, alpha, viewAngle, mode);
}

void AddTalkDelayedLookAt(uint32_t handle, int32_t x, int32_t y, int32_t distance, int32_t alpha, int32_t viewAngle,
                          int32_t mode, int32_t ticks, int32_t direction)
{
    // Takes the same camera values as AddTalkLookAt, followed by the ticks and direction of the
    // delayed form.
    if (CLocalPlayer* controller = SceneController(ScenePlayer(handle), "AddTalkDelayedLookAt"))
        controller->AddTalkDelayedLookAt(x, y, distance, alpha, viewAngle, mode, ticks, direction);
}

void PlayTalkDefinition(uint32_t handle)
{
    CPlayer* player = ScenePlayer(handle);
    // As in StartTalkDefinition, the controller test also covers the null player before the
    // dereference below.
    CLocalPlayer* controller = SceneController(player, "PlayTalkDefinition");
    if (controller == nullptr)
        return;
    controller->PlayTalkDefinition();
    // Ends the paragraph that StartTalkDefinition cleared and the AddTalk lines filled. It follows
    // directly on the start of playback and does not wait for the talk to finish.
    if (CAIW* host = TalkHost(*player))
        host->EndDialogsParagraph();
}

void SaveTalkDialogTexts(uint32_t handle, CGuestText titleKey)
{
    CPlayer* player = ScenePlayer(handle);
    const std::optional<CStr> key = titleKey.IsNull() ? std::nullopt : titleKey.Narrow();
    // The title is checked before the gate, so an unreadable key is reported even for a player not
    // played here.
    if (player == nullptr || !key)
    {
        ReportScriptError0("SaveTalkDialogTexts", player);
        return;
    }
    // The controller itself is not used; the test keeps the saving to the machine that plays this
    // player.
    if (player->GetLocalPlayer() == nullptr)
        return;
    CAIW* host = TalkHost(*player);
    if (host == nullptr)
        return;
    CWStr title;
    TranslateHook(title, key->c_str());
    // Saves what the host has gathered so far, so the talk's lines must have been added before
    // this call.
    host->SaveDialogsTexts(title.c_str());
}

// ---- The interface for a scene -------------------------------------------------------------------------------

void PrepareInterfaceToTalk(uint32_t handle, int32_t mode, int32_t topPercent, int32_t bottomPercent, int32_t colour)
{
    // The player only decides whether the call acts, and the request goes to this machine's one
    // interface. Both heights pass through BorderPercent first. The colour keeps its bits in the
    // cast, so -1 becomes 0xFFFFFFFF.
    if (SceneController(ScenePlayer(handle), "PrepareInterfaceToTalk") != nullptr)
        InterfaceService().PrepareInterfaceToTalk(mode, cameranatives::BorderPercent(topPercent),
                                                  cameranatives::BorderPercent(bottomPercent),
                                                  static_cast<uint32_t>(colour));
}

void EnableCameraMovement(uint32_t handle, int32_t on)
{
    // Nothing of the player is passed on: the setting applies to this machine's camera control as
    // a whole.
    if (SceneController(ScenePlayer(handle), "EnableCameraMovement") != nullptr)
        cameranatives::EnableCameraMovement(on);
}

// Unlike the global native it leaves a pause as it is.
void EnableInterface(uint32_t handle, int32_t on)
{
    if (SceneController(ScenePlayer(handle), "EnableInterface") != nullptr)
        cameranatives::EnableInterfaceInput(on);
}

void ShowInterface(uint32_t handle, int32_t show)
{
    // The same call as ShowInterface2 with a delay of 0.
    if (SceneController(ScenePlayer(handle), "ShowInterface") != nullptr)
        cameranatives::ShowInterface(show, 0);
}

void ShowInterface2(uint32_t handle, int32_t show, int32_t delay)
{
    if (SceneController(ScenePlayer(handle), "ShowInterface2") != nullptr)
        cameranatives::ShowInterface(show, delay);
}

void ShowInterfaceBlackBorders(uint32_t handle, int32_t on, int32_t topPercent, int32_t bottomPercent,
                               int32_t topColour, int32_t bottomColour)
{
    // The short form of ShowInterfaceBlackBorders2, with delay and transition both 0. The
    // percentages go on as the script gave them, without BorderPercent being applied here.
    if (SceneController(ScenePlayer(handle), "ShowInterfaceBlackBorders") != nullptr)
        cameranatives::ShowBlackBorders(on, topPercent, bottomPercent, topColour, bottomColour, 0, 0);
}

void ShowInterfaceBlackBorders2(uint32_t handle, int32_t on, int32_t topPercent, int32_t bottomPercent,
                                int32_t topColour, int32_t bottomColour, int32_t delay, int32_t transition)
{
    if (SceneController(ScenePlayer(handle), "ShowInterfaceBlackBorders2") != nullptr)
        cameranatives::ShowBlackBorders(on, topPercent, bottomPercent, topColour, bottomColour, delay, transition);
}

// ---- The camera ------------------------------------------------------------------------------------------------

// The controller of a follow native; a null player is reported with the unit.
CLocalPlayer* FollowController(uint32_t handle, uint32_t unit)
{
    CPlayer* player = ScenePlayer(handle);
    if (player == nullptr)
    {
        // IsCameraFollowingObject comes through here too, so its errors also carry the name
        // CameraFollowObject, which is the name both are bound under.
        ReportScriptErrorP("CameraFollowObject", nullptr, SceneUnit(unit));
        return nullptr;
    }
    return player->GetLocalPlayer();
}

// The current view of the current interface layout, when it has a camera; -1 otherwise.
int32_t FollowView()
{
    const int32_t view = InterfaceService().GetInterfaceLayout(-1);
    CCameraView camera;
    // The range is tested before the view is used as an index. GetCameraView is called only for
    // its answer, and the camera it fills in is dropped.
    if (view < 0 || view >= CRenderHooks::ViewCount || !RenderHooks().GetCameraView(view, camera))
        return -1;
    return view;
}

void CameraFollowObject(uint32_t handle, uint32_t unit)
{
    // The controller serves as a gate only; the view to change comes from the interface layout,
    // not from the player.
    if (FollowController(handle, unit) == nullptr)
        return;
    const int32_t view = FollowView();
    // A unit handle that does not resolve is passed on as a null followed object. Without a usable
    // view the call does nothing.
    if (view >= 0)
        RenderHooks().SetFollowedObject(view, SceneUnit(unit));
}

int32_t IsCameraFollowingObject(uint32_t handle, uint32_t unit)
{
    if (FollowController(handle, unit) == nullptr)
        return 0;
    // Compares the objects themselves, so two handles to the same unit give the same answer. A
    // script also gets 0 when the player is not played here, and cannot tell the two cases apart.
    return RenderHooks().GetFollowedObject(-1) == SceneUnit(unit) ? 1 : 0;
}

void ShowRecreateRPGCharacterDialog(uint32_t handle)
{
    if (CLocalPlayer* controller = SceneController(ScenePlayer(handle), "ShowRecreateRPGCharacterDialog"))
        controller->ShowRecreateRPGCharacterDialog();
}

// The camera natives of the player act in the player's world, only for the player this machine plays.
int32_t PlayedWorld(uint32_t handle)
{
    const CPlayer* player = ScenePlayer(handle);
    // Stricter than SceneController: the player's controller must also be the one the game
    // currently uses on this machine. A null player is not reported here.
    if (player == nullptr || player->GetLocalPlayer() == nullptr || player->GetLocalPlayer() != CGame::GetLocalController())
        return -1;
    // The camera functions take a world slot instead of a pointer. Callers act only on a slot of 0
    // or more.
    return CGame::FindWorldSlot(player->GetWorld());
}

void SetCameraPosition(uint32_t handle, int32_t x, int32_t y, int32_t distance, int32_t alpha, int32_t viewAngle,
                       int32_t mode)
{
    const int32_t world = PlayedWorld(handle);
    // The world comes from the player, so a script cannot place the camera in another player's
    // world through this native.
    if (world >= 0)
        cameranatives::SetViewCameraPosition(x, y, distance, alpha, viewAngle, mode, world, -1);
}

void MoveCamera(uint32_t handle, int32_t x, int32_t y, int32_t distance, int32_t alpha, int32_t viewAngle,
                int32_t mode, int32_t steps, int32_t direction)
{
    const int32_t world = PlayedWorld(handle);
    // Takes the same position values as SetCameraPosition, plus the steps and direction of the
    // movement.
    if (world >= 0)
        cameranatives::MoveViewCamera(x, y, distance, alpha, viewAngle, mode, world, steps, direction, -1);
}

// Binds the registration of a name and parameter list whose result is the one given (a setter and its query share
// both).
template <auto Function>
void BindByResult(CNativeTable& table, std::string_view name, std::string_view parameters, std::string_view result)
{
    // One name and parameter list can be registered more than once, so each occurrence is tried in
    // turn until Find answers a negative index. That end test is what stops the loop.
    for (int32_t occurrence = 0;; ++occurrence)
    {
        const int32_t index = table.Find("ScriptPlayer", name, parameters, occurrence);
        if (index < 0)
            return;
        // Occurrences with another result type are passed over, because their signature belongs to
        // a different function.
        if (table.Get(index)->result == result)
            BindNative<Function>(table, index);
    }
}

} // namespace
} // namespace talknatives

void BindTalkNatives(CNativeTable& table)
{
    using namespace talknatives;
    constexpr char Player[] = "ScriptPlayer";
    BindNative<&StartTalkDefinition>(table, Player, "StartTalkDefinition", "");
    // The four AddTalk overloads share a name and are told apart only by their parameter lists, so
    // each string must match the table exactly. The player handle that each function takes first
    // is not part of the list.
    BindNative<&AddTalk>(table, Player, "AddTalk", "ScriptUnit,int,int,int,string,int,string");
    BindNative<&AddTalk1>(table, Player, "AddTalk", "ScriptUnit,int,int,int,string,int,string,int");
    BindNative<&AddTalk2>(table, Player, "AddTalk", "ScriptUnit,int,int,int,string,int,string,int,int");
    BindNative<&AddTalkSilent>(table, Player, "AddTalk", "ScriptUnit,int,int,int,int");
    BindNative<&AddTalkSyncPrev>(table, Player, "AddTalkSyncPrev", "ScriptUnit,int,int,int");
    BindNative<&AddTalkPause>(table, Player, "AddTalkPause", "int");
    BindNative<&AddTalkLookAt>(table, Player, "AddTalkLookAt", "int,int,int,int,int,int");
    BindNative<&AddTalkDelayedLookAt>(table, Player, "AddTalkDelayedLookAt", "int,int,int,int,int,int,int,int");
    BindNative<&PlayTalkDefinition>(table, Player, "PlayTalkDefinition", "");
    BindNative<&SaveTalkDialogTexts>(table, Player, "SaveTalkDialogTexts", "string");
    BindNative<&PrepareInterfaceToTalk>(table, Player, "PrepareInterfaceToTalk", "int,int,int,int");
    BindNative<&EnableCameraMovement>(table, Player, "EnableCameraMovement", "int");
    BindNative<&EnableInterface>(table, Player, "EnableInterface", "int");
    BindNative<&ShowInterface>(table, Player, "ShowInterface", "int");
    BindNative<&ShowInterface2>(table, Player, "ShowInterface2", "int,int");
    BindNative<&ShowInterfaceBlackBorders>(table, Player, "ShowInterfaceBlackBorders", "int,int,int,int,int");
    BindNative<&ShowInterfaceBlackBorders2>(table, Player, "ShowInterfaceBlackBorders2", "int,int,int,int,int,int,int");
    // Both natives are registered as CameraFollowObject(ScriptUnit). The void one sets the
    // followed unit and the int one asks about it, so a lookup by name and parameters alone could
    // bind the wrong function.
    BindByResult<&CameraFollowObject>(table, "CameraFollowObject", "ScriptUnit", "void");
    BindByResult<&IsCameraFollowingObject>(table, "CameraFollowObject", "ScriptUnit", "int");
    BindNative<&ShowRecreateRPGCharacterDialog>(table, Player, "ShowRecreateRPGCharacterDialog", "");
    BindNative<&SetCameraPosition>(table, Player, "SetCameraPosition", "int,int,int,int,int,int");
    BindNative<&MoveCamera>(table, Player, "MoveCamera", "int,int,int,int,int,int,int,int");
}
