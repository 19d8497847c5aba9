#pragma once

#include "core/CWStr.h"

#include <cstdint>

class CActive;

// The words of a carried artefact's type record that only its use list reads: the index of its use or upgrade title
// ("translateUse%d", "translateUpgrade%d"; negative: the artefact has no title) and a second index handed on with it.
namespace ArtefactTextFields
{
inline constexpr int32_t UseIndex = 58;
inline constexpr int32_t SecondIndex = 59;
} // namespace ArtefactTextFields

// What an artefact type does, line by line, for its tooltip and the role-playing screens: the unique line, the
// carried item's description or the effects of the flag bits, then (role-playing games only) the weight and the
// requirements the viewer does not meet, then the other pieces of the carried item's set. Lines after the first (or
// every line, with alwaysSeparate) are preceded by the separator. A viewer value of -1 leaves its requirement out;
// rpgMoney below 0 shows the type's own value as RPG money. Type -1, a type the database lacks and a type without
// description give the empty text.
void BuildArtefactDescription(int32_t typeId, int32_t rpgMoney, const CWStr& separator, int32_t showWeight,
                              int32_t showUnique, int32_t showSet, int32_t alwaysSeparate, CWStr& out,
                              int32_t viewerLevel, int32_t viewerMagic, int32_t viewerStrength, CActive* viewer);

// The entry of an artefact in a use list: its title ("translateUpgrade%d" with upgrade, else "translateUse%d") and
// the title followed by the description and, for a healing or magic artefact, the key of its command. Answers 0
// and leaves the outputs when the type is -1 or has no use index.
int32_t BuildUseText(int32_t typeId, CWStr& title, CWStr& text, int32_t& useIndex, int32_t& secondIndex,
                     int32_t upgrade);
