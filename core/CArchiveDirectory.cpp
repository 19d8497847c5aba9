/*
 * Decodes the table at the end of an archive into a list of entries, from a disk file or from
 * memory. ReadFile and ReadMemory both take the table's length from the last four bytes, have
 * CheckLength test it, open a stream over just those bytes and pass it to ReadFrom. ReadFrom reads
 * the fields in the order in which CArchiveWriter::Build writes them. A false result comes with a
 * reason in problem.
 */
#include "core/CArchiveDirectory.h"

#include "core/CEntryHeader.h"
#include "core/CStream.h"
#include "core/TraceLog.h"

#include <cstring>

namespace
{

// The smallest directory: time, count and the final length word.
constexpr int64_t kMinDirectoryLength = 8 + 2 + 4;

} // namespace

bool CArchiveDirectory::ReadFrom(CStream& stream, int64_t dataStart, int64_t dataEnd)
{
    entries.clear();
    dropped = 0;
    uint32_t low = 0;
    uint32_t high = 0;
    uint16_t count = 0;
    stream.ReadUInt(low);
    stream.ReadUInt(high);
    stream.ReadUShort(count);
    // The cast comes before the shift because a 32-bit value cannot be shifted by 32. With high 1
    // and low 2 the time is 0x100000002.
    time = static_cast<uint64_t>(high) << 32 | low;
    if (!stream.IsGood())
    {
        problem = "the directory is too short";
        return false;
    }
    // The count is not trusted for the reservation: entries grow as they are read.
    entries.reserve(count < 1024 ? count : 1024);
    for (uint32_t i = 0; i < count; ++i)
    {
        Entry entry;
        entry.name = ReadShortText(stream);
        uint8_t flags = 0;
        stream.ReadByte(flags);
        entry.flags = flags;
        stream.ReadUInt(entry.offset);
        stream.ReadUInt(entry.size);
        stream.ReadUInt(entry.unused);
        // The optional fields have no marks of their own: the flags alone tell which are present,
        // and their order is fixed. Skipping one that is present would shift every later read.
        if ((flags & CEntryHeader::FlagName) != 0)
            entry.displayName = ReadShortText(stream);
        if ((flags & CEntryHeader::FlagTypeWord) != 0)
            stream.ReadUInt(entry.typeWord);
        if ((flags & CEntryHeader::FlagGuid) != 0)
        {
            stream.read(entry.guid, 16);
            entry.hasGuid = true;
        }
        if ((flags & CEntryHeader::FlagAlias) != 0)
            entry.alias = ReadShortText(stream);
        // One check after the last field covers all reads of this entry, before any of its values
        // is used.
        if (!stream.IsGood())
        {
            problem = "the directory ends early";
            entries.clear();
            return false;
        }
        // An empty entry has no data to lie anywhere, so any offset will do. An entry whose data lie outside the
        // body is dropped alone: the archive's other files stay usable.
        const bool isAlias = (flags & CEntryHeader::FlagAlias) != 0;
        // The sum is made in 64 bits, since offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in
        // 32 bits. With dataEnd 900, an entry at 880 with size 20 is kept and one with size 21 is
        // dropped.
        if (!isAlias && entry.size != 0 &&
            (static_cast<int64_t>(entry.offset) < dataStart ||
             static_cast<int64_t>(entry.offset) + static_cast<int64_t>(entry.size) > dataEnd))
        {
            TraceLog("File system: archive %s: entry %s is dropped: its data lie outside the archive's body\n",
                     m_source.c_str(), entry.name.c_str());
            ++dropped;
            continue;
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

bool CArchiveDirectory::ReadFile(const char* physicalPath, bool compressed, int32_t bodyOffset)
{
    entries.clear();
    time = 0;
    problem = nullptr;
    m_source = physicalPath != nullptr ? physicalPath : "";
    CFileStream file;
    if (!file.Open(physicalPath, CStream::ModeRead | CStream::ModeSeekable))
    {
        problem = "the archive cannot be opened";
        return false;
    }
    const int64_t length = file.GetFileSize();
    // An empty file counts as an archive without entries, not as an error.
    if (length == 0)
        return true;
    if (length < kMinDirectoryLength)
    {
        problem = "the archive is too short for a directory";
        return false;
    }
    uint32_t directoryLength = 0;
    file.Seek(static_cast<int32_t>(length - 4), 0);
    file.ReadUInt(directoryLength);
    // The state is taken before Close, while it still describes the read.
    const bool lengthRead = file.IsGood();
    file.Close();
    if (!lengthRead)
    {
        problem = "the directory length cannot be read";
        return false;
    }
    if (!CheckLength(length, directoryLength, bodyOffset))
        return false;
    // For a file of 1000 bytes and a directory length of 100 the directory starts at 900. That is
    // also the end of the data area given to ReadFrom.
    const int64_t start = length - directoryLength;
    const uint32_t flags = compressed ? CStream::ReadCompressed : CStream::ModeRead;
    CFileStream directory;
    if (!directory.Open(physicalPath, flags, static_cast<int32_t>(start), static_cast<int32_t>(directoryLength)))
    {
        problem = "the directory cannot be opened";
        return false;
    }
    const bool ok = ReadFrom(directory, bodyOffset, start);
    directory.Close();
    return ok;
}

bool CArchiveDirectory::CheckLength(int64_t fileLength, uint32_t directoryLength, int32_t bodyOffset)
{
    // The lower bound guarantees room for the time, the count and the length word; the upper bound
    // keeps the directory from reaching back into the header before bodyOffset.
    if (directoryLength < kMinDirectoryLength || directoryLength > fileLength - bodyOffset)
    {
        problem = "the directory length lies beyond the file";
        return false;
    }
    return true;
}

bool CArchiveDirectory::ReadMemory(const uint8_t* data, int32_t size, bool compressed, int32_t bodyOffset)
{
    entries.clear();
    time = 0;
    problem = nullptr;
    m_source = "(in memory)";
    if (size == 0)
        return true;
    if (data == nullptr || size < kMinDirectoryLength)
    {
        problem = "the archive is too short for a directory";
        return false;
    }
    // The length is stored low byte first and put together bytewise, so neither alignment nor the
    // host's byte order matters: 64 00 00 00 gives 100.
    const uint32_t directoryLength =
        static_cast<uint32_t>(data[size - 4]) | static_cast<uint32_t>(data[size - 3]) << 8 |
        static_cast<uint32_t>(data[size - 2]) << 16 | static_cast<uint32_t>(data[size - 1]) << 24;
    if (!CheckLength(size, directoryLength, bodyOffset))
        return false;
    const int32_t start = size - static_cast<int32_t>(directoryLength);
    int32_t length = static_cast<int32_t>(directoryLength);
    // The stream takes the address of a writable block pointer, so it works on a copy and the
    // caller's const data stay untouched.
    uint8_t* block = new uint8_t[directoryLength];
    std::memcpy(block, data + start, directoryLength);
    bool ok = false;
    {
        CMemoryStream stream(&block, &length, compressed ? CStream::ReadCompressed : CStream::ModeRead);
        ok = stream.IsOpen() && ReadFrom(stream, bodyOffset, start);
        stream.Close();
    }
    delete[] block;
    // ReadFrom names its own failures, so this text is for a stream that did not open.
    if (!ok && problem == nullptr)
        problem = "the directory cannot be read";
    return ok;
}
