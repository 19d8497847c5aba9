#pragma once

#include "core/CGuid.h"
#include "core/CWStr.h"

#include <cstdint>
#include <string>
#include <vector>

// An RPG character: its type (-1 none), name and identity as a set-up slot carries it, and what it has reached: its
// experience and level, three point counters and the names of the levels it has visited.
struct CRPGCharacterData
{
    static constexpr int32_t PointCounters = 3;

    int32_t type = -1;
    CWStr name;
    CGuid id;
    double experience = 0;
    int32_t level = 0;
    int32_t points[PointCounters] = {};
    std::vector<std::string> levelNames;

    // Adds a level name in its normal form (lower case, forward slashes as backslashes) unless it is there; 1 when
    // it was added, 0 for an empty or known name.
    int32_t AddLevelName(const char* name);
};
