// The tools' wave reader, resampler and speech: reading RIFF images as files and pipes leave them, resampling that
// keeps pitch and level and drops what the lower rate cannot carry, and soundtool's resample and speak commands.
#include "tools/soundtext/WaveTools.h"

#include "sound/WaveFileWriter.h"
#include "tests/sound/SoundFiles.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"
#include "tools/soundtext/SoundSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using namespace soundtest;

// Root mean square of the chosen samples. from and step pick one channel out of interleaved
// stereo: 0 and 2 for the left, 1 and 2 for the right. The sum is a double because a few
// full-scale squares would already overflow 32 bits, and an empty choice gives 0 instead of
// dividing by zero.
double Loudness(const std::vector<int16_t>& samples, size_t from = 0, size_t step = 1)
{
    double sum = 0.0;
    size_t count = 0;
    for (size_t i = from; i < samples.size(); i += step, ++count)
        sum += static_cast<double>(samples[i]) * samples[i];
    return count != 0 ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
}

// Returns the wave even when reading failed, so callers have to look at ok first; problem then
// holds the reader's reason.
soundtext::SPcmWave Read(const std::vector<uint8_t>& bytes, bool& ok, std::string& problem)
{
    soundtext::SPcmWave wave;
    ok = soundtext::ReadPcmWave(bytes.data(), bytes.size(), wave, problem);
    return wave;
}

TEST(WaveTools, ReadsPcmWavesAsFilesAndPipesLeaveThem)
{
    // Thirteen bytes are six whole samples and one stray byte. In stereo the first twelve make
    // three frames. Either way the closing 7 has to be dropped.
    const std::vector<uint8_t> data = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7};
    // A program writing to a pipe leaves its sizes at "as much as there is".
    auto streamed = [&](uint16_t channels)
    {
        // Only the format goes through Riff. The data header is added by hand, because it has to
        // claim a size that its 13 bytes do not have.
        std::vector<uint8_t> image = Riff({Chunk("fmt ", FormatBody(1, channels, 22050, 16))});
        image.insert(image.end(), {'d', 'a', 't', 'a'});
        Put32(image, 0x7FFFF000);
        image.insert(image.end(), data.begin(), data.end());
        // The RIFF size becomes 0x7FFFF024: the claimed data size 0x7FFFF000 plus 36 bytes for the
        // WAVE id, the format chunk and the data header.
        image[4] = 0x24, image[5] = 0xF0, image[6] = 0xFF, image[7] = 0x7F;
        return image;
    };
    struct Case
    {
        const char* what;
        std::vector<uint8_t> image;
        uint16_t channels;
        std::vector<int16_t> samples;
    };
    // The loose {0} after the three-byte LIST is its pad byte. A reader that forgot it would look
    // for the next chunk one byte too early and miss the format.
    const Case cases[] = {
        {"a file of the writer", MonoWave({5, -6, 7}, 44100), 1, {5, -6, 7}},
        {"streamed mono: whole samples only", streamed(1), 1, {1, 2, 3, 4, 5, 6}},
        {"streamed stereo: whole frames only", streamed(2), 2, {1, 2, 3, 4, 5, 6}},
        {"an odd-sized chunk before the format is skipped with its pad byte",
         Riff({Chunk("LIST", {'a', 'b', 'c'}),
               {0},
               Chunk("fmt ", FormatBody(1, 1, 8000, 16)),
               Chunk("data", {9, 0, 0xFF, 0xFF})}),
         1,
         {9, -1}},
    };
    for (const Case& c : cases)
    {
        bool ok = false;
        std::string problem;
        const soundtext::SPcmWave wave = Read(c.image, ok, problem);
        ASSERT_TRUE(ok) << c.what << ": " << problem;
        EXPECT_EQ(wave.channels, c.channels) << c.what;
        EXPECT_EQ(wave.samples, c.samples) << c.what;
    }
    // The table has no column for the rate, so it is checked here once.
    bool ok = false;
    std::string problem;
    EXPECT_EQ(Read(MonoWave({1}, 44100), ok, problem).rate, 44100u);
}

