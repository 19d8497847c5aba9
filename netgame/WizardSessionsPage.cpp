// The second screen of the network wizard: the sessions the search finds, hosting a new one or joining a listed one,
// the Connecting box and the end of a connection with its messages and screens.
#include "app/state/GameFlowValues.h"
#include "core/CWStr.h"
#include "core/Format.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/MarkupTags.h"
#include "core/INTERFACE3/services/MarkupEscape.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CDPNetState.h"
#include "core/Network2/DPNetTraceLog.h"
#include "core/Network2/services/NetSession.h"
#include "core/Translation.h"
#include "lobby/services/LobbyServices.h"
#include "netgame/CNetworkWizard.h"
#include "platform/ComputerName.h"
#include "platform/net/PeerSessionTypes.h"
#include "ui/DialogDressing.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceLifecycle.h"
#include "ui/MenuScreens.h"
#include "ui/profiles/CPlayerProfile.h"
#include "ui/services/CInterfaceService.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

using Wizard = CNetworkWizard;

constexpr int32_t SessionsScreenProvider = 4;
constexpr int32_t SessionsScreenSessions = 5;
constexpr int32_t SessionsScreenHost = 6;
constexpr int32_t SessionsScreenClient = 7;
// The state word of a computer that receives the running game it joins: bits 0 to 2 clear, bit 3 set.
constexpr uint32_t SessionsDynamicJoinMask = 0x7;
// The box's frame without the background of the whole screen.
constexpr int32_t SessionsFrameOnly = 0;

void SessionsShowScreen(int32_t screen)
{
    // Replaces the low byte and keeps bits 8 to 15 of the shown screen: with 0x0105 shown, screen
    // 7 becomes 0x0107.
    ShowMenuScreen((GetShownMenuScreen() & 0xFF00) | screen);
}

CIfListBox* SessionsList(CIfDialog* dialog, uint32_t id)
{
    return dialog != nullptr ? dynamic_cast<CIfListBox*>(dialog->GetControl(static_cast<int32_t>(id))) : nullptr;
}

int32_t SessionsSelectedLine(const CIfListBox* list)
{
    // A hidden or disabled list counts as having no selection. JoinSession turns the -1 away.
    if (list == nullptr || (list->GetFlags() & (CIfControl::DisabledFlag | CIfControl::HiddenFlag)) != 0)
        return -1;
    return list->GetCurSel();
}

// The text of a box with its markup removed.
CWStr SessionsPlainText(CIfDialog* dialog, int32_t id)
{
    CWStr text;
    if (dialog != nullptr)
        dialog->GetItemText(id, text);
    StripMarkup(text);
    return text;
}

void SessionsEmptyList()
{
    // Row and entry share one index, so the table and the visible list have to be emptied
    // together.
    Wizard::m_aSessions.clear();
    if (CIfListBox* list = SessionsList(Wizard::m_pDialog.Get(), Wizard::IdSessionList))
        list->ResetContent();
}

bool SessionsQuitting()
{
    const MenuFlowHooks& hooks = GetMenuFlowHooks();
    // The hook is optional; without one the program counts as not quitting.
    return hooks.isQuitRequested != nullptr && hooks.isQuitRequested();
}

// The level name in a session's data: UTF-16 from byte 1 up to its terminating zero; none when the data end first.
bool SessionsLevelName(const std::vector<uint8_t>& data, CWStr& name)
{
    std::u16string text;
    // The condition asks for a full byte pair, so an odd last byte is never read. 00 41 00 00 00
    // gives "A"; 00 41 00 ends without the zero and gives false.
    for (size_t at = 1; at + 1 < data.size(); at += 2)
    {
        const auto c = static_cast<char16_t>(data[at] | data[at + 1] << 8);
        if (c == u'\0')
        {
            name = CWStr(text.c_str(), static_cast<int32_t>(text.size()));
            return true;
        }
        text.push_back(c);
    }
    return false;
}

void SessionsCloseDialog()
{
    // The dialog is ended only while open, but the wizard's reference is dropped in either case.
    if (Wizard::m_pDialog != nullptr && Wizard::m_pDialog->IsOpen() != 0)
        Wizard::m_pDialog->EndDialog(-1);
    Wizard::m_pDialog = nullptr;
}

