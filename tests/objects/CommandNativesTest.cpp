// The command natives: the table and its bindings, what each shape puts into the command, the reports on bad
// objects, production orders to factories, recording through the natives and delivery to unit and platoon scripts.
#include "script/natives/CommandNatives.h"

#include "ai/CAIPlatoon.h"
#include "core/CGuid.h"
#include "core/Format.h"
#include "objects/CActive.h"
#include "objects/CCommand.h"
#include "objects/CObjectPool.h"
#include "objects/ClassIds.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CScriptedActive.h"
#include "players/CGamePlayer.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CNativeScript.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/ScriptClasses.h"
#include "script/runtime/ScriptReports.h"
#include "tests/objects/ActiveTestSupport.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/script/natives/ScriptInstanceFixture.h"
#include "tests/support/TraceLogCapture.h"
#include "ui/services/CommandDesc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace commandnativestest
{

// What the class command handler got, read while the command was in its hands.
struct Received
{
    int32_t number = 0;
    uint16_t sequence = 0;
    CByte3 pos1;
    CByte3 pos2;
    uint32_t param = 0;
    int32_t typeId = 0;
    int32_t typeId2 = 0;
    // A bare pointer kept for comparison; the record takes no reference on the target.
    CGeneric* target = nullptr;
    int32_t targetReferences = 0;
};

// An active object (or, with the building's class id, a building) that records what reaches its class handler.
class CReceiver : public CActive
{
public:
    // The class id decides how orders are routed: with ClassIds::Building production orders reach
    // SetCommand below, with the default id they do not.
    explicit CReceiver(uint32_t classId = ClassIds::Active) : m_classId(classId) {}
    uint32_t GetClassId() const override { return m_classId; }
    using CActive::SetCommand;
    // Copies the fields while the command is in hand, since no reference to it is kept. The using
    // declaration above keeps the other SetCommand overloads of CActive visible, which this
    // override would otherwise hide.
    int32_t SetCommand(CCommand* command) override
    {
        Received r;
        r.number = command->m_nCom;
        r.sequence = command->m_wSequence;
        r.pos1 = command->m_pos1;
        r.pos2 = command->m_pos2;
        r.param = command->m_dwParam;
        r.typeId = command->m_dwObjID;
        r.typeId2 = command->m_dwObjID2;
        r.target = command->GetTarget();
        // Read here because the command's own reference on the target is gone once the order is
        // done.
        r.targetReferences = r.target != nullptr ? r.target->GetRefCount() : 0;
        got.push_back(r);
        return 1;
    }

    std::vector<Received> got;

private:
    uint32_t m_classId;
};

// A game object that is no active object.
class CPlain : public CGeneric
{
public:
    uint32_t GetClassId() const override { return ClassIds::MapObject; }
};

// CollectReport receives nothing but the text, so the lines gather at namespace scope.
// CommandNatives::SetUp empties the list before each of its tests.
std::vector<std::string> g_reports;

void CollectReport(const char* text)
{
    g_reports.emplace_back(text);
}

uint32_t HandleOf(CGeneric* object)
{
    return CScriptHandles::Global().HandleOf(object);
}

// Calls a command native by class and name with the object first.
uint32_t CallNative(const char* className, const char* name, std::vector<uint32_t> arguments)
{
    // Takes the first entry whose class and name match, without looking at the parameter types,
    // and calls it by its index in the table. An unknown name fails the test and yields 0, so the
    // rest of the test still runs.
    CNativeTable& table = CNativeTable::Instance();
    for (int32_t index = 0; index < table.GetCount(); ++index)
    {
        const CNativeEntry* entry = table.Get(index);
        if (entry->className == className && entry->name == name)
            return table.Call({index, arguments.data(), static_cast<int32_t>(arguments.size()), nullptr});
    }
    ADD_FAILURE() << className << "." << name << " is not registered";
    return 0;
}

uint32_t Unit(const char* name, std::vector<uint32_t> arguments)
{
    return CallNative("ScriptUnit", name, std::move(arguments));
}

// Gives a test one receiving unit and collects the script reports. The fixture owns the unit's
// first reference and gives it back in TearDown.
class CommandNatives : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterScriptClasses();
        BindScriptNatives();
        g_reports.clear();
        SetScriptReportSink(&CollectReport);
        m_unit = new CReceiver();
    }
    void TearDown() override
    {
        // The sink is global to the process, so it is taken out again before other tests run.
        SetScriptReportSink(nullptr);
        m_unit->Release();
    }

    CReceiver* m_unit = nullptr;
};

