#pragma once

#include "platform/Environment.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace testsupport
{

// Seed files by name with the bytes a writer gives them.
using CorpusSeedList = std::vector<std::pair<const char*, std::vector<uint8_t>>>;

// Expects the corpus of the fuzz target (tests/fuzz/corpus/<target>/ below TARNHELVE_SOURCE_DIR) to hold the seeds
// as given; with TARNHELVE_WRITE_SEEDS=1 they are written there first.
inline void ExpectCorpusSeeds(const std::string& target, const CorpusSeedList& seeds)
{
    const std::string folder =
        platform::GetEnvironmentValue("TARNHELVE_SOURCE_DIR").value_or(".") + "/tests/fuzz/corpus/" + target + "/";
    for (const auto& [name, seed] : seeds)
    {
        if (platform::GetEnvironmentValue("TARNHELVE_WRITE_SEEDS").value_or("") == "1")
            std::ofstream(folder + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
        const std::vector<unsigned char> file = ReadFileBytes(folder + name);
        EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.end()), seed) << name;
    }
}

} // namespace testsupport
