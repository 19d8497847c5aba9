// A side in one world: binding to its game player, the command queue drained and routed once per tick, money
// accrual, and the saved record.
#include "players/CPlayer.h"

#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "objects/CActive.h"
#include "objects/CClassRegistry.h"
#include "objects/CCommand.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "tests/players/ArchiveRoundTrip.h"
#include "tests/support/FakeSoundSink.h"
#include "tools/partext/ParText.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace playerstest
{
namespace
{

using playertests::LoadThrough;
using playertests::SaveThrough;

// The registry entry in SetUp and GetClassId use this same id, which lets the archive match a
// saved unit to the class that recreates it.
constexpr uint32_t kUnitClass = 0x7F000111;

// An active object that answers the accepts-command test as told and records the commands it is given.
class Unit : public CActive
{
public:
    uint32_t GetClassId() const override { return kUnitClass; }
    // The reference part only: the round trip is about the side's record.
    int Load(CStream& stream) override { return CRefObject::Load(stream); }
    // Must stay the mirror of Load: writing more here than Load reads would shift the values that
    // follow in the archive.
    int Save(CStream& stream) override { return CRefObject::Save(stream); }
    // The side combines this answer over its units into the allAccept argument; a test sets
    // accepts to 0 to play a refusing unit.
    int32_t AcceptsCommand() override { return accepts; }
    using CActive::SetCommand;
    // Notes the arguments instead of acting on them. The number is copied out because no reference
    // to the command is taken, so the pointer may be dead by the time a test looks.
    int32_t SetCommand(CCommand* command, int32_t acknowledge, int32_t allAccept, int32_t replaceMove) override
    {
        // Received holds allAccept before acknowledge, the reverse of the parameter order. All are
        // int32_t, so a swap here would compile and quietly exchange two results.
        received.push_back({command->m_nCom, allAccept, acknowledge, replaceMove});
        // Called after the entry is recorded, so the callback already finds this command in
        // received.
        if (onCommand)
            onCommand(command);
        return 1;
    }
    // Linked, alive and owned.
    void Live(CPlayer* owner)
    {
        // The flags are set by hand; nothing here places the unit on a map.
        m_flags |= FlagLinked | FlagActive;
        SetPlayer(owner);
    }
    // Leaves FlagLinked set, so the unit is dead but still linked. Unlinked clears both flags, and
    // that is the state which makes AddCommand drop a unit.
    void Die() { m_flags &= ~FlagActive; }
    void Unlinked() { m_flags &= ~(FlagLinked | FlagActive); }

    // One SetCommand call, kept as plain numbers so that it can be checked after the command
    // itself has been released.
    struct Received
    {
        int32_t command;
        int32_t allAccept;
        int32_t acknowledge;
        int32_t replaceMove;
    };
    int32_t accepts = 1;
    std::vector<Received> received;
    // Runs inside SetCommand, and so while the side is still working through its queue. Empty
    // unless a test sets it.
    std::function<void(CCommand*)> onCommand;
};

// A game player whose saved form carries what a side reads of it: IFF word, race and the local-side flag.
class SavedGamePlayer : public CGamePlayer
{
public:
    // Goes straight to CLinkObject and passes over CGamePlayer's own Load, then reads a 16-bit
    // word and two ints. The result is 0 when the stream has failed by the last read, so a record
    // that ends early is noticed.
    int Load(CStream& stream) override
    {
        CLinkObject::Load(stream);
        stream.ReadUShort(m_iff).ReadInt(m_race).ReadInt(m_input);
        return stream.IsGood() ? 1 : 0;
    }
    // The order and widths have to match Load: m_iff as 16 bits, then m_race, then m_input.
    int Save(CStream& stream) override
    {
        CLinkObject::Save(stream);
        stream.WriteUShort(m_iff).WriteInt(m_race).WriteInt(m_input);
        return stream.IsGood() ? 1 : 0;
    }
};

// Gives each test a world, a bound side with number 3 and a registry for the archive. Units made
// through NewUnit belong to the fixture, which drops its one reference to each in TearDown.
class Player : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These values are global, so they are reset before anything is built and again in
        // TearDown; otherwise one test's settings would reach the next.
        ResetGameFlowValues();
        // Objects in an archive are created by class id. The round trip meets all five of these
        // classes: the side, its game player, its computer player, a queued command and the units.
        m_registry.Register(CClassInfo::For<CPlayer>(ClassIds::Player));
        m_registry.Register(CClassInfo::For<SavedGamePlayer>(ClassIds::GamePlayer));
        m_registry.Register(CClassInfo::For<CAIPlayer>(ClassIds::AIPlayer));
        m_registry.Register(CClassInfo::For<CCommand>(ClassIds::Command));
        m_registry.Register(CClassInfo::For<Unit>(kUnitClass));
        m_world = std::make_unique<CW>();
        m_player = Bind(m_side, 3);
    }
    void TearDown() override
    {
        // Units were given their owner through SetPlayer, so they are released while the fixture's
        // sides still exist.
        for (Unit* unit : m_units)
            unit->Release();
        m_player->Release();
        if (m_other != nullptr)
            m_other->Release();
        // The campaign kind is global as well and is changed by the test of sides outside the
        // play.
        CGame::SetCampaignKind(-1);
        ResetGameFlowValues();
        // The round trip fills this shared database from text; its records must not be found by a
        // later test.
        CParamDatabase::Instance().Empty();
    }

    // Builds a side whose IFF word has just the bit of its number: 3 gives 0x0008, 15 gives
    // 0x8000, and 16 would be cut to 0 by the cast. The caller releases the returned side and
    // keeps the game player alive until then.
    CPlayer* Bind(CGamePlayer& side, int32_t number)
    {
        // Set before SetGamePlayer, which takes the side's number from this word.
        side.m_iff = static_cast<uint16_t>(1u << number);
        side.m_alliance = side.m_iff;
        auto* player = new CPlayer();
        player->SetGamePlayer(&side);
        player->SetWorld(m_world.get());
        return player;
    }
    // The first reference stays in m_units for TearDown. Anything else that is to hold the unit
    // needs an AddRef of its own.
    Unit* NewUnit(CPlayer* owner)
    {
        auto* unit = new Unit();
        unit->Live(owner);
        m_units.push_back(unit);
        return unit;
    }
    // Queues a command of a number for the units (the caller's list keeps its references).
    CCommand* Queue(uint16_t number, std::initializer_list<Unit*> units, CPlayer* at = nullptr)
    {
        CRefArray list;
        for (Unit* unit : units)
        {
            // CRefArray takes over a reference when an object is added and does not make one,
            // hence the AddRef first.
            unit->AddRef();
            list.Add(unit);
        }
        // AddCommand expects the address of a list pointer, so the local list needs a named
        // pointer.
        CRefArray* holder = &list;
        auto* command = new CCommand(number);
        (at != nullptr ? at : m_player)->AddCommand(command, &holder);
        // From here the queue entry alone keeps the command alive. The returned pointer is good
        // only while that entry exists; a test that reads the command after execution must call
        // AddRef before it.
        command->Release();
        return command;
    }

    CClassRegistry m_registry;
    std::unique_ptr<CW> m_world;
    // A member, so that it outlives m_player, which is bound to it and released in TearDown.
    SavedGamePlayer m_side;
    SavedGamePlayer m_otherSide;
    CPlayer* m_player = nullptr;
    CPlayer* m_other = nullptr;
    // One reference for each entry. A test that releases the units itself must also clear this
    // list, or TearDown would release them twice.
    std::vector<Unit*> m_units;
};

