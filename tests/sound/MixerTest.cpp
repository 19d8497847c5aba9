// The mixer rendered offline: gains, the cursor, looping, staging writes, batched changes and a golden render.
#include "platform/audio/OfflineAudioOutput.h"
#include "platform/audio/SoundBatch.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/audio/SoundDevice.h"
#include "platform/audio/SoundListener.h"
#include "platform/audio/SoundMixer.h"
#include "tests/sound/GoldenWave.h"
#include "tools/soundtext/SoundSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

using namespace platform;
namespace Flags = SoundBufferFlags;

// Plays buffers through a sound device whose output renders into memory, then checks the
// interleaved stereo by its RMS level, single samples, cursors or golden bytes. Most tests open an
// OfflineDevice, fill a buffer with MakeBuffer, start it and pull frames with Render; the mixer
// tests on levels compare ratios between two renders, so the absolute loudness of the sine does
// not matter. Playback moves on only by the frames asked of Render, at 22050 frames a second,
// which makes every cursor and sample position exact. Buffers and their 3D views are released
// before the device that made them goes out of scope.
struct OfflineDevice
{
    // Borrowed pointer: ownership goes to the device in the constructor, so it is valid only as
    // long as the device lives.
    OfflineAudioOutput* output = nullptr;
    std::unique_ptr<SoundDevice> device;

    OfflineDevice()
    {
        // The raw pointer has to be taken before the move, because `made` is empty afterwards.
        auto made = std::make_unique<OfflineAudioOutput>();
        output = made.get();
        device = SoundDevice::Open(std::move(made), 0);
    }
};

// A buffer holding the samples, filled through Lock and Unlock.
SoundBuffer* MakeBuffer(SoundDevice& device, const std::vector<int16_t>& samples, uint32_t rate, uint16_t channels,
                        uint32_t flags)
{
    SoundBufferDesc desc;
    desc.flags = flags;
    // The samples are counted over all channels, so two bytes each give the full size: 100 stereo
    // frames are 200 samples and 400 bytes.
    desc.bytes = static_cast<uint32_t>(samples.size() * 2);
    desc.format.rate = rate;
    desc.format.channels = channels;
    desc.format.bits = 16;
    SoundBuffer* buffer = device.CreateSoundBuffer(desc);
    // A refused buffer is handed back as null before Lock is tried, which lets the caller test for
    // it.
    if (buffer == nullptr)
        return nullptr;
    void* first = nullptr;
    uint32_t firstBytes = 0;
    // With the entire-buffer flag the offset and size are passed as 0 and the length comes back in
    // firstBytes. A region from the start to the end cannot wrap, so no second span is asked for.
    EXPECT_TRUE(buffer->Lock(0, 0, &first, &firstBytes, nullptr, nullptr, SoundLockEntireBuffer));
    std::memcpy(first, samples.data(), firstBytes);
    EXPECT_TRUE(buffer->Unlock(first, firstBytes, nullptr, 0));
    return buffer;
}

// Every sine has the same amplitude of 0.5, so levels from separate renders can be divided by each
// other. The rate given here must match the one given to MakeBuffer, or the pitch and length
// change.
std::vector<int16_t> Sine(double frequency, double seconds, uint32_t rate = 22050)
{
    soundtext::SSynthSpec spec;
    spec.frequency = frequency;
    spec.seconds = seconds;
    spec.rate = rate;
    spec.amplitude = 0.5;
    return soundtext::Synthesise(spec);
}

// Starts at the channel's own slot and steps over the other one, so the sum is divided by frames,
// not samples. For {3, 0, -3, 0} channel 0 gives sqrt(18 / 2) = 3 and channel 1 gives 0. Needs at
// least one frame.
double Rms(const std::vector<int16_t>& stereo, int channel)
{
    double sum = 0.0;
    for (size_t i = static_cast<size_t>(channel); i < stereo.size(); i += 2)
        sum += static_cast<double>(stereo[i]) * stereo[i];
    return std::sqrt(sum / static_cast<double>(stereo.size() / 2));
}

