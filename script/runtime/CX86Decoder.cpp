/*
 * Decodes one x86-32 instruction into a mnemonic with operands, or into a fault that tells why it
 * is refused. Run collects the prefixes as flags, then OneByte or TwoByte picks the form by opcode
 * and reads ModRM, displacement and immediates through one Reader. The reads must follow the order
 * of the encoding, since the reader's final position is the instruction's length. Reading too far
 * gives zeros and decoding goes on; Run tests for that at the end and replaces the result. Many
 * refused forms still read their operand bytes, so that length and truncation come out right.
 */
#include "script/runtime/CX86Decoder.h"

namespace
{

using M = X86Mnemonic;

// Reads the bytes of one instruction; past the end of the bytes or past 15 bytes it answers zeros and remembers it.
class Reader
{
public:
    Reader(const uint8_t* bytes, uint32_t size) : m_bytes(bytes), m_size(size) {}

    // The length limit is tested first: an instruction that wants a 16th byte is too long, whether
    // or not that byte could be fetched. A failed read does not move the position, so it never
    // passes 15 or the size.
    uint8_t Byte()
    {
        if (m_position >= CX86Decoder::MaxLength)
        {
            m_tooLong = true;
            return 0;
        }
        if (m_position >= m_size)
        {
            m_truncated = true;
            return 0;
        }
        return m_bytes[m_position++];
    }
    uint8_t Peek() const { return m_position < m_size && m_position < CX86Decoder::MaxLength ? m_bytes[m_position] : 0; }
    uint32_t Word()
    {
        // Read in a statement of its own: the operands of | have no fixed order of evaluation, and
        // the low byte comes first in the code.
        uint32_t low = Byte();
        return low | uint32_t(Byte()) << 8;
    }
    uint32_t Dword()
    {
        uint32_t low = Word();
        return low | Word() << 16;
    }
    uint32_t Position() const { return m_position; }
    bool Truncated() const { return m_truncated; }
    bool TooLong() const { return m_tooLong; }

private:
    const uint8_t* m_bytes;
    uint32_t m_size;
    uint32_t m_position = 0;
    bool m_truncated = false;
    bool m_tooLong = false;
};

// Only the low byte counts: 0xFE becomes 0xFFFFFFFE, which is -2.
uint32_t SignExtend8(uint32_t value)
{
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(value)));
}

// Size is 1, 2 or 4 bytes. Four is handled apart because shifting a 32-bit value by 32 is
// undefined; size 2 gives the mask 0xFFFF.
uint32_t Mask(uint32_t value, uint8_t size)
{
    return size == 4 ? value : value & ((1u << (8 * size)) - 1);
}

// The state of a single decoding; nothing resets it, so each instruction needs a new object.
// ReadModRM has to run before Rm, RegField, Extension and RmIsRegister, which all work on the byte
// it stored.
class Decoding
{
public:
    Decoding(const uint8_t* bytes, uint32_t size, uint32_t address) : m_in(bytes, size) { m_out.address = address; }

    CX86Instruction Run();

private:
    // Operands.
    X86Operand Register(uint8_t size, uint8_t reg) const
    {
        // The number names a register only together with the size: in x86, number 4 is ESP at size
        // 4, SP at size 2 and AH at size 1.
        X86Operand op;
        op.kind = X86OperandKind::Register;
        op.size = size;
        op.reg = reg;
        return op;
    }
    // Cuts the value to the operand's size: a byte 0xFF sign-extended for a 16-bit operand is kept
    // as 0xFFFF.
    X86Operand Immediate(uint8_t size, uint32_t value) const
    {
        X86Operand op;
        op.kind = X86OperandKind::Immediate;
        op.size = size;
        op.value = Mask(value, size);
        return op;
    }
    X86Operand ImmediateOfSize(uint8_t size)
    {
        uint32_t value = size == 1 ? m_in.Byte() : size == 2 ? m_in.Word() : m_in.Dword();
        return Immediate(size, value);
    }
    // An 8-bit immediate sign-extended to the operand size.
    X86Operand ImmediateByte(uint8_t size) { return Immediate(size, SignExtend8(m_in.Byte())); }
    X86Operand Target(int32_t displacementSize)
    {
        // Behind 66 a near branch takes a 16-bit displacement (and would cut EIP to 16 bits: it is refused).
        uint32_t rel = displacementSize == 1 ? SignExtend8(m_in.Byte())
                       : m_operand16          ? static_cast<uint32_t>(static_cast<int16_t>(m_in.Word()))
                                              : m_in.Dword();
        X86Operand op;
        op.kind = X86OperandKind::Target;
        op.size = 4;
        // The displacement counts from the end of the instruction, so it must be its last field
        // and be read before the position is taken. EB FE at 0x1000 has position 2 and
        // displacement -2 and gives 0x1000, a jump to itself. The sum wraps at 32 bits.
        op.value = m_out.address + m_in.Position() + rel;
        return op;
    }

