// Which template a menu screen value is built from, and the value and parameter it is opened with.
#include "ui/MenuScreens.h"

#include "core/INTERFACE3/ResourceModule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{

TEST(MenuScreens, TheMainMenuTakesItsVariantAndOtherScreensFallBackFromTheirPageToTheirNumber)
{
    ResourceModule::UseProgramResources();
    struct SCase
    {
        int32_t value;
        bool campaigns;
        bool hidden;
        const char* name;
    } const cases[] = {
        {0x0001, true, false, "DIALOG0001"},
        {0x0001, false, false, "DIALOG0001_s_rpg"},
        {0x0001, false, true, "DIALOG0001_rpg"},
        {0x0001, true, true, "DIALOG0001_c_rpg"},
        {0x0000, false, false, "Dialog0000"},
        // No template of page 1: the screen number's own.
        {0x0100, false, false, "Dialog0000"},
        {0xFF1B, false, false, "Dialogff1b"},
        // Neither the page's nor the number's template exists.
        {0x011B, false, false, ""},
    };
    for (const SCase& c : cases)
    {
        EXPECT_EQ(MenuScreenTemplateName(c.value, c.campaigns, c.hidden), c.name) << std::hex << c.value;
    }
}

TEST(MenuScreens, TheSingleRolePlayingGameIsTheSkirmishSetUpOfItsPageWithParameterOne)
{
    struct SCase
    {
        int32_t value;
        int32_t shown;
        int32_t parameter;
    } const cases[] = {{0x0115, 0x0103, 1}, {0x0015, 0x0003, 1}, {0x0103, 0x0103, 0}, {0xFF04, 0xFF04, 0}};
    for (const SCase& c : cases)
    {
        const SMenuScreenOpening opening = ResolveMenuScreenValue(c.value);
        EXPECT_EQ(opening.value, c.shown) << std::hex << c.value;
        EXPECT_EQ(opening.parameter, c.parameter) << std::hex << c.value;
    }
}

} // namespace
