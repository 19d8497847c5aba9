#pragma once

// The work of the ALU group (ADD, OR, ADC, SBB, AND, SUB, XOR, CMP, TEST), shared by its handlers
// (X86ArithmeticOps.cpp) and the run loop, which does the 32-bit register and immediate forms in place (X86HotOps.h):
// one function for both ways of dispatch.
#include "script/runtime/X86OpSupport.h"

namespace x86ops::alu
{

template <typename T, Form F>
T Destination(X86State& s, const X86Op* op, uint32_t& address)
{
    if constexpr (F == Form::MR || F == Form::MI || F == Form::M)
    {
        address = s.Address(op);
        return s.Read<T>(address);
    }
    else
    {
        return s.Get<T>(op->dst);
    }
}

template <typename T, Form F>
void Result(X86State& s, const X86Op* op, uint32_t address, T value)
{
    if constexpr (F == Form::MR || F == Form::MI || F == Form::M)
        s.Write<T>(address, value);
    else
        s.Put<T>(op->dst, value);
}

template <M Mn, typename T, Form F>
const X86Op* Alu(X86State& s, const X86Op* op)
{
    uint32_t address = 0;
    T a = Destination<T, F>(s, op, address);
    T b = Source<T, F>(s, op);
    T r;
    if constexpr (Mn == M::Add)
    {
        r = T(a + b);
        Result<T, F>(s, op, address, r);
        s.flags.Record(Flags::Op::Add, Sign<T>, a, b, r);
    }
    else if constexpr (Mn == M::Adc)
    {
        bool carry = s.flags.GetCF();
        r = T(a + b + carry);
        Result<T, F>(s, op, address, r);
        s.flags.RecordWithCarry(Flags::Op::Adc, Sign<T>, a, b, r, carry);
    }
    else if constexpr (Mn == M::Sub || Mn == M::Cmp)
    {
        r = T(a - b);
        if constexpr (Mn == M::Sub)
            Result<T, F>(s, op, address, r);
        s.flags.Record(Flags::Op::Sub, Sign<T>, a, b, r);
    }
    else if constexpr (Mn == M::Sbb)
    {
        bool carry = s.flags.GetCF();
        r = T(a - b - carry);
        Result<T, F>(s, op, address, r);
        s.flags.RecordWithCarry(Flags::Op::Sbb, Sign<T>, a, b, r, carry);
    }
    else
    {
        if constexpr (Mn == M::And || Mn == M::Test)
            r = T(a & b);
        else if constexpr (Mn == M::Or)
            r = T(a | b);
        else
            r = T(a ^ b);
        if constexpr (Mn != M::Test)
            Result<T, F>(s, op, address, r);
        // AF is undefined after logic operations: recorded so that it reads 0.
        s.flags.Record(Flags::Op::Logic, Sign<T>, r, 0, r);
    }
    return op + 1;
}

} // namespace x86ops::alu
