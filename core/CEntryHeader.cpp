/*
 * Reads and writes the optional binary record that can stand in front of a file's body. Parsing
 * first looks for the magic in the plain bytes and, failing that, inflates the start of the file
 * and looks there; both ways end in the same field reader and yield the offset at which the body
 * begins. The writer puts out the fields in the order the reader takes them, so the two must
 * change together.
 */
#include "core/CEntryHeader.h"

#include "core/CFileStream.h"
#include "core/CStream.h"

#include <zlib.h>

#include <cstring>
#include <vector>

namespace
{

// These are the bytes of kMagic, lowest byte first.
bool HasMagic(const uint8_t* data, size_t size)
{
    return size >= 3 && data[0] == 0xFF && data[1] == 0xA1 && data[2] == 0xD0;
}

// Reads the fields after the magic from a memory copy of the header bytes; answers the bytes used, -1 when the
// bytes end early.
int32_t ReadFields(const uint8_t* data, int32_t size, CEntryHeader& header)
{
    // The memory stream is given the addresses of a writable block pointer and its capacity, so it
    // works on a copy and the caller's const bytes stay untouched.
    int32_t capacity = size;
    uint8_t* block = new uint8_t[static_cast<size_t>(size)];
    std::memcpy(block, data, static_cast<size_t>(size));
    CMemoryStream stream(&block, &capacity, CStream::ModeRead | CStream::ModeSeekable, size);
    uint32_t first = 0;
    stream.ReadUInt(first);
    // The flags are the fourth byte: FF A1 D0 18 reads as 0x18D0A1FF, giving 0x18, a name and a
    // type word.
    header.flags = first >> 24;
    // Fields carry no tag or offset of their own. Each starts where the previous one ended, so
    // this order is part of the format.
    if ((header.flags & CEntryHeader::FlagName) != 0)
        header.name = ReadShortText(stream);
    if ((header.flags & CEntryHeader::FlagTypeWord) != 0)
        stream.ReadUInt(header.typeWord);
    if ((header.flags & CEntryHeader::FlagGuid) != 0)
    {
        stream.read(header.guid, 16);
        header.hasGuid = true;
    }
    if ((header.flags & CEntryHeader::FlagAlias) != 0)
        header.alias = ReadShortText(stream);
    // State and position are taken while the stream is still open, and the block is freed only
    // after Close, since the stream works on it.
    const bool good = stream.IsGood();
    const int32_t used = stream.Tell();
    stream.Close();
    delete[] block;
    return good ? used : -1;
}

} // namespace

CEntryHeader::Result CEntryHeader::Parse(const uint8_t* data, int32_t size, CEntryHeader& header)
{
    // Clears what an earlier parse left, so a result of None comes with default fields.
    header = CEntryHeader();
    if (data == nullptr || size < 4)
    {
        header.problem = "the file is shorter than 4 bytes";
        return Result::Refused;
    }
    if (HasMagic(data, static_cast<size_t>(size)))
    {
        const int32_t used = ReadFields(data, size, header);
        if (used < 0)
        {
            header.problem = "the header runs past the end of the file";
            return Result::Refused;
        }
        if ((header.flags & FlagCompressed) != 0)
        {
            header.problem = "a plain header claims a compressed body";
            return Result::Refused;
        }
        header.bodyOffset = used;
        return Result::Read;
    }

    // The compressed form: the header is a zlib stream of its own. Inflate it to its end; where it ends, the body
    // begins.
    std::vector<uint8_t> out(static_cast<size_t>(kProbeLength));
    z_stream z = {};
    if (inflateInit(&z) != Z_OK)
        return Result::None;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int status = Z_OK;
    // Stops at the stream's end, at an error, or when either buffer runs out. The longest header
    // is 536 bytes, so the 2048 bytes of output hold any complete one.
    while (status == Z_OK && z.avail_out > 0 && z.avail_in > 0)
        status = inflate(&z, Z_NO_FLUSH);
    const size_t produced = out.size() - z.avail_out;
    const uLong consumed = z.total_in;
    inflateEnd(&z);
    // The output decides here, not the status: data that is not zlib, or zlib data without the
    // magic, is an ordinary file without a header. Only once the magic is seen can damage mean
    // Refused.
    if (!HasMagic(out.data(), produced))
        return Result::None;
    if (status != Z_STREAM_END)
    {
        header.problem = "the compressed header does not end";
        return Result::Refused;
    }
    if (ReadFields(out.data(), static_cast<int32_t>(produced), header) < 0)
    {
        header.problem = "the compressed header is too short";
        return Result::Refused;
    }
    if ((header.flags & FlagCompressed) == 0)
    {
        header.problem = "a compressed header claims a plain body";
        return Result::Refused;
    }
    // Only the input that inflate used counts, as the probe usually holds part of the body too: a
    // header stream of 40 bytes gives offset 40.
    header.bodyOffset = static_cast<int32_t>(consumed);
    return Result::Read;
}

