// Platoons: members with offsets from a leader, their set-up, script changes, turns, sorting, radius, bounds and
// relations, the end of an empty platoon, the way commands reach the script and the members, and the saved form.
#include "ai/CAIPlatoon.h"
#include "app/state/GameFlowValues.h"
#include "core/CGuid.h"
#include "core/CInt4.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "objects/CClassRegistry.h"
#include "objects/CCommand.h"
#include "objects/CParRecord.h"
#include "objects/ClassIds.h"
#include "objects/TypeRecordFields.h"
#include "objects/units/CMoveable.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/PlayerQueueTables.h"
#include "script/mission/CAIW.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CNativeScript.h"
#include "script/runtime/CScriptInstance.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/CorpusSeeds.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/TraceLogCapture.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platoontest
{
namespace
{

// Holds both map cells and offsets between them, so the fields are signed. The defaulted
// comparison lets whole vectors of cells be checked in one expectation, order included.
struct Cell
{
    int32_t x;
    int32_t y;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// A unit standing on a cell that records the commands it is given instead of acting on them; the class id may make
// it a builder.
class Trooper : public CMoveable
{
public:
    Trooper(CPlayer* owner, Cell cell, uint32_t classId, int32_t speed) : m_classId(classId)
    {
        // The flags are set by hand because the unit is put on its cell directly, without being
        // placed through a world.
        m_flags |= FlagLinked | FlagActive | FlagPlaced;
        SetPlayer(owner);
        // The record needs its field count before a field can be written. The speed goes into the
        // field of the first terrain class alone, and sorting tells units apart by it.
        m_type.SetFieldCount(UnitTypeFields::FirstTerrainClass + UnitTypeFields::TerrainClasses);
        m_type.SetInt(UnitTypeFields::FirstTerrainClass, speed);
        m_pTypeRecord = &m_type;
        MoveTo(cell);
    }
    uint32_t GetClassId() const override { return m_classId; }
    using CMoveable::SetCommand;
    // Copies the number, the x and y of the first position and the parameter into three parallel
    // vectors, so entry i of each belongs to the same command. Nothing of the command object is
    // held, so the sender may release it at once. The answer 1 accepts every command.
    int32_t SetCommand(CCommand* command, int32_t acknowledge, int32_t allAccept, int32_t replaceMove) override
    {
        (void)acknowledge, (void)allAccept, (void)replaceMove;
        numbers.push_back(command->m_nCom);
        destinations.push_back({command->m_pos1.x, command->m_pos1.y});
        params.push_back(command->m_dwParam);
        return 1;
    }
    void MoveTo(Cell cell)
    {
        // A cell is 256 position units wide and the unit stands in its middle: cell 10 becomes 10
        // * 256 + 128 = 2688, and At() gets back 2688 >> 8 = 10. The height is reset to 0, so a
        // level has to be set after the move.
        m_ptLoc.SetU(static_cast<uint16_t>(cell.x * 256 + 128), static_cast<uint16_t>(cell.y * 256 + 128), 0);
    }
    // The cast to unsigned comes before the shift, so a coordinate above 32767 does not bring sign
    // bits into the cell number.
    Cell At() const { return {static_cast<uint16_t>(m_ptLoc.x) >> 8, static_cast<uint16_t>(m_ptLoc.y) >> 8}; }
    // A level is 8192 height units, so level 1 is stored as z = 8192.
    void SetLevel(int32_t level) { m_ptLoc.z = static_cast<int16_t>(level << 13); }
    void SetLinked(bool linked) { m_flags = linked ? (m_flags | FlagLinked) : (m_flags & ~FlagLinked); }
    void SetSideMask(uint16_t mask) { m_wPlayerMask = mask; }
    // Plays the end of a move by jumping to the last recorded destination. At least one command
    // must have been received since the last clearing, as back() on an empty vector is undefined.
    void Arrive() { MoveTo(destinations.back()); }

    std::vector<int32_t> numbers;
    std::vector<Cell> destinations;
    std::vector<uint32_t> params;

private:
    uint32_t m_classId;
    CParRecord m_type;
};

// A platoon whose in-service bit a test sets.
class Group : public CAIPlatoon
{
public:
    void SetInService(bool on) { m_flags = on ? (m_flags | FlagActive) : (m_flags & ~FlagActive); }
};

// A platoon script: records the commands it hears (with their arguments) and answers 1 unless told otherwise.
class RecordingScript : public CNativeScript
{
public:
    // Reports the platoon kind, which lets the module stand in for a platoon script.
    uint32_t GetScriptKind() const override { return CAIPlatoon::ScriptClass; }
    bool HasCommand(int32_t) const override { return true; }
    // The command is noted before the answer is looked up, so a declined command shows in heard as
    // well. lastArguments holds the latest command alone, while heard grows until a test clears
    // it.
    int32_t RunCommand(CScriptInstance&, int32_t command, const int32_t* arguments, int32_t count) override
    {
        heard.push_back(command);
        lastArguments.assign(arguments, arguments + count);
        // find() is used instead of the index operator, which would add a missing entry with the
        // value 0 and so turn the default answer 1 into a refusal.
        const auto answer = answers.find(command);
        return answer != answers.end() ? answer->second : 1;
    }

    std::vector<int32_t> heard;
    std::vector<int32_t> lastArguments;
    std::map<int32_t, int32_t> answers;
};

// A recording script module under an id for as long as it lives; a module registered under the id before comes
// back afterwards.
class ScriptModule
{
public:
    explicit ScriptModule(uint8_t first) : ScriptModule(IdOf(first)) {}
    // The former module is looked up in the initialiser list, before the body registers the new
    // one under the same id. The other way round, the lookup would find this object's own script.
    explicit ScriptModule(const CGuid& id) : m_id(id), m_previous(NativeScripts::Find(id))
    {
        NativeScripts::Register(m_id, &script);
    }
    // Its own entry goes first and the former module is put back after it. Objects sharing an id
    // therefore have to be destroyed in the reverse order of their making.
    ~ScriptModule()
    {
        NativeScripts::Unregister(m_id);
        if (m_previous != nullptr)
            NativeScripts::Register(m_id, m_previous);
    }
    // The registry holds the address of the script member, so a copy would have a script that is
    // not the registered one, and its destructor would drop the entry of the original.
    ScriptModule(const ScriptModule&) = delete;
    ScriptModule& operator=(const ScriptModule&) = delete;

    static CGuid IdOf(uint8_t first)
    {
        // The bytes not listed are zero, so ids made here differ in their first byte only.
        // EvenIdsOnly looks at that same byte.
        const uint8_t bytes[16] = {first, 0x7A, 0x70};
        return CGuid::FromBytes(bytes);
    }
    // Attaches the module directly, past the checks of SetScriptId. The script hears no start
    // command this way, so heard is still empty afterwards. A failed assertion leaves this
    // function only; the calling test goes on.
    void AttachTo(CAIPlatoon& platoon) const
    {
        CCompiledScript* module = CCompiledScript::GetByFileId(m_id);
        ASSERT_NE(module, nullptr);
        platoon.AttachScript(module);
        // Gives back the reference from the lookup once the platoon has been given the module.
        CCompiledScript::Release(module);
    }
    const CGuid& Id() const { return m_id; }

    RecordingScript script;

private:
    CGuid m_id;
    CNativeScript* m_previous;
};

// SetUp writes this into the world, and the two limits below are derived from it, so the expected
// bounds follow when it changes.
constexpr int32_t kBorder = 2;
// The map bounds of the 64 x 64 world with border 2: 3 .. 61.
constexpr int32_t kMapLow = kBorder + 1;
constexpr int32_t kMapHigh = 64 - kBorder - 1;

// A world with two computer players and one platoon in service for the first of them. The fixture
// holds a reference to the platoon and to each unit made through Unit(), so these outlive leaving,
// Dispose or a platoon's end and can still be inspected; tests release whatever they create
// themselves.
class Platoons : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        world = AddWorld(0);
        world->m_nBorder = kBorder;
        own = AddPlayer(2, CGamePlayer::ControlComputer, 0);
        other = AddPlayer(3, CGamePlayer::ControlComputer, 0);
        ASSERT_NE(own, nullptr);
        ASSERT_NE(other, nullptr);
        platoon = new Group();
        // In service, the platoon may become empty and still answer 1 from Step, so tests can
        // remove members freely.
        platoon->SetInService(true);
        platoon->SetPlayer(own);
    }
    // The platoon is released first, while its units and script modules still exist, then the
    // units, then the modules. The base fixture comes last because the objects refer to its world
    // and players.
    void TearDown() override
    {
        platoon->Release();
        for (Trooper* unit : units)
            unit->Release();
        units.clear();
        // After the platoons: their scripts run the handlers to the end.
        modules.clear();
        // The tick is global and the trace test sets it to 77, so it is put back for the tests
        // that follow.
        g_nGameTick = 0;
        ObjectFixture::TearDown();
    }

    // A recording script module under the id {first, ...} for the rest of the test.
    ScriptModule& Module(uint8_t first)
    {
        // The modules are held by pointer because the registry and the returned reference both
        // need a fixed address, which a growing vector would not give its elements.
        modules.push_back(std::make_unique<ScriptModule>(first));
        return *modules.back();
    }

    // A unit of the side on the cell, joined to the platoon unless told otherwise.
    Trooper* Unit(Cell cell, bool join = true, uint32_t classId = ClassIds::Moveable, int32_t speed = 0,
                  CPlayer* side = nullptr)
    {
        // units keeps the order of creation, whatever happens to the order inside the platoon. The
        // first unit to join becomes the leader, and later ones get their offsets from its cell at
        // the time they join.
        auto* unit = new Trooper(side != nullptr ? side : own, cell, classId, speed);
        units.push_back(unit);
        if (join)
        {
            EXPECT_EQ(unit->SetPlatoon(platoon, 1), 1);
        }
        return unit;
    }
    // Reads the entries directly, so a negative offset stays negative here. GetMemberOffsetX
    // answers the same stored value as an unsigned 16-bit number.
    std::vector<Cell> Offsets() const
    {
        std::vector<Cell> offsets;
        for (const CPlatoonMember& entry : platoon->GetMembers())
            offsets.push_back({entry.dx, entry.dy});
        return offsets;
    }
    // The pointers are borrowed: no reference is added, so they are good for comparing while the
    // fixture holds the units.
    std::vector<CActive*> Members() const
    {
        std::vector<CActive*> members;
        for (const CPlatoonMember& entry : platoon->GetMembers())
            members.push_back(entry.member);
        return members;
    }
    // The caller owns the command and must release it. Positions are stored as bytes, so x and y
    // have to lie in 0 .. 255; the third byte is fixed at 1 and shows up as the third script
    // argument.
    static CCommand* Command(int32_t number, int32_t x = 0, int32_t y = 0)
    {
        auto* command = new CCommand(static_cast<uint16_t>(number));
        command->m_pos1 = CByte3(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 1);
        return command;
    }
    // Gives the platoon a command through its class entry and answers the answer.
    int32_t Give(int32_t number, int32_t x = 0, int32_t y = 0)
    {
        CCommand* command = Command(number, x, y);
        const int32_t answer = platoon->SetCommand(command);
        // Only the reference of this function is dropped. A command that the platoon keeps can
        // still be read through GetScriptCommand afterwards.
        command->Release();
        return answer;
    }
    // Expectations compare the complete recorded lists, so a test sending several rounds has to
    // clear between them. Units outside the platoon are cleared too.
    void ClearReceived()
    {
        for (Trooper* unit : units)
        {
            unit->numbers.clear();
            unit->destinations.clear();
            unit->params.clear();
        }
    }

    CW* world = nullptr;
    CPlayer* own = nullptr;
    CPlayer* other = nullptr;
    Group* platoon = nullptr;
    std::vector<Trooper*> units;
    std::vector<std::unique_ptr<ScriptModule>> modules;
};

TEST_F(Platoons, MembersJoinWithTheirOffsetsFromTheLeaderAndLeaveThroughTheirUnits)
{
    EXPECT_EQ(platoon->GetJoinWord(), -1);
    Trooper* leader = Unit({10, 10});
    Trooper* second = Unit({12, 9});
    Trooper* third = Unit({7, 14});
    EXPECT_EQ(platoon->GetJoinWord(), 0);
    // With the leader on (10, 10), the unit on (12, 9) gets (2, -1) and the one on (7, 14) gets
    // (-3, 4).
    EXPECT_EQ(Offsets(), (std::vector<Cell>{{0, 0}, {2, -1}, {-3, 4}}));
    EXPECT_EQ(platoon->GetMember(2), third);
    EXPECT_EQ(platoon->GetMember(3), nullptr);
    EXPECT_EQ(platoon->GetMember(-1), nullptr);

    // The leader goes: entry 1 leads at (0, 0) and the third keeps its place relative to it.
    EXPECT_EQ(platoon->RemoveMember(leader), 1);
    EXPECT_EQ(leader->GetPlatoon(), nullptr);
    EXPECT_EQ(Members(), (std::vector<CActive*>{second, third}));
    // The new leader's old offset is subtracted from the rest: (-3, 4) - (2, -1) = (-5, 5), which
    // is also (7, 14) - (12, 9).
    EXPECT_EQ(Offsets(), (std::vector<Cell>{{0, 0}, {-5, 5}}));
    // An object that is no member is no error.
    EXPECT_EQ(platoon->RemoveMember(leader), 1);

    // A unit joining another platoon leaves this one; a unit that goes away leaves too.
    auto* elsewhere = new CAIPlatoon();
    EXPECT_EQ(third->SetPlatoon(elsewhere, 1), 1);
    EXPECT_EQ(Members(), std::vector<CActive*>{second});
    EXPECT_EQ(elsewhere->GetMember(0), third);
    // Releasing the last reference to the other platoon clears the link of the unit still in it.
    elsewhere->Release();
    EXPECT_EQ(third->GetPlatoon(), nullptr);
    // The unit object itself lives on through the fixture's reference; just its membership ends.
    second->UnregisterNet(0);
    EXPECT_EQ(platoon->GetMemberCount(), 0);
}

TEST_F(Platoons, AnEmptyPlatoonEndsAtItsStepOnlyOutOfServiceOrWhenToldToGoOnceEmpty)
{
    struct Case
    {
        const char* what;
        bool inService;
        bool disposeWhenEmpty;
        int32_t step;
    };
    // An answer of 0 from Step reports the end. Being in service holds an empty platoon alive,
    // unless the dispose bit is set, which wins over it.
    for (const Case& c : {Case{"in service", true, false, 1}, Case{"dispose when empty", true, true, 0},
                          Case{"out of service", false, false, 0}})
    {
        auto* group = new Group();
        group->SetPlayer(own);
        group->SetInService(c.inService);
        group->SetStateBits(CAIPlatoon::StateDisposeWhenEmpty, c.disposeWhenEmpty ? 1 : 0);
        // Made without joining, since Unit() would put it into the fixture's platoon instead of
        // this group.
        Trooper* only = Unit({10, 10}, false);
        only->SetPlatoon(group, 1);
        EXPECT_EQ(group->RemoveMember(only), 1);
        EXPECT_EQ(group->GetMemberCount(), 0) << c.what;
        EXPECT_EQ(group->Step(0), c.step) << c.what;
        // The second step shows that the answer is stable: an ended platoon goes on reporting its
        // end, and one in service is not ended by a later step.
        EXPECT_EQ(group->Step(0), c.step) << c.what << ", again";
        group->Release();
    }
}

TEST_F(Platoons, DisposeLetsEveryMemberGoAndTheNextStepReportsTheEnd)
{
    Trooper* first = Unit({10, 10});
    Trooper* second = Unit({11, 10});
    // Set again right before the call, so the cleared active flag further down is plainly the work
    // of Dispose.
    platoon->SetInService(true);
    platoon->Dispose();
    EXPECT_EQ(platoon->GetMemberCount(), 0);
    EXPECT_EQ(first->GetPlatoon(), nullptr);
    EXPECT_EQ(second->GetPlatoon(), nullptr);
    EXPECT_EQ(platoon->GetFlags() & CGeneric::FlagActive, 0u);
    EXPECT_EQ(platoon->Step(0), 0);
}

TEST_F(Platoons, TurnsSwapOrMirrorTheOffsetsAndLeadersShiftThem)
{
    Unit({10, 10});
    Unit({13, 9});
    Unit({8, 12});
    const std::vector<Cell> start = {{0, 0}, {3, -1}, {-2, 2}};
    struct Case
    {
        std::vector<int32_t> turns;
        std::vector<Cell> expected;
    };
    // A turn of 64 maps (x, y) to (y, -x), so (3, -1) becomes (-1, -3), and 192 undoes it. A turn
    // of 128 flips x alone: (3, -1) becomes (-3, -1), where a half turn would give (-3, 1). 0x5F
    // acts like 64, and 32, 96, 160 and 224 in a row leave the offsets as they were.
    for (const Case& c :
         {Case{{128}, {{0, 0}, {-3, -1}, {2, 2}}}, Case{{64}, {{0, 0}, {-1, -3}, {2, 2}}}, Case{{64, 192}, start},
          Case{{0x5F}, {{0, 0}, {-1, -3}, {2, 2}}}, Case{{32, 96, 160, 224}, start}})
    {
        for (int32_t turn : c.turns)
            platoon->TurnMemberOffsets(turn);
        EXPECT_EQ(Offsets(), c.expected) << c.turns.front();
        // Puts the starting offsets back, so no case depends on the result of the one before it.
        for (int32_t i = 0; i < 3; ++i)
            platoon->SetMemberOffset(i, start[static_cast<size_t>(i)].x, start[static_cast<size_t>(i)].y);
    }
    // Offsets are 16-bit: a script reads -1 as 65535.
    platoon->SetMemberOffset(0, -1, 0x12345);
    EXPECT_EQ(platoon->GetMemberOffsetX(0), 65535);
    // Only the low 16 bits are stored: 0x12345 becomes 0x2345. Reading an index past the last
    // member, as on the next line, answers 0.
    EXPECT_EQ(platoon->GetMemberOffsetY(0), 0x2345);
    EXPECT_EQ(platoon->GetMemberOffsetX(3), 0);
    // The leader has to be at (0, 0) again before the leader changes below, whose expected offsets
    // are counted from there.
    platoon->SetMemberOffset(0, 0, 0);

    platoon->SetLeader(2);
    // Entry 2 changes places with entry 0, and its offset (-2, 2) is subtracted from each entry:
    // the old leader gets (2, -2) and entry 1 gets (3, -1) - (-2, 2) = (5, -3).
    EXPECT_EQ(Offsets(), (std::vector<Cell>{{0, 0}, {5, -3}, {2, -2}}));
    platoon->SetLeader(0);
    // Naming the present leader or an index past the end changes nothing, as the unchanged offsets
    // show.
    platoon->SetLeader(3);
    EXPECT_EQ(Offsets(), (std::vector<Cell>{{0, 0}, {5, -3}, {2, -2}}));
    // The formation as it stands: the offsets from the leader's place again.
    units[1]->MoveTo({20, 20});
    platoon->UpdateMemberOffsets();
    // The leader is now units[2] on (8, 12), so the moved unit gets (20, 20) - (8, 12) = (12, 8),
    // and the old leader on (10, 10) keeps (2, -2).
    EXPECT_EQ(Offsets(), (std::vector<Cell>{{0, 0}, {12, 8}, {2, -2}}));
}

TEST_F(Platoons, RadiusIsTheLongAxisPlusHalfTheShortOneOfTheFarthestMember)
{
    Unit({10, 10});
    EXPECT_EQ(platoon->GetRadius(), 0);
    Unit({13, 11});
    // The offset (3, 1) gives 3 + 1 / 2 = 3, as the half is cut off in integer division.
    EXPECT_EQ(platoon->GetRadius(), 3);
    Unit({6, 14});
    // The offset (-4, 4) counts without its signs: 4 + 4 / 2 = 6, which replaces the 3 of the
    // nearer member.
    EXPECT_EQ(platoon->GetRadius(), 6);
}

TEST_F(Platoons, SortingOrdersBySpeedWithNoneCountingAsSlowestAndKeepsTiesInOrder)
{
    Trooper* none = Unit({10, 10}, true, ClassIds::Moveable, 0);
    // The smaller number sorts as the faster one: 100 comes before 300, and 0 stands for no speed
    // at all.
    Trooper* slow = Unit({11, 10}, true, ClassIds::Moveable, 300);
    Trooper* fast = Unit({12, 10}, true, ClassIds::Moveable, 100);
    Trooper* fastToo = Unit({13, 10}, true, ClassIds::Moveable, 100);
    // Marks the entry of the unit called fast, so the check after sorting can tell that the value
    // travelled with its unit.
    platoon->SetMemberValue(2, 7);
    platoon->SortMembers(1);
    EXPECT_EQ(Members(), (std::vector<CActive*>{fast, fastToo, slow, none}));
    // Entries move whole, and the offsets still refer to the old leader.
    EXPECT_EQ(platoon->GetMemberValue(0), 7);
    EXPECT_EQ(Offsets().front(), (Cell{2, 0}));
    // Selection by swapping: the largest key moves to the front, the entry there to its old place.
    platoon->SortMembers(0);
    // Traced from fast, fastToo, slow, none: none changes places with fast, giving none, fastToo,
    // slow, fast; then slow changes places with fastToo. The two equal units end up reversed, so
    // ties keep their order in the other direction only.
    EXPECT_EQ(Members(), (std::vector<CActive*>{none, slow, fastToo, fast}));
}

TEST_F(Platoons, ValuesAreKeptPerEntryAndFoundByUnit)
{
    Trooper* first = Unit({10, 10});
    Trooper* second = Unit({11, 10});
    Trooper* stranger = Unit({12, 10}, false);
    platoon->SetMemberValueOf(second, 5);
    // Setting a value for a unit that is no member, or for an index past the end, is ignored.
    // Neither 9 turns up in the checks below.
    platoon->SetMemberValueOf(stranger, 9);
    platoon->SetMemberValue(7, 9);
    platoon->OrMemberValues(0x30);
    EXPECT_EQ(platoon->GetMemberValueOf(first), 0x30);
    // The bits are added to what each entry had: 5 | 0x30 = 0x35.
    EXPECT_EQ(platoon->GetMemberValueOf(second), 0x35);
    EXPECT_EQ(platoon->GetMemberValueOf(stranger), 0);
    EXPECT_EQ(platoon->GetMemberValueOf(nullptr), 0);
    EXPECT_EQ(platoon->FindMember(stranger), -1);
    platoon->SetScriptStateBits(0xFF, 1);
    // Of the eight bits asked for, just 0x80 and 0x40 get through, so a script cannot reach the
    // other state bits in that byte by this call.
    EXPECT_EQ(platoon->GetState(), CAIPlatoon::StateAlways | 0xC0);
    platoon->SetScriptStateBits(0x40, 0);
    EXPECT_EQ(platoon->GetState(), CAIPlatoon::StateAlways | 0x80);
}

TEST_F(Platoons, UnitsInARectangleOnTheLevelJoinAndTheirCountIsAnswered)
{
    // A reference to the player's own list pointer, so the assignment on the next line installs
    // the new list in the player.
    CPlayerUnitList*& listed = *own->GetUnits();
    listed = new CPlayerUnitList();
    for (Cell cell : {Cell{5, 5}, Cell{8, 7}, Cell{9, 9}, Cell{4, 5}})
    {
        Trooper* unit = Unit(cell, false);
        // The list entry gets a reference of its own beside the one the fixture gives back in
        // TearDown.
        unit->AddRef();
        listed->Add(unit);
    }
    // A unit on the second level is left out.
    units[1]->SetLevel(1);
    // Its cell lies inside the rectangle, so being unlinked is the only thing that keeps it out.
    Trooper* gone = Unit({6, 6}, false);
    gone->AddRef();
    listed->Add(gone);
    gone->SetLinked(false);

    // The corners are given in reverse and still work, and both edges belong to the rectangle: (5,
    // 5) and (9, 9) join, (4, 5) lies one cell outside.
    EXPECT_EQ(platoon->AddUnitsInRect(9, 9, 5, 5, 0), 2);
    EXPECT_EQ(Members(), (std::vector<CActive*>{units[0], units[2]}));
    EXPECT_EQ(listed->GetSize(), 4) << "the unlinked entry is dropped on the way";
    units[1]->SetLevel(0);
    // The answer counts the matching units, including the two that had joined before, and not just
    // the newly added one.
    EXPECT_EQ(platoon->AddUnitsInRect(5, 5, 9, 9, 0), 3);
    gone->SetLinked(true);
}

TEST_F(Platoons, InitTakesTheRaceTypeAndStartsTheScriptOrMakesNothingForAnUnknownRace)
{
    // The race record names its platoon type by text in field 44. The filler takes index 0 of the
    // types, so the platoon type is found at index 1.
    partest::LoadText("category type 5\n"
                      "record \"Filler\" size 92 @0 0x111 @1 \"M1\"\n"
                      "record \"Platoon\" size 92 @0 0x20111 @1 \"M1\"\n"
                      "category race 1 type 10\n"
                      "record \"One\" size 46 @44 \"Platoon\"\n");
    ScriptModule& module = Module(0x31);
    struct Case
    {
        int32_t race;
        int32_t byComputer;
        int32_t answer;
        uint32_t state;
    };
    // The computer flag decides the state after a successful start, 5 with it and 3 without. For a
    // race without a record, the platoon is left with no player, no script and its initial state.
    for (const Case& c : {Case{1, 1, 1, 5}, Case{1, 0, 1, 3}, Case{99, 1, 0, 1}, Case{-1, 1, 0, 1}})
    {
        own->GetGamePlayer()->m_race = c.race;
        // Cleared in every round, because releasing the platoon of the previous round makes its
        // script hear the end command.
        module.script.heard.clear();
        auto* made = new CAIPlatoon();
        EXPECT_EQ(made->Init(own, c.byComputer, module.Id()), c.answer) << c.race;
        EXPECT_EQ(made->GetState(), c.state) << c.race;
        EXPECT_EQ(made->GetPlayer(), c.answer != 0 ? own : nullptr) << c.race;
        EXPECT_EQ(made->GetScriptInstance() != nullptr, c.answer != 0) << c.race;
        EXPECT_EQ(module.script.heard, c.answer != 0 ? std::vector<int32_t>{3} : std::vector<int32_t>{}) << c.race;
        made->Release();
    }
    // Without an id the built-in default platoon script runs; without any module, none.
    own->GetGamePlayer()->m_race = 1;
    {
        ScriptModule fallback(CAIPlatoon::DefaultScriptId);
        auto* made = new CAIPlatoon();
        EXPECT_EQ(made->Init(own, 1, CGuid()), 1);
        EXPECT_EQ(fallback.script.heard, std::vector<int32_t>{3});
        made->Release();
    }
    auto* bare = new CAIPlatoon();
    // No module is registered under this id. The start still succeeds, just without a script.
    EXPECT_EQ(bare->Init(own, 1, ScriptModule::IdOf(0x32)), 1);
    EXPECT_EQ(bare->GetScriptInstance(), nullptr);
    bare->Release();
}

// The class check a test installs: refuses ids whose first byte is odd.
int32_t EvenIdsOnly(CGeneric*, const CGuid& id)
{
    // With the ids used below, 0x40, 0x42 and 0x44 pass and 0x43 is refused.
    return (id.ToBytes()[0] & 1) == 0 ? 1 : 0;
}

TEST_F(Platoons, SetScriptIdReplacesTheScriptOnlyForAnotherPlatoonModule)
{
    ScriptModule& first = Module(0x40);
    ScriptModule& second = Module(0x42);
    ScriptModule& refused = Module(0x43);
    // The class check is shared by all platoons, so the former one is restored by a destructor,
    // which also runs when an assertion leaves the test early.
    struct CheckInstalled
    {
        CheckInstalled() : previous(CAIPlatoon::SetScriptClassCheck(&EvenIdsOnly)) {}
        ~CheckInstalled() { CAIPlatoon::SetScriptClassCheck(previous); }
        CAIPlatoon::ScriptClassCheck previous;
    } installed;
    first.AttachTo(*platoon);
    // Starts from no changes, so what is read later comes from SetScriptId alone.
    platoon->ClearButtonChanges();

    // Asking for the module that is already running counts as success but neither stops nor
    // restarts it.
    EXPECT_EQ(platoon->SetScriptId(first.Id()), 1);
    EXPECT_TRUE(first.script.heard.empty()) << "the running module hears no stop";
    EXPECT_EQ(platoon->SetScriptId(CGuid()), 0);
    EXPECT_EQ(platoon->SetScriptId(refused.Id()), 0);
    // The id passes the class check, being even, so this refusal comes from the missing module.
    EXPECT_EQ(platoon->SetScriptId(ScriptModule::IdOf(0x44)), 0) << "no such module";
    EXPECT_TRUE(first.script.heard.empty());
    EXPECT_EQ(platoon->GetButtonChanges(), 0u);

    EXPECT_EQ(platoon->SetScriptId(second.Id()), 1);
    // The old instance hears the stop, then its end (command 0) as it goes.
    EXPECT_EQ(first.script.heard, (std::vector<int32_t>{4, 0}));
    EXPECT_EQ(second.script.heard, std::vector<int32_t>{3});
    EXPECT_EQ(platoon->GetScriptInstance()->GetModule()->GetFileId(), second.Id());
    // Only a real replacement asks for the refresh; the refused calls above left the changes at 0.
    EXPECT_EQ(platoon->GetButtonChanges(), CActive::FlagRefresh);
}

TEST_F(Platoons, BoundsAreTheMapInsideItsBorderNarrowedByTheGameRectangle)
{
    struct Case
    {
        CInt4 game;
        CInt4 expected;
    };
    // Each axis is judged by itself. A right edge of 0 or a bottom of -1 makes that axis fall back
    // to the whole map while the other keeps its limits. Edges beyond the map are pulled in: in
    // the second case top 1 becomes 3 and bottom 70 becomes 61.
    for (const Case& c : {Case{CInt4(), CInt4(kMapLow, kMapLow, kMapHigh, kMapHigh)},
                          Case{CInt4(10, 1, 40, 70), CInt4(10, kMapLow, 40, kMapHigh)},
                          Case{CInt4(10, 12, 0, 30), CInt4(kMapLow, 12, kMapHigh, 30)},
                          Case{CInt4(10, 12, 40, -1), CInt4(10, kMapLow, 40, kMapHigh)}})
    {
        world->m_script->m_rcGame = c.game;
        EXPECT_EQ(platoon->GetMapLeft(), kMapLow);
        EXPECT_EQ(platoon->GetMapBottom(), kMapHigh);
        const CInt4 area(platoon->GetGameAreaLeft(), platoon->GetGameAreaTop(), platoon->GetGameAreaRight(),
                         platoon->GetGameAreaBottom());
        EXPECT_EQ(area, c.expected) << c.game.left << " " << c.game.top << " " << c.game.right << " " << c.game.bottom;
    }
    // The console switch lifts the mission's rectangle.
    CAIW::NoGameRectSwitch() = 1;
    // The last case left a rectangle starting at 10, so reading 3 here shows that it is being
    // ignored.
    EXPECT_EQ(platoon->GetGameAreaLeft(), kMapLow);
    // The switch is global and would otherwise carry over into later tests.
    CAIW::NoGameRectSwitch() = 0;

    auto* loose = new CAIPlatoon();
    EXPECT_EQ(loose->GetMapRight(), 0) << "no player, no world";
    EXPECT_EQ(loose->GetStartPointX(), 0);
    loose->Release();

    EXPECT_EQ(platoon->GetStartPointX(), 32) << "no starting point: the middle";
    world->m_LevelInfo.SetPlayerStart(own->GetNumber(), 9, 17);
    EXPECT_EQ(platoon->GetStartPointX(), 9);
    EXPECT_EQ(platoon->GetStartPointY(), 17);
}

TEST_F(Platoons, RelationsFollowTheSidesMasks)
{
    // The relation is set on the side of the platoon's player only, which is the side the
    // platoon's questions are answered from.
    own->GetGamePlayer()->MakeEnemy(other->GetIff());
    Trooper* friendly = Unit({10, 10}, false);
    Trooper* hostile = Unit({11, 10}, false, ClassIds::Moveable, 0, other);
    EXPECT_EQ(platoon->IsEnemy(hostile), 1);
    EXPECT_EQ(platoon->IsEnemy(friendly), 0);
    EXPECT_EQ(platoon->IsInAlliance(friendly), 1);
    EXPECT_EQ(platoon->IsAlly(hostile), 0);
    EXPECT_EQ(platoon->IsNeutral(hostile), 0);
    own->GetGamePlayer()->MakeNeutral(other->GetIff());
    EXPECT_EQ(platoon->IsNeutral(hostile), 1);
    // The cast gives the null pointer the type the calls take. Each question about no object
    // answers 0 instead of reading from it.
    for (CGeneric* nothing : {static_cast<CGeneric*>(nullptr)})
    {
        EXPECT_EQ(platoon->IsEnemy(nothing), 0);
        EXPECT_EQ(platoon->IsNeutral(nothing), 0);
        EXPECT_EQ(platoon->IsInAlliance(nothing), 0);
        EXPECT_EQ(platoon->IsVisible(nothing), 0);
    }
    // Visibility is read from the mask in the unit: it is seen when the bits of the platoon's
    // player are in it, whoever owns the unit.
    hostile->SetSideMask(own->GetIff());
    EXPECT_EQ(platoon->IsVisible(hostile), 1);
    hostile->SetSideMask(other->GetIff());
    EXPECT_EQ(platoon->IsVisible(hostile), 0);
}

TEST_F(Platoons, CommandsUpTo196ReachTheScriptAndAreKeptWhileItWorksOnThem)
{
    ScriptModule& module = Module(0x50);
    module.AttachTo(*platoon);
    EXPECT_EQ(Give(196), 1);
    ASSERT_NE(platoon->GetScriptCommand(), nullptr);
    EXPECT_EQ(platoon->GetScriptCommand()->m_nCom, 196);
    // 197 lies just past the limit. 4 is below it but refused as well; it is the number the script
    // hears as its stop. Neither reaches the script nor displaces the kept command.
    EXPECT_EQ(Give(197), 0);
    EXPECT_EQ(Give(4), 0);
    EXPECT_EQ(module.script.heard, std::vector<int32_t>{196});
    ASSERT_NE(platoon->GetScriptCommand(), nullptr);
    EXPECT_EQ(platoon->GetScriptCommand()->m_nCom, 196) << "the kept command stays";

    // A point command goes with its three bytes; the script ends it itself.
    EXPECT_EQ(Give(7, 20, 30), 1);
    EXPECT_EQ(module.script.lastArguments, (std::vector<int32_t>{20, 30, 1}));
    // Accepting a command does not finish it: the platoon keeps it until EndCommand is called.
    platoon->EndCommand(0);
    EXPECT_EQ(platoon->GetScriptCommand(), nullptr);

    // Past the queue: nothing kept, nothing advanced.
    CCommand* direct = Command(7, 5, 6);
    // The script still hears the command and its answer is passed on, but the platoon does not
    // keep it.
    EXPECT_EQ(platoon->SetCommandNoQueue(direct), 1);
    EXPECT_EQ(platoon->GetScriptCommand(), nullptr);
    // The same object is reused with a number above 196, which shows that the limit holds on this
    // way in too.
    direct->m_nCom = 200;
    EXPECT_EQ(platoon->SetCommandNoQueue(direct), 0);
    direct->Release();

    module.script.answers[7] = 0;
    EXPECT_EQ(Give(7, 1, 1), 0);
    EXPECT_EQ(platoon->GetScriptCommand(), nullptr) << "a declined command is dropped";
}

TEST_F(Platoons, ADeclinedCommandMovesARecordedListOnAtOnce)
{
    ScriptModule& module = Module(0x52);
    module.AttachTo(*platoon);
    module.script.answers[7] = 0;
    // 326 and 328 enclose the recorded list, and 7 and 9 are its entries. The mask keeps the x
    // positions small: 326 & 0x3F = 6 and 328 & 0x3F = 8.
    for (int32_t number : {326, 7, 9, 328})
    {
        CCommand* command = Command(number, number & 0x3F, 3);
        // The qualified call goes past the platoon's own override, which would hand the command to
        // the script, and puts it into the queue of the base class.
        platoon->CActive::SetCommand(command, 0, 0, 0);
        command->Release();
    }
    // One step offers one entry. The refusal of 7 makes 9 the current command within the same
    // step, but the script does not hear it until the next one.
    platoon->Step(0);
    EXPECT_EQ(module.script.heard, std::vector<int32_t>{7});
    ASSERT_NE(platoon->GetCurrentCommand(), nullptr);
    EXPECT_EQ(platoon->GetCurrentCommand()->m_nCom, 9) << "the next entry is current already";
    platoon->Step(0);
    EXPECT_EQ(module.script.heard, (std::vector<int32_t>{7, 9}));
    ASSERT_NE(platoon->GetScriptCommand(), nullptr);
    EXPECT_EQ(platoon->GetScriptCommand()->m_nCom, 9);
}

TEST_F(Platoons, EachToItsPlaceSendsEveryMemberToItsOffsetClampedToTheMap)
{
    Trooper* leader = Unit({20, 20});
    Trooper* left = Unit({18, 20});
    Trooper* below = Unit({20, 23});
    platoon->CommandMembers(7, 30, 40, 1, CAIPlatoon::ModeEachToPlace, 0, nullptr);
    EXPECT_EQ(leader->destinations, (std::vector<Cell>{{30, 40}}));
    // The target is the leader's place, and each offset is added to it: (30, 40) + (-2, 0) = (28,
    // 40), and (0, 3) leads to (30, 43).
    EXPECT_EQ(left->destinations, (std::vector<Cell>{{28, 40}}));
    EXPECT_EQ(below->destinations, (std::vector<Cell>{{30, 43}}));
    EXPECT_EQ(left->params, std::vector<uint32_t>{0});
    ClearReceived();

    platoon->CommandMembers(9, kMapLow, kMapHigh, 0, CAIPlatoon::ModeEachToPlace, 0, nullptr);
    // The target is the bottom left corner of the allowed area, (3, 61). The place at x = 3 - 2 =
    // 1 is pulled back to 3 and the one at y = 61 + 3 = 64 back to 61, so units may share a cell.
    EXPECT_EQ(left->destinations, (std::vector<Cell>{{kMapLow, kMapHigh}}));
    EXPECT_EQ(below->destinations, (std::vector<Cell>{{kMapLow, kMapHigh}}));
    EXPECT_EQ(below->numbers, std::vector<int32_t>{9});
    ClearReceived();

    // Only point commands are given.
    for (int32_t number : {5, 12, 197})
        platoon->CommandMembers(number, 30, 30, 0, CAIPlatoon::ModeEachToPlace, 0, nullptr);
    for (Trooper* unit : units)
        EXPECT_TRUE(unit->numbers.empty());
}

TEST_F(Platoons, BuildersWithTheFlagAndTheExcludedMemberStayOutInEveryMode)
{
    Trooper* fighter = Unit({20, 20});
    Trooper* builder = Unit({21, 20}, true, ClassIds::C11300111);
    Trooper* excluded = Unit({22, 20});
    // The skip flag and the excluded member are given together in the first round and both left
    // out in the second. The second round shows that the two units do take commands in that mode,
    // so their silence before was due to the arguments.
    for (int32_t mode : {CAIPlatoon::ModeEachToPlace, 0, 2})
    {
        platoon->CommandMembers(7, 30, 30, 0, mode, CAIPlatoon::CommandSkipBuilders, excluded);
        EXPECT_EQ(fighter->numbers, std::vector<int32_t>{7}) << mode;
        EXPECT_TRUE(builder->numbers.empty()) << mode;
        EXPECT_TRUE(excluded->numbers.empty()) << mode;
        ClearReceived();
        platoon->CommandMembers(7, 30, 30, 0, mode, 0, nullptr);
        EXPECT_EQ(builder->numbers, std::vector<int32_t>{7}) << mode;
        EXPECT_EQ(excluded->numbers, std::vector<int32_t>{7}) << mode;
        ClearReceived();
    }
    // A formation mode goes in the command's parameter.
    platoon->CommandMembers(7, 30, 30, 0, 0, 0, nullptr);
    EXPECT_EQ(fighter->params, std::vector<uint32_t>{0});
    EXPECT_EQ(fighter->destinations, (std::vector<Cell>{{30, 30}}));
}

TEST_F(Platoons, ARightTurnThenALeftTurnBringsTheMembersBack)
{
    const std::vector<Cell> places = {{20, 20}, {23, 20}, {20, 24}, {18, 19}};
    for (Cell cell : places)
        Unit(cell);
    platoon->TurnGroupRight();
    std::vector<Cell> turned;
    for (Trooper* unit : units)
    {
        // Exactly one command 7 per unit; the assertion also makes sure Arrive() has a destination
        // to read.
        ASSERT_EQ(unit->numbers, std::vector<int32_t>{7});
        // The units only record their commands, so they have to be put on their new cells by hand
        // before the left turn can start from them.
        unit->Arrive();
        turned.push_back(unit->At());
    }
    // Without this, two turns that do nothing would pass the final comparison.
    EXPECT_NE(turned, places);
    ClearReceived();
    platoon->TurnGroupLeft();
    std::vector<Cell> back;
    for (Trooper* unit : units)
    {
        unit->Arrive();
        back.push_back(unit->At());
    }
    EXPECT_EQ(back, places);
}

TEST_F(Platoons, TheTraceLinesNameEveryFieldOfTheCommand)
{
    ScriptModule& module = Module(0x54);
    module.AttachTo(*platoon);
    // Channel 4 is on for the rest of the test, and the capture collects what is written to it.
    testsupport::TraceChannelOn on(4);
    testsupport::TraceCapture capture;
    g_nGameTick = 77;
    CCommand* command = Command(7, 0x12, 0x34);
    command->m_pos2 = CByte3(1, 2, 3);
    command->m_dwParam = 5;
    command->m_dwObjID = 0x2A;
    platoon->SetCommand(command);
    // 300 is beyond what the script is given, yet its line is expected below: the trace is written
    // for refused commands too.
    command->m_nCom = 300;
    platoon->SetCommandNoQueue(command);
    command->Release();
    // Positions and object ids are written in hexadecimal, the other fields in decimal. The ids
    // left unset by the test appear as 0xFFFFFFFF.
    EXPECT_EQ(capture.Channel(4),
              (std::vector<std::string>{
                  "CAIPlatoon::SetCommand: nCom=7, pos1=(0x12, 0x34, 0x1), pos2=(0x1, 0x2, 0x3), dwParam=5, "
                  "dwObjID=0x2A, dwObjID2=0xFFFFFFFF, rObjID=0xFFFFFFFF, netnum=-1, iff=2, tick=77\n",
                  "CAIPlatoon::SetCommandNoQueue: nCom=300, pos1=(0x12, 0x34, 0x1), pos2=(0x1, 0x2, 0x3), "
                  "dwParam=5, dwObjID=0x2A, dwObjID2=0xFFFFFFFF, rObjID=0xFFFFFFFF, netnum=-1, iff=2, tick=77\n"}));
}

TEST_F(Platoons, TheShieldFlagFollowsAMemberCastingTheShield)
{
    Unit({10, 10});
    EXPECT_EQ(platoon->UpdateShieldFlag(), 0);
    EXPECT_EQ(platoon->HasShieldFlag(), 0);
    // The bit is set by hand with no member casting. The update works out the answer from the
    // members afresh and clears the stale bit instead of trusting it.
    platoon->SetStateBits(CAIPlatoon::StateShield, 1);
    EXPECT_EQ(platoon->UpdateShieldFlag(), 0);
    EXPECT_EQ(platoon->GetState() & CAIPlatoon::StateShield, 0u);
}

TEST_F(Platoons, AWorldGoingTakesItsMembersAndTheScriptHearsTheStop)
{
    ScriptModule& module = Module(0x56);
    module.AttachTo(*platoon);
    Unit({10, 10});
    Trooper* stays = Unit({11, 10});
    auto* away = new CW();
    // A member belongs to the world of its player. Giving this unit to a player in the other world
    // makes it the one that has to leave.
    units[0]->SetPlayer(other);
    other->SetWorld(away);
    platoon->OnWorldRemoved(away);
    EXPECT_EQ(Members(), std::vector<CActive*>{stays});
    EXPECT_EQ(module.script.heard, std::vector<int32_t>{4});
    // The player is taken back to the first world before the other one is deleted, so it is not
    // left pointing at a world that is gone.
    other->SetWorld(world);
    delete away;
}

// The platoon of the saved-form tests and the fuzz seeds: a script of its own under this id, five plain members
// with offsets, reserved words and values, a kept move and state bits.
const uint8_t kSavedScriptId[16] = {0x50, 0x4C, 0x41, 0x54};

// Types of the saved objects: a game object loads only with its type.
constexpr const char* kSavedTypes = "category type 5\n"
                                    "record \"Member\" size 92 @0 0x111 @1 \"M1\"\n"
                                    "record \"Platoon\" size 92 @0 0x20111 @1 \"M1\"\n";

// Adds the type records needed for loading and a set of plain members. The members are owned here,
// while the platoons are released by the tests, before TearDown releases the members.
class SavedPlatoons : public Platoons
{
protected:
    void SetUp() override
    {
        Platoons::SetUp();
        partest::LoadText(kSavedTypes);
    }
    void TearDown() override
    {
        for (CActive* member : members)
            member->Release();
        members.clear();
        Platoons::TearDown();
    }

    // Builds the same platoon each time, since its saved bytes are compared with stored seeds. The
    // caller has to release the result.
    CAIPlatoon* MakeSaved()
    {
        auto* saved = new CAIPlatoon();
        // Type 1 is the platoon record and type 0, used for the members, the first record of the
        // same text.
        EXPECT_EQ(saved->InitFromType(1), 1);
        modules.push_back(std::make_unique<ScriptModule>(CGuid::FromBytes(kSavedScriptId)));
        modules.back()->AttachTo(*saved);
        for (int32_t i = 0; i < 5; ++i)
        {
            auto* member = new CActive();
            EXPECT_EQ(member->InitFromType(0), 1);
            members.push_back(member);
            member->SetPlatoon(saved, 1);
            CPlatoonMember* entry = saved->GetEntry(i);
            // The entries are written directly so that each field differs per member: dx runs from
            // -2 to 2 and dy from 0 to -12, which covers negative values. The values have their
            // top bit set, so a loss of the upper half would show.
            entry->dx = static_cast<int16_t>(i - 2);
            entry->dy = static_cast<int16_t>(-3 * i);
            entry->reserved = static_cast<uint32_t>(0x100 + i);
            entry->value = static_cast<uint32_t>(0xA0000000u + static_cast<uint32_t>(i));
        }
        CCommand* move = Command(7, 12, 34);
        // The recording script answers 1, which is what makes the platoon keep the move and write
        // it into the saved form.
        EXPECT_EQ(saved->SetCommand(move), 1);
        move->Release();
        saved->SetStateBits(CAIPlatoon::StateByComputer | CAIPlatoon::StateDefensive | CAIPlatoon::StateLocked, 1);
        return saved;
    }
    // What a load made: the platoon, then its members, released.
    static void ReleaseLoaded(CAIPlatoon* loaded)
    {
        // The members are noted before the platoon is released, as its list cannot be read
        // afterwards. Each loaded member has a reference that must be given back separately.
        std::vector<CActive*> loadedMembers;
        for (const CPlatoonMember& entry : loaded->GetMembers())
            loadedMembers.push_back(entry.member);
        loaded->Release();
        for (CActive* member : loadedMembers)
            member->Release();
    }

    std::vector<CActive*> members;
};

TEST_F(SavedPlatoons, APlatoonSavesLoadsAndSavesAgainToTheSameBytes)
{
    CAIPlatoon* saved = MakeSaved();
    const std::vector<uint8_t> bytes = SaveObject(saved);
    testsupport::TraceLogCapture trace;
    auto* loaded = dynamic_cast<CAIPlatoon*>(LoadObject(bytes));
    // Any trace line written during the load counts as a failure, even if the object comes out
    // right.
    for (const std::string& line : trace.Lines())
        ADD_FAILURE() << line;
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetMemberCount(), 5);
    EXPECT_EQ(loaded->GetEntry(4)->dy, -12);
    EXPECT_EQ(loaded->GetEntry(3)->reserved, 0x103u);
    // The stored word is unsigned and the getter's answer signed, so the expected value is cast to
    // match.
    EXPECT_EQ(loaded->GetMemberValue(1), static_cast<int32_t>(0xA0000001u));
    EXPECT_EQ(loaded->GetMember(2)->GetPlatoon(), loaded);
    EXPECT_EQ(loaded->GetJoinWord(), 0);
    ASSERT_NE(loaded->GetScriptCommand(), nullptr);
    EXPECT_EQ(loaded->GetScriptCommand()->m_pos1.y, 34);
    EXPECT_EQ(loaded->GetState(), saved->GetState());
    ASSERT_NE(loaded->GetScriptInstance(), nullptr);
    // Saving the loaded platoon covers the fields that the single checks above leave out.
    EXPECT_EQ(SaveObject(loaded), bytes);
    ReleaseLoaded(loaded);
    saved->Release();
}

