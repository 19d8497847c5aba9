// The game set-up record of an agreed network set-up and the start of the game: positions on the level's start
// points, races drawn from the shared seed, computer players' scripts, the host's shuffle and start messages, the
// start latch and the countdown.
#include "app/state/CGame.h"
#include "app/state/CGameSetupInfo.h"
#include "core/GameRandom.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/services/NetSession.h"
#include "netgame/CNetworkWizard.h"
#include "netgame/WizardMessages.h"
#include "tests/netgame/StartFixture.h"
#include "tests/support/TraceLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <set>
#include <string>
#include <vector>

namespace wizardstarttest
{

using namespace startfixture;
using wizardmsg::SlotHuman;

std::vector<std::string> LinesWith(testsupport::TraceLogCapture& trace, const std::string& text)
{
    std::vector<std::string> found;
    for (const std::string& line : trace.Lines())
        if (line.find(text) != std::string::npos)
            found.push_back(line);
    return found;
}

uint32_t Kind(const CGameSetupInfo& setup, int32_t p)
{
    return CGameSetupInfo::Kind(setup.slots[p]);
}

class WizardStart : public StartFixture
{
};

// Slots lie on the level's present start points in order; a slot beyond them gets no position, and a local player
// there gets no game at all.
TEST_F(WizardStart, SlotsTakeThePresentStartPointsInOrder)
{
    SelectLevel("Sparse", 1, 0b100101);
    SelectLevel("Pair", 2, 0b11);
    MountAll();
    Start(true);
    const struct
    {
        uint32_t level;
        int32_t localSlot;
        int32_t result;
        std::array<int32_t, 3> positions;
    } cases[] = {
        {1, 0, 1, {0, 2, 5}},
        {2, 0, 1, {0, 1, -1}},
        {2, 2, 0, {-1, -1, -1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level * 10 + static_cast<uint32_t>(c.localSlot));
        CNetworkWizard::SLevelRecord level;
        level.guid = TestGuid(c.level);
        CNetworkWizard::m_aLevels = {level};
        CNetworkWizard::m_aSlots = {};
        const std::array<PlayerId, 3> order = c.localSlot == 0 ? std::array<PlayerId, 3>{IdMe, IdHost, IdOther}
                                                               : std::array<PlayerId, 3>{IdHost, IdOther, IdMe};
        for (int32_t b = 0; b < 3; ++b)
            Seat(b, order[static_cast<size_t>(b)]);
        CGameSetupInfo setup;
        ASSERT_EQ(CNetworkWizard::PrepareGameInfo(setup), c.result);
        if (c.result == 0)
            continue;
        EXPECT_EQ(setup.mission, TestGuid(c.level));
        std::set<int32_t> taken;
        for (int32_t b = 0; b < 3; ++b)
        {
            const int32_t p = c.positions[static_cast<size_t>(b)];
            if (p < 0)
                continue;
            taken.insert(p);
            EXPECT_EQ(Kind(setup, p), static_cast<uint32_t>(b)) << p;
            EXPECT_EQ(CDPNetBase::GetPlayerNumber(order[static_cast<size_t>(b)]), p);
        }
        EXPECT_NE(setup.slots[c.positions[0]] & CGameSetupInfo::LocalHuman, 0u);
        for (int32_t p = 0; p < CGameSetupInfo::Slots; ++p)
        {
            EXPECT_TRUE(taken.count(p) != 0 || Kind(setup, p) == 17u) << p;
        }
    }
}

// Races: a fixed race from the start point when players do not choose, a drawn one for "random" and for "any but",
// never a draw with one playable race or in a role-playing game.
TEST_F(WizardStart, RacesComeFromTheChoiceOrTheStartPoint)
{
    SelectLevel("Pair", 1, 0b11, 0x42);
    UseGameType(1);
    MountAll();
    Start(true);
    partest::LoadText(ThreeRaces);
    Seat(0, IdMe);
    Seat(1, IdHost);
    testsupport::TraceLogCapture trace;
    std::set<int32_t> drawn;
    for (uint32_t seed = 1; seed <= 40; ++seed)
    {
        Slot(0).nRace = 5;
        Slot(1).nRace = 3;
        CrtSeedRandom(seed);
        CGameSetupInfo setup;
        ASSERT_EQ(CNetworkWizard::PrepareGameInfo(setup), 1);
        // Any but the second playable race: the first or the third, and the choice records it.
        EXPECT_TRUE(Slot(0).nRace == 1 || Slot(0).nRace == 3) << Slot(0).nRace;
        EXPECT_EQ(CGameSetupInfo::Race(setup.slots[0]), Slot(0).nRace == 1 ? 1 : 4);
        drawn.insert(Slot(0).nRace);
        EXPECT_EQ(Slot(1).nRace, 3);
        EXPECT_EQ(CGameSetupInfo::Race(setup.slots[1]), 4);
    }
    EXPECT_EQ(drawn, (std::set<int32_t>{1, 3}));
    EXPECT_EQ(LinesWith(trace, "__rand__ -> ").size(), 40u);

    // Without the choice the start points' races hold; role-playing games and a single playable race draw nothing.
    CScriptInstance::Destroy(CNetworkWizard::m_pGameTypeScript);
    CNetworkWizard::m_pGameTypeScript = nullptr;
    Slot(0).nRace = 0;
    CGameSetupInfo fixed;
    ASSERT_EQ(CNetworkWizard::PrepareGameInfo(fixed), 1);
    EXPECT_EQ(CGameSetupInfo::Race(fixed.slots[0]), 2);
    EXPECT_EQ(CGameSetupInfo::Race(fixed.slots[1]), 4);
    EXPECT_EQ(Slot(0).nRace, 0);

    CNetworkWizard::m_bRPG = 1;
    CGameSetupInfo rpg;
    ASSERT_EQ(CNetworkWizard::PrepareGameInfo(rpg), 1);
    EXPECT_EQ(CGameSetupInfo::Race(rpg.slots[0]), 1);
    CNetworkWizard::m_bRPG = 0;
    CParamDatabase::Instance().Empty();
    partest::LoadText("category race 1 type 10\nrecord \"A\" size 2 @0 \"A\" 1\n");
    CNetworkWizard::m_pGameTypeScript = CScriptInstance::Create(CNetworkWizard::m_pGameTypeModule, nullptr);
    CGameSetupInfo single;
    ASSERT_EQ(CNetworkWizard::PrepareGameInfo(single), 1);
    EXPECT_EQ(CGameSetupInfo::Race(single.slots[0]), 1);
    // The capture starts again after each read.
    EXPECT_TRUE(LinesWith(trace, "__rand__ -> ").empty());
}

// Two computer players of one script share its module and get an instance each; the log names every position.
TEST_F(WizardStart, ComputerPlayersShareTheirModuleAndTheLogNamesEveryPosition)
{
    SelectLevel("Three", 1, 0b1011);
    AddEntry("Scripts\\AIPlayers\\Idle.kco", TestGuid(60), 0,
             ModuleBytes("datasize 8\ncode\ns0: mov eax, 30\n    ret 4\nstate 0 s0\n"));
    MountAll();
    Start(true);
    CNetworkWizard::m_aAIScripts = {TestGuid(60)};
    Seat(0, IdMe);
    SeatComputer(1, 3);
    SeatComputer(2, 3);
    testsupport::TraceLogCapture trace;
    CGameSetupInfo setup;
    ASSERT_EQ(CNetworkWizard::PrepareGameInfo(setup), 1);
    ASSERT_NE(setup.slotScripts[1], nullptr);
    ASSERT_NE(setup.slotScripts[3], nullptr);
    EXPECT_NE(setup.slotScripts[1], setup.slotScripts[3]);
    EXPECT_EQ(setup.slotScripts[1]->GetModule(), setup.slotScripts[3]->GetModule());
    EXPECT_EQ(Kind(setup, 1), 16u);
    EXPECT_EQ(Kind(setup, 2), 17u);
    EXPECT_EQ(Kind(setup, 3), 16u);
    EXPECT_EQ(LinesWith(trace, "SetPlayer("),
              (std::vector<std::string>{"SetPlayer(0,  0, 0, Me)", "SetPlayer(1,  1, 1, AI)",
                                        "SetPlayer(2,  playerNone, CRaceInfo::eRaceNeutral)", "SetPlayer(3,  1, 2, AI)",
                                        "SetPlayer(4,  playerNone, CRaceInfo::eRaceNeutral)",
                                        "SetPlayer(5,  playerNone, CRaceInfo::eRaceNeutral)",
                                        "SetPlayer(6,  playerNone, CRaceInfo::eRaceNeutral)",
                                        "SetPlayer(7,  playerNone, CRaceInfo::eRaceNeutral)"}));
    for (CScriptInstance* script : setup.slotScripts)
        CScriptInstance::Destroy(script);
}

// The same slots and seed give the same records (local flags aside), the same write-backs and the same lines on a
// host and on a client.
TEST_F(WizardStart, PeersWithTheSameSlotsAndSeedSetUpTheSameGame)
{
    SelectLevel("Pair", 1, 0b111);
    UseGameType(1);
    MountAll();
    partest::LoadText(ThreeRaces);
    struct SRun
    {
        std::array<uint32_t, 16> words = {};
        std::array<int32_t, 3> races = {};
        std::vector<std::string> lines;
    };
    const auto run = [this](bool hosting)
    {
        Start(hosting);
        CNetworkWizard::m_aSlots = {};
        Seat(0, IdHost);
        Seat(1, IdMe);
        Seat(2, IdOther, 6);
        testsupport::TraceLogCapture trace;
        CrtSeedRandom(777);
        CGameSetupInfo setup;
        EXPECT_EQ(CNetworkWizard::PrepareGameInfo(setup), 1);
        SRun result;
        for (int32_t p = 0; p < 16; ++p)
            result.words[static_cast<size_t>(p)] = setup.slots[p] & ~CGameSetupInfo::LocalHuman;
        for (int32_t b = 0; b < 3; ++b)
            result.races[static_cast<size_t>(b)] = Slot(b).nRace;
        for (const std::string& line : trace.Lines())
            if (line.find("SetPlayer(") != std::string::npos || line.find("__rand__") != std::string::npos)
                result.lines.push_back(line);
        return result;
    };
    const SRun host = run(true);
    CDPNetBase::CloseSession();
    ASSERT_EQ(CDPNetBase::Init(), 1);
    const SRun client = run(false);
    EXPECT_EQ(host.words, client.words);
    EXPECT_EQ(host.races, client.races);
    EXPECT_EQ(host.lines, client.lines);
    EXPECT_EQ(std::count_if(host.lines.begin(), host.lines.end(),
                            [](const std::string& line) { return line.find("__rand__") != std::string::npos; }),
              3);
}

// The shuffle moves only the slots on start points, each at most once unless its partner is still unmoved, and a
// single start point draws nothing (no partner would ever come).
TEST_F(WizardStart, TheShuffleKeepsSlotsBeyondTheStartPointsAndEndsWithOneStartPoint)
{
    for (uint32_t seed = 1; seed <= 50; ++seed)
    {
        for (int32_t b = 0; b < CNetworkWizard::MaxSlots; ++b)
            Slot(b).nPlayer = 100 + b;
        CrtSeedRandom(seed);
        CNetworkWizard::ShuffleStartPositions(4);
        std::set<int32_t> first;
        for (int32_t b = 0; b < 4; ++b)
            first.insert(Slot(b).nPlayer);
        EXPECT_EQ(first, (std::set<int32_t>{100, 101, 102, 103}));
        for (int32_t b = 4; b < CNetworkWizard::MaxSlots; ++b)
            EXPECT_EQ(Slot(b).nPlayer, 100 + b);
    }
    for (const int32_t count : {0, 1})
    {
        CrtSeedRandom(9);
        CNetworkWizard::ShuffleStartPositions(count);
        const int32_t next = CrtRandom();
        CrtSeedRandom(9);
        EXPECT_EQ(next, CrtRandom()) << count;
    }
}

// The first request only latches; the page's timer starts. The host's start: the dump lines in order, the start
// message to each seated client and to nobody else, the seed shared, and the game running.
TEST_F(WizardStart, TheHostStartsFromTheLatchAndTellsEverySeatedClient)
{
    SelectLevel("Pair", 1, 0b111);
    MountAll();
    Start(true);
    Seat(0, IdMe);
    Seat(1, IdHost);
    CNetworkWizard::m_aSlots[2].nType = wizardmsg::SlotClosed;
    ASSERT_EQ(CNetworkWizard::StartNetworkGame(), 1);
    EXPECT_EQ(CNetworkWizard::m_bStartPending, 1);
    EXPECT_TRUE(Sent(wizardmsg::StartGame).empty());
    EXPECT_EQ(CDPNetBase::GetSessionFlags() & CNetSession::SESSION_GAME_RUNNING, 0u);

    testsupport::TraceLogCapture trace;
    ASSERT_EQ(CNetworkWizard::StartNetworkGame(), 1);
    const auto starts = Sent(wizardmsg::StartGame);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].first, IdHost);
    const auto start = wizardmsg::ReadStartGame(starts[0].second.data(), starts[0].second.size());
    ASSERT_TRUE(start);
    EXPECT_EQ(start->seed, CNetworkWizard::m_dwGameSeed);
    EXPECT_EQ(start->kinds[1], static_cast<uint32_t>(SlotHuman));
    EXPECT_EQ(start->values[1], IdHost);
    EXPECT_EQ(start->kinds[2], 1u);
    std::vector<std::string> order;
    for (const std::string& line : trace.Lines())
        for (const char* head : {"Dump1 : ", "nStPointsCnt = ", "Dump2 : ", "Dump3 : ", "__srand__("})
            if (line.rfind(head, 0) == 0)
                order.push_back(line);
    EXPECT_EQ(order,
              (std::vector<std::string>{"Dump1 : [3][3][1][0][0][0][0][0]", "nStPointsCnt = 3, GetStartPointsCnt() = 3",
                                        "Dump2 : [3][3][1][0][0][0][0][0]", "Dump3 : [3][3][1][0][0][0][0][0]",
                                        "__srand__(" + std::to_string(CNetworkWizard::m_dwGameSeed) + ")"}));
    EXPECT_NE(CDPNetBase::GetSessionFlags() & CNetSession::SESSION_GAME_RUNNING, 0u);
    EXPECT_EQ(CGame::GetPlayer(0)->m_name, CWStr(u"Me"));
    EXPECT_EQ(CNetworkWizard::m_pGameTypeScript, nullptr);
}

