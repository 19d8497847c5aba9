#include "script/runtime/CCompiledScriptBody.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CKasAssembler.h"
#include "script/runtime/CModuleImage.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptBridge.h"
#include "script/runtime/CX86Cpu.h"
#include "script/runtime/NativeFunction.h"
#include "script/runtime/ScriptReports.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// The natives of these tests, by index.
enum : int32_t
{
    ProbeSix,    // six words, recorded
    Nest,        // calls the nesting entry again with its argument + 1, up to the limit
    Unbuilt,     // two words, never bound: its stub answers
    KeepsEax,    // NoOp: leaves EAX
    VoidResult,  // its function answers 99, the caller finds 0
    CallEvent,   // calls the event with three words too many
    CallFaulty,  // calls an entry that faults and answers its result + 7
    CallEndless, // calls an entry that never ends
    TextLength,  // (int, text): the text's length plus the int
    NativeCount
};

std::vector<std::string> g_bridgeReports;
std::vector<uint32_t> g_bridgeProbed;
uint32_t g_nestEntry = 0;
uint32_t g_nestLimit = 0;
int32_t g_deepest = 0;
uint32_t g_eventEntry = 0;
uint32_t g_faultyEntry = 0;
uint32_t g_endlessEntry = 0;

uint32_t Probe(const CNativeCall& call)
{
    g_bridgeProbed.assign(call.arguments, call.arguments + call.count);
    return 0x600D;
}

uint32_t NestAgain(const CNativeCall& call)
{
    g_deepest = std::max(g_deepest, call.bridge->GetDepth());
    const uint32_t level = call.arguments[0];
    return level >= g_nestLimit ? 1000 : call.bridge->Call(g_nestEntry, 0, level + 1);
}

uint32_t Ninety(const CNativeCall&)
{
    return 99;
}

uint32_t RaiseEvent(const CNativeCall& call)
{
    return call.bridge->Call(g_eventEntry, 0, 1, 2, 3);
}

uint32_t CallFaultyEntry(const CNativeCall& call)
{
    return call.bridge->Call(g_faultyEntry, 0) + 7;
}

uint32_t CallEndlessEntry(const CNativeCall& call)
{
    return call.bridge->Call(g_endlessEntry, 0);
}

int32_t LengthPlus(int32_t add, CGuestText text)
{
    const std::optional<CStr> narrow = text.Narrow();
    return narrow ? narrow->GetLength() + add : -1;
}

void CollectBridgeReport(const char* text)
{
    g_bridgeReports.push_back(text);
}

class ScriptBridgeTest : public ::testing::Test
{
protected:
    static constexpr uint64_t Budget = 100000;

    ScriptBridgeTest()
    {
        for (int32_t i = 0; i < NativeCount; ++i)
        {
            CNativeEntry entry;
            entry.className = "Test";
            entry.name = "Native" + std::to_string(i);
            entry.arity = i == ProbeSix ? 6 : i == Unbuilt || i == TextLength ? 2 : i == Nest ? 1 : 0;
            entry.keepsResult = i == KeepsEax;
            entry.returnsVoid = i == VoidResult;
            natives.Register(entry);
        }
        natives.Bind(ProbeSix, &Probe, 6);
        natives.Bind(Nest, &NestAgain, 1);
        natives.Bind(VoidResult, &Ninety, 0);
        natives.Bind(CallEvent, &RaiseEvent, 0);
        natives.Bind(CallFaulty, &CallFaultyEntry, 0);
        natives.Bind(CallEndless, &CallEndlessEntry, 0);
        EXPECT_TRUE(BindNative<&LengthPlus>(natives, TextLength));
        g_bridgeReports.clear();
        g_bridgeProbed.clear();
        g_deepest = 0;
        SetScriptReportSink(&CollectBridgeReport);
    }
    ~ScriptBridgeTest() override { SetScriptReportSink(nullptr); }

    // Assembles and maps a module (its code starts with a NOP: offset 0 marks a missing command); commands are
    // called by number.
    void Load(std::string text)
    {
        text.insert(text.find("code\n") + 5, "nop\n");
        CStr problem;
        ASSERT_TRUE(CKasAssembler().Assemble("datasize 8\n" + text, "test", body, &problem)) << problem.c_str();
        ASSERT_TRUE(image.Map(memory, body, natives.GetCount(), &problem)) << problem.c_str();
    }
    uint32_t Command(int32_t number) { return body.GetCommands()[number].code; }
    uint32_t Esp() const { return cpu.GetRegister(CX86Cpu::Esp); }

