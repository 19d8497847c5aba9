// Who has which file: the scripts table with its requests, the level variants, the files sent to players that lack
// them, the host's welcome of a joining client and the ready boxes made anew.
#include "core/CObjectArchive.h"
#include "tests/netsetup/WizardFixture.h"

#include <gtest/gtest.h>

namespace
{

using namespace wizardtest;

// The tests fill the wizard's file and level tables by hand, call one method and compare the
// tables and the decoded messages. A file record holds a mask of the players who have the file and
// the one player it is fetched from. Mask bits and sources are player numbers, while messages are
// addressed by session id, so the helpers translate between the two.
class WizardFiles : public WizardFixture
{
protected:
    // The file requests sent since the mark: to whom and for which file.
    std::vector<std::pair<uint32_t, CGuid>> Requests() const
    {
        std::vector<std::pair<uint32_t, CGuid>> requests;
        for (const auto& send : Sent(wizardmsg::FileRequest))
        {
            // A request that cannot be read fails the test but still adds an entry with an empty
            // id, so the number of entries matches the number of sends.
            const std::optional<CGuid> file = wizardmsg::ReadFileRequest(send.data.data(), send.data.size());
            EXPECT_TRUE(file.has_value());
            requests.emplace_back(send.to, file.value_or(CGuid()));
        }
        return requests;
    }
    // Takes places in Ids and sets the bits of the matching player numbers. Each index must belong
    // to a player of the current session, because the looked-up number is used as the shift.
    static uint32_t Bits(std::initializer_list<size_t> players)
    {
        uint32_t mask = 0;
        for (const size_t index : players)
            mask |= 1u << Player(index);
        return mask;
    }
    // Undoes the compression and reads the id list. A damaged list shows up as a test failure here
    // instead of passing for a short one.
    static std::vector<CGuid> BodyGuids(const std::vector<uint8_t>& body)
    {
        const std::vector<uint8_t> inflated = wizardmsg::InflateBody(body.data(), body.size());
        wizardmsg::CListReader reader(inflated.data(), inflated.size());
        std::vector<CGuid> list = reader.ReadGuids();
        EXPECT_FALSE(reader.Failed());
        return list;
    }
};

TEST_F(WizardFiles, AKnownFileOnlyGainsTheBitAndAnUnknownOneIsAskedForWhenWanted)
{
    Session(0, 3);
    CNetworkWizard::m_aFiles = {{Guid(1), Bits({0}), Player(0)}};
    // The last argument is the request flag. It makes no difference for a file already in the
    // table: Anna's bit is added and nothing is asked for.
    EXPECT_EQ(CNetworkWizard::AddPlayerFile(Guid(1), Player(1), 1), 1);
    EXPECT_EQ(CNetworkWizard::m_aFiles[0].dwHaveMask, Bits({0, 1}));
    EXPECT_TRUE(Requests().empty());

    CNetworkWizard::AddPlayerFile(Guid(2), Player(2), 0);
    EXPECT_EQ(CNetworkWizard::m_aFiles.size(), 1u) << "nothing without the request flag";
    CNetworkWizard::AddPlayerFile(Guid(2), Player(2), 1);
    ASSERT_EQ(CNetworkWizard::m_aFiles.size(), 2u);
    // Only Bert's bit is set. The host does not count as having the file while its request is
    // still under way.
    EXPECT_EQ(CNetworkWizard::m_aFiles[1].dwHaveMask, Bits({2}));
    EXPECT_EQ(CNetworkWizard::m_aFiles[1].nSource, Player(2));
    EXPECT_EQ(Requests(), (std::vector<std::pair<uint32_t, CGuid>>{{Ids[2], Guid(2)}}));
    // The request also registers an expected file for Bert's id.
    EXPECT_EQ(netfile::GetExpectedFileCount(Ids[2]), 1) << "the answer will be taken";
    // A player number outside the session changes nothing.
    CNetworkWizard::AddPlayerFile(Guid(3), 8, 1);
    CNetworkWizard::AddPlayerFile(Guid(3), -1, 1);
    EXPECT_EQ(CNetworkWizard::m_aFiles.size(), 2u);
}

TEST_F(WizardFiles, ALeavingSourceIsReplacedByTheLowestRemainingPlayerAndLostFilesAreForgotten)
{
    Session(0, 4);
    const int32_t anna = Player(1);
    // Two lost files stand next to each other, so a loop that steps on after removing a record
    // would miss the second.
    CNetworkWizard::m_aFiles = {
        {Guid(1), Bits({1}), anna},         // only the leaver had it
        {Guid(2), Bits({1}), anna},         // moves into the first one's place and goes too
        {Guid(3), Bits({1, 2, 3}), anna},   // asked again from Bert
        {Guid(4), Bits({1, 3, 2}), anna},   // asked again from Bert
        {Guid(5), Bits({1, 3}), Player(3)}, // its source stays
        {Guid(6), Bits({0, 1}), anna},      // this computer has it: nobody is asked
    };
    MarkSends();
    // For the third file the mask of players 1, 2 and 3 shrinks to 2 and 3. The lowest, Bert,
    // becomes the source and is sent the request.
    EXPECT_EQ(CNetworkWizard::RemovePlayerFiles(anna), 1);
    ASSERT_EQ(CNetworkWizard::m_aFiles.size(), 4u);
    // The surviving records keep their order.
    EXPECT_EQ(CNetworkWizard::m_aFiles[0].guid, Guid(3));
    EXPECT_EQ(CNetworkWizard::m_aFiles[1].guid, Guid(4));
    EXPECT_EQ(CNetworkWizard::m_aFiles[2].guid, Guid(5));
    EXPECT_EQ(CNetworkWizard::m_aFiles[3].guid, Guid(6));
    for (const CNetworkWizard::SFileRecord& record : CNetworkWizard::m_aFiles)
        EXPECT_EQ(record.dwHaveMask & (1u << anna), 0u);
    EXPECT_EQ(CNetworkWizard::m_aFiles[0].nSource, Player(2));
    EXPECT_EQ(CNetworkWizard::m_aFiles[1].nSource, Player(2));
    // Anna was only a holder of this file, not its source, so losing her bit changes nothing else.
    EXPECT_EQ(CNetworkWizard::m_aFiles[2].nSource, Player(3));
    // The host is the lowest holder left. It becomes the source itself and needs no request.
    EXPECT_EQ(CNetworkWizard::m_aFiles[3].nSource, Player(0));
    EXPECT_EQ(Requests(), (std::vector<std::pair<uint32_t, CGuid>>{{Ids[2], Guid(3)}, {Ids[2], Guid(4)}}));
}

TEST_F(WizardFiles, AClientReportsItsScriptsToTheHostEvenWhenItHasNone)
{
    const std::string idle = "datasize 8\ncode\ns0: mov eax, 1\n    ret 4\nstate 0 s0\n";
    // The round without scripts has to come first, since files added in the other round stay in
    // the file system.
    for (const bool withScripts : {false, true})
    {
        SCOPED_TRACE(withScripts);
        if (withScripts)
        {
            AddScript("Scripts\\Units\\Walker.kco", idle, Guid(1));
            AddScript("Scripts\\Units\\Archer.kco", idle, Guid(2));
        }
        // The new session also moves the send mark, so each round finds its own hello only.
        CDPNetBase::CloseSession();
        ASSERT_EQ(CDPNetBase::Init(), 1);
        Session(1, 2);
        // A leftover record that must be gone afterwards: the table is built afresh, not added to.
        CNetworkWizard::m_aFiles = {{Guid(9), 1, 0}};
        EXPECT_EQ(CNetworkWizard::BuildScriptsList(), 1);
        const auto hellos = Sent(wizardmsg::ClientHello);
        // An empty list is still sent, so the host gets exactly one hello in both rounds.
        ASSERT_EQ(hellos.size(), 1u);
        EXPECT_EQ(hellos[0].to, Ids[0]);
        const std::optional<std::vector<uint8_t>> body =
            wizardmsg::ReadClientHello(hellos[0].data.data(), hellos[0].data.size());
        ASSERT_TRUE(body.has_value());
        const std::vector<CGuid> listed = BodyGuids(*body);
        EXPECT_EQ(listed.size(), withScripts ? 2u : 0u);
        ASSERT_EQ(CNetworkWizard::m_aFiles.size(), listed.size());
        for (size_t i = 0; i < listed.size(); ++i)
        {
            // The client's own table holds the ids in the order they were sent, each with the
            // client as sole holder and source.
            EXPECT_EQ(CNetworkWizard::m_aFiles[i].guid, listed[i]);
            EXPECT_EQ(CNetworkWizard::m_aFiles[i].dwHaveMask, Bits({1}));
            EXPECT_EQ(CNetworkWizard::m_aFiles[i].nSource, Player(1));
        }
    }
    // The host keeps its list and sends nothing.
    CDPNetBase::CloseSession();
    ASSERT_EQ(CDPNetBase::Init(), 1);
    Session(0, 2);
    EXPECT_EQ(CNetworkWizard::BuildScriptsList(), 1);
    EXPECT_TRUE(Sent(wizardmsg::ClientHello).empty());
    EXPECT_EQ(CNetworkWizard::m_aFiles.size(), 2u);
}

TEST_F(WizardFiles, AReportAnswersWhetherThePlayerLacksAVariantTheOthersHave)
{
    Session(0, 2);
    const int32_t anna = Player(1);
    CNetworkWizard::SLevelRecord level;
    // Only variant 2 is filled. The other places keep their empty ids.
    level.aVariants[2] = Guid(7);
    // The result is 1 when the reporting player lacks a variant that another player has. In the
    // last case Anna's bit was set, but her report names only Guid(8), so her bit is cleared and
    // the host's bit alone makes the result 1.
    const struct
    {
        const char* name;
        uint32_t haveBefore;
        std::vector<CGuid> report;
        int32_t result;
        uint32_t haveAfter;
    } cases[] = {
        {"only the reporter lacks it", Bits({0}), {}, 1, Bits({0})},
        {"nobody else had it either", 0, {}, 0, 0},
        {"the reporter has it", Bits({0}), {Guid(7)}, 0, Bits({0, 1})},
        {"the reporter lost it", Bits({0, 1}), {Guid(8)}, 1, Bits({0})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The call changes the masks, so every case starts from a fresh copy of the level.
        level.adwHaveMask = {};
        level.adwHaveMask[2] = c.haveBefore;
        CNetworkWizard::m_aLevels = {level};
        EXPECT_EQ(CNetworkWizard::SetPlayerLevelVariants(c.report, anna), c.result);
        EXPECT_EQ(CNetworkWizard::m_aLevels[0].adwHaveMask[2], c.haveAfter);
        // 0xFF asks about all eight player numbers, of which two are present. The answer is 1 only
        // when both have their bit, as in the third case.
        EXPECT_EQ(CNetworkWizard::AllPlayersHaveVariant(CNetworkWizard::m_aLevels[0], 2, 0xFF),
                  c.haveAfter == Bits({0, 1}) ? 1 : 0);
    }
    // A player outside the mask, or not present, does not count.
    EXPECT_EQ(CNetworkWizard::AllPlayersHaveVariant(CNetworkWizard::m_aLevels[0], 2, Bits({0})), 1);
    // Nobody is present under number 6, so no player is left who could lack the variant.
    EXPECT_EQ(CNetworkWizard::AllPlayersHaveVariant(CNetworkWizard::m_aLevels[0], 2, 1u << 6), 1);
}

TEST_F(WizardFiles, AClientSendsEveryVariantItHas)
{
    Session(1, 2);
    CNetworkWizard::SLevelRecord first;
    // Two of the five places are filled. The empty ones must not turn up in the report.
    first.aVariants = {Guid(1), CGuid(), Guid(2), CGuid(), CGuid()};
    CNetworkWizard::SLevelRecord second;
    second.aVariants[4] = Guid(3);
    CNetworkWizard::m_aLevels = {first, second};
    EXPECT_EQ(CNetworkWizard::SendLevelVariants(), 1);
    const auto reports = Sent(wizardmsg::LevelVariants);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].to, Ids[0]);
    const auto message =
        wizardmsg::ReadBodyMessage(wizardmsg::LevelVariants, reports[0].data.data(), reports[0].data.size());
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->dpnid, Ids[1]);
    // The ids run level by level and, within a level, in variant order.
    EXPECT_EQ(BodyGuids(message->body), (std::vector<CGuid>{Guid(1), Guid(2), Guid(3)}));
}

