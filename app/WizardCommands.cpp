/*
 * Drives the network set-up wizard from console lines, with no front end shown. Wizard.Host and
 * Wizard.Join only start the session and mark a page as awaited; StepHeadlessWizardPage, called
 * repeatedly, opens the page once the session is ready, feeds it timer messages and closes it when
 * the wizard lets it go. The control, select and text commands act on that open page by sending
 * its page procedure the messages a user's input would cause. Wizard.When lets a script wait by
 * queuing itself again until its condition holds. The page state and the received chat lines are
 * shared by these functions, and only the chat lines are guarded by a mutex.
 */
#include "app/WizardCommands.h"

#include "app/NetCommands.h"
#include "app/NetConsoleWords.h"
#include "app/state/GameFlowValues.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/ConsoleNames.h"
#include "core/Format.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfComboBox.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/services/NetSession.h"
#include "core/TraceLog.h"
#include "netgame/CNetworkWizard.h"
#include "netgame/WizardMessages.h"

#include <mutex>
#include <string>
#include <vector>

namespace
{

// The chat lines received since the wizard took the session's events (the session's thread may add to them).
std::mutex g_wizardChatMutex;
// Lines are kept until ResetWizardCommands, so the chat conditions of Wizard.When also see lines
// that arrived before the command was given. Hold g_wizardChatMutex for every access.
std::vector<std::string> g_wizardChats;

std::string WizardNarrow(const CWStr& text)
{
    return text.ToStr().c_str();
}

void WizardChat(int32_t slot, const char16_t* text, uint32_t /*context*/)
{
    const CWStr line(text != nullptr ? text : u"");
    TraceLog("Wizard: chat %d %s\n", slot, WizardNarrow(line).c_str());
    {
        // The lock covers only the append and is gone before OnChatReceived, so the wizard's own
        // handling does not run under it.
        const std::lock_guard lock(g_wizardChatMutex);
        g_wizardChats.push_back(WizardNarrow(line));
    }
    CNetworkWizard::OnChatReceived(slot, line);
}

void WizardLeft(int32_t slot, const char16_t* /*name*/, uint32_t /*context*/)
{
    TraceLog("Wizard: player left %d\n", slot);
    CNetworkWizard::OnPlayerLeft(slot);
}

// Counts the human slots that a player has taken; a human slot with a negative nPlayer is still
// open and does not count. The host's own seat is included.
int32_t SeatedHumans()
{
    int32_t count = 0;
    for (const CNetworkWizard::SSlot& slot : CNetworkWizard::m_aSlots)
        if (slot.nType == wizardmsg::SlotHuman && slot.nPlayer >= 0)
            ++count;
    return count;
}

// Every seated client is ready (the host has no ready state).
bool ClientsReady()
{
    // With no client seated nothing fails the test and the result is true, so "settled 1" holds
    // for a host sitting alone.
    for (size_t b = 0; b < CNetworkWizard::m_aSlots.size(); ++b)
    {
        const CNetworkWizard::SSlot& slot = CNetworkWizard::m_aSlots[b];
        if (slot.nType != wizardmsg::SlotHuman || slot.nPlayer < 0)
            continue;
        if (CNetworkWizard::IdOfPlayer(slot.nPlayer) == CDPNetBase::GetHostId())
            continue;
        // The ready mask is indexed by the position in the slot table, not by the player number:
        // the client in m_aSlots[2] needs bit 0x04, whatever its nPlayer is.
        if ((CNetworkWizard::m_dwReadyMask & (1u << b)) == 0)
            return false;
    }
    return true;
}

// Whether a condition of Wizard.When holds; false with a trace line for one that cannot be read.
bool ConditionHolds(const std::string& name, const std::string& argument, bool& valid)
{
    uint32_t n = 0;
    valid = true;
    if (name == "alone")
        return netconsole::ActiveSessionPlayers() <= 1;
    // The game may be left without stranding anybody: by a client, or by a host that is alone.
    if (name == "leavable")
        return (CDPNetBase::GetSessionFlags() & CNetSession::SESSION_HOSTING) == 0 ||
               netconsole::ActiveSessionPlayers() <= 1;
    if (name == "level")
    {
        // With no level selected the condition is merely false, not invalid, so Wizard.When goes
        // on waiting. The argument may be a part of the level's name.
        const CNetworkWizard::SLevelRecord* level = CNetworkWizard::SelectedLevel();
        return level != nullptr && WizardNarrow(level->strName).find(argument) != std::string::npos;
    }
    if (name == "running")
        return (CDPNetBase::GetSessionFlags() & CNetSession::SESSION_GAME_RUNNING) != 0;
    if (name == "chat")
    {
        const std::lock_guard lock(g_wizardChatMutex);
        // A chat line has to equal the argument in full, unlike the level name above. The argument
        // is a single word, so only one-word chat lines can match.
        for (const std::string& line : g_wizardChats)
            if (line == argument)
                return true;
        return false;
    }
    // The conditions from here on need a number. An unknown name ends as invalid too, either here
    // or at the end of the function.
    if (!netconsole::ParseNumber(argument, UINT32_MAX, n))
    {
        valid = false;
        return false;
    }
    if (name == "players")
        return netconsole::ActiveSessionPlayers() >= static_cast<int32_t>(n);
    if (name == "humans")
        return SeatedHumans() >= static_cast<int32_t>(n);
    // Both parts are needed: the count alone would hold before the clients are ready, and
    // readiness alone would hold before anybody has joined.
    if (name == "settled")
        return SeatedHumans() >= static_cast<int32_t>(n) && ClientsReady();
    if (name == "chats")
    {
        const std::lock_guard lock(g_wizardChatMutex);
        return g_wizardChats.size() >= n;
    }
    valid = false;
    return false;
}

// The set-up page opened without the front end: the dialog made from the page's template, whether it is the host's,
// and a client page waiting for its session to connect.
struct SHeadlessPage
{
    // Holds a reference of its own, so the dialog outlives the wizard's m_pDialog and can still be
    // sent its closing message.
    CRefCountedPtr<CIfDialog> dialog;
    bool host = false;
    // The two waiting flags are set by Wizard.Join and Wizard.Host and cleared by
    // StepHeadlessWizardPage just before it tries to open the page. Both commands reset the whole
    // structure first, so at most one flag is set.
    bool joining = false;
    bool hosting = false;
};
SHeadlessPage g_headlessPage;

using PageProc = int32_t (*)(CIfDialog*, int32_t, int32_t, int32_t);

// Reads the host flag at the time of the call, so the flag must be set before the first message
// goes to a page and must not be reset before the last one.
PageProc HeadlessProc()
{
    return g_headlessPage.host ? &CNetworkWizard::HostPageProc : &CNetworkWizard::ClientPageProc;
}

bool OpenHeadlessPage(bool host)
{
    auto dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
    // On failure neither the session hooks nor g_headlessPage have been touched. The caller has
    // already cleared its waiting flag, so the attempt is not repeated.
    if (dialog->CreateFromTemplate(host ? "DIALOGFF06" : "DIALOGFF07", nullptr) == 0)
    {
        TraceLog("Wizard: the set-up page could not be made\n");
        return false;
    }
    CNetworkWizard::InstallSessionHooks();
    // Assigned after InstallSessionHooks, so that these two handlers are the ones that stand. They
    // trace the event, and WizardChat also records the line, before passing it on to the wizard.
    CDPNetBase::OnChatText = {WizardChat, 0};
    CDPNetBase::OnPlayerLeft = {WizardLeft, 1319};
    // The page is recorded before PageInit is sent, because HeadlessProc picks the procedure by
    // the host flag.
    g_headlessPage.dialog = dialog;
    g_headlessPage.host = host;
    g_headlessPage.joining = false;
    HeadlessProc()(dialog.Get(), CNetworkWizard::PageInit, 0, 0);
    TraceLog("Wizard: %s page open\n", host ? "host" : "client");
    return true;
}

// A control id as the toolkit reports it: ids from 0xFF00 on as signed 16-bit values.
bool ParseControlId(const std::string& word, int32_t& id)
{
    uint32_t value = 0;
    if (!netconsole::ParseNumber(word, 0xFFFF, value))
        return false;
    // For example 0xFF06 becomes -250, while 0xFEFF stays 65279. Without the conversion,
    // GetControl would be asked for an id that the dialog does not use.
    id = value >= 0xFF00 ? static_cast<int16_t>(value) : static_cast<int32_t>(value);
    return true;
}

// Gives the page only while the wizard still has the same dialog as its current one. After a game
// start the old dialog may live on in g_headlessPage until the next step, and commands must not
// act on it.
CIfDialog* OpenPage(const char* command)
{
    if (g_headlessPage.dialog == nullptr || CNetworkWizard::m_pDialog.Get() != g_headlessPage.dialog.Get())
    {
        TraceLog("%s: no set-up page is open\n", command);
        return nullptr;
    }
    return g_headlessPage.dialog.Get();
}

void QueueNextFrame(const std::string& line)
{
    // Without a console the line is dropped.
    if (CConsole* console = CConsole::GetInstance())
        console->QueueTimed(1, 0, 0, 1, line.c_str());
}

} // namespace

