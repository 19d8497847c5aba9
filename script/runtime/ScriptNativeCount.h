#pragma once

#include <cstdint>

// Natives in the global native table; compiled modules call them by their index, 0 to 2483.
constexpr int32_t kScriptNativeCount = 2484;