TEST_F(CommandNatives, EveryNativeIsBoundAtItsThreeIndexesAndNoStubIsLeft)
{
    const auto rows = commandnatives::Rows();
    ASSERT_EQ(rows.size(), 183u);
    CNativeTable& table = CNativeTable::Instance();
    std::map<std::string, std::vector<int32_t>> indexes;
    std::map<std::string, int32_t> perClass;
    for (int32_t index = 0; index < table.GetCount(); ++index)
    {
        const CNativeEntry* entry = table.Get(index);
        for (const char* className : commandnatives::ClassNames)
        {
            // The same classes have natives of other groups too; those are passed over and do not
            // enter the counts.
            if (entry->className != className || entry->group != "command")
                continue;
            EXPECT_NE(entry->thunk, nullptr) << entry->Describe();
            // The table is walked upwards, so the indexes of a name come out in rising order. The
            // comparison with {582, 822, 1014} below depends on that.
            indexes[entry->name].push_back(index);
            ++perClass[className];
        }
    }
    for (const char* className : commandnatives::ClassNames)
        EXPECT_EQ(perClass[className], 183) << className;
    for (const CommandNativeRow& row : rows)
    {
        const std::vector<int32_t>& at = indexes[row.name];
        ASSERT_EQ(at.size(), 3u) << row.name;
        for (int32_t index : at)
        {
            EXPECT_EQ(table.Get(index)->arity, commandnatives::Arity(row.shape)) << row.name;
            // The three classes share one thunk per native. That is why an order given through one
            // class works the same on objects that another class would name.
            EXPECT_EQ(table.Get(index)->thunk, table.Get(at[0])->thunk) << row.name;
        }
    }
    EXPECT_EQ(indexes["CommandMove"], (std::vector<int32_t>{582, 822, 1014}));
}

TEST_F(CommandNatives, KindsAgreeWithTheCommandDescriptions)
{
    int32_t checked = 0;
    int32_t commands = 0;
    for (const CommandNativeRow& row : commandnatives::Rows())
    {
        commands += std::string(row.name).starts_with("Command") ? 1 : 0;
        // Numbers from 5 to 196 must have a kind of 0 or more, and other rows a negative one. The
        // production orders 348 and 349 fall outside the range, so no description is looked up for
        // them.
        const bool ordinary = row.command >= 5 && row.command <= 196;
        EXPECT_EQ(ordinary, row.kind >= 0) << row.name;
        if (!ordinary)
            continue;
        const CommandDesc* desc = FindCommandDesc(row.command);
        ASSERT_NE(desc, nullptr) << row.name;
        EXPECT_EQ(desc->argumentKind, row.kind) << row.name;
        ++checked;
    }
    // 177 Command natives, less the eight building commands.
    EXPECT_EQ(commands, 177);
    EXPECT_EQ(checked, 169);
}

TEST_F(CommandNatives, MoveTakesTheLowBytesOfItsPoint)
{
    Unit("CommandMove", {HandleOf(m_unit), 300, 20, 0});
    ASSERT_EQ(m_unit->got.size(), 1u);
    EXPECT_EQ(m_unit->got[0].number, 7);
    // 300 is 256 + 44, and a coordinate keeps one byte, so 44 arrives.
    EXPECT_EQ(m_unit->got[0].pos1, CByte3(44, 20, 0));
    EXPECT_TRUE(g_reports.empty());
}

// One native per shape: its fields set, every other field at its default.
TEST_F(CommandNatives, EachShapeFillsItsFieldsOnly)
{
    auto* target = new CReceiver();
    const uint32_t self = HandleOf(m_unit);
    // Taken before the orders, to show later that the attack added a reference and gave it back.
    const int32_t before = target->GetRefCount();
    Unit("CommandStop", {self});
    Unit("CommandTurn", {self, 0x1FF});
    Unit("CommandAttackOnPoint", {self, 1, 2, 3});
    Unit("CommandUserLine3", {self, 257, 2, 3, 4, 5, 0xFFFFFFFF});
    Unit("CommandAttack", {self, HandleOf(target)});
    // Object 0 is a null target: the command is still delivered, with no target in it.
    Unit("CommandUserObject0", {self, 0});
    ASSERT_EQ(m_unit->got.size(), 6u);
    // Neither the finished command nor the handle made for the target keeps a reference.
    EXPECT_EQ(target->GetRefCount(), before);

    // The rows stand in the order of the calls above. Values are cut to their low byte: the turn
    // of 0x1FF arrives as 255 in the first coordinate, 257 in the line arrives as 1, and
    // 0xFFFFFFFF as 255.
    struct Expected
    {
        int32_t number;
        CByte3 pos1;
        CByte3 pos2;
        CGeneric* target;
    };
    // clang-format off
    const Expected expected[] = {
        {5, {}, {}, nullptr},
        {10, {255, 0, 0}, {}, nullptr},
        {13, {1, 2, 3}, {}, nullptr},
        {160, {1, 2, 3}, {4, 5, 255}, nullptr},
        {12, {}, {}, target},
        {137, {}, {}, nullptr},
    };
    // clang-format on
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        const Received& r = m_unit->got[i];
        EXPECT_EQ(r.number, expected[i].number) << i;
        EXPECT_EQ(r.pos1, expected[i].pos1) << i;
        EXPECT_EQ(r.pos2, expected[i].pos2) << i;
        EXPECT_EQ(r.target, expected[i].target) << i;
        EXPECT_EQ(r.sequence, 0) << i;
        EXPECT_EQ(r.param, 0u) << i;
        // An order without an object type carries -1 in both type ids, not 0.
        EXPECT_EQ(r.typeId, -1) << i;
        EXPECT_EQ(r.typeId2, -1) << i;
    }
    // The target carried one reference more while the command was held.
    EXPECT_EQ(m_unit->got[4].targetReferences, before + 1);
    target->Release();
}

