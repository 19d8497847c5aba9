// BT, BTS, BTR, BTC, BSF, BSR and BSWAP. Undefined flags are fixed at 0: OF SF AF PF after the bit tests (ZF is
// kept), CF OF SF AF PF after the bit scans. A scan of 0 sets ZF and keeps the destination.
#include "script/runtime/X86OpSupport.h"

namespace x86ops
{
namespace
{

// Goes into the mask of the Store at the end of BitTest, so these flags are overwritten with 0
// whenever CF is written. ZF is left out of the mask and survives.
constexpr uint32_t BitTestUndefined = Flags::OF | Flags::SF | Flags::AF | Flags::PF;

// A register bit offset into memory addresses a bit string: the offset is signed and may reach any word.
template <M Mn, typename T, Form F>
const X86Op* BitTest(X86State& s, const X86Op* op)
{
    constexpr uint32_t bits = Bits<T>;
    uint32_t offset = F == Form::RI || F == Form::MI ? op->imm : uint32_t(s.Get<T>(op->src));
    uint32_t address = 0;
    T value;
    if constexpr (F == Form::MR)
    {
        // The register offset is signed in the operand's own width, so a 16-bit 0xFFFF means -1
        // and not 65535. The right shift rounds down: -1 >> 5 is -1, which moves the address 4
        // bytes back, and the mask below then picks bit 31 of that word. Offset 35 moves 4 bytes
        // forward and picks bit 3.
        int32_t wide = static_cast<Signed<T>>(static_cast<T>(offset));
        address = s.Address(op) + uint32_t((wide >> (bits == 32 ? 5 : 4)) * int32_t(sizeof(T)));
        value = s.Read<T>(address);
    }
    else if constexpr (F == Form::MI)
    {
        // An immediate offset stays inside the addressed word: only its low bits count, through
        // the mask, so 35 on a 32-bit operand tests bit 3 at the same address.
        address = s.Address(op);
        value = s.Read<T>(address);
    }
    else
    {
        value = s.Get<T>(op->dst);
    }
    T mask = T(T(1) << (offset & (bits - 1)));
    bool bit = (value & mask) != 0;
    if constexpr (Mn != M::Bt)
    {
        T result = Mn == M::Bts ? T(value | mask) : Mn == M::Btr ? T(value & ~mask) : T(value ^ mask);
        if constexpr (F == Form::MR || F == Form::MI)
            s.Write<T>(address, result);
        else
            s.Put<T>(op->dst, result);
    }
    // Comes after the write, so a write that faults leaves the flags as they were.
    s.flags.Store(Flags::CF | BitTestUndefined, bit ? Flags::CF : 0);
    return op + 1;
}

template <bool Forward, typename T, Form F>
const X86Op* BitScan(X86State& s, const X86Op* op)
{
    uint32_t value = Source<T, F>(s, op);
    constexpr uint32_t scanUndefined = Flags::CF | Flags::OF | Flags::SF | Flags::AF | Flags::PF;
    // Must be tested before the scan, because __builtin_ctz and __builtin_clz are undefined for 0.
    if (value == 0)
    {
        s.flags.Store(Flags::ZF | scanUndefined, Flags::ZF);
        return op + 1;
    }
    // The value is widened to 32 bits with zeros, so one formula serves both widths: for a 16-bit
    // 0x8000, clz gives 16 and the index is 31 - 16 = 15.
    uint32_t index = Forward ? uint32_t(__builtin_ctz(value)) : uint32_t(31 - __builtin_clz(value));
    s.Put<T>(op->dst, T(index));
    s.flags.Store(Flags::ZF | scanUndefined, 0);
    return op + 1;
}

const X86Op* Bswap(X86State& s, const X86Op* op)
{
    // The record names a register by its byte offset, four bytes each, so an offset of 8 is
    // reg[2].
    s.reg[op->dst >> 2] = __builtin_bswap32(s.reg[op->dst >> 2]);
    return op + 1;
}

// Indexed by FormIndex, so the order RR, RM, MR, RI, MI must match it. The bit tests have no RM
// form, hence the empty place.
template <M Mn, typename T>
constexpr X86Handler BitForms[5] = {BitTest<Mn, T, Form::RR>, nullptr, BitTest<Mn, T, Form::MR>,
                                    BitTest<Mn, T, Form::RI>, BitTest<Mn, T, Form::MI>};

template <M Mn>
constexpr const X86Handler* BitSizes[2] = {BitForms<Mn, uint16_t>, BitForms<Mn, uint32_t>};

} // namespace

// Fills the record's operands and returns the handler that fits them, or nullptr when the mnemonic
// belongs to another selector.
X86Handler SelectBits(const CX86Instruction& instruction, X86Op& op)
{
    M mn = instruction.mnemonic;
    int size = instruction.operandSize == 2 ? 0 : 1;
    switch (mn)
    {
        case M::Bt:
        case M::Bts:
        case M::Btr:
        case M::Btc:
        {
            int form = FormIndex(SetOperands(op, instruction));
            static constexpr const X86Handler* const* rows[4] = {BitSizes<M::Bt>, BitSizes<M::Bts>,
                                                                 BitSizes<M::Btr>, BitSizes<M::Btc>};
            // The row is the mnemonic's distance from Bt, so Bt, Bts, Btr and Btc must stay
            // neighbours in M, in the order of rows.
            return rows[static_cast<int>(mn) - static_cast<int>(M::Bt)][size][form];
        }
        case M::Bsf:
        case M::Bsr:
        {
            bool memory = SetOperands(op, instruction) == Form::RM;
            static constexpr X86Handler forward[2][2] = {{BitScan<true, uint16_t, Form::RR>,
                                                          BitScan<true, uint16_t, Form::RM>},
                                                         {BitScan<true, uint32_t, Form::RR>,
                                                          BitScan<true, uint32_t, Form::RM>}};
            static constexpr X86Handler reverse[2][2] = {{BitScan<false, uint16_t, Form::RR>,
                                                          BitScan<false, uint16_t, Form::RM>},
                                                         {BitScan<false, uint32_t, Form::RR>,
                                                          BitScan<false, uint32_t, Form::RM>}};
            return (mn == M::Bsf ? forward : reverse)[size][memory ? 1 : 0];
        }
        case M::Bswap:
            SetOperands(op, instruction);
            return Bswap;
        default:
            return nullptr;
    }
}

} // namespace x86ops