TEST(WaveTools, RefusesWhatIsNotSixteenBitPcmWithAReason)
{
    const std::vector<uint8_t> data = Chunk("data", {0, 0, 0, 0});
    const std::vector<uint8_t> fmt = Chunk("fmt ", FormatBody(1, 1, 22050, 16));
    std::vector<uint8_t> notRiff = MonoWave({1, 2});
    notRiff[0] = 'X';
    // These 17 bytes end after the first byte of the format chunk's size, so even reading that
    // size would run past the end.
    const std::vector<uint8_t> cut = {'R', 'I', 'F', 'F', 20, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16};
    struct Case
    {
        const char* what;
        std::vector<uint8_t> image;
    };
    // Apart from the empty and the cut image, each entry spoils one thing in an otherwise readable
    // wave. Where the data comes first, the valid format behind it comes too late to help.
    const Case cases[] = {
        {"not RIFF", notRiff},
        {"empty", {}},
        {"8-bit", Riff({Chunk("fmt ", FormatBody(1, 1, 22050, 8)), data})},
        {"three channels", Riff({Chunk("fmt ", FormatBody(1, 3, 22050, 16)), data})},
        {"floating point", Riff({Chunk("fmt ", FormatBody(3, 1, 22050, 16)), data})},
        {"rate 0", Riff({Chunk("fmt ", FormatBody(1, 1, 0, 16)), data})},
        {"a short format chunk", Riff({Chunk("fmt ", std::vector<uint8_t>(14, 1)), data})},
        {"the format cut off", cut},
        {"data before the format", Riff({data, fmt})},
        {"no data", Riff({fmt})},
        {"no format", Riff({data})},
    };
    for (const Case& c : cases)
    {
        // ok starts as the opposite of what is expected, so only the reader's own answer can pass
        // the check.
        bool ok = true;
        std::string problem;
        Read(c.image, ok, problem);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_FALSE(problem.empty()) << c.what;
    }
}

TEST(WaveTools, ResamplingKeepsPitchAndLevelAndDropsWhatTheLowerRateCannotCarry)
{
    // Up: a 1 kHz tone at 22.05 kHz becomes the same tone at 44.1 kHz (away from the ends, where the filter runs
    // out of input).
    const std::vector<int16_t> tone = Tone(1000.0, 0.5, 22050);
    // Twice the rate gives twice the frames: 11025 become 22050, as many as the tone made directly
    // at 44100 Hz, so the two can be compared sample by sample.
    const std::vector<int16_t> up = soundtext::Resample(tone, 1, 22050, 44100);
    const std::vector<int16_t> direct = Tone(1000.0, 0.5, 44100);
    ASSERT_EQ(up.size(), direct.size());
    int32_t worst = 0;
    // Leaves out 64 samples at each end. Adding 64 to i instead of taking it from the size keeps
    // the unsigned comparison right for a short result too.
    for (size_t i = 64; i + 64 < up.size(); ++i)
        worst = std::max(worst, std::abs(up[i] - direct[i]));
    EXPECT_LT(worst, 200) << "of an amplitude of 16384";

    // Down: a 2 kHz tone keeps its level; a 15 kHz tone, above 11025 Hz, is filtered away instead of folding down.
    for (const auto& [frequency, kept] : {std::pair{2000.0, true}, std::pair{15000.0, false}})
    {
        // Folding would turn 15000 Hz into 22050 - 15000 = 7050 Hz at the lower rate, a loud tone
        // that the ratio would show.
        const std::vector<int16_t> high = Tone(frequency, 0.5, 44100);
        const std::vector<int16_t> down = soundtext::Resample(high, 1, 44100, 22050);
        ASSERT_EQ(down.size(), high.size() / 2);
        const double ratio = Loudness(std::vector<int16_t>(down.begin() + 64, down.end() - 64)) / Loudness(high);
        if (kept)
            EXPECT_NEAR(ratio, 1.0, 0.02) << frequency;
        else
            EXPECT_LT(ratio, 0.01) << frequency;
    }

    // Frames round to the nearest; equal rates give the input; stereo channels stay apart.
    EXPECT_EQ(soundtext::Resample({1, 2, 3}, 1, 22050, 44100).size(), 6u);
    // 11 * 8000 / 11025 is about 7.98, which cutting off would make 7.
    EXPECT_EQ(soundtext::Resample(std::vector<int16_t>(11), 1, 11025, 8000).size(), 8u);
    EXPECT_EQ(soundtext::Resample(tone, 1, 22050, 22050), tone);
    // The right channel stays at the zeros the vector starts with, so anything heard there after
    // resampling has leaked from the left.
    std::vector<int16_t> leftOnly(tone.size() * 2);
    for (size_t i = 0; i < tone.size(); ++i)
        leftOnly[2 * i] = tone[i];
    const std::vector<int16_t> stereo = soundtext::Resample(leftOnly, 2, 22050, 44100);
    ASSERT_EQ(stereo.size(), 2 * up.size());
    EXPECT_NEAR(Loudness(stereo, 0, 2), Loudness(up), 1.0);
    EXPECT_EQ(Loudness(stereo, 1, 2), 0.0);
}

