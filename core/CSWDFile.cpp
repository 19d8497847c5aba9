#include "core/CSWDFile.h"

#include "core/CFileStream.h"
#include "core/CSWDFileSystem.h"
#include "core/CTimerTable.h"
#include "core/TraceLog.h"
#include "platform/DirectoryTools.h"
#include "platform/PathMapping.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{

// Whether a file begins as a zlib stream does: a header whose check is right, of the deflate method and a window
// zlib takes.
bool StartsAsZlibStream(const char* path)
{
    CFileStream probe;
    if (!probe.Open(path, CStream::ModeRead, 0, 2))
        return false;
    uint8_t head[2] = {};
    int32_t count = 0;
    probe.ReadSome(head, 2, count);
    const uint32_t header = static_cast<uint32_t>(head[0]) << 8 | head[1];
    return count == 2 && header % 31 == 0 && (head[0] & 0x0F) == 8 && (head[0] >> 4) <= 7;
}

} // namespace

CStr& FormatPathText(CStr& out, const char* folder, const CStr& file)
{
    const bool hasFolder = folder != nullptr && *folder != '\0';
    if (hasFolder && !file.IsEmpty())
        out = CStr(folder) + "\\" + file;
    else if (hasFolder)
        out = folder;
    else
        out = file;
    return out;
}

bool CSWDFile::IsPartName(const char* name)
{
    const size_t length = name != nullptr ? std::strlen(name) : 0;
    const size_t suffix = std::strlen(PartSuffix);
    if (length <= suffix)
        return false;
    for (size_t i = 0; i < suffix; ++i)
    {
        if (std::tolower(static_cast<unsigned char>(name[length - suffix + i])) != PartSuffix[i])
            return false;
    }
    return true;
}

CSWDFile::CSWDFile() = default;

CSWDFile::CSWDFile(const char* name, uint32_t flags)
{
    open(name, flags);
}

CSWDFile::CSWDFile(const CGuid& guid, uint32_t flags)
{
    CStr name;
    CSWDFileSystem::Instance().GetNameByGuid(name, guid);
    open(name, flags);
}

CSWDFile::~CSWDFile()
{
    Close();
}

int32_t CSWDFile::GetTextEncoding() const
{
    return m_encoding >= 0 ? m_encoding : CFileStream::GetTextEncoding();
}

int CSWDFile::open(const char* name, uint32_t flags)
{
    CTimerScope timer(Timer_CSWDFile_open);
    CSWDFileSystem& fileSystem = CSWDFileSystem::Instance();
    m_encoding = -1;
    m_traceName = name != nullptr ? name : "";
    if ((flags & ModeWrite) != 0)
    {
        if (!CSWDFileSystem::IsSafeRelativeName(name) || fileSystem.GetOutputFolder().IsEmpty() || IsPartName(name))
        {
            TraceLog("File system: refused to write \"%s\"\n", name != nullptr ? name : "");
            return 0;
        }
        m_name = name;
        m_writing = true;
        m_physical = platform::MapPath(std::string(fileSystem.GetOutputFolder().c_str()) + name);
        // A new file is written beside the old one and replaces it only when it is complete, so a failed write
        // never costs the file it was to replace. A kept file is written in place.
        const std::string part = m_physical + PartSuffix;
        m_temporary = (flags & ModeKeep) != 0 ? std::string() : part;
        // A write in place leaves no part of its own: one found is a leftover of an unfinished write.
        if (m_temporary.empty() && platform::GetPathStatus(part).exists)
            platform::DeleteFile(part);
        const char* target = m_temporary.empty() ? m_physical.c_str() : m_temporary.c_str();
        if (CFileStream::Open(target, flags, 0, -1))
            return 1;
        // A leftover that cannot be written over (another owner's, read-only) goes, and the write tries again.
        if (m_temporary.empty() || !platform::GetPathStatus(m_temporary).exists ||
            !platform::DeleteFile(m_temporary))
            return 0;
        CFileStream::Close();
        return CFileStream::Open(target, flags, 0, -1);
    }
    m_writing = false;
    m_name = CStr();
    CSWDFileInfo info;
    const char* path = fileSystem.Lookup(name, info);
    if (path == nullptr)
        return 0;
    if (info.offset == 0 && info.size == -1 && info.flags == 0)
    {
        // A file without entry header says nothing of its form, and the caller's flags choose how it is read. Old
        // tools stored such files (levels and missions among them) as they are: inflating one that does not begin
        // as a zlib stream could only fail at its first byte, so it is read as stored.
        uint32_t own = flags;
        if ((flags & ModeLevelMask) != 0 && (flags & ModeRead) != 0 && !StartsAsZlibStream(path))
            own &= ~ModeLevelMask;
        const int result = CFileStream::Open(path, own, 0, -1);
        m_length = result ? GetFileSize() : 0;
        return result;
    }
    const uint32_t regionFlags = (info.flags & 0x01) != 0 ? ReadCompressed : ModeRead;
    if (!CFileStream::Open(path, regionFlags, info.offset, info.size))
        return 0;
    m_length = info.size;
    if ((flags & ModeText) != 0)
    {
        uint8_t mark[2] = {};
        int32_t count = 0;
        ReadSome(mark, 2, count);
        if (count == 2 && mark[0] == 0xFF && mark[1] == 0xFE)
        {
            m_encoding = 2;
            if (m_length >= 2)
                m_length -= 2;
        }
        else
        {
            // No mark: start the region again.
            m_encoding = 1;
            CFileStream::Close();
            if (!CFileStream::Open(path, regionFlags, info.offset, info.size))
                return 0;
        }
    }
    return 1;
}

int CSWDFile::Close()
{
    if (!m_writing)
        return CFileStream::Close();
    m_writing = false;
    if (!IsOpen())
        return 0;
    const std::string& written = m_temporary.empty() ? m_physical : m_temporary;
    if (GetState() != StateOk)
    {
        CFileStream::Close();
        // A partial new file goes; one written in place stays, outside the file system.
        if (!m_temporary.empty())
            platform::DeleteFile(m_temporary);
        return 0;
    }
    if (CFileStream::Close() == 0 || (!m_temporary.empty() && !platform::RenameFile(m_temporary, m_physical)))
    {
        platform::DeleteFile(written);
        return 0;
    }
    CSWDFileSystem& fileSystem = CSWDFileSystem::Instance();
    fileSystem.AddFile(fileSystem.GetOutputFolder(), m_name);
    return 1;
}
