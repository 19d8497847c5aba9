#include "core/CMemoryStream.h"
#include "core/CSWDFileSystem.h"
#include "core/CStream.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfComboBox.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfEdit.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/CIfTextControl.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/NetFileTransfer.h"
#include "core/Network2/services/NetSession.h"
#include "core/TService.h"
#include "core/Translation.h"
#include "netgame/CNetworkWizard.h"
#include "netgame/WizardMessages.h"
#include "objects/CRPGCharacterData.h"
#include "platform/net/PeerSessionTypes.h"
#include "sound/services/CSoundService.h"
#include "tests/support/FakePeerSession.h"
#include "tests/support/FakeSessionPackets.h"
#include "tests/support/TraceLogCapture.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace wizardhandlerstest
{

using namespace wizardmsg;
using platform::net::PlayerId;

// Three players: A and B, and this machine, Me. A hosts unless this machine does.
constexpr PlayerId IdA = 0x11;
constexpr PlayerId IdMe = 0x22;
constexpr PlayerId IdB = 0x33;

CGuid FileGuid(uint8_t n)
{
    uint8_t bytes[16] = {};
    bytes[0] = n;
    bytes[15] = 0xA5;
    return CGuid::FromBytes(bytes);
}

// The bytes of a character record as a peer sends them.
std::vector<uint8_t> HeroBody(const char16_t* name)
{
    CRPGCharacterData hero;
    hero.m_sName = name;
    hero.m_typeId = 5;
    uint8_t* block = nullptr;
    int32_t used = 0;
    {
        CMemoryStream stream(&block, &used, CStream::WriteCompressed);
        hero.Write(stream);
        stream.Close();
    }
    std::vector<uint8_t> bytes(block, block + used);
    delete[] block;
    return bytes;
}

class WizardHandlers : public testing::Test
{
protected:
    void SetUp() override
    {
        CSWDFileSystem::SetInstance(&m_files);
        auto peer = std::make_shared<testsupport::FakePeerSession>();
        fake = peer.get();
        CDPNetBase::SetPeerFactory([peer] { return peer; });
        ASSERT_EQ(CDPNetBase::Init(), 1);
        CNetworkWizard::Reset();
        s_sentFiles.clear();
        CNetworkWizard::SetFileSender(
            [](int32_t player, const char* name)
            {
                s_sentFiles.emplace_back(player, name);
                return 1;
            });
    }
    void TearDown() override
    {
        CNetworkWizard::UnregisterHandlers();
        CNetworkWizard::Reset();
        CNetworkWizard::SetFileSender(nullptr);
        CDPNetBase::CloseSession();
        CDPNetBase::ClearHooks();
        CDPNetBase::SetPeerFactory({});
        netfile::ForgetAllExpectedFiles();
        CSWDFileSystem::SetInstance(nullptr);
    }

    // The session with its three players, this machine hosting or A; the handlers registered.
    void Start(bool hosting)
    {
        testsupport::AnnounceThreePlayers(*fake, {IdA, u"Ann"}, {IdMe, u"Me"}, {IdB, u"Bob"}, hosting);
        slotA = CDPNetBase::FindSlot(IdA);
        slotMe = CDPNetBase::FindSlot(IdMe);
        slotB = CDPNetBase::FindSlot(IdB);
        ASSERT_GE(slotA, 0);
        ASSERT_GE(slotB, 0);
        ASSERT_EQ(CNetworkWizard::RegisterHandlers(), 15);
    }

    // A message arriving from a player and the receive step that hands it to its handler.
    void Receive(PlayerId from, const std::vector<uint8_t>& bytes)
    {
        testsupport::ArriveAndReceive(*fake, m_buffers, from, bytes);
    }

    // The set-up messages sent from the given one on: (to, bytes).
    std::vector<std::pair<PlayerId, std::vector<uint8_t>>> WizardSends(size_t from = 0) const
    {
        std::vector<std::pair<PlayerId, std::vector<uint8_t>>> out;
        const auto& sends = fake->Sends();
        for (size_t i = from; i < sends.size(); ++i)
            if (sends[i].data.size() >= 4 && sends[i].data[0] == PacketType && sends[i].data[1] == 0)
                out.emplace_back(sends[i].to, sends[i].data);
        return out;
    }

    static bool Dropped(testsupport::TraceLogCapture& trace)
    {
        const std::vector<std::string> lines = trace.Lines();
        return std::any_of(lines.begin(), lines.end(),
                           [](const std::string& line) { return line.find("dropped") != std::string::npos; });
    }

    // A human player in a slot.
    static void Seat(int32_t slot, int32_t player)
    {
        CNetworkWizard::m_aSlots[static_cast<size_t>(slot)].nType = SlotHuman;
        CNetworkWizard::m_aSlots[static_cast<size_t>(slot)].nPlayer = player;
    }

    testsupport::FakePeerSession* fake = nullptr;
    int32_t slotA = -1;
    int32_t slotMe = -1;
    int32_t slotB = -1;
    static inline std::vector<std::pair<int32_t, std::string>> s_sentFiles;

private:
    CSWDFileSystem m_files;
    std::deque<std::vector<uint8_t>> m_buffers;
};

// On a client, what only the host may say is applied from the host and dropped with a trace line from anyone else.
TEST_F(WizardHandlers, AClientAppliesOnlyWhatTheHostSends)
{
    Start(false);
    const struct
    {
        const char* name;
        std::vector<uint8_t> message;
        std::function<bool()> applied;
    } cases[] = {
        {"slot", WriteSlotState({4, 1, SlotHuman, IdB}),
         [&]
         {
             return CNetworkWizard::m_aSlots[4].nType == SlotHuman && CNetworkWizard::m_aSlots[4].nPlayer == slotB;
         }},
        {"settings", WriteSettings({}), nullptr},
        {"start", WriteStartGame({1234, {}, {}, {}, {}, {}}),
         []
         {
             return CNetworkWizard::m_dwGameSeed == 1234;
         }},
        {"set-up",
         []
         {
             SSessionSetup s;
             s.readyMask = 5;
             return WriteSessionSetup(s);
         }(),
         []
         {
             return CNetworkWizard::m_dwReadyMask == 5;
         }},
        {"ready", WriteClientReady({IdB, 1}),
         [&]
         {
             return CNetworkWizard::m_dwReadyMask == 1u << 6;
         }},
        {"countdown", WriteCountdown(1),
         []
         {
             return (CNetworkWizard::m_dwFlags & CNetworkWizard::FlagStarting) != 0;
         }},
        {"hero", WriteBodyMessage(RPGCharacter, {IdB, HeroBody(u"Hilda")}),
         [&]
         {
             return CNetworkWizard::m_aHeroes[static_cast<size_t>(slotB)].m_sName == CWStr(u"Hilda");
         }},
        {"level list", WriteBodyMessage(LevelList, {IdA, DeflateGuidList({})}), nullptr},
        {"start data", WriteBodyMessage(RPGStartData, {IdA, DeflateGuidAndValueLists({FileGuid(1)}, {9})}),
         []
         {
             return CNetworkWizard::m_aStartRandoms == std::vector<uint32_t>{9};
         }},
        {"save choice", WriteSaveChoice({IdA, FileGuid(7), u"Siege"}),
         []
         {
             return CNetworkWizard::m_guidLoadSave == FileGuid(7);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (PlayerId from : {IdB, IdA})
        {
            CNetworkWizard::Reset();
            Seat(6, slotB);
            testsupport::TraceLogCapture trace;
            const size_t sent = fake->Sends().size();
            Receive(from, c.message);
            EXPECT_EQ(Dropped(trace), from == IdB);
            if (c.applied)
            {
                EXPECT_EQ(c.applied(), from == IdA);
            }
            // A client relays nothing.
            EXPECT_TRUE(WizardSends(sent).empty());
        }
    }
}

// The host relays a client's request only when it speaks for its sender: a seat in an empty slot or the race of its
// own slot. The host's slot table changes only when the relayed copy comes back.
TEST_F(WizardHandlers, TheHostRelaysOnlyRequestsThatSpeakForTheirSender)
{
    Start(true);
    const struct
    {
        const char* name;
        std::vector<uint8_t> message;
        bool relayed;
    } cases[] = {
        {"a seat in an empty slot", WriteSlotState({5, 0, SlotHuman, IdA}), true},
        {"the race of the own slot", WriteSlotState({0, 2, SlotHuman, IdA}), true},
        {"a seat for another player", WriteSlotState({5, 0, SlotHuman, IdB}), false},
        {"another player's slot", WriteSlotState({2, 0, SlotHuman, IdA}), false},
        {"a computer player's slot", WriteSlotState({1, 0, SlotHuman, IdA}), false},
        {"a computer player", WriteSlotState({5, 0, SlotComputer, 3}), false},
        {"closing a slot", WriteSlotState({5, 0, SlotClosed, IdA}), false},
        {"a slot past the eighth", WriteSlotState({8, 0, SlotHuman, IdA}), false},
        {"the own ready state", WriteClientReady({IdA, 1}), true},
        {"another player's ready state", WriteClientReady({IdB, 1}), false},
        {"the own hero", WriteBodyMessage(RPGCharacter, {IdA, HeroBody(u"Ann")}), true},
        {"another player's hero", WriteBodyMessage(RPGCharacter, {IdB, HeroBody(u"Bob")}), false},
        {"a short slot message",
         []
         {
             auto m = WriteSlotState({5, 0, SlotHuman, IdA});
             m.pop_back();
             return m;
         }(),
         false},
        // What only the host says is neither applied nor relayed when a client says it.
        {"a start", WriteStartGame({}), false},
        {"a countdown", WriteCountdown(1), false},
        {"settings", WriteSettings({}), false},
        {"a session set-up", WriteSessionSetup({}), false},
        {"a save choice", WriteSaveChoice({IdA, FileGuid(1), u"s"}), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CNetworkWizard::Reset();
        Seat(0, slotA);
        CNetworkWizard::m_aSlots[1].nType = SlotComputer;
        CNetworkWizard::m_aSlots[1].nPlayer = 3;
        Seat(2, slotB);
        const auto before = CNetworkWizard::m_aSlots;
        testsupport::TraceLogCapture trace;
        const size_t sent = fake->Sends().size();
        Receive(IdA, c.message);
        const auto sends = WizardSends(sent);
        if (c.relayed)
        {
            ASSERT_EQ(sends.size(), 1u);
            EXPECT_EQ(sends[0].first, 0u);
            EXPECT_EQ(sends[0].second, c.message);
        }
        else
        {
            EXPECT_TRUE(sends.empty());
            EXPECT_TRUE(Dropped(trace));
        }
        for (size_t i = 0; i < before.size(); ++i)
        {
            EXPECT_EQ(CNetworkWizard::m_aSlots[i].nType, before[i].nType);
            EXPECT_EQ(CNetworkWizard::m_aSlots[i].nPlayer, before[i].nPlayer);
            EXPECT_EQ(CNetworkWizard::m_aSlots[i].nRace, before[i].nRace);
        }
        EXPECT_EQ(CNetworkWizard::m_dwReadyMask, 0u);
        EXPECT_EQ(CNetworkWizard::m_dwFlags, 0u);
        EXPECT_FALSE(CNetworkWizard::m_guidLoadSave.IsSet());
    }
}

// The copy the host sends to all comes back to the host from itself: applied there once, never relayed again.
TEST_F(WizardHandlers, TheHostAppliesItsOwnCopyOnce)
{
    Start(true);
    const std::vector<uint8_t> request = WriteSlotState({5, 1, SlotHuman, IdA});
    Receive(IdA, request);
    EXPECT_EQ(CNetworkWizard::m_aSlots[5].nType, SlotEmpty);
    const size_t sent = fake->Sends().size();
    Receive(IdMe, request);
    EXPECT_EQ(CNetworkWizard::m_aSlots[5].nType, SlotHuman);
    EXPECT_EQ(CNetworkWizard::m_aSlots[5].nPlayer, slotA);
    EXPECT_EQ(CNetworkWizard::m_aSlots[5].nRace, 1);
    EXPECT_TRUE(WizardSends(sent).empty());

    // The host's ready copy sets the bit of the player's slot.
    Receive(IdMe, WriteClientReady({IdA, 1}));
    EXPECT_EQ(CNetworkWizard::m_dwReadyMask, 1u << 5);
    Receive(IdMe, WriteClientReady({IdA, 0}));
    EXPECT_EQ(CNetworkWizard::m_dwReadyMask, 0u);
}

// A joiner's hello: the welcome goes to the joiner, and a seat in the first empty slot to all; with every slot taken
// the joiner is welcomed without a seat. The scripts it reports enter the file table under its number.
TEST_F(WizardHandlers, AJoinerIsWelcomedAndSeatedInTheFirstEmptySlot)
{
    Start(true);
    for (bool full : {false, true})
    {
        SCOPED_TRACE(full);
        CNetworkWizard::Reset();
        for (CNetworkWizard::SSlot& slot : CNetworkWizard::m_aSlots)
            slot.nType = full ? SlotClosed : SlotEmpty;
        Seat(0, slotMe);
        if (!full)
            CNetworkWizard::m_aSlots[1].nType = SlotClosed;
        const size_t sent = fake->Sends().size();
        Receive(IdB, WriteClientHello(DeflateGuidList({FileGuid(3), CGuid(), FileGuid(4)})));
        const auto sends = WizardSends(sent);
        ASSERT_GE(sends.size(), 1u);
        EXPECT_EQ(sends[0].first, IdB);
        EXPECT_EQ(sends[0].second[2], SessionSetup);
        std::vector<SSlotState> seats;
        for (const auto& [to, bytes] : sends)
            if (const auto seat = ReadSlotState(bytes.data(), bytes.size()))
            {
                EXPECT_EQ(to, 0u);
                seats.push_back(*seat);
            }
        if (full)
            EXPECT_TRUE(seats.empty());
        else
        {
            ASSERT_EQ(seats.size(), 1u);
            EXPECT_EQ(seats[0].slot, 2);
            EXPECT_EQ(seats[0].race, 0);
            EXPECT_EQ(seats[0].kind, static_cast<uint32_t>(SlotHuman));
            EXPECT_EQ(seats[0].value, IdB);
        }
        // Only the files before the first all-zero id are recorded.
        ASSERT_EQ(CNetworkWizard::m_aFiles.size(), 1u);
        EXPECT_EQ(CNetworkWizard::m_aFiles[0].guid, FileGuid(3));
        EXPECT_NE(CNetworkWizard::m_aFiles[0].dwHaveMask & (1u << slotB), 0u);
    }

    // A client does not answer hellos.
    CNetworkWizard::Reset();
    CDPNetBase::ClearSessionFlags(CNetSession::SESSION_HOSTING);
    const size_t sent = fake->Sends().size();
    Receive(IdB, WriteClientHello(DeflateGuidList({})));
    EXPECT_TRUE(WizardSends(sent).empty());
}

// A player id the session does not know gives a slot of its kind without a player, and is not entered.
TEST_F(WizardHandlers, AnUnknownPlayerIdSeatsNobody)
{
    Start(false);
    constexpr uint32_t Stranger = 0x999;
    SStartGame start;
    start.kinds[0] = SlotHuman;
    start.values[0] = Stranger;
    start.kinds[1] = SlotHuman;
    start.values[1] = IdB;
    start.kinds[2] = SlotComputer;
    start.values[2] = 4;
    start.savePositions[0] = 2;
    SSessionSetup setup;
    for (size_t i = 0; i < 3; ++i)
    {
        setup.kinds[i] = static_cast<uint8_t>(start.kinds[i]);
        setup.values[i] = start.values[i];
    }
    for (const std::vector<uint8_t>& message : {WriteStartGame(start), WriteSessionSetup(setup)})
    {
        CNetworkWizard::Reset();
        Receive(IdA, message);
        EXPECT_EQ(CNetworkWizard::m_aSlots[0].nType, SlotHuman);
        EXPECT_EQ(CNetworkWizard::m_aSlots[0].nPlayer, -1);
        EXPECT_EQ(CNetworkWizard::m_aSlots[1].nPlayer, slotB);
        EXPECT_EQ(CNetworkWizard::m_aSlots[2].nType, SlotComputer);
        EXPECT_EQ(CNetworkWizard::m_aSlots[2].nPlayer, 4);
        EXPECT_EQ(CDPNetBase::FindSlot(Stranger), -1);
    }
    EXPECT_EQ(CNetworkWizard::m_aSlots[0].nSavePos, -1); // the set-up message carries no save positions

    // The ready state of a stranger touches no slot, not even one whose player is unknown.
    Receive(IdA, WriteClientReady({Stranger, 1}));
    EXPECT_EQ(CNetworkWizard::m_dwReadyMask, 0u);
}

// A file request is answered with a file this machine has in its table, the selected game type, or the selected
// level (with its terrain when its description can be read); anything else, the null id included, gets nothing.
TEST_F(WizardHandlers, FileRequestsAreAnsweredWithTheFilesTheyName)
{
    Start(true);
    // Files known by id only: the level's description cannot be read.
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    const char* names[] = {"Broken.mis", "Rules.kco", "Units.kco"};
    for (uint8_t n = 1; n <= 3; ++n)
    {
        files.RegisterProgramFile(names[n - 1], "file", "{00000000-0000-0000-0000-000000000001}", 0);
        files.SetGuid(names[n - 1], FileGuid(n));
    }
    CNetworkWizard::m_guidLevel = FileGuid(1);
    CNetworkWizard::m_guidGameType = FileGuid(2);
    CNetworkWizard::m_aFiles = {{FileGuid(3), 1u << slotMe, slotMe}, {FileGuid(4), 1u << slotA, slotA}};

    const struct
    {
        CGuid file;
        std::vector<std::string> sent;
    } cases[] = {
        {FileGuid(1), {"broken.mis"}},
        {FileGuid(2), {"rules.kco"}},
        {FileGuid(3), {"units.kco"}},
        {FileGuid(4), {}},
        {FileGuid(9), {}},
        {CGuid(), {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file.ToText().data());
        s_sentFiles.clear();
        Receive(IdB, WriteFileRequest(c.file));
        std::vector<std::string> sent;
        for (const auto& [player, name] : s_sentFiles)
        {
            EXPECT_EQ(player, slotB);
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
            sent.push_back(lower);
        }
        EXPECT_EQ(sent, c.sent);
    }

    // With nothing selected, a request for the null id still gets nothing.
    CNetworkWizard::m_guidLevel = CGuid();
    CNetworkWizard::m_guidGameType = CGuid();
    s_sentFiles.clear();
    Receive(IdB, WriteFileRequest(CGuid()));
    EXPECT_TRUE(s_sentFiles.empty());
}

// A client whose selected level is missing asks the host for it, and lets the answer in; from anyone else the list
// is ignored.
TEST_F(WizardHandlers, AClientAsksTheHostForAMissingLevel)
{
    Start(false);
    // The host's level list: one level, selected.
    CNetworkWizard::m_aLevels.resize(1);
    CNetworkWizard::m_aLevels[0].guid = FileGuid(8);
    CNetworkWizard::m_nLevel = 0;
    uint8_t* block = nullptr;
    int32_t used = 0;
    {
        CMemoryStream stream(&block, &used, CStream::ModeWrite);
        CNetworkWizard::WriteLevelList(stream);
        stream.Close();
    }
    const std::vector<uint8_t> body(block, block + used);
    delete[] block;
    CNetworkWizard::m_aLevels.clear();
    CNetworkWizard::m_nLevel = -1;
    const std::vector<uint8_t> list = WriteBodyMessage(LevelList, {IdA, DeflateBytes(body)});
    size_t sent = fake->Sends().size();
    Receive(IdB, list);
    EXPECT_TRUE(WizardSends(sent).empty());
    EXPECT_EQ(netfile::GetExpectedFileCount(IdA), 0);

    sent = fake->Sends().size();
    Receive(IdA, list);
    const auto sends = WizardSends(sent);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].first, IdA);
    EXPECT_EQ(ReadFileRequest(sends[0].second.data(), sends[0].second.size()), FileGuid(8));
    EXPECT_EQ(netfile::GetExpectedFileCount(IdA), 1);
}

// A save list replaces its sender's list, never another player's.
TEST_F(WizardHandlers, ASaveListReplacesOnlyItsSendersList)
{
    Start(true);
    const std::vector<uint8_t> body = DeflateSaveList({{FileGuid(5), 2}});
    Receive(IdA, WriteBodyMessage(SaveList, {IdA, body}));
    ASSERT_EQ(CNetworkWizard::m_aSaveLists[static_cast<size_t>(slotA)].size(), 1u);
    EXPECT_EQ(CNetworkWizard::m_aSaveLists[static_cast<size_t>(slotA)][0].id, FileGuid(5));
    EXPECT_EQ(CNetworkWizard::m_aSaveLists[static_cast<size_t>(slotA)][0].nPosition, 2);
    Receive(IdA, WriteBodyMessage(SaveList, {IdB, body}));
    EXPECT_TRUE(CNetworkWizard::m_aSaveLists[static_cast<size_t>(slotB)].empty());
}

// The fifteen keys are registered in ascending order up to the first refusal and removed again.
TEST_F(WizardHandlers, HandlersAreRegisteredInOrderUpToTheFirstRefusal)
{
    Start(false);
    EXPECT_EQ(CNetworkWizard::RegisterHandlers(), 0);
    CNetworkWizard::UnregisterHandlers();
    ASSERT_EQ(CDPNetBase::RegisterPacketHandler(TypeWord(SessionSetup), [](int32_t, const uint8_t*, uint32_t) {}), 1);
    EXPECT_EQ(CNetworkWizard::RegisterHandlers(), 3);
    CNetworkWizard::UnregisterHandlers();

    // Without handlers nothing is applied.
    Receive(IdA, WriteCountdown(1));
    EXPECT_EQ(CNetworkWizard::m_dwFlags & CNetworkWizard::FlagStarting, 0u);
}

TEST_F(WizardHandlers, TheSessionHooksAndTheStartTaskAreInstalled)
{
    Start(true);
    CNetworkWizard::InstallSessionHooks();
    EXPECT_EQ(CDPNetBase::m_dwStreamMode.load(), 0x6000u);
    EXPECT_NE(CDPNetBase::OnPlayerJoined.fn, nullptr);
    EXPECT_EQ(CDPNetBase::OnPlayerJoined.context, 1319u);
    EXPECT_EQ(CDPNetBase::OnPlayerLeft.context, 1319u);
    EXPECT_EQ(CDPNetBase::OnHostListEntry.context, 1235u);
    for (const void* hook : {reinterpret_cast<const void*>(CDPNetBase::OnHostChange.fn),
                             reinterpret_cast<const void*>(CDPNetBase::OnChatText.fn),
                             reinterpret_cast<const void*>(CDPNetBase::OnConnectResult.fn),
                             reinterpret_cast<const void*>(CDPNetBase::OnFileReceived.fn),
                             reinterpret_cast<const void*>(CDPNetBase::OnHostMigrated.fn)})
        EXPECT_NE(hook, nullptr);

    ASSERT_EQ(CNetworkWizard::CreateStartTask(), 1);
    EXPECT_NE(CNetworkWizard::m_dwFlags & CNetworkWizard::FlagStarting, 0u);
    EXPECT_NE(CDPNetBase::GetSessionFlags() & CNetSession::SESSION_STARTING, 0u);
    EXPECT_NE(CNetworkWizard::m_pStartTask->IsActive(), 0);
    // A second start while the first runs makes no second task.
    CNetStartTask* first = CNetworkWizard::m_pStartTask.Get();
    EXPECT_EQ(CNetworkWizard::CreateStartTask(), 0);
    EXPECT_EQ(CNetworkWizard::m_pStartTask.Get(), first);
    EXPECT_EQ(CDPNetBase::RemoveTask(first), 1);
}

// Records the interface sounds the countdown plays.
class CountdownSounds : public CSoundService
{
public:
    void* WaveGet(const char* name) override
    {
        names.emplace_back(name);
        return &wave;
    }
    void PlayInterfaceSound(void* played) override { played == &wave ? ++plays : ++strangers; }
    void WaveRelease(void* released) override { released == &wave ? ++releases : ++strangers; }

    int32_t wave = 0;
    std::vector<std::string> names;
    int32_t plays = 0;
    int32_t releases = 0;
    int32_t strangers = 0;
};

// The countdown on a client's page: "5" to "1", then the start text, one sound each; a peer that missed the first
// message shows and plays nothing.
TEST_F(WizardHandlers, TheCountdownShowsItsLinesAndPlaysItsSound)
{
    Start(false);
    testsupport::UiHarness ui;
    CountdownSounds sounds;
    TServiceInstall<CSoundService> install(&sounds);
    for (uint32_t first : {1u, 2u})
    {
        SCOPED_TRACE(first);
        CNetworkWizard::Reset();
        auto page = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
        ASSERT_EQ(page->CreateFromTemplate("DIALOGFF07", nullptr), 1);
        CNetworkWizard::m_pDialog = page;
        auto* list = dynamic_cast<CIfListBox*>(page->GetControl(CNetworkWizard::IdMessageList));
        ASSERT_NE(list, nullptr);
        sounds.names.clear();
        sounds.plays = 0;
        sounds.releases = 0;
        // A count from another player, or out of range, is no countdown.
        Receive(IdB, WriteCountdown(1));
        Receive(IdA, WriteCountdown(7));
        Receive(IdA, WriteCountdown(0));
        for (uint32_t count = first; count <= 6; ++count)
            Receive(IdA, WriteCountdown(count));
        std::vector<CWStr> lines;
        for (int32_t i = 0; i < list->GetCount(); ++i)
        {
            CWStr line;
            list->GetText(i, &line);
            lines.push_back(line);
        }
        if (first == 1)
        {
            EXPECT_EQ(lines, (std::vector<CWStr>{CWStr(u"5"), CWStr(u"4"), CWStr(u"3"), CWStr(u"2"), CWStr(u"1"),
                                                 CWStr(Translate("translateMultiplayerStartSession"))}));
            EXPECT_EQ(sounds.plays, 6);
            EXPECT_EQ(sounds.releases, 6);
            EXPECT_EQ(sounds.names, std::vector<std::string>(6, "Interface\\Countdown.wav"));
            EXPECT_NE(CNetworkWizard::m_dwFlags & CNetworkWizard::FlagStarting, 0u);
        }
        else
        {
            EXPECT_TRUE(lines.empty());
            EXPECT_EQ(sounds.plays, 0);
            EXPECT_EQ(CNetworkWizard::m_dwFlags & CNetworkWizard::FlagStarting, 0u);
        }
        EXPECT_EQ(sounds.strangers, 0);
        CNetworkWizard::m_pDialog = nullptr;
    }
}

// The save the host announces: its name reaches the message list as typed, tags and all.
TEST_F(WizardHandlers, AnAnnouncedSaveShowsItsNameAsTyped)
{
    Start(false);
    testsupport::UiHarness ui;
    auto page = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
    ASSERT_EQ(page->CreateFromTemplate("DIALOGFF07", nullptr), 1);
    CNetworkWizard::m_pDialog = page;
    Receive(IdA, WriteSaveChoice({IdA, FileGuid(6), u"<0xFFFF0000>x"}));
    EXPECT_EQ(CNetworkWizard::m_guidLoadSave, FileGuid(6));
    EXPECT_EQ(CNetworkWizard::m_bSaveMissing, 1);
    auto* list = dynamic_cast<CIfListBox*>(page->GetControl(CNetworkWizard::IdMessageList));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 2);
    CWStr line;
    list->GetText(1, &line);
    EXPECT_EQ(line, CWStr(u"   <<>0xFFFF0000>x"));
    CNetworkWizard::m_pDialog = nullptr;
}

// The set-up pages carry the controls the wizard reaches by id, each of the kind it expects.
TEST(WizardPages, TheSetUpPagesHaveTheirControls)
{
    testsupport::UiHarness ui;
    enum EKind
    {
        Combo,
        List,
        Edit,
        Button,
        Text
    };
    struct SRange
    {
        int32_t first;
        int32_t count;
        EKind kind;
    };
    const std::vector<SRange> shared = {
        {1342, 8, Combo}, {1048, 8, Button}, {1460, 8, Text}, {1363, 1, Button}, {1365, 1, Button},
        {1372, 1, List},  {1373, 1, Edit},   {1447, 1, Text}, {134, 1, Button},  {CNetworkWizard::IdBack, 1, Button}};
    const struct
    {
        const char* name;
        std::vector<SRange> own;
    } pages[] = {
        {"DIALOGFF06",
         {{1325, 8, Combo},
          {1297, 1, List},
          {1316, 1, Combo},
          {1118, 3, Combo},
          {CNetworkWizard::IdStartSession, 1, Button},
          {135, 1, Button}}},
        {"DIALOGFF07",
         {{1325, 8, Edit},
          {CNetworkWizard::IdReadyBox, 1, Button},
          {1390, 1, Button},
          {1297, 1, Text},
          {1316, 1, Text}}},
    };
    for (const auto& page : pages)
    {
        SCOPED_TRACE(page.name);
        auto dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
        ASSERT_EQ(dialog->CreateFromTemplate(page.name, nullptr), 1);
        std::vector<SRange> ranges = shared;
        ranges.insert(ranges.end(), page.own.begin(), page.own.end());
        for (const SRange& range : ranges)
        {
            for (int32_t id = range.first; id < range.first + range.count; ++id)
            {
                SCOPED_TRACE(id);
                CIfControl* control = dialog->GetControl(id);
                ASSERT_NE(control, nullptr);
                switch (range.kind)
                {
                    case Combo:
                        EXPECT_NE(dynamic_cast<CIfComboBox*>(control), nullptr);
                        break;
                    case List:
                        EXPECT_NE(dynamic_cast<CIfListBox*>(control), nullptr);
                        break;
                    case Edit:
                        EXPECT_NE(dynamic_cast<CIfEdit*>(control), nullptr);
                        break;
                    case Button:
                        EXPECT_NE(dynamic_cast<CIfButton*>(control), nullptr);
                        break;
                    case Text:
                        EXPECT_NE(dynamic_cast<CIfTextControl*>(control), nullptr);
                        break;
                }
            }
        }
        // The host page alone starts the session; a client's page alone has the ready box.
        EXPECT_EQ(dialog->GetControl(CNetworkWizard::IdStartSession) != nullptr,
                  std::string(page.name) == "DIALOGFF06");
        EXPECT_EQ(dialog->GetControl(CNetworkWizard::IdReadyBox) != nullptr, std::string(page.name) == "DIALOGFF07");
    }
}

} // namespace wizardhandlerstest