// Puts the wizard on a session that already exists, without making a dialog. Handlers, state and
// AI list are in place before the host's player is seated, because OnPlayerJoined works on the
// wizard set up here.
int32_t WizardSetupCommand()
{
    if (!CDPNetBase::IsActive())
    {
        TraceLog("Wizard.Setup: no network session\n");
        return 0;
    }
    const bool hosting = (CDPNetBase::GetSessionFlags() & CNetSession::SESSION_HOSTING) != 0;
    CNetworkWizard::InstallSessionHooks();
    CDPNetBase::OnChatText = {WizardChat, 0};
    CDPNetBase::OnPlayerLeft = {WizardLeft, 1319};
    CNetworkWizard::SetState(hosting ? CNetworkWizard::StateHostSetup : CNetworkWizard::StateClientSetup);
    const int32_t handlers = CNetworkWizard::RegisterHandlers();
    CNetworkWizard::BuildAIList(1);
    TraceLog("Wizard.Setup %s, %d handlers\n", hosting ? "host" : "client", handlers);
    // The host's own player was created before the wizard listened: it is seated now, as its creation would.
    if (hosting)
        CNetworkWizard::OnPlayerJoined(CDPNetBase::FindSlot(CDPNetBase::GetLocalId()));
    return 1;
}

int32_t WizardHelloCommand()
{
    const int32_t result = CNetworkWizard::BuildScriptsList();
    TraceLog("Wizard.Hello %d scripts, %d\n", static_cast<int32_t>(CNetworkWizard::m_aFiles.size()), result);
    return result;
}