    // Reads the ModRM byte (and SIB and displacement) once; Rm() is the r/m operand in the given size.
    void ReadModRM();
    // The memory operand is stored without a size and gets it here, so the caller decides how wide
    // the access is; MOVZX, for one, asks for a narrower source than its destination.
    X86Operand Rm(uint8_t size) const
    {
        if ((m_modrm >> 6) == 3)
            return Register(size, m_modrm & 7);
        X86Operand op = m_memory;
        op.size = size;
        return op;
    }
    X86Operand RegField(uint8_t size) const { return Register(size, (m_modrm >> 3) & 7); }
    // The same three bits as RegField, read as part of the opcode by the group instructions.
    uint8_t Extension() const { return (m_modrm >> 3) & 7; }
    bool RmIsRegister() const { return (m_modrm >> 6) == 3; }

    void Set(M mnemonic, uint8_t size)
    {
        m_out.mnemonic = mnemonic;
        m_out.operandSize = size;
    }
    // The order of the calls is the order of the operands, with the destination first where there
    // is one. Room is not tested: the longest forms, IMUL with an immediate, SHLD and SHRD, add
    // three.
    void Add(const X86Operand& op) { m_out.operand[m_out.operandCount++] = op; }
    // Drops operands already added, so it may follow Set and Add. A later fault replaces an
    // earlier one.
    void Fault(X86Fault fault)
    {
        m_out.mnemonic = M::Invalid;
        m_out.fault = fault;
        m_out.operandCount = 0;
    }

    void OneByte(uint8_t opcode);
    void TwoByte(uint8_t opcode);
    void Group1(uint8_t opcode);
    void Shift(uint8_t opcode);
    void Group3(uint8_t opcode);
    void Group5();

    Reader m_in;
    CX86Instruction m_out;
    uint8_t m_modrm = 0;
    X86Operand m_memory;
    bool m_operand16 = false;
    bool m_address16 = false;
    bool m_fsgs = false;
    uint8_t m_repeatPrefix = 0;
};

// Splits the byte into mod (2 bits), reg (3) and r/m (3), and builds the memory operand from what
// follows. Example: 8B 44 24 08 has ModRM 0x44, so mod 1 and r/m 4; SIB 0x24 gives base ESP and no
// index; the displacement byte is 8, so the operand is [esp+8]. It consumes bytes, so it must run
// once per instruction.
void Decoding::ReadModRM()
{
    m_modrm = m_in.Byte();
    uint8_t mod = m_modrm >> 6;
    uint8_t rm = m_modrm & 7;
    if (mod == 3)
        return;
    X86Operand& op = m_memory;
    op.kind = X86OperandKind::Memory;
    // R/m 4 does not mean ESP here but that a SIB byte follows; ESP as a base is reached through
    // that byte.
    if (rm == 4)
    {
        uint8_t sib = m_in.Byte();
        uint8_t index = (sib >> 3) & 7;
        uint8_t base = sib & 7;
        // Kept as the exponent: 0 to 3 stand for the factors 1, 2, 4 and 8.
        op.scale = sib >> 6;
        // Index 4 means no index, which is why ESP cannot be one.
        op.index = index == 4 ? X86NoRegister : index;
        // Base 5 with mod 0 means a 32-bit displacement in place of a base, while the index above
        // still applies. [ebp] itself is encoded with mod 1 and a displacement of 0.
        if (base == 5 && mod == 0)
        {
            op.base = X86NoRegister;
            op.value = m_in.Dword();
            return;
        }
        op.base = base;
    }
    else if (rm == 5 && mod == 0)
    {
        // R/m 5 with mod 0 is a plain 32-bit address without any register.
        op.base = X86NoRegister;
        op.value = m_in.Dword();
        return;
    }
    else
    {
        op.base = rm;
    }
    // Mod 0 has no displacement to read. The short form is signed: FC stands for -4, as in
    // [ebp-4].
    if (mod == 1)
        op.value = SignExtend8(m_in.Byte());
    else if (mod == 2)
        op.value = m_in.Dword();
}