// The object-type id of a production order is kept whole; a building's own handler takes the order, other active
// objects never see it.
TEST_F(CommandNatives, ProductionOrdersReachTheBuildingsOwnHandler)
{
    auto* factory = new CReceiver(ClassIds::Building);
    Unit("CommandPlayerAddUnitToProduction", {HandleOf(factory), 0x12345678});
    // The order goes through the platoon's class although the object is a building: what counts is
    // the object, not the class the native is called by.
    CallNative("ScriptPlatoon", "CommandPlayerRemoveUnitFromProduction", {HandleOf(factory), 0xFFFFFFFE});
    ASSERT_EQ(factory->got.size(), 2u);
    EXPECT_EQ(factory->got[0].number, 348);
    EXPECT_EQ(factory->got[0].typeId, 0x12345678);
    EXPECT_EQ(factory->got[0].pos1, CByte3());
    EXPECT_EQ(factory->got[1].number, 349);
    // The argument 0xFFFFFFFE is the same 32 bits read as a signed number, -2; nothing is cut off,
    // unlike with coordinates.
    EXPECT_EQ(factory->got[1].typeId, -2);
    factory->Release();

    Unit("CommandPlayerAddUnitToProduction", {HandleOf(m_unit), 7});
    EXPECT_TRUE(m_unit->got.empty());
}

TEST_F(CommandNatives, ANullTargetIsNoErrorButABadObjectIsReportedAndGetsNothing)
{
    Unit("CommandAttack", {HandleOf(m_unit), 0});
    ASSERT_EQ(m_unit->got.size(), 1u);
    EXPECT_EQ(m_unit->got[0].number, 12);
    EXPECT_EQ(m_unit->got[0].target, nullptr);
    EXPECT_TRUE(g_reports.empty());

    auto* plain = new CPlain();
    const uint32_t target = HandleOf(m_unit);
    // This handle does name an object, but one that is no CActive, so it must be reported like a
    // null, though with its own number.
    const uint32_t notActive = HandleOf(plain);
    struct Case
    {
        const char* name;
        std::vector<uint32_t> arguments;
        std::string report;
    };
    // The report shows the object as eight hex digits, and a number that names no object, such as
    // 0x80012345, appears as 00000000. Object arguments are printed in hex and the others as
    // signed decimals before they are cut to bytes: 300 stays 300, although a delivered move would
    // carry 44, and 0xFFFFFFFF reads -1.
    const Case cases[] = {
        {"CommandAttack",
         {0, target},
         StrFormat("\nError in script -> (00000000)->CommandAttack(%08X)", target).c_str()},
        {"CommandStop", {notActive}, StrFormat("\nError in script -> (%08X)->CommandStop()", notActive).c_str()},
        {"CommandTurn", {0, 0xFFFFFFFF}, "\nError in script -> (00000000)->CommandTurn(-1)"},
        {"CommandMove", {0, 300, 20, 1}, "\nError in script -> (00000000)->CommandMove(300,20,1)"},
        {"CommandUserArea9", {0, 1, 2, 3, 4, 5, 6}, "\nError in script -> (00000000)->CommandUserArea9(1,2,3,4,5,6)"},
        {"CommandPlayerAddUnitToProduction",
         {0, 77},
         "\nError in script -> (00000000)->CommandPlayerAddUnitToProduction(77)"},
        {"BeginRecord", {0x80012345}, "\nError in script -> (00000000)->BeginRecord()"},
    };
    for (const Case& c : cases)
    {
        // Emptied for each case, so the comparison also proves that there was exactly one report.
        g_reports.clear();
        Unit(c.name, c.arguments);
        EXPECT_EQ(g_reports, std::vector<std::string>{c.report}) << c.name;
    }
    // Still the one attack from the start: the failed orders gave the unit nothing, even where it
    // was named as their target.
    EXPECT_EQ(m_unit->got.size(), 1u);
    plain->Release();
}

TEST_F(CommandNatives, AnExhaustedPoolDropsTheCommandWithATraceLine)
{
    testsupport::TraceLogCapture trace;
    std::vector<void*> taken;
    // Takes slots until the pool answers null, so the next command cannot be created. The slots
    // are raw memory in which no constructor ran, so they go back through Free and not through
    // delete.
    while (void* slot = CObjectPool<CCommand>::Alloc(sizeof(CCommand)))
        taken.push_back(slot);
    Unit("CommandMove", {HandleOf(m_unit), 1, 2, 0});
    for (void* slot : taken)
        CObjectPool<CCommand>::Free(slot);
    // Checked after the slots are back, so a failure here cannot leave the pool empty for later
    // tests.
    EXPECT_TRUE(m_unit->got.empty());
    bool traced = false;
    for (const std::string& line : trace.Lines())
        traced = traced || line.find("CommandMove: no command record") != std::string::npos;
    EXPECT_TRUE(traced);
    // The pool serves again.
    Unit("CommandMove", {HandleOf(m_unit), 1, 2, 0});
    EXPECT_EQ(m_unit->got.size(), 1u);
}

