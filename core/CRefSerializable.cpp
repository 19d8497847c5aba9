#include "core/CRefSerializable.h"

// After the delete no member may be read, hence the constant 0.
int32_t CRefSerializable::Release()
{
    if (--m_refCount != 0)
    {
        return m_refCount;
    }
    delete this;
    return 0;
}
