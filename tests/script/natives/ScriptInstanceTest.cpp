/*
 * Checks script instances from creation to destruction by running small modules and comparing
 * their data words, answers and reports. The fixture builds one module per test and routes reports
 * into a shared list, while its helpers reach an instance's data through guest memory. The save
 * tests fill an instance, save it to bytes, destroy it and load the bytes into a fresh one.
 * References counted for script variables outlive the instance, so those tests release them by
 * hand. The last test swaps compiled code for a native script that destroys its own instance while
 * it runs.
 */
#include "script/runtime/CScriptInstance.h"

#include "core/CGuid.h"
#include "objects/ClassIds.h"
#include "script/runtime/CNativeScript.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/CScriptSandbox.h"
#include "script/runtime/ScriptReports.h"
#include "tests/script/natives/ScriptInstanceFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using scripttest::CHolder;
using scripttest::MemoryArchive;

// Data area: word 0 state, word 1, word 2 a step counter, then the variables command 1 serialises: a number at 12,
// an object at 16, a player at 20 and a number at 24.
const char* const kModule = R"(datasize 28
code
s0: mov eax, [esp+4]
    inc dword [eax+8]
    mov eax, 3
    ret 4
c1: mov eax, [esp+4]
    lea ecx, [eax+12]
    push ecx
    call native ScriptRoot.SerializeInt(int)
    mov eax, [esp+4]
    lea ecx, [eax+16]
    push ecx
    call native ScriptCommandTarget.SerializeRef(ScriptCommandTarget)
    mov eax, [esp+4]
    lea ecx, [eax+20]
    push ecx
    call native ScriptPlayer.SerializePlayerRef(ScriptPlayer)
    mov eax, [esp+4]
    lea ecx, [eax+24]
    push ecx
    call native ScriptRoot.SerializeInt(int)
    ret 4
c3: mov eax, [esp+8]
    sub eax, [esp+12]
    ret 12
c4: mov eax, [0]
    ret 4
c5: push 0x1000
    call native ScriptRoot.SerializeInt(int)
    ret 4
c6: jmp short c6
c7: mov eax, 0x10
    jmp eax
e2: mov eax, [esp+8]
    add eax, [esp+12]
    add eax, [esp+16]
    add eax, [esp+20]
    ret 20
state 0 s0
command 1 c1
command 3 c3
command 4 c4
command 5 c5
command 6 c6
command 7 c7
event 2 e2
)";

// The report sink is a plain function pointer with no context argument, so the collected texts
// have to live in a global that the fixture empties before each test.
std::vector<std::string> g_reports;

void CollectReport(const char* text)
{
    g_reports.emplace_back(text);
}

class ScriptInstanceTest : public ::testing::Test
{
protected:
    ScriptInstanceTest()
    {
        m_module = scripttest::BuildModule(kModule);
        g_reports.clear();
        SetScriptReportSink(&CollectReport);
    }
    ~ScriptInstanceTest() override
    {
        SetScriptReportSink(nullptr);
        CCompiledScript::Release(m_module);
    }

    static CGuestMemory& Memory() { return CScriptSandbox::Program().Memory(); }
    // The offset is signed but added as unsigned, so a negative one wraps around to an address
    // below the data area: -12 reads the word twelve bytes before word 0.
    static int32_t Data(const CScriptInstance& instance, int32_t offset)
    {
        uint32_t value = 0;
        EXPECT_TRUE(Memory().Load32(instance.GetDataArea() + static_cast<uint32_t>(offset), value));
        return static_cast<int32_t>(value);
    }
    static void SetData(const CScriptInstance& instance, int32_t offset, uint32_t value)
    {
        // A failed assertion here leaves this helper but not the calling test, which goes on with
        // the old value in place.
        ASSERT_TRUE(Memory().Store32(instance.GetDataArea() + static_cast<uint32_t>(offset), value));
    }

    CCompiledScript* m_module = nullptr;
};