TEST_F(WizardFiles, TheHostSendsEachFileToThePresentPlayersThatLackIt)
{
    const std::string idle = "datasize 8\ncode\ns0: mov eax, 1\n    ret 4\nstate 0 s0\n";
    AddScript("Scripts\\Units\\Walker.kco", idle, Guid(1));
    Session(0, 3);
    // The first file is missing at Anna only. The second is missing at the host, which therefore
    // has nothing to send to the others.
    CNetworkWizard::m_aFiles = {{Guid(1), Bits({0, 2}), Player(0)}, {Guid(5), Bits({1}), Player(1)}};
    EXPECT_EQ(CNetworkWizard::SendMissingFiles(), 1);
    EXPECT_EQ(FilesSent(), (std::vector<std::pair<int32_t, std::string>>{{Player(1), "Scripts\\Units\\Walker.kco"}}));
    // Anna's bit is set as part of the sending, without waiting for an answer from her, so a
    // second call would not send the file again.
    EXPECT_EQ(CNetworkWizard::m_aFiles[0].dwHaveMask, Bits({0, 1, 2}));
    EXPECT_EQ(CNetworkWizard::m_aFiles[1].dwHaveMask, Bits({1})) << "a file this computer lacks cannot go out";
}

TEST_F(WizardFiles, TheWelcomeCarriesTheSetUpAndInRolePlayingSessionsTheLevelsAndTheOtherHeroes)
{
    Session(0, 3);
    CNetworkWizard::m_guidGameType = Guid(0x31);
    CNetworkWizard::m_guidLevel = Guid(0x32);
    CNetworkWizard::m_aSlots[0].nType = 3;
    CNetworkWizard::m_aSlots[0].nPlayer = Player(0);
    CNetworkWizard::m_aSlots[0].nRace = 2;
    CNetworkWizard::m_aSlots[1].nType = 2;
    // For type 2 nPlayer is not a session player. The number goes out unchanged, as the check for
    // 4 below shows, whereas type 3 goes out as a session id.
    CNetworkWizard::m_aSlots[1].nPlayer = 4;
    CNetworkWizard::m_aSlots[1].nRace = 5;
    CNetworkWizard::m_aSlots[2].nType = 3;
    CNetworkWizard::m_aSlots[2].nPlayer = Player(1);
    CNetworkWizard::m_aSlots[3].nType = 1;
    CNetworkWizard::m_dwReadyMask = 1u << 2;
    // Set to 1 so that the checks can tell it from dynamicConnect, which stays 0.
    CNetworkWizard::m_bRandomPositions = 1;

    EXPECT_EQ(CNetworkWizard::SendWelcome(Player(2)), 1);
    const auto setups = Sent(wizardmsg::SessionSetup);
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_EQ(setups[0].to, Ids[2]);
    const auto setup = wizardmsg::ReadSessionSetup(setups[0].data.data(), setups[0].data.size());
    ASSERT_TRUE(setup.has_value());
    EXPECT_EQ(setup->gameType, Guid(0x31));
    EXPECT_EQ(setup->level, Guid(0x32));
    EXPECT_EQ(setup->options, (std::array<uint8_t, 3>{0, 0, 0})) << "no game-type script";
    EXPECT_EQ(setup->kinds[0], 3);
    EXPECT_EQ(setup->values[0], Ids[0]);
    EXPECT_EQ(setup->races[0], 2);
    EXPECT_EQ(setup->kinds[1], 2);
    EXPECT_EQ(setup->values[1], 4u);
    EXPECT_EQ(setup->races[1], 5);
    EXPECT_EQ(setup->values[2], Ids[1]);
    EXPECT_EQ(setup->kinds[3], 1);
    // A slot of type 1 has no player, and 0xFFFFFFFF stands in the place of the id.
    EXPECT_EQ(setup->values[3], 0xFFFFFFFFu);
    EXPECT_EQ(setup->randomPositions, 1);
    EXPECT_EQ(setup->dynamicConnect, 0);
    EXPECT_EQ(setup->readyMask, 1u << 2);
    // Levels and heroes belong to role-playing sessions only, so up to here the set-up is the
    // whole welcome.
    EXPECT_TRUE(Sent(wizardmsg::LevelList).empty());
    EXPECT_TRUE(Sent(wizardmsg::RPGCharacter).empty());

    CNetworkWizard::m_bRPG = 1;
    CNetworkWizard::m_aHeroes[static_cast<size_t>(Player(1))].m_typeId = 21;
    CNetworkWizard::m_aHeroes[static_cast<size_t>(Player(1))].m_sName = CWStr(u"Anna's hero");
    CNetworkWizard::m_aHeroes[static_cast<size_t>(Player(1))].Pack();
    MarkSends();
    EXPECT_EQ(CNetworkWizard::SendWelcome(Player(2)), 1);
    EXPECT_EQ(Sent(wizardmsg::SessionSetup).size(), 1u);
    const auto levels = Sent(wizardmsg::LevelList);
    ASSERT_EQ(levels.size(), 1u);
    const auto levelList =
        wizardmsg::ReadBodyMessage(wizardmsg::LevelList, levels[0].data.data(), levels[0].data.size());
    ASSERT_TRUE(levelList.has_value());
    EXPECT_EQ(levelList->dpnid, Ids[0]);
    const auto heroes = Sent(wizardmsg::RPGCharacter);
    // The host's hero goes out although this test never filled it in.
    ASSERT_EQ(heroes.size(), 2u) << "the host's and Anna's, not the joiner's own";
    std::vector<uint32_t> whose;
    for (const auto& send : heroes)
    {
        EXPECT_EQ(send.to, Ids[2]);
        const auto hero = wizardmsg::ReadBodyMessage(wizardmsg::RPGCharacter, send.data.data(), send.data.size());
        ASSERT_TRUE(hero.has_value());
        whose.push_back(hero->dpnid);
        std::vector<uint8_t> inflated = wizardmsg::InflateBody(hero->body.data(), hero->body.size());
        // The extra byte keeps the block from having zero length when the body is empty.
        auto* block = new uint8_t[inflated.size() + 1];
        std::copy(inflated.begin(), inflated.end(), block);
        int32_t size = static_cast<int32_t>(inflated.size());
        CRPGCharacterData read;
        {
            // The stream works on the caller's block and size through their addresses. The inner
            // scope ends it before the block is deleted.
            CMemoryStream stream(&block, &size, CStream::ModeRead, size);
            read.Read(stream);
        }
        delete[] block;
        const CRPGCharacterData& sent =
            CNetworkWizard::m_aHeroes[static_cast<size_t>(CDPNetBase::FindSlot(hero->dpnid))];
        EXPECT_EQ(read.m_sName, sent.m_sName);
    }
    // The heroes go out in player order, with the joining player skipped.
    EXPECT_EQ(whose, (std::vector<uint32_t>{Ids[0], Ids[1]}));

    // A failed set-up send ends the welcome there.
    peer->sendResult = platform::net::DPNERR_GENERIC;
    MarkSends();
    EXPECT_EQ(CNetworkWizard::SendWelcome(Player(2)), 0);
    EXPECT_TRUE(Sent(wizardmsg::LevelList).empty());
}

