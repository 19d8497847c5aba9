// What the wizard does when the session reports a player created or destroyed, a chat line, a new host or a
// received file while the set-up runs, and the chat list of the set-up pages.
#include "app/state/GameFlowValues.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/INTERFACE3/services/MarkupEscape.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/services/NetSession.h"
#include "lobby/services/LobbyServices.h"
#include "netgame/CNetworkWizard.h"
#include "netgame/WizardMessages.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptInstance.h"
#include "ui/MenuScreens.h"
#include "ui/ScreenMessages.h"

#include <cstdlib>
#include <vector>

namespace
{

bool EventsGameRunning()
{
    return (CDPNetBase::GetSessionFlags() & CNetSession::SESSION_GAME_RUNNING) != 0;
}

bool EventsHosting()
{
    return (CDPNetBase::GetSessionFlags() & CNetSession::SESSION_HOSTING) != 0;
}

// Announces a slot's state to everybody through target 0 and leaves m_aSlots untouched. This
// computer changes its own table when the host's message comes back through OnSlotState. For a
// human (kind 3) the value is a session id, and an emptied slot goes out as kind 0 with
// 0xFFFFFFFF.
int32_t SendSlotStateToAll(int32_t slot, int32_t kind, uint32_t value)
{
    wizardmsg::SSlotState message;
    message.slot = static_cast<uint8_t>(slot);
    message.race = 0;
    message.kind = static_cast<uint32_t>(kind);
    message.value = value;
    const std::vector<uint8_t> bytes = wizardmsg::WriteSlotState(message);
    return CDPNetBase::SendTo(bytes.data(), bytes.size(), 0);
}

// Closes the dialog if it is still open, and drops the pointer in either case. The other handlers
// test m_pDialog for null to learn whether a page exists, so a closed dialog must not stay in it.
void EndWizardDialog()
{
    if (CNetworkWizard::m_pDialog == nullptr)
        return;
    if (CNetworkWizard::m_pDialog->IsOpen() != 0)
        CNetworkWizard::m_pDialog->EndDialog(-1);
    CNetworkWizard::m_pDialog = nullptr;
}

} // namespace

// The session flags choose the work. While this computer is joining a running game nothing is
// done. A client, or a host whose game runs, reports its ready box to the host. A host still in
// the set-up seats itself; the clients get their seats in OnClientHello.
int32_t CNetworkWizard::OnPlayerJoined(int32_t player)
{
    const uint32_t session = CDPNetBase::GetSessionFlags();
    if ((session & CNetSession::SESSION_JOINING_RUNNING_GAME) != 0)
        return 1;
    if ((session & CNetSession::SESSION_HOSTING) == 0 || (session & CNetSession::SESSION_GAME_RUNNING) != 0)
    {
        auto* box = m_pDialog != nullptr ? dynamic_cast<CIfButton*>(m_pDialog->GetControl(IdReadyBox)) : nullptr;
        if (box != nullptr)
        {
            wizardmsg::SClientReady ready;
            ready.dpnid = CDPNetBase::GetLocalId();
            ready.ready = box->GetCheck() != 0 ? 1 : 0;
            const std::vector<uint8_t> bytes = wizardmsg::WriteClientReady(ready);
            CDPNetBase::SendTo(bytes.data(), bytes.size(), CDPNetBase::GetHostId());
        }
    }
    else if (player >= 0 && player < MaxSlots)
    {
        // Id 0 is refused first, because an unset player record would otherwise match a host id
        // that is still 0.
        const uint32_t id = CDPNetBase::m_aPlayers[static_cast<size_t>(player)].dpnid.load();
        if (id != 0 && id == CDPNetBase::GetHostId())
        {
            for (int32_t b = 0; b < MaxSlots; ++b)
            {
                // The first empty slot is taken and the loop ends there, so one call asks for one
                // seat at most. With slots 0 and 1 filled and slot 2 empty, the message names slot
                // 2. If no slot is empty, nothing is sent.
                if (m_aSlots[static_cast<size_t>(b)].nType == 0)
                {
                    SendSlotStateToAll(b, 3, id);
                    break;
                }
            }
        }
    }
    // This runs on host and client alike, but only for the creation of the local player: from then
    // on the hero and the save list can be sent under a session id the others can look up.
    if (player >= 0 && player == CDPNetBase::FindSlot(CDPNetBase::GetLocalId()))
    {
        SendHero(0, 1);
        SendSaveList();
    }
    return 1;
}

// Every peer clears the ready bit. The host also forgets the player's hero and saves, and outside
// a running game it empties the slot and drops the player from the files table.
int32_t CNetworkWizard::OnPlayerLeft(int32_t player)
{
    const int32_t slot = player >= 0 ? FindPlayerSlot(player) : -1;
    // The ready mask is counted by slot, not by session player number, hence the lookup. For slot
    // 2 the mask loses bit 0b100. A bit left behind would show the next player in that slot as
    // ready.
    if (slot >= 0)
        m_dwReadyMask &= ~(1u << slot);
    if (!EventsHosting() || player < 0 || player >= MaxSlots)
        return 1;
    // Heroes and save lists are indexed by session player number, so a later player given the same
    // number would otherwise inherit them.
    m_aHeroes[static_cast<size_t>(player)] = CRPGCharacterData();
    m_aSaveLists[static_cast<size_t>(player)].clear();
    // Once the game runs, the slots and the files table keep what they held at the start.
    if (EventsGameRunning())
        return 1;
    if (slot >= 0)
        SendSlotStateToAll(slot, 0, 0xFFFFFFFFu);
    RemovePlayerFiles(player);
    if (m_bRPG != 0 && m_pDialog != nullptr && m_pDialog->GetControl(IdStartSession) != nullptr)
        FillLevelList(-1);
    return 1;
}