// A role-playing start sends each client its start data before the start message; a level the host cannot read
// sends nothing and closes nothing.
TEST_F(WizardStart, RolePlayingDataGoesFirstAndAnUnreadableLevelStartsNothing)
{
    SelectLevel("Pair", 1, 0b111);
    MountAll();
    Start(true);
    Seat(0, IdMe);
    Seat(1, IdHost);
    Seat(2, IdOther);
    CNetworkWizard::m_bRPG = 1;
    CNetworkWizard::m_aLevels[0].aVariants[0] = TestGuid(1);
    CNetworkWizard::m_aLevels[0].adwHaveMask[0] = 0xFF;
    CNetworkWizard::m_bStartPending = 1;
    CNetworkWizard::StartNetworkGame();
    std::vector<std::pair<PlayerId, uint32_t>> order;
    for (const auto& send : fake->Sends())
        if (send.data.size() >= 4 && send.data[0] == wizardmsg::PacketType)
            order.emplace_back(send.to, send.data[2]);
    EXPECT_EQ(order, (std::vector<std::pair<PlayerId, uint32_t>>{{IdHost, wizardmsg::RPGStartData},
                                                                 {IdHost, wizardmsg::StartGame},
                                                                 {IdOther, wizardmsg::RPGStartData},
                                                                 {IdOther, wizardmsg::StartGame}}));
    EXPECT_EQ(CNetworkWizard::m_aSharedLevelScripts, std::vector<CGuid>{TestGuid(1)});
    EXPECT_EQ(CNetworkWizard::m_aStartRandoms.size(), 100u);

    CNetworkWizard::m_bRPG = 0;
    CNetworkWizard::m_aLevels[0].guid = TestGuid(77);
    CNetworkWizard::m_bStartPending = 1;
    const size_t before = SendCount();
    EXPECT_EQ(CNetworkWizard::StartNetworkGame(), 0);
    EXPECT_EQ(SendCount(), before);
    EXPECT_TRUE(CDPNetBase::IsActive());
}

