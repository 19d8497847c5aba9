/*
 * Tests that a message no box can show is printed to standard error as UTF-8 and reported as not
 * shown.
 */
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(MessageBox, HeadlessGoesToStandardErrorWithoutWaiting)
{
    setenv("DISPLAY", ":99", 1);
    setenv("TARNHELVE_NO_MESSAGEBOX", "1", 1);
    EXPECT_FALSE(platform::CanShowMessageBox());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(
        platform::ShowMessageBox("Error", "Game isn't properly installed.\n\x80 5", platform::MessageBoxKind::Error));
    // Byte 0x80 is the euro sign in Windows-1252 and comes out as three UTF-8 bytes.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Game isn't properly installed.\n\xE2\x82\xAC 5\n");

    unsetenv("TARNHELVE_NO_MESSAGEBOX");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(platform::CanShowMessageBox());
}