TEST_F(ScriptInstanceTest, TheBlockHoldsTheObjectAndTheStateSleepsAsItAnswers)
{
    ASSERT_NE(m_module, nullptr);
    CHolder object;
    CScriptInstance* instance = CScriptInstance::Create(m_module, &object);
    ASSERT_NE(instance, nullptr);
    // One count belongs to the fixture and one to the instance; destroying the instance brings it
    // back to 1 at the end of the test.
    EXPECT_EQ(m_module->GetRefCount(), 2);
    // Compiled code finds its object's handle at data - 12.
    EXPECT_EQ(static_cast<uint32_t>(Data(*instance, -12)), object.GetScriptHandle());
    EXPECT_EQ(instance->GetObject(), &object);
    // A new instance starts with 200 in word 1, which lives at offset 4 of the data area, so the
    // setter's value can be read back there directly.
    EXPECT_EQ(instance->GetWord1(), 200);
    instance->SetWord1(0x10000);
    EXPECT_EQ(Data(*instance, 4), 0x10000);

    // A state answering 3 runs on steps 1, 5, 9; the steps between answer 2, 1, 0.
    std::vector<int32_t> answers;
    // Step 1 runs s0, whose answer 3 becomes the sleep counter. Steps 2 to 4 count it down to 2, 1
    // and 0 without running code, and step 5 finds 0 and runs s0 again. Since s0 adds one to word
    // 2 per run, nine steps leave 3 there.
    for (int32_t step = 1; step <= 9; ++step)
        answers.push_back(instance->Step());
    EXPECT_EQ(answers, (std::vector<int32_t>{3, 2, 1, 0, 3, 2, 1, 0, 3}));
    EXPECT_EQ(Data(*instance, 8), 3);

    // A state without a function: every step answers 0 and runs nothing.
    instance->SetScriptSleep(0);
    SetData(*instance, 0, 7);
    EXPECT_EQ(instance->Step(), 0);
    EXPECT_EQ(instance->Step(), 0);
    EXPECT_EQ(Data(*instance, 8), 3);

    CScriptInstance::Destroy(instance);
    EXPECT_EQ(m_module->GetRefCount(), 1);
}

TEST_F(ScriptInstanceTest, CommandsAndEventsTakeTheirArgumentsInOrderAndMissingOnesAnswerZero)
{
    ASSERT_NE(m_module, nullptr);
    CScriptInstance* instance = CScriptInstance::Create(m_module, nullptr);
    ASSERT_NE(instance, nullptr);
    // The word at esp+4 is the data area, so c3 sees its arguments at esp+8 and esp+12: 10 - 4
    // gives 6, where swapped arguments would give -6.
    EXPECT_EQ(instance->CallCommand2(3, 10, 4), 6);
    // Each argument fills its own decimal digit, so 1 + 20 + 300 + 4000 = 4321 shows that none was
    // lost or passed twice.
    EXPECT_EQ(instance->SendEvent4(2, 1, 20, 300, 4000), 4321);
    EXPECT_EQ(instance->CallCommand0(2), 0);     // an empty entry
    EXPECT_EQ(instance->CallCommand0(99), 0);    // past the table
    EXPECT_EQ(instance->CallEvent0(-1), 0);
    EXPECT_TRUE(g_reports.empty());
    CScriptInstance::Destroy(instance);
}

