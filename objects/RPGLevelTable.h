#pragma once

#include <cstdint>
#include <vector>

// One level of the RPG level table: the experience that reaches it and the points it gives the character's first
// and second point counters.
struct SRPGLevel
{
    double threshold = 0;
    int32_t pointsA = 0;
    int32_t pointsB = 0;
};

// The developers' level table (entry i is level i + 1) for RPG unit types without experience levels of their own.
void SetRPGLevelTable(std::vector<SRPGLevel> levels);
const std::vector<SRPGLevel>& GetRPGLevelTable();
