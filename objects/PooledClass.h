#pragma once

#include "objects/CObjectPool.h"

#include <cstddef>

// Routes a class's allocation through its own pool (slots zero-filled, as the general allocator leaves memory):
// place it in the class body with the class's name.
#define TARNHELVE_POOLED_CLASS(Class)                                                                                  \
    static constexpr uint32_t PoolOptions = CObjectPoolBase::ZeroFill;                                                 \
    static void* operator new(size_t size) noexcept                                                                    \
    {                                                                                                                  \
        return CObjectPool<Class>::Alloc(size);                                                                        \
    }                                                                                                                  \
    static void operator delete(void* slot)                                                                            \
    {                                                                                                                  \
        CObjectPool<Class>::Free(slot);                                                                                \
    }
