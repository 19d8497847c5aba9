/*
 * Implements a stream over a region of a platform file. Open maps the path, checks the region
 * against the file's size and detects the text encoding; after that the base stream moves its data
 * through the raw read, write and flush overrides. Uncompressed text streams turn CR LF into LF on
 * the way in and back on the way out, unless raw mode is set.
 */
#include "core/CFileStream.h"

#include "platform/PathMapping.h"

#include <algorithm>
#include <climits>
#include <string>

namespace
{

// Paths of the program are case-insensitive and may use backslashes; the platform maps them to a real path.
std::string PlatformPath(const char* path)
{
    return platform::MapPath(path);
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

} // namespace

// A prefix is created at each separator, parents first: data/maps/a.bin creates data, then
// data/maps. The last part has no separator after it and is left alone.
int CreateDirectories(const char* path)
{
    if (path == nullptr)
        return 0;
    std::string text = path;
    size_t from = 0;
    if (text.size() >= 2 && text[0] == '\\' && text[1] == '\\')
    {
        // \\server\share\ names no folder of its own.
        size_t server = text.find('\\', 2);
        if (server == std::string::npos)
            return 0;
        size_t share = text.find('\\', server + 1);
        if (share == std::string::npos)
            return 0;
        // For \\srv\pub\a\b.txt the scan starts at a, so the only folder created is \\srv\pub\a.
        from = share + 1;
    }
    for (size_t i = from; i < text.size(); ++i)
    {
        if (!IsSeparator(text[i]) || i == 0)
            continue;
        std::string prefix = PlatformPath(text.substr(0, i).c_str());
        platform::CreateOneDirectory(prefix.c_str());
    }
    return 1;
}

CFileStream::CFileStream() = default;

CFileStream::CFileStream(const char* path, uint32_t flags, int32_t offset, int32_t length)
{
    Open(path, flags, offset, length);
}

// The base is closed while the file is still open, so anything it hands to RawWrite can be
// written. In this destructor virtual calls still reach this class's overrides; in the base
// destructor they no longer would.
CFileStream::~CFileStream()
{
    CStream::Close();
    m_file.Close();
}

int CFileStream::Open(const char* path, uint32_t flags, int32_t offset, int32_t length)
{
    if (!CStream::Open(flags, offset, length))
        return 0;
    if (path == nullptr || *path == '\0')
    {
        SetState(StateFailure);
        return 0;
    }
    m_path = path;
    bool opened = false;
    if (flags & ModeWrite)
    {
        CreateDirectories(path);
        const auto access = (flags & ModeKeep) ? platform::FileAccess::WriteKeep : platform::FileAccess::WriteTruncate;
        opened = m_file.Open(PlatformPath(path).c_str(), access);
    }
    else
    {
        // A name that exists as written (the usual case) opens at once; only the others are looked up without
        // regard to letter case.
        const std::string written = platform::SlashPath(path);
        opened = m_file.Open(written.c_str(), platform::FileAccess::Read);
        if (!opened)
        {
            const std::string mapped = PlatformPath(path);
            // When mapping changes nothing, a second attempt would only repeat the failed one.
            opened = mapped != written && m_file.Open(mapped.c_str(), platform::FileAccess::Read);
        }
    }
    if (!opened)
    {
        SetState(StateFailure);
        return 0;
    }
    int64_t size = m_file.Size();
    // Positions and lengths are 32-bit, so larger files are refused. An offset equal to the size
    // passes and leaves an empty region; a truncated file has size 0, so writing at a positive
    // offset needs ModeKeep.
    if (size < 0 || size > INT32_MAX || size < offset)
    {
        SetState(StateFailure);
        return 0;
    }
    // With size 1000 and offset 200, a length of -1 or 900 becomes 800, while 500 stays as given.
    if (length < 0 || length > size - offset)
        SetLength(static_cast<int32_t>(size - offset));
    // RawRead with a negative position reads from the file's current place, so that place must be
    // the start of the region.
    if ((flags & ModeRead) && offset != 0 && !m_file.Seek(offset))
    {
        SetState(StateFailure);
        return 0;
    }
    m_textEncoding = 0;
    if ((flags & ModeRead) && (flags & ModeText))
    {
        uint8_t mark[2];
        int32_t got = ReadBytes(mark, 2);
        if (got == 2 && mark[0] == 0xFF && mark[1] == 0xFE)
        {
            m_textEncoding = 2;
        }
        else
        {
            // Shorter files are 8-bit text too; their end is met again by the first read.
            m_textEncoding = 1;
            // Without the mark the two bytes are content and must be delivered again. An empty or
            // one-byte file has already run into its end here, hence the cleared state.
            ClearEndState();
            Seek(0, 0);
        }
    }
    return IsGood() ? 1 : 0;
}

int CFileStream::Close()
{
    // The raw flag is reset only after the base has closed, because it decides how RawWrite treats
    // bytes handed over until then. The file is closed even if the base reports failure.
    int result = CStream::Close();
    m_textEncoding = 0;
    m_rawBytes = false;
    return m_file.Close() ? result : 0;
}

int32_t CFileStream::GetFileSize() const
{
    int64_t size = m_file.Size();
    // A file that has grown past INT32_MAX also gives -1.
    return size >= 0 && size <= INT32_MAX ? static_cast<int32_t>(size) : -1;
}

bool CFileStream::ConvertsLineEnds() const
{
    // In a compressed stream the raw bytes are zlib data, where a chance 0D 0A pair must survive
    // unchanged.
    return (GetFlags() & ModeText) != 0 && (GetFlags() & 0xF000) == 0 && !m_rawBytes;
}

int CFileStream::RawRead(void* buffer, int32_t& count, int32_t position)
{
    if ((position >= 0 && !m_file.Seek(position)) || count < 0)
    {
        count = 0;
        return StateFailure;
    }
    int64_t got = m_file.Read(buffer, count);
    if (got < 0)
    {
        count = 0;
        return StateFailure;
    }
    if (ConvertsLineEnds())
    {
        // CR LF pairs become LF; a CR at the end of the block looks at the next byte of the file.
        auto* bytes = static_cast<uint8_t*>(buffer);
        int64_t out = 0;
        // Compacts in place: the four bytes a CR LF b become a LF b. The last byte of a block is
        // always kept, so a block with data never shrinks to a count of 0, which would report the
        // end.
        for (int64_t i = 0; i < got; ++i)
        {
            if (bytes[i] == '\r' && i + 1 < got && bytes[i + 1] == '\n')
                continue;
            bytes[out++] = bytes[i];
        }
        // A pair split between two blocks is joined here: the LF is consumed and replaces the CR.
        // Any other byte is given back by stepping back one, and at the end of the file the CR
        // stays.
        if (out > 0 && bytes[out - 1] == '\r' && bytes[got - 1] == '\r')
        {
            uint8_t next = 0;
            int64_t more = m_file.Read(&next, 1);
            if (more == 1 && next == '\n')
                bytes[out - 1] = '\n';
            else if (more == 1)
                m_file.SeekRelative(-1);
        }
        got = out;
    }
    count = static_cast<int32_t>(got);
    return count == 0 ? StateEnd : StateOk;
}

int CFileStream::RawWrite(const void* buffer, int32_t& count, int32_t position)
{
    if ((position >= 0 && !m_file.Seek(position)) || count < 0)
    {
        count = 0;
        return StateFailure;
    }
    if (!ConvertsLineEnds())
    {
        int64_t written = m_file.Write(buffer, count);
        if (written <= 0)
        {
            count = 0;
            return StateFailure;
        }
        // A short write is still a success; count tells the caller how much was taken.
        count = static_cast<int32_t>(written);
        return StateOk;
    }
    // Each LF goes out as CR LF; the count reported is the count given.
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    uint8_t chunk[2 * BufferSize];
    int32_t used = 0;
    // The extra pass at i == count writes out the remainder. Each byte can need two places, so the
    // chunk is emptied while two are still free. For a LF b, four bytes are written and count
    // stays 3.
    for (int32_t i = 0; i <= count; ++i)
    {
        if (i == count || used + 2 > static_cast<int32_t>(sizeof(chunk)))
        {
            if (used > 0 && m_file.Write(chunk, used) != used)
            {
                count = 0;
                return StateFailure;
            }
            used = 0;
            if (i == count)
                break;
        }
        if (bytes[i] == '\n')
            chunk[used++] = '\r';
        chunk[used++] = bytes[i];
    }
    return StateOk;
}

int CFileStream::RawFlush()
{
    return m_file.Sync() ? StateOk : StateFailure;
}
