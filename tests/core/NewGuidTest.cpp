#include "core/NewGuid.h"

#include <gtest/gtest.h>

TEST(NewGuid, VersionFourInTheTextForm)
{
    CGuid first = NewGuid();
    CGuid second = NewGuid();
    EXPECT_TRUE(first.IsSet());
    EXPECT_FALSE(first == second);
    // "xxxxxxxx-xxxx-4xxx-[89ab]xxx-xxxxxxxxxxxx"
    auto text = first.ToText();
    EXPECT_EQ(text[14], '4');
    EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text.data();
}
