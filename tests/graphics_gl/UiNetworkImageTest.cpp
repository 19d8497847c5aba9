// The network screens of the demo menu style at 640 x 480 as the front end shows them with the wizard behind them:
// the provider list with the address box, the sessions list with a started and a new session, the Connecting box
// over it, and the host's and a client's set-up pages of a session of three, compared with their golden pictures.
#include "core/CRefCountedPtr.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/ResourceModule.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CHostEntry.h"
#include "core/Network2/services/NetworkSetupService.h"
#include "core/TService.h"
#include "core/Translation.h"
#include "graphics/resources/TexFileWriter.h"
#include "netgame/CNetworkWizard.h"
#include "netgame/WizardScreens.h"
#include "tests/graphics_gl/DemoStyleFixture.h"
#include "tests/support/FakePeerSession.h"
#include "tests/support/FakeSessionPackets.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TranslationTexts.h"
#include "tests/support/ui/DrawDesktopToImage.h"
#include "tools/styletext/DemoSetPictures.h"
#include "ui/CGameInterface.h"
#include "ui/InterfaceControl.h"
#include "ui/MenuScreens.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Wizard = CNetworkWizard;

// Packs a session's data as one flag byte, the level name as 16-bit units with the low byte first,
// and a zero unit as its end. Flags 5 with "Skirmish4" give 1 + 9 * 2 + 2 = 21 bytes, starting 05
// 53 00 6B 00. An empty name still gives three bytes.
std::vector<uint8_t> NetworkSessionData(uint8_t flags, const std::u16string& level)
{
    std::vector<uint8_t> data{flags};
    for (const char16_t c : level)
        data.insert(data.end(), {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8)});
    data.insert(data.end(), {0, 0});
    return data;
}

// Runs the network screens against a fake peer instead of a real connection. SetUp hands the peer
// to CDPNetBase, the Show helpers bring the wizard into a state and open the screen that belongs
// to it, and Expect draws the desktop and compares it. The wizard and CDPNetBase are reached
// through static calls, so their state would pass from one test to the next if TearDown did not
// reset it.
class UiNetwork : public gltest::DemoStyleGraphics
{
protected:
    void SetUp() override
    {
        DemoStyleGraphics::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be asked for here before textures and screens are touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const DemoSetPicture& picture : DemoSetPictures())
        {
            std::string error;
            ASSERT_TRUE(SaveTexFile(("Interface\\" + picture.name + ".tex").c_str(), picture.file, error)) << error;
        }
        // The English texts of the development data.
        const std::vector<testsupport::TranslationText> texts = {
            {"translateNetworkInitialize", u"Go on"},
            {"translateNetworkBack", u"Back"},
            {"translateMainMenuExit", u"Exit"},
            {"translateNetworkIPAddress", u"Host address (host or host:port)"},
            {"translateListenForConnection", u"Sessions of the local network"},
            {"translateNetwork2AvailableSessions", u"Sessions"},
            {"translateNetwork2NewSession", u"New session"},
            {"translateNetwork2Password", u"Password"},
            {"translateNetwork2CreateNewSession", u"Create"},
            {"translateNetwork2CreateNewSessionRPG", u"Create adventure"},
            {"translateNetwork2Join", u"Join"},
            {"translateNetwork2Back", u"Back"},
            {"translateConnecting", u"Connecting"},
            {"translatePlayerMenuBack", u"Back"},
            {"translateMultiplayerLevelName", u"Level"},
            {"translateMultiplayerGameType", u"Game type"},
            {"translateMultiplayerPlayers", u"Players"},
            {"translateMultiplayerRandomPositions", u"Random start positions"},
            {"translateMultiplayerDynamicConnect", u"Players may join the running game"},
            {"translateMultiplayerLoad", u"Load game"},
            {"translateMultiplayerUpdate", u"Update"},
            {"translateNetwork3Back", u"Back"},
            {"translateNetwork4Back", u"Back"},
            {"translateNetwork3StartSession", u"Start session"},
            {"translateNetworkReady", u"Ready"},
        };
        ASSERT_EQ(testsupport::LoadTranslationTexts(texts, "network.lan"), 1);
        auto peer = std::make_shared<testsupport::FakePeerSession>();
        fake = peer.get();
        // The lambda keeps a shared reference and returns this same peer on each call. That keeps
        // the plain pointer in fake valid until TearDown replaces the factory.
        CDPNetBase::SetPeerFactory([peer] { return peer; });
        Wizard::Reset();
        MenuFlowHooks hooks;
        hooks.listCampaigns = [](const char*, SCampaignList& out)
        {
            // An empty list stands in for the campaigns, so the menu flow does not depend on
            // campaign files.
            out = SCampaignList();
        };
        hooks.isQuitRequested = []
        {
            return false;
        };
        SetMenuFlowHooks(hooks);
        ResourceModule::UseProgramResources();
        GetInterfaceState().mode = InterfaceMode::FrontEnd;
        SetInterfaceScreenSizeOnly(640, 480);
    }
    void TearDown() override
    {
        // The screen closes first, then the wizard lets go of its handlers, and only then is the
        // session closed and the peer factory emptied. Googletest calls TearDown even when SetUp
        // failed or skipped, so these calls also run after a half-finished SetUp.
        CloseCurrentScreenWindow();
        Wizard::UnregisterHandlers();
        Wizard::Reset();
        CDPNetBase::CloseSession();
        CDPNetBase::ClearHooks();
        CDPNetBase::SetPeerFactory({});
        SetMenuFlowHooks({});
        ResetTranslations();
        ResetInterfaceState();
        SetInterfaceScreenSizeOnly(0, 0);
        ResourceModule::UseProgramResources();
        DemoStyleGraphics::TearDown();
    }
    // The front end shows a network screen, with the wizard behind it.
    CIfDialog* Show(int32_t screen)
    {
        // The screen number fills the low byte: screen 5 is asked for as 0xFF05.
        ShowMenuScreen(0xFF00 | screen);
        CIfDialog* dialog = GetCurrentScreenWindow();
        // A fatal assertion cannot be used in a function that returns a value, so a missing window
        // is recorded as a failure and the null pointer still goes back to the caller.
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
    // The sessions screen listing a started session that takes joiners and one being set up.
    CIfDialog* ShowSessions()
    {
        EXPECT_EQ(CDPNetBase::Init(), 1);
        Wizard::InstallSessionHooks();
        // The state is set before the screen opens, and the sessions are reported after it, so
        // they arrive at a list that is already on show.
        Wizard::SetState(Wizard::StateSessions);
        CIfDialog* screen = Show(5);
        const struct
        {
            const char16_t* name;
            // Becomes the first byte of the session data: 5 sets bits 0 and 2 for the started
            // session that takes joiners, 0 leaves all bits clear for the one being set up.
            uint8_t flags;
            uint32_t latency;
            uint32_t players;
        } sessions[] = {{u"Evening game", 5, 24, 3}, {u"Newcomers", 0, 61, 1}};
        Wizard::OnSessionFound(nullptr, Wizard::IdSessionList);
        for (const auto& s : sessions)
        {
            auto entry = CHostEntryPtr::Adopted(new CHostEntry);
            entry->strSessionName = s.name;
            // Both sessions carry the same level name, so their rows differ by name, flags,
            // latency and player count.
            entry->desc.reservedData = NetworkSessionData(s.flags, u"Skirmish4");
            entry->desc.currentPlayers = s.players;
            entry->desc.maxPlayers = 8;
            entry->latency = s.latency;
            Wizard::OnSessionFound(entry.Get(), Wizard::IdSessionList);
        }
        return screen;
    }
    // A set-up page of a session of three, this machine hosting or not.
    CIfDialog* ShowSetUp(bool host)
    {
        EXPECT_EQ(CDPNetBase::Init(), 1);
        // Only the hosting case opens a session on the fake peer, and it does so before the three
        // players are announced.
        if (host)
            fake->Host({}, u"Me", 0);
        testsupport::AnnounceThreePlayers(*fake, {0x11, u"Host"}, {0x22, u"Me"}, {0x33, u"Other"}, host);
        Wizard::InstallSessionHooks();
        Wizard::SetState(Wizard::StateConnecting);
        // Screen 6 is the host's page, screen 7 the client's.
        CIfDialog* page = Show(host ? 6 : 7);
        // The chat line is added once the page is up, so that the picture has a line of chat to
        // show.
        Wizard::AddChatLine(CWStr(u"Other : hello"));
        return page;
    }
    void Expect(const char* scene)
    {
        const std::vector<uint32_t> pixels = testsupport::DrawDesktopToImage(640, 480);
        EXPECT_TRUE(testsupport::MatchesGolden(scene, 640, 480, pixels));
    }

    // Borrowed: the factory lambda set in SetUp holds the peer alive.
    testsupport::FakePeerSession* fake = nullptr;
    CWizardSetupService wizard;
    // Declared after wizard on purpose: members are built in order and destroyed in reverse, so
    // the installed address never outlives the service it points to.
    TServiceInstall<CNetworkSetupService> installWizard{&wizard};
};

