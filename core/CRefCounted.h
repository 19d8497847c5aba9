#pragma once

#include <cstdint>

// A bare intrusive reference count (windows, network and script objects, graphics objects, file sources): the
// last Release deletes the object.
class CRefCounted
{
public:
    CRefCounted() = default;
    CRefCounted(const CRefCounted&) = delete;
    CRefCounted& operator=(const CRefCounted&) = delete;
    virtual ~CRefCounted();

    void AddRef() { ++m_refCount; }
    int32_t Release();
    int32_t GetRefCount() const { return m_refCount; }

protected:
    int32_t m_refCount = 1;
};
