/*
 * Connects the in-game windows to the game: bar buttons and menu entries become interface
 * commands, and messages and end-of-game questions become message boxes. The answer that ends a
 * game travels through g_inGame.answer: a box, RequestGameQuit or a user of GameEndAnswer stores
 * it, and the next timer event in InGameMenuEventProc takes it out and acts on it. The same state
 * holds a copy of the game rate and the switch for non-modal messages. The mode switches also set
 * the check marks of their bar buttons.
 */
#include "ui/InGameMenu.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/LevelTransfer.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CRefCountedPtr.h"
#include "core/ConsoleNames.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/EngineMessageBox.h"
#include "core/Network2/services/NetSession.h"
#include "core/TraceLog.h"
#include "core/Translation.h"
#include "core/INTERFACE3/CIfAnimButton.h"
#include "core/INTERFACE3/CIfTexture.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfTextControl.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "ui/CGameInterface.h"
#include "ui/CommandPanel.h"
#include "ui/DialogDressing.h"
#include "ui/GameViews.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfacePanels.h"
#include "ui/InterfaceSavedState.h"
#include "ui/InterfaceTimers.h"
#include "ui/InterfaceWindows.h"
#include "ui/ScreenMessages.h"
#include "ui/dialogs/options/CSettingsMenu.h"

#include <algorithm>
#include <string>