// The checks after the opcode run from weak to strong: each later one may replace the fault set
// before it, and bytes that could not be read override everything.
CX86Instruction Decoding::Run()
{
    uint8_t opcode = 0;
    for (;;)
    {
        // Prefixes may come in any order and may repeat, and the last of F2 and F3 counts. LOCK
        // and the ES, CS, SS and DS overrides are read over without effect on the result.
        opcode = m_in.Byte();
        if (opcode == 0x66)
            m_operand16 = true;
        else if (opcode == 0x67)
            m_address16 = true;
        else if (opcode == 0xF2 || opcode == 0xF3)
            m_repeatPrefix = opcode;
        else if (opcode == 0x64 || opcode == 0x65)
            m_fsgs = true;
        else if (opcode != 0xF0 && opcode != 0x26 && opcode != 0x2E && opcode != 0x36 && opcode != 0x3E)
            break;
        if (m_in.Truncated() || m_in.TooLong())
            break;
    }
    // When the bytes ran out among the prefixes, the opcode is the reader's filling zero, which
    // would otherwise be decoded as an ADD.
    if (!m_in.Truncated() && !m_in.TooLong())
    {
        if (opcode == 0x0F)
            TwoByte(m_in.Byte());
        else
            OneByte(opcode);
    }
    // ReadModRM knows only 32-bit addressing, so prefix 67 is refused. For the LOOP family and
    // JECXZ it merely selects CX instead of ECX, which they pass on in addressSize16. An
    // instruction already refused keeps its own fault.
    if (m_out.IsValid() && m_address16 && m_out.mnemonic != M::Loop && m_out.mnemonic != M::Loope &&
        m_out.mnemonic != M::Loopne && m_out.mnemonic != M::Jecxz)
        Fault(X86Fault::AddressSize);
    // Applies to every instruction behind an FS or GS prefix, even one without a memory operand.
    if (m_fsgs)
        Fault(X86Fault::SegmentOverride);
    m_out.length = static_cast<uint8_t>(m_in.Position());
    if (m_in.Truncated())
    {
        // The flag tells this case from other execute faults; BuildBlock then adds the address
        // where the bytes ended.
        m_out.truncated = true;
        Fault(X86Fault::ExecuteAccess);
    }
    else if (m_in.TooLong())
    {
        Fault(X86Fault::UndefinedOpcode);
    }
    return m_out;
}

// Opcodes 80 to 83. The extension is added to M::Add, so the enumerators must follow the encoding:
// ADD, OR, ADC, SBB, AND, SUB, XOR, CMP. 83 EC 08 has extension 5 and r/m 4 and becomes SUB ESP,
// 8.
void Decoding::Group1(uint8_t opcode)
{
    uint8_t size = (opcode & 1) == 0 ? 1 : m_operand16 ? 2 : 4;
    ReadModRM();
    Set(static_cast<M>(static_cast<uint8_t>(M::Add) + Extension()), size);
    Add(Rm(size));
    // Only 81 has an immediate as wide as its operand; the others have one byte, which 83
    // sign-extends.
    Add(opcode == 0x81 ? ImmediateOfSize(size) : ImmediateByte(size));
}

// Relies on the enumerators from M::Rol on having the order of the eight extensions. C1 E0 04 has
// extension 4 and shifts EAX left by 4.
void Decoding::Shift(uint8_t opcode)
{
    uint8_t size = (opcode & 1) == 0 ? 1 : m_operand16 ? 2 : 4;
    ReadModRM();
    Set(static_cast<M>(static_cast<uint8_t>(M::Rol) + Extension()), size);
    Add(Rm(size));
    // The count is an immediate byte for C0 and C1, the constant 1 for D0 and D1, and CL (register
    // 1 at size 1) for D2 and D3.
    if (opcode <= 0xC1)
        Add(Immediate(1, m_in.Byte()));
    else if (opcode <= 0xD1)
        Add(Immediate(1, 1));
    else
        Add(Register(1, 1));
}

void Decoding::Group3(uint8_t opcode)
{
    uint8_t size = opcode == 0xF6 ? 1 : m_operand16 ? 2 : 4;
    ReadModRM();
    // Extension 1 is taken as a second encoding of TEST.
    static constexpr M group[8] = {M::Test, M::Test, M::Not, M::Neg, M::Mul, M::Imul, M::Div, M::Idiv};
    Set(group[Extension()], size);
    Add(Rm(size));
    // Only TEST has an immediate; reading one for the others would take bytes of the next
    // instruction.
    if (Extension() < 2)
        Add(ImmediateOfSize(size));
}

