// Waves: the cache, the RIFF and Ogg loaders, header-only loading and the purge.
#include "sound/CWave.h"
#include "sound/OggToWave.h"
#include "tests/sound/SoundFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

using namespace soundtest;

// Every test has to release each wave it gets, because the cache keeps a wave for as long as it
// has references and outlives the single test.
class WaveTest : public SoundFilesTest
{
protected:
    // The count is checked before the base class tears down its own part, so a missed Release is
    // reported against the test that caused it.
    void TearDown() override
    {
        EXPECT_EQ(CachedWaveCount(), 0) << "a test kept a wave";
        SoundFilesTest::TearDown();
    }
};

TEST_F(WaveTest, NamesDifferingInCaseShareOneWave)
{
    // The stored name and both requested names differ in case, so neither lookup can succeed by an
    // exact match.
    AddWave("special\\rain.wav", MonoWave(Tone(440.0, 0.1)));
    CWave* a = WaveGet("special\\Rain.wav", 0, 0);
    CWave* b = WaveGet("SPECIAL\\RAIN.WAV", 0, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->m_nRef, 2);
    EXPECT_EQ(a->m_nRate, 22050u);
    EXPECT_EQ(a->m_nDataBytes, 4416u) << "2205 samples, 4410 bytes rounded up to 8";
    EXPECT_EQ(CachedWaveCount(), 1);
    // a and b are one object, so the two releases count 2 down to 1 and then to 0. Neither pointer
    // may be used after the second.
    EXPECT_EQ(b->Release(), 1);
    EXPECT_EQ(a->Release(), 0);
}

TEST_F(WaveTest, OggComesBeforeRiff)
{
    // The RIFF file is mono at 11025 Hz and the Ogg stereo at 22050 Hz, so rate and channels tell
    // which was read, although the name asked for ends in .wav.
    AddWave("special\\wind.wav", MonoWave(Tone(440.0, 0.1, 11025), 11025));
    // Half a second at 22050 Hz in two channels is 22050 values or 44100 bytes. The tolerance of
    // 16 bytes below allows four stereo frames either way.
    const std::vector<int16_t> stereo = Tone(300.0, 0.5, 22050, 2);
    AddWave("special\\wind.ogg", soundtext::EncodeOggVorbis(stereo, 22050, 2));
    CWave* wave = WaveGet("special\\wind.wav", 0, 0);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->m_nRate, 22050u);
    EXPECT_EQ(wave->m_bStereo, 1);
    EXPECT_EQ(wave->m_nBits, 16u);
    // Decoded whole (the encoder may round the last frames), not rounded to 8.
    EXPECT_NEAR(wave->m_nDataBytes, stereo.size() * 2, 16);
    // A 16-bit stereo frame takes 4 bytes, so a remainder would mean half a frame. The sample
    // count takes in both channels, which is why it is the bytes divided by 2 and not by 4.
    EXPECT_EQ(wave->m_nDataBytes % 4, 0u);
    EXPECT_EQ(wave->m_nSamples, wave->m_nDataBytes / 2);
    EXPECT_EQ(wave->m_bLoaded, 1);
    wave->Release();
}

TEST_F(WaveTest, AnOggThatIsNotUsableCountsAsAbsent)
{
    // A broken stream, and a stream of three channels (its decode was sized for two at most).
    std::vector<uint8_t> broken = soundtext::EncodeOggVorbis(Tone(300.0, 0.2), 22050, 1);
    // The overwrite needs at least 240 bytes to be left after the cut: it spoils 200 of them,
    // starting at offset 40.
    broken.resize(broken.size() / 3);
    std::memset(broken.data() + 40, 0x55, 200);
    // A one-channel stream, the control that has to decode below. Without it the two refusals
    // could come from a decoder that refuses everything.
    const std::vector<uint8_t> three = soundtext::EncodeOggVorbis(Tone(300.0, 0.2, 22050, 1), 22050, 1);
    std::vector<int16_t> threeChannels;
    // Writing each sample three times makes one interleaved frame of three equal channels.
    for (int16_t s : Tone(300.0, 0.2))
        threeChannels.insert(threeChannels.end(), {s, s, s});
    const std::vector<uint8_t> threeOgg = soundtext::EncodeOggVorbis(threeChannels, 22050, 3);
    ASSERT_FALSE(threeOgg.empty());
    std::vector<uint8_t> image;
    EXPECT_EQ(OggBytesToWave(threeOgg.data(), threeOgg.size(), image), 0);
    EXPECT_EQ(OggBytesToWave(broken.data(), broken.size(), image), 0);
    EXPECT_EQ(OggBytesToWave(three.data(), three.size(), image), 1);

    // Beside the broken a.ogg lies a usable RIFF file, so the load goes on to it, as its 11025 Hz
    // shows. b has nothing but the three-channel Ogg, so its load ends in null and leaves nothing
    // to release.
    AddWave("a.ogg", broken);
    AddWave("a.wav", MonoWave(Tone(440.0, 0.1, 11025), 11025));
    AddWave("b.ogg", threeOgg);
    CWave* a = WaveGet("a.wav", 0, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_nRate, 11025u);
    EXPECT_EQ(WaveGet("b.wav", 0, 0), nullptr);
    a->Release();
}

