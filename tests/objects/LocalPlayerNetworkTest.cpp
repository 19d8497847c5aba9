// The human player's commands in a network game: command packets with their selection deltas, the turns handed back
// to the controller, and the checks every peer makes on a peer's packet before anything changes.
#include "ai/CAIPlayer.h"
#include "app/state/ShellHooks.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/Network2/services/NetSession.h"
#include "core/TService.h"
#include "objects/CCommand.h"
#include "objects/CMoveable.h"
#include "objects/NetNumbers.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "players/LocalPlayerPackets.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/FakeScreenMessages.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace
{

using NetPacket = std::vector<uint8_t>;

// Type data for the placed units. Place looks up "Unit", which names "Anim" in its field 109, so
// the text defines both.
constexpr const char* kNetTypes = R"(
category type 5
record "Unit" size 135 @0 0x300111 @1 "M1" @23 100 @99 1 1 1 1 1 1 @109 "Anim"
record "Anim" size 1
)";

// The controller plays number 2. Number 4 is the other side and, through hostNumber below, also
// the host, so a packet from kNetFoe has the host's rights and one from kNetOwn only a client's.
constexpr int32_t kNetOwn = 2;
constexpr int32_t kNetFoe = 4;

// Keeps its own copy of the bytes of each sent packet and passes nothing on. A test hands the
// packet to Deliver itself, which lets it look at the state between the sending of a command and
// its turn.
class NetTestSession : public CNetSession
{
public:
    uint32_t GetSessionFlags() override { return flags; }
    bool IsPaused() override { return paused; }
    int32_t SendGameStreamData(const void* data, int32_t size) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        sent.emplace_back(bytes, bytes + size);
        return 1;
    }
    bool IsHost() override { return host; }
    int32_t GetHostPlayerNumber() override { return hostNumber; }

    // Connected by default, so commands go out as packets. The test for a game on one machine sets
    // this to 0 to have them queued directly.
    uint32_t flags = CNetSession::SESSION_CONNECTED;
    bool paused = false;
    bool host = false;
    int32_t hostNumber = kNetFoe;
    std::vector<NetPacket> sent;
};

// Answers whether the game is running from a plain flag and records the argument of each PauseGame
// call, where 0 means resume.
class NetPauseHooks : public CShellHooks
{
public:
    bool IsRunSignalled() override { return running; }
    void PauseGame(int32_t pause) override { pauses.push_back(pause); }
    bool running = true;
    std::vector<int32_t> pauses;
};

// Keeps the selection as a plain flag and ignores the second argument, so the tests depend on the
// controller's lists and not on what CMoveable does when it is selected.
class NetUnit : public CMoveable
{
public:
    void SetSelected(int32_t selected, int32_t) override { m_selected = selected; }
    int32_t IsSelected() override { return m_selected; }
    int32_t m_selected = 0;
};

