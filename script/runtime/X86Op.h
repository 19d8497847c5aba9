#pragma once

#include <cstdint>

struct X86State;
struct X86Op;

// An instruction handler: does the work of one decoded record and answers the record to run next, or null when the
// run stops (the reason is in the state).
using X86Handler = const X86Op* (*)(X86State& state, const X86Op* op);

// One instruction decoded once into what its handler needs. Records of a block lie one after another, so the record
// after this one is op + 1; a block ends with a transfer of control or at the end of its code page.
struct X86Op
{
    // Records whose handler the run loop knows run in place (X86HotOps.h); the others are Other.
    enum Kind : uint8_t
    {
        Other,
        KindPush32Reg,
        KindPush32Imm,
        KindPop32Reg,
        KindMov32Load,
        KindMov32Store,
        KindMov32LoadBase,
        KindMov32StoreBase,
        KindMov32RegImm,
        KindMov32RegReg,
        KindRet,
        KindCallRelative,
        KindJmpRelative,
        KindCallNativeTrap,
        KindMov32LoadEsp, // Mov32LoadBase and Mov32StoreBase records whose base register is ESP
        KindMov32StoreEsp,
        KindAdd32RR, // the 32-bit register and immediate forms of the ALU group but ADC and SBB, two by two
        KindAdd32RI,
        KindOr32RR,
        KindOr32RI,
        KindAnd32RR,
        KindAnd32RI,
        KindSub32RR,
        KindSub32RI,
        KindXor32RR,
        KindXor32RI,
        KindCmp32RR,
        KindCmp32RI,
        KindTest32RR,
        KindTest32RI,
        KindCount
    };

    X86Handler handler = nullptr;
    mutable const X86Op* link = nullptr; // the branch target's record, found on first use
    uint32_t eip = 0;                    // guest address of the instruction
    uint32_t next = 0;                   // address of the following instruction
    uint32_t imm = 0;                    // immediate, branch target, or fault kind
    uint32_t disp = 0;                   // memory displacement, second immediate
    uint16_t toEnd = 0;                  // instructions from this one to the end of the block, itself included
    uint8_t dst = 0;                     // register operands, as byte offsets into the register file
    uint8_t src = 0;
    uint8_t base = 8;                    // memory operand: register numbers (8 reads as zero) and index shift
    uint8_t index = 8;
    uint8_t scale = 0;
    uint8_t extra = 0;                   // condition, count source, or another small parameter
    uint8_t kind = Other;                // set from the handler when translated
    // Where the run loop does the work of this kind (CX86Cpu::Loop), set when the block is made.
    const void* place = nullptr;
};

// The decoded blocks that start in one code page, by the offset of their first instruction.
struct X86CodePage
{
    const X86Op* entry[4096] = {};
};
