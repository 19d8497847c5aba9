#pragma once

#include "core/ArrayRules.h"
#include "core/ArrayTypes.h"
#include "core/CWStr.h"
#include "players/TPlayerTable.h"

#include <cstdint>

class CStream;

// The research-update stores of a side: per update line (a database category) the highest version researched and
// the version under research; the second store holds the lowest version scripts disabled per line. Saved with the
// game player; type ids travel as record names.
struct SUpdateEntry
{
    // The line: a type id with its index part cleared.
    uint32_t key = 0;
    int32_t researched = -1;
    int32_t inProgress = -1;
    int32_t total = 0;
    int32_t remaining = 0;

    int Load(CStream& stream);
    int Save(CStream& stream) const;
};

inline uint32_t UpdateEntryKey(const SUpdateEntry& entry)
{
    return entry.key;
}

// Key and two type ids as names (an int32 length each), total and remaining.
using CUpdateStore = TSortedPlayerTable<SUpdateEntry, CStreamedRecordRule<SUpdateEntry, 20>, uint32_t,
                                        &UpdateEntryKey>;

// One saved unit of a campaign buffer: what a moving unit writes of itself and reads back when it is restored.
struct SSavedUnitRecord
{
    static constexpr int32_t UnitWords = 5;

    int32_t type = -1;
    CIntArray equipment;
    int32_t hitPoints = 0;
    int32_t maxHitPoints = 1;
    int32_t magic = 0;
    uint16_t unitWords[UnitWords] = {};
    int32_t experience = 0;
    int32_t level = 0;
    int32_t look = -1;
    CWStr name;
    int32_t group = -1;
    int32_t flags = 0;

    int Load(CStream& stream);
    int Save(CStream& stream) const;
};

// Type name, equipment count, three words, five half-words, three words, name count, two words.
using CSavedUnitRecords = TPlayerTable<SSavedUnitRecord, CStreamedRecordRule<SSavedUnitRecord, 54>>;

// A numbered buffer of saved units; scripts choose the numbers.
struct SSavedUnitsBuffer
{
    int32_t id = 0;
    CSavedUnitRecords records;

    int Load(CStream& stream);
    int Save(CStream& stream) const;
};

// Buffers in the order they were made; at most one per id.
using CSavedUnitsBuffers = TPlayerTable<SSavedUnitsBuffer, CStreamedRecordRule<SSavedUnitsBuffer, 12>>;
