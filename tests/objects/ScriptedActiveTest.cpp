// Scripted objects: the step, commands handed to the script, pending orders, script attachment and the saved form.
#include "objects/CCommand.h"
#include "objects/ObjectCreation.h"
#include "objects/units/CScriptedActive.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CNativeScript.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/CScriptInstance.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

constexpr const char* kTypes = R"(
category type 5
record "Scripted" size 93 @0 0x100111 @1 "M1" @23 100
record "Target" size 93 @0 0x111 @1 "M1" @23 100
)";

// Records the commands it gets with their arguments; a command answers `answer` (its state function sleeps 0).
class CRecordingUnitScript : public CNativeScript
{
public:
    struct Call
    {
        int32_t number;
        std::vector<int32_t> arguments;
    };

    uint32_t GetScriptKind() const override { return 1; }
    bool HasCommand(int32_t command) const override { return command != 6; }
    int32_t RunState(CScriptInstance&, int32_t) override
    {
        ++steps;
        return 0;
    }
    int32_t RunCommand(CScriptInstance&, int32_t command, const int32_t* arguments, int32_t count) override
    {
        calls.push_back({command, std::vector<int32_t>(arguments, arguments + count)});
        return answer;
    }
    std::vector<int32_t> Numbers() const
    {
        std::vector<int32_t> numbers;
        for (const Call& call : calls)
            numbers.push_back(call.number);
        return numbers;
    }

    std::vector<Call> calls;
    int32_t answer = 1;
    int32_t steps = 0;
};

// A scripted object whose interruption, refusal and yielding are the test's.
class Unit : public CScriptedActive
{
public:
    using CScriptedActive::SetCommand;
    int32_t InterruptForOrder(ScriptOrder*) override
    {
        if (interrupts != 0)
            SetStateQuiet(StateIdle);
        return interrupts;
    }
    int32_t RefusesCommands() override { return frenzy; }
    void SetYielding(int32_t yielding) override { yields.push_back(yielding); }

    int32_t interrupts = 0;
    int32_t frenzy = 0;
    std::vector<int32_t> yields;
};

uint8_t g_scriptIdBytes[16] = {0x5A, 0xC7, 1};
uint8_t g_otherIdBytes[16] = {0x5A, 0xC7, 2};

} // namespace

class ScriptedActive : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        partest::LoadText(kTypes);
        CGame::SetGameTick(500);
        m_id = CGuid::FromBytes(g_scriptIdBytes);
        NativeScripts::Register(m_id, &m_script);
        NativeScripts::Register(CGuid::FromBytes(g_otherIdBytes), &m_other);
        m_unit = new Unit();
        CCompiledScript* module = CCompiledScript::GetByFileId(m_id);
        m_unit->AttachScript(module);
        module->Release();
    }
    void TearDown() override
    {
        for (CCommand* command : m_commands)
            command->Release();
        m_unit->Release();
        NativeScripts::Unregister(m_id);
        NativeScripts::Unregister(CGuid::FromBytes(g_otherIdBytes));
        CGame::SetGameTick(0);
        ObjectFixture::TearDown();
    }

    CCommand* Command(int32_t number)
    {
        m_commands.push_back(new CCommand(static_cast<uint16_t>(number)));
        return m_commands.back();
    }
    int32_t Current() const
    {
        return m_unit->GetScriptCommand() != nullptr ? m_unit->GetScriptCommand()->m_nCom : -1;
    }

    CGuid m_id;
    CRecordingUnitScript m_script;
    CRecordingUnitScript m_other;
    Unit* m_unit = nullptr;
    std::vector<CCommand*> m_commands;
};

TEST_F(ScriptedActive, CommandsOutsideTheUnitRangeOnlyWriteTheTraceLine)
{
    SetNetTraceOffline(1);
    SetNetTraceSwitch(4, 1);
    testsupport::TraceCapture capture;
    for (int32_t number : {4, 197})
        EXPECT_EQ(m_unit->SetCommand(Command(number)), 1);
    SetNetTraceSwitch(4, 0);
    SetNetTraceOffline(0);
    ResetNetTraceFiles();
    EXPECT_TRUE(m_script.calls.empty());
    EXPECT_EQ(m_unit->GetScriptCommand(), nullptr);
    const std::vector<std::string> lines = capture.Channel(4);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "CScriptedActive::SetCommand: objID=0xFFFFFFFF, nCom=4, pos1=(0x0, 0x0, 0x0), pos2=(0x0, 0x0, "
                        "0x0), dwParam=0, dwObjID=0xFFFFFFFF, dwObjID2=0xFFFFFFFF, rObjID=0xFFFFFFFF, rObjNetNum=-1, "
                        "m_ptLoc=(0x0, 0x0, 0x0), netnum=-1, iff=0, tick=500\n");
}

