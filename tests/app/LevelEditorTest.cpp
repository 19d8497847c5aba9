#include "app/state/CGame.h"
#include "core/TService.h"
#include "editor/CLevelEditor.h"
#include "editor/EditorServices.h"
#include "objects/ClassIds.h"
#include "tests/support/DefaultTerrain.h"
#include "world/CW.h"

#include <gtest/gtest.h>

namespace
{

TEST(LevelEditor, TheEditorStartsAsTheControllerOfItsEmptyMap)
{
    const testsupport::DefaultTerrain terrain;
    CEditorServices editor;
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

} // namespace