TEST_F(UiNetwork, TheProviderScreenWithItsAddressBox)
{
    CIfDialog* screen = Show(4);
    auto* list = dynamic_cast<CIfListBox*>(screen->GetControl(Wizard::IdProviderList));
    ASSERT_NE(list, nullptr);
    list->SetCurSel(0);
    // The choice is also sent to the page as a message, so that it handles the chosen row as well
    // as the list marking it.
    screen->SendMessage(Wizard::PageListChosen, Wizard::IdProviderList, 0);
    Expect("ui-network-providers");
}

TEST_F(UiNetwork, TheSessionsScreenWithTwoSessions)
{
    ShowSessions();
    Expect("ui-network-sessions");
}

TEST_F(UiNetwork, TheConnectingBoxOverTheSessionsScreen)
{
    CIfDialog* screen = ShowSessions();
    dynamic_cast<CIfListBox*>(screen->GetControl(Wizard::IdSessionList))->SetCurSel(1);
    // The join is started by a direct call with the index selected above, instead of pressing the
    // screen's button.
    ASSERT_EQ(Wizard::JoinSession(1), 1);
    // Checked before drawing, so a box that did not open is told apart from one that merely looks
    // different.
    ASSERT_NE(Wizard::m_pDialog->GetControl(Wizard::IdConnectingButton), nullptr);
    Expect("ui-network-connecting");
}

TEST_F(UiNetwork, TheHostsAndAClientsSetUpPages)
{
    ShowSetUp(true);
    Expect("ui-network-host");
    // The client's page needs a wizard without the host's state, so the first steps of TearDown
    // are done here by hand. CDPNetBase and the fake peer stay as they are, and ShowSetUp expects
    // Init to return 1 a second time.
    CloseCurrentScreenWindow();
    Wizard::UnregisterHandlers();
    Wizard::Reset();
    ShowSetUp(false);
    Expect("ui-network-client");
}

} // namespace