// Records the commands its unit gets; each answers `answer`, or the answer set for its number.
class CCommandLogScript : public CNativeScript
{
public:
    uint32_t GetScriptKind() const override { return 1; }
    // Answers true for any number, so no order is held back because the script lacks an entry for
    // it.
    bool HasCommand(int32_t) const override { return true; }
    int32_t RunState(CScriptInstance&, int32_t) override { return 0; }
    int32_t RunCommand(CScriptInstance&, int32_t command, const int32_t* arguments, int32_t count) override
    {
        // Numbers below 5 are answered with 0 and stay out of the log, so the tests see nothing
        // but orders.
        if (command < 5)
            return 0;
        calls.push_back(std::vector<int32_t>(arguments, arguments + count));
        // A call is stored as its number followed by its arguments: a move to (10, 11, 0) becomes
        // {7, 10, 11, 0}.
        calls.back().insert(calls.back().begin(), command);
        const auto found = answers.find(command);
        // Nonzero means that the script has taken the command and works on it until EndCommand; 0
        // means that it is done with it at once.
        return found != answers.end() ? found->second : 1;
    }
    std::vector<int32_t> Numbers() const
    {
        std::vector<int32_t> numbers;
        for (const std::vector<int32_t>& call : calls)
            numbers.push_back(call[0]);
        return numbers;
    }

    std::vector<std::vector<int32_t>> calls;
    std::map<int32_t, int32_t> answers;
};

uint8_t g_logScriptId[16] = {0x5A, 0xC7, 0x42};

// A scripted unit whose script records what it is given, ordered through the natives.
class CommandNativesOnUnits : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        BindScriptNatives();
        m_id = CGuid::FromBytes(g_logScriptId);
        // Registered before GetByFileId asks for the same id, so that the module it returns runs
        // m_script.
        NativeScripts::Register(m_id, &m_script);
        m_unit = new CScriptedActive();
        CCompiledScript* module = CCompiledScript::GetByFileId(m_id);
        m_unit->AttachScript(module);
        // Gives back the reference from GetByFileId; the attached unit keeps the script usable
        // from here on.
        module->Release();
        m_self = HandleOf(m_unit);
        m_target = new CReceiver();
    }
    void TearDown() override
    {
        // The unit goes while its script is still registered; the entry for m_script is removed
        // afterwards, before the fixture and the script with it are destroyed.
        m_unit->Release();
        m_target->Release();
        NativeScripts::Unregister(m_id);
        ObjectFixture::TearDown();
    }

    // Puts the unit's handle in front, because a native takes its object as the first argument.
    void Order(const char* name, std::vector<uint32_t> arguments = {})
    {
        arguments.insert(arguments.begin(), m_self);
        Unit(name, std::move(arguments));
    }
    std::vector<int32_t> List() const
    {
        std::vector<int32_t> numbers;
        for (const CCommand* entry : m_unit->GetCommandList())
            numbers.push_back(entry->m_nCom);
        return numbers;
    }
    // The script ends the command it executes with a result, through the unit's or the game object's native.
    void EndCurrent(int32_t result, const char* className = "ScriptUnit")
    {
        // A failed ASSERT leaves just this helper, and the calling test goes on. Without a current
        // command the native would have nothing to end, and the check after it would pass for no
        // reason.
        ASSERT_NE(m_unit->GetScriptCommand(), nullptr);
        CallNative(className, "EndCommand", {m_self, static_cast<uint32_t>(result)});
        EXPECT_EQ(m_unit->GetScriptCommand(), nullptr);
    }

    CGuid m_id;
    CCommandLogScript m_script;
    CScriptedActive* m_unit = nullptr;
    uint32_t m_self = 0;
    CReceiver* m_target = nullptr;
};

TEST_F(CommandNativesOnUnits, OrdersReachTheUnitsScriptWithTheirParameters)
{
    Order("CommandMove", {300, 20, 0});
    Order("CommandAttack", {HandleOf(m_target)});
    Order("CommandTurn", {200});
    // The script gets signed bytes for a turn: 200 is 0xC8 and arrives as 200 - 256 = -56. The
    // move's 300 arrives as 44, and the attack passes its target as a handle.
    EXPECT_EQ(m_script.calls, (std::vector<std::vector<int32_t>>{
                                  {7, 44, 20, 0}, {12, static_cast<int32_t>(HandleOf(m_target))}, {10, -56}}));
    ASSERT_NE(m_unit->GetScriptCommand(), nullptr);
    // None of the orders was ended, so a direct order replaces the one before it and the last one
    // given is current.
    EXPECT_EQ(m_unit->GetScriptCommand()->m_nCom, 10);
    EXPECT_NE(m_unit->GetFlags() & CScriptedActive::FlagPanelRefresh, 0u);
}

TEST_F(CommandNativesOnUnits, ARecordedListRunsInTurnWhenExecuted)
{
    Order("BeginRecord");
    Order("CommandMove", {10, 11, 0});
    Order("CommandAttack", {HandleOf(m_target)});
    EXPECT_TRUE(m_script.calls.empty());
    EXPECT_EQ(List(), (std::vector<int32_t>{7, 12}));
    // A step while recording must not start the list; that takes ExecuteRecord.
    m_unit->Step(1);
    EXPECT_TRUE(m_script.calls.empty());

    Order("ExecuteRecord");
    // One step hands the script one entry. The next entry waits until the script has ended this
    // one and the unit steps again.
    m_unit->Step(1);
    EXPECT_EQ(m_script.Numbers(), (std::vector<int32_t>{7}));
    EndCurrent(1);
    m_unit->Step(1);
    EXPECT_EQ(m_script.Numbers(), (std::vector<int32_t>{7, 12}));
    EndCurrent(1, "ScriptGameObject");
    m_unit->Step(1);
    // Without repeating the list ends after its last entry.
    EXPECT_EQ(m_script.Numbers(), (std::vector<int32_t>{7, 12}));
    // After the last entry the position in the list is gone as well, so further steps have nothing
    // to go on with.
    EXPECT_EQ(m_unit->GetCommandIndex(), CActive::NoListIndex);
}