// The code is either a DirectPlay result or one of the wizard's own values. Null means there is no
// text for it, and callers then show no message.
const char* ConnectMessageKey(int32_t code)
{
    if (code == static_cast<int32_t>(platform::net::DPNERR_INVALIDPASSWORD))
        return "translateInvalidPassword";
    switch (code)
    {
        case Wizard::ConnectFailed:
            return "translateConnectionFailed";
        case Wizard::ConnectSessionFull:
            return "translateDynamicConnectionSessionFull";
        case Wizard::ConnectGameFileMissing:
            return "translateDynamicConnectionMissingLandFile";
        case Wizard::ConnectRefused:
            return "translateDynamicConnectionRefused";
        case Wizard::ConnectCancelled:
        case Wizard::ConnectHostLost:
            return "translateDynamicConnectionCanceled";
        default:
            return nullptr;
    }
}

// Whether the front end's screens are shown over a running game rather than over the front end itself.
bool SessionsMenusOverGame()
{
    return g_nGameState.load() != GameStateFrontEnd && GetCurrentScreenWindow() != nullptr;
}

void SessionsConnectFailed(int32_t code)
{
    DPNetTraceLog("Connection failed !!!!\n");
    const char* key = ConnectMessageKey(code);
    // A game is running with no menu over it, so the outcome is shown in the game. A refusal opens
    // a message box as well as the game-end message; a cancelled or lost connection shows only the
    // latter.
    if (g_nGameState.load() != GameStateFrontEnd && !SessionsMenusOverGame())
    {
        const CWStr text = key != nullptr ? CWStr(Translate(key)) : CWStr();
        if (code == Wizard::ConnectRefused)
        {
            InterfaceService().OpenMessageBox(text, 0);
            InterfaceService().ShowGameEndMessage(text, 1);
        }
        else if (code == Wizard::ConnectCancelled || code == Wizard::ConnectHostLost)
            InterfaceService().ShowGameEndMessage(text, 1);
    }
    // A game started from the lobby goes back there, not to the wizard's screens, and this branch
    // ends the handling.
    if ((Wizard::m_dwFlags & Wizard::FlagLobbyStarted) != 0)
    {
        Wizard::SetState(Wizard::StateLobby);
        SessionsCloseDialog();
        CDPNetBase::CloseSession();
        LobbyService().ReturnToLobby();
        if (key != nullptr)
            LobbyService().ShowLobbyMessage(CWStr(Translate(key)));
        return;
    }
    SessionsCloseDialog();
    // A missing game file or a lost host closes the session and leads back to the provider screen;
    // the other codes lead back to the session list.
    if (code == Wizard::ConnectGameFileMissing || code == Wizard::ConnectHostLost)
    {
        CDPNetBase::CloseSession();
        Wizard::SetState(Wizard::StateChooseProvider);
        SessionsShowScreen(SessionsScreenProvider);
    }
    else
    {
        Wizard::SetState(Wizard::StateSessions);
        // The flag is set just while the screen changes. A sessions page closed in that time sees
        // it and does not go on to the provider screen or stop the search.
        Wizard::m_dwFlags |= Wizard::FlagReturningToSessions;
        SessionsShowScreen(SessionsScreenSessions);
        Wizard::m_dwFlags &= ~Wizard::FlagReturningToSessions;
    }
    // The message opens after the screen change, so it belongs to the new screen.
    if (key != nullptr)
        InterfaceService().OpenMessageBox(CWStr(Translate(key)), 0);
}

void SessionsOpenReceivingBox()
{
    DestroyGameInterface(2);
    InterfaceState& front = GetInterfaceState();
    // Only the low 16 bits are replaced by the client screen; the upper half of pendingMenuScreen
    // is kept.
    front.pendingMenuScreen = (front.pendingMenuScreen & ~0xFFFFu) |
                              static_cast<uint32_t>((GetShownMenuScreen() & 0xFF00) | SessionsScreenClient);
    Wizard::m_dwFlags = (Wizard::m_dwFlags & ~(Wizard::StateMask & SessionsDynamicJoinMask)) | Wizard::StateDynamicJoin;
    auto box = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
    if (box->CreateFromTemplate(Wizard::ReceivingGameTemplate, nullptr) == 0)
        return;
    // The wizard takes over the box only once its template has loaded; after a failure m_pDialog
    // keeps its old value.
    Wizard::m_pDialog = box;
    AddDialogFrame(box.Get(), SessionsFrameOnly);
    if (g_nGameState.load() == GameStateFrontEnd)
        AddBackgroundPicture(box.Get(), static_cast<int32_t>(front.pendingMenuScreen & 0xFFFF));
    box->Open(&Wizard::ReceivingGameBoxProc, 0, 1, 0);
    box->Show(1);
}

} // namespace