// In a running game the line becomes a screen message, otherwise it goes to the chat list of the
// open page. A player number out of range leaves the name empty, and the text is still shown.
int32_t CNetworkWizard::OnChatReceived(int32_t player, const CWStr& text)
{
    CWStr name;
    if (player >= 0 && player < MaxSlots)
        name = CDPNetBase::m_aPlayers[static_cast<size_t>(player)].strName;
    // Both come from another computer: they show as typed, never as tags, and the name is cut as names are.
    CWStr line = RemoteName(name);
    line += u" : ";
    line += EscapeMarkup(text);
    if (EventsGameRunning())
        AddScreenMessageLine(line);
    else
        AddChatLine(line);
    return 1;
}

// Wraps the text to the list's width, adds one entry for each wrapped line and scrolls to the
// last. The text is taken as markup, so a caller must escape what came from another computer
// first. Gives 0 when no page with a chat list is open.
int32_t CNetworkWizard::AddChatLine(const CWStr& text)
{
    if (m_pDialog == nullptr)
        return 0;
    auto* list = dynamic_cast<CIfListBox*>(m_pDialog->GetControl(IdMessageList));
    if (list == nullptr)
        return 0;
    const CIfStyleSet* style = list->GetStyleSetPtr();
    CIfFont* font = style != nullptr ? GetStateFont(style->GetState(0)) : nullptr;
    int32_t width = list->GetWidth();
    // Room is taken off for the style's margins. With words of 8 and 16 that is 3 * 8 + 16 / 2 =
    // 32, so a list 300 wide wraps at 268. The absolute values keep a negative word from widening
    // the line.
    if (style != nullptr)
        width -= 3 * std::abs(style->widthWord) + std::abs(style->heightWord) / 2;
    std::vector<CWStr> lines;
    WrapMessageText(text.c_str(), width, 1, font, lines);
    // Without a font to measure with the line goes in whole.
    if (lines.empty())
        lines.push_back(text);
    for (const CWStr& line : lines)
        list->AddString(line.c_str());
    list->EnsureVisible(list->GetCount() - 1);
    return 1;
}

// A running game is left alone, and outside the front end nothing is torn down. In the set-up the
// dialog is closed first; then a player who came from the lobby and is still logged in goes back
// there, and anyone else returns to the choice of provider. The game type is freed on both ways
// out.
int32_t CNetworkWizard::OnSessionTerminated(uint32_t /*hosting*/, uint32_t /*context*/)
{
    if (EventsGameRunning())
        return 1;
    if (g_nGameState.load() != GameStateFrontEnd)
        return 0;
    if (GetState() == StateDynamicJoin)
        CDPNetBase::CloseSession();
    EndWizardDialog();
    if ((m_dwFlags & FlagLobbyStarted) != 0 && LobbyService().IsLoggedIn() != 0)
        LobbyService().ReturnToLobby();
    else
    {
        CDPNetBase::CloseSession();
        SetState(StateChooseProvider);
        // The provider screen, on the front end's current page.
        ShowMenuScreen((GetShownMenuScreen() & 0xFF00) | 4);
    }
    FreeGameType();
    return 0;
}

// What follows depends on the role: a computer joining a running game may end its wait, the host
// passes the file on, and a client refreshes its page.
int32_t CNetworkWizard::OnFileReceived(int32_t player, const CGuid& file)
{
    const uint32_t session = CDPNetBase::GetSessionFlags();
    if ((session & CNetSession::SESSION_JOINING_RUNNING_GAME) != 0)
    {
        // The wait box goes; the session loads the received game after its receive step, when it is the host's.
        const std::array<uint8_t, 16> id = file.ToBytes();
        if (CDPNetBase::OnDynamicConnectionUploadComplete(player, ReadNetWord(id.data()), ReadNetWord(id.data() + 4),
                                                          ReadNetWord(id.data() + 8), ReadNetWord(id.data() + 12)) != 0)
            EndWizardDialog();
        return 1;
    }
    if ((session & CNetSession::SESSION_HOSTING) != 0)
    {
        if (file.IsSet())
        {
            // The host first notes that it now has the file. SendMissingFiles then offers it to
            // the present players whose bit is unset, which is how a file from one client reaches
            // the others.
            AddPlayerFile(file, CDPNetBase::FindSlot(CDPNetBase::GetLocalId()), 1);
            SendMissingFiles();
            RefreshTableNames();
        }
        return 1;
    }
    // Without a page there is nothing to redraw, so the flag keeps the change for later.
    if (m_pDialog != nullptr)
    {
        UpdateGameDescription();
        UpdateSlots();
    }
    else
        m_dwFlags |= FlagTablesDirty;
    return 1;
}
