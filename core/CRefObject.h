#pragma once

#include "core/CLinkObject.h"

#include <cstdint>

// The root of reference-counted objects that are saved or linked (game objects, commands, playing sounds, ...).
// The creator holds the first reference; the last Release unlinks the object when bit 0 says it holds links, then
// deletes it. Counts are plain integers: one object's count is only changed by threads that take turns.
class CRefObject : public CLinkObject
{
public:
    CRefObject() = default;
    CRefObject(const CRefObject&) = delete;
    CRefObject& operator=(const CRefObject&) = delete;

    // The flag word, then the reference count, each 32 bits little-endian: an object read back carries the count
    // it had when it was saved.
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;

    void AddRef() { ++m_refCount; }
    // Answers the new count; at 0 the object is gone.
    int32_t Release()
    {
        if (m_refCount != 1) [[likely]]
            return --m_refCount;
        return ReleaseLast();
    }
    int32_t GetRefCount() const { return m_refCount; }
    // Raises a count read from a file to at least holders; answers whether it was lower.
    bool RaiseRefCount(int32_t holders)
    {
        if (m_refCount >= holders)
            return false;
        m_refCount = holders;
        return true;
    }
    // Lowers a count read from a file to at most holders; answers whether it was higher.
    bool LowerRefCount(int32_t holders)
    {
        if (m_refCount <= holders)
            return false;
        m_refCount = holders;
        return true;
    }

protected:
    int32_t m_refCount = 1;

private:
    // The last reference goes: unlinks the object when it holds links, then deletes it. Answers 0.
    int32_t ReleaseLast();
};
