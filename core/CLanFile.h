#pragma once

#include "core/ArrayTypes.h"
#include "core/CStr.h"
#include "core/CWStr.h"

#include <cstdint>

class CStream;

struct CLanEntry
{
    CStr key;
    CWStr text;
};

// A language file: "LAN" and a zero byte, version 2, the count of entries, then per entry the key (int32 length
// and narrow characters) and the text (int32 length and UTF-16 characters). All integers little-endian.
class CLanFile
{
public:
    enum : uint32_t
    {
        Magic = 0x004E414C,
        Version = 2
    };
    // Limits of one file: a file beyond them is refused (TooLarge) before it costs minutes of start-up.
    static constexpr int32_t MaxEntries = 1 << 20;
    static constexpr int64_t MaxContentBytes = 64LL << 20; // keys and texts as stored, inflated
    enum Result : int32_t
    {
        TooLarge = -2,
        Damaged = -1,
        WrongHeader = 0,
        Accepted = 1
    };

    // Reads every entry, or none: a file that breaks off or whose counts exceed its size is Damaged, one past the
    // limits above TooLarge.
    static Result Read(CStream& stream, CRecordArray<CLanEntry>& entries);
    static bool Write(CStream& stream, const CRecordArray<CLanEntry>& entries);
};
