/*
 * Tabulates, by instruction and condition, the flag bits that must read 0 after execution. It is
 * plain data: nothing here evaluates a condition or clears a flag, so a change to a row has to be
 * matched in the handlers. Several rows may apply to one execution, and their masks then add up.
 */
#pragma once

#include "script/runtime/CX86Flags.h"
#include "script/runtime/CX86Instruction.h"

#include <cstdint>

// The flags the processor's manual leaves undefined, and the value they take here: every one reads 0 afterwards, on
// every machine, so that network peers agree. The handlers follow this table; the tests check it.
struct X86UndefinedFlagsRule
{
    X86Mnemonic mnemonic;
    // Text for a reader, not a predicate; code that uses a row has to work out the condition
    // itself.
    const char* when;
    // A mask of CX86Flags bits, possibly several.
    uint32_t flags;
};

// An 8-bit SHL by 9 meets all three SHL rows, so AF, OF and CF read 0; by 1 only AF does, and by 0
// no row applies. Flags missing from an instruction's rows are not covered by the rule: MUL lists
// neither CF nor OF, and BSF leaves out ZF, because those carry results.
inline constexpr X86UndefinedFlagsRule X86UndefinedFlags[] = {
    {X86Mnemonic::And, "always", CX86Flags::AF},
    {X86Mnemonic::Or, "always", CX86Flags::AF},
    {X86Mnemonic::Xor, "always", CX86Flags::AF},
    {X86Mnemonic::Test, "always", CX86Flags::AF},
    {X86Mnemonic::Shl, "count not 0", CX86Flags::AF},
    {X86Mnemonic::Shl, "count above 1", CX86Flags::OF},
    {X86Mnemonic::Shl, "count at least the width (8 and 16 bits)", CX86Flags::CF},
    {X86Mnemonic::Shr, "count not 0", CX86Flags::AF},
    {X86Mnemonic::Shr, "count above 1", CX86Flags::OF},
    {X86Mnemonic::Shr, "count at least the width (8 and 16 bits)", CX86Flags::CF},
    {X86Mnemonic::Sar, "count not 0", CX86Flags::AF},
    {X86Mnemonic::Sar, "count above 1", CX86Flags::OF},
    {X86Mnemonic::Rol, "count above 1", CX86Flags::OF},
    {X86Mnemonic::Ror, "count above 1", CX86Flags::OF},
    {X86Mnemonic::Rcl, "count above 1", CX86Flags::OF},
    {X86Mnemonic::Rcr, "count above 1", CX86Flags::OF},
    {X86Mnemonic::Shld, "count not 0", CX86Flags::AF},
    {X86Mnemonic::Shld, "count above 1", CX86Flags::OF},
    {X86Mnemonic::Shrd, "count not 0", CX86Flags::AF},
    {X86Mnemonic::Shrd, "count above 1", CX86Flags::OF},
    {X86Mnemonic::Mul, "always", CX86Flags::SF | CX86Flags::ZF | CX86Flags::AF | CX86Flags::PF},
    {X86Mnemonic::Imul, "always", CX86Flags::SF | CX86Flags::ZF | CX86Flags::AF | CX86Flags::PF},
    {X86Mnemonic::Div, "always", CX86Flags::Arithmetic},
    {X86Mnemonic::Idiv, "always", CX86Flags::Arithmetic},
    {X86Mnemonic::Bt, "always", CX86Flags::OF | CX86Flags::SF | CX86Flags::AF | CX86Flags::PF},
    {X86Mnemonic::Bts, "always", CX86Flags::OF | CX86Flags::SF | CX86Flags::AF | CX86Flags::PF},
    {X86Mnemonic::Btr, "always", CX86Flags::OF | CX86Flags::SF | CX86Flags::AF | CX86Flags::PF},
    {X86Mnemonic::Btc, "always", CX86Flags::OF | CX86Flags::SF | CX86Flags::AF | CX86Flags::PF},
    {X86Mnemonic::Bsf, "always", CX86Flags::CF | CX86Flags::OF | CX86Flags::SF | CX86Flags::AF | CX86Flags::PF},
    {X86Mnemonic::Bsr, "always", CX86Flags::CF | CX86Flags::OF | CX86Flags::SF | CX86Flags::AF | CX86Flags::PF},
    {X86Mnemonic::Daa, "always", CX86Flags::OF},
    {X86Mnemonic::Das, "always", CX86Flags::OF},
    {X86Mnemonic::Aaa, "always", CX86Flags::OF | CX86Flags::SF | CX86Flags::ZF | CX86Flags::PF},
    {X86Mnemonic::Aas, "always", CX86Flags::OF | CX86Flags::SF | CX86Flags::ZF | CX86Flags::PF},
    {X86Mnemonic::Aam, "always", CX86Flags::OF | CX86Flags::AF | CX86Flags::CF},
    {X86Mnemonic::Aad, "always", CX86Flags::OF | CX86Flags::AF | CX86Flags::CF},
};
