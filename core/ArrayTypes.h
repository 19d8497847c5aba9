#pragma once

#include "core/CByte3.h"
#include "core/CDynArray.h"
#include "core/CGuid.h"
#include "core/CInt4.h"
#include "core/CShort3.h"
#include "core/CSortedArray.h"

#include <cstdint>

class CRefObject;
class CRefCounted;

// The named array instances of the core library. Pointer arrays and 32-bit integer arrays are separate types:
// pointers are never stored, and never squeezed into a 32-bit word.

template <class T>
using CPtrArray = CDynArray<T*>;
using CPointerArray = CDynArray<void*>;
using CIntArray = CDynArray<int32_t, CInt32Rule<int32_t>>;
using CUIntArray = CDynArray<uint32_t, CInt32Rule<uint32_t>>;
using CByteArray = CDynArray<uint8_t>;
using CWordArray = CDynArray<uint16_t>;
using CShort3Array = CDynArray<CShort3>;
using CByte3Array = CDynArray<CByte3>;
// 16-byte records: file ids and other GUIDs.
using CRecord16Array = CDynArray<CGuid>;

// Rectangles of the RPG screens: new elements are zero with the second and third values -1.
struct CInt4ArrayRule : CPlainRule<CInt4>
{
    static void Construct(CInt4* first, int32_t n)
    {
        CPlainRule<CInt4>::Construct(first, n);
        for (int32_t i = 0; i < n; ++i)
        {
            first[i].top = -1;
            first[i].right = -1;
        }
    }
};
using CInt4Array = CDynArray<CInt4, CInt4ArrayRule>;

// 16 bytes and a 32-bit value; new elements are zero with the value -1.
struct CRecord20
{
    uint8_t bytes[16];
    int32_t value;

    friend bool operator==(const CRecord20&, const CRecord20&) = default;
};
struct CRecord20Rule : CPlainRule<CRecord20>
{
    // 16 raw bytes, then the value.
    static constexpr int32_t StreamSize = 20;
    static void Read(CStream& stream, CRecord20& record)
    {
        stream.read(record.bytes, 16);
        stream.ReadInt(record.value);
    }
    static void Write(CStream& stream, const CRecord20& record)
    {
        stream.write(record.bytes, 16);
        stream.WriteInt(record.value);
    }
    static void Construct(CRecord20* first, int32_t n)
    {
        CPlainRule<CRecord20>::Construct(first, n);
        for (int32_t i = 0; i < n; ++i)
        {
            first[i].value = -1;
        }
    }
};
using CArray20 = CDynArray<CRecord20, CRecord20Rule>;

// Arrays of plain records of a given size (8, 12, 16, 56 bytes ...) are CDynArray<Record> of the owner's type.
template <class T>
using CPlainArray = CDynArray<T>;
// Arrays of records with constructors and destructors (strings, inner arrays).
template <class T>
using CRecordArray = CDynArray<T, CConstructedRule<T>>;
// Arrays that own their objects (deleted when dropped, the last first).
template <class T>
using COwnedArray = CDynArray<T*, COwnedRule<T>>;
// Arrays of references, released when dropped; textures and waves name their own releaser.
template <class T, class Releaser = CReleaseByOwnRule>
using CReleaseArray = CDynArray<T*, CReleaseRule<T, Releaser>>;
using CRefArray = CReleaseArray<CRefObject>;
using CRefCountedArray = CReleaseArray<CRefCounted>;