    CGuestMemory memory{0x02000000};
    CX86Cpu cpu{memory};
    CNativeTable natives;
    CScriptBridge bridge{cpu, natives, Budget};
    CCompiledScriptBody body;
    CModuleImage image;
};

} // namespace

TEST_F(ScriptBridgeTest, ArgumentsPassBothWaysInOrder)
{
    Load(R"(data
text: str "seven!!"
code
echo: mov eax, [esp+8]
      ret 8
six:  mov eax, [esp+28]         ; each push moves the next lower argument to the same place
      push eax
      mov eax, [esp+28]
      push eax
      mov eax, [esp+28]
      push eax
      mov eax, [esp+28]
      push eax
      mov eax, [esp+28]
      push eax
      mov eax, [esp+28]
      push eax
      call native 0
      ret 28
len:  push @text
      push 3
      call native 8
      ret 4
command 2 echo
command 3 six
command 4 len
)");
    EXPECT_EQ(bridge.Call(Command(2), 0x5000, 77), 77u);
    EXPECT_FALSE(bridge.LastCallFailed());
    EXPECT_EQ(bridge.Call(Command(3), 0x5000, 11, 22, 33, 44, 55, 66), 0x600Du);
    EXPECT_EQ(g_bridgeProbed, (std::vector<uint32_t>{11, 22, 33, 44, 55, 66}));
    EXPECT_EQ(bridge.Call(Command(4), 0x5000), 10u);
    EXPECT_EQ(Esp(), guestmap::StackTop);
    EXPECT_TRUE(g_bridgeReports.empty());
}

// An outermost call starts from the reset registers whatever changed them since the last one: the probe answers
// CF + EBX | ECX | EDX | ESI | EDI | EBP, plus ESP (the data area and the return address below the top).
TEST_F(ScriptBridgeTest, AnOutermostCallStartsFromTheResetRegistersWhateverChangedThem)
{
    Load(R"(code
probe: mov eax, 0
       adc eax, ebx
       or eax, ecx
       or eax, edx
       or eax, esi
       or eax, edi
       or eax, ebp
       add eax, esp
       ret 4
dirty: mov esi, 0x40
       mov ebp, 0x80
       ret 4
command 2 probe
command 3 dirty
)");
    const uint32_t reset = guestmap::StackTop - 8;
    struct Change
    {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Change> changes = {
        {"nothing",
         [] {
         }},
        {"EBX set",
         [&]
         {
             cpu.SetRegister(CX86Cpu::Ebx, 1);
         }},
        {"ESP set",
         [&]
         {
             cpu.SetRegister(CX86Cpu::Esp, guestmap::StackTop - 64);
         }},
        {"the carry set",
         [&]
         {
             cpu.SetFlags(CX86Flags::CF);
         }},
        {"EIP set",
         [&]
         {
             cpu.SetEip(Command(3));
         }},
        {"a run on the processor alone",
         [&]
         {
             ASSERT_TRUE(cpu.PrepareCall(Command(3), std::vector<uint32_t>{0}));
             ASSERT_EQ(cpu.Run(100).stop, X86Stop::Returned);
         }},
        {"a reset",
         [&]
         {
             cpu.Reset();
         }},
    };
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.name);
        change.apply();
        EXPECT_EQ(bridge.Call(Command(2), 0x5000), reset);
        EXPECT_FALSE(bridge.LastCallFailed());
        // Twice in a row: the second starts from what the first left.
        EXPECT_EQ(bridge.Call(Command(2), 0x5000), reset);
        EXPECT_EQ(Esp(), guestmap::StackTop);
        EXPECT_EQ(cpu.GetEip(), 0u);
    }
    EXPECT_TRUE(g_bridgeReports.empty());
}

