#pragma once

#include <cstdint>

// Starts the role-playing mission "Levels\NAME.mis" with the role-playing rules, the local human as side 0 with a
// character of the first selectable type; the side's first role-playing unit of the mission becomes that character.
// 0 when the mission is missing, no type is selectable or the start fails. With a seed the start repeats: the game's
// random streams and the new character's identity come from it.
int32_t StartQuest(const char* name, const uint32_t* seed = nullptr);
