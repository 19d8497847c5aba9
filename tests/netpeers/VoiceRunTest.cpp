// Voice chat between two game processes of a network game: the client's microphone plays a 440 Hz tone and the
// host's mix is captured; the tone is heard on the host only while the client's targets take it in.
#include "tests/support/PeerHarness.h"
#include "tests/support/RunCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace
{

using testsupport::PeerHarness;
using testsupport::TraceLinesAfter;

constexpr double ToneHz = 440.0;
constexpr double ToleranceHz = 10.0;
constexpr double HeardDbfs = -30.0;
constexpr int32_t CaptureSeconds = 4;
constexpr const char* VoiceEnvironment = "TARNHELVE_SOUND_OUTPUT=offline TARNHELVE_VOICE_INPUT=file";

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The left channel of a 16-bit stereo RIFF wave, and its rate; empty when the bytes are no such wave.
std::vector<double> LeftChannel(const std::vector<uint8_t>& wave, uint32_t& rate)
{
    const auto word = [&](size_t at, int bytes)
    {
        uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= static_cast<uint32_t>(wave[at + static_cast<size_t>(i)]) << (8 * i);
        return value;
    };
    std::vector<double> left;
    if (wave.size() < 12 || std::memcmp(wave.data(), "RIFF", 4) != 0 || std::memcmp(wave.data() + 8, "WAVE", 4) != 0)
        return left;
    uint32_t channels = 0;
    for (size_t at = 12; at + 8 <= wave.size();)
    {
        const uint32_t size = word(at + 4, 4);
        const size_t body = at + 8;
        if (std::memcmp(wave.data() + at, "fmt ", 4) == 0 && body + 16 <= wave.size())
        {
            channels = word(body + 2, 2);
            rate = word(body + 4, 4);
        }
        else if (std::memcmp(wave.data() + at, "data", 4) == 0 && channels == 2)
        {
            for (size_t i = body; i + 4 <= std::min<size_t>(wave.size(), body + size); i += 4)
                left.push_back(static_cast<int16_t>(word(i, 2)));
            return left;
        }
        at = body + size + (size & 1);
    }
    return left;
}

// The level in dBFS of the frequency in the samples (a Hann-windowed Goertzel filter: a full-scale sine is 0 dBFS).
double LevelAt(const std::vector<double>& samples, uint32_t rate, double hz)
{
    const size_t n = samples.size();
    const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * hz / rate);
    double s1 = 0.0;
    double s2 = 0.0;
    double windowSum = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / (n - 1));
        windowSum += window;
        const double s = samples[i] * window + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    const double amplitude = 2.0 * std::sqrt(std::max(power, 0.0)) / windowSum;
    return amplitude > 0.0 ? 20.0 * std::log10(amplitude / 32768.0) : -200.0;
}

struct SPeak
{
    double hz = 0.0;
    double dbfs = -200.0;
};

// The strongest frequency from 100 to 2000 Hz, 2 Hz apart.
SPeak StrongestFrequency(const std::vector<double>& samples, uint32_t rate)
{
    SPeak peak;
    for (double hz = 100.0; hz <= 2000.0; hz += 2.0)
    {
        const double level = LevelAt(samples, rate, hz);
        if (level > peak.dbfs)
            peak = {hz, level};
    }
    return peak;
}

struct SVoiceCase
{
    const char* name;
    // Console lines the client runs before its tone starts.
    std::vector<const char*> condition;
    bool heard;
};

class VoiceRuns : public testing::Test, protected PeerHarness
{
protected:
    void SetUp() override { MakeData(); }

    // A 440 Hz tone at half of full scale, 16 kHz mono, made by the sound tool.
    std::vector<uint8_t> Tone()
    {
        const std::filesystem::path path = folder.Path() / "tone.wav";
        int code = -1;
        const std::string output =
            testsupport::RunCommand("'" + BinaryFolder() + "/soundtool' synth '" + path.string() +
                                        "' sine rate=16000 seconds=12 freq=440 amp=0.5 2>&1",
                                    code);
        EXPECT_EQ(code, 0) << output;
        return ReadBytes(path);
    }
};