// Opcode FF: INC, DEC, near CALL and JMP through r/m, and PUSH. Extension 7 is undefined.
void Decoding::Group5()
{
    uint8_t size = m_operand16 ? 2 : 4;
    ReadModRM();
    switch (Extension())
    {
        case 0:
            Set(M::Inc, size);
            Add(Rm(size));
            break;
        case 1:
            Set(M::Dec, size);
            Add(Rm(size));
            break;
        case 2:
        case 4:
            // With prefix 66 the target would be cut to 16 bits, so these forms are refused, like
            // the near branches in OneByte.
            if (m_operand16)
                return Fault(X86Fault::Unsupported);
            Set(Extension() == 2 ? M::Call : M::Jmp, 4);
            Add(Rm(4));
            break;
        case 3:
        case 5:
            // A far pointer can only come from memory, so the register form is undefined rather
            // than a far transfer.
            Fault(RmIsRegister() ? X86Fault::UndefinedOpcode : X86Fault::FarTransfer);
            break;
        case 6:
            Set(M::Push, size);
            Add(Rm(size));
            break;
        default:
            Fault(X86Fault::UndefinedOpcode);
            break;
    }
}

// Takes the regular ALU rows first, then the single opcodes in the switch, then the ranges with a
// register or condition in the low bits. The switch comes before the ranges so that 90 is taken as
// NOP. What none of them takes, such as D6, is undefined.
void Decoding::OneByte(uint8_t opcode)
{
    uint8_t v = m_operand16 ? 2 : 4;
    // Below 40 the opcodes come in rows of eight: the row is the operation and the low three bits
    // are the form. 2B is row 5, form 3: SUB with a register as destination and r/m as source.
    // Columns 6 and 7 hold other instructions and go on to the switch or were taken by Run.
    if (opcode < 0x40 && (opcode & 7) < 6)
    {
        // The ALU group: Eb,Gb  Ev,Gv  Gb,Eb  Gv,Ev  AL,Ib  eAX,Iz.
        M mnemonic = static_cast<M>(static_cast<uint8_t>(M::Add) + (opcode >> 3));
        uint8_t form = opcode & 7;
        uint8_t size = (form & 1) == 0 ? 1 : v;
        Set(mnemonic, size);
        if (form < 4)
        {
            ReadModRM();
            // Bit 1 of the form is the direction: r/m is the destination when it is clear, the
            // register when it is set.
            if (form < 2)
            {
                Add(Rm(size));
                Add(RegField(size));
            }
            else
            {
                Add(RegField(size));
                Add(Rm(size));
            }
        }
        else
        {
            // Register 0 is AL, AX or EAX, depending on the size.
            Add(Register(size, 0));
            Add(ImmediateOfSize(size));
        }
        return;
    }
    switch (opcode)
    {
        // Pushes, pops, moves and far loads of segment registers. Only the ones from 8C on have a
        // ModRM byte.
        case 0x06:
        case 0x07:
        case 0x0E:
        case 0x16:
        case 0x17:
        case 0x1E:
        case 0x1F:
        case 0x8C:
        case 0x8E:
        case 0xC4:
        case 0xC5:
            if (opcode >= 0x8C)
                ReadModRM();
            return Fault(X86Fault::SegmentOverride);
        case 0x27:
            return Set(M::Daa, 1);
        case 0x2F:
            return Set(M::Das, 1);
        case 0x37:
            return Set(M::Aaa, 1);
        case 0x3F:
            return Set(M::Aas, 1);
        case 0x60:
            return Set(M::Pusha, v);
        case 0x61:
            return Set(M::Popa, v);
        case 0x62:
            ReadModRM();
            // BOUND takes its limits from memory, so the register form is undefined.
            return Fault(RmIsRegister() ? X86Fault::UndefinedOpcode : X86Fault::Interrupt);
        case 0x63:
            ReadModRM();
            return Fault(X86Fault::Unsupported);
        case 0x68:
            Set(M::Push, v);
            return Add(ImmediateOfSize(v));
        // The byte is sign-extended to the pushed size: 6A FF pushes 0xFFFFFFFF.
        case 0x6A:
            Set(M::Push, v);
            return Add(ImmediateByte(v));
        case 0x69:
        case 0x6B:
            ReadModRM();
            Set(M::Imul, v);
            Add(RegField(v));
            Add(Rm(v));
            // 69 has an immediate of the operand's size, 6B a sign-extended byte. It follows the
            // ModRM bytes and so is read last.
            return Add(opcode == 0x69 ? ImmediateOfSize(v) : ImmediateByte(v));
        case 0x6C:
        case 0x6D:
        case 0x6E:
        case 0x6F:
        case 0xE4:
        case 0xE5:
        case 0xE6:
        case 0xE7:
        case 0xEC:
        case 0xED:
        case 0xEE:
        case 0xEF:
            // E4 to E7 have a port number behind the opcode; the other forms have no more bytes.
            if (opcode >= 0xE4 && opcode <= 0xE7)
                m_in.Byte();
            return Fault(X86Fault::InputOutput);
        case 0x80:
        case 0x81:
        case 0x82:
        case 0x83:
            return Group1(opcode);
        case 0x84:
        case 0x85:
        case 0x86:
        case 0x87:
        {
            uint8_t size = (opcode & 1) == 0 ? 1 : v;
            ReadModRM();
            Set(opcode < 0x86 ? M::Test : M::Xchg, size);
            Add(Rm(size));
            return Add(RegField(size));
        }
        case 0x88:
        case 0x89:
        case 0x8A:
        case 0x8B:
        {
            uint8_t size = (opcode & 1) == 0 ? 1 : v;
            ReadModRM();
            Set(M::Mov, size);
            // 88 and 89 store the register, 8A and 8B load it: 8B 45 FC is MOV EAX, [ebp-4].
            if (opcode < 0x8A)
            {
                Add(Rm(size));
                return Add(RegField(size));
            }
            Add(RegField(size));
            return Add(Rm(size));
        }
        case 0x8D:
            ReadModRM();
            // LEA needs an address, and a register has none.
            if (RmIsRegister())
                return Fault(X86Fault::UndefinedOpcode);
            Set(M::Lea, v);
            Add(RegField(v));
            return Add(Rm(v));
        case 0x8F:
            ReadModRM();
            if (Extension() != 0)
                return Fault(X86Fault::UndefinedOpcode);
            Set(M::Pop, v);
            return Add(Rm(v));
        case 0x90:
            return Set(M::Nop, v);
        case 0x98:
            return Set(M::Cbw, v);
        case 0x99:
            return Set(M::Cwd, v);
        case 0x9A:
        case 0xEA:
            // The offset and the selector are read only to be counted in the length.
            m_in.Dword();
            m_in.Word();
            return Fault(X86Fault::FarTransfer);
        // WAIT has nothing to wait for, as the x87 opcodes are refused below, so it becomes a NOP.
        case 0x9B:
            return Set(M::Nop, v);
        case 0x9C:
            return Set(M::Pushf, v);
        case 0x9D:
            return Set(M::Popf, v);
        case 0x9E:
            return Set(M::Sahf, 1);
        case 0x9F:
            return Set(M::Lahf, 1);
        case 0xA0:
        case 0xA1:
        case 0xA2:
        case 0xA3:
        {
            uint8_t size = (opcode & 1) == 0 ? 1 : v;
            X86Operand memory;
            memory.kind = X86OperandKind::Memory;
            memory.size = size;
            // The address follows the opcode directly, without ModRM, and is read as 4 bytes
            // whatever the operand size.
            memory.value = m_in.Dword();
            Set(M::Mov, size);
            if (opcode < 0xA2)
            {
                Add(Register(size, 0));
                return Add(memory);
            }
            Add(memory);
            return Add(Register(size, 0));
        }
        case 0xA4:
        case 0xA5:
        case 0xA6:
        case 0xA7:
        case 0xAA:
        case 0xAB:
        case 0xAC:
        case 0xAD:
        case 0xAE:
        case 0xAF:
        {
            static constexpr M strings[6] = {M::Movs, M::Cmps, M::Invalid, M::Stos, M::Lods, M::Scas};
            // The opcodes pair up as byte and wide form: AB gives index 3, STOS. Index 2 would be
            // A8 and A9, which are TEST and have their own case. No operands are added, since
            // string instructions use fixed registers.
            Set(strings[(opcode - 0xA4) >> 1], (opcode & 1) == 0 ? 1 : v);
            // F3 is recorded as Rep for CMPS and SCAS too, where x86 repeats only while the
            // operands are equal.
            m_out.repeat = m_repeatPrefix == 0xF3   ? X86Repeat::Rep
                           : m_repeatPrefix == 0xF2 ? X86Repeat::Repne
                                                    : X86Repeat::None;
            return;
        }
        case 0xA8:
        case 0xA9:
        {
            uint8_t size = opcode == 0xA8 ? 1 : v;
            Set(M::Test, size);
            Add(Register(size, 0));
            return Add(ImmediateOfSize(size));
        }
        case 0xC0:
        case 0xC1:
        case 0xD0:
        case 0xD1:
        case 0xD2:
        case 0xD3:
            return Shift(opcode);
        case 0xC2:
            if (m_operand16)
                return Fault(X86Fault::Unsupported);
            Set(M::Ret, 4);
            // The number of bytes to drop from the stack after the return address, 16 bits wide.
            return Add(Immediate(2, m_in.Word()));
        case 0xC3:
            if (m_operand16)
                return Fault(X86Fault::Unsupported);
            return Set(M::Ret, 4);
        case 0xC6:
        case 0xC7:
        {
            uint8_t size = opcode == 0xC6 ? 1 : v;
            ReadModRM();
            if (Extension() != 0)
                return Fault(X86Fault::UndefinedOpcode);
            Set(M::Mov, size);
            Add(Rm(size));
            return Add(ImmediateOfSize(size));
        }
        case 0xC8:
            Set(M::Enter, v);
            // The frame size comes first, then the nesting level.
            Add(Immediate(2, m_in.Word()));
            return Add(Immediate(1, m_in.Byte()));
        case 0xC9:
            return Set(M::Leave, v);
        case 0xCA:
            m_in.Word();
            return Fault(X86Fault::FarTransfer);
        case 0xCB:
            return Fault(X86Fault::FarTransfer);
        case 0xCD:
            m_in.Byte();
            return Fault(X86Fault::Interrupt);
        // INT3, INTO, IRET, F1 and HLT are refused under one fault.
        case 0xCC:
        case 0xCE:
        case 0xCF:
        case 0xF1:
        case 0xF4:
            return Fault(X86Fault::Interrupt);
        case 0xD4:
            Set(M::Aam, 1);
            // The byte is the number base, 10 in the usual encoding.
            return Add(Immediate(1, m_in.Byte()));
        case 0xD5:
            Set(M::Aad, 1);
            return Add(Immediate(1, m_in.Byte()));
        case 0xD7:
            return Set(M::Xlat, 1);
        case 0xD8:
        case 0xD9:
        case 0xDA:
        case 0xDB:
        case 0xDC:
        case 0xDD:
        case 0xDE:
        case 0xDF:
            // Read only for its length, which includes SIB and displacement.
            ReadModRM();
            return Fault(X86Fault::X87);
        case 0xE0:
        case 0xE1:
        case 0xE2:
        case 0xE3:
        {
            // In the order of the opcodes E0 to E3.
            static constexpr M loops[4] = {M::Loopne, M::Loope, M::Loop, M::Jecxz};
            Set(loops[opcode - 0xE0], 4);
            m_out.addressSize16 = m_address16;
            Add(Target(1));
            // Tested after the target was read, so that the refused instruction still has its full
            // length.
            if (m_operand16)
                return Fault(X86Fault::Unsupported);
            return;
        }
        case 0xE8:
        case 0xE9:
        case 0xEB:
            Set(opcode == 0xE8 ? M::Call : M::Jmp, 4);
            // EB has a signed byte, E8 and E9 a full displacement: E8 with displacement 0 at
            // 0x1000 calls 0x1005.
            Add(Target(opcode == 0xEB ? 1 : 4));
            if (m_operand16)
                return Fault(X86Fault::Unsupported);
            return;
        case 0xF5:
            return Set(M::Cmc, 1);
        case 0xF6:
        case 0xF7:
            return Group3(opcode);
        case 0xF8:
            return Set(M::Clc, 1);
        case 0xF9:
            return Set(M::Stc, 1);
        case 0xFA:
        case 0xFB:
            return Fault(X86Fault::Privileged);
        case 0xFC:
            return Set(M::Cld, 1);
        case 0xFD:
            return Set(M::Std, 1);
        case 0xFE:
            ReadModRM();
            if (Extension() > 1)
                return Fault(X86Fault::UndefinedOpcode);
            Set(Extension() == 0 ? M::Inc : M::Dec, 1);
            return Add(Rm(1));
        case 0xFF:
            return Group5();
        default:
            break;
    }
    if (opcode >= 0x40 && opcode <= 0x5F)
    {
        static constexpr M row[4] = {M::Inc, M::Dec, M::Push, M::Pop};
        // Four rows of eight, with the register in the low three bits: 55 gives row 2 and register
        // 5, PUSH EBP.
        Set(row[(opcode - 0x40) >> 3], v);
        return Add(Register(v, opcode & 7));
    }
    if (opcode >= 0x70 && opcode <= 0x7F)
    {
        Set(M::Jcc, 4);
        // The low four bits are the x86 condition code: 74 gives 4, equal.
        m_out.condition = opcode & 15;
        Add(Target(1));
        if (m_operand16)
            return Fault(X86Fault::Unsupported);
        return;
    }
    // Exchanges with the accumulator; 90 would be EAX with itself.
    if (opcode >= 0x91 && opcode <= 0x97)
    {
        Set(M::Xchg, v);
        Add(Register(v, opcode & 7));
        return Add(Register(v, 0));
    }
    if (opcode >= 0xB0 && opcode <= 0xBF)
    {
        // B0 to B7 load byte registers, B8 to BF the wide ones.
        uint8_t size = opcode < 0xB8 ? 1 : v;
        Set(M::Mov, size);
        Add(Register(size, opcode & 7));
        return Add(ImmediateOfSize(size));
    }
    Fault(X86Fault::UndefinedOpcode);
}

