#pragma once

// The instructions compiled scripts run most (stack traffic around calls, 32-bit moves, returns and direct jumps):
// their handlers are defined here, inline, so that the run loop (CX86Cpu::RunLoop) does their work in place and
// jumps straight on to the next record's work instead of calling through the record's handler pointer. Each record
// of one of them carries its kind; its handler pointer is the same function, so a record runs the same whichever
// way it is dispatched.
#include "script/runtime/CScriptBridge.h"
#include "script/runtime/X86AluOps.h"
#include "script/runtime/X86Op.h"
#include "script/runtime/X86State.h"

#include <cstdint>
#include <cstring>

namespace x86ops::hot
{

// What the instructions below work on: the state, with the host's view of guest memory and the page rights at hand
// (both set once for a processor; a run never changes them) and ESP. The run loop keeps one view for the whole run,
// so that these stay in host registers from record to record; a handler makes its own. ESP is written through: the
// state's register always holds it, so handlers, natives and the fault path find it there, and the loop's view takes
// it again after anything else ran (TakeEsp). None of these instructions writes ESP by its destination register:
// such a record is not given a hot kind (KindOf).
struct View
{
    X86State& s;
    uint8_t* const host;
    const uint8_t* const rights;
    uint32_t esp;

    explicit View(X86State& state) : s(state), host(state.host), rights(state.rights), esp(state.reg[X86State::Esp]) {}
    void SetEsp(uint32_t value)
    {
        esp = value;
        s.reg[X86State::Esp] = value;
    }
    void TakeEsp() { esp = s.reg[X86State::Esp]; }