// Puts two players into one world with the controller bound to player 2, and takes commands
// through a full circle: Place and Select prepare units, Send returns the packet a command
// produced, and Deliver feeds a packet to the receiving side.
class LocalPlayerNetwork : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        partest::LoadText(kNetTypes);
        SetNetTraceGameQuery(&IsNetGame);
        // Channel 2 gets the lines about what is sent and channel 3 those about what is received;
        // the tests read both back through m_capture.
        for (int32_t channel : {2, 3})
            SetNetTraceSwitch(channel, 1);
        // The table and the counter start afresh before any unit is placed, since units get their
        // net numbers from here on.
        InitNetNumTable(NetNumTableBuckets);
        ResetNetNumCounter();
        CW* world = AddWorld(0);
        world->m_rect = CInt4(0, 0, 256, 256);
        m_own = AddPlayer(kNetOwn, CGamePlayer::ControlComputer, 0);
        m_foe = AddPlayer(kNetFoe, CGamePlayer::ControlComputer, 0);
        m_controller.SetPlayer(m_own, kNetOwn);
        g_nGameState = GameStateNetwork;
        g_nGameRate = 30;
    }
    void TearDown() override
    {
        m_controller.SetPlayer(nullptr, -1);
        // The selections refer to the units, so they are emptied in every world before the units
        // are released below.
        for (int32_t w = 0; w < CLocalPlayer::Worlds; ++w)
            m_controller.ClearSelection(w);
        for (CMapObject* object : m_units)
        {
            // A unit leaves the number table before its reference is dropped. The test with the
            // dead target has already unregistered its enemy, so this call must also bear a second
            // time.
            object->UnregisterNet(0);
            object->Release();
        }
        ClearNetNumTable();
        for (int32_t channel : {2, 3})
            SetNetTraceSwitch(channel, 0);
        SetNetTraceGameQuery(nullptr);
        ResetNetTraceFiles();
        ObjectFixture::TearDown();
    }

    NetUnit* Place(CPlayer* player, int32_t x, int32_t y)
    {
        auto* unit = new NetUnit();
        EXPECT_EQ(unit->InitFromType(FindRecordByName("Unit")), 1);
        unit->SetPlayer(player);
        unit->CreatePos(x, y, 0, 0, 0, 1);
        // In a network game the unit must have its positive number by now, because packets name
        // units by net number and not by pointer.
        EXPECT_TRUE(IsNetGame() == 0 || unit->GetNetNum() > 0);
        m_units.push_back(unit);
        return unit;
    }
    // The units stand side by side: three of them get x 10, 11 and 12, all at y 10.
    std::vector<NetUnit*> PlaceOwn(int32_t count)
    {
        std::vector<NetUnit*> units;
        for (int32_t i = 0; i < count; ++i)
            units.push_back(Place(m_own, 10 + i, 10));
        return units;
    }
    // Replaces the whole selection of world 0. The order of the vector becomes the order of the
    // selection, which matters because a mere reordering is sent as a new list.
    void Select(const std::vector<NetUnit*>& units)
    {
        m_controller.ClearSelection(0);
        for (NetUnit* unit : units)
            m_controller.AddToSelection(unit);
    }
    // Gives a command and answers the packet it sent.
    NetPacket Send(uint16_t number, CGeneric* target = nullptr, CGeneric* unit = nullptr)
    {
        auto* command = new CCommand(number);
        command->SetTarget(target);
        // The count taken before the call tells a new packet from an old one. If SendCommand sends
        // nothing, the answer is an empty packet and not the previous command's.
        const size_t before = m_session.sent.size();
        m_controller.SendCommand(command, unit);
        command->Release();
        return m_session.sent.size() > before ? m_session.sent.back() : NetPacket();
    }
    // The sender is passed beside the packet, apart from the one written in its head. By default
    // the packet returns to the player who sent it, as its turn would.
    void Deliver(const NetPacket& packet, int32_t sender = kNetOwn)
    {
        m_controller.ReceivedNetworkPacket(packet.data(), static_cast<int32_t>(packet.size()), sender);
    }
    // Reads the unit numbers after the 40-byte head. All low halves come first and then all high
    // halves: with three units the low ones lie at 40, 42 and 44 and the high ones at 46, 48 and
    // 50. Low 2 with high 1 makes 65538.
    static std::vector<int32_t> Payload(const NetPacket& packet)
    {
        const int32_t count = netpacket::GetU16(packet.data() + 38);
        std::vector<int32_t> numbers;
        for (int32_t i = 0; i < count; ++i)
            numbers.push_back(netpacket::GetU16(packet.data() + 40 + 2 * i) +
                              65536 * netpacket::GetU16(packet.data() + 40 + 2 * (count + i)));
        return numbers;
    }
    static std::vector<int32_t> Numbers(const std::vector<NetUnit*>& units)
    {
        std::vector<int32_t> numbers;
        for (NetUnit* unit : units)
            numbers.push_back(unit->GetNetNum());
        return numbers;
    }
    static std::vector<int32_t> Values(const CNetNumList& list)
    {
        return std::vector<int32_t>(list.GetData(), list.GetData() + list.GetCount());
    }
    std::vector<std::string> Net3() const { return m_capture.Channel(3); }

    NetTestSession m_session;
    TServiceInstall<CNetSession> m_install{&m_session};
    testsupport::TraceCapture m_capture;
    testsupport::FakeScreenMessages m_messages;
    CPlayer* m_own = nullptr;
    CPlayer* m_foe = nullptr;
    CLocalPlayer m_controller;
    // One reference for each placed unit, given back in TearDown.
    std::vector<CMapObject*> m_units;
};

// A hand-made command packet.
NetPacket NetCommandBytes(uint16_t number, int32_t sender, uint8_t x = 0, uint8_t y = 0, uint32_t param = 0,
                          uint8_t mode = 1, uint16_t count = 0, int32_t size = 40)
{
    // The size is given apart from the count, so a packet can claim three units and still end
    // after 40 bytes. The buffer starts as zeros, so listed units carry the net number 0.
    NetPacket packet(static_cast<size_t>(size), 0);
    netpacket::WriteHead(packet.data(), netpacket::CommandPacket, static_cast<uint32_t>(size), sender);
    netpacket::CommandFields fields;
    fields.command = number;
    fields.pos1[0] = x;
    fields.pos1[1] = y;
    fields.param = param;
    fields.mode = mode;
    fields.count = count;
    netpacket::WriteCommandFields(packet.data(), fields);
    return packet;
}