TEST_F(ScriptInstanceTest, AFaultMarksTheInstanceUntilItsModuleIsReloaded)
{
    ASSERT_NE(m_module, nullptr);
    CScriptInstance* instance = CScriptInstance::Create(m_module, nullptr);
    ASSERT_NE(instance, nullptr);
    // Command 4 reads guest address 0, which faults; the caller sees a plain 0, the same answer as
    // for an empty entry, so IsFaulted is what tells them apart.
    EXPECT_EQ(instance->CallCommand0(4), 0);
    EXPECT_TRUE(instance->IsFaulted());
    const size_t reports = g_reports.size();
    ASSERT_GE(reports, 1u);
    EXPECT_NE(g_reports.back().find("code offset 0x"), std::string::npos) << g_reports.back();
    EXPECT_NE(g_reports.back().find("opcode "), std::string::npos) << g_reports.back();
    EXPECT_EQ(g_reports.back().find("opcode unknown"), std::string::npos) << g_reports.back();

    // Marked: no command or state runs, the sleep counter still counts down, nothing more is reported.
    EXPECT_EQ(instance->CallCommand2(3, 10, 4), 0);
    instance->SetScriptSleep(2);
    // The sleep of 2 falls to 1 and then 0. The third step would now run s0 and answer 3 on a
    // healthy instance; here it answers 0 and word 2 stays at 0.
    EXPECT_EQ(instance->Step(), 1);
    EXPECT_EQ(instance->Step(), 0);
    EXPECT_EQ(instance->Step(), 0);
    EXPECT_EQ(Data(*instance, 8), 0);
    EXPECT_EQ(g_reports.size(), reports);

    instance->ReloadScript(); // a module without a file: unreadable, but the mark goes
    EXPECT_FALSE(instance->IsFaulted());
    EXPECT_EQ(instance->CallCommand2(3, 10, 4), 6);
    CScriptInstance::Destroy(instance);
}

TEST_F(ScriptInstanceTest, TheStopReportNamesTheCauseAndWhereTheRunStopped)
{
    ASSERT_NE(m_module, nullptr);
    struct Case
    {
        int32_t command;
        const char* expected;
        bool opcode;
    };
    // Three ways to stop: a read of address 0, a jump to itself that uses up the instruction
    // budget, and a jump to 0x10 outside the code. The flag says whether the report must also
    // carry an opcode, which is expected for the faulting read alone.
    const Case cases[] = {
        {4, "): read without rights at 0x00000000, code offset 0x", true},
        {6, "): instruction budget exhausted, code offset 0x", false},
        {7, "): execute outside code, guest address 0x00000010 outside the module's code", false},
    };
    for (const Case& c : cases)
    {
        // A fresh instance per case is needed because the fault mark would make a later command
        // answer 0 without running, and so without a new report.
        CScriptInstance* instance = CScriptInstance::Create(m_module, nullptr);
        ASSERT_NE(instance, nullptr);
        g_reports.clear();
        EXPECT_EQ(instance->CallCommand0(c.command), 0);
        EXPECT_TRUE(instance->IsFaulted());
        ASSERT_FALSE(g_reports.empty()) << c.command;
        const std::string& report = g_reports.back();
        EXPECT_NE(report.find("Script instance of module"), std::string::npos) << report;
        EXPECT_NE(report.find(c.expected), std::string::npos) << report;
        EXPECT_EQ(report.find(", opcode ") != std::string::npos, c.opcode) << report;
        EXPECT_EQ(report.find("unknown"), std::string::npos) << report;
        CScriptInstance::Destroy(instance);
    }
}

