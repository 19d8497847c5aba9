// The command entry of active objects: recording modes, the command list, acknowledgement voices, the list's advance
// and the pending voice.
#include "objects/CActive.h"

#include "app/state/GameFlowValues.h"
#include "objects/CCommand.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "tests/support/FakeSoundSink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// An active object whose confinement and list start are set by the test and that records its class-form commands.
class Unit : public CActive
{
public:
    using CActive::SetCommand;
    // Stands in for a unit's own handling: it notes the number and accepts. A number in handled
    // therefore means that the entry form passed the command on instead of recording or refusing
    // it. The using declaration above is needed because this override would otherwise hide the
    // entry form with four arguments.
    int32_t SetCommand(CCommand* command) override
    {
        handled.push_back(command->m_nCom);
        return 1;
    }
    int32_t IsConfined() override { return confined; }
    int32_t DefersListStart() override { return defers; }
    uint16_t GetHitPoints() override { return hitPoints; }
    uint16_t GetMaxHitPoints() override { return 100; }

    // The recorded commands as plain numbers in list order, so that a test can compare them with a
    // literal.
    std::vector<int32_t> List() const
    {
        std::vector<int32_t> numbers;
        for (const CCommand* entry : GetCommandList())
            numbers.push_back(entry->m_nCom);
        return numbers;
    }
    int32_t Current() const { return GetCurrentCommand() != nullptr ? GetCurrentCommand()->m_nCom : -1; }

    // Grows over the life of the unit and is never cleared, so expected values include the setup
    // commands.
    std::vector<int32_t> handled;
    int32_t confined = 0;
    int32_t defers = 0;
    uint16_t hitPoints = 100;
};

// Gives each test a unit owned by a player with a local controller, without which no voice plays.
// The test keeps one reference to every command it makes, so reference counts can be checked after
// the unit has let go of its own.
class ActiveCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fixed start tick, from which the pending voice test counts its ages.
        g_nGameTick = 1000;
        m_player = new CPlayer();
        m_controller = new CLocalPlayer();
        m_player->SetController(m_controller);
        m_unit = new Unit();
        m_unit->SetPlayer(m_player);
    }
    // Drops the test's own references to the commands, then the unit, then its player. It leaves
    // m_commands filled, so whoever calls SetUp again must clear the vector first, or the same
    // commands would be released twice.
    void TearDown() override
    {
        for (CCommand* command : m_commands)
            command->Release();
        m_unit->Release();
        // The player must let go of the controller before it is deleted, or it would be left with
        // a dangling pointer.
        m_player->SetController(nullptr);
        delete m_controller;
        m_player->Release();
        g_nGameTick = 0;
    }

    // A command with the number; the entry takes references of its own.
    CCommand* Command(int32_t number)
    {
        m_commands.push_back(new CCommand(static_cast<uint16_t>(number)));
        return m_commands.back();
    }
    // Sends a new command through the entry form. With the defaults it asks for no voice, which is
    // also how the setup commands are sent.
    int32_t Send(int32_t number, int32_t acknowledge = 0, int32_t allAccept = 0, int32_t replaceMove = 0)
    {
        return m_unit->SetCommand(Command(number), acknowledge, allAccept, replaceMove);
    }
    std::vector<int32_t> VoiceKinds() const
    {
        std::vector<int32_t> kinds;
        for (const auto& voice : m_sounds.Voices())
            kinds.push_back(voice.kind);
        return kinds;
    }

    testsupport::FakeSoundSink m_sounds;
    CPlayer* m_player = nullptr;
    CLocalPlayer* m_controller = nullptr;
    Unit* m_unit = nullptr;
    std::vector<CCommand*> m_commands;
};

