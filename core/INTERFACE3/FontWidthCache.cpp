/*
 * Keeps measured font widths in files and finds them again by key. LoadFontWidthsCache tries
 * ReadStream on one cache file after another until a key matches; SaveFontWidthsCache has
 * WriteStream fill a newly named file. Both stream functions must keep the same field order and
 * sizes, because the reader checks the file length against that layout.
 */
#include "core/INTERFACE3/FontWidthCache.h"

#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/CStr.h"
#include "core/CStream.h"
#include "core/TraceLog.h"

namespace
{

constexpr const char* CachePattern = "FontsCache\\*.tmp";
constexpr const char* FreeNamePattern = "FontsCache\\????????.tmp";
// Magic, height, weight, italic, character set and the name's count.
constexpr int32_t FixedHeader = 4 + 2 + 2 + 4 + 4 + 4;

} // namespace

bool FontWidthCache::ReadStream(CStream& stream, int32_t length, const SFontWidthKey& want,
                                std::vector<int32_t>& widths)
{
    uint32_t magic = 0;
    stream.ReadUInt(magic);
    if (!stream.IsGood() || magic != Magic)
        return false;
    SFontWidthKey key;
    uint32_t count = 0;
    stream.ReadShort(key.height).ReadShort(key.weight).ReadUInt(key.italic).ReadUInt(key.charset).ReadUInt(count);
    // The count is bounded before it sizes the name. A name of 5 characters needs a length of 20 +
    // 5 + 262144 = 262169.
    if (!stream.IsGood() || count > MaxFaceName ||
        static_cast<int64_t>(length) != FixedHeader + static_cast<int64_t>(count) + int64_t{CodeUnits} * 4)
        return false;
    key.faceName.assign(count, '\0');
    if (count != 0)
        stream.read(key.faceName.data(), static_cast<int32_t>(count));
    if (!stream.IsGood() || !(key == want))
        return false;
    // Read into a local list, so a failed read leaves the caller's widths untouched.
    std::vector<int32_t> read(CodeUnits);
    for (int32_t& width : read)
        stream.ReadInt(width);
    if (!stream.IsGood())
        return false;
    widths.swap(read);
    return true;
}

void FontWidthCache::WriteStream(CStream& stream, const SFontWidthKey& key, const std::vector<int32_t>& widths)
{
    const auto count = static_cast<uint32_t>(key.faceName.size() < MaxFaceName ? key.faceName.size() : MaxFaceName);
    stream.WriteUInt(Magic).WriteShort(key.height).WriteShort(key.weight).WriteUInt(key.italic);
    stream.WriteUInt(key.charset).WriteUInt(count);
    stream.write(key.faceName.data(), static_cast<int32_t>(count));
    // Missing widths are written as 0 and surplus ones left out, which keeps the length the reader
    // expects.
    for (int32_t i = 0; i < CodeUnits; ++i)
        stream.WriteInt(static_cast<size_t>(i) < widths.size() ? widths[i] : 0);
}

bool LoadFontWidthsCache(std::vector<int32_t>& widths, const SFontWidthKey& key)
{
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    CStr name;
    const int handle = files.FindFirst(CachePattern, name);
    if (handle < 0)
        return false;
    bool found = false;
    do
    {
        CSWDFile file;
        // In a do-while, continue jumps to the condition, so the search still moves on to the next
        // file.
        if (file.open(name, CStream::ModeRead) == 0)
            continue;
        found = FontWidthCache::ReadStream(file, file.GetLength(), key, widths);
    } while (!found && files.FindNext(handle, name) == 0);
    files.FindClose(handle);
    return found;
}

bool SaveFontWidthsCache(const std::vector<int32_t>& widths, const SFontWidthKey& key)
{
    // WriteStream would shorten a longer name, and the stored key would then never equal the
    // wanted one.
    if (key.faceName.size() > FontWidthCache::MaxFaceName)
        return false;
    CStr name;
    CSWDFileSystem::Instance().MakeFreeFileName(name, FreeNamePattern);
    CSWDFile file;
    if (file.open(name, CStream::ModeWrite) == 0)
    {
        TraceLog("The font width cache %s cannot be written\n", name.c_str());
        return false;
    }
    FontWidthCache::WriteStream(file, key, widths);
    return file.Close() != 0;
}
