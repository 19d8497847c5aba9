#pragma once

#include "core/CObjectArchive.h"
#include "core/CRefPtr.h"
#include "core/CStream.h"
#include "core/CWStr.h"

#include <cstdint>

// Stream helpers of the units' saved forms.
namespace units
{
// Longest personal name a save may carry.
inline constexpr int32_t MaxNameLength = 1024;

// An object reference through the archive; a stream that is no archive writes a null reference.
inline void WriteRef(CStream& stream, CSerializable* object)
{
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->WriteObjectRef(object);
    else
        stream.WriteUInt(0);
}

// Reads a link of type T, which holds no reference (null when the stream is no archive).
template <class T>
void ReadRef(CStream& stream, T*& object)
{
    object = nullptr;
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->ReadTypedObjectRef(object);
    else
    {
        uint32_t identity = 0;
        stream.ReadUInt(identity);
    }
}

// Reads a counted reference of type T into a plain pointer, which then holds one reference of the object's (null
// when the stream is no archive). Whatever the pointer held before is not released here.
template <class T>
void ReadCountedRef(CStream& stream, T*& object)
{
    object = nullptr;
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->ReadTypedCountedRef(object);
    else
    {
        uint32_t identity = 0;
        stream.ReadUInt(identity);
    }
}

// Reads a counted reference into a holder, which lets go of what it held.
template <class T>
void ReadRef(CStream& stream, CRefPtr<T>& holder)
{
    T* object = nullptr;
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->ReadTypedCountedRef(object);
    else
    {
        uint32_t identity = 0;
        stream.ReadUInt(identity);
    }
    holder.Clear();
    holder.Adopt(object);
}

// A wide name: 32-bit count of characters, then the UTF-16 units without terminator.
void WriteWideName(CStream& stream, const CWStr& name);
// A count beyond MaxNameLength or the bytes left fails the stream (state 2) and leaves the name empty.
void ReadWideName(CStream& stream, CWStr& name);
} // namespace units
