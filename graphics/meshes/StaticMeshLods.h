#pragma once

#include <cstdint>

// The draw-type level-of-detail table of static meshes: the level of detail drawn for draw types 0, 1 and 2, and
// its inverse, which tells the loaders which levels of detail are in use (the others are neither built nor loaded).
inline constexpr int32_t MeshLodCount = 3;

int32_t GetDrawTypeLod(int32_t drawType);
// Sets one entry (both values 0..2, otherwise nothing changes); answers 1 when it changed the table.
int32_t SetDrawTypeLod(int32_t drawType, int32_t lod);
// The "DetailsLevel" setting: 0 gives the table 1, 1, 2; 1 and 2 give 0, 1, 1.
void SetDetailsLevelLods(int32_t detailsLevel);
// The first draw type that uses a level of detail, or -1.
int32_t GetLodDrawType(int32_t lod);
bool IsLodInUse(int32_t lod);
// Back to 0, 1, 2.
void ResetDrawTypeLods();

// The tessellation level of patch models per level of detail (initially 2, 1 and 0: three segments per patch edge,
// two, flat). A level is stored as given (levels outside 0..15 tessellate flat); an index outside 0..2 changes
// nothing and answers 0. It takes effect when a mesh is next built from its text.
int32_t GetLodTessellationLevel(int32_t lod);
int32_t SetLodTessellationLevel(int32_t lod, int32_t level);
void ResetLodTessellationLevels();