TEST_F(Player, BindingTakesTheNumberFromTheLowestIffBit)
{
    // Only the low 16 bits count. 0x0010 gives 4, while 0x30000 has just bits 16 and 17 and gives
    // 0, the same as an empty word; a result of 0 therefore does not prove that bit 0 is set.
    EXPECT_EQ(CPlayer::LowestSetBitIndex(0x0010), 4);
    EXPECT_EQ(CPlayer::LowestSetBitIndex(0), 0);
    EXPECT_EQ(CPlayer::LowestSetBitIndex(0x30000), 0);
    SavedGamePlayer side;
    side.m_iff = 0x0010;
    // Bit 0 is set here too, so a number taken from the alliance word would be 0. The 4 expected
    // below can only come from the IFF word.
    side.m_alliance = 0x0031;
    // Declared after the game player and so destroyed before it.
    CPlayer player;
    player.SetGamePlayer(&side);
    EXPECT_EQ(player.GetNumber(), 4);
    EXPECT_EQ(player.GetAllianceMask(), 0x0031);
    ASSERT_NE(player.GetAI(), nullptr);
    EXPECT_EQ(player.GetAI()->GetPlayer(), &player);
    EXPECT_EQ(player.IsInPlay(), 1);
    // No world has been set yet; 0 is the index a side starts with.
    EXPECT_EQ(player.GetWorldIndex(), 0);
    // A world outside the game's table has no slot.
    EXPECT_EQ(player.SetWorld(m_world.get()), -1);
}