// The name starts at offset 32, two bytes to a character. Without a terminator the packet is 4
// bytes shorter, and the bound in the loop keeps the copy inside the shortened buffer.
NetPacket NetSaveBytes(const std::u16string& name, uint32_t kind, bool terminated = true)
{
    const int32_t size = netpacket::SaveGameSize + 2 * static_cast<int32_t>(name.size()) - (terminated ? 0 : 4);
    NetPacket packet(static_cast<size_t>(size), 0);
    netpacket::WriteHead(packet.data(), netpacket::SaveGamePacket, static_cast<uint32_t>(size), kNetOwn);
    netpacket::PutU32(packet.data() + 28, kind);
    for (size_t i = 0; i < name.size() && 32 + 2 * i + 2 <= packet.size(); ++i)
        netpacket::PutU16(packet.data() + 32 + 2 * i, name[i]);
    return packet;
}

// The count written into the packet and the number of 16-byte entries it has room for are
// separate, so a packet can claim two scripts and carry one.
NetPacket NetInitBytes(uint32_t count, int32_t guids)
{
    const int32_t size = netpacket::InitDataSize + 16 * guids;
    NetPacket packet(static_cast<size_t>(size), 0);
    netpacket::WriteHead(packet.data(), netpacket::InitDataPacket, static_cast<uint32_t>(size), kNetOwn);
    netpacket::PutU32(packet.data() + 48, count);
    return packet;
}

// The record starts at offset 16 and is followed by 3 spare bytes. A claimed length of the
// record's size plus 4 therefore ends one byte past the packet, while the exact size fits.
NetPacket NetDynConnBytes(uint32_t length, const NetPacket& record)
{
    NetPacket packet(16 + record.size() + 3, 0);
    netpacket::WriteHead(packet.data(), netpacket::DynConnCharPacket, static_cast<uint32_t>(packet.size()), kNetOwn);
    netpacket::PutU32(packet.data() + 12, length);
    std::copy(record.begin(), record.end(), packet.begin() + 16);
    return packet;
}

// Packs a character the way the receiver expects it. The name and the 5 come back in the test of
// refused packets as the player's m_sName and m_position.
NetPacket NetPackedRecord()
{
    CRPGCharacterData record;
    record.m_sName = u"Hero";
    record.m_nLook = 5;
    uint8_t* block = nullptr;
    int32_t length = 0;
    {
        // The stream leaves its compressed bytes in block and length. The archive is closed and
        // gone before they are read, and the block then belongs to this function, which copies and
        // deletes it.
        CObjectArchive archive(new CMemoryStream(&block, &length, CMemoryStream::WriteCompressed));
        record.Write(archive);
        archive.Close();
    }
    NetPacket bytes(block, block + length);
    delete[] block;
    return bytes;
}

// Each step is measured against the selection of the step before, so the order of the steps is
// part of the test. Mode 0 sends the full list, 1 says unchanged, 2 sends only units added at the
// end, and 3 only units taken out.
TEST_F(LocalPlayerNetwork, SelectionTravelsAsADeltaAgainstTheLastSentOne)
{
    const std::vector<NetUnit*> units = PlaceOwn(9);
    const std::vector<int32_t> all = Numbers(units);
    struct Step
    {
        std::vector<int32_t> selection; // indexes into the units
        int32_t mode;
        std::vector<int32_t> payload; // indexes
    };
    // From five units to 0, 2, 4 it is enough to name 1 and 3. Turning that into 4, 2, 0 has no
    // additions or removals to name, so the full list goes out; so it does from 4, 2, 0 to 0, 1,
    // 2, 3, which is not the old list with units appended.
    const std::vector<Step> steps = {
        {{0, 1, 2, 3, 4}, 0, {0, 1, 2, 3, 4}},
        {{0, 1, 2, 3, 4}, 1, {}},  // same selection: 40 bytes
        {{0, 2, 4}, 3, {1, 3}},    // two deselected, order kept
        {{4, 2, 0}, 0, {4, 2, 0}}, // reordered
        {{0, 1, 2, 3}, 0, {0, 1, 2, 3}},
        {{0, 1, 2, 3, 4, 5, 6}, 2, {4, 5, 6}}, // 4 to 7, first 4 kept
        {{0, 1, 2, 3}, 3, {4, 5, 6}},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8}, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}}, // 4 to 9: difference not below 4
        {{}, 0, {}},                                                   // emptied
        {{}, 1, {}},
    };
    for (size_t s = 0; s < steps.size(); ++s)
    {
        SCOPED_TRACE(s);
        std::vector<NetUnit*> selection;
        for (int32_t index : steps[s].selection)
            selection.push_back(units[static_cast<size_t>(index)]);
        Select(selection);
        const NetPacket packet = Send(7);
        ASSERT_FALSE(packet.empty());
        std::vector<int32_t> payload;
        for (int32_t index : steps[s].payload)
            payload.push_back(all[static_cast<size_t>(index)]);
        EXPECT_EQ(packet[36], steps[s].mode);
        // Each number takes 4 bytes, so three of them make 52. An emptied selection in mode 0 is
        // 40 bytes long too, just like an unchanged one, so only the mode byte tells these two
        // apart.
        EXPECT_EQ(packet.size(), steps[s].mode == 1 ? 40u : 40u + 4u * payload.size());
        EXPECT_EQ(netpacket::GetU32(packet.data() + 4), packet.size());
        EXPECT_EQ(packet[8], kNetOwn);
        EXPECT_EQ(Payload(packet), payload);
        // The turn comes back: this peer's copy of the sender's selection follows.
        Deliver(packet);
        // Compared in order, since the next delta is applied to exactly this list.
        EXPECT_EQ(Values(m_controller.GetPeerSelection(kNetOwn)), Numbers(selection));
    }
    // The emptied selection queued a command with no units.
    ASSERT_GT(m_own->m_aQueue.GetSize(), 0);
    EXPECT_EQ(m_own->m_aQueue[m_own->m_aQueue.GetSize() - 1].units.GetSize(), 0);
}

