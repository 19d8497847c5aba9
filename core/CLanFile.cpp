/*
 * Reads and writes the entries of a language file. Read checks the header, then the count against
 * the bytes present, and only then makes room and takes the entries one by one under a running
 * size limit. It empties the caller's array at the start and again on a failure midway, so the
 * caller gets all entries or none.
 */
#include "core/CLanFile.h"

#include "core/CStream.h"

namespace
{

// The smallest entry: two empty strings, each a 4-byte length.
constexpr int32_t kSmallestEntry = 8;

} // namespace

CLanFile::Result CLanFile::Read(CStream& stream, CRecordArray<CLanEntry>& entries)
{
    entries.RemoveAll();
    uint32_t magic = 0;
    uint32_t version = 0;
    stream.ReadUInt(magic);
    if (stream.GetState() != CStream::StateOk)
        return Damaged;
    if (magic != Magic)
        return WrongHeader;
    stream.ReadUInt(version);
    if (stream.GetState() != CStream::StateOk)
        return Damaged;
    if (version != Version)
        return WrongHeader;
    uint32_t count = 0;
    stream.ReadUInt(count);
    // The range test comes first because a count above INT32_MAX would turn negative in the cast.
    if (stream.GetState() != CStream::StateOk || count > static_cast<uint32_t>(INT32_MAX) ||
        !stream.CheckCount(static_cast<int32_t>(count), kSmallestEntry))
        return Damaged;
    if (count > static_cast<uint32_t>(MaxEntries))
        return TooLarge;
    // The count is checked against the bytes present, so room for every entry is made at once.
    entries.Reserve(static_cast<int32_t>(count));
    int64_t content = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        CLanEntry entry;
        ReadStr(stream, entry.key);
        ReadWStr(stream, entry.text);
        if (stream.GetState() != CStream::StateOk)
        {
            entries.RemoveAll();
            return Damaged;
        }
        // Text characters count two bytes each: a key of 3 and a text of 5 give 8 + 3 + 10 = 21.
        content += kSmallestEntry + entry.key.GetLength() + 2 * static_cast<int64_t>(entry.text.GetLength());
        if (content > MaxContentBytes)
        {
            entries.RemoveAll();
            return TooLarge;
        }
        entries.Add(entry);
    }
    return Accepted;
}

bool CLanFile::Write(CStream& stream, const CRecordArray<CLanEntry>& entries)
{
    stream.WriteUInt(Magic);
    stream.WriteUInt(Version);
    stream.WriteUInt(static_cast<uint32_t>(entries.GetSize()));
    for (const CLanEntry& entry : entries)
    {
        WriteStr(stream, entry.key);
        WriteWStr(stream, entry.text);
    }
    return stream.GetState() == CStream::StateOk;
}