TEST_F(SavedPlatoons, AMemberCountBeyondTheBytesFailsTheLoadAndPlatoonsAreNoMembers)
{
    CAIPlatoon* saved = MakeSaved();
    std::vector<uint8_t> bytes = SaveObject(saved);
    const std::vector<uint8_t> good = bytes;
    // The member count rises beyond what the bytes can hold: the list is refused and the archive fails.
    const std::vector<uint8_t> countBytes = {5, 0, 0, 0, 0, 0, 0, 0};
    // Finds the first place where a 5 is followed by seven zero bytes: the count as a
    // little-endian number, then zeros. Overwriting its two low bytes turns 5 into 0xFFFF = 65535.
    const auto at = std::search(bytes.begin(), bytes.end(), countBytes.begin(), countBytes.end());
    ASSERT_NE(at, bytes.end());
    *at = 0xFF;
    *(at + 1) = 0xFF;
    int32_t size = static_cast<int32_t>(bytes.size());
    // The stream takes the addresses of a buffer pointer and a size, so the bytes are copied into
    // a plain block. The inner scope ends the archive before the block is deleted.
    auto* block = new uint8_t[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), block);
    {
        CObjectArchive archive(new CMemoryStream(&block, &size, CStream::ModeRead));
        archive.SetClassFactory(&CClassRegistry::Program());
        CSerializable* read = nullptr;
        archive.ReadObjectRef(read);
        EXPECT_FALSE(archive.IsGood());
    }
    delete[] block;

    // A platoon listed as its own member is no member.
    auto* selfish = new CAIPlatoon();
    selfish->InitFromType(1);
    // The platoon enters its own list here without complaint; the load is what leaves it out, so
    // one of the two entries remains.
    selfish->AddMember(selfish);
    selfish->AddMember(members[0]);
    auto* loaded = dynamic_cast<CAIPlatoon*>(LoadObject(SaveObject(selfish)));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetMemberCount(), 1);
    // A member whose own link names another platoon is let go at the first step after the load.
    loaded->GetMember(0)->SetPlatoon(nullptr, 0);
    EXPECT_EQ(loaded->GetMemberCount(), 1);
    loaded->Step(0);
    EXPECT_EQ(loaded->GetMemberCount(), 0);
    loaded->Release();
    // Takes the platoon out of its own list before the release, so that it does not end as a
    // member of itself.
    selfish->RemoveMember(selfish);
    selfish->Release();
    saved->Release();
}

