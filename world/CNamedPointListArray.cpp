/*
 * Reads, writes, searches and edits groups of points, each group under a name. A lookup takes two
 * steps: a linear search for the first name that matches without regard to case, then a binary
 * search by key among that group's points. The binary search needs ascending keys; Set inserts at
 * LowerBound to keep them so, while Load takes the points as the stream gives them, so their order
 * is up to whoever wrote the data.
 */
#include "world/CNamedPointListArray.h"

#include "world/snapshot/ListStreams.h"

void CPointRecordRule::Construct(SPointRecord* first, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        first[i] = SPointRecord{-1, 0, 0, 0, 0};
}

void CPointRecordRule::Read(CStream& stream, SPointRecord& point)
{
    stream.ReadInt(point.key).ReadInt(point.x).ReadInt(point.y).ReadInt(point.z).ReadInt(point.heading);
}

void CPointRecordRule::Write(CStream& stream, const SPointRecord& point)
{
    stream.WriteInt(point.key).WriteInt(point.x).WriteInt(point.y).WriteInt(point.z).WriteInt(point.heading);
}

// Hands the base class the same signed order that LowerBound searches by; the two must change
// together.
CPointRecordArray::CPointRecordArray() : CSortedArray(&KeyLess) {}

int CPointRecordArray::KeyLess(const SPointRecord& a, const SPointRecord& b)
{
    return a.key < b.key ? 1 : 0;
}

int32_t CPointRecordArray::LowerBound(int32_t key) const
{
    int32_t lo = 0;
    int32_t hi = GetSize();
    while (lo < hi)
    {
        const int32_t mid = (lo + hi) / 2;
        if ((*this)[mid].key < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// With keys -1, 3, 7 a search for 4 lands on index 2, where 4 < 7 shows that it is absent. A
// search for 8 lands on the size, which the first test catches before the array is read.
int32_t CPointRecordArray::FindKey(int32_t key) const
{
    const int32_t lo = LowerBound(key);
    return lo < GetSize() && !(key < (*this)[lo].key) ? lo : -1;
}

namespace
{

// Name length, point count and growth step take 4 bytes each, so 24 bytes left in a stream can
// hold two groups at most.
constexpr int32_t MinGroupBytes = 12; // an empty name and an empty point array

} // namespace

int CNamedPointListArray::Load(CStream& stream)
{
    const int32_t count = liststream::ReadHeader(stream, *this, MinGroupBytes, "Named point list");
    // Every name of the count is kept with what could be read of it: after a damaged point array the stream gives
    // nothing more, and the names after it stay empty. Points keep the stream's order, so a list saves as it was
    // read.
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t n = GetSize();
        SetSize(n + 1, -1, 1);
        CNamedPointList& group = (*this)[n];
        ReadStr(stream, group.name);
        liststream::Load(stream, group.points, "Named point array");
    }
    return 1;
}

int CNamedPointListArray::Save(CStream& stream)
{
    // The count goes out ahead of the groups. A failing stream ends the loop, and since 1 is
    // returned regardless, only the stream's state tells of it.
    stream.WriteInt(GetSize()).WriteInt(GetGrowBy());
    for (int32_t i = 0; i < GetSize() && stream.IsGood(); ++i)
    {
        CNamedPointList& group = (*this)[i];
        WriteStr(stream, group.name);
        liststream::Save(stream, group.points);
    }
    return 1;
}

CNamedPointList* CNamedPointListArray::FindGroup(const char* name)
{
    for (CNamedPointList& group : *this)
    {
        if (CStr::EqualNoCase(group.name.c_str(), name) != 0)
            return &group;
    }
    return nullptr;
}

const CNamedPointList* CNamedPointListArray::FindGroup(const char* name) const
{
    return const_cast<CNamedPointListArray*>(this)->FindGroup(name);
}

const SPointRecord* CNamedPointListArray::Find(const char* name, int32_t key) const
{
    const CNamedPointList* group = FindGroup(name);
    if (group == nullptr)
        return nullptr;
    const int32_t index = group->points.FindKey(key);
    return index >= 0 ? group->points.ElementAt(index) : nullptr;
}

void CNamedPointListArray::Set(const char* name, int32_t key, int32_t x, int32_t y, int32_t z, int32_t heading)
{
    CNamedPointList* group = FindGroup(name);
    if (group == nullptr)
    {
        const int32_t n = GetSize();
        SetSize(n + 1, -1, 1);
        group = ElementAt(n);
        group->name = name;
    }
    CPointRecordArray& points = group->points;
    int32_t index = points.FindKey(key);
    if (index < 0)
    {
        index = points.LowerBound(key);
        points.InsertAt(index, SPointRecord{key, 0, 0, 0, 0});
    }
    // An existing key is overwritten in place, so Set adds no second point for it.
    SPointRecord& point = points[index];
    point.x = x;
    point.y = y;
    point.z = z;
    point.heading = heading;
}

// An unknown name or key leaves everything as it is.
void CNamedPointListArray::Remove(const char* name, int32_t key)
{
    CNamedPointList* group = FindGroup(name);
    if (group == nullptr)
        return;
    const int32_t index = group->points.FindKey(key);
    if (index >= 0)
        group->points.RemoveAt(index);
}
