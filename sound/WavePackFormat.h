#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One variant of a wave pack file: how its wave is played, and the wave's name within the wave folders.
struct SWavePackRecord
{
    uint32_t volume = 100;
    uint32_t minDistance = 0;
    uint32_t maxDistance = 0;
    uint8_t priority = 0;
    uint8_t extra = 0;
    uint32_t flags = 0;
    uint32_t loadFlags = 0; // version 1 only
    uint32_t user = 0;      // version 1 only
    std::string wave;

    bool operator==(const SWavePackRecord&) const = default;
};

// A wave pack file: "WPK\0", version (0 or 1), the two group counts, the size of the record data, then the records
// of group 0 and group 1 back to back. Records are packed (their 32-bit fields are not aligned) and end with the
// zero-terminated wave name.
struct SWavePackFile
{
    static constexpr size_t HeaderBytes = 20;
    // Bounds that a file may not pass: the records of both groups, the record data and a wave name.
    static constexpr uint32_t MaxRecords = 4096;
    static constexpr uint32_t MaxDataBytes = 1u << 20;
    static constexpr size_t MaxNameLength = 259;
    // Flag bits of a record.
    static constexpr uint32_t FlagStopWithSource = 0x01;
    static constexpr uint32_t FlagPairMode = 0x02;
    static constexpr uint32_t FlagDouble = 0x04;
    static constexpr uint32_t FlagPlayOnce = 0x10;
    static constexpr uint32_t FlagForced = 0x80;
    static constexpr uint32_t LoadHeaderOnly = 0x01;

    uint32_t version = 1;
    uint32_t group0 = 0;
    uint32_t group1 = 0;
    std::vector<SWavePackRecord> records; // group 0 first
};

// Reads a pack file image. Refused: a short header, another magic or version, group counts above MaxRecords, a data
// size above MaxDataBytes or beyond the bytes there, a record or its name running past the data, a name longer than
// MaxNameLength. Answers false with a reason.
bool ParseWavePack(const uint8_t* bytes, size_t size, SWavePackFile& out, const char** why = nullptr);
// The file image of a pack (records of version 0 drop their load flags and user word).
std::vector<uint8_t> WriteWavePack(const SWavePackFile& pack);

// The text form of wpktool: one record a line, "volume min max priority extra flags loadflags user wave-name", the
// wave name running to the end of the line; lines "version N" and "group 1" (the records after it are group 1);
// '#' starts a comment line. Answers false with the line number of the first bad line.
bool ParseWavePackText(const std::string& text, SWavePackFile& out, int32_t* badLine = nullptr);
std::string WriteWavePackText(const SWavePackFile& pack);
