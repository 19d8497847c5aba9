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
    CGame::CloseGame();
    CGame::WriteState(CGame::StateStartUp);
    EXPECT_EQ(CGame::GetLocalController(), nullptr);
}

} // namespace
