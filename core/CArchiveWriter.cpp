/*
 * Lays out an archive in memory and then puts it on disk in one step. Build checks the limits,
 * writes the header, appends each entry's data while noting where it landed, then writes the
 * directory from those notes and ends with the directory's length. Header and directory pass
 * through WriteToMemory, which hides the memory stream and its optional compression. Write calls
 * Build first and touches the disk only when that succeeds. The field order must match
 * CArchiveDirectory::ReadFrom.
 */
#include "core/CArchiveWriter.h"

#include "core/CEntryHeader.h"
#include "core/CStream.h"
#include "platform/FileReplace.h"
#include "platform/PathMapping.h"

#include <cstring>
#include <string_view>

namespace
{

// Runs a writer against a growing memory stream and answers the bytes it produced.
template <class Fill>
std::vector<uint8_t> WriteToMemory(uint32_t flags, Fill fill, bool& good)
{
    uint8_t* block = nullptr;
    int32_t size = 0;
    CMemoryStream stream(&block, &size, flags, -1, 4096);
    fill(stream);
    good = stream.IsGood();
    // Closing finishes a compressed stream in one piece (no flush marker before its end); afterwards the written
    // length is the size the stream left.
    good = stream.Close() != 0 && good;
    std::vector<uint8_t> bytes;
    if (block != nullptr)
        bytes.assign(block, block + size);
    // The block belongs to this function once the stream is closed; deleting null is harmless when
    // nothing was written.
    delete[] block;
    return bytes;
}

// One length byte, then the characters without a terminator. The cast would turn 256 into 0, so
// Build refuses longer texts before anything is written.
void WriteShortText(CStream& stream, const CStr& text)
{
    stream.WriteByte(static_cast<uint8_t>(text.GetLength()));
    stream.write(text.c_str(), text.GetLength());
}

// Answers false in every case so that callers can return its result directly; a null problem just
// drops the text.
bool Fail(CStr* problem, const char* text)
{
    if (problem != nullptr)
        *problem = text;
    return false;
}

} // namespace

// Build calls this once per compressed entry, so each one is a zlib stream of its own and can be
// unpacked without the others.
std::vector<uint8_t> CompressBytes(const std::vector<uint8_t>& data)
{
    bool good = false;
    return WriteToMemory(
        CStream::WriteCompressed,
        [&](CStream& stream) { stream.write(data.data(), static_cast<int32_t>(data.size())); }, good);
}

