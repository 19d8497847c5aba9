#pragma once

#include "core/CRefCountedPtr.h"
#include "core/CSWDFileGuid.h"
#include "core/CStr.h"

#include <cstdint>

// The record of one file of the file system; look-ups fill in a copy for the caller.
class CSWDFileInfo
{
public:
    uint32_t flags = 0; // entry-header flag bits in the low byte
    int32_t offset = 0; // where the content starts in the physical file
    int32_t size = -1;  // -1: a file of its own, running to the end of its physical file; else stored bytes
    CStr displayName;
    uint32_t typeWord = 0;
    CRefCountedPtr<CSWDFileGuid> guid; // shared with every copy a look-up hands out
    int32_t source = -1;               // index into the file system's sources

    bool IsAlias() const { return (flags & 0x40) != 0; }
    bool IsArchiveEntry() const { return size != -1; }
};