namespace
{

constexpr int32_t NoAnswer = MessageBoxAnswer::Open;
// Tags kept beside the open boxes. ShowGameEndMessageBox closes boxes of kind 1 and leaves the
// others, among them the questions, which are given kind 0.
constexpr int32_t GameMessageKind = 1;
constexpr int32_t GameEndKind = 2;
constexpr int32_t GameEndStyleSet = 45;
constexpr uint32_t QuestionFlags = MessageBoxType::SystemModal | 0x4;
constexpr uint32_t EditorQuestionFlags = 0x4;
// The interface commands the bar's buttons give.
constexpr int32_t MenuCommand = 207;
constexpr int32_t AlliancesCommand = 211;
constexpr int32_t BriefingCommand = 213;
constexpr int32_t GiveMoneyCommand = 214;

struct SInGame
{
    // Message boxes get the address of this field and write to it later, so it has to outlive
    // them; NoAnswer means that nothing waits to be handled.
    int32_t answer = NoAnswer;
    int32_t nonModalMessages = 0;
    // The game-end box of a game without a local player (tests, the editor) shows once too.
    bool endShownWithoutPlayer = false;
    uint32_t rate = DefaultGameRate;
};
SInGame g_inGame;
InGameMenuHooks g_inGameHooks;

CLocalPlayer* Local()
{
    return CGame::GetLocalController();
}

int32_t ExecuteCommand(int32_t command)
{
    CLocalPlayer* local = Local();
    return local != nullptr ? local->ExecuteInterfaceCommand(command, 0, 0) : 0;
}

// The program is host or client of a network session that runs.
bool NetworkSessionRuns()
{
    const uint32_t flags = NetSession().GetSessionFlags();
    return (flags & CNetSession::SESSION_ACTIVE) != 0;
}

bool NetworkGamePaused()
{
    return IsGamePaused() != 0 && IsNetGame() != 0;
}

uint32_t CurrentRate()
{
    const UiHooks& hooks = GetUiHooks();
    return hooks.getGameRate != nullptr ? hooks.getGameRate() : g_inGame.rate;
}

// Keeps its own copy besides calling the hook, so CurrentRate answers the new value when no
// getGameRate hook is set. No limits are applied here; IncreaseGameRate and DecreaseGameRate clamp
// before they call.
int32_t ApplyRate(uint32_t rate)
{
    g_inGame.rate = rate;
    if (const UiHooks& hooks = GetUiHooks(); hooks.setGameRate != nullptr)
        hooks.setGameRate(rate);
    return static_cast<int32_t>(rate);
}

void CloseNetworkSession()
{
    if (g_inGameHooks.closeNetworkSession != nullptr)
        g_inGameHooks.closeNetworkSession();
}

// An endGame hook replaces all that follows. Otherwise a single or network game first prepares the
// level transfer, and the change to the front end comes last; in other states just the state
// changes.
void EndGameNow(int32_t answer)
{
    if (g_inGameHooks.endGame != nullptr)
    {
        g_inGameHooks.endGame(answer);
        return;
    }
    const int32_t state = CGame::GetState();
    if (state == CGame::StateSingle || state == CGame::StateNetwork)
    {
        const CLocalPlayer* local = Local();
        const UiHooks& hooks = GetUiHooks();
        // A lobby result goes out on Yes alone and not for an observer; it is reported before the
        // network session is closed below.
        if (answer == MessageBoxAnswer::Yes && (local == nullptr || local->IsObserver() == 0) &&
            hooks.isLobbyGame != nullptr && hooks.isLobbyGame() != 0 && hooks.reportLobbyGameResult != nullptr)
            hooks.reportLobbyGameResult();
        const CPlayer* player = local != nullptr ? local->GetPlayer() : nullptr;
        const int32_t number = answer == MessageBoxAnswer::Yes && player != nullptr ? player->GetNumber() : -1;
        if (state == CGame::StateNetwork)
            CloseNetworkSession();
        PrepareLevelTransfer(0, nullptr, number);
    }
    SetGameState(CGame::StateFrontEnd);
}

bool EndShown()
{
    const CLocalPlayer* local = Local();
    return local != nullptr ? local->IsGameEndShown() != 0 : g_inGame.endShownWithoutPlayer;
}

void MarkEndShown()
{
    if (CLocalPlayer* local = Local())
        local->SetGameEndShown(1);
    else
        g_inGame.endShownWithoutPlayer = true;
}

// The kind goes to the last list entry, which is taken to belong to the box just made, so no other
// box may be added between the two steps. Answers null when no box was made.
CIfDialog* ShowBox(const CWStr& text, uint32_t type, int32_t* answer, CIfStyleSet* style, int32_t kind)
{
    CIfDialog* box = ShowMessageBox(text.c_str(), type, nullptr, answer, style, nullptr, 1, 1, 0);
    if (box != nullptr)
    {
        InterfaceState& s = GetInterfaceState();
        if (!s.messageBoxKinds.empty())
            s.messageBoxKinds.back() = kind;
    }
    return box;
}

void AskQuestion(const char* key, uint32_t flags)
{
    CWStr text;
    TranslateToStr(text, key);
    ShowBox(text, flags | MessageBoxType::YesNo, &g_inGame.answer, nullptr, 0);
}

// Answers 1 for a known button even when its action was held back, 0 for an unknown id.
int32_t OnBarButton(int32_t id)
{
    InterfaceState& s = GetInterfaceState();
    switch (id)
    {
        case BarId::Panel:
            ShowInterfacePanels((s.flags & WindowFlag::CommandPanelShown) != 0 ? 0 : 1,
                                s.mode == InterfaceMode::Editor ? 1 : 0);
            return 1;
        case BarId::NextWorld:
            SwitchToNextWorld();
            return 1;
        case BarId::Tunnels:
            ToggleTunnelsView();
            return 1;
        case BarId::SwitchSimpleAdvMode:
            ToggleSimpleAdvancedMode();
            return 1;
        case BarId::Alliance:
            // In a paused network game the click is taken but no command is given; GiveMoney below
            // follows the same rule.
            if (!NetworkGamePaused())
                ExecuteCommand(AlliancesCommand);
            return 1;
        case BarId::GiveMoney:
            if (!NetworkGamePaused())
                ExecuteCommand(GiveMoneyCommand);
            return 1;
        case BarId::Objectives:
            StopObjectivesBlink();
            ExecuteCommand(BriefingCommand);
            return 1;
        case BarId::ExchangeSideViews:
            ExchangeViewWorlds(1, 2);
            return 1;
        case BarId::ExchangeFirstSideView:
            ExchangeViewWorlds(1, 0);
            return 1;
        case BarId::ExchangeSecondSideView:
            ExchangeViewWorlds(2, 0);
            return 1;
        case BarId::SwitchHelpMode:
        {
            const CLocalPlayer* local = Local();
            SetInterfaceHelpMode(local != nullptr && local->GetHelpMode() == 0 ? 1 : 0);
            return 1;
        }
        case BarId::Menu:
            ExecuteCommand(MenuCommand);
            return 1;
        case BarId::SwitchLockedCameraMode:
            ToggleLockedCameraMode();
            return 1;
        default:
            return 0;
    }
}

} // namespace

int32_t& GameEndAnswer()
{
    return g_inGame.answer;
}