int32_t WizardReadyCommand(const char* text)
{
    std::string rest = text != nullptr ? text : "";
    uint32_t ready = 0;
    // The limit of 1 leaves 0 and 1 as the accepted values; anything else prints the usage and
    // sends nothing.
    if (!netconsole::ParseNumber(netconsole::SplitWord(rest), 1, ready))
    {
        TraceLog("Wizard.Ready: 0|1\n");
        return 0;
    }
    // Only the message to the host is sent; no ready state is changed here on the client.
    const std::vector<uint8_t> message = wizardmsg::WriteClientReady({CDPNetBase::GetLocalId(), ready});
    return CDPNetBase::SendTo(message.data(), message.size(), CDPNetBase::GetHostId());
}

int32_t WizardStatusCommand()
{
    // Each slot becomes its occupant, a slash and its race, parted by spaces: a named human of
    // race 2, a computer player 3 of race 0 and a closed slot of race 0 read "h:NAME/2 ai:3/0
    // x/0".
    std::string slots;
    for (const CNetworkWizard::SSlot& slot : CNetworkWizard::m_aSlots)
    {
        if (!slots.empty())
            slots += ' ';
        switch (slot.nType)
        {
            case wizardmsg::SlotEmpty:
                slots += "-";
                break;
            case wizardmsg::SlotClosed:
                slots += "x";
                break;
            case wizardmsg::SlotComputer:
                slots += "ai:" + std::to_string(slot.nPlayer);
                break;
            case wizardmsg::SlotHuman:
                slots += "h:";
                // The range is tested before nPlayer is used as an index; an open human slot, with
                // a negative nPlayer, prints as "h:?".
                slots += slot.nPlayer >= 0 && slot.nPlayer < CDPNetBase::MaxSlots
                             ? WizardNarrow(CDPNetBase::m_aPlayers[static_cast<size_t>(slot.nPlayer)].strName)
                             : std::string("?");
                break;
            default:
                slots += "?";
                break;
        }
        slots += "/" + std::to_string(slot.nRace);
    }
    TraceLog("Wizard.Status ready=0x%02X slots=%s\n", CNetworkWizard::m_dwReadyMask, slots.c_str());
    if ((CDPNetBase::GetSessionFlags() & CNetSession::SESSION_HOSTING) != 0)
    {
        // One bit for each active player slot: players in slots 0 and 2 give 0x05.
        uint32_t present = 0;
        for (int32_t i = 0; i < CDPNetBase::MaxSlots; ++i)
            if ((CDPNetBase::m_aPlayers[static_cast<size_t>(i)].dwFlags & CDPNetBase::SLOT_ACTIVE) != 0)
                present |= 1u << i;
        int32_t complete = 0;
        std::string masks;
        for (const CNetworkWizard::SFileRecord& record : CNetworkWizard::m_aFiles)
        {
            // A file is complete when every present player has it; bits of absent players do not
            // matter. With present 0x05, a mask of 0x07 counts and 0x04 does not.
            if ((record.dwHaveMask & present) == present)
                ++complete;
            masks += StrFormat(" 0x%02X", record.dwHaveMask);
        }
        TraceLog("Wizard.Files records=%d complete=%d present=0x%02X have%s\n",
                 static_cast<int32_t>(CNetworkWizard::m_aFiles.size()), complete, present, masks.c_str());
    }
    return 1;
}

