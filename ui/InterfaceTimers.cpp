/*
 * Runs the interface's work that spans several frames: the talk layout, the blinking Objectives
 * button, message scrolling, music, and delayed requests and saves. Functions called from
 * elsewhere only store a request, a flag or a tick stamp in the shared interface state and saved
 * values; the Step functions compare those with the present tick and act when the time has come.
 * The Step functions have to be called regularly, or a talk that has begun never ends and stored
 * requests never run. A second request of the same kind overwrites the first, as there is one slot
 * for each.
 */
#include "ui/InterfaceTimers.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/INTERFACE3/ToolkitHooks.h"
#include "core/Translation.h"
#include "ui/FrontEnd.h"
#include "ui/GameViews.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceOptions.h"
#include "ui/InterfaceSavedState.h"
#include "ui/InterfaceWindows.h"
#include "ui/services/CInterfaceService.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace
{

constexpr uint32_t PanelsShown = 1u << 4;
// Remembers that the panels were out when the talk began, so that leaving brings back only what
// entering hid.
constexpr uint32_t PanelsToRestore = 1u << 10;
constexpr uint32_t BordersIn = 1u << 11;
constexpr uint32_t InterfaceHidden = 1u << 12;
constexpr uint32_t EnteringTalk = 1u << 26;
constexpr uint32_t LeavingTalk = 1u << 27;
constexpr int32_t BorderSlideTicks = 20;
constexpr int32_t PreviewSlideOutTicks = 3;
// Compared with "more than", so the button changes on the tenth tick.
constexpr int32_t BlinkTicks = 9;
constexpr int32_t ConsoleSaveFrames = 2;
// 0 is a real request (tunnels), so "none" needs a value of its own.
constexpr int32_t NoLevelRequest = -1;

// Ticks since a stamp (the interface tick wraps).
int32_t Since(uint32_t stamp)
{
    // The unsigned difference stays right across the wrap: stamp 0xFFFFFFFE and tick 3 give 5.
    return static_cast<int32_t>(InterfaceTick() - stamp);
}

bool InEditor()
{
    return GetInterfaceState().mode == InterfaceMode::Editor;
}

// The borders slide in from now, with the top colour on both.
void StartBorders()
{
    InterfaceSavedValues& v = GetInterfaceSavedValues();
    // PrepareToTalk sets only the top colour when entering, so the bottom one is copied here
    // before the borders show.
    v.bottomBorderColour = v.topBorderColour;
    GetInterfaceState().flags |= BordersIn;
    v.borderStart = static_cast<int32_t>(InterfaceTick());
    v.borderDelay = 0;
    v.borderDuration = BorderSlideTicks;
}

// The command panel window has not finished going: it is still on screen or slides. Without the window (a headless
// game, or a mission without panels) there is nothing to wait for.
bool CommandPanelStillOut()
{
    const CIfDialog* panel = GetCommandPanelWindow();
    return panel != nullptr && ((panel->GetDialogState() & CIfDialog::HiddenState) == 0 || panel->GetSlidePhase() != 0);
}

// The command panel window has not finished coming back: hidden, or still sliding in.
bool CommandPanelNotYetIn()
{
    const CIfDialog* panel = GetCommandPanelWindow();
    // Not the plain opposite of CommandPanelStillOut: while the panel slides, both are true.
    return panel != nullptr && ((panel->GetDialogState() & CIfDialog::HiddenState) != 0 ||
                                panel->GetSlidePhase() != 0 || panel->IsShown() == 0);
}

// The talk layout is over: the talk's flags go and the local player hears it.
void EndTalkLayout()
{
    CInterfaceController* controller = GetInterfaceController();
    // Without a controller the flags stay set, so StepTalkMode comes back here on a later step and
    // the end is still reported once there is one.
    if (controller == nullptr)
        return;
    GetInterfaceState().flags &= ~(PanelsToRestore | InterfaceFlag::CursorHidden | InterfaceFlag::Disabled |
                                   InterfaceFlag::NoCameraMovement | LeavingTalk);
    controller->ReportTalkLayout(0);
}

int32_t SaveGame(const char* name, const char16_t* description)
{
    // An installed hook replaces the game's own save. The caller takes a nonzero result as
    // success.
    if (const UiHooks& hooks = GetUiHooks(); hooks.saveGame != nullptr)
        return hooks.saveGame(name, description);
    return CGame::SaveGame(name, description, 1, 1, nullptr, 0);
}

} // namespace

