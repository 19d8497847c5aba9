// The network wizard's first screens as the front end shows them: the provider list with its settings and the host
// address, the sessions list with its lines and its refreshes, hosting and joining, the Connecting box and the
// screens and messages a connection ends with.
#include "core/CSettingsKey.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfComboBox.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CHostEntry.h"
#include "core/Network2/services/NetSession.h"
#include "netgame/CNetworkWizard.h"
#include "platform/SettingsValue.h"
#include "platform/net/PeerSessionTypes.h"
#include "tests/netgame/ScreensFixture.h"
#include "tests/support/TraceLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wizardscreenstest
{

using screensfixture::ScreensFixture;
using Wizard = CNetworkWizard;

// The session data a host gives searching peers: the flags byte, then the level's name and its terminator.
std::vector<uint8_t> SessionData(uint8_t flags, const std::u16string& level, bool terminated = true)
{
    std::vector<uint8_t> data{flags};
    for (const char16_t c : level)
    {
        data.push_back(static_cast<uint8_t>(c & 0xFF));
        data.push_back(static_cast<uint8_t>(c >> 8));
    }
    if (terminated)
        data.insert(data.end(), {0, 0});
    return data;
}

CHostEntryPtr Session(const char16_t* name, std::vector<uint8_t> data, uint32_t latency = 20, uint32_t players = 2,
                      uint32_t maximum = 8)
{
    auto entry = CHostEntryPtr::Adopted(new CHostEntry);
    entry->strSessionName = name;
    entry->desc.sessionName = name;
    entry->desc.reservedData = std::move(data);
    entry->desc.currentPlayers = players;
    entry->desc.maxPlayers = maximum;
    entry->latency = latency;
    return entry;
}

const std::string SetupTabs = "<T1=0l><T2=40%r><T3=50%c><T4=60%c>";

class WizardProviderScreen : public ScreensFixture
{
protected:
    CIfDialog* ShowProviders()
    {
        CIfDialog* screen = Show(4);
        EXPECT_NE(screen, nullptr);
        EXPECT_EQ(Wizard::m_pDialog.Get(), screen);
        return screen;
    }
    static bool AddressBoxShown(CIfDialog* screen)
    {
        return (screen->GetControl(Wizard::IdAddressBox)->GetFlags() & CIfControl::HiddenFlag) == 0 &&
               (screen->GetControl(Wizard::IdAddressLabel)->GetFlags() & CIfControl::HiddenFlag) == 0;
    }
    // The provider's line chosen with an address typed, and Initialize pressed.
    void ConnectTo(const char16_t* address)
    {
        CIfDialog* screen = ShowProviders();
        List(screen, Wizard::IdProviderList)->SetCurSel(0);
        screen->GetControl(Wizard::IdAddressBox)->SetText(CWStr(address));
        Press(Wizard::IdInitialize);
    }
};

// The provider list: the session's one provider under its own name, the lobby line, and the session from a file only
// when "ShowDiscProvider" asks for it; without the value 0 is written for the user.
TEST_F(WizardProviderScreen, TheListEndsWithTheLobbyLineUnlessShowDiscProviderAddsTheFileLine)
{
    const std::string provider = CWStr(CDPNetBase::GetServiceProviders()[0].name).ToStr().c_str();
    const struct
    {
        const char* settings;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {provider, "KavrenNet"}},
        {"ShowDiscProvider = dword:0\n", {provider, "KavrenNet"}},
        {"ShowDiscProvider = dword:1\n", {provider, "KavrenNet", "Load session from file"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.settings);
        Key("Network\\Wizard").RemoveUserValue("ShowDiscProvider");
        WriteMachineSettings(std::string("[Software\\Quillstone\\Tarnhelve\\BaseGame\\Network\\Wizard]\n") +
                             c.settings);
        CIfDialog* screen = ShowProviders();
        EXPECT_EQ(Lines(List(screen, Wizard::IdProviderList)), c.lines);
        platform::SettingsValue written;
        const bool userHasIt = Key("Network\\Wizard").QueryUserValue("ShowDiscProvider", written);
        EXPECT_EQ(userHasIt, *c.settings == '\0');
        EXPECT_EQ(Wizard::GetState(), Wizard::StateChooseProvider);
    }
}

// "DefProvider" preselects the provider it names, and nothing when it names another one or is no GUID at all; the
// address box is shown while the provider's line is chosen and offers listening first.
TEST_F(WizardProviderScreen, DefProviderPreselectsOnlyTheProviderItNames)
{
    const auto& own = CDPNetBase::GetServiceProviders()[0].guid;
    std::vector<uint8_t> other(own.begin(), own.end());
    other[0] ^= 0xFF;
    const struct
    {
        std::vector<uint8_t> value;
        int32_t selected;
    } cases[] = {{{own.begin(), own.end()}, 0}, {other, -1}, {{1, 2, 3}, -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.selected);
        Key("Network\\Wizard").SetBinary("DefProvider", c.value.data(), static_cast<int32_t>(c.value.size()));
        CIfDialog* screen = ShowProviders();
        EXPECT_EQ(List(screen, Wizard::IdProviderList)->GetCurSel(), c.selected);
        EXPECT_EQ(AddressBoxShown(screen), c.selected == 0);
    }
    CIfDialog* screen = Screen();
    auto* address = dynamic_cast<CIfComboBox*>(screen->GetControl(Wizard::IdAddressBox));
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->GetText(), CWStr(u"translateListenForConnection"));
    List(screen, Wizard::IdProviderList)->SetCurSel(1);
    screen->SendMessage(Wizard::PageListChosen, Wizard::IdProviderList, 1);
    EXPECT_FALSE(AddressBoxShown(screen));
}