// A tenth of the reference gives -20 dB. Silence has no logarithm, so it answers -1000, which
// passes the "below -90" checks. The reference must be above zero.
double Decibels(double value, double reference)
{
    return value <= 0.0 ? -1000.0 : 20.0 * std::log10(value / reference);
}

// The answer is a byte offset in the buffer, not a frame number; for 16-bit mono it is twice the
// frame.
uint32_t PlayCursor(SoundBuffer& buffer)
{
    uint32_t play = 0;
    EXPECT_TRUE(buffer.GetCurrentPosition(&play, nullptr));
    return play;
}

// Renders a looping 1 kHz sine for a set-up and answers the RMS of each channel.
std::pair<double, double> RenderSine(uint32_t flags, int32_t volume, int32_t pan)
{
    OfflineDevice d;
    SoundBuffer* buffer = MakeBuffer(*d.device, Sine(1000.0, 1.0), 22050, 1, flags);
    EXPECT_NE(buffer, nullptr);
    EXPECT_TRUE(buffer->SetVolume(volume));
    if ((flags & Flags::CtrlPan) != 0)
    {
        EXPECT_TRUE(buffer->SetPan(pan));
    }
    buffer->Play(true);
    // One second is exactly one pass of the one-second loop and 1000 whole periods, so the RMS is
    // not skewed by a cut period.
    const std::vector<int16_t> pcm = d.output->Render(22050);
    buffer->Release();
    return {Rms(pcm, 0), Rms(pcm, 1)};
}

// Volume and pan are in hundredths of a decibel. Each case is rendered on a fresh device and
// compared with a render at volume 0 and centre pan.
TEST(Mixer, VolumeAndPanFollowTheirDecibels)
{
    const uint32_t flags = Flags::CtrlVolume | Flags::CtrlPan;
    const auto reference = RenderSine(flags, 0, 0);
    // A silent or nearly silent reference would make the ratios below meaningless, so the test
    // stops here.
    ASSERT_GT(reference.first, 1000.0);
    struct Case
    {
        int32_t volume;
        int32_t pan;
        double left; // dB against 0 mB, centre; below -90 means "at least 90 dB down"
        double right;
    };
    // A positive pan lowers the left channel and a negative one the right, and volume adds to
    // both. For volume -600 and pan -2000 the left is at -6 dB and the right at -6 - 20 = -26 dB.
    const Case cases[] = {
        {-2000, 0, -20.0, -20.0}, {-1000, 0, -10.0, -10.0}, {0, 10000, -91.0, 0.0},
        {0, -10000, 0.0, -91.0},  {0, 600, -6.0, 0.0},      {-600, -2000, -6.0, -26.0},
    };
    for (const Case& c : cases)
    {
        const auto rendered = RenderSine(flags, c.volume, c.pan);
        const double left = Decibels(rendered.first, reference.first);
        const double right = Decibels(rendered.second, reference.second);
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
        // The -91 in the table is only a marker for this branch: a channel panned fully away has
        // no exact level to compare, just an upper limit.
        if (c.left < -90.0)
            EXPECT_LT(left, -90.0);
        else
            EXPECT_NEAR(left, c.left, 0.1);
        if (c.right < -90.0)
            EXPECT_LT(right, -90.0);
        else
            EXPECT_NEAR(right, c.right, 0.1);
    }
}

