/*
 * Ties the tests' picture check to CompareWithGolden, supplying both folders and the update switch
 * and turning the outcome into a gtest result. SetUpdateGoldens affects only the comparisons made
 * after it.
 */
#include "tests/support/GoldenImage.h"

#include "platform/Environment.h"
#include "tools/support/GoldenPicture.h"

#include <filesystem>

namespace testsupport
{

namespace
{

bool g_update = false;

std::string GoldenFolder()
{
    const std::string source = platform::GetEnvironmentValue("TARNHELVE_SOURCE_DIR").value_or(".");
    return source + "/tests/graphics/golden";
}

std::string OutputFolder()
{
    const std::string bin = platform::GetEnvironmentValue("TARNHELVE_BIN_DIR").value_or(".");
    // A binary folder "build/bin" gives "build/golden-out"; the default "." has an empty parent,
    // which gives "golden-out" in the working directory.
    return (std::filesystem::path(bin).parent_path() / "golden-out").string();
}

} // namespace

void SetUpdateGoldens(bool update)
{
    g_update = update;
}

::testing::AssertionResult MatchesGolden(const std::string& scene, int32_t width, int32_t height,
                                         const std::vector<uint32_t>& pixels)
{
    const GoldenComparison result =
        CompareWithGolden(GoldenFolder(), OutputFolder(), scene, width, height, pixels, g_update);
    if (!result.matches)
        return ::testing::AssertionFailure() << result.message;
    return ::testing::AssertionSuccess() << result.message;
}

} // namespace testsupport
