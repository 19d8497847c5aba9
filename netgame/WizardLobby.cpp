// Network games the online lobby sets up: hosting and joining through the wizard, the port of the lobby's sessions,
// the box of a computer receiving the running game it joins, the new host of a lobby game, the cleaning of chat
// text, and the wizard's windows released when the program quits.
#include "netgame/WizardLobby.h"

#include "core/CSettingsKey.h"
#include "core/CStr.h"
#include "core/Format.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfProgress.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CDPNetState.h"
#include "core/Network2/services/NetSession.h"
#include "core/StringTable.h"
#include "core/Translation.h"
#include "lobby/services/LobbyServices.h"
#include "netgame/CNetworkWizard.h"
#include "ui/GameSetupScreen.h"
#include "ui/MenuScreens.h"

#include <string>

namespace
{

using Wizard = CNetworkWizard;

// The string table's "Network" and "KavrenNet": the lobby's settings key.
constexpr int32_t LobbyNetworkString = 7970;
constexpr int32_t LobbyKavrenNetString = 7986;
constexpr const char* LobbyHostPortValue = "HostPort";
constexpr const char16_t* LobbySessionName = u"KavrenNetSession";
// This number and the next are the low byte of a menu screen's value; the code that shows them
// keeps the high byte of the screen already up.
constexpr int32_t LobbyScreenProvider = 4;
constexpr int32_t LobbyScreenHost = 6;
// The receiving bar's full range and the scale of m_nDownloadPercent, so the stored value can go
// to the bar unchanged.
constexpr int32_t LobbyPercent = 100;

CWStr LobbyPlayerName()
{
    return LobbyService().GetAccountName().ToWStr();
}

// What both entries do first: the state of the page to come, the session with its provider, the set-up's handlers
// and hooks, the program's identity and the session's kind. False without a provider.
bool LobbyPrepare(bool creating, int32_t rolePlaying)
{
    // A plain assignment, so flags left from an earlier session are dropped. ReceivingGameBoxProc
    // later tests FlagLobbyStarted to decide where Cancel leads.
    Wizard::m_dwFlags = Wizard::FlagLobbyStarted | (creating ? Wizard::StateHostSetup : Wizard::StateClientSetup);
    // A peer that already exists is kept, so a second game from the lobby does not initialise the
    // network again.
    if (CDPNetBase::GetPeer() == nullptr)
        CDPNetBase::Init();
    if (CDPNetBase::GetServiceProviders().empty())
        return false;
    CDPNetBase::SelectServiceProvider(0);
    // Only a new host resets the session data. It happens before the handlers and hooks go in and
    // before SessionCreateHost opens the session.
    if (creating)
        Wizard::ResetForNewSession();
    Wizard::RegisterHandlers();
    Wizard::InstallSessionHooks();
    CDPNetBase::SetApplicationGuidFromFiles();
    Wizard::m_bRPG = rolePlaying != 0 ? 1 : 0;
    return true;
}

// The first character of a tag that starts at `at`.
bool LobbyTagAt(const std::u16string& text, size_t at, const char16_t* tag)
{
    // The compare takes at most the characters left, so a tag cut off at the end of the text does
    // not match: "<ic" is not "<ico". `at` must not lie beyond the end, or compare throws.
    return text.compare(at, std::char_traits<char16_t>::length(tag), tag) == 0;
}

} // namespace

CWStr LobbyAddressText(uint32_t address)
{
    return CStr(StrFormat("%d.%d.%d.%d", static_cast<int32_t>(address & 0xFF),
                          static_cast<int32_t>((address >> 8) & 0xFF), static_cast<int32_t>((address >> 16) & 0xFF),
                          static_cast<int32_t>(address >> 24)))
        .ToWStr();
}

uint32_t ReadLobbyHostPort()
{
    const CStr path = CStr(GetResourceString(LobbyNetworkString)) + "\\" + GetResourceString(LobbyKavrenNetString);
    CSettingsKey key(CSettingsKey::Root(), path.c_str());
    return key.GetDword(LobbyHostPortValue, DefaultLobbyHostPort);
}

int32_t SessionCreateHost(int32_t rolePlaying)
{
    if (!LobbyPrepare(true, rolePlaying))
        return 0;
    const dpnet::CScopedNetLock lock;
    const uint32_t port = ReadLobbyHostPort();
    if (CDPNetBase::Host(CWStr(LobbySessionName), LobbyPlayerName(), CWStr(), static_cast<int32_t>(port)) == 0)
    {
        // LobbyPrepare does not touch the host address, so a failed Host call has to let go of it
        // here.
        CDPNetBase::ReleaseHostAddress();
        return 0;
    }
    Wizard::m_aSessions.clear();
    // The mask keeps the high byte and the page number fills the low one: 0x0304 becomes 0x0306.
    ShowMenuScreen((GetShownMenuScreen() & 0xFF00) | LobbyScreenHost);
    return 1;
}

int32_t SessionConnectHost(uint32_t address, int32_t rolePlaying)
{
    if (!LobbyPrepare(false, rolePlaying))
        return 0;
    const CWStr host = LobbyAddressText(address);
    const dpnet::CScopedNetLock lock;
    // The address carries no port, so the joining computer uses its own setting; it finds the host
    // only if both have the same value.
    const uint32_t port = ReadLobbyHostPort();
    if (CDPNetBase::SetHostAddress(host, port, LobbyPlayerName(), CWStr(), true) == 0)
        return 0;
    // The result stays 1 when the search does not start, as it only tells that the address was
    // set; the address is released then and no box opens.
    if (CDPNetBase::StartEnumHosts() != 0)
        Wizard::OpenConnectingBox();
    else
        CDPNetBase::ReleaseHostAddress();
    return 1;
}