CEntryHeader::Result CEntryHeader::ReadFile(const char* physicalPath, CEntryHeader& header)
{
    CFileStream file;
    if (!file.Open(physicalPath, CStream::ModeRead))
    {
        header = CEntryHeader();
        header.problem = "the file cannot be opened";
        return Result::Refused;
    }
    uint8_t probe[kProbeLength];
    int32_t count = 0;
    file.ReadSome(probe, kProbeLength, count);
    file.Close();
    return Parse(probe, count, header);
}

CStream& WriteEntryHeader(CStream& stream, const uint8_t* guid, const char* name, uint32_t typeWord, int restart)
{
    if (!stream.IsGood() || (stream.GetFlags() & CStream::ModeWrite) == 0 || stream.HasWritten())
    {
        stream.SetState(CStream::StateFailure);
        return stream;
    }
    const size_t nameLength = name != nullptr ? std::strlen(name) : 0;
    // This return also skips the compression restart below, as there is no header to separate from
    // the body.
    if (nameLength == 0 && guid == nullptr && typeWord == 0)
        return stream;
    uint32_t flags = 0;
    if ((stream.GetFlags() & 0xF000) != 0)
        flags |= CEntryHeader::FlagCompressed;
    if ((stream.GetFlags() & CStream::ModeText) != 0)
        flags |= CEntryHeader::FlagText;
    if (nameLength != 0)
        flags |= CEntryHeader::FlagName;
    if (typeWord != 0)
        flags |= CEntryHeader::FlagTypeWord;
    if (guid != nullptr)
        flags |= CEntryHeader::FlagGuid;
    // The header is binary: a text stream must not turn its bytes into line ends. It goes out before the body.
    auto* file = dynamic_cast<CFileStream*>(&stream);
    // Only an uncompressed text stream converts line ends. There a name of 10 bytes has the length
    // byte 0A, which would go out as 0D 0A and shift every later field.
    const bool rawHeader =
        file != nullptr && (flags & CEntryHeader::FlagText) != 0 && (flags & CEntryHeader::FlagCompressed) == 0;
    if (rawHeader)
        file->SetRawBytes(true);
    stream.WriteUInt(CEntryHeader::kMagic | flags << 24);
    if (nameLength != 0)
    {
        // The length is one byte: longer names are cut so that the header stays readable.
        const uint8_t kept = static_cast<uint8_t>(nameLength > 255 ? 255 : nameLength);
        stream.WriteByte(kept);
        stream.write(name, kept);
    }
    if (typeWord != 0)
        stream.WriteUInt(typeWord);
    if (guid != nullptr)
        stream.write(guid, 16);
    if (rawHeader)
    {
        // Bytes still buffered would be converted if they reached RawWrite after raw mode ends, so
        // they are flushed first.
        stream.Flush();
        file->SetRawBytes(false);
    }
    if (restart)
        stream.RestartCompression();
    return stream;
}

CStr ReadShortText(CStream& stream)
{
    uint8_t length = 0;
    stream.ReadByte(length);
    if (length == 0 || !stream.IsGood())
        return CStr();
    // A length byte is at most 255, so the text fits. It is not terminated, which is why the
    // length goes to CStr.
    char text[256];
    stream.read(text, length);
    if (!stream.IsGood())
        return CStr();
    return CStr(text, length);
}
