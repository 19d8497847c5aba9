#include "core/Version.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

TEST(Version, TextHasFourParts)
{
    std::string text = ProductVersionText();
    EXPECT_EQ(std::count(text.begin(), text.end(), '.'), 3);
}