// A host's address connects to the port after the colon, and to the session's default port without one or with
// nothing after it; the Connecting box then shows over the screen. Listening goes to the sessions screen.
TEST_F(WizardProviderScreen, AnAddressConnectsToItsPortOrTheDefaultPort)
{
    const struct
    {
        const char16_t* typed;
        const char16_t* host;
        uint32_t port;
    } cases[] = {
        {u"host:2300", u"host", 2300},
        {u"host", u"host", CDPNetBase::DefaultPort},
        {u"host:", u"host", CDPNetBase::DefaultPort},
        {u"10.0.0.7:0", u"10.0.0.7", CDPNetBase::DefaultPort},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(CWStr(c.typed).ToStr().c_str());
        ConnectTo(c.typed);
        const auto& address = CDPNetBase::GetHostAddress();
        ASSERT_TRUE(address.has_value());
        EXPECT_EQ(address->hostName.value_or(u""), std::u16string(c.host));
        EXPECT_EQ(address->port.value_or(0), c.port);
        EXPECT_EQ(Wizard::GetState(), Wizard::StateConnecting);
        ASSERT_NE(Wizard::m_pDialog, nullptr);
        EXPECT_NE(Wizard::m_pDialog->GetControl(Wizard::IdConnectingButton), nullptr);
        EXPECT_EQ(Wizard::m_pDialog->IsOpen(), 1);
        Wizard::m_pDialog->EndDialog(-1);
    }
    // The provider's choice is kept for the next time.
    std::vector<uint8_t> kept;
    ASSERT_TRUE(Key("Network\\Wizard").QueryBinary("DefProvider", kept));
    const auto& own = CDPNetBase::GetServiceProviders()[0].guid;
    EXPECT_EQ(kept, std::vector<uint8_t>(own.begin(), own.end()));

    CIfDialog* screen = ShowProviders();
    List(screen, Wizard::IdProviderList)->SetCurSel(0);
    Press(Wizard::IdInitialize);
    EXPECT_EQ(ShownScreen(), 5);
    EXPECT_EQ(Wizard::GetState(), Wizard::StateSessions);
}

