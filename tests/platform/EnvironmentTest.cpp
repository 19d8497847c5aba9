#include "platform/Environment.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(Environment, EmptyValueCountsAsUnset)
{
    setenv("TARNHELVE_TEST_EMPTY", "", 1);
    setenv("TARNHELVE_TEST_SET", "x", 1);
    EXPECT_FALSE(platform::GetEnvironmentValue("TARNHELVE_TEST_EMPTY").has_value());
    EXPECT_EQ(platform::GetEnvironmentValue("TARNHELVE_TEST_SET").value_or(""), "x");
}
