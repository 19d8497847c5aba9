// The interface reads the current world's mission options through its hooks.
#include "app/GraphicsHookSetup.h"
#include "app/state/CGame.h"
#include "script/mission/CAIW.h"
#include "ui/InterfaceControl.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

TEST(InterfaceWorldHooks, MissionOptionsFollowTheCurrentWorld)
{
    const UiHooks saved = GetUiHooks();
    CW* const savedWorld = CGame::GetCurrentWorld();
    InstallInterfaceWorldHooks();
    const UiHooks& hooks = GetUiHooks();
    ASSERT_NE(hooks.missionInterfaceOptions, nullptr);

    CGame::SetCurrentWorld(nullptr);
    EXPECT_EQ(hooks.missionInterfaceOptions(), 0u);

    CW first;
    CW second;
    ASSERT_NE(first.m_script, nullptr);
    first.m_script->m_dwInterfaceOptions = 0x800000;
    second.m_script->m_dwInterfaceOptions = 0x12;
    CGame::SetCurrentWorld(&first);
    EXPECT_EQ(hooks.missionInterfaceOptions(), 0x800000u);
    // A later change by the mission is seen at once; another world answers its own word.
    first.m_script->m_dwInterfaceOptions = 0x800001;
    EXPECT_EQ(hooks.missionInterfaceOptions(), 0x800001u);
    CGame::SetCurrentWorld(&second);
    EXPECT_EQ(hooks.missionInterfaceOptions(), 0x12u);

    CGame::SetCurrentWorld(savedWorld);
    SetUiHooks(saved);
}

} // namespace
