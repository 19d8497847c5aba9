#pragma once

#include "core/INTERFACE3/resources/ResourcePack.h"

#include <string>

// A pack's entries and every decoded field, as text for modders.
std::string DumpResourcePack(const CResourcePack& pack);