// One row of the table: the unit's state and the command sent, then what must hold afterwards.
// Rows are filled by position, so a field added or moved here shifts every row.
struct EntryCase
{
    const char* name;
    std::vector<int32_t> setup; // commands sent first, without acknowledgement
    int32_t confined;
    int32_t defers;
    int32_t selected;
    int32_t command;
    int32_t acknowledge;
    int32_t allAccept;
    int32_t replaceMove;
    // Afterwards:
    std::vector<int32_t> list;
    // -1 when no entry is being carried out, -2 when the list waits for a deferred start,
    // otherwise a position in the list.
    int32_t index;
    // Independent of the index: when a running list is dropped for an unvoiced 7, the index
    // becomes -1 while the old 8 is still the current command.
    int32_t current; // -1: none
    // Bits, as the rows show: 1 after 326, 2 after 329, 4 while a list runs and 8 after 331. A
    // quick recording whose list has started thus reads 6.
    uint32_t flags;
    std::vector<int32_t> voices;
    std::vector<int32_t> handled; // class-form calls, setup included
    // 0 for a refused command, 1 otherwise, including commands that change nothing.
    int32_t answer;
};

// Covers how the entry form chooses between running a command, recording it, steering the list and
// refusing it, and which voice follows. A refused command must leave list and flags as they were
// when a voice was asked for.
TEST_F(ActiveCommands, EntryFormByFlagsListAndCommand)
{
    // For example, 326, 8, 7 records the list {8, 7}. Another 7 with replaceMove takes the place
    // of the waiting 7 and the list stays {8, 7}; without it the list becomes {8, 7, 7}. Neither
    // reaches the class form, so handled stays empty.
    const std::vector<EntryCase> cases = {
        {"plain command runs at once and empties the list", {326, 7, 327}, 0, 0, 1, 8, 1, 0, 0, {}, -1, -1, 0, {3}, {8},
         1},
        {"attack acknowledged with kind 4", {}, 0, 0, 1, 12, 1, 0, 0, {}, -1, -1, 0, {4}, {12}, 1},
        {"not selected: kind 3 plays only while selected", {}, 0, 0, 0, 8, 1, 0, 0, {}, -1, -1, 0, {}, {8}, 1},
        {"command 25 is never acknowledged", {}, 0, 0, 1, 25, 1, 1, 0, {}, -1, -1, 0, {}, {25}, 1},
        {"table kind -1 plays nothing", {}, 0, 0, 1, 24, 1, 0, 0, {}, -1, -1, 0, {}, {24}, 1},
        {"confined with allAccept: kind 2", {}, 1, 0, 1, 8, 1, 1, 0, {}, -1, -1, 0, {2}, {8}, 1},
        {"confined hold keeps its table kind", {}, 1, 0, 1, 15, 1, 1, 0, {}, -1, -1, 0, {}, {15}, 1},
        {"confined without allAccept: no voice", {}, 1, 0, 1, 8, 1, 0, 0, {}, -1, -1, 0, {}, {8}, 1},
        {"immediate command bypasses recording", {326}, 0, 0, 1, 40, 0, 0, 0, {}, -1, -1, 1, {}, {40}, 1},
        {"record: move replaces a waiting move", {326, 8, 7}, 0, 0, 1, 7, 0, 0, 1, {8, 7}, -1, -1, 1, {}, {}, 1},
        {"record: without replace the list grows", {326, 8, 7}, 0, 0, 1, 7, 0, 0, 0, {8, 7, 7}, -1, -1, 1, {}, {}, 1},
        {"326 while recording changes nothing", {326, 8}, 0, 0, 1, 326, 0, 0, 0, {8}, -1, -1, 1, {}, {}, 1},
        {"quick record: first command current", {329}, 0, 0, 1, 8, 0, 0, 0, {8}, 0, 8, 6, {}, {}, 1},
        {"quick record: deferred start", {329}, 0, 1, 1, 8, 0, 0, 0, {8}, -2, -1, 6, {}, {}, 1},
        {"quick record: second command only joins", {329, 8}, 0, 0, 1, 9, 0, 0, 0, {8, 9}, 0, 8, 6, {}, {}, 1},
        {"quick record: replaced current move", {329, 7}, 0, 0, 1, 7, 0, 0, 1, {7}, 0, 7, 6, {}, {}, 1},
        {"329 on an exhausted list empties it", {326, 8, 327}, 0, 0, 1, 329, 0, 0, 0, {}, -1, -1, 2, {}, {}, 1},
        {"328 starts the list at its first entry", {326, 8, 9}, 0, 0, 1, 328, 0, 0, 0, {8, 9}, 0, 8, 4, {}, {}, 1},
        {"328 on an empty list", {}, 0, 0, 1, 328, 0, 0, 0, {}, -1, -1, 0, {}, {}, 1},
        {"331 switches repeat on", {326, 8}, 0, 0, 1, 331, 0, 0, 0, {8}, -1, -1, 8, {}, {}, 1},
        {"332..340 go to the class form unacknowledged", {326}, 0, 0, 1, 335, 1, 0, 0, {}, -1, -1, 1, {}, {335}, 1},
        {"4 is refused", {326, 8}, 0, 0, 1, 4, 1, 0, 0, {8}, -1, -1, 1, {}, {}, 0},
        {"197 is refused", {326, 8}, 0, 0, 1, 197, 1, 0, 0, {8}, -1, -1, 1, {}, {}, 0},
        {"325 is refused", {326, 8}, 0, 0, 1, 325, 1, 0, 0, {8}, -1, -1, 1, {}, {}, 0},
        {"341 is refused", {326, 8}, 0, 0, 1, 341, 1, 0, 0, {8}, -1, -1, 1, {}, {}, 0},
        // Without voice: the usual order from a script, taken before the other forms are looked at.
        {"without voice: runs at once", {}, 0, 0, 1, 8, 0, 0, 0, {}, -1, -1, 0, {}, {8}, 1},
        {"without voice, confined: runs at once", {}, 1, 0, 1, 8, 0, 1, 0, {}, -1, -1, 0, {}, {8}, 1},
        {"without voice: 5 and 196 are unit commands", {5}, 0, 0, 1, 196, 0, 0, 0, {}, -1, -1, 0, {}, {5, 196}, 1},
        {"without voice: 4 is refused", {}, 0, 0, 1, 4, 0, 0, 0, {}, -1, -1, 0, {}, {}, 0},
        {"without voice: 197 is refused", {}, 0, 0, 1, 197, 0, 0, 0, {}, -1, -1, 0, {}, {}, 0},
        {"without voice: immediate commands", {21, 33, 47, 75}, 0, 0, 1, 99, 0, 0, 0, {}, -1, -1, 0, {}, {21, 33, 47,
         75, 99}, 1},
        {"without voice: the neighbours of immediate commands", {20, 22, 32, 48, 74}, 0, 0, 1, 100, 0, 0, 0, {}, -1,
         -1, 0, {}, {20, 22, 32, 48, 74, 100}, 1},
        {"without voice: an ended list is dropped", {326, 8, 327}, 0, 0, 1, 9, 0, 0, 0, {}, -1, -1, 0, {}, {9}, 1},
        {"without voice: a running list is dropped", {326, 8, 9, 328}, 0, 0, 1, 7, 0, 0, 0, {}, -1, 8, 0, {}, {7},
         1},
        {"without voice: a repeated list is dropped", {326, 8, 331}, 0, 0, 1, 7, 0, 0, 0, {}, -1, -1, 8, {}, {7}, 1},
        {"without voice, quick recording: recorded", {329}, 0, 0, 1, 7, 0, 0, 0, {7}, 0, 7, 6, {}, {}, 1},
        {"without voice: a waiting list start is dropped", {329, 330}, 0, 1, 1, 8, 0, 0, 0, {}, -1, -1, 0, {}, {8}, 1},
        {"without voice: an immediate command keeps a waiting list start", {329, 330}, 0, 1, 1, 40, 0, 0, 0, {}, -2,
         -1, 0, {}, {40}, 1},
    };
    for (const EntryCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once, so each round first removes the previous
        // objects. Those of the last round are left to the framework's own TearDown.
        TearDown();
        m_commands.clear();
        // A sink for this row alone, so that voices of earlier rows cannot be counted.
        testsupport::FakeSoundSink sounds;
        SetUp();
        // Set before any command is sent, because the setup commands may already start a list and
        // ask whether to defer it.
        m_unit->confined = c.confined;
        m_unit->defers = c.defers;
        // The second argument 0 selects without a voice, which would otherwise appear among the
        // expected kinds.
        m_unit->SetSelected(c.selected, 0);
        for (int32_t number : c.setup)
            Send(number);
        EXPECT_EQ(Send(c.command, c.acknowledge, c.allAccept, c.replaceMove), c.answer);
        EXPECT_EQ(m_unit->List(), c.list);
        EXPECT_EQ(m_unit->GetCommandIndex(), c.index);
        EXPECT_EQ(m_unit->Current(), c.current);
        EXPECT_EQ(m_unit->GetCommandFlags(), c.flags);
        // VoiceKinds reads the fixture's sink, so the kinds are collected here from the sink of
        // this row.
        std::vector<int32_t> kinds;
        for (const auto& voice : sounds.Voices())
            kinds.push_back(voice.kind);
        EXPECT_EQ(kinds, c.voices);
        EXPECT_EQ(m_unit->handled, c.handled);
    }
}

