#pragma once

#include "core/ArrayRules.h"
#include "core/CDynArray.h"
#include "core/CSortedArray.h"
#include "core/CStr.h"

#include <cstdint>

// One named point: its key within its name, a position relative to the world's top-left corner and a heading.
struct SPointRecord
{
    int32_t key;
    int32_t x;
    int32_t y;
    int32_t z;
    int32_t heading;
};

// Fresh points have key -1 and zeros; each travels as five int32.
struct CPointRecordRule : CPlainRule<SPointRecord>
{
    static constexpr int32_t StreamSize = 20;
    static void Construct(SPointRecord* first, int32_t n);
    static void Read(CStream& stream, SPointRecord& point);
    static void Write(CStream& stream, const SPointRecord& point);
};

// The points of one name, kept sorted by key as signed numbers.
class CPointRecordArray : public CSortedArray<SPointRecord, CPointRecordRule>
{
public:
    CPointRecordArray();

    static int KeyLess(const SPointRecord& a, const SPointRecord& b);
    // The index of the first point whose key is not below key (the count when there is none).
    int32_t LowerBound(int32_t key) const;
    // The index of the point with this key, or -1.
    int32_t FindKey(int32_t key) const;
};

// A name and its points. Copies share the name's text and copy the points.
struct CNamedPointList
{
    CStr name;
    CPointRecordArray points;
};

// The world's named points: names in the order they were made. Stream form: int32 count of names, int32 growth
// step, then per name its text (int32 length, characters) and its points (int32 count, int32 growth step, per point
// key, x, y, z, heading as int32).
class CNamedPointListArray : public CDynArray<CNamedPointList, CConstructedRule<CNamedPointList>>
{
public:
    // Loading replaces the whole list. Points are taken in the stream's order (writers keep them in key order, which
    // the search needs). A count that does not fit the data leaves that array empty and the stream in state 2; the
    // names after it are still appended, empty.
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;

    // The first group whose name equals name ignoring case, or null.
    CNamedPointList* FindGroup(const char* name);
    const CNamedPointList* FindGroup(const char* name) const;
    // The point, or null.
    const SPointRecord* Find(const char* name, int32_t key) const;
    // Creates or overwrites a point (a new name is appended, a new key inserted in order).
    void Set(const char* name, int32_t key, int32_t x, int32_t y, int32_t z, int32_t heading);
    // Removes the point when it is there; its name stays, even when it has no points left.
    void Remove(const char* name, int32_t key);
};
