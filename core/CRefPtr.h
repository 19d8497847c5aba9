#pragma once

#include "core/CRefObject.h"
#include "core/TRefHolder.h"

// Holds one reference to a CRefObject (or a class derived from it) or null. Releasing the last reference unlinks
// the object when it holds links, then deletes it.
template <class T = CRefObject>
class CRefPtr : public TRefHolder<T>
{
public:
    using TRefHolder<T>::TRefHolder;
    using TRefHolder<T>::operator=;

    // A holder of a reference the caller already owns (a creation reference).
    static CRefPtr Adopted(T* object)
    {
        CRefPtr holder;
        holder.Adopt(object);
        return holder;
    }
};