void ShowGameInterfaceDelayed(int32_t hide, int32_t delay)
{
    InterfaceSavedValues& v = GetInterfaceSavedValues();
    if (delay == 0)
    {
        // Acts at once but leaves an earlier delayed request waiting, unlike the panels' version
        // below.
        ShowGameInterface(hide);
        return;
    }
    v.delayedInterface = hide;
    v.delayedInterfaceDelay = delay;
    v.delayedInterfaceStamp = InterfaceTick();
}

void ShowInterfacePanelsDelayed(int32_t show, int32_t delay)
{
    InterfaceSavedValues& v = GetInterfaceSavedValues();
    if (delay == 0)
    {
        // Dropped first, so that an older waiting request cannot undo this one later.
        v.delayedPanels.reset();
        ShowInterfacePanels(show, InEditor() ? 1 : 0);
        return;
    }
    v.delayedPanels = show;
    v.delayedPanelsDelay = delay;
    v.delayedPanelsStamp = InterfaceTick();
}

void ShowInterfaceBorders(int32_t on, int32_t topPercent, int32_t bottomPercent, uint32_t topColour,
                          uint32_t bottomColour, int32_t delay, int32_t duration)
{
    InterfaceState& s = GetInterfaceState();
    InterfaceSavedValues& v = GetInterfaceSavedValues();
    s.flags = on != 0 ? s.flags | BordersIn : s.flags & ~BordersIn;
    v.topBorderPercent = topPercent;
    v.bottomBorderPercent = bottomPercent;
    v.topBorderColour = topColour;
    v.bottomBorderColour = bottomColour;
    v.borderDelay = delay;
    v.borderDuration = duration;
    // A start of 0 means no animation, and StepTalkMode then doesn't wait for the borders.
    v.borderStart = delay > 0 || duration > 0 ? static_cast<int32_t>(InterfaceTick()) : 0;
}

void SetPendingConsoleSave(const char* name, const char16_t* description)
{
    InterfaceState& s = GetInterfaceState();
    // Null becomes empty, and an empty name makes no save. Calling again before the save is made
    // replaces both texts and restarts the countdown.
    s.deferredSaveName = name != nullptr ? name : "";
    s.deferredSaveDescription = description != nullptr ? description : u"";
    s.deferredSaveCountdown = ConsoleSaveFrames;
}

void PrepareToTalk(int32_t enter, int32_t topPercent, int32_t bottomPercent, uint32_t colour)
{
    InterfaceState& s = GetInterfaceState();
    InterfaceSavedValues& v = GetInterfaceSavedValues();
    v.topBorderPercent = topPercent;
    v.bottomBorderPercent = bottomPercent;
    v.topBorderColour = colour;
    if (enter == 0)
    {
        v.bottomBorderColour = colour;
        // EnteringTalk and LeavingTalk exclude each other: each direction clears the other's flag,
        // so a talk may be left before it has fully begun.
        s.flags = (s.flags & ~(EnteringTalk | BordersIn)) | LeavingTalk;
        v.borderStart = static_cast<int32_t>(InterfaceTick());
        v.borderDelay = 0;
        v.borderDuration = g_bPreviewMode != 0 ? PreviewSlideOutTicks : BorderSlideTicks;
        return;
    }
    s.flags = (s.flags & ~LeavingTalk) | EnteringTalk | InterfaceFlag::CursorHidden | InterfaceFlag::Disabled |
              InterfaceFlag::NoCameraMovement;
    if ((s.flags & PanelsShown) != 0)
    {
        v.delayedPanels.reset();
        // Only the panels go now. StepTalkMode hides the interface and starts the borders once the
        // command panel is off the screen.
        s.flags |= PanelsToRestore;
        ShowInterfacePanels(0, InEditor() ? 1 : 0);
    }
    else
    {
        // No panels to wait for, so the interface goes and the borders start at once, and a mark
        // left by an earlier talk must not bring panels back.
        s.flags &= ~PanelsToRestore;
        ShowGameInterface(1);
        StartBorders();
    }
    if (GetInterfaceController() != nullptr)
    {
        InterfaceService().CloseGameDialogs();
        CloseMessageBoxesAndModal(0);
    }
}