CWStr CNetworkWizard::RemoteName(const CWStr& text)
{
    // Cutting comes before escaping. The other way round, the cut could fall inside an escape
    // sequence and leave broken markup, and the escapes would use up part of the length.
    return EscapeMarkup(text.GetLength() > MaxRemoteNameLength ? text.Left(MaxRemoteNameLength) : text);
}

CWStr CNetworkWizard::LocalPlayerName()
{
    const CWStr name = CPlayerProfile::GetCurrentName();
    // A profile without a name falls back to the name of the computer.
    return !name.IsEmpty() ? name : CStr(platform::GetComputerName().c_str()).ToWStr();
}

void CNetworkWizard::ResetForNewSession()
{
    for (SSlot& slot : m_aSlots)
    {
        slot.nType = 0;
        slot.nPlayer = -1;
        slot.nRace = 0;
    }
    ResetTables();
    // This runs before Host or Connect, so the flags still tell of the session before. After
    // hosting, both switches take the value of m_bRPG; otherwise they start at 0.
    const bool hostedBefore = (CDPNetBase::GetSessionFlags() & CNetSession::SESSION_HOSTING) != 0;
    m_bRandomPositions = hostedBefore ? m_bRPG : 0;
    m_bDynamicConnect = hostedBefore ? m_bRPG : 0;
}

CWStr CNetworkWizard::FormatSessionLine(const CHostEntry& entry)
{
    const std::vector<uint8_t>& data = entry.desc.reservedData;
    // A session without data counts as flags 0 and is listed as RTS and still initializing.
    const uint8_t flags = data.empty() ? 0 : data[0];
    const char16_t* kind = (flags & CDPNetBase::SessionDataRolePlaying) != 0 ? u"RPG" : u"RTS";
    const CWStr name = RemoteName(entry.strSessionName);
    const auto latency = static_cast<int32_t>(entry.latency);
    const auto players = static_cast<int32_t>(entry.desc.currentPlayers);
    // A started session is one colour throughout, light if it accepts joiners and grey if not, and
    // shows "session started" in place of the level name.
    if ((flags & CDPNetBase::SessionDataStarted) != 0 && !data.empty())
    {
        const char16_t* colour =
            (flags & CDPNetBase::SessionDataAcceptsJoiners) != 0 ? u"<0xFFF0F0F0>" : u"<0xFF808080>";
        return WStrFormat(u"<T1=0l><T2=40%%r><T3=50%%c><T4=60%%c>%s%s : %s<T+>%d ms<T+>%d<T+>session started", colour,
                          kind, name, latency, players);
    }
    CWStr level;
    // Names from another computer pass through RemoteName, so their text cannot act as markup;
    // only the fixed text here carries tags. The doubled percent signs leave one in the result, as
    // in <T2=40%r>.
    const CWStr shown = SessionsLevelName(data, level) ? RemoteName(level) : CWStr(u"<l10>initializing");
    return WStrFormat(u"<T1=0l><T2=40%%r><T3=50%%c><T4=60%%c>%s : %s<T+><0xFF00FFFF>%d ms<T+><0xFFFF0000>%d/%d<T+>"
                      u"<0xFF0000FF>%s",
                      kind, name, latency, players, static_cast<int32_t>(entry.desc.maxPlayers), shown);
}