TEST_F(ScriptInstanceTest, InstancesSaveTheirHeaderAndTheirScriptsDataAndShareTheirModuleAfterLoading)
{
    ASSERT_NE(m_module, nullptr);
    CPlayer player;
    auto* held = new CHolder();
    held->m_value = 77;
    CScriptInstance* first = CScriptInstance::Create(m_module, nullptr);
    CScriptInstance* second = CScriptInstance::Create(m_module, nullptr);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    first->SetWord1(0x10000);
    first->SetScriptSleep(5);
    SetData(*first, 12, 1234);
    SetData(*first, 24, 0xCAFE);
    // The first instance holds a counted reference to the holder and names the player.
    CScriptHandles& handles = CScriptHandles::Global();
    const uint32_t heldHandle = handles.HandleOf(held);
    // Retain adds the count that stands for the script variable. It has to come before the Release
    // below, which drops the creating reference; the other way round the holder would be deleted
    // first.
    ASSERT_TRUE(handles.Retain(heldHandle));
    held->Release(); // the script's reference is now the only one
    SetData(*first, 16, heldHandle);
    // The player's handle is stored without a Retain, so this variable names the player but holds
    // no count on it. The player lives on the stack and stays the test's own.
    SetData(*first, 20, handles.HandleOf(&player));

    std::vector<uint8_t> bytes;
    {
        MemoryArchive archive;
        EXPECT_EQ(CScriptInstance::SaveInstance(*archive, nullptr), 1);
        EXPECT_EQ(CScriptInstance::SaveInstance(*archive, first), 1);
        // The second record goes through the module class's save and, further down, its load, so
        // both entry points must agree on the format and on sharing the module within one archive.
        EXPECT_EQ(CCompiledScript::SaveInstance(*archive, second), 1);
        bytes = archive.Close();
    }
    EXPECT_EQ(GetScriptStream(), nullptr);
    ASSERT_GE(bytes.size(), 20u);
    // A null instance takes four zero bytes. The first real record follows with a 1 and then its
    // data size, 28, both as little-endian 32-bit words.
    const std::vector<uint8_t> start(bytes.begin(), bytes.begin() + 12);
    EXPECT_EQ(start, (std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 0, 0, 28, 0, 0, 0}));
    CScriptInstance::Destroy(first);
    CScriptInstance::Destroy(second);
    // The ledger gives its reference back only through script code; the variable's holder lives on until then.
    ASSERT_TRUE(handles.Release(heldHandle));

    MemoryArchive archive(&bytes);
    // Starting from an old pointer value rather than null makes the check below meaningful: the
    // load itself has to write null for the empty record. The value is not followed.
    CScriptInstance* none = first;
    CScriptInstance* loadedFirst = nullptr;
    CScriptInstance* loadedSecond = nullptr;
    CHolder owner;
    ASSERT_EQ(CScriptInstance::LoadInstance(*archive, none, nullptr), 1);
    EXPECT_EQ(none, nullptr);
    ASSERT_EQ(CScriptInstance::LoadInstance(*archive, loadedFirst, &owner), 1);
    ASSERT_EQ(CCompiledScript::LoadInstance(*archive, loadedSecond, nullptr), 1);
    EXPECT_EQ(GetScriptStream(), nullptr);

    // One module object for both, counted once per instance; word 1 is 200 again, the sleep counter as saved.
    EXPECT_EQ(loadedFirst->GetModule(), loadedSecond->GetModule());
    EXPECT_NE(loadedFirst->GetModule(), m_module);
    EXPECT_EQ(loadedFirst->GetModule()->GetRefCount(), 2);
    EXPECT_EQ(loadedFirst->GetWord1(), 200);
    EXPECT_EQ(loadedFirst->GetSleep(), 5);
    EXPECT_EQ(loadedFirst->GetObject(), &owner);
    EXPECT_EQ(Data(*loadedFirst, 12), 1234);
    EXPECT_EQ(Data(*loadedFirst, 24), 0xCAFE);
    // The holder came back with the count it was saved with, the variable's, which the ledger holds.
    auto* heldBack = handles.ResolveAs<CHolder>(static_cast<uint32_t>(Data(*loadedFirst, 16)), CHolder::ClassId);
    ASSERT_NE(heldBack, nullptr);
    EXPECT_EQ(heldBack->m_value, 77);
    EXPECT_EQ(heldBack->GetRefCount(), 1);
    EXPECT_EQ(handles.LedgerCount(heldBack->GetScriptHandle()), 1);
    auto* playerBack = handles.ResolveAs<CPlayer>(static_cast<uint32_t>(Data(*loadedFirst, 20)), ClassIds::Player);
    ASSERT_NE(playerBack, nullptr);
    EXPECT_NE(playerBack, &player);
    EXPECT_EQ(Data(*loadedSecond, 16), 0);
    EXPECT_TRUE(g_reports.empty());

    EXPECT_TRUE(handles.Release(heldBack->GetScriptHandle())); // deletes it
    // The player's variable has no count in the ledger, so the reference that came with the loaded
    // player is dropped here directly, unlike the holder's.
    playerBack->Release();
    CScriptInstance::Destroy(loadedFirst);
    CScriptInstance::Destroy(loadedSecond);
}

