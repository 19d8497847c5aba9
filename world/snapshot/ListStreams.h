#pragma once

#include "core/CDynArray.h"
#include "core/CStream.h"
#include "core/TraceLog.h"

#include <cstdint>

// The stream form shared by the world's lists: int32 count, int32 growth step, then the elements by the list's
// element rule.
namespace liststream
{

// Reads the count and growth step into an emptied list. A growth step of -1 keeps the list's own. Answers the count
// to read, or 0 when there is nothing to read: a failed stream, a count of 0, or a count that is negative or larger
// than the bytes left could hold at minBytes an element (then the stream goes to state 2 with a trace line).
template <class T, class Rule>
int32_t ReadHeader(CStream& stream, CDynArray<T, Rule>& list, int32_t minBytes, const char* what)
{
    int32_t count = 0;
    int32_t step = 0;
    stream.ReadInt(count).ReadInt(step);
    list.SetSize(0, -1, 1);
    if (!stream.IsGood())
        return 0;
    if (step != -1)
        list.SetSize(0, step, 1);
    if (count < 0 || static_cast<int64_t>(count) * minBytes > stream.GetReadableBound())
    {
        TraceLog("%s refused: count %d does not fit the data\n", what, count);
        stream.SetState(CStream::StateNotAllowed);
        return 0;
    }
    return count;
}

// Appends count elements, each read by read(stream, element) into a new element, one at a time. A read that fails
// drops the element it was reading and keeps the ones before it; the stream's state tells the caller.
template <class T, class Rule, class Read>
void ReadElementsBy(CStream& stream, CDynArray<T, Rule>& list, int32_t count, Read&& read)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t n = list.GetSize();
        list.SetSize(n + 1, -1, 1);
        read(stream, list[n]);
        if (!stream.IsGood())
        {
            list.SetSize(n, -1, 1);
            return;
        }
    }
}

// ReadElementsBy with the list's own element rule.
template <class T, class Rule>
void ReadElements(CStream& stream, CDynArray<T, Rule>& list, int32_t count)
{
    ReadElementsBy(stream, list, count, [](CStream& from, T& element) { Rule::Read(from, element); });
}

template <class T, class Rule>
int Load(CStream& stream, CDynArray<T, Rule>& list, const char* what)
{
    ReadElements(stream, list, ReadHeader(stream, list, Rule::StreamSize, what));
    return 1;
}

template <class T, class Rule>
int Save(CStream& stream, const CDynArray<T, Rule>& list)
{
    stream.WriteInt(list.GetSize()).WriteInt(list.GetGrowBy());
    for (int32_t i = 0; i < list.GetSize() && stream.IsGood(); ++i)
        Rule::Write(stream, list[i]);
    return 1;
}

} // namespace liststream