TEST_F(ScriptBridgeTest, ResultsOfStubsNoOpAndVoidNatives)
{
    Load(R"(code
stub: mov eax, 5
      push 7
      push 8
      call native 2            ; the stub removes both words and answers 0
      add eax, [esp+4]         ; + the data area, found where it was
      ret 4
keep: mov eax, 77
      call native 3
      ret 4
void: mov eax, 77
      call native 4
      ret 4
command 2 stub
command 3 keep
command 4 void
)");
    EXPECT_EQ(bridge.Call(Command(2), 0x1234), 0x1234u);
    EXPECT_EQ(bridge.Call(Command(2), 0x1234), 0x1234u);
    ASSERT_EQ(g_bridgeReports.size(), 1u);
    EXPECT_EQ(g_bridgeReports[0], "\nnative 2 (Test.Native2) is not built yet");
    EXPECT_EQ(bridge.Call(Command(3), 0), 77u);
    EXPECT_EQ(bridge.Call(Command(4), 0), 0u);
}

TEST_F(ScriptBridgeTest, ACallerPassingMoreWordsThanTheCalleeRemovesKeepsItsStack)
{
    // The event removes its data area alone but is called with three words more, from inside a native: the
    // script around that native must find its own arguments where it left them.
    Load(R"(code
event: mov eax, 5
       ret 4
outer: call native 5
       mov eax, [esp+8]
       ret 8
event 0 event
command 2 outer
)");
    g_eventEntry = body.GetEvents()[0];
    EXPECT_EQ(bridge.Call(Command(2), 0, 42), 42u);
    EXPECT_EQ(bridge.Call(g_eventEntry, 0, 1, 2, 3), 5u);
    EXPECT_EQ(Esp(), guestmap::StackTop);
    ASSERT_EQ(g_bridgeReports.size(), 1u);
    EXPECT_NE(g_bridgeReports[0].find("removes 1 argument words, its caller passed 4"), std::string::npos)
        << g_bridgeReports[0];
}

TEST_F(ScriptBridgeTest, ScriptsAndNativesNestUpToTheDepthLimit)
{
    Load(R"(code
nest: mov eax, [esp+8]
      push eax
      call native 1
      add eax, 1
      ret 8
command 2 nest
)");
    g_nestEntry = Command(2);
    g_nestLimit = 3;
    EXPECT_EQ(bridge.Call(g_nestEntry, 0, 1), 1003u);
    EXPECT_EQ(g_deepest, 3);
    EXPECT_TRUE(g_bridgeReports.empty());

    // Without a limit the call at level 129 is refused and answers 0; the 128 levels below unwind normally.
    g_nestLimit = 0xFFFFFFFF;
    EXPECT_EQ(bridge.Call(g_nestEntry, 0, 1), 128u);
    EXPECT_FALSE(bridge.LastCallFailed());
    EXPECT_EQ(g_deepest, CScriptBridge::MaxDepth);
    ASSERT_EQ(g_bridgeReports.size(), 1u);
    EXPECT_NE(g_bridgeReports[0].find("nested deeper than 128"), std::string::npos);
    EXPECT_EQ(bridge.GetDepth(), 0);
    EXPECT_EQ(Esp(), guestmap::StackTop);
}

TEST_F(ScriptBridgeTest, AFaultEndsOnlyTheCallWhereItHappened)
{
    Load(R"(code
faulty: mov eax, [0]
        ret 4
outer:  mov ebx, 40
        call native 6           ; its call of faulty answers 0, so the native answers 7
        add eax, ebx
        ret 4
command 2 faulty
command 3 outer
)");
    g_faultyEntry = Command(2);
    EXPECT_EQ(bridge.Call(Command(2), 0), 0u);
    EXPECT_TRUE(bridge.LastCallFailed());
    ASSERT_EQ(g_bridgeReports.size(), 1u);
    EXPECT_NE(g_bridgeReports[0].find("read without rights"), std::string::npos) << g_bridgeReports[0];
    EXPECT_EQ(bridge.Call(Command(3), 0), 47u);
    EXPECT_FALSE(bridge.LastCallFailed());
    EXPECT_EQ(Esp(), guestmap::StackTop);
}

