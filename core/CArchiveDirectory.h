#pragma once

#include "core/CStr.h"

#include <cstdint>
#include <vector>

class CStream;

// The directory at the end of a .wd archive: the archive's time and one entry per archived file. The last four
// bytes of the archive give the directory's length D, counted from its first byte to the end of the file.
class CArchiveDirectory
{
public:
    struct Entry
    {
        CStr name;          // virtual name, folders separated by backslashes
        uint32_t flags = 0; // the entry-header flag bits
        uint32_t offset = 0;
        uint32_t size = 0; // stored bytes (compressed bytes with flag 0x01)
        uint32_t unused = 0;
        CStr displayName;
        uint32_t typeWord = 0;
        bool hasGuid = false;
        uint8_t guid[16] = {};
        CStr alias;
    };

    uint64_t time = 0; // file time that ranks the archive against other sources
    std::vector<Entry> entries;
    const char* problem = nullptr; // why the directory was refused
    int32_t dropped = 0;           // entries left out because their data lie outside the archive's body

    // Reads the directory of the archive file at a physical path; compressed when the archive header has flag
    // 0x01. Refuses (false, problem set) a length beyond the file and a directory that ends early. An entry whose
    // data lie outside the archive's data area is left out alone, with a trace line; an empty entry may stand at
    // any offset.
    bool ReadFile(const char* physicalPath, bool compressed, int32_t bodyOffset);

    // The same over an archive held in memory.
    bool ReadMemory(const uint8_t* data, int32_t size, bool compressed, int32_t bodyOffset);

    // Reads the directory fields from a stream opened over exactly the directory's bytes; dataEnd is where the
    // directory begins (entry data must end before it).
    bool ReadFrom(CStream& stream, int64_t dataStart, int64_t dataEnd);

private:
    CStr m_source; // the archive's path, for trace lines

    // Checks the directory length read from the last four bytes; false with problem set when it is unusable.
    bool CheckLength(int64_t fileLength, uint32_t directoryLength, int32_t bodyOffset);
};
