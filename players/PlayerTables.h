#pragma once

#include "core/ArrayTypes.h"
#include "core/CShort3.h"
#include "players/TPlayerTable.h"

#include <cstdint>

class CStream;

// The elements of a side's member tables and the tables made of them. What each element means belongs to the
// operations that use the table (count limits, production, bombing, announcements); here are their orders and
// saved forms. Object-type ids are saved as the names of their records, so a save survives a database whose records
// moved; a name the database lacks reads as -1.

// A count limit: the side's present count of a type and its limit, keyed by the type's category.
struct CPlayerLimit
{
    int32_t count = 0;
    int32_t limit = 0;
    uint32_t key = 0;

    void Save(CStream& stream) const;
    void Load(CStream& stream);
};

// A type whose producing building this side replaces.
struct CPlayerTypeOverride
{
    uint32_t type = 0;
    int32_t building = -1;

    void Save(CStream& stream) const;
    void Load(CStream& stream);
};

// Whether the side's objects of a type use their automatic commands.
struct CPlayerAutoUse
{
    uint32_t type = 0;
    int32_t flag = 0;

    void Save(CStream& stream) const;
    void Load(CStream& stream);
};

// A command number and its value, as the automatic commands of a type list them.
struct CCommandValue
{
    int32_t command = 0;
    int32_t value = 0;
};
struct CCommandValueRule : CPlainRule<CCommandValue>
{
    static constexpr int32_t StreamSize = 8;
    static void Read(CStream& stream, CCommandValue& pair);
    static void Write(CStream& stream, const CCommandValue& pair);
};

// The automatic commands the side gives its new objects of a type.
struct CPlayerAutoCommands
{
    uint32_t type = 0;
    TPlayerTable<CCommandValue, CCommandValueRule> commands;

    void Save(CStream& stream) const;
    void Load(CStream& stream);
};

// A bomb on its way: ticks left, the direction it comes from (1/256 turn), where it falls and its type.
struct CPlayerBomb
{
    int32_t delay = 0;
    uint8_t direction = 0;
    CShort3 position;
    int32_t type = -1;

    void Save(CStream& stream) const;
    void Load(CStream& stream);
};

// An announcement waiting for its delay: its kind and where it happened.
struct CPlayerAnnouncement
{
    int32_t kind = 0;
    CShort3 position;
    int32_t delay = 0;

    void Save(CStream& stream) const;
    void Load(CStream& stream);
};

namespace playertables
{
inline uint32_t KeyOf(const CPlayerLimit& e)
{
    return e.key;
}
inline uint32_t TypeOf(const CPlayerTypeOverride& e)
{
    return e.type;
}
inline uint32_t TypeOf(const CPlayerAutoUse& e)
{
    return e.type;
}
inline uint32_t TypeOf(const CPlayerAutoCommands& e)
{
    return e.type;
}
inline uint32_t TypeKeyOf(const uint32_t& type)
{
    return type;
}
inline int32_t NumberOf(const int32_t& n)
{
    return n;
}
} // namespace playertables

// The least bytes of each element in a stream (a record name is at least its 4-byte length).
using CPlayerLimitTable =
    TSortedPlayerTable<CPlayerLimit, CStreamedRecordRule<CPlayerLimit, 12>, uint32_t, &playertables::KeyOf>;
using CPlayerOverrideTable = TSortedPlayerTable<CPlayerTypeOverride, CStreamedRecordRule<CPlayerTypeOverride, 8>,
                                                uint32_t, &playertables::TypeOf>;
using CPlayerAutoUseTable =
    TSortedPlayerTable<CPlayerAutoUse, CStreamedRecordRule<CPlayerAutoUse, 8>, uint32_t, &playertables::TypeOf>;
using CPlayerAutoCommandTable = TSortedPlayerTable<CPlayerAutoCommands, CStreamedRecordRule<CPlayerAutoCommands, 12>,
                                                   uint32_t, &playertables::TypeOf>;
// Command numbers switched off for the side, signed.
using CPlayerCommandTable = TSortedPlayerTable<int32_t, CInt32Rule<int32_t>, int32_t, &playertables::NumberOf>;
using CPlayerBombList = TPlayerTable<CPlayerBomb, CStreamedRecordRule<CPlayerBomb, 15>>;
using CPlayerAnnouncementList = TPlayerTable<CPlayerAnnouncement, CStreamedRecordRule<CPlayerAnnouncement, 14>>;
// Object-type ids, unsigned (the side saves them itself, as record names).
using CPlayerTypeList = TSortedPlayerTable<uint32_t, CInt32Rule<uint32_t>, uint32_t, &playertables::TypeKeyOf>;
// Group lists and name counters: plain words.
using CPlayerWordList = TPlayerTable<int32_t, CInt32Rule<int32_t>>;