TEST_F(ScriptBridgeTest, NestedCallsShareTheOutermostCallsBudget)
{
    Load(R"(code
endless: jmp endless
outer:   call native 7
         mov eax, 3
         ret 4
call:    mov eax, 0x10024          ; the trap of native 9, past the table
         call eax
         ret 4
command 2 endless
command 3 outer
command 4 call
)");
    g_endlessEntry = Command(2);
    // The inner call spends the budget; the outer one then stops at its next instruction, reported once.
    EXPECT_EQ(bridge.Call(Command(3), 0), 0u);
    EXPECT_TRUE(bridge.LastCallFailed());
    EXPECT_EQ(bridge.GetBudgetLeft(), 0u);
    ASSERT_EQ(g_bridgeReports.size(), 1u);
    EXPECT_NE(g_bridgeReports[0].find("budget exhausted"), std::string::npos) << g_bridgeReports[0];
    // The next outermost call has a budget of its own.
    EXPECT_EQ(bridge.Call(Command(4), 0), 0u);
    EXPECT_TRUE(bridge.LastCallFailed());
    ASSERT_EQ(g_bridgeReports.size(), 2u);
    EXPECT_NE(g_bridgeReports[1].find("native 9 does not exist"), std::string::npos) << g_bridgeReports[1];
    EXPECT_GT(bridge.GetBudgetLeft(), Budget - 10);
}

namespace
{

uint32_t g_patchAt = 0;
std::vector<uint32_t> g_patchValues;
int32_t g_counted = 0;

// Rewrites the immediate of the instruction after its call with the next value.
uint32_t PatchNext(const CNativeCall& call)
{
    if (!g_patchValues.empty())
    {
        call.memory->WriteInitial(g_patchAt, &g_patchValues.front(), 4);
        g_patchValues.erase(g_patchValues.begin());
    }
    return 0;
}

uint32_t CountCall(const CNativeCall&)
{
    return static_cast<uint32_t>(++g_counted);
}

// Two natives past the fixture's: 9 rewrites code, 10 counts its calls.
void RegisterPatchAndCount(CNativeTable& natives)
{
    for (const char* name : {"Patch", "Count"})
    {
        CNativeEntry entry;
        entry.className = "Test";
        entry.name = name;
        natives.Register(entry);
    }
    natives.Bind(NativeCount, &PatchNext, 0);
    natives.Bind(NativeCount + 1, &CountCall, 0);
}

} // namespace

TEST_F(ScriptBridgeTest, CodeANativeRewritesRunsAsRewrittenAfterItsCall)
{
    RegisterPatchAndCount(natives);
    Load(R"(code
patched: mov ecx, 3
again:   call native 9
         mov eax, 1
         add ebx, eax
         dec ecx
         jnz again
         mov eax, ebx
         ret 4
command 2 patched
)");
    // The loop's code was decoded in this very call before each rewrite. The call takes 5 bytes, then the
    // immediate of the move follows its opcode byte.
    g_patchAt = Command(2) + 5 + 5 + 1;
    g_patchValues = {10, 200, 3000};
    EXPECT_EQ(bridge.Call(Command(2), 0), 3210u);
    EXPECT_TRUE(g_bridgeReports.empty());
}

TEST_F(ScriptBridgeTest, NativeCallsCountAsOneInstructionOfTheBudget)
{
    RegisterPatchAndCount(natives);
    Load(R"(code
counted: call native 10
         call native 10
         mov eax, 5
         ret 4
command 2 counted
)");
    struct Case
    {
        uint64_t budget;
        int32_t natives; // natives called before the call ends
        uint32_t result; // 0 when the budget ends first
        uint64_t left;
    };
    const Case cases[] = {{1, 1, 0, 0}, {2, 2, 0, 0}, {3, 2, 0, 0}, {4, 2, 5, 0}, {6, 2, 5, 2}};
    for (const Case& c : cases)
    {
        CScriptBridge limited{cpu, natives, c.budget};
        g_counted = 0;
        EXPECT_EQ(limited.Call(Command(2), 0), c.result) << c.budget;
        EXPECT_EQ(limited.LastCallFailed(), c.result == 0) << c.budget;
        EXPECT_EQ(g_counted, c.natives) << c.budget;
        EXPECT_EQ(limited.GetBudgetLeft(), c.left) << c.budget;
        EXPECT_EQ(Esp(), guestmap::StackTop);
    }
    // A processor without a bridge running stops at the trap for its caller to answer.
    cpu.Reset();
    ASSERT_TRUE(cpu.PrepareCall(Command(2), std::vector<uint32_t>{0}));
    const X86RunResult run = cpu.Run(100);
    EXPECT_EQ(run.stop, X86Stop::Native);
    EXPECT_EQ(run.native, static_cast<uint32_t>(NativeCount + 1));
    EXPECT_EQ(run.executed, 1u);
}