TEST_F(CommandNativesOnUnits, ARepeatedListRunsAgainWhileItsEntriesEndNonZero)
{
    Order("BeginRecord");
    Order("CommandMove", {10, 11, 0});
    Order("CommandAttack", {HandleOf(m_target)});
    Order("RepeatRecordExecution");
    Order("ExecuteRecord");
    // A round is one pass over the list: a step delivers the move and it is ended, then the same
    // for the attack. Ending with 1 keeps the entries for the next pass.
    for (int32_t round = 0; round < 2; ++round)
    {
        m_unit->Step(1);
        EndCurrent(1);
        m_unit->Step(1);
        EndCurrent(1);
    }
    EXPECT_EQ(m_script.Numbers(), (std::vector<int32_t>{7, 12, 7, 12}));
    // The attack now ends with 0: it leaves the list and the move repeats alone.
    m_unit->Step(1);
    EndCurrent(1);
    m_script.answers[12] = 0;
    // The script is still called for the attack, but its answer 0 removes the entry within this
    // step, so there is nothing for EndCurrent to end.
    m_unit->Step(1);
    EXPECT_EQ(List(), (std::vector<int32_t>{7}));
    m_unit->Step(1);
    EndCurrent(1);
    m_unit->Step(1);
    // Two full passes, a third in which the attack drops out, then the move twice: once ended, and
    // once still current.
    EXPECT_EQ(m_script.Numbers(), (std::vector<int32_t>{7, 12, 7, 12, 7, 12, 7, 7}));
    // Recording again ends it.
    Order("BeginRecord");
    // BeginRecord outside a recording empties the old list. During a recording it leaves the list
    // alone, as RecordingTwiceKeepsTheFirstListAndModesActAtOnce shows.
    EXPECT_TRUE(List().empty());
}

TEST_F(CommandNativesOnUnits, EndCommandEndsOnlyTheScriptsOwnCommand)
{
    CNativeTable& table = CNativeTable::Instance();
    for (const char* className : commandnatives::EndCommandClasses)
    {
        // Find also takes the parameter types and gives the table index, which Get turns into the
        // entry.
        const CNativeEntry* entry = table.Get(table.Find(className, "EndCommand", "int"));
        ASSERT_NE(entry, nullptr) << className;
        EXPECT_NE(entry->thunk, nullptr) << className;
        // The declared parameter is one int; the arity counts the object as well.
        EXPECT_EQ(entry->arity, 2) << className;
    }
    // Without a command, on null and on an object without a script it does nothing.
    EXPECT_EQ(Unit("EndCommand", {m_self, 0}), 0u);
    EXPECT_EQ(Unit("EndCommand", {0, 0}), 0u);
    EXPECT_EQ(Unit("EndCommand", {HandleOf(m_target), 0}), 0u);
    // A direct order ends, and nothing else becomes current.
    Order("CommandMove", {1, 2, 0});
    ASSERT_NE(m_unit->GetScriptCommand(), nullptr);
    // Ending on another object leaves this unit's command in place.
    Unit("EndCommand", {HandleOf(m_target), 0});
    EXPECT_NE(m_unit->GetScriptCommand(), nullptr);
    EndCurrent(0);
    m_unit->Step(1);
    // A direct order is in no list, so the step after its end brings no further call.
    EXPECT_EQ(m_script.Numbers(), (std::vector<int32_t>{7}));
}

TEST_F(CommandNativesOnUnits, EachClassesEndCommandEndsTheScriptsCommandAlike)
{
    CNativeTable& table = CNativeTable::Instance();
    // The positions in the table are fixed: an entry put in ahead of these would shift the numbers
    // and fail here.
    EXPECT_EQ(table.Find("ScriptGameObject", "EndCommand", "int"), 311);
    EXPECT_EQ(table.Find("ScriptUnit", "EndCommand", "int"), 585);
    EXPECT_EQ(table.Find("Class7", "EndCommand", "int"), 825);
    for (const char* className : commandnatives::EndCommandClasses)
    {
        Order("CommandMove", {1, 2, 0});
        EndCurrent(1, className);
        m_unit->Step(1);
        // The step after the end must not bring the finished order back, whichever class ended it.
        EXPECT_EQ(m_unit->GetScriptCommand(), nullptr) << className;
    }
    // With parentheses this is a vector of as many sevens as there are classes, one move for each
    // pass of the loop.
    EXPECT_EQ(m_script.Numbers(), std::vector<int32_t>(std::size(commandnatives::EndCommandClasses), 7));
}

TEST_F(CommandNativesOnUnits, RecordingTwiceKeepsTheFirstListAndModesActAtOnce)
{
    Order("BeginRecord");
    Order("CommandMove", {10, 11, 0});
    // Already recording, so this changes nothing and the move recorded before stays in the list.
    Order("BeginRecord");
    Order("CommandSetMovementMode", {1});
    Order("CommandSetMakeMagicFreezeMode", {257});
    Order("CommandAttack", {0});
    EXPECT_EQ(List(), (std::vector<int32_t>{7, 12}));
    // The two mode commands passed the recording by and went straight to the script, with 257 cut
    // to 1. The move and the attack went into the list and were not delivered.
    EXPECT_EQ(m_script.calls, (std::vector<std::vector<int32_t>>{{21, 1}, {76, 1}}));
    // Immediate commands do not become the script's command.
    EXPECT_EQ(m_unit->GetScriptCommand(), nullptr);
}