TEST_F(WaveTest, DataIsPaddedToEightBytesWithItsLastByte)
{
    // Thirteen bytes are neither a multiple of 8 nor a whole number of 16-bit samples. Three
    // copies of the last byte bring them to 16, which is 8 samples.
    std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    AddWave("odd.wav", Riff({Chunk("fmt ", FormatBody(1, 1, 22050, 16)), Chunk("data", data)}));
    CWave* wave = WaveGet("odd.wav", 0, 0);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->m_nDataBytes, 16u);
    EXPECT_EQ(wave->m_nSamples, 8u);
    const auto* bytes = reinterpret_cast<const uint8_t*>(wave->GetSamples(0));
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 16),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 13, 13, 13}));
    wave->Release();
}

TEST_F(WaveTest, EightBitSamplesBecomeSixteenBits)
{
    // Unsigned 8-bit values centre on 0x80, so each becomes (value - 128) * 256: 0x00 gives
    // -32768, 0x80 gives 0 and 0xFF gives 127 * 256 = 32512. Padding happens before widening; the
    // other way round, 6 widened bytes would grow to only 8 and not 16.
    AddWave("eight.wav", Riff({Chunk("fmt ", FormatBody(1, 1, 8000, 8)), Chunk("data", {0x00, 0x80, 0xFF})}));
    CWave* wave = WaveGet("eight.wav", 0, 0);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->m_nBits, 16u);
    EXPECT_EQ(wave->m_nDataBytes, 16u) << "3 bytes padded to 8, then two bytes each";
    EXPECT_EQ(wave->GetSamples(0)[0], -32768);
    EXPECT_EQ(wave->GetSamples(0)[1], 0);
    EXPECT_EQ(wave->GetSamples(0)[2], 32512);
    // Sample 7 comes from a padding byte, a copy of the closing 0xFF, so it widens to the same
    // value as sample 2.
    EXPECT_EQ(wave->GetSamples(0)[7], 32512);
    wave->Release();
}

// The parser works on plain bytes, so this test needs neither the fixture's files nor the cache.
TEST(RiffWave, LayoutsAreAcceptedOrRefused)
{
    const auto fmt = [](uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
    {
        return Chunk("fmt ", FormatBody(tag, channels, rate, bits));
    };
    const std::vector<uint8_t> good = fmt(1, 2, 22050, 16);
    const std::vector<uint8_t> data = Chunk("data", std::vector<uint8_t>(8, 1));
    std::vector<uint8_t> shortData = Chunk("data", std::vector<uint8_t>(8, 1));
    // Byte 4 is the low byte of the chunk's little-endian size, after the four-letter id, so the
    // size goes from 8 to 9 while the body stays at 8 bytes.
    shortData[4] = 9; // one byte more than the file holds
    std::vector<uint8_t> farSkip = Chunk("LIST", {1, 2});
    // The two patched bytes turn the size into 0x7F0000FF, so skipping this chunk leads about 2 GB
    // past the end of the image. The parser has to notice that before it looks for the next chunk.
    farSkip[4] = 0xFF;
    farSkip[7] = 0x7F;
    // Two zero bytes make the body 18 bytes long. It describes the same sound as the plain case,
    // so only its length can get it refused.
    std::vector<uint8_t> longFormatBody = FormatBody(1, 1, 22050, 16);
    longFormatBody.insert(longFormatBody.end(), {0, 0});
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool loads;
    };
    // Order matters to this parser: other chunks may stand between the format and the data, but
    // not before the format. The rate limits are tested on both sides, which shows that 1000 and
    // 192000 are themselves accepted.
    const Case cases[] = {
        {"plain", Riff({good, data}), true},
        {"a chunk between fmt and data", Riff({good, Chunk("LIST", {1, 2, 3, 4}), data}), true},
        {"a chunk before fmt", Riff({Chunk("LIST", {1, 2, 3, 4}), good, data}), false},
        {"an 18-byte format", Riff({Chunk("fmt ", longFormatBody), data}), false},
        {"no data chunk", Riff({good}), false},
        {"a skip past the end", Riff({good, farSkip, data}), false},
        {"not PCM", Riff({fmt(3, 1, 22050, 16), data}), false},
        {"no channel", Riff({fmt(1, 0, 22050, 16), data}), false},
        {"three channels", Riff({fmt(1, 3, 22050, 16), data}), false},
        {"999 Hz", Riff({fmt(1, 1, 999, 16), data}), false},
        {"1000 Hz", Riff({fmt(1, 1, 1000, 16), data}), true},
        {"192000 Hz", Riff({fmt(1, 1, 192000, 16), data}), true},
        {"192001 Hz", Riff({fmt(1, 1, 192001, 16), data}), false},
        {"24 bits", Riff({fmt(1, 1, 22050, 24), data}), false},
        {"a data size beyond the file", Riff({good, shortData}), false},
        {"an empty data chunk", Riff({good, Chunk("data", {})}), true},
        {"not RIFF", std::vector<uint8_t>(40, 'x'), false},
    };
    for (const Case& c : cases)
    {
        SWaveImage image;
        EXPECT_EQ(ParseRiffWave(c.bytes.data(), c.bytes.size(), false, image), c.loads) << c.what;
        // Only images that load are cut, in steps of 7 bytes and with at least two bytes missing.
        // The one with empty data is 12 + 24 + 8 = 44 bytes long, so it is tried at 0, 7 and so on
        // up to 42, the last of these inside the data chunk's header.
        for (size_t cut = 0; c.loads && cut + 1 < c.bytes.size(); cut += 7)
            EXPECT_FALSE(ParseRiffWave(c.bytes.data(), cut, false, image)) << c.what << " cut at " << cut;
    }
}