TEST_F(ScriptInstanceTest, ADamagedRecordFailsTheLoadAndLeavesNothing)
{
    ASSERT_NE(m_module, nullptr);
    CScriptInstance* instance = CScriptInstance::Create(m_module, nullptr);
    ASSERT_NE(instance, nullptr);
    std::vector<uint8_t> bytes;
    {
        MemoryArchive archive;
        ASSERT_EQ(CScriptInstance::SaveInstance(*archive, instance), 1);
        bytes = archive.Close();
    }
    CScriptInstance::Destroy(instance);

    // A keep of 0 means one byte is overwritten at the given offset; otherwise the record is cut
    // to that many bytes. Offset 4 is the low byte of the data size, since a lone record starts
    // with its four-byte 1. The module declares 28, so 29 is one too many and 8 too few.
    struct Damage
    {
        const char* what;
        size_t offset;
        uint8_t value;
        size_t keep;
    };
    const Damage cases[] = {
        {"data size above the module's", 4, 29, 0},
        {"data size below the module's", 4, 8, 0},
        {"cut in the sleep counter", 0, 0, bytes.size() - 20},
        {"cut in the script's data", 0, 0, bytes.size() - 3},
    };
    for (const Damage& damage : cases)
    {
        std::vector<uint8_t> damaged = bytes;
        if (damage.keep != 0)
            damaged.resize(damage.keep);
        else
            damaged[damage.offset] = damage.value;
        MemoryArchive archive(&damaged);
        CScriptInstance* loaded = nullptr;
        EXPECT_EQ(CScriptInstance::LoadInstance(*archive, loaded, nullptr), 0) << damage.what;
        EXPECT_EQ(loaded, nullptr) << damage.what;
        // The failure has to show in the archive's state as well as in the answer, and the script
        // stream must be put back even though the load broke off midway.
        EXPECT_NE((*archive).GetState(), 0) << damage.what;
        EXPECT_EQ(GetScriptStream(), nullptr);
    }
}

TEST_F(ScriptInstanceTest, ACommandOneThatFaultsFailsTheLoad)
{
    // Command 1 faults once word 1 is 200, as it is after every load.
    CCompiledScript* module = scripttest::BuildModule(R"(datasize 8
code
    ret 4
c1: mov eax, [esp+4]
    cmp dword [eax+4], 200
    jne short done
    mov eax, [0]
done: ret 4
command 1 c1
)");
    ASSERT_NE(module, nullptr);
    CScriptInstance* instance = CScriptInstance::Create(module, nullptr);
    // With 0x10000 in word 1 the comparison with 200 fails and command 1 jumps to its end, so the
    // save succeeds. The load starts from 200 again, falls through to the read of address 0 and
    // faults.
    instance->SetWord1(0x10000);
    std::vector<uint8_t> bytes;
    {
        MemoryArchive archive;
        ASSERT_EQ(CScriptInstance::SaveInstance(*archive, instance), 1);
        bytes = archive.Close();
    }
    CScriptInstance::Destroy(instance);
    module->Release();

    MemoryArchive archive(&bytes);
    CScriptInstance* loaded = nullptr;
    EXPECT_EQ(CScriptInstance::LoadInstance(*archive, loaded, nullptr), 0);
    EXPECT_EQ(loaded, nullptr);
    EXPECT_EQ((*archive).GetState(), CStream::StateNotAllowed);
    EXPECT_FALSE(g_reports.empty());
}