TEST_F(SavedPlatoons, AKeptCommandThatIsNoCommandLoadsAsNone)
{
    CAIPlatoon* saved = MakeSaved();
    const std::vector<uint8_t> kept = SaveObject(saved);
    saved->EndCommand(0);
    const std::vector<uint8_t> idle = SaveObject(saved);
    // The two differ from the kept command's reference on; the state word closes both.
    const size_t at =
        static_cast<size_t>(std::mismatch(kept.begin(), kept.end(), idle.begin(), idle.end()).first - kept.begin());
    // Pins the layout the next lines rely on: from the first difference on, the idle form has a
    // four-byte reference and the four-byte state word, and nothing else.
    ASSERT_EQ(idle.size(), at + 8);
    std::vector<uint8_t> bytes(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(at));
    // Identity 2 is the script module, written first after the platoon itself.
    bytes.insert(bytes.end(), {2, 0, 0, 0});
    // The state word is taken from the end of the idle form, so the built bytes differ from a
    // regular save in the command reference alone.
    bytes.insert(bytes.end(), idle.end() - 4, idle.end());

    int32_t size = static_cast<int32_t>(bytes.size());
    auto* block = new uint8_t[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), block);
    // Declared outside the block, because the object read is used after the archive has gone.
    CSerializable* read = nullptr;
    {
        CObjectArchive archive(new CMemoryStream(&block, &size, CStream::ModeRead));
        archive.SetClassFactory(&CClassRegistry::Program());
        archive.ReadObjectRef(read);
        // An object of the wrong class in this place does not fail the archive; the command is
        // dropped and the rest of the platoon is kept.
        EXPECT_TRUE(archive.IsGood());
    }
    delete[] block;
    auto* loaded = dynamic_cast<CAIPlatoon*>(read);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetScriptCommand(), nullptr);
    EXPECT_EQ(loaded->GetMemberCount(), 5);
    EXPECT_EQ(loaded->GetState(), saved->GetState());
    ReleaseLoaded(loaded);
    saved->Release();
}

TEST_F(SavedPlatoons, TheFuzzSeedsAreTheWritersBytes)
{
    CAIPlatoon* saved = MakeSaved();
    auto* empty = new CAIPlatoon();
    empty->InitFromType(1);
    // The full platoon covers members, script, command and state, the empty one the shortest form.
    // A change to MakeSaved or to the saved form changes these bytes, and the stored seeds have to
    // follow.
    testsupport::ExpectCorpusSeeds("fuzz_platoon_load", {{"full", SaveObject(saved)}, {"empty", SaveObject(empty)}});
    empty->Release();
    saved->Release();
}

} // namespace
} // namespace platoontest
