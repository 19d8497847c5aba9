#include "graphics/terrain/DrawDistance.h"

#include <algorithm>

DrawDistanceSettings& GetDrawDistance()
{
    static DrawDistanceSettings settings;
    return settings;
}

float DrawDistanceLowerBound()
{
    const float p = GetDrawDistance().minDistance;
    return p * p * p / 65536.0f + 5.0f;
}

void AddDrawDistance(float delta)
{
    DrawDistanceSettings& s = GetDrawDistance();
    // The lower bound first: an upper bound set below it wins.
    s.distance = std::min(std::max(s.distance + delta, DrawDistanceLowerBound()), s.maxDistance);
}

// The fog factors of the terrain vertices come with the terrain renderer.
void DrawDistanceStep() {}
