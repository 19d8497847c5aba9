/*
 * Holds the draw-type table with its inverse, and separately the tessellation levels, as
 * function-local statics shared by all callers. Setters change the forward table and then rebuild
 * the inverse, which GetLodDrawType and IsLodInUse read. Getters answer a fallback for an index
 * out of range.
 */
#include "graphics/meshes/StaticMeshLods.h"

namespace
{

struct LodTable
{
    int32_t lods[MeshLodCount] = {0, 1, 2};
    int32_t drawTypes[MeshLodCount] = {0, 1, 2};

    // Must run after each change of lods, or the levels in use would be reported wrongly. The
    // lowest draw type wins: lods 1, 1, 2 give drawTypes -1, 0, 2, and 0, 1, 1 give 0, 1, -1.
    void UpdateInverse()
    {
        for (int32_t lod = 0; lod < MeshLodCount; ++lod)
        {
            drawTypes[lod] = -1;
            for (int32_t type = 0; type < MeshLodCount && drawTypes[lod] < 0; ++type)
            {
                if (lods[type] == lod)
                    drawTypes[lod] = type;
            }
        }
    }
};

LodTable& Table()
{
    static LodTable table;
    return table;
}

bool InRange(int32_t value)
{
    return value >= 0 && value < MeshLodCount;
}

} // namespace

int32_t GetDrawTypeLod(int32_t drawType)
{
    return InRange(drawType) ? Table().lods[drawType] : 0;
}

int32_t SetDrawTypeLod(int32_t drawType, int32_t lod)
{
    if (!InRange(drawType) || !InRange(lod))
        return 0;
    Table().lods[drawType] = lod;
    Table().UpdateInverse();
    return 1;
}

void SetDetailsLevelLods(int32_t detailsLevel)
{
    const int32_t low[MeshLodCount] = {1, 1, 2};
    const int32_t high[MeshLodCount] = {0, 1, 1};
    // Zero alone selects the low table; other values, negative ones included, take the high one.
    const int32_t* lods = detailsLevel == 0 ? low : high;
    for (int32_t type = 0; type < MeshLodCount; ++type)
        Table().lods[type] = lods[type];
    Table().UpdateInverse();
}

int32_t GetLodDrawType(int32_t lod)
{
    return InRange(lod) ? Table().drawTypes[lod] : -1;
}

bool IsLodInUse(int32_t lod)
{
    return GetLodDrawType(lod) >= 0;
}

void ResetDrawTypeLods()
{
    for (int32_t type = 0; type < MeshLodCount; ++type)
        Table().lods[type] = type;
    Table().UpdateInverse();
}

namespace
{

int32_t (&TessellationLevels())[MeshLodCount]
{
    static int32_t levels[MeshLodCount] = {2, 1, 0};
    return levels;
}

} // namespace

int32_t GetLodTessellationLevel(int32_t lod)
{
    return InRange(lod) ? TessellationLevels()[lod] : 0;
}

int32_t SetLodTessellationLevel(int32_t lod, int32_t level)
{
    if (!InRange(lod))
        return 0;
    TessellationLevels()[lod] = level;
    return 1;
}

void ResetLodTessellationLevels()
{
    const int32_t initial[MeshLodCount] = {2, 1, 0};
    for (int32_t lod = 0; lod < MeshLodCount; ++lod)
        TessellationLevels()[lod] = initial[lod];
}
