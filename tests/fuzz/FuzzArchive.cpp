// Entry headers and archive directories from arbitrary bytes: both are read from files that anyone can put into
// a data folder.

#include "core/CArchiveDirectory.h"
#include "core/CEntryHeader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 24))
        return 0;
    const int32_t length = static_cast<int32_t>(size);
    CEntryHeader header;
    const CEntryHeader::Result result = CEntryHeader::Parse(data, length, header);
    CArchiveDirectory directory;
    if (result == CEntryHeader::Result::Read)
        directory.ReadMemory(data, length, (header.flags & CEntryHeader::FlagCompressed) != 0, header.bodyOffset);
    // The directory reader on its own, in both forms, whatever the header says.
    directory.ReadMemory(data, length, false, 0);
    directory.ReadMemory(data, length, true, 0);
    return 0;
}
