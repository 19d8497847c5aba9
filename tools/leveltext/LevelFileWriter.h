#pragma once

#include "core/CGuid.h"

#include <cstdint>
#include <string>
#include <vector>

// Level (.lnd) and mission (.mis) files made by the game's own writers (CW::CreateEmpty, the cell setters,
// CW::SaveLevel and CW::SaveMission) in a scratch file system of their own.

struct SResourceField
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t amount = 10;
};

// A rectangle of cells whose corners all take the rock surface: the cells inside cannot be walked.
struct SRockCells
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// A rectangle of cells dug out of the tunnel level: their tunnel byte (the shape variant, below 64) marks them as
// tunnel cells of the level file.
struct STunnelCells
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t variant = 0;
};

// A rectangle of cells water fills: the corners inside it sink to the bed, and every corner of it, its edge included,
// takes the water surface. The edge corners keep the ground's height, so the cells along its edge are its banks.
struct SRiverCells
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bed = 0;
    int32_t surface = 0;
};

struct SLevelSpec
{
    std::string name;
    int32_t width = 64;
    int32_t height = 64;
    int32_t border = 16;
    // Hills: bumps drawn from the seed; otherwise flat ground at 2048.
    bool hills = false;
    uint32_t seed = 0;
    // Water surface height over the whole map, or -1 for none.
    int32_t water = -1;
    std::vector<SResourceField> resources;
    std::vector<SRockCells> rock;
    std::vector<STunnelCells> tunnels;
    CGuid guid;
    std::vector<SRiverCells> rivers;
};

struct SStartPoint
{
    int32_t player = 0;
    int32_t x = 0;
    int32_t y = 0;
};

struct SNamedPoint
{
    std::string name;
    int32_t key = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t heading = 0;
};

// A rectangle of cells a mission lays road on: every cell of it takes the road surface, so that each 2 x 2 block of
// it is a road block. The mission keeps them as its changes to the level's surfaces.
struct SRoadCells
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct SMissionSpec
{
    std::string name;
    std::vector<SStartPoint> players;
    std::vector<SNamedPoint> points;
    // Object lines, written as they stand behind the objects of the world.
    std::vector<std::string> objects;
    CGuid guid;
    // The game-type script the mission is played with ("Scripts\GameTypes\Single\<name>.kco"); empty for none.
    std::string gameType;
    std::vector<SRoadCells> roads;
};

// A file as an archive entry takes it (body, type word, identity) and as a loose file (entry header and body).
struct SWrittenFile
{
    std::vector<uint8_t> body;
    uint32_t typeWord = 0;
    CGuid guid;
    std::vector<uint8_t> whole;
};

// The terrain data file a level is made on: its name in "Terrains" ("TEREN1" for the standard set), its identity
// and its bytes as a loose file (BuildTerrainFile).
struct STerrainSource
{
    std::string name = "TEREN1";
    CGuid guid;
    std::vector<uint8_t> file;
};

// The standard tile set "TEREN1" (every pattern of at most two of the eight surfaces) under its fixed identity.
STerrainSource StandardTerrain();

// Writes the level file of spec on the terrain. False with a reason.
bool WriteLevelFile(const SLevelSpec& spec, const STerrainSource& terrain, SWrittenFile& out, std::string& error);
// Writes a mission on a level file (a loose file as WriteLevelFile makes it). False with a reason.
bool WriteMissionFile(const SMissionSpec& spec, const std::vector<uint8_t>& levelFile, SWrittenFile& out,
                      std::string& error);
// The version, size, names and identities of a level or mission file (loose) and, for a mission, the checksum line
// its loading traces ("CW::RCRC  0x..., 0x... tick=0"); the mission's level file must be among levelFiles.
bool DescribeLevelFile(const std::vector<uint8_t>& file, const std::vector<std::vector<uint8_t>>& levelFiles,
                       std::string& text, std::string& error);
// The same for a file registered in the program's file system under that name.
bool DescribeRegisteredLevelFile(const char* name, std::string& text, std::string& error);
