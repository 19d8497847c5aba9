/*
 * Checks the map editor in two ways: starting it through CGame with an editor service installed,
 * and holding the key that shows its arrows. Both tests change process-wide state, namely the game
 * state, the editor's switches and the key binding table. Each therefore ends by putting back what
 * it changed, and new checks belong before that last part.
 */
#include "app/state/CGame.h"
#include "core/TService.h"
#include "app/state/GameFlowValues.h"
#include "editor/CLevelEditor.h"
#include "editor/EditorKeys.h"
#include "editor/EditorServices.h"
#include "objects/ClassIds.h"
#include "players/EditorArrows.h"
#include "tests/support/DefaultTerrain.h"
#include "ui/KeyBindingTable.h"
#include "world/CW.h"

#include <gtest/gtest.h>

namespace
{

TEST(LevelEditor, TheEditorStartsAsTheControllerOfItsEmptyMap)
{
    const testsupport::DefaultTerrain terrain;
    CEditorServices editor;
    // Declared after the service it points at, so it is destroyed first.
    TServiceInstall<CEditorService> install(&editor);
    CGame::WriteState(CGame::StateFrontEnd);
    ASSERT_EQ(CGame::StartEditor(), 1);
    auto* controller = dynamic_cast<CLevelEditor*>(CGame::GetLocalController());
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetMapWidth(), 96);
    EXPECT_EQ(controller->GetMapHeight(), 96);
    // Saved games know the editor as the local controller it is.
    EXPECT_EQ(controller->GetClassId(), ClassIds::LocalPlayer);
    EXPECT_EQ(editor.IsAltFolderSwitchOn(), 0);
    EditorAltFolderSwitch() = 1;
    EXPECT_EQ(editor.IsAltFolderSwitchOn(), 1);
    EditorAltFolderSwitch() = 0;
    // The game rectangle override: switched on, the rectangle given as four numbers.
    CInt4 rect;
    EXPECT_EQ(editor.GetGameRectOverride(rect), 0);
    EXPECT_EQ(SetEditorGameRect("10, 20, 30, 40"), 1);
    // Three numbers, a word among them, a number beyond 32 bits and an empty text are all refused.
    // None of them may touch the rectangle set before, which is read back below as 10, 20, 30, 40.
    for (const char* bad : {"1, 2, 3", "1, 2, x, 4", "1, 2, 3, 99999999999", ""})
        EXPECT_EQ(SetEditorGameRect(bad), 0) << bad;
    EditorGameRectSwitch() = 1;
    EXPECT_EQ(editor.GetGameRectOverride(rect), 1);
    EXPECT_EQ(rect, CInt4(10, 20, 30, 40));
    EditorGameRectSwitch() = 0;
    EditorGameRect() = CInt4();
    CGame::CloseGame();
    CGame::WriteState(CGame::StateStartUp);
    EXPECT_EQ(CGame::GetLocalController(), nullptr);
}

TEST(LevelEditor, TheShowLinksKeyShowsTheArrowsWhileHeldInTheEditor)
{
    constexpr int32_t G = 0x22;
    constexpr int32_t H = 0x23;
    constexpr int32_t Alt = 0x38;
    constexpr int32_t Ctrl = 0x1D;
    const int32_t savedState = g_nGameState;
    g_nGameState = CGame::StateEditor;
    const struct
    {
        int32_t key;
        int32_t modifier;
        int32_t consumed;
    } presses[] = {
        {G, Alt, 1}, {G, 0, 0}, {G, Ctrl, 0}, {H, Alt, 0}, {0, 0, 0},
    };
    for (const auto& p : presses)
    {
        EXPECT_EQ(EditorHeldKeyDown(p.key, p.modifier), p.consumed) << p.key << " " << p.modifier;
        EXPECT_EQ(EditorArrowsKeyHeld(), p.consumed) << p.key << " " << p.modifier;
        // Releases the key between rows; otherwise the first row's hold would still be seen in the
        // second, which expects 0.
        SetEditorArrowsKey(0);
    }
    // Up goes the key or its modifier; another key changes nothing.
    for (const int32_t up : {G, Alt})
    {
        EditorHeldKeyDown(G, Alt);
        EditorHeldKeyUp(H);
        EXPECT_EQ(EditorArrowsKeyHeld(), 1);
        EditorHeldKeyUp(up);
        EXPECT_EQ(EditorArrowsKeyHeld(), 0) << up;
    }
    // The binding follows the player's key; outside the editor the held key shows nothing.
    KeyBinding& binding = GetKeyBindingTable()[ShowEdgeGridBinding];
    binding.key = H;
    EXPECT_EQ(EditorHeldKeyDown(G, Alt), 0);
    EXPECT_EQ(EditorHeldKeyDown(H, Alt), 1);
    // H is still held from the line above, so the 0 comes from the game state alone.
    g_nGameState = CGame::StateSingle;
    EXPECT_EQ(EditorArrowsKeyHeld(), 0);
    ResetKeyBindings();
    EXPECT_EQ(binding.key, G);
    SetEditorArrowsKey(0);
    g_nGameState = savedState;
}

} // namespace
