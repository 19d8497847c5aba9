#pragma once

#include "core/ArrayTypes.h"
#include "core/CObjectArchive.h"
#include "core/CSerializable.h"
#include "core/CStream.h"
#include "core/TraceLog.h"

#include <cstdint>

// The pieces of the computer player's saved form. Saves travel between the peers of a network game, so every count
// read here is bounded: a list longer than MaxListCount entries or than the bytes left can hold is refused (the
// stream's state becomes 2 and the list stays empty); readers after it find the stream failed and read nothing.
namespace aistream
{

inline constexpr int32_t MaxListCount = 65535;

// Reads a list's count and growth step. False, with count 0, when the stream failed already or the list is refused
// (a count below 0 or above the bound, a growth step below -1 or above what arrays keep); what names the list in the
// trace line.
bool ReadListHeader(CStream& stream, int32_t minElementBytes, int32_t& count, int32_t& growBy, const char* what);
// Empties the array and takes the growth step read (-1 keeps the array's own).
template <class Array>
void ResetForLoad(Array& array, int32_t growBy)
{
    array.SetSize(0, growBy, 1);
}

// Lists of plain values: int32 count, int32 growth step, the elements.
void WriteShort3List(CStream& stream, const CShort3Array& list);
void ReadShort3List(CStream& stream, CShort3Array& list, const char* what);
void WriteIntList(CStream& stream, const CIntArray& list);
void ReadIntList(CStream& stream, CIntArray& list, const char* what);
void WriteRectList(CStream& stream, const CDynArray<CInt4>& list);
void ReadRectList(CStream& stream, CDynArray<CInt4>& list, const char* what);

// An object-type id by its record's name (-1 for an empty name or one the database lacks).
void WriteType(CStream& stream, int32_t typeId);
int32_t ReadType(CStream& stream);
inline void WriteType(CStream& stream, uint32_t typeId)
{
    WriteType(stream, static_cast<int32_t>(typeId));
}
// A type list: int32 count, then the names (no growth step).
void WriteTypeList(CStream& stream, const CIntArray& types);
void ReadTypeList(CStream& stream, CIntArray& types, const char* what);

// An object reference: through an object archive its saved identity (and, the first time, the object); on any other
// stream a null reference.
inline void WriteRef(CStream& stream, CSerializable* object)
{
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->WriteObjectRef(object);
    else
        stream.WriteUInt(0);
}

// Whether an object read for a holder is of the class it needs: a T whose class id includes base (0: any T).
template <class T, uint32_t Base>
T* OfClass(CSerializable* read)
{
    T* object = dynamic_cast<T*>(read);
    if (object == nullptr || (Base != 0 && (read->GetClassId() & Base) != Base))
        return nullptr;
    return object;
}

// Reads a counted reference the caller keeps (it takes over the reference the read counted). An object of another
// class reads as null with a trace line and stays with the archive's table, so that later references to it read
// alike; the archive gives the reference back when it closes (it never fails the load). Null on a stream that is no
// archive.
template <class T, uint32_t Base>
T* ReadCountedRef(CStream& stream)
{
    auto* archive = dynamic_cast<CObjectArchive*>(&stream);
    if (archive == nullptr)
    {
        uint32_t identity = 0;
        stream.ReadUInt(identity);
        return nullptr;
    }
    CSerializable* read = nullptr;
    archive->ReadCountedObjectRef(read);
    if (read == nullptr)
        return nullptr;
    if (T* object = OfClass<T, Base>(read))
        return object;
    TraceLog("Computer player: a reference to an object of class 0x%x reads as none\n", read->GetClassId());
    archive->GiveBackCountedRead(read);
    return nullptr;
}

} // namespace aistream