TEST_F(LocalPlayerNetwork, SendLineAndTheReceivedCommandQueuedWithItsUnits)
{
    const std::vector<NetUnit*> units = PlaceOwn(3);
    NetUnit* enemy = Place(m_foe, 30, 30);
    Select(units);
    // The tick appears at the end of both trace lines expected below.
    CGame::SetGameTick(12);
    auto* command = new CCommand(12);
    command->m_pos1 = CByte3(30, 31, 0);
    command->m_dwParam = 7;
    command->SetTarget(enemy);
    EXPECT_EQ(m_controller.SendCommand(command), 1);
    command->Release();
    ASSERT_EQ(m_session.sent.size(), 1u);
    const NetPacket& packet = m_session.sent[0];
    // The target travels as its net number at offset 32. Both object ids in the trace lines stay
    // at -1, because the target was set as an object and not through them.
    EXPECT_EQ(static_cast<int32_t>(netpacket::GetU32(packet.data() + 32)), enemy->GetNetNum());
    EXPECT_EQ(m_capture.Channel(2),
              std::vector<std::string>{"Send command by player 2: num=12, (30, 31, 0), (0, 0, 0), dwParam=7, "
                                       "dwObjectID=0xFFFFFFFF, dwObjectID2=0xFFFFFFFF, tick=12\n"});
    EXPECT_EQ(m_own->m_aQueue.GetSize(), 0); // nothing runs before its turn
    Deliver(packet);
    ASSERT_EQ(m_own->m_aQueue.GetSize(), 1);
    const CQueuedCommand& queued = m_own->m_aQueue[0];
    EXPECT_EQ(queued.command->m_nCom, 12);
    EXPECT_EQ(queued.command->GetTarget(), enemy);
    EXPECT_EQ(queued.command->m_dwParam, 7u);
    EXPECT_EQ(queued.units.GetSize(), 3);
    // The three units have the same type, and the expected check value is that type's id once, not
    // three times it.
    const uint32_t check = static_cast<uint32_t>(units[0]->GetTypeId());
    EXPECT_EQ(Net3().back(), StrFormat("Recv command from player 2: num=12, (30, 31, 0), (0, 0, 0), dwParam=7, "
                                       "dwObjectID=-1, dwObjectID2=-1, tick=12, objID=0x%X, selObjNum=3, "
                                       "selCheck=0x%X\n",
                                       static_cast<uint32_t>(enemy->GetTypeId()), check)
                                 .c_str());

    // A single unit alone receives the command and becomes the last sent selection.
    const NetPacket single = Send(7, nullptr, units[1]);
    // The last sent selection held three units. Naming the one that remains takes one number,
    // while naming the two dropped would take two, and the full list is what goes out.
    EXPECT_EQ(single[36], 0);
    EXPECT_EQ(Payload(single), std::vector<int32_t>{units[1]->GetNetNum()});
    // The next delta is built on this list, so a command to a single unit must replace it even
    // though the player's own selection was not changed.
    EXPECT_EQ(Values(m_controller.GetLastSentSelection()), std::vector<int32_t>{units[1]->GetNetNum()});
}

TEST_F(LocalPlayerNetwork, CommandWhoseTargetDiedBeforeItsTurnIsDroppedEverywhere)
{
    Select(PlaceOwn(2));
    NetUnit* enemy = Place(m_foe, 30, 30);
    // Read while the unit is still registered, since the expected line names it by this number.
    const int32_t number = enemy->GetNetNum();
    const NetPacket packet = Send(12, enemy);
    // Only the number is withdrawn; the object itself lives until TearDown. The packet still
    // carries the old number, and finding no unit under it is what drops the command.
    enemy->UnregisterNet(0);
    Deliver(packet);
    EXPECT_EQ(Net3().back(),
              StrFormat("obiekt num=%d zabity przed wykonaniem na nim komendy z sieci\n", number).c_str());
    EXPECT_EQ(m_own->m_aQueue.GetSize(), 0);
}