// Loading a save: each human's position in the save comes from his save list; one whose list lacks the save keeps -1.
TEST_F(WizardStart, LoadingASaveGivesEachHumanHisPositionInIt)
{
    SelectLevel("Pair", 1, 0b111);
    MountAll();
    Start(true);
    Seat(0, IdMe);
    Seat(1, IdHost);
    Seat(2, IdOther);
    CNetworkWizard::m_guidLoadSave = TestGuid(300);
    CNetworkWizard::m_aSaveLists[static_cast<size_t>(Player(IdHost))] = {{TestGuid(301), 5}, {TestGuid(300), 2}};
    CNetworkWizard::m_aSaveLists[static_cast<size_t>(Player(IdOther))] = {{TestGuid(301), 1}};
    CNetworkWizard::m_bStartPending = 1;
    // No such save here: the start fails after the messages went out.
    EXPECT_EQ(CNetworkWizard::StartNetworkGame(), 0);
    const auto starts = Sent(wizardmsg::StartGame);
    ASSERT_EQ(starts.size(), 2u);
    const auto start = wizardmsg::ReadStartGame(starts[0].second.data(), starts[0].second.size());
    ASSERT_TRUE(start);
    EXPECT_EQ(start->save, TestGuid(300));
    EXPECT_EQ(start->savePositions[0], -1);
    EXPECT_EQ(start->savePositions[1], 2);
    EXPECT_EQ(start->savePositions[2], -1);
    EXPECT_TRUE(fake->Closed());
}

