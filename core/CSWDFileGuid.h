#pragma once

#include "core/CGuid.h"
#include "core/CRefCounted.h"

#include <array>
#include <cstdint>

// The identity of a file of the file system, shared by its entry record and every copy a look-up hands out;
// freed with the last reference.
class CSWDFileGuid : public CRefCounted
{
public:
    explicit CSWDFileGuid(const CGuid& guid) : m_guid(guid), m_bytes(guid.ToBytes()) {}

    const uint8_t* GetBytes() const { return m_bytes.data(); }
    const CGuid& GetGuid() const { return m_guid; }

private:
    CGuid m_guid;
    std::array<uint8_t, 16> m_bytes;
};
