/*
 * Holds the single pick record; ending a pick only clears the flag, so the cell found stays
 * readable afterwards.
 */
#include "graphics/terrain/TerrainPick.h"

TerrainPickState& TerrainPick()
{
    static TerrainPickState state;
    return state;
}

void BeginTerrainPick()
{
    TerrainPickState& pick = TerrainPick();
    pick.enabled = 1;
    pick.x = -1;
    pick.y = -1;
    pick.level = -1;
    pick.depth = 1000.0f;
}

void EndTerrainPick()
{
    TerrainPick().enabled = 0;
}
