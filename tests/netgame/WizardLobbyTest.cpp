// Sessions the online lobby starts: hosting and joining through the wizard with the lobby's port, the box of a
// computer that receives the running game it joins, the lobby's notices, chat text without its tags and the
// wizard's windows released at the program's end.
#include "netgame/WizardLobby.h"

#include "core/CSettingsKey.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfProgress.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/services/NetSession.h"
#include "netgame/CNetworkWizard.h"
#include "platform/SettingsValue.h"
#include "tests/netgame/ScreensFixture.h"
#include "ui/MenuScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wizardlobbytest
{

using screensfixture::ScreensFixture;
using Wizard = CNetworkWizard;

constexpr const char* LobbyKeyPath = "Network\\KavrenNet";

class WizardLobby : public ScreensFixture
{
};

// The address the lobby gives comes lowest byte first.
TEST_F(WizardLobby, TheHostAddressIsWrittenFromItsLowestByte)
{
    const struct
    {
        uint32_t address;
        const char16_t* text;
    } cases[] = {
        {0x0100007F, u"127.0.0.1"}, {0x0A0B0C0D, u"13.12.11.10"}, {0xFFFFFFFF, u"255.255.255.255"}, {0, u"0.0.0.0"}};
    for (const auto& c : cases)
        EXPECT_EQ(LobbyAddressText(c.address), CWStr(c.text)) << c.address;

    ASSERT_EQ(SessionConnectHost(0x0100007F, 1), 1);
    EXPECT_EQ(Wizard::m_dwFlags, Wizard::FlagLobbyStarted | Wizard::StateClientSetup);
    EXPECT_EQ(Wizard::m_bRPG, 1);
    const auto& address = CDPNetBase::GetHostAddress();
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(address->hostName.value_or(u""), std::u16string(u"127.0.0.1"));
    EXPECT_EQ(address->port.value_or(0), DefaultLobbyHostPort);
    EXPECT_NE(CDPNetBase::GetSessionFlags() & CNetSession::SESSION_ACCEPT_ANY_HOST, 0u);
    EXPECT_EQ(CDPNetBase::m_aPlayers[0].strName, CWStr(u"Lobbyist"));
    // The search runs behind the Connecting box; cancelling it returns to the lobby with the session closed.
    ASSERT_NE(Wizard::m_pDialog, nullptr);
    ASSERT_NE(Wizard::m_pDialog->GetControl(Wizard::IdConnectingButton), nullptr);
    Wizard::m_pDialog->SendMessage(IfEventActivated, Wizard::IdCancel, 0);
    EXPECT_EQ(Wizard::GetState(), Wizard::StateLobby);
    EXPECT_EQ(CDPNetBase::GetPeer(), nullptr);
    EXPECT_EQ(lobby.calls, std::vector<std::string>{"return"});
}

// "HostPort": the user's value, else the machine's (nothing written then), else 17771 written for the user.
TEST_F(WizardLobby, TheHostPortComesFromTheUserTheMachineOrTheDefault)
{
    const struct
    {
        const char* user;
        const char* machine;
        uint32_t port;
        bool written;
    } cases[] = {
        {nullptr, "HostPort = dword:2000\n", 2000, false},
        {nullptr, "", DefaultLobbyHostPort, true},
        {"3000", "HostPort = dword:2000\n", 3000, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.port);
        Key(LobbyKeyPath).RemoveUserValue("HostPort");
        if (c.user != nullptr)
            Key(LobbyKeyPath).SetDword("HostPort", static_cast<uint32_t>(std::stoul(c.user)));
        WriteMachineSettings(std::string("[Software\\Quillstone\\Tarnhelve\\BaseGame\\Network\\KavrenNet]\n") +
                             c.machine);
        EXPECT_EQ(ReadLobbyHostPort(), c.port);
        platform::SettingsValue value;
        EXPECT_EQ(Key(LobbyKeyPath).QueryUserValue("HostPort", value), c.written);
        if (c.written)
        {
            uint32_t number = 0;
            EXPECT_EQ(value.type, platform::SettingsType::Dword);
            EXPECT_TRUE(value.ToDword(number));
            EXPECT_EQ(number, c.port);
        }
    }
}

// A game created in the lobby hosts "KavrenNetSession" under the lobby's name on the lobby's port and opens the host
// page.
TEST_F(WizardLobby, ALobbyGameIsHostedAndTheHostPageOpens)
{
    Key(LobbyKeyPath).SetDword("HostPort", 2600);
    ASSERT_EQ(SessionCreateHost(0), 1);
    EXPECT_TRUE(fake->Hosting());
    EXPECT_EQ(fake->Desc().sessionName, std::u16string(u"KavrenNetSession"));
    EXPECT_EQ(CDPNetBase::GetDeviceAddress().port.value_or(0), 2600u);
    EXPECT_EQ(ShownScreen(), 6);
    EXPECT_EQ(Wizard::GetState(), Wizard::StateHostSetup);
    EXPECT_NE(Wizard::m_dwFlags & Wizard::FlagLobbyStarted, 0u);
    EXPECT_EQ(Wizard::m_bRPG, 0);
}

TEST_F(WizardLobby, ChatTextLosesItsIconTagsAndParagraphBlocks)
{
    const struct
    {
        const char16_t* text;
        const char16_t* stripped;
    } cases[] = {
        {u"ab<ico12>cd", u"abcd"},
        {u"ab<p x>hidden<p/>cd", u"abcd"},
        {u"ab<p>rest of the text", u"ab"},
        {u"a<p/>b", u"a<p/>b"},
        {u"a<ico", u"a"},
        {u"<0xFFFF0000>red", u"<0xFFFF0000>red"},
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripChatTags(CWStr(c.text)), CWStr(c.stripped)) << CWStr(c.text).ToStr().c_str();
}

// A computer joining a running game waits in the receiving box: the download's share shows at the box's timer (a
// report with a total of 0 changes nothing), and Cancel leaves for the provider screen with the session closed.
TEST_F(WizardLobby, TheReceivingBoxShowsTheDownloadAndCancelLeaves)
{
    ASSERT_EQ(CDPNetBase::Init(), 1);
    Wizard::InstallSessionHooks();
    Show(5);
    Wizard::SetState(Wizard::StateConnecting);
    CDPNetBase::SetSessionFlags(CNetSession::SESSION_CONNECTED | CNetSession::SESSION_JOINING_RUNNING_GAME);
    Wizard::OnConnectResult(0, 0, nullptr, 0);
    EXPECT_EQ(Wizard::GetState(), Wizard::StateDynamicJoin);
    const CRefCountedPtr<CIfDialog> box = Wizard::m_pDialog;
    ASSERT_NE(box, nullptr);
    auto* bar = dynamic_cast<CIfProgress*>(box->GetControl(Wizard::IdReceivingProgress));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetMax(), 100);
    ASSERT_NE(CDPNetBase::OnDownloadProgress.fn, nullptr);

    CDPNetBase::OnDownloadProgress.fn(0, 300, 1200, CDPNetBase::OnDownloadProgress.context);
    EXPECT_EQ(Wizard::m_nDownloadPercent, 25);
    Wizard::OnGameDownloadProgress(0, 5, 0);
    EXPECT_EQ(Wizard::m_nDownloadPercent, 25);
    box->SendMessage(IfEventTimer, 0, 0);
    EXPECT_EQ(bar->GetPos(), 25);
    CWStr text;
    box->GetItemText(Wizard::IdReceivingText, text);
    EXPECT_EQ(text, CWStr(u"translateDynamicConnectionStatusReceivingGame"));

    box->SendMessage(IfEventActivated, Wizard::IdCancel, 0);
    EXPECT_EQ(box->IsOpen(), 0);
    EXPECT_EQ(CDPNetBase::OnDownloadProgress.fn, nullptr);
    EXPECT_EQ(Wizard::GetState(), Wizard::StateChooseProvider);
    EXPECT_EQ(ShownScreen(), 4);
}

