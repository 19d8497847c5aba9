/*
 * Drops one reference; reaching exactly zero deletes the object itself.
 */
#include "core/CRefCounted.h"

CRefCounted::~CRefCounted() = default;

int32_t CRefCounted::Release()
{
    if (--m_refCount != 0)
    {
        return m_refCount;
    }
    delete this;
    return 0;
}
