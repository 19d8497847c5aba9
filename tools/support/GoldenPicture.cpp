/*
 * Judges a rendered picture against a stored PNG, or stores it as the new reference. The buffer is
 * checked against its stated size first; then the reference is read, the sizes are matched and the
 * channel differences are gathered in one pass that also fills a difference picture. Two limits
 * decide the result, one on the share of clearly wrong pixels and one on the average error, and
 * only a picture beyond a limit has its evidence written out.
 */
#include "tools/support/GoldenPicture.h"

#include "platform/PngFile.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace
{

// A worst channel difference of 8 still counts as equal; 9 does not.
constexpr int32_t ChannelTolerance = 8;
constexpr double MaxDifferingShare = 0.005;
constexpr double MaxMeanDifference = 1.0;
// The difference picture's grey per unit of channel difference.
constexpr int32_t DifferenceGain = 8;

// Channel 0 is the low byte: for 0x00332211, c = 1 gives 0x22.
int32_t Channel(uint32_t pixel, int32_t c)
{
    return static_cast<int32_t>((pixel >> (8 * c)) & 0xFF);
}

GoldenComparison Failed(const std::string& message)
{
    GoldenComparison result;
    result.message = message;
    return result;
}

} // namespace

GoldenComparison CompareWithGolden(const std::string& goldenFolder, const std::string& outputFolder,
                                   const std::string& name, int32_t width, int32_t height,
                                   const std::vector<uint32_t>& pixels, bool update)
{
    const std::string goldenPath = (std::filesystem::path(goldenFolder) / (name + ".png")).string();
    std::string error;
    if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) || width <= 0 || height <= 0)
        return Failed(name + ": the picture has no pixels of its size");
    // Handled before the reference is read, so a missing one can be created this way.
    if (update)
    {
        if (!platform::PngWrite(goldenPath, width, height, pixels.data(), true, error))
            return Failed(name + ": cannot write the golden picture " + goldenPath + ": " + error);
        GoldenComparison result;
        result.matches = true;
        result.message = "golden picture rewritten: " + goldenPath;
        return result;
    }
    int32_t goldenWidth = 0;
    int32_t goldenHeight = 0;
    std::vector<uint32_t> golden;
    if (!platform::PngRead(goldenPath, goldenWidth, goldenHeight, golden, error))
        return Failed(name + ": no golden picture " + goldenPath + ": " + error);
    // The pixel loop uses one index for both pictures, so their sizes must agree before it starts.
    if (goldenWidth != width || goldenHeight != height)
    {
        std::ostringstream message;
        message << name << ": size " << width << "x" << height << ", golden " << goldenWidth << "x" << goldenHeight;
        return Failed(message.str());
    }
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
        // A worst difference of 10 gives grey 80; from 32 up the product passes 255 and is held at
        // white.
        const auto shade = static_cast<uint32_t>(std::min(255, worst * DifferenceGain));
        difference[i] = shade | shade << 8 | shade << 16;
    }
    const double share = static_cast<double>(differing) / static_cast<double>(pixels.size());
    const double mean = static_cast<double>(total) / static_cast<double>(pixels.size() * 3);
    GoldenComparison result;
    // Both limits must hold, and both include their bound. In a 100x100 picture 50 differing
    // pixels pass and 51 fail. A shift of 2 in every channel marks no pixel as differing, yet its
    // mean of 2.0 fails.
    if (share <= MaxDifferingShare && mean <= MaxMeanDifference)
    {
        result.matches = true;
        return result;
    }
    std::error_code ignored;
    std::filesystem::create_directories(outputFolder, ignored);
    result.actualPath = (std::filesystem::path(outputFolder) / (name + "-actual.png")).string();
    result.differencePath = (std::filesystem::path(outputFolder) / (name + "-difference.png")).string();
    platform::PngWrite(result.actualPath, width, height, pixels.data(), true, error);
    platform::PngWrite(result.differencePath, width, height, difference.data(), true, error);
    std::ostringstream message;
    message << name << ": " << differing << " pixels differ (" << share * 100.0 << "%), mean difference " << mean
            << "; actual " << result.actualPath << ", difference " << result.differencePath;
    result.message = message.str();
    return result;
}
