#pragma once

// Golden renders of the sound tests: interleaved stereo written as a wave file and compared byte for byte with
// tests/sound/golden/<name>; the test program's "--update-golden" writes the file again (and skips the test).
#include "sound/WaveFileWriter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace soundtest
{

inline void ExpectGoldenWave(const std::string& name, const std::vector<int16_t>& stereo)
{
    SWaveFileFormat format;
    format.channels = 2;
    const std::vector<uint8_t> rendered = WriteWaveBytes(format, stereo.data(), stereo.size());
    const char* source = std::getenv("TARNHELVE_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string golden = std::string(source) + "/tests/sound/golden/" + name;
    const std::vector<std::string> arguments = testing::internal::GetArgvs();
    if (std::find(arguments.begin(), arguments.end(), "--update-golden") != arguments.end())
    {
        testsupport::WriteFileBytes(golden, std::vector<unsigned char>(rendered.begin(), rendered.end()));
        GTEST_SKIP() << "rewrote " << golden;
    }
    ASSERT_TRUE(std::filesystem::exists(golden)) << golden;
    const std::vector<unsigned char> expected = testsupport::ReadFileBytes(golden);
    EXPECT_TRUE(std::equal(rendered.begin(), rendered.end(), expected.begin(), expected.end()))
        << "the mix differs from " << golden;
}

} // namespace soundtest