TEST_F(Player, SidesOutsideThePlayGetNoStatisticsAndAQuietComputerPlayer)
{
    struct Case
    {
        int32_t number;
        int32_t campaignKind;
        bool switchedOff;
    };
    // The campaign kind can turn the answer round: number 8 is switched off under -1 but not under
    // 11, and 12 is off under 0 but not under 12. Under -1 the rows mark the limits, with 7 and 15
    // in play and 8 and 14 out of it.
    const Case cases[] = {
        {13, 11, true}, {14, 12, true}, {14, -1, true}, {8, -1, true},   {12, 0, true},
        {8, 11, false}, {12, 12, false}, {7, -1, false}, {15, -1, false},
    };
    for (const Case& c : cases)
    {
        // Has to come before Bind, since the binding decides whether the side is in play.
        CGame::SetCampaignKind(c.campaignKind);
        SavedGamePlayer side;
        CPlayer* player = Bind(side, c.number);
        EXPECT_EQ(player->m_bStatisticsEnabled, c.switchedOff ? 0 : 1) << c.number << " " << c.campaignKind;
        // The masked value is compared with 1, so the check also relies on FeatureAIOn being bit
        // 0.
        EXPECT_EQ(player->GetAI()->m_dwFeatures & CAIPlayer::FeatureAIOn, c.switchedOff ? 0u : 1u) << c.number;
        // Released inside the loop because its game player lives only for this pass.
        player->Release();
    }
}

TEST_F(Player, CommandsAreNumberedFromTheWorldsCounterInQueueOrderSkippingZero)
{
    Unit* unit = NewUnit(m_player);
    CCommand* move = Queue(7, {unit});
    CCommand* rotate = Queue(191, {unit});
    CCommand* place = Queue(342, {});
    // Execution empties the queue and with it the last references; without these the checks below
    // would read released commands.
    move->AddRef();
    rotate->AddRef();
    place->AddRef();
    // Set after the three commands were queued: numbers are handed out on execution, so the first
    // one still gets 40.
    m_world->m_nCommandCounter = 40;
    EXPECT_EQ(m_player->ExecuteCommands(0), 1);
    EXPECT_EQ(move->m_wSequence, 40);
    EXPECT_EQ(rotate->m_wSequence, 41);
    EXPECT_EQ(place->m_wSequence, 42);
    // The queue and the execution copies hold nothing afterwards.
    EXPECT_EQ(move->GetRefCount(), 1);
    EXPECT_EQ(m_player->m_aQueue.GetSize(), 0);
    EXPECT_EQ(m_player->m_bQueueFilled, 0);
    move->Release();
    rotate->Release();
    place->Release();

    // The counter is signed but read as 16 unsigned bits, so -1 is 65535. The first command gets
    // that, the step to 0 is passed over, the second gets 1 and the counter is left at 2.
    m_world->m_nCommandCounter = static_cast<int16_t>(-1); // 65535
    CCommand* last = Queue(12, {unit});
    CCommand* wrapped = Queue(12, {unit});
    last->AddRef();
    wrapped->AddRef();
    m_player->ExecuteCommands(0);
    EXPECT_EQ(last->m_wSequence, 65535);
    EXPECT_EQ(wrapped->m_wSequence, 1);
    EXPECT_EQ(static_cast<uint16_t>(m_world->m_nCommandCounter), 2);
    last->Release();
    wrapped->Release();
}