// A positioned mono sine straight ahead of the listener at a distance; the RMS of the left channel.
double RenderAhead(float distance, float rolloff, bool mute)
{
    // The listener is reached through a primary buffer made with 3D control, so that buffer is
    // created first and kept until the render is done.
    OfflineDevice d;
    SoundBufferDesc primaryDesc;
    primaryDesc.flags = Flags::Primary | Flags::Ctrl3D;
    SoundBuffer* primary = d.device->CreateSoundBuffer(primaryDesc);
    SoundListener* listener = primary->QueryListener();
    EXPECT_NE(listener, nullptr);
    listener->SetRolloffFactor(rolloff);
    // The mute flag chooses what happens past the maximum distance: silence with it, the gain of
    // the maximum distance without it.
    const uint32_t flags = Flags::Ctrl3D | Flags::CtrlVolume | (mute ? Flags::Mute3DAtMaxDistance : 0);
    SoundBuffer* buffer = MakeBuffer(*d.device, Sine(1000.0, 1.0), 22050, 1, flags);
    SoundBuffer* positioned = buffer->Query3D();
    EXPECT_NE(positioned, nullptr);
    // Full gain holds up to 10 units and the fall-off ends at 100; the expected ratios in the
    // distance test are worked from these two numbers.
    positioned->SetMinDistance(10.0f);
    positioned->SetMaxDistance(100.0f);
    positioned->Set3DPosition(0.0f, 0.0f, distance);
    buffer->Play(true);
    const std::vector<int16_t> pcm = d.output->Render(22050);
    // The 3D view is released on its own, in addition to the buffer it was queried from.
    positioned->Release();
    buffer->Release();
    primary->Release();
    return Rms(pcm, 0);
}

TEST(Mixer, PositionedSoundsFallOffWithDistance)
{
    // 5 units is inside the minimum distance of 10, so this is the sound at full gain and serves
    // as the reference.
    const double near = RenderAhead(5.0f, 2.0f, true);
    ASSERT_GT(near, 100.0);
    // min / (min + rolloff x (d - min)) beyond the minimum distance.
    EXPECT_NEAR(RenderAhead(30.0f, 2.0f, true) / near, 0.2, 0.001);
    // At exactly the minimum distance the formula gives 10 / (10 + 2 x 0) = 1, so there is no step
    // at the border.
    EXPECT_NEAR(RenderAhead(10.0f, 2.0f, true) / near, 1.0, 0.001);
    // 10 / (10 + 1 x 10) = 0.5.
    EXPECT_NEAR(RenderAhead(20.0f, 1.0f, true) / near, 0.5, 0.001);
    // Beyond the maximum: silent with mute, else held at the maximum's gain.
    EXPECT_EQ(RenderAhead(150.0f, 2.0f, true), 0.0);
    // The distance of 150 counts as 100: 10 / (10 + 1 x 90) = 0.1.
    EXPECT_NEAR(RenderAhead(150.0f, 1.0f, false) / near, 0.1, 0.001);
}

