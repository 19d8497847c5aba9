#pragma once

#include "core/ArrayRules.h"
#include "core/CObjectArchive.h"

#include <cstdint>

// Element rule of arrays of object pointers that do not own their objects. Their stream form, in an object
// archive, is the array's count and growth step followed by one object reference per element; on any other stream
// they refuse to load or save (state 2). A reference read back to an object of another type fails the archive.
template <class T>
struct CObjectRefRule : CPlainRule<T*>
{
    static constexpr int32_t StreamSize = 4;

    static void Read(CStream& stream, T*& value)
    {
        value = nullptr;
        auto* archive = dynamic_cast<CObjectArchive*>(&stream);
        if (!archive)
        {
            stream.SetState(CStream::StateNotAllowed);
            return;
        }
        archive->ReadTypedObjectRef(value);
    }

    static void Write(CStream& stream, T* const& value)
    {
        auto* archive = dynamic_cast<CObjectArchive*>(&stream);
        if (!archive)
        {
            stream.SetState(CStream::StateNotAllowed);
            return;
        }
        archive->WriteObjectRef(value);
    }
};
