/*
 * Writes and reads the lists and type ids of a computer player's saved form. A writer puts down
 * the count, the growth step where the form has one, and then the elements. The matching reader
 * checks the header against fixed limits and the stream's readable bound before it adds an
 * element, and it empties the target list even when it refuses the header. Failure is carried by
 * the stream's state alone, so callers test the stream and not the list.
 */
#include "ai/AIStreams.h"

#include "objects/TypeIdStreams.h"

namespace aistream
{

namespace
{

// Reads count elements with read after the header was accepted; an element the stream cannot give ends the list
// without it.
template <class Array, class Read>
void ReadElements(CStream& stream, Array& list, int32_t count, Read read)
{
    // The entries read before a failure stay in the list: with a count of 5 and a fourth element
    // that fails, three remain. A short list is told from a whole one by the stream's state.
    for (int32_t i = 0; i < count; ++i)
    {
        typename Array::ElementType element{};
        read(element);
        if (!stream.IsGood())
            return;
        list.Add(element);
    }
}

template <class Array, class Read>
void ReadList(CStream& stream, Array& list, int32_t minElementBytes, const char* what, Read read)
{
    int32_t count = 0;
    int32_t growBy = -1;
    const bool accepted = ReadListHeader(stream, minElementBytes, count, growBy, what);
    // This runs for a refused header too, so old entries never survive a failed load; the -1 then
    // leaves the growth step alone.
    ResetForLoad(list, accepted ? growBy : -1);
    if (accepted)
        ReadElements(stream, list, count, read);
}

} // namespace

bool ReadListHeader(CStream& stream, int32_t minElementBytes, int32_t& count, int32_t& growBy, const char* what)
{
    count = 0;
    growBy = -1;
    int32_t storedCount = 0;
    int32_t storedStep = 0;
    stream.ReadInt(storedCount).ReadInt(storedStep);
    if (!stream.IsGood())
        return false;
    // The limit is tested before the product, which stays small that way. With 16-byte elements
    // and 100 readable bytes, 6 entries need 96 and pass, while 7 need 112 and are refused before
    // an element is added.
    const bool countFits = storedCount >= 0 && storedCount <= MaxListCount &&
                           static_cast<int64_t>(storedCount) * minElementBytes <= stream.GetReadableBound();
    const bool stepFits = storedStep >= -1 && storedStep <= CDynArray<int32_t>::MaxStoredStep;
    if (!countFits || !stepFits)
    {
        TraceLog("Computer player refused: %s list of %d entries, growth step %d\n", what, storedCount, storedStep);
        stream.SetState(CStream::StateNotAllowed);
        return false;
    }
    // The outputs are set only after both tests, so each false return leaves the caller 0 and -1.
    count = storedCount;
    growBy = storedStep;
    return true;
}

void WriteShort3List(CStream& stream, const CShort3Array& list)
{
    stream.WriteInt(list.GetSize()).WriteInt(list.GetGrowBy());
    for (const CShort3& value : list)
        value.Save(stream);
}

void ReadShort3List(CStream& stream, CShort3Array& list, const char* what)
{
    // The 6 is a lower bound for the bytes of one entry. Were it more than Load takes, a good list
    // at the end of a stream would be refused.
    ReadList(stream, list, 6, what, [&stream](CShort3& value) { value.Load(stream); });
}

void WriteIntList(CStream& stream, const CIntArray& list)
{
    stream.WriteInt(list.GetSize()).WriteInt(list.GetGrowBy());
    for (int32_t value : list)
        stream.WriteInt(value);
}

void ReadIntList(CStream& stream, CIntArray& list, const char* what)
{
    ReadList(stream, list, 4, what, [&stream](int32_t& value) { stream.ReadInt(value); });
}

void WriteRectList(CStream& stream, const CDynArray<CInt4>& list)
{
    stream.WriteInt(list.GetSize()).WriteInt(list.GetGrowBy());
    for (const CInt4& value : list)
        value.Save(stream);
}

void ReadRectList(CStream& stream, CDynArray<CInt4>& list, const char* what)
{
    ReadList(stream, list, 16, what, [&stream](CInt4& value) { value.Load(stream); });
}

void WriteType(CStream& stream, int32_t typeId)
{
    WriteTypeIdAsName(stream, typeId);
}

int32_t ReadType(CStream& stream)
{
    // Starting at -1 makes a read that sets nothing answer no type instead of type 0.
    int32_t typeId = -1;
    ReadTypeIdByName(stream, typeId);
    return typeId;
}

void WriteTypeList(CStream& stream, const CIntArray& types)
{
    stream.WriteInt(types.GetSize());
    for (int32_t type : types)
        WriteType(stream, type);
}

void ReadTypeList(CStream& stream, CIntArray& types, const char* what)
{
    types.SetSize(0, -1, 1);
    int32_t count = 0;
    stream.ReadInt(count);
    if (!stream.IsGood())
        return;
    // Every name takes at least its length word.
    if (count < 0 || count > MaxListCount || static_cast<int64_t>(count) * 4 > stream.GetReadableBound())
    {
        TraceLog("Computer player refused: %s type list of %d entries\n", what, count);
        stream.SetState(CStream::StateNotAllowed);
        return;
    }
    // A name that reads as -1 is still added while the stream is good, so the later entries keep
    // their positions.
    ReadElements(stream, types, count, [&stream](int32_t& type) { type = ReadType(stream); });
}

} // namespace aistream