// Tests the mixer's gain functions directly, without a device. The direction is given as sideways
// and forward parts, with positive sideways to the right.
TEST(Mixer, PositionedSoundsAreHeardFromTheirSide)
{
    EXPECT_NEAR(SoundMixer::VolumeFactor(-2000), 0.1, 1e-12);
    double left = 0.0;
    double right = 0.0;
    // Straight ahead both sides get sqrt(0.5) and not 0.5, so that the squares, and with them the
    // power, add up to 1.
    SoundMixer::DirectionGains(0.0, 1.0, left, right);
    EXPECT_NEAR(left, std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(right, std::sqrt(0.5), 1e-9);
    // The length of 5 shows that only the direction counts; distance is no part of these gains.
    SoundMixer::DirectionGains(5.0, 0.0, left, right);
    EXPECT_NEAR(left, 0.0, 1e-9);
    EXPECT_NEAR(right, 1.0, 1e-9);
    // Behind and to the left: the left side is still the louder one and the total power is
    // unchanged.
    SoundMixer::DirectionGains(-1.0, -1.0, left, right);
    EXPECT_GT(left, right);
    EXPECT_NEAR(left * left + right * right, 1.0, 1e-9);
}

// Gains are kept between blocks: a change of the buffer or of the listener is heard from the next block.
TEST(Mixer, ChangesAreHeardFromTheNextBlock)
{
    OfflineDevice d;
    SoundBufferDesc primaryDesc;
    primaryDesc.flags = Flags::Primary | Flags::Ctrl3D;
    SoundBuffer* primary = d.device->CreateSoundBuffer(primaryDesc);
    SoundListener* listener = primary->QueryListener();
    SoundBuffer* buffer = MakeBuffer(*d.device, Sine(1000.0, 1.0), 22050, 1, Flags::Ctrl3D | Flags::CtrlVolume);
    SoundBuffer* positioned = buffer->Query3D();
    // The sound sits exactly at its minimum distance, so the first block is at full gain.
    positioned->SetMinDistance(1.0f);
    positioned->Set3DPosition(0.0f, 0.0f, 1.0f);
    buffer->Play(true);
    // 2205 frames are a tenth of a second, 100 whole periods of the sine. Each block therefore has
    // the same RMS unless a gain changed.
    const double before = Rms(d.output->Render(2205), 0);
    buffer->SetVolume(-2000);
    const double quieter = Rms(d.output->Render(2205), 0);
    EXPECT_NEAR(quieter / before, 0.1, 0.001);
    // Moving the listener back doubles the distance while the sound stays straight ahead: 1 / (1 +
    // 1 x (2 - 1)) = 0.5.
    listener->SetPosition(0.0f, 0.0f, -1.0f);
    EXPECT_NEAR(Rms(d.output->Render(2205), 0) / quieter, 0.5, 0.001) << "twice the minimum distance, rolloff 1";
    // The distance is 1 again. The comparison is with the quieter block because the volume of
    // -2000 still applies.
    positioned->Set3DPosition(0.0f, 0.0f, 0.0f);
    EXPECT_NEAR(Rms(d.output->Render(2205), 0) / quieter, 1.0, 0.001);
    positioned->Release();
    buffer->Release();
    primary->Release();
}

// The expected cursor is worked from the total of frames rendered, not step by step, so rounding
// lost in one Render call would show in the next.
TEST(Mixer, TheCursorAdvancesByTheBuffersRate)
{
    for (const uint32_t rate : {22050u, 44100u, 11025u})
    {
        OfflineDevice d;
        SoundBuffer* buffer = MakeBuffer(*d.device, Sine(500.0, 2.0, rate), rate, 1, Flags::CtrlVolume);
        buffer->Play(false);
        uint32_t rendered = 0;
        // Uneven block sizes carry fractions over: at 11025 Hz, 769 frames in total stand at
        // buffer frame 384.5, cut to 384, so byte 768. All blocks together last about 1.08
        // seconds, short of the end of the two-second buffer.
        for (const int32_t frames : {1, 255, 256, 257, 1000, 22050})
        {
            d.output->Render(frames);
            rendered += static_cast<uint32_t>(frames);
            EXPECT_EQ(PlayCursor(*buffer), rendered * rate / 22050 * 2) << rate << " Hz, " << rendered << " frames";
        }
        buffer->Release();
    }
}

TEST(Mixer, LoopingWrapsAndOneShotsEnd)
{
    // Each sample is its frame number times 100, so a rendered value tells which frame it came
    // from.
    std::vector<int16_t> ramp(100);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<int16_t>(i * 100);
    OfflineDevice d;
    SoundBuffer* loop = MakeBuffer(*d.device, ramp, 22050, 1, Flags::CtrlVolume | Flags::CtrlPan);
    SoundBuffer* once = MakeBuffer(*d.device, ramp, 22050, 1, Flags::CtrlVolume | Flags::CtrlPan);
    loop->Play(true);
    const std::vector<int16_t> pcm = d.output->Render(250);
    // 250 frames are two passes of 100 and 50 frames of the third; at two bytes a frame the cursor
    // is at 100.
    EXPECT_EQ(PlayCursor(*loop), 50u * 2);
    EXPECT_EQ(loop->GetStatus(), SoundStatus::Playing | SoundStatus::Looping);
    // Frame 130 of the render is frame 30 of the second pass.
    EXPECT_EQ(pcm[130 * 2], 3000);
    // 150 frames run past the 100 of the one-shot, after which its status has neither the playing
    // nor the looping bit.
    once->Play(false);
    d.output->Render(150);
    EXPECT_EQ(once->GetStatus(), 0u);
    loop->Release();
    once->Release();
}

TEST(Mixer, ARewrittenIdleHalfIsHeardFromTheNextPass)
{
    OfflineDevice d;
    // 2000 mono samples make 4000 bytes, so the second half begins at byte 2000, frame 1000.
    SoundBuffer* buffer =
        MakeBuffer(*d.device, std::vector<int16_t>(2000, 1000), 22050, 1, Flags::CtrlVolume | Flags::CtrlPan);
    buffer->Play(true);
    d.output->Render(500);
    // The half not playing, then a region that wraps round the end: two spans.
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstBytes = 0;
    uint32_t secondBytes = 0;
    // The cursor is at frame 500, inside the first half. The locked region ends exactly at the
    // buffer's end, so the second span stays empty.
    ASSERT_TRUE(buffer->Lock(2000, 2000, &first, &firstBytes, &second, &secondBytes, 0));
    EXPECT_EQ(firstBytes, 2000u);
    EXPECT_EQ(secondBytes, 0u);
    std::fill_n(static_cast<int16_t*>(first), 1000, static_cast<int16_t>(-3000));
    ASSERT_TRUE(buffer->Unlock(first, firstBytes, second, secondBytes));
    // The render goes on from buffer frame 500. Its frame 499 is buffer frame 999, the last old
    // sample, and its frame 500 is buffer frame 1000, the first rewritten one.
    std::vector<int16_t> pcm = d.output->Render(1500);
    EXPECT_EQ(pcm[499 * 2], 1000);
    EXPECT_EQ(pcm[500 * 2], -3000);
    EXPECT_EQ(pcm[1499 * 2 + 1], -3000);
    // From byte 3000 there are 1000 bytes to the end; the other 1000 are taken from the start as
    // the second span.
    ASSERT_TRUE(buffer->Lock(3000, 2000, &first, &firstBytes, &second, &secondBytes, 0));
    EXPECT_EQ(firstBytes, 1000u);
    EXPECT_EQ(secondBytes, 1000u);
    std::fill_n(static_cast<int16_t*>(first), 500, static_cast<int16_t>(7));
    std::fill_n(static_cast<int16_t*>(second), 500, static_cast<int16_t>(9));
    ASSERT_TRUE(buffer->Unlock(first, firstBytes, second, secondBytes));
    // The last render ended on the buffer's end, so this one starts at frame 0 and its indices are
    // buffer frames: 0 to 499 hold 9, 1500 to 1999 hold 7, and frame 500 still has the original
    // 1000.
    pcm = d.output->Render(2000);
    EXPECT_EQ(pcm[0], 9);
    EXPECT_EQ(pcm[499 * 2], 9);
    EXPECT_EQ(pcm[500 * 2], 1000);
    EXPECT_EQ(pcm[1500 * 2], 7);
    buffer->Release();
}

TEST(Mixer, SumsSaturateAndBadRequestsAreRefused)
{
    OfflineDevice d;
    std::vector<SoundBuffer*> loud;
    for (int i = 0; i < 3; ++i)
    {
        loud.push_back(MakeBuffer(*d.device, std::vector<int16_t>(64, 20000), 22050, 1, Flags::CtrlVolume));
        loud.back()->Play(true);
    }
    const std::vector<int16_t> pcm = d.output->Render(10);
    // Three voices of 20000 add up to 60000, which is held at the 16-bit maximum and does not wrap
    // to a negative value.
    EXPECT_EQ(pcm[0], 32767);
    for (SoundBuffer* b : loud)
        b->Release();

    // One description is changed step by step, each time with one thing wrong, so every refusal
    // has a single cause.
    SoundBufferDesc desc;
    desc.bytes = 100;
    desc.format.channels = 2;
    desc.flags = Flags::Ctrl3D;
    EXPECT_EQ(d.device->CreateSoundBuffer(desc), nullptr) << "3D needs a mono buffer";
    desc.format.channels = 3;
    desc.flags = 0;
    EXPECT_EQ(d.device->CreateSoundBuffer(desc), nullptr);
    desc.format.channels = 1;
    desc.bytes = 0;
    EXPECT_EQ(d.device->CreateSoundBuffer(desc), nullptr);
    desc.bytes = 101;
    EXPECT_EQ(d.device->CreateSoundBuffer(desc), nullptr) << "not whole frames";
    // The same description with an even size is accepted. Its flags are 0, which is why volume and
    // 3D are refused below.
    desc.bytes = 100;
    SoundBuffer* plain = d.device->CreateSoundBuffer(desc);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->SetVolume(-100)) << "no volume control";
    EXPECT_EQ(plain->Query3D(), nullptr);
    // Offsets run from 0 to 99 in a buffer of 100 bytes, so 100 is already outside.
    EXPECT_FALSE(plain->SetCurrentPosition(100));
    plain->Release();
}

