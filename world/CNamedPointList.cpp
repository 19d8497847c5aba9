/*
 * Keeps points under names and moves them to and from a stream. Groups are searched by name from
 * the front, ignoring case, while the points inside a group lie in ascending key order, so a
 * binary search finds them. FindKey, Find, Set and Remove all rest on that order: Load restores it
 * after reading, and Set inserts at the position LowerBound gives.
 */
#include "world/CNamedPointList.h"

#include "world/snapshot/ListStreams.h"

#include <algorithm>

void CNamedPointRule::Construct(SNamedPoint* first, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        first[i] = SNamedPoint{-1, 0, 0, 0, 0};
}

void CNamedPointRule::Read(CStream& stream, SNamedPoint& point)
{
    stream.ReadInt(point.key).ReadInt(point.x).ReadInt(point.y).ReadInt(point.z).ReadInt(point.heading);
}

void CNamedPointRule::Write(CStream& stream, const SNamedPoint& point)
{
    stream.WriteInt(point.key).WriteInt(point.x).WriteInt(point.y).WriteInt(point.z).WriteInt(point.heading);
}

CNamedPointArray::CNamedPointArray() : CSortedArray(&KeyLess) {}

int CNamedPointArray::KeyLess(const SNamedPoint& a, const SNamedPoint& b)
{
    return a.key < b.key ? 1 : 0;
}

// Halves the range from lo up to, but without, hi until it is empty. With keys 2, 5, 9 and key 6,
// mid 1 moves lo to 2, mid 2 moves hi to 2, and 2 is returned; a key above 9 gives 3, the size.
int32_t CNamedPointArray::LowerBound(int32_t key) const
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

int32_t CNamedPointArray::FindKey(int32_t key) const
{
    const int32_t lo = LowerBound(key);
    // The key found by LowerBound is not below the wanted one, so this one comparison is enough to
    // prove equality.
    return lo < GetSize() && !(key < (*this)[lo].key) ? lo : -1;
}

namespace
{

constexpr int32_t MinGroupBytes = 12; // an empty name and an empty point array

} // namespace

int CNamedPointList::Load(CStream& stream)
{
    const int32_t count = liststream::ReadHeader(stream, *this, MinGroupBytes, "Named point list");
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t n = GetSize();
        SetSize(n + 1, -1, 1);
        SNamedPointGroup& group = (*this)[n];
        ReadStr(stream, group.name);
        if (!stream.IsGood())
        {
            // A group whose name could not be read is dropped again; one whose points broke off
            // stays with whatever the load left in it. The method returns 1 either way.
            SetSize(n, -1, 1);
            break;
        }
        CNamedPointArray& points = group.points;
        liststream::Load(stream, points, "Named point array");
        // Writers keep the points in key order; a damaged or hand-made file may not, and the search needs it.
        std::stable_sort(points.begin(), points.end(),
                         [](const SNamedPoint& a, const SNamedPoint& b) { return a.key < b.key; });
        if (!stream.IsGood())
            break;
    }
    return 1;
}

int CNamedPointList::Save(CStream& stream)
{
    stream.WriteInt(GetSize()).WriteInt(GetGrowBy());
    for (int32_t i = 0; i < GetSize() && stream.IsGood(); ++i)
    {
        SNamedPointGroup& group = (*this)[i];
        WriteStr(stream, group.name);
        liststream::Save(stream, group.points);
    }
    return 1;
}

SNamedPointGroup* CNamedPointList::FindGroup(const char* name)
{
    for (SNamedPointGroup& group : *this)
    {
        if (CStr::EqualNoCase(group.name.c_str(), name) != 0)
            return &group;
    }
    return nullptr;
}

const SNamedPointGroup* CNamedPointList::FindGroup(const char* name) const
{
    // The cast only lets both overloads share one search, which changes nothing.
    return const_cast<CNamedPointList*>(this)->FindGroup(name);
}

const SNamedPoint* CNamedPointList::Find(const char* name, int32_t key) const
{
    const SNamedPointGroup* group = FindGroup(name);
    if (group == nullptr)
        return nullptr;
    const int32_t index = group->points.FindKey(key);
    return index >= 0 ? group->points.ElementAt(index) : nullptr;
}

void CNamedPointList::Set(const char* name, int32_t key, int32_t x, int32_t y, int32_t z, int32_t heading)
{
    SNamedPointGroup* group = FindGroup(name);
    if (group == nullptr)
    {
        const int32_t n = GetSize();
        SetSize(n + 1, -1, 1);
        group = ElementAt(n);
        group->name = name;
    }
    CNamedPointArray& points = group->points;
    int32_t index = points.FindKey(key);
    if (index < 0)
    {
        // LowerBound's index keeps the array sorted. The new point's zeros are overwritten below,
        // just as an old point's values are.
        index = points.LowerBound(key);
        points.InsertAt(index, SNamedPoint{key, 0, 0, 0, 0});
    }
    SNamedPoint& point = points[index];
    point.x = x;
    point.y = y;
    point.z = z;
    point.heading = heading;
}

// An emptied group stays in the list, so a later Set with its name finds it at the same place.
void CNamedPointList::Remove(const char* name, int32_t key)
{
    SNamedPointGroup* group = FindGroup(name);
    if (group == nullptr)
        return;
    const int32_t index = group->points.FindKey(key);
    if (index >= 0)
        group->points.RemoveAt(index);
}
