#pragma once

#include <cstdint>

// Starts the role-playing mission "Levels\NAME.mis" with the role-playing rules, the local human as side 0 with a
// character of the first selectable type; the side's first role-playing unit of the mission becomes that character.
// 0 when the mission is missing, no type is selectable or the start fails.
int32_t StartQuest(const char* name);
