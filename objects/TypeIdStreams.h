#pragma once

#include "core/ArrayTypes.h"

#include <cstdint>

class CStream;

// Object-type ids and research ids travel in streams as names, so that saves and levels survive a database whose
// records moved: an int32 length and the characters of the record's (or research entry's) name; length 0 for none.
// Arrays: an int32 count, then that many names. A length or count the stream cannot give reads as -1 or an empty
// array and fails the stream (state 4); nothing is allocated from it.

// Length 0 for -1; an id past its category's records writes record 0's name, one whose category is missing or
// empty writes length 0.
void WriteTypeIdAsName(CStream& stream, int32_t typeId);
// -1 for length 0, a failed read or a name the database lacks.
void ReadTypeIdByName(CStream& stream, int32_t& typeId);
void WriteTypeIdArray(CStream& stream, const CIntArray& typeIds);
void ReadTypeIdArray(CStream& stream, CIntArray& typeIds);
void WriteResearchIdArray(CStream& stream, const CIntArray& researchIds);
void ReadResearchIdArray(CStream& stream, CIntArray& researchIds);

// While one is alive, ReadTypeIdByName answers the name it read last from memory (a world's objects are mostly of
// few types, read one after another); the database must not change meanwhile. Scopes nest.
class CTypeNameMemo
{
public:
    CTypeNameMemo();
    ~CTypeNameMemo();
    CTypeNameMemo(const CTypeNameMemo&) = delete;
    CTypeNameMemo& operator=(const CTypeNameMemo&) = delete;
};
