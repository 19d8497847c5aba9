#pragma once

#include "core/CDynArray.h"
#include "core/CGuid.h"
#include "core/CInt4.h"

#include <cstdint>

// Level ids: 16 bytes each, new ones zero.
struct CGuidRule : CPlainRule<CGuid>
{
    static constexpr int32_t StreamSize = 16;
    static void Read(CStream& stream, CGuid& guid) { guid.Load(stream); }
    static void Write(CStream& stream, const CGuid& guid) { guid.Save(stream); }
};

// Level ids (RPG levels, level series, network play). Stream form: int32 count, int32 growth step, the ids.
class CGuidArray : public CDynArray<CGuid, CGuidRule>
{
public:
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
};

struct CRectRule : CPlainRule<CInt4>
{
    static constexpr int32_t StreamSize = 16;
    static void Read(CStream& stream, CInt4& rect) { rect.Load(stream); }
    static void Write(CStream& stream, const CInt4& rect) { rect.Save(stream); }
};

// Rectangles (saved-game headers, computer players). Stream form: int32 count, int32 growth step, the rectangles.
class CRectArray : public CDynArray<CInt4, CRectRule>
{
public:
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
};

struct SPair
{
    int32_t first;
    int32_t second;
};

struct CPairRule : CPlainRule<SPair>
{
    static constexpr int32_t StreamSize = 8;
    static void Read(CStream& stream, SPair& pair) { stream.ReadInt(pair.first).ReadInt(pair.second); }
    static void Write(CStream& stream, const SPair& pair) { stream.WriteInt(pair.first).WriteInt(pair.second); }
};

class CPairArray : public CDynArray<SPair, CPairRule>
{
public:
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
};

// The levels of the series of a level: among the game's RPG level ids, those of archived files in "Levels" named
// after the level, or after the level with "_" and one digit. Empties the list first.
void ListLevelSeries(const char* levelName, CGuidArray& list);
// 1 when world 0 has a level name and a level of its series is present.
int32_t HasNextLevel();
