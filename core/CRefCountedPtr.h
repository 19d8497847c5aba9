#pragma once

#include "core/CRefCounted.h"
#include "core/TRefHolder.h"

// Holds one reference to a CRefCounted object (or anything else counted by AddRef and Release, such as a
// CRefSerializable) or null.
template <class T = CRefCounted>
class CRefCountedPtr : public TRefHolder<T>
{
public:
    using TRefHolder<T>::TRefHolder;
    using TRefHolder<T>::operator=;

    static CRefCountedPtr Adopted(T* object)
    {
        CRefCountedPtr holder;
        holder.Adopt(object);
        return holder;
    }
};
