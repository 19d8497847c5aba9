#pragma once

#include "core/TraceLog.h"
#include "objects/CObjectPoolBase.h"

#include <cstddef>
#include <new>

// The pool of one pooled class T. T names its options (CObjectPoolBase::ZeroFill, ::Locked) in a constant
// PoolOptions and routes its own allocation through the pool:
//
//     static constexpr uint32_t PoolOptions = CObjectPoolBase::ZeroFill;
//     static void* operator new(size_t size) noexcept { return CObjectPool<CMissile>::Alloc(size); }
//     static void operator delete(void* slot) { CObjectPool<CMissile>::Free(slot); }
//
// The operators are declared by every pooled class itself: a class derived from a pooled class draws from its
// own pool (its slots are larger), never from its base's. Alloc answers null when the pool can take no more, and
// a noexcept operator new turns that into a null new-expression instead of a construction on null.
template <class T>
class CObjectPool
{
public:
    static void* Alloc(size_t size) noexcept
    {
        CObjectPoolBase& pool = Pool();
        if (size > static_cast<size_t>(pool.GetSlotSize()))
        {
            TraceLog("object pool: %d bytes asked of a pool of %d-byte slots\n", static_cast<int32_t>(size),
                     pool.GetSlotSize());
            return nullptr;
        }
        return pool.Alloc();
    }

    static void Free(void* slot) noexcept { Pool().Free(slot); }

    static CObjectPoolBase& Pool()
    {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "pool slots are not aligned for this type");
        // Never destroyed: objects may still be released into it while the program exits.
        static CObjectPoolBase* pool = new CObjectPoolBase(static_cast<int32_t>(sizeof(T)), T::PoolOptions);
        return *pool;
    }
};
