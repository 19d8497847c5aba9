// The console's line for the role-playing screens' commands of the local character refuses what it cannot send.
#include "app/DeterminismCommands.h"

#include <gtest/gtest.h>

namespace
{

TEST(HeroCommand, MalformedLinesAndLinesWithoutACharacterInPlayAreRefused)
{
    const char* const lines[] = {
        "",                           // no command
        "buy",                        // not a number
        "70000",                      // past the command numbers
        "41 1 2 3 4",                 // a fourth number
        "41 1 with",                  // a keyword without its type
        "41 1 from DevShopUnit",      // an unknown keyword
        "41 1 with NoSuchObjectType", // an unknown type
        "36 item NoSuchObjectType",
        "42",                         // well formed, but no game and no character
    };
    for (const char* line : lines)
        EXPECT_EQ(HeroCommandCommand(line), 0) << line;
}

} // namespace
