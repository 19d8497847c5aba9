// The wizard's answers to the session's events during the set-up: players created and destroyed, chat lines, a new
// host and received files.
#include "app/state/GameFlowValues.h"
#include "core/INTERFACE3/MarkupTags.h"
#include "tests/netsetup/WizardFixture.h"
#include "tests/support/ui/InterfaceStyleSets.h"

#include <gtest/gtest.h>

namespace
{

using namespace wizardtest;

// Each test calls the wizard's static event handlers directly on the fixture's fake session, then
// reads the result from the wizard's static tables, the chat list or the recorded sends. The
// tables are filled by hand, so a test covers one handler without the messages that would normally
// come before it. Slots, ready bits and players are numbered separately: a ready bit belongs to a
// slot, a file bit to a player.
class WizardEvents : public WizardFixture
{
protected:
    // The game state is a global that the new-host test changes. It is put back before the base
    // class takes the session down, so no later test starts in another state.
    void TearDown() override
    {
        g_nGameState = GameStateStartUp;
        WizardFixture::TearDown();
    }
    // Writes the slot record only and announces nothing. The index is a place in Ids and is turned
    // into a player number here, so Session must have run first. Type 3 is the kind whose nPlayer
    // names a session player.
    void Seat(int32_t slot, size_t index)
    {
        CNetworkWizard::m_aSlots[static_cast<size_t>(slot)].nType = 3;
        CNetworkWizard::m_aSlots[static_cast<size_t>(slot)].nPlayer = Player(index);
    }
    // Needs an open page, because it goes through dialog. The result is null when the control is
    // missing or not a list box.
    CIfListBox* ChatList() const
    {
        return dynamic_cast<CIfListBox*>(dialog->GetControl(CNetworkWizard::IdMessageList));
    }
};

TEST_F(WizardEvents, ALongChatLineWrapsIntoSeveralListLinesAndTheLastShows)
{
    CIfFont* font = testsupport::AddBoxFont(10);
    ASSERT_NE(font, nullptr);
    // The list's look writes with a box font of lines 10 high.
    testsupport::StyleSetBuilder listLook;
    // The font just added is taken to be the last one, hence size minus one. The look has to be
    // installed before OpenPage creates the list.
    listLook.State(0, static_cast<int32_t>(InterfaceStyleData().fonts.size()) - 1);
    listLook.Install(6);
    Session(1, 2);
    // Its lines take a pixel each without a font of their own: a list 4 high shows four.
    m_chatHeight = 4;
    // The height set above is read while the list is being created, so setting it after this call
    // would have no effect.
    OpenPage(false);
    CIfListBox* list = ChatList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(CNetworkWizard::OnChatReceived(Player(0), CWStr(u"short")), 1);
    std::u16string words;
    // Forty words of six characters, 240 in all. After wordz the letters start again at worda, so
    // the words are not unique.
    for (int32_t i = 0; i < 40; ++i)
        words += u"word" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u" ";
    CNetworkWizard::OnChatReceived(Player(0), CWStr(words.c_str()));
    const std::vector<std::u16string> lines = Lines(list);
    // One line for the short message and at least three for the long one.
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines[0], u"Host : short");
    std::u16string joined;
    for (size_t i = 1; i < lines.size(); ++i)
        joined += lines[i];
    EXPECT_NE(joined.find(u"worda"), std::u16string::npos);
    EXPECT_NE(joined.find(lines.back()), std::u16string::npos);
    // Top index plus visible lines must reach the count: with 10 lines and 4 visible, the top has
    // to be 6 or more.
    EXPECT_GE(list->GetTopIndex() + list->CountVisibleLines(nullptr), list->GetCount()) << "the last line shows";
    EXPECT_GT(list->GetTopIndex(), 0);

    // Without a page nothing is kept.
    CNetworkWizard::m_pDialog = nullptr;
    // Only the wizard's pointer was cleared. The page still exists through the fixture's own
    // reference, so the 0 comes from the missing pointer alone.
    EXPECT_EQ(CNetworkWizard::AddChatLine(CWStr(u"lost")), 0);
}

