#pragma once

#include <cstdint>

class CNativeTable;

// Binds the 18 natives of each of the five array types (int[] and the four object arrays).
void BindArrayNatives(CNativeTable& table);
