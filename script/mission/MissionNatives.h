#pragma once

#include <cstdint>

class CNativeTable;

// Binds the natives of the mission scripts: EndMission, the global RaiseCustomEvent and the mission class's families
// (state and goals, texts and briefings, talk, areas and weather, objects, points, statistics and the interface).
void BindMissionNatives(CNativeTable& table);

// Custom event n (0..8) with four values for the host of every world of the world table, in table order; n outside
// 0..8 does nothing.
void RaiseCustomEvent(int32_t n, int32_t a, int32_t b, int32_t c, int32_t d);
