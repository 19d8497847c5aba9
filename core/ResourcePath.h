#pragma once

#include "core/CSWDFile.h"
#include "core/CStr.h"
#include "core/StringTable.h"

#include <cstdint>

// Folder of a group of data files: the string of the id rounded down to a multiple of 256 (at most 255 characters).
CStr GetResourceFolder(int32_t id);
// The pattern when given and not empty, else the string of the id.
const char* GetResourcePattern(int32_t id, const char* pattern);
const uint8_t* GetFileGuidBytes(const char* name);
uint64_t GetFileTimeOf(const char* name);

// The virtual name of a data file: the group's folder, a backslash and the pattern (or the id's own string)
// formatted with the arguments; id 4866 with "m1" gives Levels\m1.mis.
template <class... Args>
CStr& FormatResourcePath(CStr& out, int32_t id, const char* pattern, const Args&... args)
{
    const CStr folder = GetResourceFolder(id);
    return FormatPath(out, folder, GetResourcePattern(id, pattern), args...);
}

// The identity bytes of that file (valid while it stays registered), or 16 zero bytes.
template <class... Args>
const uint8_t* GetResourceFileGuid(int32_t id, const char* pattern, const Args&... args)
{
    CStr name;
    FormatResourcePath(name, id, pattern, args...);
    return GetFileGuidBytes(name);
}

// The file time of that file, 0 when it is not registered.
template <class... Args>
uint64_t GetResourceFileTime(int32_t id, const char* pattern, const Args&... args)
{
    CStr name;
    FormatResourcePath(name, id, pattern, args...);
    return GetFileTimeOf(name);
}
