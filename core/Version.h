#pragma once

#include <cstdint>

// The product version in four parts, as the game reports it.
struct CProductVersion
{
    uint16_t major = TARNHELVE_VERSION_MAJOR;
    uint16_t minor = TARNHELVE_VERSION_MINOR;
    uint16_t patch = TARNHELVE_VERSION_PATCH;
    uint16_t build = TARNHELVE_VERSION_TWEAK;
};

const char* ProductVersionText();
