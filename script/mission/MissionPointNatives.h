#pragma once

class CNativeTable;

// Binds the mission natives that read the named points of the host's world and change or ask about that world: the
// two members each of PointExist, GetPointX, GetPointY, GetPointZ and GetPointAlpha, GetTerrainType, SetGameRect,
// SetLimitedStepRect, SetAllBridgesImmortal, IsPointLocatedByAnyPlayer, IsPointLocatedByAllPlayers and
// IsPathAccessible.
void BindMissionPointNatives(CNativeTable& table);