TEST_F(Player, UnitCommandsReachTheAliveUnitsOfTheSideWithOneAllAcceptAnswer)
{
    // Number 5 has the IFF word 0x0020 against 0x0008 for m_player, which makes its unit a foreign
    // one.
    m_other = Bind(m_otherSide, 5);
    Unit* first = NewUnit(m_player);
    Unit* second = NewUnit(m_player);
    Unit* foreign = NewUnit(m_other);
    Unit* dead = NewUnit(m_player);
    foreign->accepts = 0;
    dead->accepts = 0;
    dead->Die();
    // The two units to be left out stand between the side's own, so skipping them must not end the
    // walk before it reaches second.
    Queue(12, {first, foreign, dead, second});
    m_player->ExecuteCommands(0);
    ASSERT_EQ(first->received.size(), 1u);
    ASSERT_EQ(second->received.size(), 1u);
    EXPECT_TRUE(foreign->received.empty());
    EXPECT_TRUE(dead->received.empty());
    // The other side's and the dead unit's refusals do not count.
    EXPECT_EQ(first->received[0].allAccept, 1);
    EXPECT_EQ(first->received[0].acknowledge, 1);
    EXPECT_EQ(first->received[0].replaceMove, 0);

    // One own unit that refuses makes every unit's command all-accept 0; moves without formation go the same way.
    second->accepts = 0;
    Queue(7, {first, second});
    m_player->ExecuteCommands(0);
    // A refusing unit still gets the command; its refusal only changes the shared answer. Index 1
    // is this second run, index 0 the one above.
    ASSERT_EQ(first->received.size(), 2u);
    EXPECT_EQ(first->received[1].command, 7);
    EXPECT_EQ(first->received[1].allAccept, 0);
    EXPECT_EQ(second->received[1].allAccept, 0);
}

TEST_F(Player, RoutingSendsSideCommandsToTheSideAndFormationTurnsAsMoves)
{
    Unit* unit = NewUnit(m_player);
    // 191 and 192 are the two turns. 341, 358 and 359 are handled by the side itself even though a
    // unit is listed with them.
    Queue(191, {unit});
    Queue(192, {unit});
    Queue(341, {unit});
    Queue(358, {unit});
    Queue(359, {unit});
    // The group record is filled before the run so that clearing it can be seen.
    m_player->m_groupValue = 5;
    m_player->m_aGroupList.Add(9);
    m_player->m_groupPosition = CShort3(1, 2, 3);
    m_player->ExecuteCommands(0);
    // The two turns reach the unit as moves; the side's own commands do not.
    ASSERT_EQ(unit->received.size(), 2u);
    EXPECT_EQ(unit->received[0].command, 7);
    EXPECT_EQ(unit->received[1].command, 7);
    // Turning clears the group-command record but keeps its position.
    EXPECT_EQ(m_player->m_groupValue, 0);
    EXPECT_EQ(m_player->m_aGroupList.GetSize(), 0);
    EXPECT_EQ(m_player->m_groupPosition, CShort3(1, 2, 3));
}

TEST_F(Player, ACommandQueuedWhileTheQueueRunsWaitsForTheNextTick)
{
    Unit* unit = NewUnit(m_player);
    // The test for 12 matters: without it command 13 would queue another 13 on each tick and the
    // queue would never run empty.
    unit->onCommand = [&](CCommand* command) {
        if (command->m_nCom == 12)
            Queue(13, {unit});
    };
    Queue(12, {unit});
    m_player->ExecuteCommands(0);
    ASSERT_EQ(unit->received.size(), 1u);
    // One entry and a set flag show that the run removed what it had executed without also
    // discarding what arrived meanwhile.
    EXPECT_EQ(m_player->m_aQueue.GetSize(), 1);
    EXPECT_EQ(m_player->m_bQueueFilled, 1);
    m_player->ExecuteCommands(0);
    ASSERT_EQ(unit->received.size(), 2u);
    EXPECT_EQ(unit->received[1].command, 13);
}