int32_t CNetworkWizard::OnSessionFound(CHostEntry* entry, uint32_t context)
{
    CIfListBox* list = SessionsList(m_pDialog.Get(), context);
    if (list == nullptr)
        return 0;
    // A null entry opens a new round of results: the selected line is remembered, then list and
    // table are emptied before the sessions are reported again.
    if (entry == nullptr)
    {
        m_nSelectedSession = SessionsSelectedLine(list);
        list->ResetContent();
        m_aSessions.clear();
        return 1;
    }
    list->AddString(FormatSessionLine(*entry).c_str());
    m_aSessions.emplace_back(entry);
    if (m_nSelectedSession != -1 && m_nSelectedSession != list->GetCurSel())
        list->SetCurSel(std::min(m_nSelectedSession, list->GetCount() - 1));
    return 1;
}

int32_t CNetworkWizard::HostSession(int32_t rolePlaying)
{
    if (rolePlaying != 0)
        m_bRPG = 1;
    CWStr text = SessionsPlainText(m_pDialog.Get(), IdSessionName);
    text.TrimLeft();
    text.TrimRight();
    int32_t port = 0;
    if (const int32_t colon = text.Find(u':'); colon >= 0)
    {
        // A port may follow the name: "Duel:2302" gives name "Duel" and port 2302. Reading stops
        // at the first other character, and each step keeps 16 bits, so 70000 becomes 4464. A port
        // of 0 is passed to Host as -1.
        for (int32_t i = colon + 1; i < text.GetLength() && text.c_str()[i] >= u'0' && text.c_str()[i] <= u'9'; ++i)
            port = (port * 10 + (text.c_str()[i] - u'0')) & 0xFFFF;
        text = text.Left(colon);
    }
    if (text.IsEmpty())
        return 1;
    CWStr password;
    if (m_pDialog != nullptr)
        m_pDialog->GetItemText(IdPassword, password);
    ResetForNewSession();
    const dpnet::CScopedNetLock lock;
    // Hosting failed: the search for sessions starts again and the page stays as it is.
    if (CDPNetBase::Host(text, LocalPlayerName(), password, port != 0 ? port : -1) == 0)
    {
        CDPNetBase::ReleaseHostAddress();
        CDPNetBase::StartEnumHosts();
        return 0;
    }
    if (rolePlaying == 0)
        m_bRPG = 0;
    SessionsEmptyList();
    // The state has to change before the screen does, because a sessions page closed while
    // connecting must not lead back to the provider screen.
    SetState(StateConnecting);
    SessionsShowScreen(SessionsScreenHost);
    return 1;
}

int32_t CNetworkWizard::JoinSession(int32_t line)
{
    ResetForNewSession();
    const dpnet::CScopedNetLock lock;
    CWStr password;
    if (m_pDialog != nullptr)
        m_pDialog->GetItemText(IdPassword, password);
    password = password.ToStr().ToWStr();
    // Rejects a line of -1 as well as one past the table, so no selection simply means no join.
    if (line < 0 || static_cast<size_t>(line) >= m_aSessions.size() ||
        m_aSessions[static_cast<size_t>(line)] == nullptr)
        return 0;
    // A pointer of its own, since the table it comes from is emptied below.
    const CHostEntryPtr entry = m_aSessions[static_cast<size_t>(line)];
    if (entry->desc.reservedData.empty())
        return 0;
    const uint8_t flags = entry->desc.reservedData[0];
    // The mode comes from the chosen session, not from this computer's earlier setting.
    m_bRPG = (flags & CDPNetBase::SessionDataRolePlaying) != 0 ? 1 : 0;
    CDPNetBase::SetDownloadOverwrite(m_bRPG);
    // A running session can be joined only if it says that it accepts joiners.
    if ((flags & CDPNetBase::SessionDataStarted) != 0 && (flags & CDPNetBase::SessionDataAcceptsJoiners) == 0)
        return 0;
    // The call's result is not used here; OnConnectResult deals with the outcome.
    CDPNetBase::Connect(entry.Get(), LocalPlayerName(), password);
    SessionsEmptyList();
    SetState(StateConnecting);
    OpenConnectingBox();
    return 1;
}

int32_t CNetworkWizard::OpenConnectingBox()
{
    auto box = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
    if (box->CreateFromTemplate(ConnectingTemplate, nullptr) == 0)
        return 0;
    m_pDialog = box;
    AddDialogFrame(box.Get(), SessionsFrameOnly);
    return box->Open(&ConnectingBoxProc, 0, 1, 0) == 1 ? 1 : 0;
}