int32_t WizardWhenCommand(const char* text)
{
    std::string rest = text != nullptr ? text : "";
    // Copied before SplitWord takes words off rest, because a condition that does not hold yet has
    // to queue the full text again.
    const std::string whole = rest;
    const std::string name = netconsole::SplitWord(rest);
    std::string argument;
    // These three conditions take no argument; splitting one off would swallow the first word of
    // the line to run.
    if (name != "alone" && name != "running" && name != "leavable")
        argument = netconsole::SplitWord(rest);
    bool valid = true;
    const bool holds = ConditionHolds(name, argument, valid);
    // Bad input queues nothing, so a mistyped condition ends with one usage line and does not come
    // back every frame.
    if (!valid || rest.empty())
    {
        TraceLog("Wizard.When: players|humans|settled|chats N, chat|level TEXT, alone, leavable or running, then "
                 "LINE\n");
        return 0;
    }
    // "players 2 Wizard.Status" queues "Wizard.Status" once two players are there, and until then
    // "Wizard.When players 2 Wizard.Status". Even a condition that already holds runs its line a
    // frame later, not within this call. There is no time limit: a condition that stays false is
    // asked again each time.
    QueueNextFrame(holds ? rest : std::string(ConsoleNames::WizardWhen) + " " + whole);
    return 1;
}

