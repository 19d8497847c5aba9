#include "graphics/setup/FrameRate.h"

float& PublishedFrameRate()
{
    static float rate = 0.0f;
    return rate;
}
