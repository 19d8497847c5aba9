// Two units walk past the listener, each with its positioned loop, while a pair-mode loop hops between three
// sources; the offline mix of one second is compared with a golden render byte for byte. "--update-golden" writes it
// again.
#include "sound/SoundLooped.h"
#include "sound/SoundPlay.h"
#include "tests/sound/GoldenWave.h"
#include "tests/sound/SoundWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace soundtest;

class SoundGoldenTest : public SoundWorldTest
{
};

TEST_F(SoundGoldenTest, TwoWalkersAndAPairLoopRenderTheGoldenBytes)
{
    Start(true);
    SoundSettings().volume[4] = 255;
    CWave* engine = Wave("a.wav");
    CWave* steps = Wave("b.wav");
    CWave* fire = Wave("c.wav");
    SoundObject* east = Object(-20 * Cell, 4 * Cell);
    SoundObject* north = Object(-3 * Cell, -20 * Cell);
    SoundObject* camps[3] = {Object(8 * Cell, 8 * Cell), Object(-12 * Cell, 2 * Cell), Object(2 * Cell, -6 * Cell)};
    const auto loop = [&](SoundObject* source, CWave* wave, int32_t flags, int32_t volume)
    {
        source->SetStateFlagsAndTick(0x1);
        SoundPlayLoopedParams request;
        request.source = source;
        request.owner = source;
        request.wave = wave;
        request.variant = wave;
        request.flags = flags;
        request.volume = volume;
        request.baseVolume = volume * 100 / 255;
        SoundPlayLooped(request);
    };
    constexpr int32_t Steps = 40;
    constexpr size_t FramesPerStep = 22050 / Steps;
    std::vector<int16_t> pcm;
    for (int32_t step = 0; step < Steps; ++step)
    {
        east->MoveTo(-20 * Cell + step * Cell, 4 * Cell);
        north->MoveTo(-3 * Cell, -20 * Cell + step * Cell);
        loop(east, engine, 0, 200);
        loop(north, steps, 0, 160);
        // The pair: two camps take the loop, the third draws the nearer one over when it is no farther.
        loop(camps[step % 3], fire, LoopedFlags::PairMode, 120);
        DXSoundStep();
        const std::vector<int16_t> block = m_output->Render(FramesPerStep);
        pcm.insert(pcm.end(), block.begin(), block.end());
    }
    EXPECT_EQ(DXSoundState().loopedSounds.size(), 4u) << "two walkers and the pair";

    ExpectGoldenWave("walkers.wav", pcm);
}

} // namespace