TEST_F(WizardFiles, ReadyBoxesAreMadeAnewWithTheirStateAndPlace)
{
    Session(0, 2);
    OpenPage(true);
    auto* before = dynamic_cast<CIfButton*>(dialog->GetControl(CNetworkWizard::IdSlotReady + 3));
    ASSERT_NE(before, nullptr);
    before->SetCheck(1);
    // A copy, not a reference, so it can still be compared after the box has been replaced. The
    // pointer before must not be used after that call.
    const SIfRect rect = before->GetRect();
    EXPECT_EQ(CNetworkWizard::ReplaceReadyBoxes(), 1);
    // The new box answers to the same id, so it is looked up again.
    auto* after = dynamic_cast<CIfButton*>(dialog->GetControl(CNetworkWizard::IdSlotReady + 3));
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after->GetCheck(), 0);
    EXPECT_EQ(after->GetRect(), rect);
    // The slot record has to follow to the new box, otherwise the wizard would go on using the old
    // one.
    EXPECT_EQ(CNetworkWizard::m_aSlots[3].pReadyCheck.Get(), after);
    // A neighbouring box that was not ticked stays that way, so each row carries over its own
    // state.
    EXPECT_EQ(dynamic_cast<CIfButton*>(dialog->GetControl(CNetworkWizard::IdSlotReady + 4))->GetCheck(), 0);
}

} // namespace