bool CArchiveWriter::Build(std::vector<uint8_t>& bytes, CStr* problem) const
{
    // After a failure bytes may hold a part of the archive; only a true result makes it usable.
    bytes.clear();
    // The directory stores the count in 16 bits, where 65536 would become 0.
    if (entries.size() > 65535)
        return Fail(problem, "more than 65535 entries");
    if (displayName.GetLength() > 255)
        return Fail(problem, "the archive name is longer than 255 bytes");
    for (const Entry& entry : entries)
    {
        if (entry.name.IsEmpty() || entry.name.GetLength() > 255 || entry.displayName.GetLength() > 255 ||
            entry.alias.GetLength() > 255)
            return Fail(problem, "an entry name, display name or alias is empty or longer than 255 bytes");
    }

    bool good = true;
    const uint32_t headerFlags = compressDirectory ? CStream::WriteCompressed : CStream::ModeWrite;
    bytes = WriteToMemory(
        headerFlags,
        [&](CStream& stream)
        { WriteEntryHeader(stream, hasGuid ? guid : nullptr, displayName.c_str(), CEntryHeader::kArchiveTypeWord, 0); },
        good);
    if (!good)
        return Fail(problem, "the archive header cannot be written");

    struct Placed
    {
        uint32_t offset;
        uint32_t size;
    };
    // Runs parallel to entries: placed[i] belongs to entries[i], which the directory loop below
    // relies on.
    std::vector<Placed> placed;
    placed.reserve(entries.size());
    for (const Entry& entry : entries)
    {
        if (!entry.alias.IsEmpty())
        {
            // An alias stores no data, but it still needs a place here to keep the indexes in
            // step.
            placed.push_back({0, 0});
            continue;
        }
        const std::vector<uint8_t> stored = entry.compress ? CompressBytes(entry.data) : entry.data;
        // Tested before the data are appended; the limit also keeps offset and size within their
        // 32-bit fields.
        if (bytes.size() + stored.size() > 0x7FFF0000u)
            return Fail(problem, "the archive would be larger than 2 GiB");
        // The offset counts from the start of the archive, header included, because bytes already
        // holds the header.
        placed.push_back({static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(stored.size())});
        bytes.insert(bytes.end(), stored.begin(), stored.end());
    }

    const uint32_t directoryFlags = compressDirectory ? CStream::WriteCompressed : CStream::ModeWrite;
    std::vector<uint8_t> directory = WriteToMemory(
        directoryFlags,
        [&](CStream& stream)
        {
            stream.WriteUInt(static_cast<uint32_t>(time));
            stream.WriteUInt(static_cast<uint32_t>(time >> 32));
            stream.WriteUShort(static_cast<uint16_t>(entries.size()));
            for (size_t i = 0; i < entries.size(); ++i)
            {
                const Entry& entry = entries[i];
                uint32_t flags = 0;
                // The three flags that describe stored data are left out for an alias, which has
                // none. Display name, type word and GUID are kept for both kinds.
                if (entry.alias.IsEmpty())
                {
                    flags |= entry.compress ? CEntryHeader::FlagCompressed : 0;
                    flags |= entry.copyCompressed ? CEntryHeader::FlagCopyCompressed : 0;
                    flags |= entry.text ? CEntryHeader::FlagText : 0;
                }
                else
                {
                    flags |= CEntryHeader::FlagAlias;
                }
                flags |= entry.displayName.IsEmpty() ? 0 : CEntryHeader::FlagName;
                flags |= entry.typeWord != 0 ? CEntryHeader::FlagTypeWord : 0;
                flags |= entry.hasGuid ? CEntryHeader::FlagGuid : 0;
                WriteShortText(stream, entry.name);
                stream.WriteByte(static_cast<uint8_t>(flags));
                stream.WriteUInt(placed[i].offset);
                stream.WriteUInt(placed[i].size);
                // The field the game does not read holds the content's own length.
                stream.WriteUInt(static_cast<uint32_t>(entry.data.size()));
                // These conditions must stay the same as those that set the flags above, because
                // the reader decides by the flags alone which fields to expect.
                if (!entry.displayName.IsEmpty())
                    WriteShortText(stream, entry.displayName);
                if (entry.typeWord != 0)
                    stream.WriteUInt(entry.typeWord);
                if (entry.hasGuid)
                    stream.write(entry.guid, 16);
                if (!entry.alias.IsEmpty())
                    WriteShortText(stream, entry.alias);
            }
        },
        good);
    if (!good)
        return Fail(problem, "the directory cannot be written");
    // The length counts its own four bytes: a directory of 96 bytes is recorded as 100.
    const uint32_t directoryLength = static_cast<uint32_t>(directory.size() + 4);
    bytes.insert(bytes.end(), directory.begin(), directory.end());
    // Written low byte first and never compressed, since a reader needs it to find where the
    // directory starts.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(directoryLength >> (8 * i)));
    return true;
}

bool CArchiveWriter::Write(const char* physicalPath, CStr* problem) const
{
    std::vector<uint8_t> bytes;
    if (!Build(bytes, problem))
        return false;
    // Tested after Build, so a problem with the entries is reported ahead of a missing path.
    if (physicalPath == nullptr || *physicalPath == '\0')
        return Fail(problem, "the archive file cannot be created");
    // A temporary file renamed over the old archive: a failed write (a full disk) keeps the old one whole.
    CreateDirectories(physicalPath);
    // A view with an explicit length: zero bytes in the archive do not end it, and bytes must live
    // until the file is replaced.
    const std::string_view contents(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!platform::ReplaceFile(platform::MapPath(physicalPath), contents))
        return Fail(problem, "the archive file cannot be written");
    return true;
}
