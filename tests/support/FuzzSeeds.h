#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{

// Seeds of the object-archive fuzz target come from the object tests' saved forms: with TARNHELVE_OBJARCHIVE_SEEDS
// naming a folder, the file `name` there gets one reference (the target's
// first byte) followed by the form; without it nothing is written.
void WriteObjectArchiveSeed(const std::string& name, const std::vector<uint8_t>& form);

} // namespace testsupport