TEST_F(Player, QueuingDropsUnlinkedObjectsFromTheCallersListAndDoneEntriesAreSkipped)
{
    Unit* gone = NewUnit(m_player);
    Unit* kept = NewUnit(m_player);
    gone->Unlinked();
    // The list takes over these references; the ones from NewUnit stay with m_units.
    gone->AddRef();
    kept->AddRef();
    CRefArray list;
    list.Add(gone);
    list.Add(kept);
    CRefArray* holder = &list;
    auto* command = new CCommand(12);
    m_player->AddCommand(command, &holder);
    // AddCommand works on the caller's own list through the holder, so the unlinked unit is
    // missing there as well as in the queue entry.
    EXPECT_EQ(list.GetSize(), 1);
    EXPECT_EQ(list[0], kept);
    ASSERT_EQ(m_player->m_aQueue.GetSize(), 1);
    EXPECT_EQ(m_player->m_aQueue[0].units.GetSize(), 1);
    // One reference belongs to this test and one to the queue entry.
    EXPECT_EQ(command->GetRefCount(), 2);

    // A null holder gives an empty unit list.
    m_player->AddCommand(command, static_cast<CRefArray**>(nullptr));
    // The first entry is now skipped as done and the second has no units, so nothing reaches kept.
    // Both entries still give up their references, which leaves the command with the test's own.
    m_player->m_aQueue[0].done = 1;
    m_player->ExecuteCommands(0);
    EXPECT_TRUE(kept->received.empty());
    EXPECT_EQ(command->GetRefCount(), 1);
    command->Release();
}

