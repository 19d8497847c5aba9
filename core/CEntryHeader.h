#pragma once

#include "core/CStr.h"

#include <cstdint>

class CStream;

// The optional record at the start of a file of the file system: magic bytes FF A1 D0, a flags byte, then a name,
// a type word, a 16-byte identity and an alias target, each present when its flag is set. In the compressed form
// the header is a zlib stream of its own and the body follows in a second one.
class CEntryHeader
{
public:
    static constexpr uint32_t FlagCompressed = 0x01;
    static constexpr uint32_t FlagCopyCompressed = 0x02;
    static constexpr uint32_t FlagText = 0x04;
    static constexpr uint32_t FlagName = 0x08;
    static constexpr uint32_t FlagTypeWord = 0x10;
    static constexpr uint32_t FlagGuid = 0x20;
    static constexpr uint32_t FlagAlias = 0x40;
    static constexpr uint32_t kMagic = 0xD0A1FF;
    static constexpr uint32_t kArchiveTypeWord = 0x02004457;
    // Longest header: magic and flags, name, type word, identity, alias.
    static constexpr int32_t kMaxLength = 4 + 1 + 255 + 4 + 16 + 1 + 255;

    enum class Result
    {
        None,    // the file has no header
        Read,    // a header was read
        Refused, // too short, damaged, or its compression flag contradicts its form
    };

    uint32_t flags = 0;
    int32_t bodyOffset = 0;
    CStr name;
    uint32_t typeWord = 0;
    bool hasGuid = false;
    uint8_t guid[16] = {};
    CStr alias;
    const char* problem = nullptr; // why the header was refused

    // Reads the header of a file from the first bytes of the file (as many as it has, at least kProbeLength when
    // it has them). The compressed form is recognised by inflating the start of the file; its body starts after
    // the first zlib stream ends.
    static constexpr int32_t kProbeLength = 2048;
    static Result Parse(const uint8_t* data, int32_t size, CEntryHeader& header);

    // Reads the first kProbeLength bytes of a physical file and parses them.
    static Result ReadFile(const char* physicalPath, CEntryHeader& header);
};

// Writes an entry header at the very start of a write stream: flag 0x01 when the stream compresses, 0x04 when it
// is in text mode, and the name (at most 255 bytes are kept), type word and identity that are given. Nothing is
// written when there is no name, type word or identity. A stream that is not open, not good or has already
// written data fails with state 4. With restart set the header's zlib stream is closed and the body starts a new
// one.
CStream& WriteEntryHeader(CStream& stream, const uint8_t* guid, const char* name, uint32_t typeWord, int restart);

// Reads a text stored as a length byte and that many bytes (names and alias targets of headers and directories);
// empty when the stream fails.
CStr ReadShortText(CStream& stream);
