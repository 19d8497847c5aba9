#pragma once

#include <cstdint>

// How far the terrain is drawn, in cells. The frame shrinks the distance after slow frames and lets it grow again
// after fast ones, between the lower bound p^3 / 65536 + 5 of the curve parameter p and the upper bound.
struct DrawDistanceSettings
{
    float distance = 50.0f;
    // The curve parameter p (130 gives a lower bound of 38.52).
    float minDistance = 130.0f;
    float maxDistance = 266.0f;
    // While set the distance does not grow.
    int32_t lock = 0;
    // Set by the view's fog step when the farthest vertex lies more than 3 cells inside the distance.
    int32_t windowInside = 0;
};

DrawDistanceSettings& GetDrawDistance();
float DrawDistanceLowerBound();
// Moves the distance by delta within its bounds.
void AddDrawDistance(float delta);
// The per-view fog factors and draw distance of the visible terrain (after the view check).
void DrawDistanceStep();
