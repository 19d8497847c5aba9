/*
 * Maps each fault code to a short fixed phrase through a single switch. The phrases are string
 * literals, so the pointer stays valid for the whole run and must not be freed.
 */
#include "script/runtime/X86Fault.h"

const char* X86FaultName(X86Fault fault)
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a new X86Fault that has no phrase yet.
    switch (fault)
    {
        case X86Fault::None:
            return "none";
        case X86Fault::X87:
            return "x87 instruction";
        case X86Fault::Mmx:
            return "MMX instruction";
        case X86Fault::Sse:
            return "SSE instruction";
        case X86Fault::SegmentOverride:
            return "segment register";
        case X86Fault::Privileged:
            return "privileged instruction";
        case X86Fault::InputOutput:
            return "I/O instruction";
        case X86Fault::Interrupt:
            return "interrupt";
        case X86Fault::FarTransfer:
            return "far transfer";
        case X86Fault::AddressSize:
            return "16-bit addressing";
        case X86Fault::Unsupported:
            return "unsupported instruction";
        case X86Fault::UndefinedOpcode:
            return "undefined opcode";
        case X86Fault::DivideError:
            return "divide error";
        case X86Fault::ReadAccess:
            return "read without rights";
        case X86Fault::WriteAccess:
            return "write without rights";
        case X86Fault::ExecuteAccess:
            return "execute outside code";
        case X86Fault::StackOverflow:
            return "stack overflow";
    }
    // Reached only by a value outside the enumerators, which a cast from a plain number can
    // produce; the result is therefore never null.
    return "fault";
}