TEST_F(CommandNativesOnUnits, BuildingCommandsChangeNothingOnAUnit)
{
    Order("CommandSetBuildingAssemblyPoint", {5, 6, 0});
    Order("CommandPlayerAddUnitToProduction", {3});
    Order("CommandBuildingTurnOnOff", {1});
    // The script would accept any number, so the empty log shows that the unit turned these orders
    // away before asking it.
    EXPECT_TRUE(m_script.calls.empty());
    EXPECT_EQ(m_unit->GetScriptCommand(), nullptr);
    EXPECT_TRUE(List().empty());
    EXPECT_EQ(m_unit->GetCommandFlags(), 0u);
}

// A placed factory of a side with money: production orders from scripts fill and empty its queue.
class CommandNativesOnFactories : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        BindScriptNatives();
        CMeshInfo mesh = Mesh("Fac", {1, 1, 1, 1});
        // The entrance and the exit lie on opposite sides of the centre along the first axis, and
        // are filled in before the mesh is registered.
        mesh.m_slots[CBuilding::SlotEntrance].position = CShort3(-256, 0, 0);
        mesh.m_slots[CBuilding::SlotExit].position = CShort3(256, 0, 0);
        m_meshes.Register(mesh);
        // The records have to be loaded before FindRecordByName can give the index that
        // InitFromType needs.
        partest::LoadText(R"(
category type 5
record "Factory" size 125 @0 0x10111 @1 "Fac" @23 100 @92 1 @93 7
record "Trooper" size 135 @0 0x300111 @1 "M1" @13 30 @14 10 @23 100 @30 2 @94 "Factory" @109 "Anim"
record "Anim" size 195 @0 0 @1 0
)");
        AddWorld(0);
        CPlayer* owner = AddPlayer(1, CGamePlayer::ControlHuman, 0);
        owner->m_money = 100.0f;
        owner->m_moneyMaximum = 1000.0f;
        m_factory = new CBuilding();
        EXPECT_EQ(m_factory->InitFromType(FindRecordByName("Factory")), 1);
        m_factory->SetPlayer(owner);
        m_factory->CreatePos(20, 20, 0, 0, 0, 0);
    }
    void TearDown() override
    {
        // A factory that is still placed is unregistered first, and its last reference is released
        // after that.
        if (m_factory->IsPlaced())
            m_factory->UnregisterNet(0);
        m_factory->Release();
        ObjectFixture::TearDown();
    }

    CBuilding* m_factory = nullptr;
};

TEST_F(CommandNativesOnFactories, ProductionOrdersFromScriptsFillAndEmptyTheQueue)
{
    const auto trooper = static_cast<uint32_t>(FindRecordByName("Trooper"));
    const uint32_t factory = HandleOf(m_factory);
    Unit("CommandPlayerAddUnitToProduction", {factory, trooper});
    CallNative("Class7", "CommandPlayerAddUnitToProduction", {factory, trooper});
    // The same type may stand in the queue more than once; a second order adds a second entry.
    EXPECT_EQ(m_factory->GetQueue().GetSize(), 2);
    CallNative("ScriptPlatoon", "CommandPlayerRemoveUnitFromProduction", {factory, trooper});
    // Removing takes out one matching entry and not all of them: of two Troopers one is left.
    EXPECT_EQ(m_factory->GetQueue().GetSize(), 1);
}

// Echoes the first argument of commands 10, 130 (one argument) and 7 (three) on the report channel and answers 1;
// command 2 orders the unit it is given to move through the native.
const char* const kEchoModule = R"(datasize 12
code
           ret 4
echo1:     mov eax, [esp+8]
           push eax
           call native ScriptRoot.Print(int)
           mov eax, 1
           ret 8
echo3:     mov eax, [esp+8]
           push eax
           call native ScriptRoot.Print(int)
           mov eax, 1
           ret 16
move:      mov eax, [esp+20]
           push eax
           mov eax, [esp+20]
           push eax
           mov eax, [esp+20]
           push eax
           mov eax, [esp+20]
           push eax
           call native ScriptUnit.CommandMove(int,int,int)
           ret 20
command 2 move
command 7 echo3
command 10 echo1
command 130 echo1
)";

// A platoon in service, as one set up from its type is.
class CServingPlatoon : public CAIPlatoon
{
public:
    CServingPlatoon() { m_flags |= FlagActive; }
};

// Adds a platoon and a scripted unit that share the echo module, so the report list shows the
// argument a script received rather than what a handler saw.
class CommandDelivery : public CommandNatives
{
protected:
    void SetUp() override
    {
        CommandNatives::SetUp();
        m_module = scripttest::BuildModule(kEchoModule);
        ASSERT_NE(m_module, nullptr);
        m_platoon = new CServingPlatoon();
        m_platoon->AttachScript(m_module);
        m_scripted = new CScriptedActive();
        m_scripted->AttachScript(m_module);
    }
    void TearDown() override
    {
        // If the ASSERT in SetUp failed, neither object was made, yet TearDown still runs; hence
        // the null checks.
        if (m_platoon != nullptr)
            m_platoon->Release();
        if (m_scripted != nullptr)
            m_scripted->Release();
        CCompiledScript::Release(m_module);
        CommandNatives::TearDown();
    }

