// Every flag the manual leaves undefined reads 0 afterwards, whatever the flags were before.
#include "GuestRig.h"

#include "script/runtime/CX86Decoder.h"
#include "script/runtime/X86UndefinedFlags.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace undefined_flags_test
{

using R = CX86Cpu::Register;

struct Sample
{
    std::vector<uint8_t> code;
    std::vector<std::pair<R, uint32_t>> in;
};

// Instructions that meet each rule's condition, with results that would set the flags if they were computed.
const std::vector<Sample> Samples = {
    {{0x21, 0xC8}, {{R::Eax, 0x1F}, {R::Ecx, 0x0F}}},   // and eax, ecx
    {{0x09, 0xC8}, {{R::Eax, 0x08}, {R::Ecx, 0x08}}},   // or
    {{0x31, 0xC8}, {{R::Eax, 0x18}, {R::Ecx, 0x08}}},   // xor
    {{0x85, 0xC8}, {{R::Eax, 0x18}, {R::Ecx, 0x08}}},   // test
    {{0xC1, 0xE0, 0x03}, {{R::Eax, 0x7FFFFFFF}}},       // shl eax, 3
    {{0xC0, 0xE0, 0x08}, {{R::Eax, 0x01}}},             // shl al, 8
    {{0xC1, 0xE8, 0x03}, {{R::Eax, 0xFFFFFFFF}}},       // shr eax, 3
    {{0xC0, 0xE8, 0x09}, {{R::Eax, 0xFF}}},             // shr al, 9
    {{0xC1, 0xF8, 0x03}, {{R::Eax, 0x80000000}}},       // sar eax, 3
    {{0xC1, 0xC0, 0x03}, {{R::Eax, 0x60000000}}},       // rol eax, 3
    {{0xC1, 0xC8, 0x03}, {{R::Eax, 0x00000006}}},       // ror eax, 3
    {{0xC1, 0xD0, 0x03}, {{R::Eax, 0x60000000}}},       // rcl eax, 3
    {{0xC1, 0xD8, 0x03}, {{R::Eax, 0x00000006}}},       // rcr eax, 3
    {{0x0F, 0xA4, 0xC8, 0x03}, {{R::Eax, 0x7FFFFFFF}, {R::Ecx, 0xFFFFFFFF}}}, // shld eax, ecx, 3
    {{0x0F, 0xAC, 0xC8, 0x03}, {{R::Eax, 0xFFFFFFFF}, {R::Ecx, 0xFFFFFFFF}}}, // shrd eax, ecx, 3
    {{0xF7, 0xE1}, {{R::Eax, 0x80000000}, {R::Ecx, 1}}},                      // mul ecx
    {{0x0F, 0xAF, 0xC1}, {{R::Eax, 0}, {R::Ecx, 5}}},                         // imul eax, ecx
    {{0xF7, 0xF1}, {{R::Eax, 0xFF}, {R::Edx, 0}, {R::Ecx, 0x100}}},           // div ecx
    {{0xF7, 0xF9}, {{R::Eax, 0xFF}, {R::Edx, 0}, {R::Ecx, 0x100}}},           // idiv ecx
    {{0x0F, 0xA3, 0xC8}, {{R::Eax, 0xFFFFFFFF}, {R::Ecx, 31}}},               // bt eax, ecx
    {{0x0F, 0xAB, 0xC8}, {{R::Eax, 0xFFFFFFFF}, {R::Ecx, 31}}},               // bts
    {{0x0F, 0xB3, 0xC8}, {{R::Eax, 0xFFFFFFFF}, {R::Ecx, 31}}},               // btr
    {{0x0F, 0xBB, 0xC8}, {{R::Eax, 0xFFFFFFFF}, {R::Ecx, 31}}},               // btc
    {{0x0F, 0xBC, 0xC1}, {{R::Ecx, 0x80000000}}},                             // bsf eax, ecx
    {{0x0F, 0xBD, 0xC1}, {{R::Ecx, 0}}},                                      // bsr of 0
    {{0x27}, {{R::Eax, 0x7A}}},                                               // daa
    {{0x2F}, {{R::Eax, 0x80}}},                                               // das
    {{0x37}, {{R::Eax, 0x0F}}},                                               // aaa
    {{0x3F}, {{R::Eax, 0x0F}}},                                               // aas
    {{0xD4, 0x0A}, {{R::Eax, 0}}},                                            // aam
    {{0xD5, 0x0A}, {{R::Eax, 0}}},                                            // aad
};

TEST(X86UndefinedFlags, EveryUndefinedFlagReadsZero)
{
    std::set<X86Mnemonic> covered;
    for (const Sample& sample : Samples)
    {
        CX86Instruction ins = CX86Decoder::Decode(sample.code.data(), uint32_t(sample.code.size()), 0);
        SCOPED_TRACE(ins.Text());
        uint32_t undefined = 0;
        for (const X86UndefinedFlagsRule& rule : X86UndefinedFlags)
        {
            if (rule.mnemonic == ins.mnemonic)
                undefined |= rule.flags;
        }
        // A sample meets every condition of its mnemonic except the width one (only the byte shifts do).
        if ((ins.mnemonic == X86Mnemonic::Shl || ins.mnemonic == X86Mnemonic::Shr) && ins.operandSize == 4)
            undefined &= ~CX86Flags::CF;
        ASSERT_NE(undefined, 0u);
        covered.insert(ins.mnemonic);
        for (uint32_t before : {0u, CX86Flags::Arithmetic})
        {
            GuestRig rig;
            for (const auto& [reg, value] : sample.in)
                rig.cpu.SetRegister(reg, value);
            rig.cpu.SetFlags(before);
            std::vector<uint8_t> code = sample.code;
            code.push_back(0xC3);
            X86RunResult result = rig.Call(code);
            ASSERT_EQ(result.stop, X86Stop::Returned) << result.Describe();
            EXPECT_EQ(rig.cpu.GetFlags() & undefined, 0u) << "flags before " << before;
        }
    }
    for (const X86UndefinedFlagsRule& rule : X86UndefinedFlags)
        EXPECT_TRUE(covered.count(rule.mnemonic)) << X86MnemonicName(rule.mnemonic, 4, 0);
}

} // namespace undefined_flags_test