TEST_F(ActiveCommands, ListHoldsItsOwnReferences)
{
    CCommand* move = Command(7);
    Send(326);
    m_unit->SetCommand(move, 0, 0, 0);
    // One reference is the test's, the other the list's.
    EXPECT_EQ(move->GetRefCount(), 2);
    // The new 7 replaces the waiting one, and the list must give up its reference to the old
    // command.
    m_unit->SetCommand(Command(7), 0, 0, 1);
    EXPECT_EQ(move->GetRefCount(), 1);
    Send(327);
    Send(328);
    // In the list and current.
    EXPECT_EQ(m_unit->GetCurrentCommand()->GetRefCount(), 3);
    // An unvoiced order drops the running list, so no entries remain.
    Send(8);
    EXPECT_EQ(m_unit->GetCommandList().GetSize(), 0);
}

TEST_F(ActiveCommands, AdvanceWalksTheListAndRepeats)
{
    Send(326);
    Send(8);
    Send(9);
    Send(10);
    // Sent while still recording: 328 ends the recording and starts the list at 8.
    Send(328);
    // Another command than the current one's entry changes nothing.
    m_unit->AdvanceCommandQueue(Command(8), 0);
    // The command passed above also had the number 8 but was another object, so entries are
    // matched by identity and not by number.
    EXPECT_EQ(m_unit->GetCommandIndex(), 0);
    m_unit->AdvanceCommandQueue(m_unit->GetCurrentCommand(), 0);
    EXPECT_EQ(m_unit->Current(), 9);
    m_unit->AdvanceCommandQueue(m_unit->GetCurrentCommand(), 0);
    // Advancing past 10, the last entry, ends the run.
    m_unit->AdvanceCommandQueue(m_unit->GetCurrentCommand(), 0);
    // Run out without repeat.
    EXPECT_EQ(m_unit->GetCommandIndex(), -1);
    EXPECT_EQ(m_unit->GetCommandFlags(), 0u);
    // Running out keeps the entries, which is why 328 can start the same list again below.
    EXPECT_EQ(m_unit->List(), (std::vector<int32_t>{8, 9, 10}));

    // Repeat with keep: cycles back to the first entry after the last.
    Send(331);
    Send(328);
    // Three advances over three entries: 8 to 9, 9 to 10, and 10 back to 8.
    for (int32_t i = 0; i < 3; ++i)
        m_unit->AdvanceCommandQueue(m_unit->GetCurrentCommand(), 1);
    EXPECT_EQ(m_unit->GetCommandIndex(), 0);
    EXPECT_EQ(m_unit->Current(), 8);
    // Repeat without keep: the finished entry leaves, the index names the next one.
    m_unit->AdvanceCommandQueue(m_unit->GetCurrentCommand(), 0);
    EXPECT_EQ(m_unit->List(), (std::vector<int32_t>{9, 10}));
    // Removing 8 moved 9 into position 0, so the index stays while the current command changes.
    EXPECT_EQ(m_unit->GetCommandIndex(), 0);
    EXPECT_EQ(m_unit->Current(), 9);
    m_unit->AdvanceCommandQueue(m_unit->GetCurrentCommand(), 0);
    m_unit->AdvanceCommandQueue(m_unit->GetCurrentCommand(), 0);
    // The list emptied: repeat and list execution end.
    EXPECT_EQ(m_unit->GetCommandIndex(), -1);
    EXPECT_EQ(m_unit->GetCommandFlags(), 0u);
}

