#pragma once

#include <cstdint>

// The root of the stream classes: the mode flags of the open and the sticky state.
class CStreamBase
{
public:
    CStreamBase() = default;
    CStreamBase(const CStreamBase&) = delete;
    CStreamBase& operator=(const CStreamBase&) = delete;
    virtual ~CStreamBase();

    // Clears the flags and the state; answers 1.
    virtual int Close();

    uint32_t GetFlags() const { return m_flags; }
    int32_t GetState() const { return m_state; }

protected:
    uint32_t m_flags = 0;
    int32_t m_state = 0;
};
