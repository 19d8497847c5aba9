#pragma once

#include "core/CRefSerializable.h"

#include <cstdint>

// A computer player's control. Its least form is its flag word (bit 0 while it acts).
class CAIPlayer : public CRefSerializable
{
public:
    uint32_t GetClassId() const override;
    uint32_t GetFlags() const { return m_flags; }

private:
    uint32_t m_flags = 0;
};

// A record of the computer players kept beside them.
class C1002 : public CRefSerializable
{
public:
    uint32_t GetClassId() const override;
};
