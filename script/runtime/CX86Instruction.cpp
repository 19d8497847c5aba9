/*
 * Renders decoded instructions as Intel-syntax text. Text() picks the mnemonic, adds the
 * condition, size or repeat parts that depend on other fields, then appends the operands through
 * OperandText, which relies on RegisterName and Hex. X86MnemonicName supplies the base names from
 * a table parallel to the enum, and an invalid instruction is shown by its fault name instead. The
 * code keeps no state between calls.
 */
#include "script/runtime/CX86Instruction.h"

#include <cstdio>

namespace
{

// Indexed by the condition code 0 to 15. Each odd code negates the even one before it, as 4 "e"
// and 5 "ne", so the order must not change.
const char* const ConditionNames[16] = {"o", "no", "b", "ae", "e", "ne", "be", "a",
                                        "s", "ns", "p", "np", "l", "ge", "le", "g"};

const char* RegisterName(uint8_t size, uint8_t reg)
{
    static const char* const names[3][8] = {{"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"},
                                            {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"},
                                            {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"}};
    // X86NoRegister is 8, so an unset register prints as "?" instead of reading past the row.
    if (reg >= 8)
        return "?";
    // Sizes other than 1 and 2 use the 32-bit row, so register 4 reads ah, sp or esp by size.
    return names[size == 1 ? 0 : size == 2 ? 1 : 2][reg];
}

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%x", value);
    return text;
}

std::string OperandText(const X86Operand& op)
{
    switch (op.kind)
    {
        case X86OperandKind::Register:
            return RegisterName(op.size, op.reg);
        case X86OperandKind::Immediate:
            return Hex(op.value);
        case X86OperandKind::Target:
        {
            char text[16];
            std::snprintf(text, sizeof(text), "0x%08x", op.value);
            return text;
        }
        case X86OperandKind::Memory:
        {
            std::string text = op.size == 1 ? "byte [" : op.size == 2 ? "word [" : "dword [";
            bool any = false;
            if (op.base != X86NoRegister)
            {
                text += RegisterName(4, op.base);
                any = true;
            }
            if (op.index != X86NoRegister)
            {
                if (any)
                    text += "+";
                text += RegisterName(4, op.index);
                // The scale is a shift count: 2 prints as "*4", and 0 prints nothing because the
                // factor is 1.
                if (op.scale != 0)
                    text += "*" + std::to_string(1 << op.scale);
                any = true;
            }
            // Without base or index the value is the whole address, so even 0 is printed.
            // Otherwise it is a signed displacement: 0xFFFFFFF8 prints as "-0x8". Subtracting from
            // 0u stays in unsigned arithmetic, so 0x80000000 negates without overflow.
            if (!any)
                text += Hex(op.value);
            else if (op.value != 0)
                text += static_cast<int32_t>(op.value) < 0 ? "-" + Hex(0u - op.value) : "+" + Hex(op.value);
            return text + "]";
        }
        case X86OperandKind::None:
            break;
    }
    return "";
}

} // namespace

const char* X86MnemonicName(X86Mnemonic mnemonic, uint8_t operandSize, uint8_t condition)
{
    // The order must match X86Mnemonic entry by entry. The assertion below catches a wrong number
    // of names but not two swapped ones. "cmov", "set" and "j" are stems that Text() completes
    // with a condition.
    static const char* const names[] = {
        "(invalid)", "add",   "or",    "adc",   "sbb",    "and",   "sub",   "xor",  "cmp",    "rol",   "ror",
        "rcl",       "rcr",   "shl",   "shr",   "sal",    "sar",   "test",  "lea",  "inc",    "dec",   "not",
        "neg",       "mul",   "imul",  "div",   "idiv",   "shld",  "shrd",  "bt",   "bts",    "btr",   "btc",
        "bsf",       "bsr",   "bswap", "xchg",  "xadd",   "cmpxchg", "mov", "movzx", "movsx", "cmov",  "set",
        "j",         "jmp",   "call",  "ret",   "loop",   "loope", "loopne", "jecxz", "push", "pop",  "pusha",
        "popa",      "pushf", "popf",  "lahf",  "sahf",   "cbw",   "cwd",   "enter", "leave", "movs", "cmps",
        "stos",      "lods",  "scas",  "cld",   "std",    "clc",   "stc",   "cmc",  "daa",    "das",   "aaa",
        "aas",       "aam",   "aad",   "nop",   "xlatb"};
    static_assert(sizeof(names) / sizeof(names[0]) == static_cast<size_t>(X86Mnemonic::Count));
    (void)operandSize;
    (void)condition;
    return names[static_cast<size_t>(mnemonic)];
}

std::string CX86Instruction::Text() const
{
    if (!IsValid())
        return std::string("(") + X86FaultName(fault) + ")";
    std::string text;
    switch (mnemonic)
    {
        case X86Mnemonic::Cmovcc:
        case X86Mnemonic::Setcc:
        case X86Mnemonic::Jcc:
            // The mask keeps the index inside the 16 names; condition 5 turns "j" into "jne".
            text = std::string(X86MnemonicName(mnemonic, operandSize, condition)) + ConditionNames[condition & 15];
            break;
        case X86Mnemonic::Cbw:
            text = operandSize == 2 ? "cbw" : "cwde";
            break;
        case X86Mnemonic::Cwd:
            text = operandSize == 2 ? "cwd" : "cdq";
            break;
        case X86Mnemonic::Jecxz:
            text = addressSize16 ? "jcxz" : "jecxz";
            break;
        case X86Mnemonic::Pusha:
        case X86Mnemonic::Popa:
        case X86Mnemonic::Pushf:
        case X86Mnemonic::Popf:
            text = std::string(X86MnemonicName(mnemonic, operandSize, condition)) + (operandSize == 2 ? "w" : "");
            break;
        case X86Mnemonic::Movs:
        case X86Mnemonic::Cmps:
        case X86Mnemonic::Stos:
        case X86Mnemonic::Lods:
        case X86Mnemonic::Scas:
        {
            // CMPS and SCAS test the zero flag on each repetition, so their prefixes read repe and
            // repne; for the other string instructions either prefix prints as "rep".
            bool conditional = mnemonic == X86Mnemonic::Cmps || mnemonic == X86Mnemonic::Scas;
            if (repeat == X86Repeat::Rep)
                text = conditional ? "repe " : "rep ";
            else if (repeat == X86Repeat::Repne)
                text = conditional ? "repne " : "rep ";
            text += X86MnemonicName(mnemonic, operandSize, condition);
            text += operandSize == 1 ? "b" : operandSize == 2 ? "w" : "d";
            break;
        }
        default:
            text = X86MnemonicName(mnemonic, operandSize, condition);
            break;
    }
    if ((mnemonic == X86Mnemonic::Loop || mnemonic == X86Mnemonic::Loope || mnemonic == X86Mnemonic::Loopne) &&
        addressSize16)
        text += "w";
    for (uint8_t i = 0; i < operandCount; ++i)
        text += (i == 0 ? " " : ", ") + OperandText(operand[i]);
    return text;
}
