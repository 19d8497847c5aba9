/*
 * Works out flags from the last recorded operation, or from the stored bits when none is pending.
 * Conditions and whole-word reads go through the same getters, so both see the same values.
 * Materialise turns the pending operation into stored bits.
 */
#include "script/runtime/CX86Flags.h"

bool CX86Flags::GetCF() const
{
    switch (m_op)
    {
        case Op::None:
        case Op::Inc:
        case Op::Dec:
            return (m_bits & CF) != 0;
        case Op::Add:
            // A wrapped sum is below its operand: for bytes, F0 + 20 gives 10.
            return m_result < m_a;
        case Op::Adc:
            // With a carry in, equality also means a wrap: 50 + FF + 1 gives 50.
            return m_carry ? m_result <= m_a : m_result < m_a;
        case Op::Sub:
            return m_a < m_b;
        case Op::Sbb:
            return m_carry ? m_a <= m_b : m_a < m_b;
        case Op::Logic:
            return false;
        case Op::Neg:
            return m_result != 0;
    }
    return false;
}

bool CX86Flags::GetOF() const
{
    switch (m_op)
    {
        case Op::None:
            return (m_bits & OF) != 0;
        case Op::Add:
        case Op::Adc:
            // Both operands differ in sign from the result, as in 7F + 01 = 80.
            return ((m_a ^ m_result) & (m_b ^ m_result) & m_sign) != 0;
        case Op::Sub:
        case Op::Sbb:
            return ((m_a ^ m_b) & (m_a ^ m_result) & m_sign) != 0;
        case Op::Logic:
            return false;
        case Op::Inc:
        case Op::Neg:
            return m_result == m_sign;
        case Op::Dec:
            return m_result == m_sign - 1;
    }
    return false;
}

bool CX86Flags::Condition(uint8_t condition) const
{
    bool result = false;
    switch (condition >> 1)
    {
        case 0:
            result = GetOF();
            break;
        case 1:
            result = GetCF();
            break;
        case 2:
            result = GetZF();
            break;
        case 3:
            result = GetCF() || GetZF();
            break;
        case 4:
            result = GetSF();
            break;
        case 5:
            result = GetPF();
            break;
        case 6:
            result = GetSF() != GetOF();
            break;
        default:
            result = GetZF() || GetSF() != GetOF();
            break;
    }
    // Odd conditions negate the even one before them.
    return (condition & 1) != 0 ? !result : result;
}

void CX86Flags::Materialise()
{
    if (m_op == Op::None)
        return;
    uint32_t bits = (GetCF() ? CF : 0) | (GetPF() ? PF : 0) | (GetAF() ? AF : 0) | (GetZF() ? ZF : 0) |
                    (GetSF() ? SF : 0) | (GetOF() ? OF : 0);
    // DF lies outside the mask and survives. The getters read m_op, so it is cleared last.
    m_bits = (m_bits & ~Arithmetic) | bits;
    m_op = Op::None;
}

uint32_t CX86Flags::Get() const
{
    // Working on a copy leaves the pending operation in place.
    CX86Flags copy = *this;
    copy.Materialise();
    return (copy.m_bits & (Arithmetic | DF)) | Reserved;
}

void CX86Flags::Set(uint32_t value)
{
    m_op = Op::None;
    m_bits = value & (Arithmetic | DF);
}
