#include "core/Version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

TEST(Version, TextHasFourParts)
{
    std::string text = ProductVersionText();
    EXPECT_EQ(std::count(text.begin(), text.end(), '.'), 3);
}
