#pragma once

#include "core/CStr.h"

#include <cstdint>

// The player table's banner names: one file name of the banner folder per player number (0..15), empty when the
// player has none. Network set-up and saved games fill it; the renderer loads the named pictures.
inline constexpr int32_t PlayerTableSize = 16;
// The name of a player number; a number outside the table answers an empty name that is not kept.
CStr& PlayerTableBanner(int32_t player);
// Empties every name (a new game, tests).
void ClearPlayerTableBanners();

// The banners the development data holds for the four sides of its skirmish: "Banner0.tex" to "Banner3.tex".
inline constexpr int32_t DemoBannerCount = 4;
CStr DemoBannerName(int32_t side);