void ResetGameEndState()
{
    g_inGame.answer = NoAnswer;
    g_inGame.endShownWithoutPlayer = false;
}

void SetInGameMenuHooks(const InGameMenuHooks& hooks)
{
    g_inGameHooks = hooks;
}

bool InGameMenuActive()
{
    return GetInterfaceState().mode <= InterfaceMode::Editor && g_bMenuScene == 0;
}

// Events are offered in a fixed order: a waiting end answer, the panels, the command panel, then
// menu and bar commands, and at last the default procedure. A panel handler that answers non-zero
// stops the chain.
int32_t InGameMenuEventProc(CIfDialog* window, int32_t event, int32_t id, int32_t param)
{
    // Holds the window until the return, as a handler may close it while the lines below still use
    // it.
    CRefCountedPtr<CIfDialog> hold(window);
    if (event == IfEventTimer && g_inGame.answer != NoAnswer)
    {
        const int32_t answer = g_inGame.answer;
        // Cleared before the game is ended, so one answer is handled once. A No is dropped here
        // too, and the timer event goes on to the handlers below.
        g_inGame.answer = NoAnswer;
        if (answer == MessageBoxAnswer::Yes || answer == MessageBoxAnswer::Ok)
        {
            EndGameNow(answer);
            return 1;
        }
    }
    if (IsPanelEventWindow(window) && OnPanelEvent(window, event, id, param) != 0)
        return 1;
    if (window != nullptr && window == GetCommandPanelWindow() && GetCommandPanel().OnEvent(event, id, param) != 0)
        return 1;
    if (event == IfEventMenuCommand)
    {
        if (id == GameMenuCommand::End)
        {
            if (GetInterfaceState().mode == InterfaceMode::Editor)
                AskQuestion("translateMenuEndEditorQuestion", EditorQuestionFlags);
            else
                AskQuestion("translateMenuEndMissionQuestion", QuestionFlags);
            return 1;
        }
        if (id == GameMenuCommand::Options)
        {
            ShowSettingsMenu();
            return 1;
        }
        // Briefing goes on to the default procedure after its command, while other ids return the
        // local player's result at once; without a local player they reach the default procedure
        // too.
        if (id == GameMenuCommand::Briefing)
            ExecuteCommand(BriefingCommand);
        else if (CLocalPlayer* local = Local())
            return local->OnWindowCommand(id);
    }
    else if (event == IfEventActivated)
        OnBarButton(id);
    if (window == nullptr)
        return 1;
    return CIfDialog::DefaultProc(window, event, id, param);
}

// Inside a game this does not quit at once: it stores Yes and raises QuitRequested, so the game
// ends at the next timer event. Elsewhere the session is closed and the quit posted directly.
void RequestGameQuit()
{
    if (const UiHooks& hooks = GetUiHooks(); hooks.endProcessIfImmediate != nullptr)
        hooks.endProcessIfImmediate();
    InterfaceState& s = GetInterfaceState();
    // Works on a copy, because ending a dialog may change the list during the loop.
    const std::vector<CIfWindow*> boxes = s.messageBoxes;
    for (CIfWindow* box : boxes)
    {
        if (box != nullptr && box->IsDialog() != 0 && box->IsOpen() != 0)
            static_cast<CIfDialog*>(box)->EndDialog(-1);
    }
    s.messageBoxes.clear();
    s.messageBoxKinds.clear();
    ReleaseUnlistedMessageBoxes();
    if (s.mode > InterfaceMode::Editor || g_bMenuScene != 0)
    {
        CloseNetworkSession();
        if (const UiHooks& hooks = GetUiHooks(); hooks.postQuit != nullptr)
            hooks.postQuit();
        return;
    }
    // Set after the boxes are closed, so that nothing a closing box stores can replace it.
    g_inGame.answer = MessageBoxAnswer::Yes;
    s.flags |= InterfaceFlag::QuitRequested;
}

// In a network game the rate stays and the current one is answered; IncreaseGameRate,
// DecreaseGameRate and ResetGameRate make no such check.
int32_t SetDefaultGameRate()
{
    return CGame::GetState() == CGame::StateNetwork ? static_cast<int32_t>(CurrentRate())
                                                    : ApplyRate(DefaultGameRate);
}

int32_t SetGameRateIfLocal(int32_t rate)
{
    return CGame::GetState() == CGame::StateNetwork ? static_cast<int32_t>(CurrentRate())
                                                    : ApplyRate(static_cast<uint32_t>(rate));
}

