#pragma once

#include "core/ArrayRules.h"
#include "core/CObjectArchive.h"
#include "players/TPlayerTable.h"

#include <cstdint>

// A list of counted object references (a side's buildings, units, builders ...). In a saved game each entry is an
// object reference of the archive; a stream that is no archive writes null references and reads none back.
template <class T>
struct CCountedRefRule : CReleaseRule<T>
{
    static constexpr int32_t StreamSize = 4;
    static void Read(CStream& stream, T*& object)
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
    static void Write(CStream& stream, T* const& object)
    {
        if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
            archive->WriteObjectRef(object);
        else
            stream.WriteUInt(0);
    }
};

template <class T>
using TPlayerObjectList = TPlayerTable<T*, CCountedRefRule<T>>;

// Releases the reference at index and moves the following entries down; a list that became empty is deleted and
// its holder cleared, so a side's lists exist only while they hold something.
template <class T>
void RemoveListElement(TPlayerObjectList<T>*& holder, int32_t index)
{
    if (holder == nullptr || index < 0 || index >= holder->GetSize())
        return;
    holder->RemoveAt(index);
    if (holder->GetSize() == 0)
    {
        delete holder;
        holder = nullptr;
    }
}

// Releases and removes the entries whose object is gone or no longer linked; the list goes when it becomes empty.
template <class T>
void PruneUnlinked(TPlayerObjectList<T>*& holder)
{
    for (int32_t i = 0; holder != nullptr && i < holder->GetSize();)
    {
        const T* object = (*holder)[i];
        if (object == nullptr || !object->IsLinked())
            RemoveListElement(holder, i);
        else
            ++i;
    }
}

// Hands each live object of the list to visit (a T*), in order; the entries whose object is gone or no longer linked
// are released and removed on the way (the list goes when it becomes empty). The visit must not change the list.
template <class T, class Visit>
void ForEachLinked(TPlayerObjectList<T>*& holder, Visit&& visit)
{
    for (int32_t i = 0; holder != nullptr && i < holder->GetSize();)
    {
        T* object = (*holder)[i];
        if (object == nullptr || !object->IsLinked())
        {
            RemoveListElement(holder, i);
            continue;
        }
        visit(object);
        ++i;
    }
}