TEST_F(WaveTest, TheDefaultWaveStandsInOnlyWhenAllowed)
{
    const std::vector<int16_t> fallback = Tone(880.0, 0.05);
    AddWave("Default\\Default.wav", MonoWave(fallback));
    // Format tag 3 is not PCM, so this file is found but cannot be parsed. The loop thereby covers
    // both ways to fail, a missing file and an unusable one.
    AddWave("broken.wav", Riff({Chunk("fmt ", FormatBody(3, 1, 22050, 16)), Chunk("data", {1, 2})}));
    for (const char* name : {"missing.wav", "broken.wav"})
    {
        EXPECT_EQ(WaveGet(name, 0, 0), nullptr) << name;
        // A failed get must leave no entry behind, or the next get of the same name would find
        // that entry instead of trying the file and then the fallback.
        EXPECT_EQ(CachedWaveCount(), 0) << name;
        // The second argument allows the fallback and the third asks for the header only. The
        // fallback ignores the latter and arrives loaded.
        CWave* wave = WaveGet(name, 1, 1);
        ASSERT_NE(wave, nullptr) << name;
        EXPECT_EQ(wave->m_bDefault, 1);
        EXPECT_EQ(wave->m_bLoaded, 1) << "the fallback always comes with its samples";
        EXPECT_EQ(std::vector<int16_t>(wave->GetSamples(0), wave->GetSamples(0) + fallback.size()), fallback);
        // The wave keeps the name that was asked for, not that of the fallback file.
        EXPECT_STREQ(wave->m_strName.c_str(), name);
        wave->Release();
    }
}

TEST_F(WaveTest, AnyOtherRateLoadsNothing)
{
    AddWave("Default\\Default.wav", MonoWave(Tone(880.0, 0.05)));
    AddWave("x.wav", MonoWave(Tone(880.0, 0.05)), "Wave44KH");
    DXSoundState().outputRate = 48000;
    // Even the fallback wave itself cannot be had at 48000, although it was added and the second
    // argument allows it.
    EXPECT_EQ(WaveGet("Default\\Default.wav", 1, 0), nullptr);
    DXSoundState().outputRate = 44100;
    // Back at 44100 the wave added under Wave44KH is found, so the null before came from the rate
    // and not from the files.
    CWave* wave = WaveGet("x.wav", 0, 0);
    ASSERT_NE(wave, nullptr);
    wave->Release();
}