void StepTalkMode()
{
    InterfaceState& s = GetInterfaceState();
    InterfaceSavedValues& v = GetInterfaceSavedValues();
    // Entering is a chain of conditions checked from the top on each call. The first one not yet
    // met is acted on or waited for, and the call ends there, so the phases keep their order even
    // if other code shows the panels again.
    if ((s.flags & EnteringTalk) != 0)
    {
        if ((s.flags & PanelsShown) != 0)
        {
            v.delayedPanels.reset();
            ShowInterfacePanels(0, InEditor() ? 1 : 0);
            return;
        }
        if (CommandPanelStillOut())
            return;
        if ((s.flags & InterfaceHidden) == 0)
        {
            ShowGameInterface(1);
            StartBorders();
            return;
        }
        // Reached when the interface was hidden already but the borders were not started, or were
        // taken out meanwhile.
        if ((s.flags & BordersIn) == 0)
        {
            StartBorders();
            return;
        }
        // Waits a little past the slide: with a duration of 20 the layout is reported on tick 22
        // after the start.
        if (Since(static_cast<uint32_t>(v.borderStart)) > v.borderDuration + 1)
        {
            if (CInterfaceController* controller = GetInterfaceController())
                controller->ReportTalkLayout(1);
            s.flags &= ~EnteringTalk;
        }
        return;
    }
    if ((s.flags & LeavingTalk) == 0)
        return;
    // With a duration of 20 the interface returns on tick 21. A start of 0 passes without waiting.
    if (v.borderStart != 0 && Since(static_cast<uint32_t>(v.borderStart)) <= v.borderDuration)
        return;
    // No return here: showing the interface and asking for the panels can happen in the same step.
    if ((s.flags & InterfaceHidden) != 0)
        ShowGameInterface(0);
    if ((s.flags & PanelsToRestore) != 0 && (s.flags & PanelsShown) == 0)
    {
        ShowInterfacePanels(1, InEditor() ? 1 : 0);
        // The panels need time to slide in, so the end of the talk is left to a later step.
        return;
    }
    // The player gets control back only when the command panel is fully in; with no such window
    // this doesn't hold anything up.
    if ((s.flags & PanelsToRestore) != 0 && CommandPanelNotYetIn())
        return;
    EndTalkLayout();
}

void StepObjectivesBlink()
{
    InterfaceSavedValues& v = GetInterfaceSavedValues();
    if (v.objectivesBlinkStamp == 0 || Since(v.objectivesBlinkStamp) <= BlinkTicks)
        return;
    // Stamped anew from the present tick, so after a long gap the button changes once and doesn't
    // catch up on missed changes.
    v.objectivesBlinkStamp = InterfaceTick();
    v.objectivesChecked = !v.objectivesChecked;
    SetBarButtonCheck(BarId::Objectives, v.objectivesChecked ? 1 : 0);
}

void StartObjectivesBlink()
{
    InterfaceSavedValues& v = GetInterfaceSavedValues();
    // The stamp 0 means "not blinking".
    v.objectivesBlinkStamp = std::max(InterfaceTick(), 1u);
}

