/*
 * Reads environment variables, where an empty value counts as none, and raises signals in the test
 * process to see them recorded as a request.
 */
#include "platform/Environment.h"

#include "platform/Termination.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

TEST(Environment, EmptyValueCountsAsUnset)
{
    setenv("TARNHELVE_TEST_EMPTY", "", 1);
    setenv("TARNHELVE_TEST_SET", "x", 1);
    EXPECT_FALSE(platform::GetEnvironmentValue("TARNHELVE_TEST_EMPTY").has_value());
    EXPECT_EQ(platform::GetEnvironmentValue("TARNHELVE_TEST_SET").value_or(""), "x");
}

TEST(Termination, SignalsAreNotedInsteadOfEndingTheProcess)
{
    platform::InstallTerminationHandler();
    for (const int signal : {SIGTERM, SIGINT})
    {
        // Cleared for each signal, so SIGINT cannot pass on the request SIGTERM left.
        platform::ClearTerminationRequest();
        EXPECT_FALSE(platform::TerminationRequested());
        // raise returns after the handler has run, so the flag can be read at once.
        ASSERT_EQ(raise(signal), 0);
        EXPECT_TRUE(platform::TerminationRequested()) << signal;
    }
    platform::ClearTerminationRequest();
}
