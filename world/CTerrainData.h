#pragma once

#include "core/CGuid.h"
#include "core/CStr.h"

#include <cstdint>
#include <vector>

class CStream;

// The contents of a terrain data file: which tiles of the tile set fit which corner patterns.
struct STerrainFile
{
    CStr name;        // read from the body of old files only
    uint8_t kind = 0; // the terrain kind byte
    std::vector<uint16_t> keys;
    CStr environment; // name of the terrain's environment file
};

// The loaded terrain (one for all worlds): its tile set, keyed by the canonical corner pattern of a cell, and the
// reader and writer of terrain data files ("TD" .dat).
//
// A tile key holds four 3-bit corner surfaces (first corner in bits 9-11, second 6-8, third 3-5, fourth 0-2) and
// flags in bits 12-15 (bit 12: the trash variant). A tile entry holds the tile's index in the file (bits 0-8), a
// quarter-turn count (bits 9-10) and a mirror bit (bit 11).
class CTerrainData
{
public:
    static constexpr uint32_t TypeWord = 0x05004454;    // "TD" version 5, in the entry header
    static constexpr uint32_t OldTypeWord = 0x04004454; // "TD" version 4, at the start of the body
    static constexpr int32_t MaxTiles = 513;
    static constexpr uint16_t EndKey = 0xFFFF;
    static constexpr uint16_t TrashFlag = 0x1000;
    static constexpr uint32_t LoadBuckets = 113;
    static constexpr int32_t LoadStage = 1;

    // Reads a file's body. With the entry header's type word TypeWord the body starts with the kind byte; otherwise
    // it must start with OldTypeWord and the name. At most MaxTiles keys are taken; the environment name follows the
    // last key taken (or the end key). 1 when read whole, else 0 with a reason.
    static int32_t Read(CStream& stream, uint32_t entryTypeWord, STerrainFile& file, const char** problem = nullptr);
    // Writes the body of the current form (kind, keys, the end key unless MaxTiles keys are written, environment).
    // 0 when there are more than MaxTiles keys or a key equals the end key.
    static int32_t Write(CStream& stream, const STerrainFile& file);
};

// Replaces bits 0-11 of the key with the smallest of its four rotations and four mirrored rotations (the first of
// equal values: rotations before mirrored ones) and answers the transform: the rotation count n, plus 4 when the
// mirrored form won.
int32_t CanonicalizeTileKey(uint16_t& key);

// Makes the terrain with that file id current (nothing to do when it is current already): the tile table is built
// aside and taken only when the file was read whole, every world recomputes its cell data and the environment file
// is loaded. 1 on success; on failure the previous terrain stays current and a trace line names the file.
int32_t LoadTerrainData(const CGuid& id);
// Loads "Terrains\TEREN1.dat", the terrain of a new empty map, unless a terrain is loaded. 1 when a terrain is
// loaded afterwards.
int32_t LoadDefaultTerrain();
// The next LoadTerrainData loads again, whatever id it gets.
void ForgetTerrain();
// Empties the tile table and forgets the terrain (program exit, tests).
void FreeTerrainData();

// The tiles that fit a cell with these four corner surfaces (with the trash flag: the trash variants), turned and
// mirrored into the cell's orientation; a cell whose corners are all equal takes fixedTurn as every tile's quarter
// turns. Writes at most CTerrainData::MaxTiles entries to out and answers their count (0 for an unknown pattern).
int32_t GetTerrainTiles(const int32_t corners[4], int32_t flag, uint16_t* out, int32_t fixedTurn);

const CGuid& GetCurrentTerrainId();
const CStr& GetCurrentTerrainName();
uint8_t GetCurrentTerrainKind();
// The path of the loaded terrain's environment file ("Terrains\<name>.tex").
const CStr& GetTerrainEnvironmentPath();
// The number of tile lists and the table's bucket count, for tests.
int32_t GetTerrainKeyCount();
uint32_t GetTerrainBucketCount();