int32_t WizardHostCommand(const char* text)
{
    std::string rest = text != nullptr ? text : "";
    const std::string name = netconsole::SplitWord(rest);
    const std::string port = netconsole::SplitWord(rest);
    const std::string kind = netconsole::SplitWord(rest);
    // The third word may be missing or exactly RPG; any other word is refused before the session
    // or the wizard is touched.
    if (name.empty() || port.empty() || (!kind.empty() && kind != "RPG"))
    {
        TraceLog("Wizard.Host: NAME PORT [RPG]\n");
        return 0;
    }
    // Set before the session is made, and written on both paths so that an earlier RPG session
    // does not carry over.
    CNetworkWizard::m_bRPG = kind == "RPG" ? 1 : 0;
    if (NetHostCommand((name + " " + port).c_str()) == 0)
        return 0;
    // The page opens once the session hosts and knows its own player, as the screens open it after the session
    // was created.
    g_headlessPage = {};
    // Only marks the page as awaited. A result of 1 therefore means that hosting was started, not
    // that the page is open; commands on the page fail until StepHeadlessWizardPage has opened it.
    g_headlessPage.hosting = true;
    return 1;
}

int32_t WizardJoinCommand(const char* text)
{
    std::string rest = text != nullptr ? text : "";
    const std::string address = netconsole::SplitWord(rest);
    if (address.empty())
    {
        TraceLog("Wizard.Join: ADDRESS[:PORT]\n");
        return 0;
    }
    // A refused join leaves the previous page state as it was; the reset below happens only after
    // the join was started.
    if (NetJoinCommand(address.c_str()) == 0)
        return 0;
    g_headlessPage = {};
    g_headlessPage.joining = true;
    return 1;
}

int32_t WizardControlCommand(const char* text)
{
    std::string rest = text != nullptr ? text : "";
    int32_t id = 0;
    if (!ParseControlId(netconsole::SplitWord(rest), id))
    {
        TraceLog("Wizard.Control: ID\n");
        return 0;
    }
    CIfDialog* dialog = OpenPage("Wizard.Control");
    if (dialog == nullptr)
        return 0;
    // A click on a client's slot text asks for the slot; any other click activates the control, an automatic check
    // box turning first.
    if (!g_headlessPage.host && id >= CNetworkWizard::IdSlotType && id < CNetworkWizard::IdSlotType + 8)
    {
        HeadlessProc()(dialog, CNetworkWizard::PageClick, id, 0);
        return 1;
    }
    // The cast gives null for a missing control as well as for one that is not a button; both skip
    // the check box step, and the page procedure still gets the id.
    auto* button = dynamic_cast<CIfButton*>(dialog->GetControl(id));
    // The check is turned before the message is sent, so a page procedure that reads it finds the
    // new state, as after a real click.
    if (button != nullptr && (button->GetFlags() & CIfButton::AutoFlag) != 0)
        button->SetCheck(button->GetCheck() != 0 ? 0 : 1);
    HeadlessProc()(dialog, CNetworkWizard::PageActivated, id, 0);
    return 1;
}

int32_t WizardSelectCommand(const char* text)
{
    std::string rest = text != nullptr ? text : "";
    int32_t id = 0;
    if (!ParseControlId(netconsole::SplitWord(rest), id) || rest.empty())
    {
        TraceLog("Wizard.Select: ID LINE (a number, or text of the line)\n");
        return 0;
    }
    CIfDialog* dialog = OpenPage("Wizard.Select");
    if (dialog == nullptr)
        return 0;
    // A combo box is searched through its inner list but selected through the combo itself; a
    // plain list box serves for both. A control of another kind, or none, leaves list null.
    auto* combo = dynamic_cast<CIfComboBox*>(dialog->GetControl(id));
    CIfListBox* list = combo != nullptr ? combo->GetList() : dynamic_cast<CIfListBox*>(dialog->GetControl(id));
    if (list == nullptr)
    {
        TraceLog("Wizard.Select: control %d has no lines\n", id);
        return 0;
    }
    int32_t line = -1;
    uint32_t number = 0;
    // Text that reads as a number is taken as a line index counted from 0, even if some line
    // contains that number as text.
    if (netconsole::ParseNumber(rest, 0xFFFF, number))
        line = static_cast<int32_t>(number);
    else
    {
        // The first line that contains the text wins, because the loop ends once line is no longer
        // negative. Rest is the whole remainder of the command, so the text may contain spaces.
        for (int32_t i = 0; i < list->GetCount() && line < 0; ++i)
        {
            CWStr lineText;
            list->GetText(i, &lineText);
            if (WizardNarrow(lineText).find(rest) != std::string::npos)
                line = i;
        }
    }
    // Catches both a text that was not found (still -1) and a number past the end of the list.
    if (line < 0 || line >= list->GetCount())
    {
        TraceLog("Wizard.Select: control %d has no line %s\n", id, rest.c_str());
        return 0;
    }
    if (combo != nullptr)
        combo->SelectItem(line);
    else
        list->SetCurSel(line);
    // The page procedure is told explicitly after the selection is made, with a different message
    // for each kind of control.
    HeadlessProc()(dialog, combo != nullptr ? CNetworkWizard::PageSelection : CNetworkWizard::PageListChosen, id, 0);
    return 1;
}

