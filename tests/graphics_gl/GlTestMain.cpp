// The image tests' own main: "--update-golden" rewrites the golden pictures in the source tree instead of comparing.
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--update-golden") == 0)
            testsupport::SetUpdateGoldens(true);
    }
    return RUN_ALL_TESTS();
}