TEST_F(WizardEvents, ARemoteNameAndTextShowTheirCharactersInTheChat)
{
    using namespace platform::net;
    // Session is not used here because the host needs a name that looks like a colour tag. This
    // computer is the second player, a client.
    peer->SetPlayers(Ids[1], Ids[0], {{Ids[0], u"<0xFFFF0000>x", DPNPLAYER_HOST}, {Ids[1], u"Anna", DPNPLAYER_LOCAL}});
    CDPNetBase::SetSessionFlags(CNetSession::SESSION_CONNECTED);
    Create(Ids[0]);
    Create(Ids[1]);
    // The two creations are only queued until this call. Player(0) below can be looked up only
    // once they have been handled.
    CDPNetBase::ReceivePackets();
    OpenPage(false);
    CNetworkWizard::OnChatReceived(Player(0), CWStr(u"<sound x> hi"));
    const std::vector<std::u16string> lines = Lines(ChatList());
    ASSERT_EQ(lines.size(), 1u);
    CWStr shown(lines[0].c_str());
    // Stripping removes live markup. The tag characters of the name and of the text survive it
    // only if the line holds them as plain characters.
    StripMarkup(shown);
    EXPECT_EQ(Text(shown), u"<0xFFFF0000>x : <sound x> hi");
}

TEST_F(WizardEvents, TheHostSeatsItselfInTheFirstEmptySlotWithRaceZero)
{
    Session(0, 2);
    // Slots 0 and 1 are occupied by other types, so the first empty one is slot 2.
    CNetworkWizard::m_aSlots[0].nType = 1;
    CNetworkWizard::m_aSlots[1].nType = 2;
    CNetworkWizard::m_aSlots[1].nPlayer = 3;
    MarkSends();
    EXPECT_EQ(CNetworkWizard::OnPlayerJoined(Player(1)), 1);
    EXPECT_TRUE(Sent(wizardmsg::SlotState).empty()) << "a client is seated when his hello arrives";
    CNetworkWizard::OnPlayerJoined(Player(0));
    const auto seats = Sent(wizardmsg::SlotState);
    ASSERT_EQ(seats.size(), 1u);
    // In DirectPlay the target 0 is the group of all players, so the seat is announced to
    // everybody.
    EXPECT_EQ(seats[0].to, 0u);
    // Slot 2, race 0, kind 3. The value is the host's session id, not its player number, which is
    // what the slot record holds.
    EXPECT_EQ(seats[0].data, SlotState(2, 0, 3, Ids[0]));
}

TEST_F(WizardEvents, AClientReportsItsReadyBoxWheneverAPlayerIsCreated)
{
    Session(1, 3);
    OpenPage(false);
    auto* box = dynamic_cast<CIfButton*>(dialog->GetControl(CNetworkWizard::IdReadyBox));
    ASSERT_NE(box, nullptr);
    // Ticked before the mark, so that the report has a 1 to carry and anything sent by the ticking
    // itself is left out.
    box->SetCheck(1);
    MarkSends();
    CNetworkWizard::OnPlayerJoined(Player(2));
    const auto reports = Sent(wizardmsg::ClientReady);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].to, Ids[0]);
    // The report names the reporting client, not the player who was just created.
    EXPECT_EQ(reports[0].data, wizardmsg::WriteClientReady({Ids[1], 1}));
}

TEST_F(WizardEvents, AClientLeavingLosesHisReadyBitEverywhereAndOnTheHostHisHeroSavesSlotAndFiles)
{
    // The same departure is played once on the host and once on Bert's computer, a client.
    for (const size_t local : {size_t{0}, size_t{2}})
    {
        SCOPED_TRACE(local);
        // The second round must not see the first one's tables or players, so the wizard is reset
        // and the session closed and started again before new players are created.
        CNetworkWizard::Reset();
        CDPNetBase::CloseSession();
        ASSERT_EQ(CDPNetBase::Init(), 1);
        Session(local, 4);
        const int32_t anna = Player(1);
        Seat(0, 0);
        Seat(3, 1);
        Seat(4, 2);
        // These bits are slot numbers: Anna sits in slot 3 and Bert in slot 4. The mask 0x18 must
        // become 0x10 when she leaves.
        CNetworkWizard::m_dwReadyMask = (1u << 3) | (1u << 4);
        CNetworkWizard::m_aHeroes[static_cast<size_t>(anna)].m_typeId = 12;
        CNetworkWizard::m_aSaveLists[static_cast<size_t>(anna)].push_back({Guid(9), 1});
        // The first file is held by Anna alone, the second by Anna and Cleo, with Anna as the
        // source of both.
        CNetworkWizard::m_aFiles = {{Guid(1), 1u << anna, anna}, {Guid(2), (1u << anna) | (1u << Player(3)), anna}};
        MarkSends();
        EXPECT_EQ(CNetworkWizard::OnPlayerLeft(anna), 1);
        EXPECT_EQ(CNetworkWizard::m_dwReadyMask, 1u << 4);
        // On a client only the ready bit goes. The hero record stays, and no slot change is sent.
        if (local != 0)
        {
            EXPECT_TRUE(Sent(wizardmsg::SlotState).empty());
            EXPECT_EQ(CNetworkWizard::m_aHeroes[static_cast<size_t>(anna)].m_typeId, 12);
            continue;
        }
        EXPECT_EQ(CNetworkWizard::m_aHeroes[static_cast<size_t>(anna)].m_typeId, -1);
        EXPECT_TRUE(CNetworkWizard::m_aSaveLists[static_cast<size_t>(anna)].empty());
        const auto frees = Sent(wizardmsg::SlotState);
        ASSERT_EQ(frees.size(), 1u);
        EXPECT_EQ(frees[0].to, 0u);
        // The freed slot goes out as kind 0 with race 0 and the value 0xFFFFFFFF in place of a
        // player.
        EXPECT_EQ(frees[0].data, SlotState(3, 0, 0, 0xFFFFFFFFu));
        ASSERT_EQ(CNetworkWizard::m_aFiles.size(), 1u) << "a file nobody else has is forgotten";
        // Cleo is the only holder left of the second file, so she becomes its source.
        EXPECT_EQ(CNetworkWizard::m_aFiles[0].nSource, Player(3));
    }
}

