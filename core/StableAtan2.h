#pragma once

// atan2 computed from additions, multiplications, divisions and comparisons of doubles only, each rounded exactly as
// IEEE 754 says. Every machine gets the same bits from it, whatever its C library, so game logic whose results enter
// the network checksum uses it instead of std::atan2. Within a few units in the last place of the exact value.
double StableAtan2(double y, double x);
