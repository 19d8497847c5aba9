#pragma once

#include "core/CSerializable.h"

class CStream;

// Writes one presence byte (1 when there is an object, 0 for null) and then lets the object save itself.
// Answers 1, or 0 when the object's Save failed or the stream is in error.
int SaveObjectRef(CSerializable* object, CStream& stream);

template <class Holder>
requires requires(const Holder& holder)
{
    holder.Get();
}
int SaveObjectRef(const Holder& holder, CStream& stream)
{
    return SaveObjectRef(static_cast<CSerializable*>(holder.Get()), stream);
}
