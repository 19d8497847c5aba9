#include "ui/MenuScreens.h"

#include "core/INTERFACE3/ResourceModule.h"

#include <cstdio>

namespace
{

std::string DialogName(int32_t value)
{
    char name[16];
    std::snprintf(name, sizeof(name), "Dialog%04x", static_cast<unsigned>(value & 0xFFFF));
    return name;
}

} // namespace

SMenuScreenOpening ResolveMenuScreenValue(int32_t value)
{
    if ((value & 0xFF) == MenuScreen::SingleRolePlaying)
        return {(value & 0xFF00) | MenuScreen::Skirmish, 1};
    return {value & 0xFFFF, 0};
}

std::string MenuScreenTemplateName(int32_t value, bool campaigns, bool realTimeHidden)
{
    if ((value & 0xFFFF) == MenuScreen::MainMenu)
    {
        if (campaigns)
            return realTimeHidden ? "DIALOG0001_c_rpg" : "DIALOG0001";
        return realTimeHidden ? "DIALOG0001_rpg" : "DIALOG0001_s_rpg";
    }
    for (const int32_t candidate : {value & 0xFFFF, value & 0xFF})
    {
        const std::string name = DialogName(candidate);
        if (ResourceModule::FindDialog(name))
            return name;
    }
    return {};
}
