#pragma once

#include <cstdint>

// EFLAGS of the guest processor, computed lazily: the arithmetic instructions that run most often only record
// their operands and result, and a flag is worked out when something reads it. Every other instruction stores its
// flags at once. Only CF PF AF ZF SF OF and DF exist; the rest of EFLAGS reads as the reserved bit 1.
class CX86Flags
{
public:
    static constexpr uint32_t CF = 0x0001;
    static constexpr uint32_t PF = 0x0004;
    static constexpr uint32_t AF = 0x0010;
    static constexpr uint32_t ZF = 0x0040;
    static constexpr uint32_t SF = 0x0080;
    static constexpr uint32_t DF = 0x0400;
    static constexpr uint32_t OF = 0x0800;
    static constexpr uint32_t Arithmetic = CF | PF | AF | ZF | SF | OF;
    static constexpr uint32_t Reserved = 0x0002;

    enum class Op : uint8_t
    {
        None, // every flag is in m_bits
        Add,
        Adc,
        Sub,
        Sbb,
        Logic,
        Inc, // CF comes from m_bits
        Dec,
        Neg
    };

    // Records an operation on values of the given sign bit (0x80, 0x8000 or 0x80000000); the values are masked to
    // the operation's size.
    void Record(Op op, uint32_t sign, uint32_t a, uint32_t b, uint32_t result)
    {
        m_op = op;
        m_sign = sign;
        m_a = a;
        m_b = b;
        m_result = result;
    }
    void RecordWithCarry(Op op, uint32_t sign, uint32_t a, uint32_t b, uint32_t result, bool carry)
    {
        Record(op, sign, a, b, result);
        m_carry = carry;
    }
    // INC and DEC keep CF: it is stored first.
    void RecordKeepingCarry(Op op, uint32_t sign, uint32_t a, uint32_t result)
    {
        m_bits = (m_bits & ~CF) | (GetCF() ? CF : 0);
        Record(op, sign, a, 1, result);
    }
    // Replaces the flags in the mask by the given bits, computing the others first (none are left to compute when
    // the mask holds every arithmetic flag, as after a shift or a multiplication).
    void Store(uint32_t mask, uint32_t bits)
    {
        if ((mask & Arithmetic) == Arithmetic)
            m_op = Op::None;
        else
            Materialise();
        m_bits = (m_bits & ~mask) | (bits & mask);
    }

    bool GetCF() const;
    bool GetOF() const;
    bool GetZF() const { return m_op == Op::None ? (m_bits & ZF) != 0 : m_result == 0; }
    bool GetSF() const { return m_op == Op::None ? (m_bits & SF) != 0 : (m_result & m_sign) != 0; }
    bool GetPF() const { return m_op == Op::None ? (m_bits & PF) != 0 : EvenParity(m_result); }
    bool GetAF() const { return m_op == Op::None ? (m_bits & AF) != 0 : ((m_a ^ m_b ^ m_result) & 0x10) != 0; }
    bool GetDF() const { return (m_bits & DF) != 0; }

    // The condition of Jcc, SETcc and CMOVcc: 0 O, 1 NO, 2 B, 3 AE, 4 E, 5 NE, 6 BE, 7 A, 8 S, 9 NS, 10 P, 11 NP,
    // 12 L, 13 GE, 14 LE, 15 G.
    bool Condition(uint8_t condition) const;

    // The whole EFLAGS word, and setting it (only the flags above are taken).
    uint32_t Get() const;
    void Set(uint32_t value);
    void Materialise();

    // The sign, zero and parity flags of a result, as the eagerly computed instructions store them.
    static uint32_t ResultFlags(uint32_t result, uint32_t sign)
    {
        return ((result & sign) != 0 ? SF : 0) | (result == 0 ? ZF : 0) | (EvenParity(result) ? PF : 0);
    }
    static bool EvenParity(uint32_t value)
    {
        value &= 0xFF;
        value ^= value >> 4;
        return ((0x9669u >> (value & 0xF)) & 1) != 0;
    }

private:
    uint32_t m_bits = 0;
    uint32_t m_a = 0;
    uint32_t m_b = 0;
    uint32_t m_result = 0;
    uint32_t m_sign = 0x80000000;
    Op m_op = Op::None;
    bool m_carry = false;
};