TEST_F(WizardEvents, ANewHostDuringTheSetUpEndsTheWizardsSession)
{
    Session(1, 2);
    OpenPage(false);
    CNetworkWizard::SetState(CNetworkWizard::StateClientSetup);
    // Gives the wizard a live script and module, so that their release can be seen at the end.
    UseGameType(1, 1);

    // While a game runs the host migration takes over.
    CDPNetBase::SetSessionFlags(CNetSession::SESSION_GAME_RUNNING);
    EXPECT_EQ(CNetworkWizard::OnSessionTerminated(0, 0), 1);
    CDPNetBase::ClearSessionFlags(CNetSession::SESSION_GAME_RUNNING);
    // Outside the front end nothing is done, but the receive step ends.
    g_nGameState = GameStateSingle;
    EXPECT_EQ(CNetworkWizard::OnSessionTerminated(0, 0), 0);
    // These two checks cover both calls above: neither may have released the script or moved the
    // state.
    EXPECT_NE(CNetworkWizard::m_pGameTypeScript, nullptr);
    EXPECT_EQ(CNetworkWizard::GetState(), CNetworkWizard::StateClientSetup);

    g_nGameState = GameStateFrontEnd;
    // The result is 0 as in the call before. What differs is that the state goes back to the
    // choice of provider and everything the wizard held is let go.
    EXPECT_EQ(CNetworkWizard::OnSessionTerminated(0, 0), 0);
    EXPECT_EQ(CNetworkWizard::GetState(), CNetworkWizard::StateChooseProvider);
    EXPECT_EQ(CNetworkWizard::m_pDialog, nullptr);
    EXPECT_EQ(CNetworkWizard::m_pGameTypeScript, nullptr);
    EXPECT_EQ(CNetworkWizard::m_pGameTypeModule, nullptr);
    EXPECT_EQ(CDPNetBase::GetPeer(), nullptr) << "the session is closed";
}

TEST_F(WizardEvents, AReceivedFileIsRecordedOnTheHostAndRefreshesAClient)
{
    Session(0, 3);
    CNetworkWizard::m_aFiles = {{Guid(1), 1u << Player(1), Player(1)}};
    // Puts the file where the host finds it by its id, as if the transfer had just stored it.
    AddScript("Scripts\\Units\\Got.kco", "datasize 8\ncode\ns0: mov eax, 1\n    ret 4\nstate 0 s0\n", Guid(1));
    EXPECT_EQ(CNetworkWizard::OnFileReceived(Player(1), Guid(1)), 1);
    // The host gains its own bit, then passes the file on to Bert, who lacked it, and marks him
    // too. Anna is the sender and already had hers.
    EXPECT_EQ(CNetworkWizard::m_aFiles[0].dwHaveMask, (1u << Player(0)) | (1u << Player(1)) | (1u << Player(2)));
    EXPECT_EQ(FilesSent(), (std::vector<std::pair<int32_t, std::string>>{{Player(2), "Scripts\\Units\\Got.kco"}}));

    // From here on this computer counts as a client, with the same players and files.
    CDPNetBase::SetSessionWord(CNetSession::SESSION_CONNECTED);
    EXPECT_EQ(CNetworkWizard::OnFileReceived(Player(0), Guid(1)), 1);
    EXPECT_NE(CNetworkWizard::m_dwFlags & CNetworkWizard::FlagTablesDirty, 0u) << "no page: refreshed later";
}

} // namespace
