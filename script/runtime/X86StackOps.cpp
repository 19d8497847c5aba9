// PUSH and POP (register, immediate, memory), PUSHA/POPA, PUSHF/POPF, ENTER and LEAVE, in 16- and 32-bit forms.
// Registers change only after every access of the instruction has succeeded.
#include "script/runtime/X86HotOps.h"
#include "script/runtime/X86OpSupport.h"

namespace x86ops
{
namespace
{

// Get and Put take a byte offset into the register array, so EBP, register 5, lies at 20.
constexpr uint8_t EbpOffset = X86State::Ebp * 4;

// The value is fetched before ESP moves, so PUSH ESP stores the old ESP and an operand based on
// ESP is addressed from the old top.
template <typename T, Form F>
const X86Op* Push(X86State& s, const X86Op* op)
{
    T value;
    if constexpr (F == Form::R)
        value = s.Get<T>(op->dst);
    else if constexpr (F == Form::M)
        value = s.Read<T>(s.Address(op));
    else
        value = T(op->imm);
    // The new ESP stays in a local until the write has succeeded; a faulting Write throws and
    // leaves the register alone.
    uint32_t esp = s.reg[X86State::Esp] - sizeof(T);
    s.Write<T>(esp, value);
    s.reg[X86State::Esp] = esp;
    return op + 1;
}

template <typename T, Form F>
const X86Op* Pop(X86State& s, const X86Op* op)
{
    uint32_t esp = s.reg[X86State::Esp];
    T value = s.Read<T>(esp);
    if constexpr (F == Form::M)
    {
        // A memory operand based on ESP is addressed with ESP already past the popped value.
        uint32_t address = s.Address(op) + (op->base == X86State::Esp ? uint32_t(sizeof(T)) : 0);
        s.Write<T>(address, value);
        s.reg[X86State::Esp] = esp + sizeof(T);
    }
    else
    {
        // ESP moves before the register is written, so POP ESP ends with the popped value. In the
        // 16-bit form only the low half is replaced: ESP 0x0012FFFE popping 0x1234 gives
        // 0x00131234.
        s.reg[X86State::Esp] = esp + sizeof(T);
        s.Put<T>(op->dst, value);
    }
    return op + 1;
}

template <typename T>
const X86Op* Pusha(X86State& s, const X86Op* op)
{
    uint32_t esp = s.reg[X86State::Esp];
    uint32_t bottom = esp - 8 * sizeof(T);
    // All eight slots are tested for writing (right 2) up front, so a fault on a second page
    // cannot leave half of them stored.
    s.Check(bottom, 8 * sizeof(T), 2);
    // EAX lands highest and EDI at the bottom. The ESP slot gets the value from before the
    // instruction, as the register changes only after the loop.
    for (int r = 0; r < 8; ++r)
        s.Write<T>(esp - (r + 1) * sizeof(T), s.Get<T>(uint8_t(r * 4)));
    s.reg[X86State::Esp] = bottom;
    return op + 1;
}

// POPA skips the stored ESP.
template <typename T>
const X86Op* Popa(X86State& s, const X86Op* op)
{
    uint32_t esp = s.reg[X86State::Esp];
    s.Check(esp, 8 * sizeof(T), 1);
    T values[8];
    // The lowest slot belongs to EDI, register 7, hence the reversed index.
    for (int r = 0; r < 8; ++r)
        values[7 - r] = s.Read<T>(esp + r * sizeof(T));
    for (int r = 0; r < 8; ++r)
    {
        if (r != X86State::Esp)
            s.Put<T>(uint8_t(r * 4), values[r]);
    }
    s.reg[X86State::Esp] = esp + 8 * sizeof(T);
    return op + 1;
}

template <typename T>
const X86Op* Pushf(X86State& s, const X86Op* op)
{
    uint32_t esp = s.reg[X86State::Esp] - sizeof(T);
    s.Write<T>(esp, T(s.flags.Get()));
    s.reg[X86State::Esp] = esp;
    return op + 1;
}

template <typename T>
const X86Op* Popf(X86State& s, const X86Op* op)
{
    uint32_t esp = s.reg[X86State::Esp];
    T value = s.Read<T>(esp);
    s.reg[X86State::Esp] = esp + sizeof(T);
    s.flags.Set(value);
    return op + 1;
}

// ENTER size, level: pushes the frame pointer, copies level - 1 outer frame pointers, and makes the frame.
template <typename T>
const X86Op* Enter(X86State& s, const X86Op* op)
{
    // With level 2, size 8 and ESP 0x1000 in the 32-bit form, EBP goes to 0xFFC, the outer pointer
    // to 0xFF8 and the frame address to 0xFF4. EBP becomes 0xFFC and ESP 0xFEC.
    uint32_t size = op->imm;
    uint32_t level = op->disp & 31;
    uint32_t esp = s.reg[X86State::Esp] - sizeof(T);
    uint32_t ebp = s.reg[X86State::Ebp];
    s.Write<T>(esp, s.Get<T>(EbpOffset));
    uint32_t frame = esp;
    if (level > 0)
    {
        for (uint32_t i = 1; i < level; ++i)
        {
            ebp -= sizeof(T);
            // The 16-bit form wraps within the low half of EBP: from 0x00120000 the first outer
            // pointer is read at 0x0012FFFE, not 0x0011FFFE.
            T outer = s.Read<T>(sizeof(T) == 2 ? (ebp & 0xFFFF) | (s.reg[X86State::Ebp] & 0xFFFF0000) : ebp);
            esp -= sizeof(T);
            s.Write<T>(esp, outer);
        }
        esp -= sizeof(T);
        s.Write<T>(esp, T(frame));
    }
    s.Put<T>(EbpOffset, T(frame));
    s.reg[X86State::Esp] = esp - size;
    return op + 1;
}

// Undoes Enter: ESP is computed from the old EBP, held in a local because the Put overwrites the
// register.
template <typename T>
const X86Op* Leave(X86State& s, const X86Op* op)
{
    uint32_t ebp = s.reg[X86State::Ebp];
    T value = s.Read<T>(ebp);
    s.reg[X86State::Esp] = ebp + sizeof(T);
    s.Put<T>(EbpOffset, value);
    return op + 1;
}

} // namespace

// Picks the handler for a decoded instruction and fills the record fields that handler reads; null
// means the mnemonic does not belong to this group.
X86Handler SelectStack(const CX86Instruction& instruction, X86Op& op)
{
    bool word = instruction.operandSize == 2;
    switch (instruction.mnemonic)
    {
        case M::Push:
        {
            const X86Operand& source = instruction.operand[0];
            if (source.IsImmediate())
            {
                op.imm = source.value;
                return word ? Push<uint16_t, Form::RI> : hot::Push32Imm;
            }
            bool memory = SetOperands(op, instruction) == Form::M;
            // Rows are 16 and 32 bits, columns register and memory.
            static constexpr X86Handler table[2][2] = {{Push<uint16_t, Form::R>, Push<uint16_t, Form::M>},
                                                       {hot::Push32Reg, Push<uint32_t, Form::M>}};
            return table[word ? 0 : 1][memory ? 1 : 0];
        }
        case M::Pop:
        {
            bool memory = SetOperands(op, instruction) == Form::M;
            static constexpr X86Handler table[2][2] = {{Pop<uint16_t, Form::R>, Pop<uint16_t, Form::M>},
                                                       {hot::Pop32Reg, Pop<uint32_t, Form::M>}};
            return table[word ? 0 : 1][memory ? 1 : 0];
        }
        case M::Pusha:
            return word ? Pusha<uint16_t> : Pusha<uint32_t>;
        case M::Popa:
            return word ? Popa<uint16_t> : Popa<uint32_t>;
        case M::Pushf:
            return word ? Pushf<uint16_t> : Pushf<uint32_t>;
        case M::Popf:
            return word ? Popf<uint16_t> : Popf<uint32_t>;
        // ENTER has no memory operand, so disp is free to carry the nesting level that Enter masks
        // to 0-31.
        case M::Enter:
            op.imm = instruction.operand[0].value;
            op.disp = instruction.operand[1].value;
            return word ? Enter<uint16_t> : Enter<uint32_t>;
        case M::Leave:
            return word ? Leave<uint16_t> : Leave<uint32_t>;
        default:
            return nullptr;
    }
}

} // namespace x86ops