    CCompiledScript* m_module = nullptr;
    CAIPlatoon* m_platoon = nullptr;
    CScriptedActive* m_scripted = nullptr;
};

TEST_F(CommandDelivery, PlatoonsGetUnsignedTurnsAndUnitsSignedOnes)
{
    CallNative("ScriptPlatoon", "CommandUserOneParam3", {HandleOf(m_platoon), 200});
    EXPECT_NE(m_platoon->GetFlags() & CActive::FlagStateBit7, 0u);
    CallNative("ScriptPlatoon", "CommandTurn", {HandleOf(m_platoon), 200});
    CallNative("Class7", "CommandTurn", {HandleOf(m_scripted), 200});
    // In the order of the calls: the platoon's user command gives 200 as the signed byte -56, its
    // turn stays 200, and the unit's turn is signed again.
    EXPECT_EQ(g_reports, (std::vector<std::string>{"-56", "200", "-56"}));
    EXPECT_NE(m_scripted->GetFlags() & CScriptedActive::FlagPanelRefresh, 0u);
    ASSERT_NE(m_platoon->GetScriptCommand(), nullptr);
    // The echo answers 1, so the turn stays the platoon's current command instead of being
    // dropped.
    EXPECT_EQ(m_platoon->GetScriptCommand()->m_nCom, 10);
}

TEST_F(CommandDelivery, PlatoonsTakeOnlyUnitCommandsAndDropWhatTheScriptDeclines)
{
    CallNative("ScriptPlatoon", "CommandMove", {HandleOf(m_platoon), 300, 1, 2});
    // The echo prints the first argument, the x of 300 cut to 44.
    EXPECT_EQ(g_reports, std::vector<std::string>{"44"});
    // A point asks for no change of the panel.
    EXPECT_EQ(m_platoon->GetFlags() & CActive::FlagStateBit7, 0u);
    ASSERT_NE(m_platoon->GetScriptCommand(), nullptr);
    // The script has no entry for a stop: it answers 0 and the command is dropped.
    CallNative("ScriptPlatoon", "CommandStop", {HandleOf(m_platoon)});
    EXPECT_EQ(m_platoon->GetScriptCommand(), nullptr);
    auto* command = new CCommand(332);
    // A platoon answers 0 to a command it does not take. SetCommand leaves the caller's reference
    // alone, so the caller releases it after a refusal, and likewise after success in
    // PlatoonSaves.
    EXPECT_EQ(m_platoon->SetCommand(command), 0);
    command->Release();
}

TEST_F(CommandDelivery, APlatoonRunsItsRecordedListAtItsStep)
{
    const uint32_t platoon = HandleOf(m_platoon);
    const std::pair<const char*, std::vector<uint32_t>> orders[] = {
        {"BeginRecord", {platoon}},
        {"CommandTurn", {platoon, 200}},
        {"CommandUserOneParam3", {platoon, 200}},
        {"ExecuteRecord", {platoon}},
    };
    for (const auto& [name, arguments] : orders)
        CallNative("ScriptPlatoon", name, arguments);
    // ExecuteRecord alone delivers nothing; the first entry waits for the platoon's next step.
    EXPECT_TRUE(g_reports.empty());
    m_platoon->Step(1);
    EXPECT_EQ(g_reports, std::vector<std::string>{"200"});
    // The script ends the turn: the next entry follows at the next step.
    ASSERT_NE(m_platoon->GetScriptCommand(), nullptr);
    CallNative("ScriptPlatoon", "EndCommand", {platoon, 1});
    EXPECT_EQ(m_platoon->GetScriptCommand(), nullptr);
    m_platoon->Step(1);
    EXPECT_EQ(g_reports, (std::vector<std::string>{"200", "-56"}));
    // With keep 0 a finished entry of a repeated list leaves it.
    CallNative("ScriptPlatoon", "RepeatRecordExecution", {platoon});
    CallNative("ScriptPlatoon", "EndCommand", {platoon, 0});
    // The user command was current and ended with 0, so it left the list, and the turn is the
    // entry that remains.
    EXPECT_EQ(m_platoon->GetCommandList().GetSize(), 1);
}

// Platoons saved and loaded with their script, members and the command their script works on.
class PlatoonSaves : public ActiveFixture
{
protected:
    void SetUp() override
    {
        ActiveFixture::SetUp();
        LoadTypes(R"(
category type 5
record "Platoon" size 92 @0 0x20111 @1 "M1" @23 1
record "Member" size 92 @0 0x111 @1 "M1" @23 100
)");
        BindScriptNatives();
        m_module = scripttest::BuildModule(kEchoModule);
        ASSERT_NE(m_module, nullptr);
    }
    void TearDown() override
    {
        // A test may have given its reference away and set m_module to null. Release is static, so
        // it can be called with that null.
        CCompiledScript::Release(m_module);
        ActiveFixture::TearDown();
    }
    static CAIPlatoon* MakePlatoon()
    {
        auto* platoon = new CAIPlatoon();
        // EXPECT and not ASSERT, because ASSERT can be used only in functions that return void.
        // The caller owns the returned reference.
        EXPECT_EQ(platoon->InitFromType(FindRecordByName("Platoon")), 1);
        return platoon;
    }

