// The SDL output on SDL's dummy audio driver: it lists a device, opens it at the mixer's rate and closes again.
#include "platform/audio/SoundMixer.h"
#include "platform/media/SdlAudioOutput.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

TEST(SdlAudioOutput, OpensAndClosesOnTheDummyDriver)
{
    platform::SdlAudioOutput output;
    EXPECT_FALSE(output.ListDevices(10).empty());
    EXPECT_TRUE(output.ListDevices(0).empty());
    auto mixer = std::make_shared<platform::SoundMixer>();
    ASSERT_TRUE(output.Open(0, mixer));
    EXPECT_FALSE(output.Open(5, mixer)) << "only the listed devices";
    ASSERT_TRUE(output.Open(0, mixer));
    output.Close();
    output.Close();
}

} // namespace
