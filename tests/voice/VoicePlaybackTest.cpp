// What a speaker says plays through one streaming buffer in the mixer, 60 ms behind: losses are concealed, late
// frames dropped, frames Opus refuses play as silence, and the buffer stops once the speaker is quiet.
#include "core/Network/CVoiceClient.h"
#include "core/Network/VoiceCodecs.h"
#include "core/Network/VoiceWire.h"
#include "platform/audio/SoundMixer.h"
#include "sound/DXSound.h"
#include "sound/GameSound.h"
#include "sound/SoundSettings.h"
#include "tests/voice/VoiceSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace
{

using platform::net::PlayerId;
constexpr PlayerId PlaybackHost = 0x11;
constexpr PlayerId PlaybackClient = 0x22;
constexpr PlayerId PlaybackSpeaker = 0x33;

// The level (dBFS) of a frequency in the left channel of interleaved stereo.
double LeftLevel(const std::vector<int16_t>& stereo, uint32_t rate, double hz)
{
    const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * hz / rate);
    double s1 = 0.0;
    double s2 = 0.0;
    const size_t n = stereo.size() / 2;
    for (size_t i = 0; i < n; ++i)
    {
        const double s = stereo[i * 2] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double amplitude = 2.0 * std::sqrt(std::max(s1 * s1 + s2 * s2 - coefficient * s1 * s2, 0.0)) / n;
    return amplitude > 0.0 ? 20.0 * std::log10(amplitude / 32768.0) : -200.0;
}

class VoicePlayback : public testing::Test
{
protected:
    void SetUp() override
    {
        // The volume levels as the sound device's start makes them.
        BuildSoundVolumeTables();
        session.Join(false, PlaybackClient, PlaybackHost,
                     {{PlaybackHost, 0, u"Hal"}, {PlaybackClient, 1, u"Cid"}, {PlaybackSpeaker, 2, u"Sue"}});
        ASSERT_EQ(session.Voice().Init(session.peer, 0), 0u);
        session.AnswerConnect();
        ASSERT_TRUE(session.Client()->IsConnected());
    }
    // The mixer plays on for that long, the client stepping every 10 ms; what it played.
    std::vector<int16_t> Play(uint32_t ms)
    {
        const uint32_t rate = session.mixer->GetOutputRate();
        std::vector<int16_t> played;
        for (uint32_t t = 0; t < ms; t += 10)
        {
            std::vector<int16_t> block(static_cast<size_t>(rate / 100) * 2);
            session.mixer->Mix(block.data(), static_cast<int32_t>(rate / 100));
            played.insert(played.end(), block.begin(), block.end());
            session.Advance(10);
            session.Step();
        }
        return played;
    }
    void Say(uint16_t sequence) { session.Receive(PlaybackSpeaker, speaker.Frame(sequence)); }
    const CVoiceClient::SStats& Stats() const { return session.Client()->GetStats(); }

    voicetest::CVoiceSession session;
    voicetest::CToneSpeaker speaker;
};

TEST_F(VoicePlayback, ASpeakerIsHeardSixtyMillisecondsOnAndLossesAreConcealed)
{
    Say(0);
    Say(1);
    session.Step();
    // Two frames wait: the spurt starts with the third (or after 60 ms).
    EXPECT_EQ(Stats().speakers, 0u);
    Say(2);
    session.Step();
    EXPECT_EQ(Stats().speakers, 1u);
    const uint32_t rate = session.mixer->GetOutputRate();
    EXPECT_GT(LeftLevel(Play(60), rate, 440.0), -12.0);
    EXPECT_EQ(Stats().framesPlayed, 3u);

    // Frame 3 is lost: once 4 and 5 are in and the buffer runs low it is concealed.
    Say(4);
    Say(5);
    Play(60);
    EXPECT_EQ(Stats().framesConcealed, 1u);
    EXPECT_EQ(Stats().framesPlayed, 5u);
    // Frame 1 again comes too late.
    Say(1);
    session.Step();
    EXPECT_EQ(Stats().framesLate, 1u);

    // A frame Opus refuses plays as silence; then the speaker is quiet and the buffer stops.
    std::vector<uint8_t> refused;
    voicewire::WriteFrame(speaker.Frame(6)[1], 6, std::vector<uint8_t>{0xFF, 0xFF, 0xFF}.data(), 3, refused);
    session.Receive(PlaybackSpeaker, refused);
    Play(100);
    EXPECT_EQ(Stats().decodeErrors, 1u);
    EXPECT_EQ(Stats().framesPlayed, 6u);
    EXPECT_EQ(Stats().speakers, 0u);
    EXPECT_LT(LeftLevel(Play(40), rate, 440.0), -80.0);
}

// The playback follows the dialogs volume: at level 0 of "DialogsVolume" nothing is heard.
TEST_F(VoicePlayback, TheDialogsVolumeSetsTheLevel)
{
    const int32_t before = GetSoundVolume(VolumeKind::Dialogs);
    SetSoundVolume(VolumeKind::Dialogs, 0);
    for (uint16_t sequence = 0; sequence < 6; ++sequence)
        Say(sequence);
    session.Step();
    const std::vector<int16_t> played = Play(100);
    SetSoundVolume(VolumeKind::Dialogs, before);
    EXPECT_GE(Stats().framesPlayed, 3u);
    EXPECT_LT(LeftLevel(played, session.mixer->GetOutputRate(), 440.0), -60.0);
}

} // namespace