int32_t IncreaseGameRate()
{
    return ApplyRate(std::min<uint32_t>(CurrentRate() + 5, MaxGameRate));
}

int32_t DecreaseGameRate()
{
    // Signed, because a rate of 3 gives 3 - 5 = -2, which then loses to the minimum; unsigned
    // arithmetic would wrap to a huge rate.
    const int32_t rate = static_cast<int32_t>(CurrentRate());
    return ApplyRate(static_cast<uint32_t>(std::max(rate - 5, MinGameRate)));
}

int32_t ResetGameRate()
{
    return ApplyRate(DefaultGameRate);
}

void ToggleSimpleAdvancedMode()
{
    CLocalPlayer* local = Local();
    if (local == nullptr)
        return;
    local->SetAdvancedMode(local->GetAdvancedMode() == 0 ? 1 : 0);
    SetBarButtonCheck(BarId::SwitchSimpleAdvMode, local->GetAdvancedMode());
}

// The player gets the mode as given, while the button just shows zero or not: a mode of 2 is
// passed on as 2 and checks the button.
void SetInterfaceHelpMode(int32_t mode)
{
    if (CLocalPlayer* local = Local())
        local->SetHelpModeValue(mode);
    SetBarButtonCheck(BarId::SwitchHelpMode, mode != 0 ? 1 : 0);
}

void ToggleLockedCameraMode()
{
    SetLockedCameraMode((GetInterfaceState().flags & InterfaceFlag::LockedCamera) == 0 ? 1 : 0);
}

void SetLockedCameraMode(int32_t on)
{
    uint32_t& flags = GetInterfaceState().flags;
    flags = on != 0 ? flags | InterfaceFlag::LockedCamera : flags & ~InterfaceFlag::LockedCamera;
    SetBarButtonCheck(BarId::SwitchLockedCameraMode, on != 0 ? 1 : 0);
}

// The text is dropped while the interface is disabled, and with g_bRPGGame set it becomes a screen
// line instead of a box. The box gets no answer address, so closing it cannot end the game.
void ShowGameMessage(const CWStr& text)
{
    if ((GetInterfaceState().flags & InterfaceFlag::Disabled) != 0)
        return;
    if (g_bRPGGame != 0)
    {
        PrintScreenMessage(text.c_str());
        return;
    }
    ShowBox(text, g_inGame.nonModalMessages != 0 ? 0 : MessageBoxType::SystemModal, nullptr, nullptr,
            GameMessageKind);
}

void ShowGameEndMessage(const CWStr& text, int32_t now)
{
    // Cleared even when the box is put off, so the interface is no longer disabled while the end
    // message waits.
    GetInterfaceState().flags &= ~(InterfaceFlag::Disabled | InterfaceFlag::NoCameraMovement);
    // A defeat waits for the local player's next step, which offers to stay and watch when another side plays on.
    CLocalPlayer* local = Local();
    if (now == 0 && local != nullptr)
    {
        local->SetDefeatPending();
        return;
    }
    ShowGameEndMessageBox(text.c_str());
}

void ShowGameEndMessageBox(const char16_t* text)
{
    // Null asks for the end without a box: the game ends at the next timer event, even when an end
    // box was shown before.
    if (text == nullptr)
    {
        g_inGame.answer = MessageBoxAnswer::Yes;
        return;
    }
    if (EndShown())
        return;
    // Marked before the box opens, so a second call made meanwhile returns above.
    MarkEndShown();
    InterfaceState& s = GetInterfaceState();
    // The two lists run in parallel, one kind per box. Both sizes are read anew each round, as
    // ending a dialog may shorten them; closed entries are dropped after the loop.
    for (size_t k = 0; k < s.messageBoxes.size() && k < s.messageBoxKinds.size(); ++k)
    {
        CIfWindow* box = s.messageBoxes[k];
        if (s.messageBoxKinds[k] == GameMessageKind && box != nullptr && box->IsDialog() != 0 && box->IsOpen() != 0)
            static_cast<CIfDialog*>(box)->EndDialog(-1);
    }
    DropClosedMessageBoxes();
    // A box is non-modal just outside a running network session. It then gets no answer address,
    // so closing it leaves the game running; the modal one stores its answer, and Yes or Ok ends
    // the game.
    const bool nonModal = g_inGame.nonModalMessages != 0 && !NetworkSessionRuns();
    ShowBox(CWStr(text), nonModal ? 0 : MessageBoxType::SystemModal, nonModal ? nullptr : &g_inGame.answer,
            GetStyleSet(GameEndStyleSet), GameEndKind);
}