// The lobby hears of a new host only from the peer that became it in a running game taking joiners while logged in,
// and of the running game's name and players from its host.
TEST_F(WizardLobby, TheLobbyHearsOfTheNewHostAndTheRunningGame)
{
    ASSERT_EQ(CDPNetBase::Init(), 1);
    const uint32_t running = CNetSession::SESSION_GAME_RUNNING | CNetSession::SESSION_ALLOW_JOINING;
    const struct
    {
        int32_t newHost;
        uint32_t flags;
        int32_t loggedIn;
        bool reported;
    } cases[] = {{1, running, 1, true},
                 {0, running, 1, false},
                 {1, CNetSession::SESSION_GAME_RUNNING, 1, false},
                 {1, running, 0, false}};
    for (const auto& c : cases)
    {
        lobby.calls.clear();
        lobby.loggedIn = c.loggedIn;
        CDPNetBase::SetSessionWord(c.flags);
        EXPECT_EQ(Wizard::OnLobbyHostMigrated(c.newHost, 0), 1);
        EXPECT_EQ(lobby.calls, c.reported ? std::vector<std::string>{"new host"} : std::vector<std::string>());
    }
    lobby.calls.clear();
    lobby.loggedIn = 1;
    ASSERT_EQ(CDPNetBase::Host(CWStr(u"game"), CWStr(u"Me"), CWStr(), -1), 1);
    EXPECT_EQ(Wizard::OpenRunningGame(), 1);
    EXPECT_EQ(lobby.calls, std::vector<std::string>{"game  0"});
}

// The front end's role-playing mode reaches the wizard; the program's end lets the wizard's windows go.
TEST_F(WizardLobby, TheFrontEndModeReachesTheWizardAndShutdownReleasesItsWindows)
{
    SetFrontEndRPGMode(1);
    EXPECT_EQ(Wizard::GetFrontEndRPGMode(), 1);
    SetFrontEndRPGMode(0);
    EXPECT_EQ(Wizard::GetFrontEndRPGMode(), 0);

    ASSERT_EQ(CDPNetBase::Init(), 1);
    Wizard::InstallSessionHooks();
    Show(5);
    Wizard::m_aSessions.emplace_back(CHostEntryPtr::Adopted(new CHostEntry));
    EXPECT_EQ(Wizard::Shutdown(), 1);
    EXPECT_EQ(Wizard::m_pDialog, nullptr);
    EXPECT_TRUE(Wizard::m_aSessions.empty());
}

} // namespace wizardlobbytest