// The lobby line opens the lobby without choosing a provider or writing one; nothing chosen does nothing; a double
// click takes the line as Initialize does.
TEST_F(WizardProviderScreen, TheLobbyLineChoosesNoProvider)
{
    CIfDialog* screen = ShowProviders();
    Press(Wizard::IdInitialize);
    EXPECT_EQ(Wizard::GetState(), Wizard::StateChooseProvider);
    EXPECT_TRUE(lobby.calls.empty());
    List(screen, Wizard::IdProviderList)->SetCurSel(1);
    screen->SendMessage(Wizard::PageDoubleClick, Wizard::IdProviderList, 0);
    EXPECT_EQ(Wizard::GetState(), Wizard::StateLobby);
    EXPECT_EQ(lobby.calls, std::vector<std::string>{"open"});
    std::vector<uint8_t> kept;
    EXPECT_FALSE(Key("Network\\Wizard").QueryBinary("DefProvider", kept));
    // Back to the main menu closes the session the screen opened.
    ASSERT_NE(CDPNetBase::GetPeer(), nullptr);
    Wizard::SetState(Wizard::StateChooseProvider);
    screen->EndDialog(1);
    EXPECT_EQ(CDPNetBase::GetPeer(), nullptr);
    EXPECT_EQ(Wizard::m_dwFlags, 0u);
    EXPECT_EQ(Wizard::m_pDialog, nullptr);
}

class WizardSessionsScreen : public ScreensFixture
{
protected:
    CIfDialog* ShowSessions()
    {
        EXPECT_EQ(CDPNetBase::Init(), 1);
        Wizard::InstallSessionHooks();
        Wizard::SetState(Wizard::StateSessions);
        CIfDialog* screen = Show(5);
        EXPECT_NE(screen, nullptr);
        return screen;
    }
    // A refresh of the list with these sessions, as the session reports it.
    static void Refresh(const std::vector<CHostEntryPtr>& sessions)
    {
        Wizard::OnSessionFound(nullptr, Wizard::IdSessionList);
        for (const CHostEntryPtr& entry : sessions)
            Wizard::OnSessionFound(entry.Get(), Wizard::IdSessionList);
    }
    CIfListBox* Sessions() { return List(Screen(), Wizard::IdSessionList); }
};

