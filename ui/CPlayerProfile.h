#pragma once

#include "core/CWStr.h"

#include <cstdint>

// The player profiles and the current one.
class CPlayerProfile
{
public:
    // Makes the profile of that name current; 0 when there is none.
    static int32_t Load(const CWStr& name);
    // The current profile's name; empty when none is current.
    static CWStr GetCurrentName();
};

// Creates a profile of that name; 0 on failure.
int32_t CreatePlayerProfile(const CWStr& name);
