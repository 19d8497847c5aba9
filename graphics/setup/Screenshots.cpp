#include "graphics/setup/Screenshots.h"

// Screenshots and frame dumps come with the debug screen; until then nothing is written.
int32_t TakeScreenshot()
{
    return 0;
}

void FrameDumpStep() {}
