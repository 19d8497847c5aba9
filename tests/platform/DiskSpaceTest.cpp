#include "platform/DiskSpace.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

// A folder that does not exist yet is asked through its nearest existing parent: the same disk, the same answer
// (give or take what other processes write meanwhile).
TEST(DiskSpace, AFolderAboutToBeMadeAnswersForItsParentsDisk)
{
    testsupport::TempDir dir;
    const std::optional<uint64_t> existing = platform::GetFreeDiskSpace(dir.Path().string());
    ASSERT_TRUE(existing.has_value());
    EXPECT_GT(*existing, 0u);
    const std::optional<uint64_t> missing = platform::GetFreeDiskSpace(dir / "not/made/yet/");
    ASSERT_TRUE(missing.has_value());
    const uint64_t slack = 64u * 1024u * 1024u;
    EXPECT_LT(*missing > *existing ? *missing - *existing : *existing - *missing, slack);
    EXPECT_TRUE(platform::GetFreeDiskSpace("relative/and/missing").has_value());
}

} // namespace
