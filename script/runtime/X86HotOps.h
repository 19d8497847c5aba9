#pragma once

// The instructions compiled scripts run most (stack traffic around calls, 32-bit moves, returns and direct jumps):
// their handlers are defined here, inline, so that the run loop (CX86Cpu::RunLoop) does their work in place and
// jumps straight on to the next record's work instead of calling through the record's handler pointer. Each record
// of one of them carries its kind; its handler pointer is the same function, so a record runs the same whichever
// way it is dispatched.
#include "script/runtime/CScriptBridge.h"
#include "script/runtime/X86Op.h"
#include "script/runtime/X86State.h"

#include <cstdint>

namespace x86ops::hot
{

inline const X86Op* Push32Reg(X86State& s, const X86Op* op)
{
    const uint32_t value = s.Get<uint32_t>(op->dst);
    const uint32_t esp = s.reg[X86State::Esp] - 4;
    s.Write<uint32_t>(esp, value);
    s.reg[X86State::Esp] = esp;
    return op + 1;
}

inline const X86Op* Push32Imm(X86State& s, const X86Op* op)
{
    const uint32_t esp = s.reg[X86State::Esp] - 4;
    s.Write<uint32_t>(esp, op->imm);
    s.reg[X86State::Esp] = esp;
    return op + 1;
}

inline const X86Op* Pop32Reg(X86State& s, const X86Op* op)
{
    const uint32_t esp = s.reg[X86State::Esp];
    const uint32_t value = s.Read<uint32_t>(esp);
    s.reg[X86State::Esp] = esp + 4;
    s.Put<uint32_t>(op->dst, value);
    return op + 1;
}

inline const X86Op* Mov32Load(X86State& s, const X86Op* op)
{
    s.reg[op->dst >> 2] = s.Read<uint32_t>(s.Address(op));
    return op + 1;
}

// The same without an index register: the form compiled code uses for its locals and arguments.
inline const X86Op* Mov32LoadBase(X86State& s, const X86Op* op)
{
    s.reg[op->dst >> 2] = s.Read<uint32_t>(s.reg[op->base] + op->disp);
    return op + 1;
}

inline const X86Op* Mov32StoreBase(X86State& s, const X86Op* op)
{
    s.Write<uint32_t>(s.reg[op->base] + op->disp, s.reg[op->src >> 2]);
    return op + 1;
}

inline const X86Op* Mov32Store(X86State& s, const X86Op* op)
{
    s.Write<uint32_t>(s.Address(op), s.reg[op->src >> 2]);
    return op + 1;
}

inline const X86Op* Mov32RegImm(X86State& s, const X86Op* op)
{
    s.Put<uint32_t>(op->dst, op->imm);
    return op + 1;
}

inline const X86Op* Mov32RegReg(X86State& s, const X86Op* op)
{
    s.Put<uint32_t>(op->dst, s.Get<uint32_t>(op->src));
    return op + 1;
}

inline const X86Op* Ret(X86State& s, const X86Op* op)
{
    const uint32_t target = s.Read<uint32_t>(s.reg[X86State::Esp]);
    s.reg[X86State::Esp] += 4 + op->disp;
    return s.Jump(op, target);
}

inline const X86Op* CallRelative(X86State& s, const X86Op* op)
{
    s.Push32(op->next);
    return s.Branch(op, op->imm);
}

inline const X86Op* JmpRelative(X86State& s, const X86Op* op)
{
    return s.Branch(op, op->imm);
}

// A direct call of a native's trap, known when decoded: a bridge on the processor answers it inside the run and
// goes on at the return address; without one (or when it cannot make the call) the run stops at the trap, as
// CallRelative does when it finds the trap.
inline const X86Op* CallNativeTrap(X86State& s, const X86Op* op)
{
    s.Push32(op->next);
    s.left += op->toEnd - 1;
    if (s.nativeBridge != nullptr) [[likely]]
        return CScriptBridge::AnswerTrap(s, op);
    return s.StopAtNative(op);
}

// The kind of record a handler makes: one of the above, or X86Op::Other.
inline uint8_t KindOf(X86Handler handler)
{
    static constexpr X86Handler kinds[] = {nullptr,    Push32Reg,     Push32Imm,      Pop32Reg,      Mov32Load,
                                           Mov32Store, Mov32LoadBase, Mov32StoreBase, Mov32RegImm,   Mov32RegReg,
                                           Ret,        CallRelative,  JmpRelative,    CallNativeTrap};
    static_assert(sizeof(kinds) / sizeof(kinds[0]) == X86Op::KindCount);
    for (uint8_t kind = 1; kind < X86Op::KindCount; ++kind)
    {
        if (kinds[kind] == handler)
            return kind;
    }
    return X86Op::Other;
}

} // namespace x86ops::hot
