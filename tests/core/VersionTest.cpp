#include "core/Version.h"

#include <gtest/gtest.h>

#include <string>

TEST(Version, TextAgreesWithTheNumberedParts)
{
    // Both come from the build's one version; the text is what tools print, the parts what the game reports.
    const CProductVersion version;
    const std::string parts = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                              std::to_string(version.patch) + "." + std::to_string(version.build);
    EXPECT_EQ(std::string(ProductVersionText()), parts);
}
