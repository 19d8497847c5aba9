// Runs as the call bridges see them: faults, the budget, native traps and the return trap.
#include "GuestRig.h"

#include <gtest/gtest.h>

#include <vector>

namespace cpu_run_test
{

using R = CX86Cpu::Register;

struct FaultCase
{
    const char* name;
    std::vector<uint8_t> code;
    std::vector<std::pair<R, uint32_t>> in; // the placeholders 1 and 2 stand for the code and data addresses
    X86Fault fault;
    uint32_t address; // likewise
    bool atStart;     // the faulting instruction is the first
};

TEST(X86CpuRun, FaultsStopTheRunWithKindAddressAndBytes)
{
    const std::vector<FaultCase> cases = {
        {"read at 0", {0x8B, 0x00}, {{R::Eax, 0}}, X86Fault::ReadAccess, 0, true},
        {"write into code", {0x89, 0x03}, {{R::Ebx, 1}}, X86Fault::WriteAccess, 1, true},
        {"execute data", {0xFF, 0xE3}, {{R::Ebx, 2}}, X86Fault::ExecuteAccess, 2, false},
        {"jump to 0x40000000", {0xB8, 0x00, 0x00, 0x00, 0x40, 0xFF, 0xE0}, {}, X86Fault::ExecuteAccess, 0x40000000,
         false},
        {"an object handle used as a pointer", {0x8B, 0x00}, {{R::Eax, 0x80000010}}, X86Fault::ReadAccess,
         0x80000010, true},
        {"reading a native trap", {0xA1, 0x64, 0x00, 0x01, 0x00}, {}, X86Fault::ReadAccess, 0x10064, true},
        {"executing inside the traps between two natives", {0xFF, 0xE0}, {{R::Eax, 0x10066}},
         X86Fault::ExecuteAccess, 0x10066, false},
        {"x87", {0xD9, 0xE8}, {}, X86Fault::X87, 1, true},
        {"INT 3", {0xCC}, {}, X86Fault::Interrupt, 1, true},
        {"INT 0x80", {0xCD, 0x80}, {}, X86Fault::Interrupt, 1, true},
        {"UD2", {0x0F, 0x0B}, {}, X86Fault::Interrupt, 1, true},
        {"HLT", {0xF4}, {}, X86Fault::Interrupt, 1, true},
        {"FS override", {0x64, 0x8B, 0x00}, {}, X86Fault::SegmentOverride, 1, true},
        {"SSE", {0x0F, 0x28, 0xC1}, {}, X86Fault::Sse, 1, true},
        {"MMX", {0x0F, 0x6F, 0xC1}, {}, X86Fault::Mmx, 1, true},
        {"I/O", {0xE4, 0x60}, {}, X86Fault::InputOutput, 1, true},
        {"privileged", {0xFA}, {}, X86Fault::Privileged, 1, true},
        {"far call", {0x9A, 0, 0, 0, 0, 0x08, 0x00}, {}, X86Fault::FarTransfer, 1, true},
        {"undefined opcode", {0xD6}, {}, X86Fault::UndefinedOpcode, 1, true},
        {"16-bit addressing", {0x67, 0x8B, 0x07}, {}, X86Fault::AddressSize, 1, true},
        {"IDIV 0x80000000 / -1", {0xF7, 0xF9}, {{R::Eax, 0x80000000}, {R::Edx, 0xFFFFFFFF}, {R::Ecx, 0xFFFFFFFF}},
         X86Fault::DivideError, 1, true},
        {"DIV by 0", {0xF6, 0xF1}, {{R::Eax, 5}, {R::Ecx, 0}}, X86Fault::DivideError, 1, true},
        {"AAM 0", {0xD4, 0x00}, {}, X86Fault::DivideError, 1, true},
        {"unbounded recursion hits the guard", {0xE8, 0xFB, 0xFF, 0xFF, 0xFF}, {}, X86Fault::StackOverflow,
         guestmap::StackBase - 4, true},
        {"an instruction running off the end of the code", {0x90, 0x90, 0xB8, 0x01}, {}, X86Fault::ExecuteAccess,
         0, false},
    };
    for (const FaultCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        GuestRig rig;
        // The code goes at the end of its page, so that running off it reaches a page that is not code.
        std::vector<uint8_t> code(guestmap::PageSize - c.code.size(), 0x90);
        uint32_t offset = static_cast<uint32_t>(code.size());
        code.insert(code.end(), c.code.begin(), c.code.end());
        uint32_t base = rig.Place(code);
        uint32_t start = base + offset;
        auto resolve = [&](uint32_t value) { return value == 1 ? start : value == 2 ? rig.data : value; };
        for (const auto& [reg, value] : c.in)
            rig.cpu.SetRegister(reg, resolve(value));
        uint32_t before[8];
        for (int r = 0; r < 8; ++r)
            before[r] = rig.cpu.GetRegister(R(r));
        rig.cpu.SetEip(start);
        X86RunResult result = rig.cpu.Run(1000000);
        ASSERT_EQ(result.stop, X86Stop::Fault) << result.Describe();
        EXPECT_EQ(result.fault, c.fault) << result.Describe();
        uint32_t expectedAddress = c.address == 0 && c.fault == X86Fault::ExecuteAccess && c.in.empty() &&
                                           c.code.size() == 4
                                       ? base + guestmap::PageSize
                                       : resolve(c.address);
        EXPECT_EQ(result.address, expectedAddress) << result.Describe();
        if (c.atStart)
        {
            EXPECT_EQ(result.eip, start);
            EXPECT_EQ(rig.cpu.GetEip(), start);
            ASSERT_GE(result.byteCount, c.code.size());
            EXPECT_TRUE(std::equal(c.code.begin(), c.code.end(), result.bytes));
            if (c.fault != X86Fault::StackOverflow)
            {
                // Nothing of the faulting instruction took effect.
                for (int r = 0; r < 8; ++r)
                    EXPECT_EQ(rig.cpu.GetRegister(R(r)), before[r]) << "register " << r;
            }
        }
    }
}

TEST(X86CpuRun, EndlessLoopStopsAfterExactlyTheBudget)
{
    GuestRig rig;
    uint32_t loop = rig.Place({0x40, 0xEB, 0xFD}); // inc eax ; jmp loop
    rig.cpu.SetEip(loop);
    X86RunResult result = rig.cpu.Run(1000000);
    EXPECT_EQ(result.stop, X86Stop::Budget);
    EXPECT_EQ(result.executed, 1000000u);
    EXPECT_EQ(rig.Reg(R::Eax), 500000u);
    EXPECT_EQ(result.eip, loop);
    result = rig.cpu.Run(3);
    EXPECT_EQ(result.executed, 3u);
    EXPECT_EQ(rig.Reg(R::Eax), 500002u);
    EXPECT_EQ(result.eip, loop + 1);
}

// A program with a loop, a conditional branch inside it, a call, a repeated string instruction and code running
// over a page boundary.
std::vector<uint8_t> BudgetProgram(uint32_t data)
{
    std::vector<uint8_t> program = {
        0xB9, 0x05, 0x00, 0x00, 0x00,             // mov ecx, 5
        0x31, 0xC0,                               // xor eax, eax
        0x01, 0xC8,                               // loop: add eax, ecx
        0xA8, 0x01,                               // test al, 1
        0x74, 0x01,                               // jz +1
        0x40,                                     // inc eax
        0xE2, 0xF7,                               // loop loop
        0xE8, 0x21, 0x00, 0x00, 0x00,             // call helper
        0xBE, 0, 0, 0, 0,                         // mov esi, data
        0x8D, 0x7E, 0x40,                         // lea edi, [esi+0x40]
        0xB9, 0x09, 0x00, 0x00, 0x00,             // mov ecx, 9
        0xF3, 0xA4,                               // rep movsb
        0x90, 0x90, 0x90, 0x90, 0x90, 0x90,       // running into the next page
        0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90,
        0xC3,                                     // ret
        0x6B, 0xC0, 0x03,                         // helper: imul eax, eax, 3
        0xC3};
    for (int i = 0; i < 4; ++i)
        program[22 + i] = uint8_t(data >> (8 * i));
    // jmp to the program, which starts 40 bytes before the end of the first page.
    const uint32_t start = guestmap::PageSize - 40;
    std::vector<uint8_t> code(start, 0x90);
    code[0] = 0xE9;
    for (int i = 0; i < 4; ++i)
        code[1 + i] = uint8_t((start - 5) >> (8 * i));
    code.resize(start + program.size());
    std::copy(program.begin(), program.end(), code.begin() + start);
    return code;
}

TEST(X86CpuRun, BudgetSlicesGiveTheSameRunAsOneRun)
{
    GuestRig whole;
    uint32_t entry = whole.Place(BudgetProgram(whole.data));
    ASSERT_TRUE(whole.cpu.PrepareCall(entry, {}));
    X86RunResult all = whole.cpu.Run(1000000);
    ASSERT_EQ(all.stop, X86Stop::Returned) << all.Describe();
    // 3 + 5 * 4 + (odd sums) + 1 call ... counted by the processor itself; the string instruction counts 9.
    ASSERT_GT(all.executed, 40u);
    for (uint64_t slice : {1u, 2u, 3u, 5u, 7u, 13u})
    {
        SCOPED_TRACE(slice);
        GuestRig rig;
        uint32_t start = rig.Place(BudgetProgram(rig.data));
        ASSERT_EQ(start, entry);
        ASSERT_TRUE(rig.cpu.PrepareCall(start, {}));
        uint64_t executed = 0;
        X86RunResult result;
        for (int runs = 0; runs < 10000; ++runs)
        {
            result = rig.cpu.Run(slice);
            executed += result.executed;
            if (result.stop != X86Stop::Budget)
                break;
            EXPECT_EQ(result.executed, slice);
        }
        ASSERT_EQ(result.stop, X86Stop::Returned) << result.Describe();
        EXPECT_EQ(executed, all.executed);
        for (int r = 0; r < 8; ++r)
            EXPECT_EQ(rig.cpu.GetRegister(R(r)), whole.cpu.GetRegister(R(r))) << "register " << r;
        EXPECT_EQ(rig.cpu.GetFlags(), whole.cpu.GetFlags());
        EXPECT_EQ(rig.Word(rig.data + 0x44), whole.Word(whole.data + 0x44));
    }
}

// Programs made of the instructions the run loop does in place (each record's kind picks the place): every such
// kind, and each of them faulting. Run whole they take the loop's places; run one instruction at a time they go
// through the records' handlers. Both must end alike, and as expected.
struct HotCase
{
    const char* name;
    std::vector<uint8_t> code;                        // the bytes 0xDA 0xDA 0xDA 0xDA stand for the data address
    std::vector<std::pair<R, uint32_t>> in;           // DataMark + n and CodeMark + n stand for data and code addresses
    std::vector<std::pair<R, uint32_t>> out;          // likewise; checked when the run returns
    std::vector<std::pair<uint32_t, uint32_t>> words; // data offset, word expected there after the run
    X86Stop stop;
    X86Fault fault;
    std::vector<uint8_t> kinds; // the kinds of the first records, in order
};

constexpr uint32_t DataMark = 0xDA000000;
constexpr uint32_t CodeMark = 0xC0000000;

TEST(X86CpuRun, EveryKindTheLoopRunsInPlaceEndsAsItsHandlerDoes)
{
    // The data words at offsets 8 and 12 hold these.
    constexpr uint32_t At8 = 0xCAFE0008;
    constexpr uint32_t At12 = 0x0BAD000C;
    const std::vector<HotCase> cases = {
        {"moves, pushes, pops, a call, a jump and returns",
         {
             0xB8, 0x44, 0x33, 0x22, 0x11, // mov eax, 0x11223344
             0x50,                         // push eax
             0x68, 0x88, 0x77, 0x66, 0x55, // push 0x55667788
             0x59,                         // pop ecx
             0x5B,                         // pop ebx
             0xBE, 0xDA, 0xDA, 0xDA, 0xDA, // mov esi, data
             0x8B, 0x56, 0x08,             // mov edx, [esi+8]
             0xBF, 0x02, 0x00, 0x00, 0x00, // mov edi, 2
             0x8B, 0x6C, 0xBE, 0x04,       // mov ebp, [esi+edi*4+4]
             0x89, 0x4E, 0x10,             // mov [esi+0x10], ecx
             0x89, 0x54, 0xBE, 0x20,       // mov [esi+edi*4+0x20], edx
             0x89, 0xE8,                   // mov eax, ebp
             0xE8, 0x04, 0x00, 0x00, 0x00, // call helper
             0xEB, 0x01,                   // jmp over
             0x40,                         // inc eax (jumped over)
             0xC3,                         // over: ret
             0x01, 0xD8,                   // helper: add eax, ebx
             0xC3,                         // ret
         },
         {},
         {{R::Eax, At12 + 0x11223344},
          {R::Ebx, 0x11223344},
          {R::Ecx, 0x55667788},
          {R::Edx, At8},
          {R::Ebp, At12},
          {R::Esi, DataMark},
          {R::Edi, 2},
          {R::Esp, guestmap::StackTop}},
         {{0x10, 0x55667788}, {0x28, At8}},
         X86Stop::Returned,
         X86Fault::None,
         {X86Op::KindMov32RegImm, X86Op::KindPush32Reg, X86Op::KindPush32Imm, X86Op::KindPop32Reg, X86Op::KindPop32Reg,
          X86Op::KindMov32RegImm, X86Op::KindMov32LoadBase, X86Op::KindMov32RegImm, X86Op::KindMov32Load,
          X86Op::KindMov32StoreBase, X86Op::KindMov32Store, X86Op::KindMov32RegReg, X86Op::KindCallRelative}},
        {"the 32-bit register and immediate forms of the ALU group",
         {
             0xB8, 0x0F, 0x0F, 0x0F, 0x0F,       // mov eax, 0x0F0F0F0F
             0xBB, 0x78, 0x56, 0x34, 0x12,       // mov ebx, 0x12345678
             0xB9, 0x03, 0x00, 0x00, 0x00,       // mov ecx, 3
             0xBA, 0x0D, 0xF0, 0x0D, 0x60,       // mov edx, 0x600DF00D
             0x01, 0xD8,                         // add eax, ebx
             0x83, 0xC0, 0x10,                   // add eax, 0x10
             0x09, 0xD9,                         // or ecx, ebx
             0x81, 0xC9, 0x00, 0x01, 0x00, 0x00, // or ecx, 0x100
             0x21, 0xC3,                         // and ebx, eax
             0x81, 0xE1, 0xF0, 0x0F, 0x00, 0x00, // and ecx, 0xFF0
             0x29, 0xC8,                         // sub eax, ecx
             0x83, 0xE8, 0x07,                   // sub eax, 7
             0x31, 0xC2,                         // xor edx, eax
             0x83, 0xF2, 0x55,                   // xor edx, 0x55
             0x39, 0xC3,                         // cmp ebx, eax
             0x9C,                               // pushfd
             0x5E,                               // pop esi
             0x83, 0xF9, 0x10,                   // cmp ecx, 0x10
             0x85, 0xCB,                         // test ebx, ecx
             0xF7, 0xC0, 0x80, 0x00, 0x00, 0x00, // test eax, 0x80
             0xC3,                               // ret
         },
         {},
         {{R::Eax, 0x21435E20},
          {R::Ebx, 0x4410},
          {R::Ecx, 0x770},
          {R::Edx, 0x414EAE78},
          {R::Esi, CX86Flags::Reserved | CX86Flags::CF | CX86Flags::PF | CX86Flags::SF},
          {R::Esp, guestmap::StackTop}},
         {},
         X86Stop::Returned,
         X86Fault::None,
         {X86Op::KindMov32RegImm, X86Op::KindMov32RegImm, X86Op::KindMov32RegImm, X86Op::KindMov32RegImm,
          X86Op::KindAdd32RR,     X86Op::KindAdd32RI,     X86Op::KindOr32RR,      X86Op::KindOr32RI,
          X86Op::KindAnd32RR,     X86Op::KindAnd32RI,     X86Op::KindSub32RR,     X86Op::KindSub32RI,
          X86Op::KindXor32RR,     X86Op::KindXor32RI,     X86Op::KindCmp32RR,     X86Op::Other,
          X86Op::KindPop32Reg,    X86Op::KindCmp32RI,     X86Op::KindTest32RR,    X86Op::KindTest32RI,
          X86Op::KindRet}},
        {"stack instructions between handlers that move ESP",
         {
             0x6A, 0x11,             // push 0x11
             0x83, 0xEC, 0x08,       // sub esp, 8
             0x6A, 0x22,             // push 0x22
             0x8B, 0x44, 0x24, 0x0C, // mov eax, [esp+12]
             0x8B, 0x0C, 0x24,       // mov ecx, [esp]
             0x89, 0x4C, 0x24, 0x04, // mov [esp+4], ecx
             0x83, 0xC4, 0x04,       // add esp, 4
             0x5B,                   // pop ebx
             0x8D, 0x64, 0x24, 0x08, // lea esp, [esp+8]
             0x54,                   // push esp
             0x5A,                   // pop edx
             0xC3,                   // ret
         },
         {},
         {{R::Eax, 0x11},
          {R::Ebx, 0x22},
          {R::Ecx, 0x22},
          {R::Edx, guestmap::StackTop - 4},
          {R::Esp, guestmap::StackTop}},
         {},
         X86Stop::Returned,
         X86Fault::None,
         {X86Op::KindPush32Imm, X86Op::Other, X86Op::KindPush32Imm, X86Op::KindMov32LoadEsp, X86Op::KindMov32LoadEsp,
          X86Op::KindMov32StoreEsp, X86Op::Other, X86Op::KindPop32Reg, X86Op::Other, X86Op::KindPush32Reg,
          X86Op::KindPop32Reg, X86Op::KindRet}},
        {"moves and pops into ESP between stack instructions",
         {
             0xBE, 0xDA, 0xDA, 0xDA, 0xDA, // mov esi, data
             0x89, 0xE5,                   // mov ebp, esp
             0x6A, 0x33,                   // push 0x33
             0x6A, 0x44,                   // push 0x44
             0x89, 0xEC,                   // mov esp, ebp
             0x6A, 0x55,                   // push 0x55
             0x58,                         // pop eax
             0x89, 0xE3,                   // mov ebx, esp
             0x53,                         // push ebx
             0x6A, 0x66,                   // push 0x66
             0x5A,                         // pop edx
             0x5C,                         // pop esp
             0x89, 0x66, 0x14,             // mov [esi+0x14], esp
             0x6A, 0x77,                   // push 0x77
             0x8B, 0x66, 0x14,             // mov esp, [esi+0x14]
             0x6A, 0x08,                   // push 8
             0x59,                         // pop ecx
             0xC3,                         // ret
         },
         {},
         {{R::Eax, 0x55},
          {R::Ebx, guestmap::StackTop - 4},
          {R::Ecx, 8},
          {R::Edx, 0x66},
          {R::Ebp, guestmap::StackTop - 4},
          {R::Esp, guestmap::StackTop}},
         {{0x14, guestmap::StackTop - 4}},
         X86Stop::Returned,
         X86Fault::None,
         {X86Op::KindMov32RegImm, X86Op::KindMov32RegReg, X86Op::KindPush32Imm, X86Op::KindPush32Imm, X86Op::Other,
          X86Op::KindPush32Imm, X86Op::KindPop32Reg, X86Op::KindMov32RegReg, X86Op::KindPush32Reg, X86Op::KindPush32Imm,
          X86Op::KindPop32Reg, X86Op::Other, X86Op::KindMov32StoreBase, X86Op::KindPush32Imm, X86Op::Other,
          X86Op::KindPush32Imm, X86Op::KindPop32Reg, X86Op::KindRet}},
        {"accesses that run into the next page",
         {
             0xBE, 0xDA, 0xDA, 0xDA, 0xDA,             // mov esi, data
             0xB8, 0xD4, 0xC3, 0xB2, 0xA1,             // mov eax, 0xA1B2C3D4
             0x89, 0x86, 0xFE, 0x0F, 0x00, 0x00,       // mov [esi+0xFFE], eax
             0x8B, 0x8E, 0xFE, 0x0F, 0x00, 0x00,       // mov ecx, [esi+0xFFE]
             0xBF, 0x01, 0x00, 0x00, 0x00,             // mov edi, 1
             0x8B, 0x94, 0x7E, 0xFC, 0x0F, 0x00, 0x00, // mov edx, [esi+edi*2+0xFFC]
             0x89, 0xE3,                               // mov ebx, esp
             0x8D, 0xA6, 0x02, 0x10, 0x00, 0x00,       // lea esp, [esi+0x1002]
             0x50,                                     // push eax
             0x5D,                                     // pop ebp
             0x89, 0xDC,                               // mov esp, ebx
             0xC3,                                     // ret
         },
         {},
         {{R::Ecx, 0xA1B2C3D4},
          {R::Edx, 0xA1B2C3D4},
          {R::Ebx, guestmap::StackTop - 4},
          {R::Ebp, 0xA1B2C3D4},
          {R::Esp, guestmap::StackTop}},
         {},
         X86Stop::Returned,
         X86Fault::None,
         {X86Op::KindMov32RegImm, X86Op::KindMov32RegImm, X86Op::KindMov32StoreBase, X86Op::KindMov32LoadBase,
          X86Op::KindMov32RegImm, X86Op::KindMov32Load, X86Op::KindMov32RegReg, X86Op::Other, X86Op::KindPush32Reg,
          X86Op::KindPop32Reg, X86Op::Other, X86Op::KindRet}},
        {"a load at ESP from page 0",
         {0x90, 0x8B, 0x44, 0x24, 0x08},
         {{R::Esp, 0x10}},
         {},
         {},
         X86Stop::Fault,
         X86Fault::ReadAccess,
         {X86Op::Other, X86Op::KindMov32LoadEsp}},
        {"a store at ESP into code",
         {0x90, 0x89, 0x44, 0x24, 0x04},
         {{R::Esp, CodeMark}},
         {},
         {},
         X86Stop::Fault,
         X86Fault::WriteAccess,
         {X86Op::Other, X86Op::KindMov32StoreEsp}},
        {"a store that runs off the end of the data",
         {0x90, 0x89, 0x83, 0xFE, 0x1F, 0x00, 0x00},
         {{R::Ebx, DataMark}},
         {},
         {},
         X86Stop::Fault,
         X86Fault::WriteAccess,
         {X86Op::Other, X86Op::KindMov32StoreBase}},
        {"a push below the stack",
         {0x90, 0x50},
         {{R::Esp, guestmap::StackBase}},
         {},
         {},
         X86Stop::Fault,
         X86Fault::StackOverflow,
         {X86Op::Other, X86Op::KindPush32Reg}},
        {"a push of an immediate into code",
         {0x90, 0x68, 1, 0, 0, 0},
         {{R::Esp, CodeMark + 4}},
         {},
         {},
         X86Stop::Fault,
         X86Fault::WriteAccess,
         {X86Op::Other, X86Op::KindPush32Imm}},
        {"a pop from page 0",
         {0x90, 0x58},
         {{R::Esp, 0x10}},
         {},
         {},
         X86Stop::Fault,
         X86Fault::ReadAccess,
         {X86Op::Other, X86Op::KindPop32Reg}},
        {"a load from page 0",
         {0x90, 0x8B, 0x43, 0x04},
         {{R::Ebx, 0x10}},
         {},
         {},
         X86Stop::Fault,
         X86Fault::ReadAccess,
         {X86Op::Other, X86Op::KindMov32LoadBase}},
        {"an indexed load from page 0",
         {0x90, 0x8B, 0x04, 0x8B},
         {{R::Ebx, 0x10}, {R::Ecx, 1}},
         {},
         {},
         X86Stop::Fault,
         X86Fault::ReadAccess,
         {X86Op::Other, X86Op::KindMov32Load}},
        {"a store into code",
         {0x90, 0x89, 0x43, 0x00},
         {{R::Ebx, CodeMark}},
         {},
         {},
         X86Stop::Fault,
         X86Fault::WriteAccess,
         {X86Op::Other, X86Op::KindMov32StoreBase}},
        {"an indexed store into code",
         {0x90, 0x89, 0x04, 0x8B},
         {{R::Ebx, CodeMark}, {R::Ecx, 1}},
         {},
         {},
         X86Stop::Fault,
         X86Fault::WriteAccess,
         {X86Op::Other, X86Op::KindMov32Store}},
        {"a return to data",
         {0x90, 0xC3},
         {{R::Esp, DataMark}},
         {},
         {},
         X86Stop::Fault,
         X86Fault::ExecuteAccess,
         {X86Op::Other, X86Op::KindRet}},
    };
    for (const HotCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Whole, then one instruction at a time.
        X86RunResult results[2];
        uint32_t registers[2][8] = {};
        uint32_t flags[2] = {};
        std::vector<uint32_t> words[2];
        for (int way = 0; way < 2; ++way)
        {
            GuestRig rig;
            const uint32_t at8 = At8;
            const uint32_t at12 = At12;
            ASSERT_TRUE(rig.memory.Store32(rig.data + 8, at8));
            ASSERT_TRUE(rig.memory.Store32(rig.data + 12, at12));
            std::vector<uint8_t> code = c.code;
            for (size_t i = 0; i + 4 <= code.size(); ++i)
            {
                if (code[i] == 0xDA && code[i + 1] == 0xDA && code[i + 2] == 0xDA && code[i + 3] == 0xDA)
                {
                    for (int b = 0; b < 4; ++b)
                        code[i + b] = uint8_t(rig.data >> (8 * b));
                }
            }
            const uint32_t entry = rig.Place(code);
            auto resolve = [&](uint32_t value)
            {
                const uint32_t mark = value & 0xFF000000;
                return mark == DataMark   ? rig.data + (value & 0xFFFF)
                       : mark == CodeMark ? entry + (value & 0xFFFF)
                                          : value;
            };
            ASSERT_TRUE(rig.cpu.PrepareCall(entry, {}));
            for (const auto& [reg, value] : c.in)
                rig.cpu.SetRegister(reg, resolve(value));
            if (way == 0)
            {
                results[0] = rig.cpu.Run(1000000);
            }
            else
            {
                for (int runs = 0; runs < 1000; ++runs)
                {
                    results[1] = rig.cpu.Run(1);
                    if (results[1].stop != X86Stop::Budget)
                        break;
                }
            }
            for (int r = 0; r < 8; ++r)
                registers[way][r] = rig.cpu.GetRegister(R(r));
            flags[way] = rig.cpu.GetFlags();
            for (uint32_t offset = 0; offset < 0x40; offset += 4)
                words[way].push_back(rig.Word(rig.data + offset));
            if (way == 0)
            {
                const X86Op* record = rig.cpu.LookupSlow(entry);
                for (size_t i = 0; i < c.kinds.size(); ++i)
                {
                    ASSERT_NE(record, nullptr);
                    EXPECT_EQ(record[i].kind, c.kinds[i]) << "record " << i;
                }
                ASSERT_EQ(results[0].stop, c.stop) << results[0].Describe();
                EXPECT_EQ(results[0].fault, c.fault) << results[0].Describe();
                for (const auto& [reg, value] : c.out)
                    EXPECT_EQ(registers[0][reg], resolve(value)) << "register " << int(reg);
                for (const auto& [offset, value] : c.words)
                    EXPECT_EQ(words[0][offset / 4], value) << "data offset " << offset;
                if (c.fault == X86Fault::ExecuteAccess)
                {
                    // The return took place; the run stops where it went.
                    EXPECT_EQ(results[0].eip, results[0].address);
                }
                else if (c.stop == X86Stop::Fault)
                {
                    // Nothing of the faulting instruction took effect.
                    EXPECT_EQ(results[0].eip, entry + 1);
                    for (const auto& [reg, value] : c.in)
                        EXPECT_EQ(registers[0][reg], resolve(value)) << "register " << int(reg);
                }
            }
        }
        EXPECT_EQ(results[1].stop, results[0].stop) << results[1].Describe();
        EXPECT_EQ(results[1].fault, results[0].fault);
        EXPECT_EQ(results[1].eip, results[0].eip);
        EXPECT_EQ(results[1].address, results[0].address);
        for (int r = 0; r < 8; ++r)
            EXPECT_EQ(registers[1][r], registers[0][r]) << "register " << r;
        EXPECT_EQ(flags[1], flags[0]);
        EXPECT_EQ(words[1], words[0]);
    }
}

TEST(X86CpuRun, NativeTrapsStopAndTheCallerAnswers)
{
    GuestRig rig;
    // push 7 ; push 5 ; call native 25 ; add eax, [esp+4] ; ret 4
    std::vector<uint8_t> code = {0x6A, 0x07, 0x6A, 0x05, 0xE8, 0, 0, 0, 0, 0x03, 0x44, 0x24, 0x04, 0xC2, 0x04, 0x00};
    uint32_t entry = rig.Place(code);
    uint32_t rel = guestmap::NativeTrapAddress(25) - (entry + 9);
    ASSERT_TRUE(rig.memory.WriteInitial(entry + 5, &rel, 4));
    const uint32_t argument = 1000;
    ASSERT_TRUE(rig.cpu.PrepareCall(entry, std::vector<uint32_t>{argument}));
    X86RunResult result = rig.cpu.Run(1000);
    ASSERT_EQ(result.stop, X86Stop::Native) << result.Describe();
    // The call of the trap is a record the run loop does in place.
    EXPECT_EQ(rig.cpu.LookupSlow(entry)[2].kind, X86Op::KindCallNativeTrap);
    EXPECT_EQ(result.native, 25u);
    EXPECT_EQ(result.eip, guestmap::NativeTrapAddress(25));
    EXPECT_EQ(result.executed, 3u);
    uint32_t first = 0;
    uint32_t second = 0;
    ASSERT_TRUE(rig.cpu.GetArgument(0, first));
    ASSERT_TRUE(rig.cpu.GetArgument(1, second));
    EXPECT_EQ(first, 5u);
    EXPECT_EQ(second, 7u);
    ASSERT_TRUE(rig.cpu.ReturnFromNative(40, 2));
    result = rig.cpu.Run(1000);
    ASSERT_EQ(result.stop, X86Stop::Returned) << result.Describe();
    EXPECT_EQ(result.executed, 2u);
    EXPECT_EQ(rig.Reg(R::Eax), 40 + argument);
    EXPECT_EQ(rig.Reg(R::Esp), guestmap::StackTop);
    EXPECT_EQ(rig.cpu.GetEip(), guestmap::ReturnTrap);
}

TEST(X86CpuRun, ANativeCallWithoutRoomForItsReturnAddressFaultsBeforeTheTrap)
{
    // nop ; call native 25, with ESP at the bottom of the stack: whole (the loop's place) and one instruction at a
    // time (the handler) alike.
    for (const uint64_t budget : {uint64_t(1000), uint64_t(1)})
    {
        SCOPED_TRACE(budget);
        GuestRig rig;
        std::vector<uint8_t> code = {0x90, 0xE8, 0, 0, 0, 0};
        const uint32_t entry = rig.Place(code);
        const uint32_t rel = guestmap::NativeTrapAddress(25) - (entry + 6);
        ASSERT_TRUE(rig.memory.WriteInitial(entry + 2, &rel, 4));
        rig.cpu.SetEip(entry);
        rig.cpu.SetRegister(R::Esp, guestmap::StackBase);
        X86RunResult result;
        for (int runs = 0; runs < 10; ++runs)
        {
            result = rig.cpu.Run(budget);
            if (result.stop != X86Stop::Budget)
                break;
        }
        ASSERT_EQ(result.stop, X86Stop::Fault) << result.Describe();
        EXPECT_EQ(result.fault, X86Fault::StackOverflow);
        EXPECT_EQ(result.eip, entry + 1);
        EXPECT_EQ(result.address, guestmap::StackBase - 4);
        EXPECT_EQ(rig.Reg(R::Esp), guestmap::StackBase);
        EXPECT_EQ(rig.cpu.LookupSlow(entry)[1].kind, X86Op::KindCallNativeTrap);
    }
}

TEST(X86CpuRun, FreedCodeIsNotRunFromTheCache)
{
    GuestRig rig;
    uint32_t entry = rig.Place({0xB8, 0x01, 0x00, 0x00, 0x00, 0xC3});
    ASSERT_TRUE(rig.cpu.PrepareCall(entry, {}));
    ASSERT_EQ(rig.cpu.Run(100).stop, X86Stop::Returned);
    ASSERT_TRUE(rig.memory.FreeRegion(entry));
    ASSERT_TRUE(rig.cpu.PrepareCall(entry, {}));
    X86RunResult result = rig.cpu.Run(100);
    EXPECT_EQ(result.fault, X86Fault::ExecuteAccess);
    // New code in the same place runs as new code.
    ASSERT_EQ(rig.Place({0xB8, 0x02, 0x00, 0x00, 0x00, 0xC3}), entry);
    ASSERT_TRUE(rig.cpu.PrepareCall(entry, {}));
    ASSERT_EQ(rig.cpu.Run(100).stop, X86Stop::Returned);
    EXPECT_EQ(rig.Reg(R::Eax), 2u);
}

} // namespace cpu_run_test