void TraceInterfaceWindows()
{
    const auto rectText = [](const CIfWindow* window)
    {
        if (window == nullptr)
            return std::string("none");
        const SIfRect& r = window->GetRect();
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    };
    std::string buttons;
    if (CIfDialog* bar = GetInterfaceBar())
    {
        // The first null child ends the walk. A checked button 12 at 0,0 to 40,20 is written as
        // 12+@0,0,40,20.
        for (int32_t index = 0;; ++index)
        {
            CIfWindow* child = bar->GetChild(index);
            if (child == nullptr)
                break;
            if (auto* button = dynamic_cast<CIfButton*>(child))
                buttons += " " + std::to_string(button->GetId()) + (button->GetCheck() != 0 ? "+" : "") + "@" +
                           rectText(button);
        }
    }
    TraceLog("Interface windows: flags=0x%08x bar=%s status=%s panel=%s tab=%s\n", GetInterfaceState().flags,
             rectText(GetInterfaceBar()).c_str(), rectText(GetStatusWindow()).c_str(),
             rectText(GetCommandPanelWindow()).c_str(), rectText(GetUnitsTabWindow()).c_str());
    TraceLog("Interface bar buttons:%s\n", buttons.c_str());
    // The command panel: its mode, whether the portrait shows, and each button with its tooltip's first line.
    const CCommandPanel& panel = GetCommandPanel();
    std::string commands;
    for (int32_t slot = 0; slot < panel.GetButtonCount(); ++slot)
    {
        const CIfButton* button = panel.GetButton(slot);
        if (button == nullptr)
            continue;
        std::string tip = panel.GetTooltipText(slot).ToStr().c_str();
        // A tip without a line break is kept whole, as find then answers npos.
        tip = tip.substr(0, tip.find('\n'));
        commands += " " + std::to_string(button->GetId()) + "=\"" + tip + "\"";
    }
    const CIfAnimButton* portrait = panel.GetPortrait();
    const CLocalPlayer* local = CGame::GetLocalController();
    const SCommandGrid& grid = panel.GetGrid();
    int32_t pictures = 0;
    for (int32_t k = 0; k < 2; ++k)
    {
        const CIfTexture* picture = panel.GetSelectionPicture(k);
        if (picture != nullptr && (picture->GetFlags() & CIfControl::HiddenFlag) == 0)
            ++pictures;
    }
    // A record count of -1 means that there is no local player.
    TraceLog("Interface command panel: mode=%d portrait=%d pictures=%d records=%d cell=%dx%d rows=%d buttons:%s\n",
             panel.GetMode(), portrait != nullptr && (portrait->GetFlags() & CIfControl::HiddenFlag) == 0 ? 1 : 0,
             pictures, local != nullptr ? local->GetCommandButtons().GetSize() : -1, grid.cellWidth, grid.cellHeight,
             grid.rows, commands.c_str());
    for (const CIfStatic* line : GetScreenMessageLines())
    {
        if (line != nullptr)
            TraceLog("Interface message line: %s\n", line->GetText().ToStr().c_str());
    }
}

void RegisterInGameMenuConsoleEntries()
{
    CConsoleVar print;
    print.InitCommand(ConsoleNames::InterfacePrintWindows, &TraceInterfaceWindows)
        .SetHelp("Writes the in-game windows, the bar's buttons (+ checked) and the message lines to the trace log.");
    RegisterConsoleVar(print);
    CConsoleVar tooltips;
    tooltips.InitInt(ConsoleNames::InterfaceBarTooltips, &InterfaceBarTooltipsSwitch())
        .SetHelp("1: the interface bar's buttons have tooltips (with the player's option).");
    RegisterConsoleVar(tooltips);
    CConsoleVar nonModal;
    // The variable is tied to the field itself, so a change at the console holds from the next
    // message box on.
    nonModal.InitInt(ConsoleNames::InterfaceNonModalMessages, &g_inGame.nonModalMessages)
        .SetHelp("1: game messages come in boxes that do not hold the game, and closing the end message outside a "
                 "network game does not end it.");
    RegisterConsoleVar(nonModal);
}