// The countdown: one message a step up to six, then the start requested (latched) and the task done.
TEST_F(WizardStart, TheCountdownSendsSixCountsAndThenRequestsTheStart)
{
    Start(true);
    ASSERT_EQ(CNetworkWizard::CreateStartTask(), 1);
    EXPECT_EQ(CNetworkWizard::CreateStartTask(), 0);
    CNetStartTask& task = *CNetworkWizard::m_pStartTask;
    std::vector<uint32_t> counts;
    for (int32_t step = 0; step < 6; ++step)
    {
        task.m_qwLastStep = 0;
        task.m_qwInterval = 0;
        EXPECT_EQ(task.Step(), 1);
    }
    for (const auto& [to, bytes] : Sent(wizardmsg::Countdown))
    {
        EXPECT_EQ(to, 0u);
        counts.push_back(*wizardmsg::ReadCountdown(bytes.data(), bytes.size()));
    }
    EXPECT_EQ(counts, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(task.m_qwInterval, 100000u);
    EXPECT_EQ(CNetworkWizard::m_bStartPending, 0);
    task.m_qwLastStep = 0;
    EXPECT_EQ(task.Step(), 0);
    EXPECT_EQ(CNetworkWizard::m_dwFlags & CNetworkWizard::FlagStarting, 0u);
    EXPECT_EQ(CNetworkWizard::m_bStartPending, 1);
}

// Two hellos that arrive together seat their players in two slots: the host seats the first before the second is
// read, not only when its own copy of the slot message returns.
TEST_F(WizardStart, TwoQuickHellosTakeTwoSlots)
{
    Start(true);
    ASSERT_EQ(CNetworkWizard::RegisterHandlers(), 15);
    std::deque<std::vector<uint8_t>> buffers;
    const std::vector<uint8_t> hello = wizardmsg::WriteClientHello(wizardmsg::DeflateGuidList({}));
    testsupport::Arrive(*fake, buffers, IdHost, hello);
    testsupport::Arrive(*fake, buffers, IdOther, hello);
    CDPNetBase::ReceivePackets();
    EXPECT_EQ(Slot(0).nType, SlotHuman);
    EXPECT_EQ(Slot(0).nPlayer, Player(IdHost));
    EXPECT_EQ(Slot(1).nType, SlotHuman);
    EXPECT_EQ(Slot(1).nPlayer, Player(IdOther));
    std::set<uint8_t> seats;
    for (const auto& [to, bytes] : Sent(wizardmsg::SlotState))
        seats.insert(bytes[4]);
    EXPECT_EQ(seats, (std::set<uint8_t>{0, 1}));
}

} // namespace wizardstarttest