TEST_F(WaveTest, HeaderOnlyWavesLoadOnDemandAndArePurgedWhenUnused)
{
    const std::vector<int16_t> samples = Tone(440.0, 0.1);
    AddWave("Interface\\Click.wav", MonoWave(samples));
    AddWave("full.wav", MonoWave(samples));
    // The third argument asks for the header only: the size is known at once, but no samples are
    // held until GetSamples needs them.
    CWave* wave = WaveGet("Interface\\Click.wav", 0, 1);
    CWave* full = WaveGet("full.wav", 0, 0);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->m_bOnDemand, 1);
    EXPECT_EQ(wave->m_bLoaded, 0);
    EXPECT_EQ(wave->m_pData, nullptr);
    EXPECT_EQ(wave->m_nDataBytes, 4416u);
    // This is the size of the fully loaded wave alone. The header-only one reports 4416 bytes in
    // its own field but adds nothing to the total yet.
    EXPECT_EQ(LoadedWaveBytes(), 4416);
    // A second get hands the wave out as it is.
    CWave* again = WaveGet("interface\\click.wav", 0, 0);
    EXPECT_EQ(again->m_bLoaded, 0);
    again->Release();

    // GetSamples does the loading, so the total doubles here. Its argument is the index of the
    // first sample wanted.
    ASSERT_NE(wave->GetSamples(0), nullptr);
    EXPECT_EQ(wave->GetSamples(5)[0], samples[5]);
    EXPECT_EQ(LoadedWaveBytes(), 2 * 4416);
    wave->m_nKeepAlive = CWave::KeepAliveRuns;
    // The first call purges, then every 21st: 30 runs count the keep-alive down, the 31st drops the samples.
    WavePurgeCountdown() = 0;
    // Each round of 21 calls holds exactly one purge run, its first call. The 630 calls therefore
    // end just before the next run is due, and each later loop of 21 calls also makes one run.
    for (int32_t run = 0; run < 30; ++run)
    {
        for (int32_t call = 0; call < 21; ++call)
            PurgeWaveData();
    }
    EXPECT_EQ(wave->m_bLoaded, 1);
    EXPECT_EQ(wave->m_nKeepAlive, 0);
    // With the keep-alive at 0, the user count is all that still protects the samples. The same 21
    // calls drop them once it is back at 0.
    wave->m_nUsers = 1;
    for (int32_t call = 0; call < 21; ++call)
        PurgeWaveData();
    EXPECT_EQ(wave->m_bLoaded, 1) << "a sound still holds it";
    wave->m_nUsers = 0;
    for (int32_t call = 0; call < 21; ++call)
        PurgeWaveData();
    EXPECT_EQ(wave->m_bLoaded, 0);
    EXPECT_EQ(wave->m_pData, nullptr);
    EXPECT_EQ(full->m_bLoaded, 1) << "waves loaded whole are never purged";
    EXPECT_EQ(LoadedWaveBytes(), 4416);
    // The pointer has to be fetched again after a purge, as one taken earlier no longer leads to
    // the wave's samples.
    EXPECT_EQ(wave->GetSamples(0)[5], samples[5]) << "loaded again on the next use";

    // A reload reads every wave again from its file, the fallback where it has gone.
    ReloadAllWaves();
    EXPECT_EQ(full->m_bLoaded, 1);
    wave->Release();
    full->Release();
}

TEST_F(WaveTest, GetLengthAlwaysLoopsToTheStart)
{
    AddWave("loop.wav", MonoWave(Tone(440.0, 0.01)));
    CWave* wave = WaveGet("loop.wav", 0, 0);
    ASSERT_NE(wave, nullptr);
    // The position is both input and output. It returns to 0 from the start, from inside the wave
    // and from far past its end alike.
    for (const uint32_t start : {0u, 7u, 0xFFFFFFFFu})
    {
        uint32_t position = start;
        EXPECT_EQ(wave->GetLength(position), 1);
        EXPECT_EQ(position, 0u);
    }
    wave->Release();
}

TEST_F(WaveTest, TheWriterRoundTripsBothWidths)
{
    // Eight values are four stereo frames. They include both ends of the range and the neighbours
    // 255 and 256, which part once the low byte is lost.
    const std::vector<int16_t> samples = {-32768, -256, 0, 255, 256, 32767, 1000, -1000};
    for (const uint16_t bits : {uint16_t{16}, uint16_t{8}})
    {
        SWaveFileFormat format;
        format.rate = 11025;
        format.channels = 2;
        format.bits = bits;
        const std::vector<uint8_t> bytes = WriteWaveBytes(format, samples.data(), samples.size());
        SWaveImage image;
        ASSERT_TRUE(ParseRiffWave(bytes.data(), bytes.size(), false, image)) << bits;
        EXPECT_EQ(image.channels, 2);
        EXPECT_EQ(image.rate, 11025u);
        for (size_t i = 0; i < samples.size(); ++i)
        {
            // Eight bits keep only the high byte, which rounds down and not towards zero: 255
            // becomes 0, 1000 becomes 768 and -1000 becomes -1024.
            const int16_t expected = bits == 16 ? samples[i] : static_cast<int16_t>(samples[i] & ~0xFF);
            EXPECT_EQ(image.samples[i], expected) << bits << " bits, sample " << i;
        }
    }
}

} // namespace
