// MOVS, CMPS, STOS, LODS and SCAS, alone or with REP, REPE and REPNE. Every iteration counts against the budget; a
// repeated instruction stopped by the budget or a fault leaves ECX, ESI and EDI as after the last whole iteration,
// with EIP on the instruction, so that running on finishes it.
#include "script/runtime/X86OpSupport.h"

#include <algorithm>
#include <cstring>

namespace x86ops
{
namespace
{

enum class Str : uint8_t
{
    Movs,
    Cmps,
    Stos,
    Lods,
    Scas
};

// 0 once, 1 while ECX is not 0, 2 also while ZF is set, 3 also while ZF is clear.
enum Repeat : uint8_t
{
    Once,
    Plain,
    WhileEqual,
    WhileNotEqual
};

template <Str Kind, typename T>
void Iteration(X86State& s, int32_t step)
{
    uint32_t& esi = s.reg[X86State::Esi];
    uint32_t& edi = s.reg[X86State::Edi];
    if constexpr (Kind == Str::Movs)
    {
        s.Write<T>(edi, s.Read<T>(esi));
        esi += step;
        edi += step;
    }
    else if constexpr (Kind == Str::Stos)
    {
        s.Write<T>(edi, s.Get<T>(0));
        edi += step;
    }
    else if constexpr (Kind == Str::Lods)
    {
        s.Put<T>(0, s.Read<T>(esi));
        esi += step;
    }
    else if constexpr (Kind == Str::Cmps)
    {
        T a = s.Read<T>(esi);
        T b = s.Read<T>(edi);
        esi += step;
        edi += step;
        s.flags.Record(Flags::Op::Sub, Sign<T>, a, b, T(a - b));
    }
    else
    {
        T a = s.Get<T>(0);
        T b = s.Read<T>(edi);
        edi += step;
        s.flags.Record(Flags::Op::Sub, Sign<T>, a, b, T(a - b));
    }
}

// Forward MOVS and STOS over ranges that are all accessible and do not overlap harmfully: done in one go.
template <Str Kind, typename T>
bool Bulk(X86State& s, uint32_t n)
{
    uint64_t bytes = uint64_t(n) * sizeof(T);
    uint32_t edi = s.reg[X86State::Edi];
    uint32_t esi = s.reg[X86State::Esi];
    if (uint64_t(edi) + bytes > 0x100000000ull)
        return false;
    for (uint64_t at = edi; at < edi + bytes; at = (at | (guestmap::PageSize - 1)) + 1)
    {
        if ((s.rights[at >> guestmap::PageShift] & 2) == 0)
            return false;
    }
    if constexpr (Kind == Str::Movs)
    {
        if (uint64_t(esi) + bytes > 0x100000000ull || (edi > esi && edi < esi + bytes))
            return false;
        for (uint64_t at = esi; at < esi + bytes; at = (at | (guestmap::PageSize - 1)) + 1)
        {
            if ((s.rights[at >> guestmap::PageShift] & 1) == 0)
                return false;
        }
        std::memmove(s.host + edi, s.host + esi, bytes);
        s.reg[X86State::Esi] = esi + uint32_t(bytes);
    }
    else
    {
        T value = s.Get<T>(0);
        if (sizeof(T) == 1 || value == T(0))
        {
            std::memset(s.host + edi, int(value & 0xFF), bytes);
        }
        else
        {
            for (uint32_t i = 0; i < n; ++i)
                std::memcpy(s.host + edi + i * sizeof(T), &value, sizeof(T));
        }
    }
    s.reg[X86State::Edi] = edi + uint32_t(bytes);
    return true;
}

// After the iterations: the instruction's own count was charged with its block. When the iterations took budget
// that the rest of the block was counted against, the rest runs one instruction at a time.
const X86Op* Finish(X86State& s, const X86Op* op)
{
    s.left += 1;
    if (s.left >= 0)
        return op + 1;
    s.pending = op + 1;
    return nullptr;
}

template <Str Kind, typename T, Repeat R>
const X86Op* String(X86State& s, const X86Op* op)
{
    int32_t step = s.flags.GetDF() ? -int32_t(sizeof(T)) : int32_t(sizeof(T));
    if constexpr (R == Once)
    {
        Iteration<Kind, T>(s, step);
        return op + 1;
    }
    else
    {
        uint32_t& ecx = s.reg[X86State::Ecx];
        if (ecx == 0)
            return op + 1;
        // Iterations the budget allows, this instruction's own count included.
        int64_t allowed = s.left + op->toEnd;
        if constexpr (R == Plain && (Kind == Str::Movs || Kind == Str::Stos))
        {
            uint32_t n = uint32_t(std::min<int64_t>(ecx, allowed));
            if (step > 0 && Bulk<Kind, T>(s, n))
            {
                ecx -= n;
                s.left -= n;
                if (ecx != 0)
                {
                    s.left += op->toEnd;
                    s.stop = X86Stop::Budget;
                    s.stopEip = op->eip;
                    return nullptr;
                }
                return Finish(s, op);
            }
        }
        int64_t done = 0;
        while (ecx != 0)
        {
            if (done == allowed)
            {
                s.left += op->toEnd;
                s.stop = X86Stop::Budget;
                s.stopEip = op->eip;
                return nullptr;
            }
            Iteration<Kind, T>(s, step);
            --ecx;
            --s.left;
            ++done;
            if constexpr (R == WhileEqual)
            {
                if (!s.flags.GetZF())
                    break;
            }
            else if constexpr (R == WhileNotEqual)
            {
                if (s.flags.GetZF())
                    break;
            }
        }
        return Finish(s, op);
    }
}

template <Str Kind, Repeat R>
constexpr X86Handler Sizes[3] = {String<Kind, uint8_t, R>, String<Kind, uint16_t, R>, String<Kind, uint32_t, R>};

template <Str Kind>
constexpr const X86Handler* Repeats[4] = {Sizes<Kind, Once>, Sizes<Kind, Plain>, Sizes<Kind, WhileEqual>,
                                          Sizes<Kind, WhileNotEqual>};

} // namespace

X86Handler SelectString(const CX86Instruction& instruction, X86Op& op)
{
    (void)op;
    int size = SizeIndex(instruction.operandSize);
    bool conditional = instruction.mnemonic == M::Cmps || instruction.mnemonic == M::Scas;
    Repeat repeat = Once;
    if (instruction.repeat == X86Repeat::Rep)
        repeat = conditional ? WhileEqual : Plain;
    else if (instruction.repeat == X86Repeat::Repne)
        repeat = conditional ? WhileNotEqual : Plain;
    switch (instruction.mnemonic)
    {
        case M::Movs:
            return Repeats<Str::Movs>[repeat][size];
        case M::Cmps:
            return Repeats<Str::Cmps>[repeat][size];
        case M::Stos:
            return Repeats<Str::Stos>[repeat][size];
        case M::Lods:
            return Repeats<Str::Lods>[repeat][size];
        case M::Scas:
            return Repeats<Str::Scas>[repeat][size];
        default:
            return nullptr;
    }
}

} // namespace x86ops