TEST_F(LocalPlayerNetwork, ObserverSendsOnlyWhatTheHostMay)
{
    m_controller.m_bObserver = 1;
    struct Case
    {
        bool host;
        bool paused;
        uint16_t command;
        bool sent;
    };
    // Command 225 needs both conditions: it is held back for a client in a paused game and for the
    // host in a running one, and goes out only for the host while paused. Commands 232, 354 and
    // 357 go out for a client too, and 7 not even for the host.
    const Case cases[] = {
        {false, true, 225, false}, {false, false, 226, false}, {false, false, 228, false}, {true, false, 225, false},
        {true, true, 225, true},   {true, false, 227, true},   {false, false, 232, true},  {false, false, 354, true},
        {false, false, 357, true}, {true, false, 7, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        m_session.host = c.host;
        m_session.paused = c.paused;
        EXPECT_EQ(!Send(c.command).empty(), c.sent);
    }
}

TEST_F(LocalPlayerNetwork, CommandOnThisMachineIsQueuedAtOnceAndResumesAPausedGame)
{
    // With no connection and a single-player state the command takes the local path: no packet is
    // made and it stands in the queue when SendCommand returns.
    m_session.flags = 0;
    g_nGameState = GameStateSingle;
    NetPauseHooks hooks;
    TServiceInstall<CShellHooks> install(&hooks);
    // The game counts as not running, so the first command must ask for PauseGame(0).
    hooks.running = false;
    const std::vector<NetUnit*> units = PlaceOwn(2);
    Select(units);
    // Any value but 0 would do; it shows that giving a command sets the counter back.
    m_controller.m_nValidateCounter = 9;
    EXPECT_TRUE(Send(7).empty());
    ASSERT_EQ(m_own->m_aQueue.GetSize(), 1);
    EXPECT_EQ(m_own->m_aQueue[0].units.GetSize(), 2);
    EXPECT_EQ(m_controller.m_nValidateCounter, 0);
    EXPECT_EQ(hooks.pauses, std::vector<int32_t>{0});
    EXPECT_EQ(m_controller.m_nPauseCountdown, 0);
    // A single unit alone.
    hooks.running = true;
    Send(7, nullptr, units[1]);
    ASSERT_EQ(m_own->m_aQueue.GetSize(), 2);
    ASSERT_EQ(m_own->m_aQueue[1].units.GetSize(), 1);
    EXPECT_EQ(m_own->m_aQueue[1].units[0], units[1]);
    // The count stays at 1, because a command given while the game runs makes no further call.
    EXPECT_EQ(hooks.pauses.size(), 1u);
}

TEST_F(LocalPlayerNetwork, SpeedCommandsFromTheHostChangeTheRateAndShowTheirMessageOnlyOnAChange)
{
    struct Case
    {
        uint16_t command;
        uint32_t before;
        uint32_t after;
        bool message;
    };
    // 226 adds 5 and stops at 50, 227 takes 5 off and stops at 15, and 228 returns to 30. From 17
    // the rate goes to 15 and not to 12, which still counts as a change and shows the message.
    const Case cases[] = {
        {226, 50, 50, false}, {226, 30, 35, true}, {228, 30, 30, false}, {228, 45, 30, true},
        {227, 15, 15, false}, {227, 30, 25, true}, {227, 17, 15, true},
    };
    for (const Case& c : cases)
    {
        // Joins command and starting rate into one label: 226 at rate 30 reads 226030.
        SCOPED_TRACE(c.command * 1000 + c.before);
        g_nGameRate = c.before;
        const size_t shown = m_messages.Messages().size();
        // Sent as player 4, whom the session names as host; the same command from a client is
        // refused.
        Deliver(NetCommandBytes(c.command, kNetFoe), kNetFoe);
        EXPECT_EQ(g_nGameRate.load(), c.after);
        EXPECT_EQ(m_messages.Messages().size(), shown + (c.message ? 1 : 0));
        // Speed commands act as soon as they are received and never enter the sender's queue.
        EXPECT_EQ(m_foe->m_aQueue.GetSize(), 0);
    }
}

TEST_F(LocalPlayerNetwork, SaveOrderOnAPeerWhosePlayerIsOutWritesOnlyItsLine)
{
    // Clearing the whole state also clears the in-game bit, so the order leaves its trace line but
    // shows no message.
    m_own->GetAI()->m_dwState = 0;
    Deliver(NetSaveBytes(u"Battle", 1));
    EXPECT_EQ(Net3(), (std::vector<std::string>{"ReceivedNetworkPacket type=2\n", "Received saveGame 2, Battle, 1\n"}));
    EXPECT_TRUE(m_messages.Messages().empty());
}

// A refused packet must leave a single trace line and change neither the queues nor the rate. The
// cases share one controller, so what the accepted ones did adds up and is checked after the loop.
TEST_F(LocalPlayerNetwork, PeerPacketsThatBreakTheirSizesOrAnotherSidesRightAreRefused)
{
    m_own->GetAI()->m_dwState = 0; // saves write only their line
    const NetPacket record = NetPackedRecord();
    struct Case
    {
        const char* name;
        NetPacket packet;
        int32_t sender;
        const char* reason; // null: accepted
    };
    NetPacket truncated = NetCommandBytes(7, kNetOwn);
    // The sender is stored at offset 8, so 8 bytes end just before it.
    truncated.resize(8);
    // Many rows differ from a neighbour in one respect. Three units need 52 bytes, so a count of 3
    // is refused in 40 and accepted in 52. Mode 1 may not have a count at all, even when the bytes
    // are there. The host may send 232 for another side, but not 231.
    const std::vector<Case> cases = {
        {"truncated head", truncated, kNetOwn, "truncated head"},
        {"count past the size", NetCommandBytes(7, kNetOwn, 0, 0, 0, 0, 3, 40), kNetOwn, "count past the end"},
        {"count in mode 1", NetCommandBytes(7, kNetOwn, 0, 0, 0, 1, 1, 44), kNetOwn, "count in unchanged selection"},
        {"mode 4", NetCommandBytes(7, kNetOwn, 0, 0, 0, 4, 0, 40), kNetOwn, "selection mode"},
        {"full list", NetCommandBytes(7, kNetOwn, 0, 0, 0, 0, 3, 52), kNetOwn, nullptr},
        {"init count 5000", NetInitBytes(5000, 1), kNetOwn, "script count"},
        {"init count past the size", NetInitBytes(2, 1), kNetOwn, "script count past the end"},
        {"init data", NetInitBytes(1, 1), kNetOwn, nullptr},
        {"save name without terminator", NetSaveBytes(u"Battle", 0, false), kNetOwn, "save name without terminator"},
        {"save name ../../x", NetSaveBytes(u"../../x", 0), kNetOwn, "save name"},
        {"save name with folder", NetSaveBytes(u"a\\b", 0), kNetOwn, "save name"},
        {"save name", NetSaveBytes(u"Battle 3", 0), kNetOwn, nullptr},
        {"dynconn past the end", NetDynConnBytes(static_cast<uint32_t>(record.size()) + 4, record), kNetOwn,
         "character length past the end"},
        {"dynconn", NetDynConnBytes(static_cast<uint32_t>(record.size()), record), kNetOwn, nullptr},
        {"forged 350", NetCommandBytes(350, kNetOwn, kNetFoe, 0), kNetOwn, "side not the sender"},
        {"own 350", NetCommandBytes(350, kNetOwn, kNetOwn, kNetFoe), kNetOwn, nullptr},
        {"forged 353", NetCommandBytes(353, kNetOwn, kNetFoe, kNetFoe), kNetOwn, "side not the sender"},
        {"forged 319", NetCommandBytes(319, kNetOwn, 5, 5, kNetFoe), kNetOwn, "side not the sender"},
        {"forged 320", NetCommandBytes(320, kNetOwn, kNetFoe), kNetOwn, "side not the sender"},
        {"forged 231", NetCommandBytes(231, kNetOwn, kNetFoe, 1), kNetOwn, "side not the sender"},
        {"231 from the host for a client", NetCommandBytes(231, kNetFoe, kNetOwn, 1), kNetFoe, "side not the sender"},
        {"own 231", NetCommandBytes(231, kNetOwn, kNetOwn, 1), kNetOwn, nullptr},
        {"226 from a client", NetCommandBytes(226, kNetOwn), kNetOwn, "not the host"},
        {"226 from the host", NetCommandBytes(226, kNetFoe), kNetFoe, nullptr},
        {"357 from a client", NetCommandBytes(357, kNetOwn), kNetOwn, "not the host"},
        {"232 for another from a client", NetCommandBytes(232, kNetOwn, kNetFoe), kNetOwn, "not the host"},
        {"232 for itself", NetCommandBytes(232, kNetOwn, kNetOwn), kNetOwn, nullptr},
        {"232 from the host", NetCommandBytes(232, kNetFoe, kNetOwn), kNetFoe, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_capture.Clear();
        // Set back for each row, since the accepted 226 raises the rate.
        g_nGameRate = 30;
        // Taken anew for each row, because accepted commands from earlier rows remain in the
        // queues.
        const int32_t queued = m_own->m_aQueue.GetSize() + m_foe->m_aQueue.GetSize();
        Deliver(c.packet, c.sender);
        const std::vector<std::string> lines = Net3();
        ASSERT_FALSE(lines.empty());
        if (c.reason != nullptr)
        {
            // The whole list is compared, so a refused packet must not leave the usual line of a
            // received one as well.
            EXPECT_EQ(lines,
                      std::vector<std::string>{StrFormat("ReceivedNetworkPacket: refused type=%d size=%d "
                                                         "sender=%d reason=%s tick=0\n",
                                                         c.packet.size() > 0 ? c.packet[0] : -1,
                                                         static_cast<int32_t>(c.packet.size()), c.sender, c.reason)
                                                   .c_str()});
            EXPECT_EQ(m_own->m_aQueue.GetSize() + m_foe->m_aQueue.GetSize(), queued);
            EXPECT_EQ(g_nGameRate.load(), 30u);
        }
        else
            EXPECT_EQ(lines[0], StrFormat("ReceivedNetworkPacket type=%d\n", c.packet[0]).c_str());
    }
    // The accepted ones acted: the init record, the character (command 356 queued), 350 queued, the rate.
    EXPECT_EQ(m_controller.m_aSlotState[kNetOwn].received, 1);
    EXPECT_EQ(CGame::GetPlayer(kNetOwn)->m_rpgData.m_sName, CWStr(u"Hero"));
    EXPECT_EQ(CGame::GetPlayer(kNetOwn)->m_position, 5);
    std::vector<int32_t> queued;
    for (int32_t i = 0; i < m_own->m_aQueue.GetSize(); ++i)
        queued.push_back(m_own->m_aQueue[i].command->m_nCom);
    // The queue follows the order of the cases. The accepted 231 and 232 left nothing in it.
    EXPECT_EQ(queued, (std::vector<int32_t>{7, 356, 350}));
}

TEST_F(LocalPlayerNetwork, PeerSelectionNeverPassesItsBound)
{
    // The count field has 16 bits, so no single packet can exceed 65535 units; passing the bound
    // takes an addition in mode 2 on top of a large list.
    NetPacket full = NetCommandBytes(7, kNetOwn, 0, 0, 0, 0, 60000, 40 + 4 * 60000);
    Deliver(full);
    EXPECT_EQ(m_controller.GetPeerSelection(kNetOwn).GetCount(), 60000);
    m_capture.Clear();
    // 60000 and 5535 make exactly 65535, which is still accepted. The one unit added after that is
    // refused.
    NetPacket more = NetCommandBytes(7, kNetOwn, 0, 0, 0, 2, 5535, 40 + 4 * 5535);
    Deliver(more);
    EXPECT_EQ(m_controller.GetPeerSelection(kNetOwn).GetCount(), 65535);
    NetPacket over = NetCommandBytes(7, kNetOwn, 0, 0, 0, 2, 1, 44);
    m_capture.Clear();
    Deliver(over);
    ASSERT_EQ(Net3().size(), 1u);
    EXPECT_NE(Net3()[0].find("reason=selection too large"), std::string::npos);
    // A refused addition leaves the list as it was, neither cut short nor emptied.
    EXPECT_EQ(m_controller.GetPeerSelection(kNetOwn).GetCount(), 65535);
}

TEST_F(LocalPlayerNetwork, ReceiversCopyFollowsTheSendersSelectionOverRandomChanges)
{
    const std::vector<NetUnit*> units = PlaceOwn(24);
    // The fixed seed makes the generator give the same numbers on each run, so a failing round can
    // be found again.
    std::mt19937 random(51);
    std::vector<NetUnit*> selection;
    // Counts how often each of the four modes was sent, with the mode byte as index.
    int32_t modes[4] = {};
    for (int32_t round = 0; round < 1000; ++round)
    {
        switch (random() % 6)
        {
            case 0: // add a few
                for (uint32_t n = random() % 4 + 1; n > 0; --n)
                {
                    NetUnit* unit = units[random() % units.size()];
                    // A unit already selected is skipped, so the list has no duplicates and up to
                    // four draws may add fewer units or none.
                    if (std::find(selection.begin(), selection.end(), unit) == selection.end())
                        selection.push_back(unit);
                }
                break;
            case 1: // take a few out
                for (uint32_t n = random() % 3 + 1; n > 0 && !selection.empty(); --n)
                    selection.erase(selection.begin() + static_cast<ptrdiff_t>(random() % selection.size()));
                break;
            case 2:
                std::shuffle(selection.begin(), selection.end(), random);
                break;
            case 3:
                selection.clear();
                break;
            case 4: // a new selection
                selection.clear();
                // The count may be 0, so a new selection can also be an empty one.
                for (uint32_t n = random() % 12; n > 0; --n)
                {
                    NetUnit* unit = units[random() % units.size()];
                    if (std::find(selection.begin(), selection.end(), unit) == selection.end())
                        selection.push_back(unit);
                }
                break;
            default: // unchanged
                break;
        }
        Select(selection);
        const NetPacket packet = Send(229);
        ASSERT_FALSE(packet.empty());
        ++modes[packet[36]];
        Deliver(packet);
        // Stops at the first difference, because each later delta builds on this list and would
        // only repeat the error.
        ASSERT_TRUE(m_controller.GetPeerSelection(kNetOwn).Equals(m_controller.GetLastSentSelection())) << round;
        ASSERT_EQ(Values(m_controller.GetLastSentSelection()), Numbers(selection)) << round;
    }
    // Each mode must have occurred at least once; otherwise the comparisons above would say
    // nothing about it.
    for (int32_t mode : modes)
        EXPECT_GT(mode, 0);
}

} // namespace

namespace
{

TEST_F(LocalPlayerNetwork, InitialiseDataCarriesScriptsAndBannersAndMakesThePeersReady)
{
    // The two ids differ only in their second byte, so a mix-up of the script and the banner
    // shows.
    uint8_t scriptBytes[16] = {0x51, 1};
    uint8_t statBytes[16] = {0x51, 2};
    const CGuid script = CGuid::FromBytes(scriptBytes);
    const CGuid stat = CGuid::FromBytes(statBytes);
    AddScriptFile("Scripts\\Units\\Walker.kco", script, 2);
    AddScriptFile("BannerUserStat.tex", stat, 0);
    CStr path;
    // No file for this banner was added, so the answer is 0 and the path stays empty, while the
    // other banner's file is found.
    EXPECT_EQ(CLocalPlayer::GetProfileBannerPath(path), 0);
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_EQ(CLocalPlayer::GetProfileBannerStatPath(path), 1);
    EXPECT_STREQ(path.c_str(), "BannerUserStat.tex");
    CRecord16Array guids;
    m_controller.CollectLocalFileGuids(guids);
    ASSERT_EQ(guids.GetSize(), 2);
    EXPECT_EQ(guids[0], script);
    EXPECT_EQ(guids[1], stat);

    m_controller.SendInitData();
    ASSERT_EQ(m_session.sent.size(), 1u);
    const NetPacket packet = m_session.sent[0];
    // 52 fixed bytes and one script id of 16. The collected list has two ids, but the banner's
    // travels in its own field at offset 32 and is not counted among the scripts.
    ASSERT_EQ(packet.size(), 68u);
    EXPECT_EQ(packet[0], netpacket::InitDataPacket);
    EXPECT_EQ(netpacket::GetU32(packet.data() + 4), 68u);
    // The banner that was not found is sent as an empty id.
    EXPECT_EQ(CGuid::FromBytes(packet.data() + 16), CGuid());
    EXPECT_EQ(CGuid::FromBytes(packet.data() + 32), stat);
    EXPECT_EQ(netpacket::GetU32(packet.data() + 48), 1u);
    EXPECT_EQ(CGuid::FromBytes(packet.data() + 52), script);
    EXPECT_EQ(m_capture.Channel(2), std::vector<std::string>{"Send player initialize data by player 2\n"});

    // Both slots are marked as joined, so the controller must wait for the data of both before it
    // reports ready.
    m_controller.m_aSlotState[kNetOwn].joined = 1;
    m_controller.m_aSlotState[kNetFoe].joined = 1;
    Deliver(packet, kNetOwn);
    EXPECT_EQ(m_controller.m_aSlotState[kNetOwn].received, 1);
    EXPECT_EQ(m_controller.m_aSlotState[kNetOwn].scripts.GetSize(), 1);
    EXPECT_EQ(CGuid::FromBytes(CGame::GetPlayer(kNetOwn)->m_banner), stat);
    EXPECT_EQ(m_controller.m_bSlotsReady, 0);
    // A peer without any scripts still counts as received, and its packet completes the set.
    Deliver(NetInitBytes(0, 0), kNetFoe);
    EXPECT_EQ(m_controller.m_bSlotsReady, 1);
}

TEST_F(LocalPlayerNetwork, PlayerLeftClearsItsSlotAndMapPingsShowOnlyForAllies)
{
    m_controller.m_aSlotState[kNetFoe].joined = 1;
    Deliver(NetCommandBytes(232, kNetFoe, kNetFoe), kNetFoe);
    EXPECT_EQ(m_controller.m_aSlotState[kNetFoe].joined, 0);
    EXPECT_EQ(m_messages.Messages().size(), 1u);
    // Already gone: no second message.
    Deliver(NetCommandBytes(232, kNetFoe, kNetFoe), kNetFoe);
    EXPECT_EQ(m_messages.Messages().size(), 1u);

    CW* world = m_own->GetWorld();
    const int32_t signs = world->m_aMapSigns.GetSize();
    // Player 4 is not an ally of player 2, so its ping adds no sign; the same ping from player 2
    // itself does.
    Deliver(NetCommandBytes(319, kNetFoe, 20, 21, kNetFoe), kNetFoe);
    EXPECT_EQ(world->m_aMapSigns.GetSize(), signs);
    Deliver(NetCommandBytes(319, kNetOwn, 20, 21, kNetOwn), kNetOwn);
    EXPECT_EQ(world->m_aMapSigns.GetSize(), signs + 1);
    // Neither the departures nor the pings wait in a queue; they take effect when the packet is
    // received.
    EXPECT_EQ(m_own->m_aQueue.GetSize() + m_foe->m_aQueue.GetSize(), 0);
}

} // namespace