void StopObjectivesBlink()
{
    InterfaceSavedValues& v = GetInterfaceSavedValues();
    v.objectivesBlinkStamp = 0;
    // Also unchecks the button, which could otherwise stay lit if the blinking stops in its
    // checked half.
    v.objectivesChecked = false;
    SetBarButtonCheck(BarId::Objectives, 0);
}

void StepMessagesAndMusic()
{
    InterfaceState& s = GetInterfaceState();
    const UiHooks& hooks = GetUiHooks();
    const uint32_t tick = InterfaceTick();
    // Several steps within one tick count once, so a single tick cannot remove more than one line.
    if (tick != s.lastMessageTick)
    {
        s.lastMessageTick = tick;
        // A period of 0 or less keeps the lines (the settings take any number).
        const int32_t period = InterfaceOptions().outputTime;
        // With a period of 50, the oldest line goes on ticks 50, 100 and so on. The beat follows
        // the global tick, not a line's age, so a new line may go sooner than a full period.
        if (period > 0 && tick % static_cast<uint32_t>(period) == 0 && hooks.removeOldestScreenMessage != nullptr)
            hooks.removeOldestScreenMessage();
    }
    // Outside the tick test, so this counts calls, not ticks. The music starts on the step from 1
    // to 0, and a countdown at 0 rests.
    if (s.musicCountdown != 0 && --s.musicCountdown == 0 && hooks.playStateMusic != nullptr)
        hooks.playStateMusic(0);
}

void RequestWorldLevel(int32_t view, int32_t surface)
{
    std::array<int32_t, 3>& requests = GetInterfaceState().levelRequests;
    // A view outside the array is ignored.
    if (view >= 0 && static_cast<size_t>(view) < requests.size())
        requests[static_cast<size_t>(view)] = surface != 0 ? 1 : 0;
}

void StepDelayedWork()
{
    InterfaceState& s = GetInterfaceState();
    InterfaceSavedValues& v = GetInterfaceSavedValues();
    const UiHooks& hooks = GetUiHooks();
    // Comes first, so that a level or delayed request it leaves behind is looked at in this same
    // step.
    if (hooks.processCampaignRequests != nullptr)
        hooks.processCampaignRequests();
    for (size_t view = 0; view < s.levelRequests.size(); ++view)
    {
        const int32_t surface = s.levelRequests[view];
        // Emptied before the switch, so a request made during SetGameViewMode for this view isn't
        // wiped.
        s.levelRequests[view] = NoLevelRequest;
        if (surface != NoLevelRequest)
            SetGameViewMode(surface, static_cast<int32_t>(view));
    }
    // A delay of 5 asked for on tick 100 runs on the first step at tick 105 or later.
    if (v.delayedPanels && Since(v.delayedPanelsStamp) >= v.delayedPanelsDelay)
    {
        const int32_t value = *v.delayedPanels;
        // The value is copied out and the slot emptied before the call, so a new delayed request
        // made inside it survives.
        v.delayedPanels.reset();
        ShowInterfacePanels(value, InEditor() ? 1 : 0);
    }
    if (v.delayedInterface && Since(v.delayedInterfaceStamp) >= v.delayedInterfaceDelay)
    {
        const int32_t value = *v.delayedInterface;
        v.delayedInterface.reset();
        ShowGameInterface(value);
    }
    // Armed with 2, the first step leaves 1 and the second makes the save.
    if (s.deferredSaveCountdown > 0 && --s.deferredSaveCountdown == 0)
    {
        // In the front end no save is made. The message appears only if the save reports success.
        if (!s.deferredSaveName.empty() && CGame::GetState() != CGame::StateFrontEnd &&
            SaveGame(s.deferredSaveName.c_str(), s.deferredSaveDescription.c_str()) != 0)
            PrintScreenMessage(Translate("translateConsoleSaveMessage"));
        // Cleared whether or not the save was made, so a failed save is not tried again.
        s.deferredSaveName.clear();
        s.deferredSaveDescription.clear();
    }
}