TEST_F(VoiceRuns, TheHostHearsTheClientsToneOnlyAsTheClientsTargetsAllow)
{
    const std::vector<SVoiceCase> cases = {
        {"the host among the client's targets", {"Net.VoiceTargets host"}, true},
        {"the host's voice excluded on the client", {"Net.VoiceEnabled host 0", "Net.VoiceTargets host"}, false},
        {"the host left out of the client's chat mask", {"Net.VoiceTargets -host"}, false},
        {"the client's own number excluded", {"Net.VoiceEnabled self 0", "Net.VoiceTargets host"}, false},
    };
    const std::vector<uint8_t> tone = Tone();
    ASSERT_FALSE(tone.empty());
    for (const SVoiceCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        SNetworkGame game;
        game.count = 2;
        game.mission = "Skirmish4";
        game.seed = 17;
        game.deadlineSeconds = 120;
        // Both players use voice chat (the switch goes to the other peers as the game starts).
        game.setupLines = "Profile.Setting UseNetVoice 1\n";
        // Voice starts with the session, which waits for the sound device.
        game.sessionTick = 1;
        game.environment = [](size_t)
        {
            return std::string(VoiceEnvironment);
        };
        // The client's tone lies in its output folder before it starts.
        game.outputFiles = [&tone](size_t index)
        {
            std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
            if (index == 1)
                files.emplace_back("tone.wav", tone);
            return files;
        };
        // The host mixes one tick of sound a game tick and captures from tick 90 on (the tone starts at tick 60).
        const auto script = [&row](size_t index)
        {
            // The game's own sounds and music are off on the host: its mix holds voice alone.
            std::string silence;
            for (const char* kind : {"TrackVolume", "FXVolume", "UnitsVolume", "EnviromentVolume", "BuildingsVolume",
                                     "InterfaceVolume", "PlayTrack"})
                silence += std::string("Profile.Setting ") + kind + " 0\n";
            if (index == 0)
                return "Game.HashEvery 30\n" + silence + "Sound.GameTime 1\nGame.AtTick +90 Sound.Capture voice.wav " +
                       std::to_string(CaptureSeconds) + "\nGame.AtTick +230 Net.Voice\nGame.AtTick +240 Game.Quit\n";
            std::string lines = "Game.HashEvery 30\n";
            for (const char* line : row.condition)
                lines += std::string("Game.AtTick +30 ") + line + "\n";
            return lines + "Game.AtTick +60 File.Add tone.wav\nGame.AtTick +60 Net.VoiceFile tone.wav\n"
                           "Game.AtTick +230 Net.Voice\nGame.AtTick +240 Game.Quit\n";
        };
        if (!PlayPeersOrSkip(game, script))
            return;
        const std::string host = PeerTrace(0);
        const std::string client = PeerTrace(1);
        ASSERT_FALSE(TraceLinesAfter(host, "Voice: the server runs with ").empty()) << host;
        ASSERT_FALSE(TraceLinesAfter(client, "Voice: connected with ").empty()) << client;
        ASSERT_FALSE(TraceLinesAfter(client, "Voice: the file microphone plays tone.wav").empty()) << client;

        uint32_t rate = 0;
        std::vector<double> left = LeftChannel(ReadBytes(Output(PeerName(0)) / "voice.wav"), rate);
        ASSERT_GT(rate, 0u) << host;
        ASSERT_GE(left.size(), static_cast<size_t>(rate) * CaptureSeconds) << host;
        // The first second (the start of the speech and of its jitter buffer) is not judged.
        left.erase(left.begin(), left.begin() + rate);
        double near = -200.0;
        for (double hz = ToneHz - ToleranceHz; hz <= ToneHz + ToleranceHz; hz += 2.0)
            near = std::max(near, LevelAt(left, rate, hz));
        const SPeak peak = StrongestFrequency(left, rate);
        std::printf("%s: strongest %.0f Hz at %.1f dBFS, %.1f dBFS near 440 Hz\n", row.name, peak.hz, peak.dbfs, near);
        if (row.heard)
        {
            EXPECT_NEAR(peak.hz, ToneHz, ToleranceHz) << peak.dbfs << " dBFS\n" << host << client;
            EXPECT_GT(peak.dbfs, HeardDbfs) << host << client;
        }
        else
            EXPECT_LT(near, HeardDbfs) << host << client;
    }
}

} // namespace