int32_t WizardTextCommand(const char* text)
{
    std::string rest = text != nullptr ? text : "";
    int32_t id = 0;
    if (!ParseControlId(netconsole::SplitWord(rest), id))
    {
        TraceLog("Wizard.Text: ID TEXT\n");
        return 0;
    }
    CIfDialog* dialog = OpenPage("Wizard.Text");
    if (dialog == nullptr)
        return 0;
    CIfControl* control = dialog->GetControl(id);
    if (control == nullptr)
    {
        TraceLog("Wizard.Text: no control %d\n", id);
        return 0;
    }
    // An empty remainder is allowed here and clears the control. The text is set before PageEnter,
    // so the procedure finds it when it reads the control.
    control->SetText(CStr(rest.c_str()).ToWStr());
    HeadlessProc()(dialog, CNetworkWizard::PageEnter, id, 1);
    return 1;
}

int32_t WizardNetworkSavesCommand(const char* text)
{
    std::string rest = text != nullptr ? text : "";
    uint32_t on = 0;
    // Without a readable 0 or 1 the command reports the current setting and returns it; after a
    // change it returns 1, even when the new value is 0.
    if (!netconsole::ParseNumber(netconsole::SplitWord(rest), 1, on))
    {
        TraceLog("Wizard.NetworkSaves %d\n", CNetworkWizard::s_bNetworkSaves);
        return CNetworkWizard::s_bNetworkSaves;
    }
    CNetworkWizard::s_bNetworkSaves = static_cast<int32_t>(on);
    return 1;
}

// Does at most one thing in a call: wait, open a page, close it, or send it PageTimer. It has to
// be called repeatedly for the page to open and to keep running.
void StepHeadlessWizardPage()
{
    // A page opens on the front end's look: until the main loop draws its first frame the interface is still being
    // loaded, and loading it again lets go of the styles a page made earlier would keep.
    if ((g_headlessPage.hosting || g_headlessPage.joining) && g_nFrameCounter.load() == 0)
        return;
    if (g_headlessPage.hosting)
    {
        const int32_t own = CDPNetBase::FindSlot(CDPNetBase::GetLocalId());
        // Waits for all three: the session hosts, the local player has a slot, and the host id is
        // the local id. Opening earlier would leave OnPlayerJoined below without a valid slot to
        // seat.
        if ((CDPNetBase::GetSessionFlags() & CNetSession::SESSION_HOSTING) == 0 || own < 0 ||
            CDPNetBase::GetHostId() != CDPNetBase::GetLocalId())
            return;
        // Cleared before the attempt, so a page that cannot be made is reported once and not tried
        // again on every call.
        g_headlessPage.hosting = false;
        if (!OpenHeadlessPage(true))
            return;
        // The host's own player was created before the page listened: it is seated now, as its creation would.
        CNetworkWizard::OnPlayerJoined(own);
        return;
    }
    // Two active players are the least for a joined session, the host and this client, so a lower
    // count means that the host is not known yet.
    if (g_headlessPage.joining)
    {
        // The client page opens once the session is joined and the host is known, as the sessions page would.
        if ((CDPNetBase::GetSessionFlags() & CNetSession::SESSION_CONNECTED) == 0 ||
            netconsole::ActiveSessionPlayers() < 2)
            return;
        g_headlessPage.joining = false;
        OpenHeadlessPage(false);
        return;
    }
    if (g_headlessPage.dialog == nullptr)
        return;
    // The wizard's current dialog is no longer this one: either it was let go, or another dialog
    // took its place.
    if (CNetworkWizard::m_pDialog.Get() != g_headlessPage.dialog.Get())
    {
        // The game start (or Back) let the page go: it closes as a shown page closes.
        const CRefCountedPtr<CIfDialog> dialog = g_headlessPage.dialog;
        // Procedure and dialog are both taken before the reset, which clears the host flag that
        // HeadlessProc reads and drops the reference held there.
        const PageProc proc = HeadlessProc();
        g_headlessPage = {};
        // If another dialog is already current, the old page gets no PageClosed, since putting it
        // back would displace the new one.
        if (CNetworkWizard::m_pDialog == nullptr)
        {
            // Made current again for the closing message, so that a procedure working through
            // m_pDialog finds the page it is closing.
            CNetworkWizard::m_pDialog = dialog;
            proc(dialog.Get(), CNetworkWizard::PageClosed, 0, 0);
        }
        TraceLog("Wizard: page closed\n");
        return;
    }
    HeadlessProc()(g_headlessPage.dialog.Get(), CNetworkWizard::PageTimer, 0, 0);
}

