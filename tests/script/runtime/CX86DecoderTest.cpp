/*
 * Feeds short byte sequences to CX86Decoder::Decode and checks the CX86Instruction it returns,
 * without running anything. Valid instructions are compared by their text and length, rejected
 * ones by fault and length, and cut-off ones by the truncated flag. Decode gets a pointer, the
 * number of bytes it may read and the address of the first byte, which matters for relative jumps.
 * The length is checked in both tables because a caller needs it to find the next instruction,
 * even behind one that is rejected.
 */
#include "script/runtime/CX86Decoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace decoder_test
{

// The bytes hold exactly one instruction, as their count is also the expected length.
struct DecodeCase
{
    std::vector<uint8_t> bytes;
    const char* text;
};

// Prefixes without effect on the printed form, such as LOCK, a CS or ES override or F3 before RET,
// leave no trace in the text but still count towards the length.
TEST(X86Decoder, GeneralFormsAndPrefixes)
{
    // Relative targets are worked out from the end of the instruction. EB FE is 2 bytes long and
    // jumps by -2, so it lands on this address again; JNE with offset 0x100 is 6 bytes long and
    // goes to 0x01000106.
    const uint32_t at = 0x01000000;
    // Immediates appear extended to the operand size: the byte FF becomes 0xffffffff for ECX, but
    // 0xffff for CX behind the 66 prefix. A displacement of 0 is left out, whether it was encoded
    // in one byte or four.
    const std::vector<DecodeCase> cases = {
        {{0x05, 0x01, 0x00, 0x00, 0x00}, "add eax, 0x1"},
        {{0x83, 0xC1, 0xFF}, "add ecx, 0xffffffff"},
        {{0x66, 0x83, 0xC1, 0xFF}, "add cx, 0xffff"},
        {{0x89, 0x04, 0x24}, "mov dword [esp], eax"},
        {{0x89, 0x45, 0x00}, "mov dword [ebp], eax"},
        {{0x89, 0x84, 0xB3, 0x00, 0x01, 0x00, 0x00}, "mov dword [ebx+esi*4+0x100], eax"},
        {{0x8B, 0x04, 0x8D, 0x10, 0x00, 0x00, 0x00}, "mov eax, dword [ecx*4+0x10]"},
        {{0x8B, 0x05, 0x78, 0x56, 0x34, 0x12}, "mov eax, dword [0x12345678]"},
        {{0x8A, 0x64, 0x24, 0xFC}, "mov ah, byte [esp-0x4]"},
        {{0x8D, 0xB4, 0x26, 0x00, 0x00, 0x00, 0x00}, "lea esi, dword [esi]"},
        {{0x0F, 0xB6, 0x03}, "movzx eax, byte [ebx]"},
        {{0x0F, 0xBF, 0xC1}, "movsx eax, cx"},
        {{0x69, 0xC1, 0x10, 0x27, 0x00, 0x00}, "imul eax, ecx, 0x2710"},
        {{0xC1, 0xE0, 0x04}, "shl eax, 0x4"},
        {{0xD3, 0xF8}, "sar eax, cl"},
        {{0x0F, 0xA5, 0xC8}, "shld eax, ecx, cl"},
        {{0x0F, 0xBA, 0xE8, 0x05}, "bts eax, 0x5"},
        {{0xEB, 0xFE}, "jmp 0x01000000"},
        {{0x2E, 0x74, 0x02}, "je 0x01000005"},
        {{0x0F, 0x85, 0x00, 0x01, 0x00, 0x00}, "jne 0x01000106"},
        {{0xE8, 0xFB, 0xFF, 0xFF, 0xFF}, "call 0x01000000"},
        {{0xFF, 0x14, 0x85, 0x00, 0x10, 0x00, 0x01}, "call dword [eax*4+0x1001000]"},
        {{0xC2, 0x08, 0x00}, "ret 0x8"},
        {{0xF3, 0xC3}, "ret"},
        {{0xF3, 0xA5}, "rep movsd"},
        {{0xF2, 0xAE}, "repne scasb"},
        {{0x66, 0xAB}, "stosw"},
        {{0x67, 0xE3, 0x00}, "jcxz 0x01000003"},
        {{0xE2, 0xFE}, "loop 0x01000000"},
        {{0xF0, 0x0F, 0xB1, 0x0B}, "cmpxchg dword [ebx], ecx"},
        {{0x26, 0x8B, 0x00}, "mov eax, dword [eax]"},
        {{0xC8, 0x10, 0x00, 0x00}, "enter 0x10, 0x0"},
        {{0x0F, 0x1F, 0x44, 0x00, 0x00}, "nop"},
        {{0x0F, 0x4C, 0xC1}, "cmovl eax, ecx"},
        {{0x0F, 0x9F, 0xC0}, "setg al"},
        {{0x9B}, "nop"},
        {{0xD7}, "xlatb"},
        {{0x99}, "cdq"},
    };
    for (const DecodeCase& c : cases)
    {
        CX86Instruction ins = CX86Decoder::Decode(c.bytes.data(), uint32_t(c.bytes.size()), at);
        EXPECT_EQ(ins.Text(), c.text);
        EXPECT_TRUE(ins.IsValid()) << c.text;
        EXPECT_EQ(ins.length, c.bytes.size()) << c.text;
    }
}

// The length counts prefixes, ModRM, displacement and immediate, though the instruction is
// refused.
struct FaultCase
{
    std::vector<uint8_t> bytes;
    X86Fault fault;
    uint8_t length;
};

TEST(X86Decoder, InstructionsOutsideTheSetNameTheirFault)
{
    // Prefix and ModRM can decide the fault: 0F 6F alone is Mmx and with 66 in front Sse, while FF
    // is a far call with register field 3 and undefined with 7. The last row holds prefixes only
    // and reaches the limit of 15 bytes for one instruction.
    const std::vector<FaultCase> cases = {
        {{0xD9, 0xE8}, X86Fault::X87, 2},
        {{0xDD, 0x05, 0, 0, 0, 0}, X86Fault::X87, 6},
        {{0x0F, 0x6F, 0xC1}, X86Fault::Mmx, 3},
        {{0x66, 0x0F, 0x6F, 0xC1}, X86Fault::Sse, 4},
        {{0x0F, 0x28, 0x05, 0, 0, 0, 0}, X86Fault::Sse, 7},
        {{0x64, 0xA1, 0, 0, 0, 0}, X86Fault::SegmentOverride, 6},
        {{0x8E, 0xD8}, X86Fault::SegmentOverride, 2},
        {{0x0F, 0x01, 0xD0}, X86Fault::Privileged, 3},
        {{0x0F, 0x31}, X86Fault::Privileged, 2},
        {{0xEE}, X86Fault::InputOutput, 1},
        {{0xCD, 0x21}, X86Fault::Interrupt, 2},
        {{0xCE}, X86Fault::Interrupt, 1},
        {{0xCF}, X86Fault::Interrupt, 1},
        {{0xEA, 0, 0, 0, 0, 0, 0}, X86Fault::FarTransfer, 7},
        {{0xFF, 0x1B}, X86Fault::FarTransfer, 2},
        {{0xCB}, X86Fault::FarTransfer, 1},
        {{0x67, 0x8B, 0x07}, X86Fault::AddressSize, 3},
        {{0x66, 0xE9, 0x00, 0x04}, X86Fault::Unsupported, 4},
        {{0x0F, 0xC7, 0x0B}, X86Fault::Unsupported, 3},
        {{0xD6}, X86Fault::UndefinedOpcode, 1},
        {{0x8D, 0xC0}, X86Fault::UndefinedOpcode, 2},
        {{0xFF, 0xFF}, X86Fault::UndefinedOpcode, 2},
        {{0x66, 0x0F, 0xC8}, X86Fault::UndefinedOpcode, 3},
        {std::vector<uint8_t>(15, 0x66), X86Fault::UndefinedOpcode, 15},
    };
    for (const FaultCase& c : cases)
    {
        CX86Instruction ins = CX86Decoder::Decode(c.bytes.data(), uint32_t(c.bytes.size()), 0);
        EXPECT_FALSE(ins.IsValid());
        EXPECT_EQ(ins.fault, c.fault) << ins.Text() << " for byte " << int(c.bytes[0]);
        EXPECT_EQ(ins.length, c.length) << ins.Text();
    }
}

TEST(X86Decoder, CutOffInstructionsAreTruncatedAndNothingIsReadPastTheEnd)
{
    // An opcode, ModRM, SIB, a four-byte displacement and a four-byte immediate, 11 bytes in all,
    // so the cuts below fall inside each kind of field.
    const std::vector<uint8_t> whole = {0x81, 0x84, 0xB3, 0x00, 0x01, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12};
    // The whole instruction must decode, or the failures below would not be due to the cut.
    ASSERT_TRUE(CX86Decoder::Decode(whole.data(), uint32_t(whole.size()), 0).IsValid());
    // Starts at 0, where the decoder may not even read the opcode, and stops one byte short of the
    // whole.
    for (size_t size = 0; size < whole.size(); ++size)
    {
        // A copy of exactly that many bytes, so that a read past it is caught by the address sanitizer.
        std::vector<uint8_t> part(whole.begin(), whole.begin() + size);
        CX86Instruction ins = CX86Decoder::Decode(part.data(), uint32_t(size), 0);
        EXPECT_FALSE(ins.IsValid()) << size;
        EXPECT_TRUE(ins.truncated) << size;
        EXPECT_EQ(ins.fault, X86Fault::ExecuteAccess);
    }
}

} // namespace decoder_test
