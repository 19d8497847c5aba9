#pragma once

#include "core/CStr.h"

#include <cstdint>
#include <vector>

// Builds a .wd archive: an entry header with the archive type word, the entries' data, the directory and its
// length. The game only reads archives; tools and tests make them with this writer.
class CArchiveWriter
{
public:
    struct Entry
    {
        CStr name;                   // virtual name, at most 255 bytes
        std::vector<uint8_t> data;   // the file's content as the game reads it
        bool compress = false;       // stored as a zlib stream (flag 0x01)
        bool copyCompressed = false; // a copy taken out is written compressed (flag 0x02)
        bool text = false;           // flag 0x04
        CStr displayName;            // flag 0x08 when not empty
        uint32_t typeWord = 0;       // flag 0x10 when not 0
        bool hasGuid = false;        // flag 0x20
        uint8_t guid[16] = {};
        CStr alias; // flag 0x40 when not empty: the entry stands for this name or ">" + identity text
    };

    uint64_t time = 0;             // the archive's file time
    bool compressDirectory = true; // header and directory as zlib streams (header flag 0x01)
    CStr displayName;              // the archive header's own name, optional
    bool hasGuid = false;
    uint8_t guid[16] = {};
    std::vector<Entry> entries;

    // Writes the archive to a physical path; false with a reason when an entry cannot be stored (a name, display
    // name or alias over 255 bytes, more than 65535 entries, an archive over 2 GiB) or the file cannot be written.
    // An archive that was there before stays whole until the new one is complete.
    bool Write(const char* physicalPath, CStr* problem = nullptr) const;

    // The archive's bytes in memory (same checks as Write).
    bool Build(std::vector<uint8_t>& bytes, CStr* problem = nullptr) const;
};

// Compresses bytes into one zlib stream through a memory stream opened for compressed writing at level 6.
std::vector<uint8_t> CompressBytes(const std::vector<uint8_t>& data);
