#pragma once

#include "core/CObjectArchive.h"
#include "core/CRefObject.h"

#include <cstddef>
#include <cstdint>
#include <typeinfo>

// The elements of an object list in an object archive: count references, read one by one. Each read reference is
// handed to add (null for a null reference) once its read has left the archive good; the first read that fails the
// archive ends the list, its element dropped. An object that is not a CRefObject fails the archive and is refused.
template <class Add>
void ReadObjectRefElements(CObjectArchive& archive, int32_t count, Add&& add)
{
    // The class test remembered per class: every object of one class reaches the archive through the same base, so
    // the way from a read object to its CRefObject part (or its absence) is the class's.
    const std::type_info* lastClass = nullptr;
    std::ptrdiff_t lastOffset = 0;
    bool lastIsRef = false;
    for (int32_t i = 0; i < count; ++i)
    {
        CSerializable* read = nullptr;
        archive.ReadElementRef(read);
        CRefObject* element = nullptr;
        if (read != nullptr)
        {
            const std::type_info& readClass = typeid(*read);
            if (lastClass == nullptr || readClass != *lastClass)
            {
                CRefObject* object = dynamic_cast<CRefObject*>(read);
                lastClass = &readClass;
                lastIsRef = object != nullptr;
                lastOffset = lastIsRef ? reinterpret_cast<char*>(object) - reinterpret_cast<char*>(read) : 0;
            }
            if (lastIsRef)
                element = reinterpret_cast<CRefObject*>(reinterpret_cast<char*>(read) + lastOffset);
            else
                archive.RefuseWrongClass(read);
        }
        if (!archive.IsGood())
            return;
        add(element);
    }
}

// The object archive a stream is, or null. Saved games are read through a plain object archive, which its class
// alone tells apart.
inline CObjectArchive* ObjectListArchive(CStream& stream)
{
    if (typeid(stream) == typeid(CObjectArchive))
        return static_cast<CObjectArchive*>(&stream);
    return dynamic_cast<CObjectArchive*>(&stream);
}
