#include "graphics/setup/FrameRate.h"

float& PublishedFrameRate()
{
    static float rate = 0.0f;
    return rate;
}

// The overlay comes with the debug screen; until then nothing is measured here.
void DrawFrameStats() {}
