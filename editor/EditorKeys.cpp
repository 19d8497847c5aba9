#include "editor/EditorKeys.h"

#include "players/EditorArrows.h"
#include "ui/KeyBindingTable.h"

int32_t EditorHeldKeyDown(int32_t scanCode, int32_t modifier)
{
    const KeyBinding& binding = GetKeyBindingTable()[ShowEdgeGridBinding];
    if (!KeyBindingMatches(binding, scanCode, modifier, KeyBinding::Editor | KeyBinding::Active))
        return 0;
    SetEditorArrowsKey(1);
    return 1;
}

void EditorHeldKeyUp(int32_t scanCode)
{
    const KeyBinding& binding = GetKeyBindingTable()[ShowEdgeGridBinding];
    if (scanCode != 0 && (scanCode == binding.key || scanCode == binding.modifier))
        SetEditorArrowsKey(0);
}