// Covers a unit that cannot begin at once: the first recorded command only marks the list as
// waiting, and the next advance starts it.
TEST_F(ActiveCommands, DeferredQuickListStartsAtTheNextAdvance)
{
    m_unit->defers = 1;
    Send(329);
    Send(8);
    EXPECT_EQ(m_unit->GetCommandIndex(), -2);
    EXPECT_EQ(m_unit->Current(), -1);
    // Joins the waiting list without starting it; 8 must still come first.
    Send(9);
    // The next advance starts the list with its first entry, whatever finished.
    m_unit->AdvanceCommandQueue(nullptr, 0);
    EXPECT_EQ(m_unit->GetCommandIndex(), 0);
    EXPECT_EQ(m_unit->Current(), 8);
}

TEST_F(ActiveCommands, VoicesByModeAndThePendingVoice)
{
    // Exactly half of the maximum of 100, the limit that still counts as wounded.
    m_unit->hitPoints = 50;
    // Mode 0 plays unselected, wounded at half the maximum; positioned with the position.
    EXPECT_EQ(m_unit->PlayVoiceAt(6, CShort3{1, 2, 3}), 1);
    ASSERT_EQ(m_sounds.Voices().size(), 1u);
    EXPECT_EQ(m_sounds.Voices()[0].wounded, 1);
    EXPECT_TRUE(m_sounds.Voices()[0].positioned);
    // Mode 2 is left pending with the tick; mode 1 unselected plays nothing.
    EXPECT_EQ(m_unit->PlayVoice(5), 2);
    // Refused because the unit is not selected, and it must not disturb the pending 5.
    EXPECT_EQ(m_unit->PlayVoice(3), 0);
    EXPECT_EQ(m_sounds.Voices().size(), 1u);
    EXPECT_EQ(m_unit->GetPendingVoice(), 5);
    // 30 ticks after the voice was left at 1000, which is still in time.
    g_nGameTick = 1030;
    EXPECT_EQ(m_unit->TakePendingVoice(), 5);
    // Taking a voice also clears it, so it is handed out once.
    EXPECT_EQ(m_unit->TakePendingVoice(), -1);
    // Older than 30 ticks: dropped when collected.
    m_unit->PlayVoice(8);
    // The 8 was left at tick 1030 and is now 31 ticks old, one too many.
    g_nGameTick = 1061;
    EXPECT_EQ(m_unit->TakePendingVoice(), -1);
    EXPECT_EQ(m_unit->GetPendingVoice(), CActive::NoVoice);
    // Selecting with voice: kind 0, or 1 when confined. No local player: nothing.
    m_unit->SetSelected(1, 1);
    // The unit is already selected; selecting it again with voice still plays, now with the
    // confined kind.
    m_unit->confined = 1;
    m_unit->SetSelected(1, 1);
    // The 6 comes from PlayVoiceAt at the start. The pending 5 and 8 never reached the sink.
    EXPECT_EQ(VoiceKinds(), (std::vector<int32_t>{6, 0, 1}));
    m_player->SetController(nullptr);
    // Kind 6 played at the start even unselected, so only the missing controller can silence it
    // here.
    EXPECT_EQ(m_unit->PlayVoice(6), 0);
    EXPECT_EQ(m_unit->IsSelected(), 1);
    // Deselecting has to work without a controller too, even when a voice is asked for.
    m_unit->SetSelected(0, 1);
    EXPECT_EQ(m_unit->IsSelected(), 0);
    m_player->SetController(m_controller);
}

} // namespace