    CCompiledScript* m_module = nullptr;
};

TEST_F(PlatoonSaves, ScriptMembersAndTheKeptCommandComeBack)
{
    CAIPlatoon* platoon = MakePlatoon();
    // The join word is -1 while the platoon has no members and becomes 0 once the two have joined.
    EXPECT_EQ(platoon->GetJoinWord(), -1);
    platoon->AttachScript(m_module);
    // The instance holds the module alone, as the loaded one will.
    CCompiledScript::Release(m_module);
    m_module = nullptr;
    // A sleep other than zero, so that a load that lost the value would be noticed.
    platoon->GetScriptInstance()->SetScriptSleep(3);
    CActive* members[] = {Make("Member"), Make("Member")};
    for (CActive* member : members)
        member->SetPlatoon(platoon, 1);
    EXPECT_EQ(platoon->GetJoinWord(), 0);
    // The script takes the turn and works on it.
    auto* turn = new CCommand(10);
    turn->m_pos1 = CByte3(200, 0, 0);
    // The echo script answers 1, so the turn becomes the kept command that the save has to carry.
    EXPECT_NE(platoon->SetCommand(turn), 0);
    turn->Release();

    const std::vector<uint8_t> bytes = SaveObject(platoon);
    auto* loaded = dynamic_cast<CAIPlatoon*>(LoadObject(bytes));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->GetScriptInstance(), nullptr);
    // The echo module has an entry for 130, so this shows that the loaded instance found its
    // module again.
    EXPECT_TRUE(loaded->GetScriptInstance()->HasCommand(130));
    EXPECT_EQ(loaded->GetScriptInstance()->GetSleep(), 3);
    ASSERT_NE(loaded->GetScriptCommand(), nullptr);
    EXPECT_EQ(loaded->GetScriptCommand()->m_nCom, 10);
    EXPECT_EQ(loaded->GetScriptCommand()->m_pos1, CByte3(200, 0, 0));
    ASSERT_EQ(loaded->GetMembers().GetSize(), 2);
    // The member must point at the loaded platoon and not at the original, which is still alive
    // beside it.
    EXPECT_EQ(loaded->GetMember(0)->GetPlatoon(), loaded);
    EXPECT_EQ(loaded->GetJoinWord(), 0);
    // The loaded platoon writes what it read.
    EXPECT_EQ(SaveObject(loaded), bytes);

    // The script ends the loaded command like the one before the save.
    CallNative("ScriptPlatoon", "EndCommand", {HandleOf(loaded), 0});
    EXPECT_EQ(loaded->GetScriptCommand(), nullptr);
    // Loading made members of its own, and the test releases them. Both pointers are fetched
    // before the first release, so the loop does not depend on what a release does to the member
    // list.
    for (CActive* member : std::vector<CActive*>{loaded->GetMember(0), loaded->GetMember(1)})
        member->Release();
    loaded->Release();
    for (CActive* member : members)
        member->Release();
    platoon->Release();
}

TEST_F(PlatoonSaves, ADamagedMemberListFailsTheLoad)
{
    CAIPlatoon* platoon = MakePlatoon();
    std::vector<uint8_t> bytes = SaveObject(platoon);
    platoon->Release();
    // After the member count: growth step, join word, null kept command, state word.
    ASSERT_GE(bytes.size(), 20u);
    // Five words of four bytes end the save: the count and the four named above. The count
    // therefore starts 20 bytes before the end.
    const size_t count = bytes.size() - 20;
    // One count is the largest positive 32-bit number, the other is -1 when read as signed, so
    // both an upper and a lower bound are tested.
    for (const uint32_t damaged : {0x7FFFFFFFu, 0xFFFFFFFFu})
    {
        std::vector<uint8_t> damagedBytes = bytes;
        // Written low byte first: 0x7FFFFFFF becomes FF FF FF 7F.
        for (size_t i = 0; i < 4; ++i)
            damagedBytes[count + i] = static_cast<uint8_t>(damaged >> (8 * i));
        // A new capture for each value, so the message of the first round cannot satisfy the
        // second.
        testsupport::TraceLogCapture trace;
        EXPECT_EQ(LoadObject(damagedBytes), nullptr);
        const std::vector<std::string> lines = trace.Lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line)
                                { return line.find("Platoon member list refused") != std::string::npos; }));
    }
}

TEST_F(CommandDelivery, AScriptOrdersAUnitThroughTheNative)
{
    const auto unit = static_cast<int32_t>(HandleOf(m_unit));
    CScriptInstance* instance = m_scripted->GetScriptInstance();
    ASSERT_NE(instance, nullptr);
    // The move routine reads [esp+20] four times. Each push lowers esp by 4, so the same offset
    // reaches the argument before: 0, then 20, then 300, then the unit. The native thus finds its
    // object first, and ret 20 clears the five stack slots of the call.
    instance->CallCommand4(2, unit, 300, 20, 0);
    ASSERT_EQ(m_unit->got.size(), 1u);
    EXPECT_EQ(m_unit->got[0].number, 7);
    // The script passes 300 uncut; the native takes the low byte, as it does when called directly.
    EXPECT_EQ(m_unit->got[0].pos1, CByte3(44, 20, 0));
}

} // namespace commandnativestest