TEST_F(ScriptInstanceTest, ALoadInsideALoadGivesTheOuterStreamBack)
{
    ASSERT_NE(m_module, nullptr);
    // The outer instance holds a holder whose own instance is saved inside the holder's record.
    auto* held = new CHolder();
    // The holder is passed as its instance's object, so after the load the nested instance must
    // point to the new holder instead.
    held->m_instance = CScriptInstance::Create(m_module, held);
    SetData(*held->m_instance, 12, 5);
    CScriptInstance* outer = CScriptInstance::Create(m_module, nullptr);
    CScriptHandles& handles = CScriptHandles::Global();
    const uint32_t handle = handles.HandleOf(held);
    ASSERT_TRUE(handles.Retain(handle));
    held->Release();
    SetData(*outer, 16, handle);
    SetData(*outer, 24, 99); // serialised after the holder
    std::vector<uint8_t> bytes;
    {
        MemoryArchive archive;
        ASSERT_EQ(CScriptInstance::SaveInstance(*archive, outer), 1);
        bytes = archive.Close();
    }
    CScriptInstance::Destroy(outer);
    ASSERT_TRUE(handles.Release(handle));

    MemoryArchive archive(&bytes);
    CScriptInstance* loaded = nullptr;
    ASSERT_EQ(CScriptInstance::LoadInstance(*archive, loaded, nullptr), 1);
    // This number is read after the holder's record, so 99 arrives only if the nested load
    // restored the outer stream when it finished.
    EXPECT_EQ(Data(*loaded, 24), 99);
    auto* heldBack = handles.ResolveAs<CHolder>(static_cast<uint32_t>(Data(*loaded, 16)), CHolder::ClassId);
    ASSERT_NE(heldBack, nullptr);
    ASSERT_NE(heldBack->m_instance, nullptr);
    EXPECT_EQ(Data(*heldBack->m_instance, 12), 5);
    EXPECT_EQ(heldBack->m_instance->GetObject(), heldBack);
    EXPECT_EQ(heldBack->m_instance->GetModule(), loaded->GetModule());
    // The outer and the nested instance each count the one shared module. Releasing the holder's
    // last reference below also destroys the nested instance, through the holder's destructor.
    EXPECT_EQ(loaded->GetModule()->GetRefCount(), 2);
    EXPECT_TRUE(g_reports.empty());
    handles.Release(heldBack->GetScriptHandle());
    CScriptInstance::Destroy(loaded);
}

TEST_F(ScriptInstanceTest, SerialiseNativesOutsideASaveOrOnABadVariableReportAndChangeNothing)
{
    ASSERT_NE(m_module, nullptr);
    CScriptInstance* instance = CScriptInstance::Create(m_module, nullptr);
    SetData(*instance, 12, 42);
    EXPECT_EQ(instance->CallCommand0(1), 0); // command 1 with no save running
    EXPECT_EQ(Data(*instance, 12), 42);
    // Command 1 calls four serialise natives. Each reports that no stream is set and returns to
    // the script, so there are four reports and no fault.
    ASSERT_EQ(g_reports.size(), 4u);
    EXPECT_EQ(g_reports[0].rfind("\nError in script -> (00000000)->SerializeInt(", 0), 0u) << g_reports[0];
    EXPECT_FALSE(instance->IsFaulted());

    // A variable address the script cannot write, inside a save: reported, nothing written.
    g_reports.clear();
    MemoryArchive archive;
    // Pushing the archive by hand imitates a running save, so command 5 gets past the
    // missing-stream case and meets its bad address, 0x1000, instead. The pop must follow, or
    // later natives would still see this archive.
    PushScriptStream(&*archive);
    instance->CallCommand0(5);
    PopScriptStream();
    EXPECT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(archive.Close().size(), 0u);
    CScriptInstance::Destroy(instance);
}