// Three voices (a panned stereo square, a quieter sine, positioned noise) against a golden render;
// "--update-golden" writes it again.
TEST(SoundBatch, ChangesLandAtApplyAndMixAsTheSettersWould)
{
    // The same three voices on two devices: one changed through the setters, the other through a batch.
    OfflineDevice direct;
    OfflineDevice batched;
    const std::vector<int16_t> tone = Sine(440.0, 0.5);
    const uint32_t positioned = Flags::Ctrl3D | Flags::CtrlVolume;
    const uint32_t panned = Flags::CtrlPan | Flags::CtrlVolume;
    // One buffer with 3D, one with pan and one with no controls at all, so that each kind of
    // change has a buffer that must refuse it.
    SoundBuffer* a[3] = {MakeBuffer(*direct.device, tone, 22050, 1, positioned),
                         MakeBuffer(*direct.device, tone, 22050, 1, panned),
                         MakeBuffer(*direct.device, tone, 11025, 1, 0)};
    SoundBuffer* b[3] = {MakeBuffer(*batched.device, tone, 22050, 1, positioned),
                         MakeBuffer(*batched.device, tone, 22050, 1, panned),
                         MakeBuffer(*batched.device, tone, 11025, 1, 0)};
    for (SoundBuffer* buffer : {a[0], a[1], a[2], b[0], b[1], b[2]})
        ASSERT_NE(buffer, nullptr);
    for (int32_t i = 0; i < 3; ++i)
    {
        a[i]->Play(true);
        b[i]->Play(true);
    }
    // These are the same values that the batch gets below; the two devices must then render the
    // same samples.
    a[0]->Set3DPosition(-3.0f, 0.0f, 2.0f);
    a[0]->SetVolume(-600);
    a[1]->SetPan(2500);
    a[1]->SetVolume(-300);

    SoundBatch batch;
    struct Case
    {
        // The braces of the table run the batch calls in order while it is built, so `made` holds
        // the results and four changes are waiting afterwards.
        bool made;
        bool expected;
    };
    // Each change is checked as its setter checks it: controls the buffer lacks and values out of range are refused.
    const Case cases[] = {
        {batch.Set3DPosition(b[0], -3.0f, 0.0f, 2.0f), true},
        {batch.SetVolume(b[0], -600), true},
        {batch.SetPan(b[1], 2500), true},
        {batch.SetVolume(b[1], -300), true},
        {batch.SetPan(b[0], 100), false},
        {batch.Set3DPosition(b[1], 1.0f, 0.0f, 0.0f), false},
        {batch.SetVolume(b[2], -100), false},
        {batch.SetVolume(b[1], 1), false},
        {batch.SetPan(b[1], -10001), false},
        {batch.SetVolume(nullptr, -100), false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].made, cases[i].expected) << "case " << i;
    EXPECT_EQ(batch.GetCount(), 4u);
    // Starts at 1, which is not a valid volume, so a 0 read back must have been written by
    // GetVolume.
    int32_t volume = 1;
    ASSERT_TRUE(b[0]->GetVolume(&volume));
    EXPECT_EQ(volume, 0) << "nothing changes before Apply";
    batch.Apply();
    EXPECT_TRUE(batch.IsEmpty());
    ASSERT_TRUE(b[0]->GetVolume(&volume));
    EXPECT_EQ(volume, -600);
    EXPECT_EQ(b[0]->Get3DPosition().x, -3.0f);
    int32_t pan = 0;
    ASSERT_TRUE(b[1]->GetPan(&pan));
    EXPECT_EQ(pan, 2500);
    // Both devices have rendered nothing so far, so their voices are at the same positions and the
    // blocks can be compared sample for sample.
    EXPECT_EQ(batched.output->Render(1024), direct.output->Render(1024));

    // Changes to buffers of two devices in one batch, interleaved: each under its own mixer's lock, in order.
    batch.SetVolume(a[0], -900);
    batch.SetVolume(b[0], -900);
    // The second change to the same buffer must win: a[0] ends at -1200, not at -900.
    batch.SetVolume(a[0], -1200);
    batch.Apply();
    ASSERT_TRUE(a[0]->GetVolume(&volume));
    EXPECT_EQ(volume, -1200);
    ASSERT_TRUE(b[0]->GetVolume(&volume));
    EXPECT_EQ(volume, -900);

    a[1]->Stop();
    // Playing again without looping drops the looping bit of a voice that was already running.
    b[2]->Play(false);
    SoundBuffer* const buffers[] = {a[0], a[1], nullptr, b[2]};
    // Filled with 9 so that each entry, also the one for the null buffer, is shown to be written.
    uint32_t status[4] = {9, 9, 9, 9};
    SoundBatch::GetStatus(buffers, 4, status);
    EXPECT_EQ(status[0], SoundStatus::Playing | SoundStatus::Looping);
    EXPECT_EQ(status[1], 0u);
    EXPECT_EQ(status[2], 0u);
    EXPECT_EQ(status[3], SoundStatus::Playing);
    for (SoundBuffer* buffer : {a[0], a[1], a[2], b[0], b[1], b[2]})
        buffer->Release();
}