TEST_F(ScriptedActive, QueuedCommandRefusedByTheScriptGivesWayToTheNext)
{
    // A quick-recorded list of two moves: the first becomes the list's current command.
    m_unit->CActive::SetCommand(Command(329), 0, 0, 0);
    m_unit->CActive::SetCommand(Command(8), 0, 0, 0);
    m_unit->CActive::SetCommand(Command(9), 0, 0, 0);
    ASSERT_EQ(m_unit->GetCurrentCommand()->m_nCom, 8);
    m_script.answer = 0;
    EXPECT_EQ(m_unit->Step(1), 1);
    // The script refused 8: it is dropped at once and 9 waits in the list's current field.
    EXPECT_EQ(m_script.Numbers(), (std::vector<int32_t>{8}));
    EXPECT_EQ(m_unit->GetScriptCommand(), nullptr);
    ASSERT_NE(m_unit->GetCurrentCommand(), nullptr);
    EXPECT_EQ(m_unit->GetCurrentCommand()->m_nCom, 9);
    m_script.answer = 1;
    EXPECT_EQ(m_unit->Step(1), 1);
    EXPECT_EQ(m_script.Numbers(), (std::vector<int32_t>{8, 9}));
    EXPECT_EQ(Current(), 9);
    EXPECT_EQ(m_unit->GetCurrentCommand(), nullptr);
    EXPECT_EQ(m_script.steps, 2);
}

TEST_F(ScriptedActive, ImmediateCommandLeavesTheCurrentCommand)
{
    m_unit->SetCommand(Command(8));
    ASSERT_EQ(Current(), 8);
    m_script.answer = 0;
    m_unit->ExecuteImmediateCommand(Command(21));
    EXPECT_EQ(Current(), 8);
    m_unit->SetCommand(Command(6)); // the script has no entry: the command ends at once
    EXPECT_EQ(Current(), -1);
    EXPECT_EQ(m_script.Numbers(), (std::vector<int32_t>{8, 21}));
}

TEST_F(ScriptedActive, FrenzyEndsEveryCommandBeforeTheScript)
{
    m_unit->frenzy = 1;
    m_unit->SetCommand(Command(8));
    m_unit->ExecuteImmediateCommand(Command(21));
    EXPECT_TRUE(m_script.calls.empty());
    EXPECT_EQ(Current(), -1);
}

TEST_F(ScriptedActive, ArgumentsFollowTheCommandsDescription)
{
    CGeneric* target = CreateObjectOfType(FindRecordByName("Target"));
    CCommand* move = Command(7);
    move->m_pos1 = CByte3(0xF1, 3, 1);
    CCommand* hold = Command(21);
    hold->m_pos1 = CByte3(0xFF, 0, 0);
    CCommand* attack = Command(12);
    attack->SetTarget(target);
    m_unit->SetCommand(move);
    EXPECT_EQ(m_unit->GetFlags() & CScriptedActive::FlagPanelRefresh, 0u);
    m_unit->ExecuteImmediateCommand(hold);
    EXPECT_NE(m_unit->GetFlags() & CScriptedActive::FlagPanelRefresh, 0u);
    m_unit->SetCommand(attack);
    ASSERT_EQ(m_script.calls.size(), 3u);
    EXPECT_EQ(m_script.calls[0].arguments, (std::vector<int32_t>{0xF1, 3, 1}));
    EXPECT_EQ(m_script.calls[1].arguments, (std::vector<int32_t>{-1}));
    EXPECT_EQ(m_script.calls[2].arguments,
              (std::vector<int32_t>{static_cast<int32_t>(CScriptHandles::Global().HandleOf(target))}));
    target->Release();
}

