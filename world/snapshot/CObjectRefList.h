#pragma once

#include "core/ArrayRules.h"
#include "core/CDynArray.h"
#include "core/CRefObject.h"

#include <cstdint>

// Each slot holds one reference: new slots are null, dropped ones are released (the last release unlinks a linked
// object, then deletes it). In an object archive each element travels as an object reference.
struct CObjectRefListRule : CReleaseRule<CRefObject>
{
    static constexpr int32_t StreamSize = 4;
    static void Read(CStream& stream, CRefObject*& object);
    static void Write(CStream& stream, CRefObject* const& object);
};

// A list of counted object references: the object grid's buckets, the world's area effects and the snapshots'
// copies of buckets. Stream form (object archives only): int32 count, int32 growth step, the references. A loaded
// object carries the count it was saved with, which already holds the list's reference.
class CObjectRefList : public CDynArray<CRefObject*, CObjectRefListRule>
{
public:
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
};

// Makes dst equal to src. A missing or empty src empties dst (kept when there is one), releasing its elements;
// otherwise dst is made when missing and each element takes a reference to src's element at its index.
void CopyObjectRefList(CObjectRefList*& dst, const CObjectRefList* src);
// Reads a presence byte; when it is not 0 a new list is read from the stream into the slot (a list already there is
// deleted first).
void LoadOptionalObjectRefList(CObjectRefList*& dst, CStream& stream);
