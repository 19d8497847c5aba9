/*
 * Holds one mutable colour that its callers share through the same pointer.
 */
#include "graphics/terrain/TerrainShade.h"

float* TerrainShadeColor()
{
    static float colour[3] = {255.0f, 255.0f, 255.0f};
    return colour;
}