// Runs the built program itself and judges it by its exit status and the files it writes. Each
// test gets a fixture of its own and so an empty directory of its own.
class SoundTool : public testing::Test
{
protected:
    // arguments go to a shell as they stand, so callers quote their paths. EXPECT_NE does not stop
    // the test, hence the second look at bin: a std::string must not be built from null.
    int Run(const std::string& arguments)
    {
        const char* bin = std::getenv("TARNHELVE_BIN_DIR");
        EXPECT_NE(bin, nullptr);
        int status = -1;
        testsupport::RunCommand(
            "'" + std::string(bin != nullptr ? bin : ".") + "/soundtool' " + arguments + " >/dev/null 2>&1", status);
        return status;
    }
    // ASSERT macros cannot be used in a function that returns a value, so a failed read is only
    // recorded and the wave is returned as it is.
    soundtext::SPcmWave ReadFile(const std::string& name)
    {
        const std::vector<unsigned char> bytes = testsupport::ReadFileBytes(m_dir / name);
        soundtext::SPcmWave wave;
        std::string problem;
        EXPECT_TRUE(soundtext::ReadPcmWave(bytes.data(), bytes.size(), wave, problem)) << name << ": " << problem;
        return wave;
    }
    testsupport::TempDir m_dir;
};

TEST_F(SoundTool, ResamplesAFileAsTheLibraryDoesAndSpeaksMonoAt22050)
{
    const std::vector<int16_t> tone = Tone(440.0, 0.2, 22050, 2);
    // The rate is left at the format's default, which the comparison with a resampling from 22050
    // Hz below relies on.
    SWaveFileFormat format;
    format.channels = 2;
    const std::vector<uint8_t> bytes = WriteWaveBytes(format, tone.data(), tone.size());
    testsupport::WriteFileBytes(m_dir / "in.wav", std::vector<unsigned char>(bytes.begin(), bytes.end()));
    ASSERT_EQ(Run("resample '" + (m_dir / "in.wav") + "' '" + (m_dir / "out.wav") + "' 32000"), 0);
    const soundtext::SPcmWave out = ReadFile("out.wav");
    EXPECT_EQ(out.rate, 32000u);
    EXPECT_EQ(out.channels, 2);
    // Resampling the tone in memory has to give exactly what the program wrote, so reading and
    // writing the files may not change a single sample.
    EXPECT_EQ(out.samples, soundtext::Resample(tone, 2, 22050, 32000));
    // Status 2 stands for arguments that are refused, status 1 for a command that was understood
    // but failed, as with the missing input below.
    for (const char* bad : {"0", "x", "400000", "-1"})
        EXPECT_EQ(Run("resample '" + (m_dir / "in.wav") + "' '" + (m_dir / "bad.wav") + "' " + bad), 2) << bad;
    EXPECT_EQ(Run("resample '" + (m_dir / "missing.wav") + "' '" + (m_dir / "bad.wav") + "' 44100"), 1);
    // A header of 1 Hz would ask for far more samples than any sound needs: refused, not allocated.
    format.rate = 1;
    format.channels = 1;
    // From 1 Hz to 384000 Hz these 200 samples would become 76,800,000. The rate itself is
    // allowed, so the refusal is status 1 and not 2.
    const std::vector<int16_t> few(200, 100);
    const std::vector<uint8_t> slow = WriteWaveBytes(format, few.data(), few.size());
    testsupport::WriteFileBytes(m_dir / "slow.wav", std::vector<unsigned char>(slow.begin(), slow.end()));
    EXPECT_EQ(Run("resample '" + (m_dir / "slow.wav") + "' '" + (m_dir / "bad.wav") + "' 384000"), 1);
    // All the failing runs above named bad.wav as their output, so this one check shows that none
    // of them left a file behind.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "bad.wav"));

    // A text that looks like an option is spoken, not obeyed.
    ASSERT_EQ(Run("speak '" + (m_dir / "ready.wav") + "' en+m3 '--version' speed=150"), 0);
    const soundtext::SPcmWave spoken = ReadFile("ready.wav");
    EXPECT_EQ(spoken.rate, 22050u);
    EXPECT_EQ(spoken.channels, 1);
    // At least a fifth of a second, and louder than a hundredth of full scale: enough to tell
    // speech from an empty or silent file without depending on the voice.
    EXPECT_GT(spoken.samples.size(), 22050u / 5);
    EXPECT_GT(Loudness(spoken.samples), 32768.0 / 100.0);
    EXPECT_EQ(Run("speak '" + (m_dir / "slow.wav") + "' en+m3 Ready speed=10"), 2);
}

} // namespace
