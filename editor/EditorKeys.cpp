/*
 * Switches the terrain arrows on when the binding matches and off when either of its keys goes up.
 */
#include "editor/EditorKeys.h"

#include "players/EditorArrows.h"
#include "ui/KeyBindingTable.h"

#include <array>
#include <cstddef>

int32_t EditorHeldKeyDown(int32_t scanCode, int32_t modifier)
{
    const KeyBinding& binding = GetKeyBindingTable()[ShowEdgeGridBinding];
    std::array<uint8_t, 256> held{};
    // 0 means no modifier; the bounds also keep the index inside the 256 entries.
    if (modifier > 0 && modifier < 256)
        held[static_cast<size_t>(modifier)] = 0x80;
    if (!KeyBindingMatches(binding, scanCode, false, KeyBinding::Editor, held))
        return 0;
    SetEditorArrowsKey(1);
    return 1;
}

void EditorHeldKeyUp(int32_t scanCode)
{
    const KeyBinding& binding = GetKeyBindingTable()[ShowEdgeGridBinding];
    // Scan code 0 is refused first, or it would match a binding without a modifier.
    if (scanCode != 0 && (scanCode == binding.key || scanCode == binding.modifier))
        SetEditorArrowsKey(0);
}
