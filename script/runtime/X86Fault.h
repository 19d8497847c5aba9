#pragma once

#include <cstdint>

// Why a guest run stopped with a fault. The first group comes from decoding (instructions outside the supported
// set), the second from executing.
enum class X86Fault : uint8_t
{
    None,
    X87,             // floating-point instructions
    Mmx,             // MMX instructions
    Sse,             // SSE and later vector instructions
    SegmentOverride, // FS or GS overrides, segment register loads and stores
    Privileged,      // system instructions, CLI/STI, RDTSC, CPUID
    InputOutput,     // IN, OUT, INS, OUTS
    Interrupt,       // INT, INT3, INTO, INT1, HLT, IRET, UD2, BOUND
    FarTransfer,     // far CALL, JMP and RET
    AddressSize,     // 16-bit addressing outside JCXZ and LOOPcc
    Unsupported,     // valid instructions the interpreter does not run
    UndefinedOpcode, // no instruction at all
    DivideError,     // division by zero or a quotient too large
    ReadAccess,      // reading a page without the read right
    WriteAccess,     // writing a page without the write right
    ExecuteAccess,   // fetching from a page without the execute right
    StackOverflow    // an access below the stack, in its guard
};

const char* X86FaultName(X86Fault fault);
