#pragma once

#include "core/CSerializable.h"

#include <cstdint>

// A serialisable object with a plain reference count and no link state: the last Release deletes it.
class CRefSerializable : public CSerializable
{
public:
    CRefSerializable() = default;
    CRefSerializable(const CRefSerializable&) = delete;
    CRefSerializable& operator=(const CRefSerializable&) = delete;

    void AddRef() { ++m_refCount; }
    int32_t Release();
    int32_t GetRefCount() const { return m_refCount; }

protected:
    int32_t m_refCount = 1;
};
