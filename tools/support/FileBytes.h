#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads a whole physical file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes);
// Writes a whole physical file, replacing it; false when it cannot be written.
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);