// Takes the second byte behind 0F. The range tests stand before the switch and their order
// matters: the SSE test picks single opcodes out of the range that the MMX test below it covers
// whole.
void Decoding::TwoByte(uint8_t opcode)
{
    uint8_t v = m_operand16 ? 2 : 4;
    // Prefixes 66, F2 and F3 select the SSE form of opcodes that are MMX without them.
    bool vectorPrefix = m_operand16 || m_repeatPrefix != 0;
    if (opcode >= 0x40 && opcode <= 0x4F)
    {
        ReadModRM();
        Set(M::Cmovcc, v);
        m_out.condition = opcode & 15;
        Add(RegField(v));
        return Add(Rm(v));
    }
    if (opcode >= 0x80 && opcode <= 0x8F)
    {
        Set(M::Jcc, 4);
        m_out.condition = opcode & 15;
        Add(Target(4));
        if (m_operand16)
            return Fault(X86Fault::Unsupported);
        return;
    }
    if (opcode >= 0x90 && opcode <= 0x9F)
    {
        ReadModRM();
        Set(M::Setcc, 1);
        m_out.condition = opcode & 15;
        return Add(Rm(1));
    }
    if (opcode >= 0xC8 && opcode <= 0xCF)
    {
        if (m_operand16)
            return Fault(X86Fault::UndefinedOpcode);
        Set(M::Bswap, 4);
        return Add(Register(4, opcode & 7));
    }
    if (opcode == 0x0D || (opcode >= 0x18 && opcode <= 0x1F))
    {
        // Hint NOPs, the long NOPs compilers pad with.
        ReadModRM();
        // The r/m operand is read for its length but not added, so the NOP touches no memory.
        Set(M::Nop, v);
        return;
    }
    if ((opcode >= 0x10 && opcode <= 0x17) || (opcode >= 0x28 && opcode <= 0x2F) ||
        (opcode >= 0x50 && opcode <= 0x5F) || (opcode >= 0xC2 && opcode <= 0xC6) || opcode == 0xAE ||
        opcode == 0x38 || opcode == 0x3A || opcode == 0x78 || opcode == 0x79 || opcode == 0x7C || opcode == 0x7D)
    {
        // 38 and 3A lead to further opcode tables, so the next byte is not a ModRM byte; the
        // length ends at the escape.
        if (opcode != 0x38 && opcode != 0x3A)
            ReadModRM();
        return Fault(X86Fault::Sse);
    }
    if ((opcode >= 0x60 && opcode <= 0x7F) || opcode >= 0xD0 || opcode == 0x0E || opcode == 0x0F)
    {
        // 77 (EMMS) and 0E have no ModRM byte.
        if (opcode != 0x77 && opcode != 0x0E && opcode != 0xFF)
            ReadModRM();
        if (opcode == 0xFF)
            return Fault(X86Fault::UndefinedOpcode);
        // 0F 6F is reported as MMX, 66 0F 6F as SSE.
        return Fault(vectorPrefix && opcode != 0x0E && opcode != 0x0F ? X86Fault::Sse : X86Fault::Mmx);
    }
    switch (opcode)
    {
        case 0x00:
        case 0x01:
            ReadModRM();
            return Fault(X86Fault::Privileged);
        case 0x02:
        case 0x03:
            ReadModRM();
            return Fault(X86Fault::Unsupported);
        case 0x05:
        case 0x06:
        case 0x07:
        case 0x08:
        case 0x09:
        case 0x30:
        case 0x31:
        case 0x32:
        case 0x33:
        case 0x34:
        case 0x35:
        case 0xA2:
        case 0xAA:
            return Fault(X86Fault::Privileged);
        case 0x20:
        case 0x21:
        case 0x22:
        case 0x23:
            ReadModRM();
            return Fault(X86Fault::Privileged);
        case 0x0B:
            return Fault(X86Fault::Interrupt);
        case 0xA0:
        case 0xA1:
        case 0xA8:
        case 0xA9:
            return Fault(X86Fault::SegmentOverride);
        case 0xB2:
        case 0xB4:
        case 0xB5:
            ReadModRM();
            return Fault(X86Fault::SegmentOverride);
        case 0xA3:
        case 0xAB:
        case 0xB3:
        case 0xBB:
        {
            static constexpr M bits[4] = {M::Bt, M::Bts, M::Btr, M::Btc};
            ReadModRM();
            // Bits 3 and 4 of the opcode pick the operation: A3 gives 0 (BT), AB 1, B3 2 and BB 3.
            Set(bits[(opcode >> 3) & 3], v);
            Add(Rm(v));
            return Add(RegField(v));
        }
        case 0xBA:
            ReadModRM();
            if (Extension() < 4)
                return Fault(X86Fault::UndefinedOpcode);
            // Extensions 4 to 7 map onto BT, BTS, BTR and BTC, which must stay consecutive in this
            // order.
            Set(static_cast<M>(static_cast<uint8_t>(M::Bt) + Extension() - 4), v);
            Add(Rm(v));
            return Add(Immediate(1, m_in.Byte()));
        case 0xA4:
        case 0xA5:
        case 0xAC:
        case 0xAD:
            ReadModRM();
            Set(opcode < 0xAC ? M::Shld : M::Shrd, v);
            Add(Rm(v));
            Add(RegField(v));
            // The even opcodes have the count as an immediate byte, the odd ones take it from CL.
            return Add((opcode & 1) == 0 ? Immediate(1, m_in.Byte()) : Register(1, 1));
        case 0xAF:
            ReadModRM();
            Set(M::Imul, v);
            Add(RegField(v));
            return Add(Rm(v));
        case 0xB0:
        case 0xB1:
        case 0xC0:
        case 0xC1:
        {
            uint8_t size = (opcode & 1) == 0 ? 1 : v;
            ReadModRM();
            Set(opcode < 0xC0 ? M::Cmpxchg : M::Xadd, size);
            Add(Rm(size));
            return Add(RegField(size));
        }
        case 0xB6:
        case 0xB7:
        case 0xBE:
        case 0xBF:
            ReadModRM();
            Set(opcode < 0xBE ? M::Movzx : M::Movsx, v);
            Add(RegField(v));
            // The operand size describes the destination; the source is a byte for the even
            // opcodes and a word for the odd ones, as in 0F B6 C0, MOVZX EAX, AL.
            return Add(Rm((opcode & 1) == 0 ? 1 : 2));
        case 0xBC:
        case 0xBD:
            ReadModRM();
            // With F3 these are TZCNT and LZCNT on newer processors, which answer differently from
            // BSF and BSR, so they are refused rather than run as the old ones.
            if (m_repeatPrefix == 0xF3)
                return Fault(X86Fault::Unsupported);
            Set(opcode == 0xBC ? M::Bsf : M::Bsr, v);
            Add(RegField(v));
            return Add(Rm(v));
        case 0xB8:
        case 0xC7:
            ReadModRM();
            // F3 0F B8 is POPCNT, a real instruction that is not supported; without F3 the opcode
            // is undefined here.
            return Fault(m_repeatPrefix == 0xF3 || opcode == 0xC7 ? X86Fault::Unsupported
                                                                   : X86Fault::UndefinedOpcode);
        default:
            return Fault(X86Fault::UndefinedOpcode);
    }
}

} // namespace

// Never reads past size bytes. With size 0 the answer is truncated, with length 0 and an execute
// fault. The address serves for branch targets and is copied to the result.
CX86Instruction CX86Decoder::Decode(const uint8_t* bytes, uint32_t size, uint32_t address)
{
    return Decoding(bytes, size, address).Run();
}