TEST_F(ScriptedActive, WaitOrderCountsDownThenStartsTheNextOrder)
{
    m_unit->SetOrder(CScriptedActive::OrderWait, static_cast<uint16_t>(3));
    EXPECT_EQ(m_unit->GetState(), CScriptedActive::StateWait);
    EXPECT_EQ(m_unit->GetStateTicks(), 3);
    // Given while waiting, the next order stays pending: the object does not interrupt.
    m_unit->SetOrder(CScriptedActive::OrderWait, static_cast<uint16_t>(7));
    EXPECT_EQ(m_unit->GetPendingOrderKind(), CScriptedActive::OrderWait);
    for (int32_t ticks : {2, 1, 0})
    {
        m_unit->Step(1);
        EXPECT_EQ(m_unit->GetStateTicks(), ticks);
        EXPECT_EQ(m_unit->GetState(), CScriptedActive::StateWait);
    }
    // The fourth step yields, goes idle and starts the pending order in the same call.
    m_unit->Step(1);
    EXPECT_EQ(m_unit->GetState(), CScriptedActive::StateWait);
    EXPECT_EQ(m_unit->GetStateTicks(), 7);
    EXPECT_EQ(m_unit->GetPendingOrderKind(), 0);
    EXPECT_EQ(m_unit->yields, (std::vector<int32_t>{0, 1, 0}));
    // An object that interrupts starts the new order at once.
    m_unit->interrupts = 1;
    m_unit->SetOrder(CScriptedActive::OrderWait, static_cast<uint16_t>(2));
    EXPECT_EQ(m_unit->GetStateTicks(), 2);
    EXPECT_EQ(m_unit->GetPendingOrderKind(), 0);
}

TEST_F(ScriptedActive, OrderMembersKeepWhatTheyDoNotName)
{
    CGeneric* target = CreateObjectOfType(FindRecordByName("Target"));
    m_unit->SetStateQuiet(5); // busy: orders stay pending
    m_unit->SetOrderAtAux3(20, 1, 2, 1, 4, 5, 6);
    m_unit->SetOrder(21, target, static_cast<uint16_t>(9));
    ScriptOrder order = m_unit->GetPendingOrder();
    EXPECT_EQ(order.nKind, 21);
    EXPECT_EQ(order.x, 1);
    EXPECT_EQ(order.wAux3, 6);
    EXPECT_EQ(order.wParam, 9);
    EXPECT_EQ(order.pObject, target);
    m_unit->SetOrderAtType(22, 7, 8, 0, 42);
    EXPECT_EQ(m_unit->GetPendingOrder().pObject, nullptr);
    EXPECT_EQ(m_unit->GetPendingOrder().typeId, 42);
    EXPECT_EQ(m_unit->GetPendingOrder().wParam, 9);
    m_unit->SetOrder(23, target);
    ScriptOrder taken;
    m_unit->TakePendingOrder(&taken);
    EXPECT_EQ(taken.pObject, target);
    EXPECT_EQ(m_unit->GetPendingOrderKind(), 0);
    EXPECT_EQ(m_unit->GetPendingOrder().x, 7);
    taken.pObject->Release();
    target->Release();
}

TEST_F(ScriptedActive, AttachingByIdReplacesTheScript)
{
    EXPECT_EQ(m_unit->AttachScriptById(m_id), 1);
    EXPECT_TRUE(m_script.calls.empty());
    EXPECT_EQ(m_unit->AttachScriptById(CGuid()), 0);
    uint8_t unknown[16] = {0x5A, 0xC7, 9};
    EXPECT_EQ(m_unit->AttachScriptById(CGuid::FromBytes(unknown)), 0);
    EXPECT_EQ(m_unit->GetScript()->GetFileId(), m_id);
}

TEST_F(ScriptedActive, ALoadedCurrentCommandCountsTheUnitAsItsHolder)
{
    auto* unit = dynamic_cast<CScriptedActive*>(CreateObjectOfType(FindRecordByName("Scripted")));
    ASSERT_NE(unit, nullptr);
    CCompiledScript* module = CCompiledScript::GetByFileId(CGuid::FromBytes(g_otherIdBytes));
    unit->AttachScript(module);
    module->Release();
    CCommand* attack = Command(12);
    unit->SetCommand(attack);
    ASSERT_EQ(unit->GetScriptCommand(), attack);
    // Its holders: the test and the unit (and the unit's lists, when they keep it).
    const int32_t held = attack->GetRefCount();
    ASSERT_GE(held, 2);
    // A damaged save that stores the command's count as 0: the loaded unit's holders count it, the test's do not.
    attack->LowerRefCount(0);
    const std::vector<uint8_t> damaged = SaveObject(unit);
    attack->RaiseRefCount(held);
    auto* loaded = dynamic_cast<CScriptedActive*>(LoadObject(damaged));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->GetScriptCommand(), nullptr);
    EXPECT_EQ(loaded->GetScriptCommand()->GetRefCount(), held - 1);
    loaded->Release();
    unit->Release();
}