TEST_F(Player, PendingMoneyMovesUpToTheMaximumAndCountsInBothMoneyStatistics)
{
    struct Case
    {
        float money, pending, maximum;
        float moneyAfter, pendingAfter, counted;
    };
    // The amount moved is the smaller of the pending money and the room left: 200 - 190 leaves 10,
    // so 10 of the 50 move and 40 wait. At or above the maximum nothing moves, and 250 is not cut
    // down to 200.
    const Case cases[] = {
        {190.0f, 50.0f, 200.0f, 200.0f, 40.0f, 10.0f},
        {200.0f, 50.0f, 200.0f, 200.0f, 50.0f, 0.0f},
        {250.0f, 5.0f, 200.0f, 250.0f, 5.0f, 0.0f},
        {100.0f, 30.5f, 200.0f, 130.5f, 0.0f, 30.5f},
        {100.0f, 0.0f, 200.0f, 100.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        m_player->m_money = c.money;
        m_player->m_pendingMoney = c.pending;
        m_player->m_moneyMaximum = c.maximum;
        // The two statistics start at different values, so overwriting one or mixing them up would
        // show.
        m_player->m_statistics.m_moneyEarned = 1.0f;
        m_player->m_statistics.m_moneyAccrued = 2.0f;
        m_player->ExecuteCommands(0);
        // Exact comparison works here because the amounts are whole or half numbers, which a float
        // holds without rounding.
        EXPECT_EQ(m_player->m_money, c.moneyAfter) << c.money << " " << c.pending;
        EXPECT_EQ(m_player->m_pendingMoney, c.pendingAfter) << c.money << " " << c.pending;
        EXPECT_EQ(m_player->m_statistics.m_moneyEarned, 1.0f + c.counted);
        EXPECT_EQ(m_player->m_statistics.m_moneyAccrued, 2.0f + c.counted);
    }
}

TEST_F(Player, BombsGoWhenTheirCountdownIsSpentAndWithoutGamePlayerNothingRuns)
{
    // Two spent bombs follow each other on purpose: a removal that stepped on after deleting one
    // would miss its neighbour.
    m_player->m_aBombs.Add(CPlayerBomb{1, 0, {}, -1});
    m_player->m_aBombs.Add(CPlayerBomb{0, 0, {}, -1});
    m_player->m_aBombs.Add(CPlayerBomb{0, 0, {}, -1});
    // A bomb goes in the tick that finds its delay at 0, not in the one that brings it there. The
    // delay of 1 becomes 0 now, and that bomb leaves on the next run.
    m_player->ExecuteCommands(0);
    ASSERT_EQ(m_player->m_aBombs.GetSize(), 1);
    EXPECT_EQ(m_player->m_aBombs[0].delay, 0);
    m_player->ExecuteCommands(0);
    EXPECT_EQ(m_player->m_aBombs.GetSize(), 0);

    CPlayer unbound;
    unbound.m_pendingMoney = 10.0f;
    Unit* unit = NewUnit(m_player);
    // A side without a game player still accepts commands. They wait in its queue, since
    // ExecuteCommands returns 0 before touching money or entries.
    Queue(12, {unit}, &unbound);
    EXPECT_EQ(unbound.ExecuteCommands(0), 0);
    EXPECT_EQ(unbound.m_pendingMoney, 10.0f);
    EXPECT_EQ(unbound.m_aQueue.GetSize(), 1);
    EXPECT_TRUE(unit->received.empty());
}

TEST_F(Player, ARemovedWorldTakesTheCommandsAimedAtItAndItsUnitsOutOfTheQueue)
{
    CW elsewhere;
    SavedGamePlayer thereSide;
    // The same number as m_player, so the IFF word cannot tell the two sides' units apart; only
    // the world can.
    thereSide.m_iff = 1u << 3;
    CPlayer there;
    there.SetGamePlayer(&thereSide);
    there.SetWorld(&elsewhere);
    Unit* local = NewUnit(m_player);
    Unit* remote = NewUnit(&there);
    CCommand* aimed = Queue(12, {local});
    aimed->SetTarget(remote);
    Queue(7, {remote, local});
    // The done mark goes on before the third command is queued. The queue then holds a done entry
    // aimed at remote, a move for both units and an open entry aimed at remote, and only the last
    // of these is to be dropped.
    m_player->m_aQueue[0].done = 1;
    Queue(12, {local})->SetTarget(remote);
    m_player->OnWorldRemoved(&elsewhere);
    // A done entry stays; its units of that world go all the same.
    ASSERT_EQ(m_player->m_aQueue.GetSize(), 2);
    EXPECT_EQ(m_player->m_aQueue[0].command, aimed);
    EXPECT_EQ(m_player->m_aQueue[1].command->m_nCom, 7);
    ASSERT_EQ(m_player->m_aQueue[1].units.GetSize(), 1);
    EXPECT_EQ(m_player->m_aQueue[1].units[0], local);
    // Empties the queue whatever the state of its entries, the done one included.
    m_player->ClearObjectLists();
    EXPECT_EQ(m_player->m_aQueue.GetSize(), 0);
}

TEST_F(Player, TheWholeRecordSurvivesSaveAndLoadByteForByte)
{
    std::string error;
    // The race record names Voices in its field 14; the loaded side's sound set is expected to
    // come from there.
    ASSERT_TRUE(LoadParTextIntoDatabase(R"(
category type 5
record "Tower" size 1 @0 0x10111
record "Voices" size 1 @0 0x11
category race 0 type 10
record "Humans" size 40 @14 "Voices"
)",
                                        &error))
        << error;
    const auto tower = static_cast<uint32_t>(FindRecordByName("Tower"));
    // The saving machine had no sound set: the side was not its local one.
    m_side.m_race = 0;
    m_side.m_input = 0;
    // Bound after m_race and m_input are set, because the binding chooses the sound set. With
    // m_input 0 the side is not local and gets none.
    CPlayer* player = Bind(m_side, 3);
    EXPECT_EQ(player->GetSoundSet(), nullptr);
    // Worlds are saved by the game, not through their sides.
    player->SetWorld(nullptr);

    // These getters give the address of the side's list pointer, as a list is absent until one is
    // put there. Each receives one unit, which become m_units[0] to m_units[4].
    for (CPlayerUnitList** list : {player->GetBuildings(), player->GetBuildingsOfKind7(), player->GetFoundations(),
                                   player->GetUnits(), player->GetBuilderUnits()})
    {
        *list = new CPlayerUnitList();
        Unit* unit = NewUnit(player);
        unit->AddRef();
        (*list)->Add(unit);
    }
    NewUnit(player)->AddRef();
    player->GetFlaggedObjects().Add(m_units.back());
    player->m_money = 123.5f;
    // 0.1 has no exact binary form, so rounding on the way through the record would change the
    // bytes.
    player->m_pendingMoney = 0.1f;
    player->m_spareWord = -2;
    player->m_talk.m_unitTicks[3] = 77;
    player->m_talk.m_texts[13] = u"Full";
    player->m_aAnnouncements.Add({4, CShort3(1, 2, 3), 9});
    // These units are also held by the lists above, so the archive meets the same objects more
    // than once.
    Queue(12, {m_units[0], m_units[1]}, player)->SetTarget(m_units[2]);
    player->m_aGroupList.Add(6);
    player->m_groupPosition = CShort3(7, 8, 9);
    player->m_statistics.m_moneySpent = 3.25f;
    player->m_aDisabledCommands.Insert(-5);
    player->m_aBombs.Add(CPlayerBomb{3, 64, CShort3(5, 6, 0), static_cast<int32_t>(tower)});
    player->m_aLimits.Insert({1, 4, tower});
    CPlayerProductionGroup group;
    group.key = 2;
    // The group's list takes over this reference and carries it along when the group is moved into
    // the side.
    m_units[3]->AddRef();
    group.buildings.Add(m_units[3]);
    player->m_aProductionGroups.Insert(std::move(group));
    CPlayerAutoCommands automatic;
    automatic.type = tower;
    automatic.commands.Add({12, 1});
    player->m_aAutoCommands.Insert(std::move(automatic));
    player->m_aAutoUse.Insert({tower, 1});
    player->m_aNameCounters.Add(11);
    player->m_aTypeOverrides.Insert({tower, static_cast<int32_t>(tower)});
    player->m_aIgnoreNotify.Insert(tower);
    CPlayerGoal goal;
    goal.text = u"Hold";
    goal.state = 2;
    player->m_aGoals.Add(std::move(goal));
    player->m_currentGoal = 0;
    player->m_bDropSubObjects = 0;
    player->m_loadedShopUnitPosition = CShort3(4, 4, 4);
    // From here the lists and the queue are the only holders.
    for (Unit* unit : m_units)
        unit->Release();
    // Cleared because the references are gone; TearDown would otherwise release these units again.
    m_units.clear();

    // After the load the sound set follows the loaded side, which plays on this machine now.
    m_side.m_input = 1;
    testsupport::FakeSoundSink sounds;
    // Saved after m_input was changed, so the archived game player carries 1 while the saving side
    // still has no sound set.
    const std::vector<uint8_t> bytes = SaveThrough(m_registry, player);
    // Starts at -1 so that a state which was never written cannot pass for 0.
    int32_t state = -1;
    CPlayer* loaded = LoadThrough<CPlayer>(m_registry, bytes, state);
    ASSERT_EQ(state, 0);
    ASSERT_NE(loaded, nullptr);
    // A field that Save writes but Load loses would change this second set of bytes. The checks
    // after it cover what equal bytes cannot show, such as the back link of the computer player
    // and the sound set.
    EXPECT_EQ(SaveThrough(m_registry, loaded), bytes);
    // Comparing bit patterns is stricter than ==, which takes 0 and -0 as equal.
    EXPECT_EQ(std::bit_cast<uint32_t>(loaded->m_money), std::bit_cast<uint32_t>(123.5f));
    EXPECT_EQ(std::bit_cast<uint32_t>(loaded->m_moneyMaximum), std::bit_cast<uint32_t>(200.0f));
    EXPECT_EQ(loaded->GetNumber(), 3);
    ASSERT_NE(loaded->GetSoundSet(), nullptr);
    EXPECT_EQ(loaded->GetSoundSet()->GetTypeId(), FindRecordByName("Voices"));
    ASSERT_NE(loaded->GetAI(), nullptr);
    EXPECT_EQ(loaded->GetAI()->GetPlayer(), loaded);
    ASSERT_EQ(loaded->m_aQueue.GetSize(), 1);
    EXPECT_NE(loaded->m_aQueue[0].command->GetTarget(), nullptr);
    EXPECT_EQ(loaded->m_aIgnoreNotify[0], tower);

    // Fetched before the side is released. The side does not own its game player, so the test
    // deletes it once the side has let go.
    CGamePlayer* loadedSide = loaded->GetGamePlayer();
    loaded->Release();
    delete loadedSide;
    player->Release();
}

