#include "tests/support/GoldenImage.h"

#include "platform/Environment.h"
#include "platform/PngFile.h"

#include <cstdlib>
#include <filesystem>

namespace testsupport
{

namespace
{

constexpr int32_t ChannelTolerance = 8;
constexpr double MaxDifferingShare = 0.005;
constexpr double MaxMeanDifference = 1.0;

bool g_update = false;

std::string GoldenPath(const std::string& scene)
{
    const std::string source = platform::GetEnvironmentValue("TARNHELVE_SOURCE_DIR").value_or(".");
    return source + "/tests/graphics/golden/" + scene + ".png";
}

std::filesystem::path OutputFolder()
{
    const std::string bin = platform::GetEnvironmentValue("TARNHELVE_BIN_DIR").value_or(".");
    std::filesystem::path folder = std::filesystem::path(bin).parent_path() / "golden-out";
    std::filesystem::create_directories(folder);
    return folder;
}

int32_t Channel(uint32_t pixel, int32_t c)
{
    return static_cast<int32_t>((pixel >> (8 * c)) & 0xFF);
}

} // namespace

void SetUpdateGoldens(bool update)
{
    g_update = update;
}

::testing::AssertionResult MatchesGolden(const std::string& scene, int32_t width, int32_t height,
                                         const std::vector<uint32_t>& pixels)
{
    std::string error;
    if (g_update)
    {
        if (!platform::PngWrite(GoldenPath(scene), width, height, pixels.data(), true, error))
            return ::testing::AssertionFailure() << "cannot write the golden picture: " << error;
        return ::testing::AssertionSuccess() << "golden picture rewritten";
    }
    int32_t goldenWidth = 0;
    int32_t goldenHeight = 0;
    std::vector<uint32_t> golden;
    if (!platform::PngRead(GoldenPath(scene), goldenWidth, goldenHeight, golden, error))
        return ::testing::AssertionFailure() << "no golden picture " << GoldenPath(scene) << ": " << error;
    if (goldenWidth != width || goldenHeight != height)
        return ::testing::AssertionFailure() << "size " << width << "x" << height << ", golden " << goldenWidth << "x"
                                             << goldenHeight;
    int64_t differing = 0;
    int64_t total = 0;
    std::vector<uint32_t> difference(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        int32_t worst = 0;
        for (int32_t c = 0; c < 3; ++c)
        {
            const int32_t d = std::abs(Channel(pixels[i], c) - Channel(golden[i], c));
            total += d;
            worst = std::max(worst, d);
        }
        differing += worst > ChannelTolerance ? 1 : 0;
        const auto shade = static_cast<uint32_t>(std::min(255, worst * 8));
        difference[i] = shade | shade << 8 | shade << 16;
    }
    const double share = static_cast<double>(differing) / static_cast<double>(pixels.size());
    const double mean = static_cast<double>(total) / static_cast<double>(pixels.size() * 3);
    if (share <= MaxDifferingShare && mean <= MaxMeanDifference)
        return ::testing::AssertionSuccess();
    const std::filesystem::path folder = OutputFolder();
    const std::string actualPath = (folder / (scene + "-actual.png")).string();
    const std::string differencePath = (folder / (scene + "-difference.png")).string();
    platform::PngWrite(actualPath, width, height, pixels.data(), true, error);
    platform::PngWrite(differencePath, width, height, difference.data(), true, error);
    return ::testing::AssertionFailure() << scene << ": " << differing << " pixels differ (" << share * 100.0
                                         << "%), mean difference " << mean << "; actual " << actualPath
                                         << ", difference " << differencePath;
}

} // namespace testsupport