// A new session: the name before the colon on the port after it, the session's own port without one; blanks and
// tags around it do not count, and a name of blanks hosts nothing.
TEST_F(WizardSessionsScreen, ANewSessionIsHostedUnderItsNameOnItsPort)
{
    const struct
    {
        const char16_t* typed;
        const char16_t* name;
        int32_t port;
    } cases[] = {
        {u"name:2400", u"name", 2400},
        {u"  <0xFFFF0000>Evening game\t", u"Evening game", -1},
        {u"   ", nullptr, 0},
        {u":2400", nullptr, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(CWStr(c.typed).ToStr().c_str());
        CIfDialog* screen = ShowSessions();
        SetText(screen, Wizard::IdSessionName, c.typed);
        Press(Wizard::IdCreateSession);
        if (c.name == nullptr)
        {
            EXPECT_FALSE(fake->Hosting());
            EXPECT_EQ(ShownScreen(), 5);
            continue;
        }
        EXPECT_TRUE(fake->Hosting());
        EXPECT_EQ(fake->Desc().sessionName, std::u16string(c.name));
        EXPECT_EQ(CDPNetBase::GetDeviceAddress().port.has_value(), c.port != -1);
        if (c.port != -1)
        {
            EXPECT_EQ(CDPNetBase::GetDeviceAddress().port.value_or(0), static_cast<uint32_t>(c.port));
        }
        EXPECT_EQ(ShownScreen(), 6);
        EXPECT_EQ(Wizard::m_bRPG, 0);
        CDPNetBase::CloseSession();
    }
    // The role-playing button hosts a role-playing session; with the front end's role-playing menus the strategy
    // button is hidden.
    Wizard::SetFrontEndRPGMode(1);
    CIfDialog* screen = ShowSessions();
    EXPECT_NE(screen->GetControl(Wizard::IdCreateSession)->GetFlags() & CIfControl::HiddenFlag, 0u);
    SetText(screen, Wizard::IdSessionName, u"quest");
    Press(Wizard::IdCreateSessionRPG);
    EXPECT_EQ(Wizard::m_bRPG, 1);
    EXPECT_EQ(ShownScreen(), 6);
}

// The lines: started sessions white while they take joiners, grey otherwise; sessions being set up with their
// latency, players and level, "initializing" without a level name. Names from other computers show as typed, cut.
TEST_F(WizardSessionsScreen, SessionLinesShowTheirStateAndTheNamesAsTyped)
{
    const std::u16string longName(70, u'n');
    const struct
    {
        CHostEntryPtr entry;
        std::string line;
    } cases[] = {
        {Session(u"Open", SessionData(5, u"Vale")), "<0xFFF0F0F0>RTS : Open<T+>20 ms<T+>2<T+>session started"},
        {Session(u"Closed", SessionData(3, u"Vale")), "<0xFF808080>RPG : Closed<T+>20 ms<T+>2<T+>session started"},
        {Session(u"Setup", SessionData(0, u"Vale"), 35, 3, 6),
         "RTS : Setup<T+><0xFF00FFFF>35 ms<T+><0xFFFF0000>3/6<T+><0xFF0000FF>Vale"},
        {Session(u"New", {}), "RTS : New<T+><0xFF00FFFF>20 ms<T+><0xFFFF0000>2/8<T+><0xFF0000FF><l10>initializing"},
        {Session(u"<0xFFFF0000>Red", SessionData(2, u"<p>x")),
         "RPG : <<>0xFFFF0000>Red<T+><0xFF00FFFF>20 ms<T+><0xFFFF0000>2/8<T+><0xFF0000FF><<>p>x"},
        {Session(u"Cut", SessionData(0, u"Vale", false)),
         "RTS : Cut<T+><0xFF00FFFF>20 ms<T+><0xFFFF0000>2/8<T+><0xFF0000FF><l10>initializing"},
        {Session(longName.c_str(), SessionData(1, longName)),
         "<0xFF808080>RTS : " + std::string(64, 'n') + "<T+>20 ms<T+>2<T+>session started"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(Wizard::FormatSessionLine(*c.entry).ToStr().c_str()), SetupTabs + c.line);
    // The level's name is cut too.
    const std::string line = Wizard::FormatSessionLine(*Session(u"S", SessionData(0, longName))).ToStr().c_str();
    EXPECT_EQ(line.substr(line.size() - 65), ">" + std::string(64, 'n'));
}

// A refresh keeps the chosen line, or chooses the last one when the list became shorter; without a choice none is
// made. Only a session that is not started, or takes joiners, is joined, by Join or a double click.
TEST_F(WizardSessionsScreen, RefreshesKeepTheChoiceAndOnlyJoinableSessionsAreJoined)
{
    ShowSessions();
    const CHostEntryPtr a = Session(u"A", SessionData(0, u"L"));
    const CHostEntryPtr b = Session(u"B", SessionData(1, u"L"));
    const CHostEntryPtr c = Session(u"C", SessionData(5, u"L"));
    Refresh({a, b, c});
    EXPECT_EQ(Sessions()->GetCount(), 3);
    EXPECT_EQ(Sessions()->GetCurSel(), -1);
    Sessions()->SetCurSel(1);
    Refresh({c, a, b});
    EXPECT_EQ(Sessions()->GetCurSel(), 1);
    Sessions()->SetCurSel(2);
    Refresh({b});
    EXPECT_EQ(Sessions()->GetCurSel(), 0);
    EXPECT_EQ(Wizard::m_aSessions.size(), 1u);

    // A started session that takes nobody is not joined.
    Press(Wizard::IdJoin);
    EXPECT_EQ(Wizard::GetState(), Wizard::StateSessions);
    EXPECT_EQ(CDPNetBase::GetSessionFlags() & CNetSession::SESSION_CONNECTING, 0u);

    // A white one is, by a double click: the Connecting box shows and the list is emptied.
    Refresh({b, c});
    Sessions()->SetCurSel(1);
    Screen()->SendMessage(Wizard::PageDoubleClick, Wizard::IdSessionList, 0);
    EXPECT_EQ(Wizard::GetState(), Wizard::StateConnecting);
    EXPECT_NE(CDPNetBase::GetSessionFlags() & CNetSession::SESSION_CONNECTING, 0u);
    EXPECT_TRUE(Wizard::m_aSessions.empty());
    EXPECT_EQ(Sessions()->GetCount(), 0);
    ASSERT_NE(Wizard::m_pDialog, nullptr);
    EXPECT_NE(Wizard::m_pDialog->GetControl(Wizard::IdConnectingButton), nullptr);
    // The box's button cancels: back to the sessions screen, its host address gone.
    Wizard::m_pDialog->SendMessage(IfEventActivated, Wizard::IdConnectingButton, 0);
    EXPECT_EQ(Wizard::GetState(), Wizard::StateSessions);
    EXPECT_EQ(ShownScreen(), 5);
    EXPECT_FALSE(CDPNetBase::GetHostAddress().has_value());
}

// How a connection ends: success shows the client's page (a role-playing host's reply makes the session one);
// a missing game file and a host lost while joining go back to the provider screen with the session closed; the
// other failures to the sessions screen, each with its message.
TEST_F(WizardSessionsScreen, ConnectResultsLeadToTheirScreensWithTheirMessages)
{
    const struct
    {
        int32_t code;
        int32_t screen;
        bool closed;
        const char* message;
    } cases[] = {
        {Wizard::ConnectGameFileMissing, 4, true, "translateDynamicConnectionMissingLandFile"},
        {Wizard::ConnectHostLost, 4, true, "translateDynamicConnectionCanceled"},
        {Wizard::ConnectRefused, 5, false, "translateDynamicConnectionRefused"},
        {static_cast<int32_t>(platform::net::DPNERR_INVALIDPASSWORD), 5, false, "translateInvalidPassword"},
        {Wizard::ConnectFailed, 5, false, "translateConnectionFailed"},
        {Wizard::ConnectSessionFull, 5, false, "translateDynamicConnectionSessionFull"},
        {-9, 5, false, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        ShowSessions();
        Refresh({Session(u"A", SessionData(0, u"L"))});
        ASSERT_EQ(Wizard::JoinSession(0), 1);
        testsupport::TraceLogCapture trace;
        Wizard::OnConnectResult(c.code, 0, nullptr, 0);
        EXPECT_EQ(ShownScreen(), c.screen);
        EXPECT_EQ(Wizard::GetState(), c.screen == 4 ? Wizard::StateChooseProvider : Wizard::StateSessions);
        // A closed session starts afresh with the provider screen: the join under way is gone with it.
        EXPECT_EQ((CDPNetBase::GetSessionFlags() & CNetSession::SESSION_CONNECTING) == 0, c.closed);
        EXPECT_EQ(Wizard::m_dwFlags & Wizard::FlagReturningToSessions, 0u);
        EXPECT_EQ(MessageBoxes(trace),
                  c.message != nullptr ? std::vector<std::string>{c.message} : std::vector<std::string>());
    }

    ShowSessions();
    Refresh({Session(u"A", SessionData(0, u"L"))});
    ASSERT_EQ(Wizard::JoinSession(0), 1);
    const CRefCountedPtr<CIfDialog> box = Wizard::m_pDialog;
    const uint8_t reply[] = {2};
    Wizard::OnConnectResult(0, 0, reply, sizeof reply);
    EXPECT_EQ(box->IsOpen(), 0);
    EXPECT_EQ(ShownScreen(), 7);
    EXPECT_EQ(Wizard::m_bRPG, 1);
}

// A connection of a lobby game that fails goes back to the lobby with its message, the session closed.
TEST_F(WizardSessionsScreen, AFailedLobbyConnectionReturnsToTheLobby)
{
    ShowSessions();
    Refresh({Session(u"A", SessionData(0, u"L"))});
    ASSERT_EQ(Wizard::JoinSession(0), 1);
    Wizard::m_dwFlags |= Wizard::FlagLobbyStarted;
    Wizard::OnConnectResult(Wizard::ConnectRefused, 0, nullptr, 0);
    EXPECT_EQ(Wizard::GetState(), Wizard::StateLobby);
    EXPECT_EQ(CDPNetBase::GetPeer(), nullptr);
    EXPECT_EQ(lobby.calls, (std::vector<std::string>{"return", "message translateDynamicConnectionRefused"}));
}

// Back leaves for the provider screen and stops the search; a closing while connecting keeps everything.
TEST_F(WizardSessionsScreen, BackReturnsToTheProviderScreen)
{
    CIfDialog* screen = ShowSessions();
    Refresh({Session(u"A", SessionData(0, u"L"))});
    Wizard::SetState(Wizard::StateConnecting);
    screen->SendMessage(IfEventClosed, 0, 0);
    EXPECT_EQ(ShownScreen(), 5);
    EXPECT_EQ(Wizard::GetState(), Wizard::StateConnecting);

    screen = ShowSessions();
    Press(static_cast<int16_t>(0xFF04));
    EXPECT_EQ(ShownScreen(), 4);
    EXPECT_EQ(Wizard::GetState(), Wizard::StateChooseProvider);
    EXPECT_TRUE(Wizard::m_aSessions.empty());
    // The provider screen came with the session of the sessions screen: it was not made anew.
    EXPECT_NE(CDPNetBase::GetPeer(), nullptr);
}

// A chat line on a set-up page names its sender as typed, cut as other computers' names are, and shows the text
// as typed.
TEST_F(WizardSessionsScreen, AChatLineShowsItsSendersNameAsTypedAndCut)
{
    ASSERT_EQ(CDPNetBase::Init(), 1);
    auto page = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
    ASSERT_EQ(page->CreateFromTemplate("DIALOGFF07", nullptr), 1);
    Wizard::m_pDialog = page;
    CDPNetBase::m_aPlayers[1].strName = CWStr((u"<b>" + std::u16string(70, u'n')).c_str());
    Wizard::OnChatReceived(1, CWStr(u"<0xFFFF0000>hi"));
    const std::vector<std::string> lines = Lines(List(page.Get(), Wizard::IdMessageList));
    ASSERT_FALSE(lines.empty());
    std::string all;
    for (const std::string& line : lines)
        all += line;
    EXPECT_EQ(all, "<<>b>" + std::string(61, 'n') + " : <<>0xFFFF0000>hi");
    Wizard::m_pDialog = nullptr;
}

// The templates of the first screens and the boxes carry the controls the wizard reaches by id.
TEST_F(WizardSessionsScreen, TheScreensAndBoxesHaveTheirControls)
{
    const struct
    {
        const char* name;
        uint32_t number;
        std::vector<int32_t> lists;
        std::vector<int32_t> buttons;
        std::vector<int32_t> others;
    } templates[] = {
        {"DIALOGFF04", 0, {Wizard::IdProviderList}, {Wizard::IdInitialize, 1, 128}, {1198, 1199}},
        {"DIALOGFF05",
         0,
         {Wizard::IdSessionList},
         {Wizard::IdCreateSession, Wizard::IdCreateSessionRPG, Wizard::IdJoin, static_cast<int16_t>(0xFF04)},
         {Wizard::IdSessionName, Wizard::IdPassword}},
        {nullptr, Wizard::ConnectingTemplate, {}, {Wizard::IdConnectingButton}, {}},
        {nullptr, Wizard::ReceivingGameTemplate, {}, {Wizard::IdCancel}, {1195, 1388}},
    };
    for (const auto& t : templates)
    {
        SCOPED_TRACE(t.name != nullptr ? t.name : std::to_string(t.number));
        auto dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
        ASSERT_EQ(t.name != nullptr ? dialog->CreateFromTemplate(t.name, nullptr)
                                    : dialog->CreateFromTemplate(t.number, nullptr),
                  1);
        for (const int32_t id : t.lists)
            EXPECT_NE(dynamic_cast<CIfListBox*>(dialog->GetControl(id)), nullptr) << id;
        for (const int32_t id : t.buttons)
            EXPECT_NE(dynamic_cast<CIfButton*>(dialog->GetControl(id)), nullptr) << id;
        for (const int32_t id : t.others)
            EXPECT_NE(dialog->GetControl(id), nullptr) << id;
    }
}

} // namespace wizardscreenstest
