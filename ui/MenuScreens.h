#pragma once

#include <cstdint>
#include <string>

// Menu screens are named by a 16-bit value: the low byte the screen number, the high byte its page (a campaign
// folder, a slide-show page; the network screens use page 255). Numbers from 0x80 up are actions, not screens.
namespace MenuScreen
{
inline constexpr int32_t Players = 0;
inline constexpr int32_t MainMenu = 1;
inline constexpr int32_t Skirmish = 3;
inline constexpr int32_t SingleRolePlaying = 21;
} // namespace MenuScreen

// The value a screen is built as, and the parameter its dialog is opened with: the single role-playing game is the
// skirmish set-up of the same page opened with parameter 1.
struct SMenuScreenOpening
{
    int32_t value = 0;
    int32_t parameter = 0;
};
SMenuScreenOpening ResolveMenuScreenValue(int32_t value);

// The dialog template of a screen value in the program's resources (and a loaded pack before them): for the main
// menu one of its four variants, by whether campaigns exist and whether the real-time game is hidden; otherwise
// "Dialog%04x" of the whole value and, when there is none, of the screen number alone. Empty when neither exists.
std::string MenuScreenTemplateName(int32_t value, bool campaigns, bool realTimeHidden);