void ResetWizardCommands()
{
    // Drops the page and both waiting flags without sending PageClosed, so a pending Wizard.Host
    // or Wizard.Join no longer opens a page.
    g_headlessPage = {};
    const std::lock_guard lock(g_wizardChatMutex);
    g_wizardChats.clear();
}

// Entries made with InitCommandRetInt call functions without arguments; those made with
// InitCommandRetIntStr pass a text, which the functions above split into words themselves and
// accept as null.
void RegisterWizardConsoleEntries()
{
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetInt(ConsoleNames::WizardSetup, WizardSetupCommand)
                           .SetHelp("Wizard.Setup: the set-up wizard takes the session's events and messages."));
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetInt(ConsoleNames::WizardHello, WizardHelloCommand)
                           .SetHelp("Wizard.Hello: this computer's scripts list; a client reports it to the host."));
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetIntStr(ConsoleNames::WizardReady, WizardReadyCommand)
                           .SetHelp("Wizard.Ready 0|1: a client's ready state to the host."));
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetInt(ConsoleNames::WizardStatus, WizardStatusCommand)
                           .SetHelp("Wizard.Status: the slot table, the ready mask and the file table to the trace."));
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetIntStr(ConsoleNames::WizardHost, WizardHostCommand)
                           .SetHelp("Wizard.Host NAME PORT [RPG]: hosts a session with the host's set-up page open."));
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetIntStr(ConsoleNames::WizardJoin, WizardJoinCommand)
                           .SetHelp("Wizard.Join ADDRESS[:PORT]: joins a session; the client's set-up page opens "
                                    "once joined."));
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetIntStr(ConsoleNames::WizardControl, WizardControlCommand)
                           .SetHelp("Wizard.Control ID: a click on a control of the set-up page."));
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetIntStr(ConsoleNames::WizardSelect, WizardSelectCommand)
                           .SetHelp("Wizard.Select ID LINE: a line (its number or text) chosen in a list or combo "
                                    "box of the set-up page."));
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetIntStr(ConsoleNames::WizardText, WizardTextCommand)
                           .SetHelp("Wizard.Text ID TEXT: a text entered with Enter in a box of the set-up page."));
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetIntStr(ConsoleNames::WizardNetworkSaves, WizardNetworkSavesCommand)
                           .SetHelp("Wizard.NetworkSaves 0|1: whether network games can be loaded from the set-up "
                                    "page (its Load button)."));
    RegisterConsoleVar(CConsoleVar()
                           .InitCommandRetIntStr(ConsoleNames::WizardWhen, WizardWhenCommand)
                           .SetHelp("Wizard.When COND LINE: runs the line once the condition holds (players, humans, "
                                    "settled or chats N, chat or level TEXT, alone, leavable, running)."));
}