TEST(SerializeNatives, AreBoundAtTheirIndexes)
{
    CCompiledScript::Release(scripttest::BuildModule("datasize 8\n")); // registers and binds
    const CNativeTable& table = CNativeTable::Instance();
    // Checking the name's start as well as the function guards against a shifted table, where
    // another bound native would sit at the index.
    for (int32_t index : {11, 29, 330, 333, 645, 837, 1065, 1715})
    {
        ASSERT_NE(table.Get(index), nullptr);
        EXPECT_NE(table.Get(index)->thunk, nullptr) << index;
        EXPECT_EQ(table.Get(index)->name.rfind("Serialize", 0), 0u) << index;
    }
}

} // namespace

namespace
{

// A native module whose state, and whose command 8 called from inside its command 7, end their own instance through
// whoever holds it, then go on touching it, as a script does after a native that ended it returns.
class CSelfEnding : public CNativeScript
{
public:
    uint32_t GetScriptKind() const override { return 0; }
    bool HasCommand(int32_t command) const override { return command == 0 || command == 7 || command == 8; }
    int32_t RunState(CScriptInstance& instance, int32_t) override
    {
        End(instance);
        // Reading the state after End shows that the instance's data outlives Destroy while its
        // own call is running: state 0 gives the answer 4.
        return instance.GetState() + 4;
    }
    int32_t RunCommand(CScriptInstance& instance, int32_t command, const int32_t*, int32_t) override
    {
        calls.push_back(command);
        if (command == 7)
        {
            instance.CallCommand0(8);
            // Ended meanwhile: further calls of it answer 0 and run nothing, its data still reads.
            calls.push_back(instance.CallCommand0(8));
            return instance.GetWord1();
        }
        if (command == 8)
            End(instance);
        return 0;
    }
    void End(CScriptInstance& instance)
    {
        if (holder == &instance)
        {
            // The holder is cleared before Destroy, so any script code that the destruction runs
            // and that comes back to End finds nothing left to end.
            holder = nullptr;
            CScriptInstance::Destroy(&instance);
            // Destroying it again from inside does nothing more.
            CScriptInstance::Destroy(&instance);
        }
    }

    CScriptInstance* holder = nullptr;
    std::vector<int32_t> calls;
};

} // namespace

TEST(ScriptInstanceEnd, AnInstanceEndedFromInsideItsOwnCallGoesWhenTheCallReturns)
{
    CSelfEnding script;
    const uint8_t idBytes[16] = {0x5E, 0x1F, 0xED};
    const CGuid id = CGuid::FromBytes(idBytes);
    // Registration comes before the lookup, which finds the module by this id. The script is a
    // local, so it is unregistered before it goes out of scope, after the module has been
    // released.
    NativeScripts::Register(id, &script);
    CCompiledScript* module = CCompiledScript::GetByFileId(id);
    ASSERT_NE(module, nullptr);

    // Ended by its own step: command 0 runs once, and the step's answer still comes back.
    script.holder = CScriptInstance::Create(module, nullptr);
    ASSERT_NE(script.holder, nullptr);
    EXPECT_EQ(script.holder->Step(), 4);
    EXPECT_EQ(script.holder, nullptr);
    EXPECT_EQ(script.calls, std::vector<int32_t>{0});

    // Ended by a command called inside a command of its own: freed when the outer command returns.
    script.calls.clear();
    script.holder = CScriptInstance::Create(module, nullptr);
    script.holder->SetWord1(9);
    EXPECT_EQ(script.holder->CallCommand0(7), 9);
    EXPECT_EQ(script.holder, nullptr);
    // The log starts empty before Create. Commands 7 and 8 come first; of the two zeros, one is
    // the answer of the refused second call and the other is command 0, run as part of the ending.
    EXPECT_EQ(script.calls, (std::vector<int32_t>{7, 8, 0, 0}));

    CCompiledScript::Release(module);
    NativeScripts::Unregister(id);
}