namespace
{

uint32_t g_pushingEntry = 0;

// Reads its first word, runs script code that pushes over whatever lies below its caller's frame, then reads its
// second word.
uint32_t ReadAroundACall(const CNativeCall& call)
{
    const uint32_t first = call.arguments[0];
    const uint32_t inner = call.bridge->Call(g_pushingEntry, 0, 0xEEEE, 0xEEEE);
    return first * 100 + call.arguments[1] * 10 + inner;
}

} // namespace

TEST_F(ScriptBridgeTest, ANativeReadsItsWordsWhereverTheStackIsAndAfterCallingScripts)
{
    CNativeEntry entry;
    entry.className = "Test";
    entry.name = "Around";
    entry.arity = 2;
    ASSERT_EQ(natives.Register(entry), NativeCount);
    natives.Bind(NativeCount, &ReadAroundACall, 2);
    Load(R"(code
pushing:  push 0xEEEE
          push 0xEEEE
          push 0xEEEE
          push 0xEEEE
          add esp, 16
          mov eax, 3
          ret 12
aligned:  push 2
          push 1
          call native 9
          ret 4
shifted:  sub esp, 1
          push 5
          push 4
          call native 9
          add esp, 1
          ret 4
command 2 pushing
command 3 aligned
command 4 shifted
)");
    g_pushingEntry = Command(2);
    EXPECT_EQ(bridge.Call(Command(3), 0), 123u);
    EXPECT_EQ(bridge.Call(Command(4), 0), 453u);
    EXPECT_EQ(Esp(), guestmap::StackTop);
    EXPECT_TRUE(g_bridgeReports.empty());
}

namespace
{

CScriptBridge* g_otherBridge = nullptr;
uint32_t g_otherEntry = 0;

uint32_t AskTheOtherBridge(const CNativeCall&)
{
    return g_otherBridge->Call(g_otherEntry, 0) + 100;
}

uint32_t AnswerOne(const CNativeCall&)
{
    return 1;
}

uint32_t AnswerTwo(const CNativeCall&)
{
    return 2;
}

} // namespace

TEST_F(ScriptBridgeTest, ABridgeAnswersTheNativesOfItsOwnCallsAndGivesTheProcessorBack)
{
    // A second bridge with a table of its own on the same processor; native 10 answers 1 through this test's
    // table and 2 through the other.
    CNativeTable otherNatives;
    for (int32_t i = 0; i < NativeCount + 2; ++i)
    {
        CNativeEntry entry;
        entry.className = "Test";
        entry.name = "Native" + std::to_string(i);
        otherNatives.Register(entry);
    }
    ASSERT_TRUE(otherNatives.Bind(NativeCount + 1, &AnswerTwo, 0));
    CScriptBridge other{cpu, otherNatives, Budget};
    for (const char* name : {"Ask", "One"})
    {
        CNativeEntry entry;
        entry.className = "Test";
        entry.name = name;
        natives.Register(entry);
    }
    ASSERT_TRUE(natives.Bind(NativeCount, &AskTheOtherBridge, 0));
    ASSERT_TRUE(natives.Bind(NativeCount + 1, &AnswerOne, 0));
    Load(R"(code
outer:  call native 9
        mov ebx, eax
        call native 10
        add eax, ebx
        ret 4
inner:  call native 10
        ret 4
command 2 outer
command 3 inner
)");
    g_otherBridge = &other;
    g_otherEntry = Command(3);
    // (2 + 100) + 1: the inner call's native through the other table, the outer call's through this one again.
    EXPECT_EQ(bridge.Call(Command(2), 0), 103u);
    EXPECT_FALSE(bridge.LastCallFailed());
    EXPECT_TRUE(g_bridgeReports.empty());
    // Afterwards no bridge runs the processor: a run of its own stops at the trap.
    cpu.Reset();
    ASSERT_TRUE(cpu.PrepareCall(Command(3), std::vector<uint32_t>{0}));
    EXPECT_EQ(cpu.Run(100).stop, X86Stop::Native);
}