// Events the screen leaves alone go on to the front end, which does the dialog's default handling.
int32_t CNetworkWizard::SessionsPageProc(CIfDialog* dialog, int32_t event, int32_t first, int32_t /*second*/)
{
    // A result of 0 means the event is dealt with, 1 passes it on. Double-clicking a line does the
    // same as the join button.
    switch (event)
    {
        case PageInit:
            m_pDialog = dialog;
            if (m_bFrontEndRPGMode != 0)
                if (CIfControl* create = dialog->GetControl(IdCreateSession))
                    create->Show(0);
            // The search needs a service provider; without one the page opens with an empty list.
            if (!CDPNetBase::GetServiceProviders().empty())
            {
                CDPNetBase::ReleaseHostAddress();
                CDPNetBase::StartEnumHosts();
            }
            return 1;
        case PageActivated:
            if (first == IdJoin)
            {
                JoinSession(SessionsSelectedLine(SessionsList(dialog, IdSessionList)));
                return 0;
            }
            if (first == IdCreateSession || first == IdCreateSessionRPG)
            {
                HostSession(first == IdCreateSessionRPG ? 1 : 0);
                return 0;
            }
            return 1;
        case PageDoubleClick:
            JoinSession(SessionsSelectedLine(SessionsList(dialog, IdSessionList)));
            return 0;
        case PageClosed:
            m_aSessions.clear();
            // The program ends: the screen lets go of what the wizard holds, as the quit request does.
            if (SessionsQuitting())
            {
                Shutdown();
                return 1;
            }
            // Closing is part of connecting or of coming back to this list, so the screen change
            // already under way is left alone. In other cases closing means going back: provider
            // screen and state, and the search stops.
            if (GetState() == StateConnecting || (m_dwFlags & FlagReturningToSessions) != 0)
                return 0;
            SessionsShowScreen(SessionsScreenProvider);
            SetState(StateChooseProvider);
            m_aSessions.clear();
            CDPNetBase::StopEnumHosts();
            return 0;
        default:
            return 1;
    }
}

int32_t CNetworkWizard::ConnectingBoxProc(CIfDialog* dialog, int32_t event, int32_t first, int32_t second)
{
    if (event == PageInit)
        m_pDialog = dialog;
    // The box's one button is its cancel command, as Escape is.
    if (event == PageActivated && (first == IdCancel || first == IdConnectingButton))
    {
        // A cancelled attempt returns to where it began: the session list, or the lobby if the
        // game was started from there. The state is set before either change, and the box itself
        // ends last.
        if ((m_dwFlags & FlagLobbyStarted) == 0)
        {
            SetState(StateSessions);
            CDPNetBase::ReleaseHostAddress();
            SessionsShowScreen(SessionsScreenSessions);
        }
        else
        {
            SetState(StateLobby);
            CDPNetBase::CloseSession();
            LobbyService().ReturnToLobby();
        }
        dialog->EndDialog(-1);
        return 0;
    }
    return CIfDialog::DefaultProc(dialog, event, first, second);
}

void CNetworkWizard::OnConnectResult(int32_t result, uint32_t /*context*/, const uint8_t* data, uint32_t size)
{
    m_aSessions.clear();
    // Negative results are failures and go to SessionsConnectFailed, which also closes the
    // Connecting box.
    if (result < 0)
    {
        SessionsConnectFailed(result);
        return;
    }
    DPNetTraceLog("Connection complete ...\n");
    SessionsCloseDialog();
    // The host's data can only switch role-playing on here; a mode already set by JoinSession is
    // kept, and missing data changes nothing.
    if (m_bRPG == 0 && data != nullptr && size != 0)
        m_bRPG = (data[0] & CDPNetBase::SessionDataRolePlaying) != 0 ? 1 : 0;
    // Joining before the start leads to the client set-up page. A game already running has to be
    // received first, which has its own box.
    if ((CDPNetBase::GetSessionFlags() & CNetSession::SESSION_JOINING_RUNNING_GAME) == 0)
    {
        SessionsShowScreen(SessionsScreenClient);
        return;
    }
    SessionsOpenReceivingBox();
}