TEST(Mixer, ThreeVoicesRenderTheGoldenBytes)
{
    OfflineDevice d;
    SoundBufferDesc primaryDesc;
    primaryDesc.flags = Flags::Primary | Flags::Ctrl3D;
    SoundBuffer* primary = d.device->CreateSoundBuffer(primaryDesc);
    SoundListener* listener = primary->QueryListener();
    // With the noise at (-3, 2), a distance of about 3.6, and a minimum of 1, this rolloff gives a
    // gain of 1 / (1 + 2 x 2.6), about 0.16.
    listener->SetRolloffFactor(2.0f);

    // Twice the output rate and stereo, so the golden render also covers rate conversion and
    // panning of two channels. Its quarter second loops twice in the render.
    soundtext::SSynthSpec square;
    square.shape = soundtext::SSynthSpec::Shape::Square;
    square.frequency = 220.0;
    square.channels = 2;
    square.rate = 44100;
    square.seconds = 0.25;
    square.amplitude = 0.3;
    SoundBuffer* a = MakeBuffer(*d.device, soundtext::Synthesise(square), 44100, 2, Flags::CtrlVolume | Flags::CtrlPan);
    a->SetPan(-1500);
    a->Play(true);
    SoundBuffer* b = MakeBuffer(*d.device, Sine(660.0, 0.2, 11025), 11025, 1, Flags::CtrlVolume | Flags::CtrlPan);
    b->SetVolume(-600);
    b->Play(false);
    soundtext::SSynthSpec noise;
    noise.shape = soundtext::SSynthSpec::Shape::Noise;
    noise.seconds = 0.5;
    // The seed must stay fixed: other noise would give other bytes than the golden file.
    noise.seed = 7;
    noise.lowPass = 2000.0;
    SoundBuffer* c = MakeBuffer(*d.device, soundtext::Synthesise(noise), 22050, 1, Flags::CtrlVolume | Flags::Ctrl3D);
    SoundBuffer* c3 = c->Query3D();
    c3->SetMinDistance(1.0f);
    c3->SetMaxDistance(50.0f);
    c3->Set3DPosition(-3.0f, 0.0f, 2.0f);
    c->Play(false);
    // Half a second: long enough for the 0.2-second sine to end by itself while the other two play
    // on.
    const std::vector<int16_t> pcm = d.output->Render(11025);
    c3->Release();
    c->Release();
    b->Release();
    a->Release();
    primary->Release();

    soundtest::ExpectGoldenWave("three-voices.wav", pcm);
}

} // namespace