// Walks the text once, jumping over tags and copying everything else. "a<ico 5>b" gives "ab", and
// "<p x>hi<p/>c" gives "c". Tags are matched by their first characters and in lower case only.
CWStr StripChatTags(const CWStr& text)
{
    const std::u16string in(text.c_str(), static_cast<size_t>(text.GetLength()));
    std::u16string out;
    for (size_t at = 0; at < in.size();)
    {
        if (LobbyTagAt(in, at, u"<ico"))
        {
            const size_t end = in.find(u'>', at);
            // Goes on just behind the ">". An icon tag that is not closed swallows the rest of the
            // line.
            at = end == std::u16string::npos ? in.size() : end + 1;
            continue;
        }
        // A closing "<p/" with no open block is ordinary text and gets copied; without the second
        // test it would count as the start of a block.
        if (LobbyTagAt(in, at, u"<p") && !LobbyTagAt(in, at, u"<p/"))
        {
            // The first "<p/>" ends the block, so blocks do not nest: "<p><p>x<p/>y<p/>" leaves
            // "y<p/>".
            const size_t end = in.find(u"<p/>", at);
            at = end == std::u16string::npos ? in.size() : end + 4;
            continue;
        }
        out.push_back(in[at++]);
    }
    return CWStr(out.c_str(), static_cast<int32_t>(out.size()));
}

// The lobby is told only when this computer is the new host, the game is running and still open to
// joiners, and the user is logged in. The result is 1 in every case.
int32_t CNetworkWizard::OnLobbyHostMigrated(int32_t isNewHost, uint32_t /*context*/)
{
    const uint32_t flags = CDPNetBase::GetSessionFlags();
    if (isNewHost != 0 && (flags & CNetSession::SESSION_GAME_RUNNING) != 0 &&
        (flags & CNetSession::SESSION_ALLOW_JOINING) != 0 && LobbyService().IsLoggedIn() != 0)
        LobbyService().ReportNewHost();
    return 1;
}

// Only stores the percentage; the box's timer event brings it to the screen. A total of 0 leaves
// the last value and avoids a division by zero.
int32_t CNetworkWizard::OnGameDownloadProgress(uint32_t /*peer*/, uint32_t done, uint32_t total)
{
    // The product needs 64 bits: from 42,949,673 bytes on, done times 100 no longer fits in 32. 50
    // of 200 gives 25.
    if (total > 0)
        m_nDownloadPercent = static_cast<int32_t>(static_cast<uint64_t>(done) * LobbyPercent / total);
    return 1;
}

// The download handler and the timer meet in m_nDownloadPercent: one writes it, the other shows
// it. The handler is installed while the box is open, and each event still goes on to the default
// procedure.
int32_t CNetworkWizard::ReceivingGameBoxProc(CIfDialog* dialog, int32_t event, int32_t first, int32_t second)
{
    auto* bar = dialog != nullptr ? dynamic_cast<CIfProgress*>(dialog->GetControl(IdReceivingProgress)) : nullptr;
    switch (event)
    {
        case PageInit:
            CDPNetBase::OnDownloadProgress = {[](uint32_t peer, uint32_t done, uint32_t total, uint32_t)
                                              { OnGameDownloadProgress(peer, done, total); },
                                              0};
            if (bar != nullptr)
            {
                bar->SetRange(0, LobbyPercent);
                bar->SetPos(0);
            }
            // Starts both values afresh, so a second download does not begin with the percentage
            // or text state of the one before.
            m_nDownloadPercent = 0;
            m_bReceivingShown = 0;
            break;
        case PageClosed:
            // Takes the handler out again, so progress is no longer reported once the box is
            // closed.
            CDPNetBase::OnDownloadProgress = {};
            break;
        case PageTimer:
            // Nothing is redrawn while the percentage stands still. The text changes once, at the
            // first progress that moves the bar.
            if (bar != nullptr && bar->GetPos() != m_nDownloadPercent)
            {
                bar->SetPos(m_nDownloadPercent);
                if (m_bReceivingShown == 0)
                {
                    dialog->SetItemTextW(IdReceivingText, Translate("translateDynamicConnectionStatusReceivingGame"));
                    m_bReceivingShown = 1;
                }
            }
            break;
        case PageActivated:
            if (first != IdCancel)
                break;
            // Cancel leaves the session first; then the flag from LobbyPrepare picks the way back,
            // to the lobby or to the provider page.
            CDPNetBase::CloseSession();
            if ((m_dwFlags & FlagLobbyStarted) != 0)
            {
                SetState(StateLobby);
                LobbyService().ReturnToLobby();
            }
            else
            {
                SetState(StateChooseProvider);
                ShowMenuScreen((GetShownMenuScreen() & 0xFF00) | LobbyScreenProvider);
            }
            dialog->EndDialog(-1);
            break;
        default:
            break;
    }
    return CIfDialog::DefaultProc(dialog, event, first, second);
}

int32_t CNetworkWizard::Shutdown()
{
    m_aSessions.clear();
    ReleaseMapPreviewTextures();
    ReleaseSlotControls();
    CloseSlotWindows();
    // The pointer is only forgotten here, not deleted.
    m_pDialog = nullptr;
    return 1;
}