// A built-in module read from a saved game is a copy of the registered one: objects made after the load take that
// copy as their loaded fellows hold it, so the next save holds one module as the saving game did; once the last holder of
// the copy has gone, new objects take the registered module again.
TEST_F(ScriptedActive, ObjectsMadeAfterALoadShareTheLoadedCopyOfABuiltInModule)
{
    const CGuid other = CGuid::FromBytes(g_otherIdBytes);
    CCompiledScript* registered = NativeScripts::Get(other);
    ASSERT_NE(registered, nullptr);
    auto* unit = dynamic_cast<CScriptedActive*>(CreateObjectOfType(FindRecordByName("Scripted")));
    ASSERT_NE(unit, nullptr);
    unit->AttachScript(registered);
    // Read as a saved game is read.
    CCompiledScript::SetSharingLoadedBuiltIns(true);
    auto* loaded = dynamic_cast<CScriptedActive*>(LoadObject(SaveObject(unit)));
    CCompiledScript::SetSharingLoadedBuiltIns(false);
    ASSERT_NE(loaded, nullptr);
    CCompiledScript* copy = loaded->GetScript();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, registered);
    EXPECT_EQ(copy->GetNative(), &m_other);

    auto* later = dynamic_cast<CScriptedActive*>(CreateObjectOfType(FindRecordByName("Scripted")));
    ASSERT_NE(later, nullptr);
    CCompiledScript* made = CCompiledScript::GetByFileId(other);
    EXPECT_EQ(made, copy);
    later->AttachScript(made);
    made->Release();
    EXPECT_EQ(later->GetScript(), copy);

    later->Release();
    loaded->Release();
    made = CCompiledScript::GetByFileId(other);
    EXPECT_EQ(made, registered);
    made->Release();
    unit->Release();
    registered->Release();
}

TEST_F(ScriptedActive, SavedFormRoundTrips)
{
    auto* unit = dynamic_cast<CScriptedActive*>(CreateObjectOfType(FindRecordByName("Scripted")));
    ASSERT_NE(unit, nullptr);
    // A module of its own: a module's saved count is the number of its holders in the save.
    CCompiledScript* module = CCompiledScript::GetByFileId(CGuid::FromBytes(g_otherIdBytes));
    unit->AttachScript(module);
    module->Release();
    CGeneric* target = CreateObjectOfType(FindRecordByName("Target"));
    CCommand* attack = Command(12);
    attack->SetTarget(target);
    unit->SetCommand(attack);
    unit->SetStateQuiet(5);
    unit->SetOrderAtType(20, 3, 4, 1, FindRecordByName("Target"));
    unit->SetOrder(20, target, static_cast<uint16_t>(6));
    unit->SetName(CWStr(u"Hugo"));
    unit->SetScriptSleep(4);
    const std::vector<uint8_t> bytes = SaveObject(unit);
    auto* loaded = dynamic_cast<CScriptedActive*>(LoadObject(bytes));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(SaveObject(loaded), bytes);
    EXPECT_EQ(loaded->GetState(), 5);
    EXPECT_EQ(std::u16string(loaded->GetName().c_str()), u"Hugo");
    ASSERT_NE(loaded->GetScriptCommand(), nullptr);
    EXPECT_EQ(loaded->GetScriptCommand()->GetTarget(), loaded->GetPendingOrder().pObject);
    EXPECT_EQ(loaded->GetPendingOrder().typeId, FindRecordByName("Target"));
    EXPECT_EQ(loaded->GetScriptInstance()->GetSleep(), 4);
    EXPECT_EQ(loaded->GetScript()->GetNative(), &m_other);
    // The loaded target's saved count includes the test's own reference.
    loaded->GetPendingOrder().pObject->Release();
    loaded->Release();
    unit->Release();
    target->Release();
}
