/*
 * Looks up folder and pattern strings by id, and asks the shared file system for a named file's
 * identity and time. A missing string gives empty text, and an unknown file's identity is zero
 * bytes, not null.
 */
#include "core/ResourcePath.h"

#include "core/CSWDFileSystem.h"

#include <cstring>

CStr GetResourceFolder(int32_t id)
{
    // Clears the low byte: 4866 (0x1302) looks up 4864 (0x1300).
    const char* folder = GetResourceString(id & ~0xFF);
    if (folder == nullptr)
        return CStr();
    const size_t length = std::strlen(folder);
    return CStr(folder, static_cast<int32_t>(length > 255 ? 255 : length));
}

const char* GetResourcePattern(int32_t id, const char* pattern)
{
    if (pattern != nullptr && *pattern != '\0')
        return pattern;
    const char* text = GetResourceString(id);
    return text != nullptr ? text : "";
}

const uint8_t* GetFileGuidBytes(const char* name)
{
    static const uint8_t zero[16] = {};
    CSWDFileInfo info;
    if (CSWDFileSystem::Instance().Lookup(name, info) == nullptr || !info.guid)
        return zero;
    // The record in the table holds the identity too, so the bytes outlive this copy.
    return info.guid->GetBytes();
}

uint64_t GetFileTimeOf(const char* name)
{
    return CSWDFileSystem::Instance().GetFileTime(name);
}
