/*
 * Checks that an environment variable switches the JPEG binding off without stopping the other two
 * bindings, and that binding and freeing change what the loaded query reports.
 */
#include "core/OptionalLibraries.h"

#include "platform/JpegLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(OptionalLibraries, JpegSwitchedOffByTheEnvironment)
{
    setenv("TARNHELVE_DISABLE_JPEG", "1", 1);
    EXPECT_EQ(BindJpegLibrary(), 0);
    EXPECT_EQ(IsJpegLibraryLoaded(), 0);
    platform::JpegImage image;
    const uint8_t data[] = {0xFF, 0xD8, 0xFF, 0xD9};
    EXPECT_FALSE(platform::JpegRead(data, sizeof data, platform::JpegPixelOrder::Bgr, image));
    FreeJpegLibrary();
    EXPECT_EQ(BindOleAutomation(), 1);
    EXPECT_EQ(BindWinSock(), 1);
}

TEST(OptionalLibraries, JpegBindsAndFrees)
{
    // The test above leaves this variable set for the whole process, so it must be cleared before
    // a bind can succeed.
    unsetenv("TARNHELVE_DISABLE_JPEG");
    if (BindJpegLibrary() == 0)
        GTEST_SKIP() << "libjpeg.so.62 is not installed";
    EXPECT_EQ(IsJpegLibraryLoaded(), 1);
    FreeJpegLibrary();
    EXPECT_EQ(IsJpegLibraryLoaded(), 0);
    EXPECT_EQ(BindJpegLibrary("libtarnhelve-no-such-library.so"), 0);
}
