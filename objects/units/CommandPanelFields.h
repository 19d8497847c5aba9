#pragma once

#include <cstdint>

// Type record words that only the command panel reads.

// A magic type (class 0x821): the icon its cast button shows instead of the script command's (0 or below: the
// command's own), and the maximum magic a role-playing character needs for it (the same word as a carried
// artefact's requirement).
namespace MagicPanelFields
{
inline constexpr int32_t Icon = 99;
inline constexpr int32_t RequiredMaxMagic = 65;
} // namespace MagicPanelFields

// A carried artefact type (consumables and their teaching class): the icon of its button among the artefact entries
// (-1 none).
namespace ArtefactPanelFields
{
inline constexpr int32_t Icon = 67;
} // namespace ArtefactPanelFields

// A skill-level record: the icons of the skill's button while off and while on, and the value its entry adds to the
// panel's cost offset.
namespace SkillPanelFields
{
inline constexpr int32_t IconOff = 2;
inline constexpr int32_t IconOn = 3;
inline constexpr int32_t CostValue = 4;
} // namespace SkillPanelFields
