#pragma once

#include "core/CStr.h"

#include <cstdint>

// A console line waiting for its tick of the console clock.
struct CConsoleTimedCommand
{
    uint32_t tick = 0;
    // When not 0 the line is queued again this many ticks after each run.
    int32_t interval = 0;
    // Runs still to come including this one; 0 means without end.
    int32_t count = 0;
    CStr text;
    // Queued by a line from a level script: runs restricted as well.
    bool restricted = false;
};
