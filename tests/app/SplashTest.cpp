/*
 * Starts the splash in a fresh temporary folder and reads the settings back, so one run shows both
 * the missing picture and the written default.
 */
#include "app/CSplash.h"
#include "core/CSettingsKey.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace
{

TEST(Splash, AbsentSwitchIsWrittenAndAMissingPictureShowsNothing)
{
    testsupport::TempDir folder;
    folder.UseForProgramPaths();
    CSplash::Start();
    EXPECT_FALSE(CSplash::IsShown());
    int32_t value = 0;
    CSettingsKey intro(CSettingsKey::Root(), "Intro");
    ASSERT_TRUE(intro.QueryInt("ShowSplash", value));
    EXPECT_EQ(value, 1);
    CSplash::Hide();
}

} // namespace
