#pragma once

#include <cstdint>
#include <span>

// The program's own resource pack, compiled from resources/game.rc while the program is built.
std::span<const uint8_t> ProgramResourcePack();