    // Checked as X86State::Read and Write check.
    template <typename T>
    T Read(uint32_t address) const
    {
        if (!X86State::MayIn<sizeof(T)>(rights, address, 1)) [[unlikely]]
            s.RaiseAccess(address, sizeof(T), 1);
        T value;
        std::memcpy(&value, host + address, sizeof(T));
        return value;
    }
    template <typename T>
    void Write(uint32_t address, T value) const
    {
        if (!X86State::MayIn<sizeof(T)>(rights, address, 2)) [[unlikely]]
            s.RaiseAccess(address, sizeof(T), 2);
        std::memcpy(host + address, &value, sizeof(T));
    }
    void Push32(uint32_t value)
    {
        const uint32_t at = esp - 4;
        Write<uint32_t>(at, value);
        SetEsp(at);
    }
};

// The instructions' work on a view: the run loop's places call these.
namespace work
{

[[gnu::always_inline]] inline const X86Op* Push32Reg(View& v, const X86Op* op)
{
    v.Push32(v.s.Get<uint32_t>(op->dst));
    return op + 1;
}

[[gnu::always_inline]] inline const X86Op* Push32Imm(View& v, const X86Op* op)
{
    v.Push32(op->imm);
    return op + 1;
}

[[gnu::always_inline]] inline const X86Op* Pop32Reg(View& v, const X86Op* op)
{
    const uint32_t value = v.Read<uint32_t>(v.esp);
    v.SetEsp(v.esp + 4);
    v.s.Put<uint32_t>(op->dst, value);
    return op + 1;
}

[[gnu::always_inline]] inline const X86Op* Mov32Load(View& v, const X86Op* op)
{
    v.s.Put<uint32_t>(op->dst, v.Read<uint32_t>(v.s.Address(op)));
    return op + 1;
}

// The same without an index register: the form compiled code uses for its locals and arguments.
[[gnu::always_inline]] inline const X86Op* Mov32LoadBase(View& v, const X86Op* op)
{
    v.s.Put<uint32_t>(op->dst, v.Read<uint32_t>(v.s.reg[op->base] + op->disp));
    return op + 1;
}

// The same at ESP: compiled code's arguments and locals, addressed from the view's ESP.
[[gnu::always_inline]] inline const X86Op* Mov32LoadEsp(View& v, const X86Op* op)
{
    v.s.Put<uint32_t>(op->dst, v.Read<uint32_t>(v.esp + op->disp));
    return op + 1;
}

[[gnu::always_inline]] inline const X86Op* Mov32StoreEsp(View& v, const X86Op* op)
{
    v.Write<uint32_t>(v.esp + op->disp, v.s.Get<uint32_t>(op->src));
    return op + 1;
}

[[gnu::always_inline]] inline const X86Op* Mov32StoreBase(View& v, const X86Op* op)
{
    v.Write<uint32_t>(v.s.reg[op->base] + op->disp, v.s.Get<uint32_t>(op->src));
    return op + 1;
}

[[gnu::always_inline]] inline const X86Op* Mov32Store(View& v, const X86Op* op)
{
    v.Write<uint32_t>(v.s.Address(op), v.s.Get<uint32_t>(op->src));
    return op + 1;
}

[[gnu::always_inline]] inline const X86Op* Mov32RegImm(View& v, const X86Op* op)
{
    v.s.Put<uint32_t>(op->dst, op->imm);
    return op + 1;
}

[[gnu::always_inline]] inline const X86Op* Mov32RegReg(View& v, const X86Op* op)
{
    v.s.Put<uint32_t>(op->dst, v.s.Get<uint32_t>(op->src));
    return op + 1;
}

[[gnu::always_inline]] inline const X86Op* Ret(View& v, const X86Op* op)
{
    const uint32_t target = v.Read<uint32_t>(v.esp);
    v.SetEsp(v.esp + 4 + op->disp);
    return v.s.Jump(op, target);
}

[[gnu::always_inline]] inline const X86Op* CallRelative(View& v, const X86Op* op)
{
    v.Push32(op->next);
    return v.s.Branch(op, op->imm);
}

[[gnu::always_inline]] inline const X86Op* JmpRelative(View& v, const X86Op* op)
{
    return v.s.Branch(op, op->imm);
}

// A direct call of a native's trap, known when decoded: a bridge on the processor answers it inside the run and
// goes on at the return address; without one (or when it cannot make the call) the run stops at the trap, as
// CallRelative does when it finds the trap.
[[gnu::always_inline]] inline const X86Op* CallNativeTrap(View& v, const X86Op* op)
{
    v.Push32(op->next);
    X86State& s = v.s;
    s.left += op->toEnd - 1;
    if (s.nativeBridge != nullptr) [[likely]]
    {
        const X86Op* next = CScriptBridge::AnswerTrap(s, op);
        v.TakeEsp();
        return next;
    }
    return s.StopAtNative(op);
}

} // namespace work

// The records' handlers: the same work on a view of their own.
#define TARNHELVE_HOT_HANDLER(name)                                                                                    \
    inline const X86Op* name(X86State& s, const X86Op* op)                                                             \
    {                                                                                                                  \
        View v(s);                                                                                                     \
        return work::name(v, op);                                                                                      \
    }
TARNHELVE_HOT_HANDLER(Push32Reg)
TARNHELVE_HOT_HANDLER(Push32Imm)
TARNHELVE_HOT_HANDLER(Pop32Reg)
TARNHELVE_HOT_HANDLER(Mov32Load)
TARNHELVE_HOT_HANDLER(Mov32LoadBase)
TARNHELVE_HOT_HANDLER(Mov32StoreBase)
TARNHELVE_HOT_HANDLER(Mov32Store)
TARNHELVE_HOT_HANDLER(Mov32RegImm)
TARNHELVE_HOT_HANDLER(Mov32RegReg)
TARNHELVE_HOT_HANDLER(Ret)
TARNHELVE_HOT_HANDLER(CallRelative)
TARNHELVE_HOT_HANDLER(JmpRelative)
TARNHELVE_HOT_HANDLER(CallNativeTrap)
#undef TARNHELVE_HOT_HANDLER

// The kind of a translated record: that of its handler when one of the above or a 32-bit ALU register or immediate
// form, or X86Op::Other. A 32-bit move, pop or ALU operation on ESP stays Other, so that the loop's view never misses a
// write of ESP (see View); a 32-bit move from or to [ESP + displacement] has a kind of its own, which takes ESP from
// the view.
inline uint8_t KindOf(const X86Op& op)
{
    static constexpr X86Handler handlers[] = {nullptr,    Push32Reg,     Push32Imm,      Pop32Reg,      Mov32Load,
                                              Mov32Store, Mov32LoadBase, Mov32StoreBase, Mov32RegImm,   Mov32RegReg,
                                              Ret,        CallRelative,  JmpRelative,    CallNativeTrap};
    static_assert(sizeof(handlers) / sizeof(handlers[0]) == X86Op::KindCallNativeTrap + 1);
    using alu::Alu;
    using M = X86Mnemonic;
    static constexpr X86Handler aluHandlers[] = {
        Alu<M::Add, uint32_t, Form::RR>,  Alu<M::Add, uint32_t, Form::RI>, Alu<M::Or, uint32_t, Form::RR>,
        Alu<M::Or, uint32_t, Form::RI>,   Alu<M::And, uint32_t, Form::RR>, Alu<M::And, uint32_t, Form::RI>,
        Alu<M::Sub, uint32_t, Form::RR>,  Alu<M::Sub, uint32_t, Form::RI>, Alu<M::Xor, uint32_t, Form::RR>,
        Alu<M::Xor, uint32_t, Form::RI>,  Alu<M::Cmp, uint32_t, Form::RR>, Alu<M::Cmp, uint32_t, Form::RI>,
        Alu<M::Test, uint32_t, Form::RR>, Alu<M::Test, uint32_t, Form::RI>};
    static_assert(sizeof(aluHandlers) / sizeof(aluHandlers[0]) == X86Op::KindCount - X86Op::KindAdd32RR);
    uint8_t kind = X86Op::Other;
    for (uint8_t k = 1; k <= X86Op::KindCallNativeTrap; ++k)
    {
        if (handlers[k] == op.handler)
            kind = k;
    }
    for (uint8_t k = 0; k < X86Op::KindCount - X86Op::KindAdd32RR; ++k)
    {
        if (aluHandlers[k] == op.handler)
            kind = static_cast<uint8_t>(X86Op::KindAdd32RR + k);
    }
    // The ALU kinds are counted among them (CMP and TEST write nothing, but ESP is a rare operand of theirs).
    const bool writesDestination = kind == X86Op::KindPop32Reg || kind == X86Op::KindMov32Load ||
                                   kind == X86Op::KindMov32LoadBase || kind == X86Op::KindMov32RegImm ||
                                   kind == X86Op::KindMov32RegReg || kind >= X86Op::KindAdd32RR;
    if (writesDestination && op.dst == 4 * X86State::Esp)
        return X86Op::Other;
    if (kind == X86Op::KindMov32LoadBase && op.base == X86State::Esp)
        return X86Op::KindMov32LoadEsp;
    if (kind == X86Op::KindMov32StoreBase && op.base == X86State::Esp)
        return X86Op::KindMov32StoreEsp;
    return kind;
}

} // namespace x86ops::hot