TEST_F(Player, ADamagedRecordFailsWithState2BeforeAllocatingItsCounts)
{
    Unit* unit = NewUnit(m_player);
    Queue(12, {unit});
    // No archive: the references travel as null.
    std::vector<uint8_t> bytes;
    {
        uint8_t* block = nullptr;
        int32_t size = 0;
        CMemoryStream stream(&block, &size, CStream::ModeWrite);
        m_player->Save(stream);
        // The block and its size are read only after Close. The block then belongs to the test,
        // which copies and deletes it.
        stream.Close();
        bytes.assign(block, block + size);
        delete[] block;
    }
    // The cut record, and one whose queued command claims 0x7FFFFFFF units.
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 40);
    // The unit count to be damaged lies at offset 443. The 40-byte copy ends long before it, so
    // the two cases fail in different parts of Load.
    std::vector<uint8_t> huge = bytes;
    // Flag word, three references, world index, controller, IFF, number, alliance, spare, five absent lists,
    // flagged list, serial, money, talk table (74 ticks, 14 empty texts), tick, announcements, queue-filled flag,
    // queue count and step, done word, command reference: then the unit list's count.
    const size_t at = 4 + 4 + 4 + 4 + 4 + 2 + 4 + 2 + 2 + 5 + 8 + 4 + 12 + 74 * 4 + 14 * 4 + 4 + 8 + 4 + 8 + 4 + 4;
    // These checks guard the sum above. The byte found there must be 1, the low byte of the count
    // for the single queued unit; if the record's layout changes, the test stops here instead of
    // damaging some other field.
    ASSERT_LT(at + 4, huge.size());
    ASSERT_EQ(huge[at], 1);
    // Low byte first, the four bytes make 0x7FFFFFFF. That is the largest positive int32_t, so a
    // check for negative counts would let it through.
    huge[at] = 0xFF;
    huge[at + 1] = 0xFF;
    huge[at + 2] = 0xFF;
    huge[at + 3] = 0x7F;
    // A cut record ends the stream; a count beyond its bytes is refused with state 2.
    const std::pair<std::vector<uint8_t>, int32_t> cases[] = {{cut, CStream::StateEnd},
                                                             {huge, CStream::StateNotAllowed}};
    for (const auto& [damaged, expected] : cases)
    {
        CPlayer player;
        int32_t state = -1;
        auto* block = new uint8_t[damaged.size()];
        std::copy(damaged.begin(), damaged.end(), block);
        int32_t size = static_cast<int32_t>(damaged.size());
        {
            // The inner scope ends the stream before its block is deleted; a stream opened for
            // reading leaves the block to the test.
            CMemoryStream stream(&block, &size, CStream::ModeRead);
            // Load answers 1 even for a damaged record. Only the stream's state tells of the
            // failure, so a caller has to look there.
            EXPECT_EQ(player.Load(stream), 1);
            state = stream.GetState();
        }
        delete[] block;
        EXPECT_EQ(state, expected);
        // An entry whose reading failed must not stay behind in the queue.
        EXPECT_EQ(player.m_aQueue.GetSize(), 0);
    }
}

} // namespace
} // namespace playerstest
