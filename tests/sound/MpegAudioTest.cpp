// Music tracks: the Layer II decoder and its synthesis filter, round trips through the music tool's encoder, and
// damaged or refused frames.
#include "core/COwnedMemoryStream.h"
#include "core/CTimerTable.h"
#include "core/TraceLog.h"
#include "sound/SoundTimers.h"
#include "sound/mpeg/MpegAudioDecoder.h"
#include "sound/mpeg/MpegAudioTables.h"
#include "sound/mpeg/SynthesisFilter.h"
#include "sound/mpeg/WaveStream.h"
#include "tests/support/CountingCycleClock.h"
#include "tools/mpegenc/LayerTwoEncoder.h"
#include "tools/mpegenc/TuneSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Feeds MPEG Layer II data to the decoder and checks the 16-bit stereo pairs it gives at half the
// input rate. The data come either from the encoder, through Tones and Encode, or bit by bit from
// HandFrame, where a test needs a frame the encoder would not write. StreamOver wraps the bytes in
// a wave stream: Load must come first and decodes the first frame, then each GetLength decodes the
// next until no header follows. The synthesis filter is also run by itself, and the last test
// checks the timers of these sections.
std::vector<int16_t> Tones(double seconds, int32_t rate, int32_t channels, const std::vector<double>& hz)
{
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<int16_t> out(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < frames; ++i)
    {
        for (int32_t ch = 0; ch < channels; ++ch)
        {
            // The list of frequencies is reused in turn, so one entry serves both channels and two
            // entries give each channel its own tone.
            const double f = hz[static_cast<size_t>(ch) % hz.size()];
            out[i * static_cast<size_t>(channels) + static_cast<size_t>(ch)] =
                static_cast<int16_t>(std::lrint(9000.0 * std::sin(2.0 * 3.14159265358979 * f * static_cast<double>(i) / rate)));
        }
    }
    return out;
}

// The encoder takes the number of frames, not samples, hence the division by the channels. Its
// problem text is printed when it refuses the input.
std::vector<uint8_t> Encode(const std::vector<int16_t>& samples, int32_t rate, int32_t channels,
                            const mpegenc::SEncodeOptions& options)
{
    std::vector<uint8_t> out;
    std::string problem;
    EXPECT_TRUE(mpegenc::EncodeLayerTwo(samples.data(), samples.size() / static_cast<size_t>(channels), rate,
                                        channels, options, out, problem))
        << problem;
    return out;
}

// A stream over a copy of the bytes; the wave owns it.
CWaveStream* StreamOver(const std::vector<uint8_t>& bytes)
{
    // The memory stream is opened before it is handed over. The caller only releases the wave,
    // which owns it.
    COwnedMemoryStream* memory = new COwnedMemoryStream(bytes.data(), bytes.size());
    EXPECT_EQ(memory->OpenRead(), 1);
    return new CWaveStream(memory);
}

// Signal-to-noise ratio in dB of the decoded channel against the input's even samples, at the best delay.
double BestSnr(const std::vector<int16_t>& input, int32_t inputChannels, int32_t inputChannel,
               const std::vector<int16_t>& pairs, int32_t pairChannel, int32_t* delayOut = nullptr)
{
    // The decoder gives one pair for every two input samples, so pair n is compared with input
    // sample 2n - 2 x delay + 1. Each delay from 200 to 299 is tried and the best ratio kept; at
    // 241 this is sample 2n - 481.
    const size_t inputFrames = input.size() / static_cast<size_t>(inputChannels);
    const size_t pairsCount = pairs.size() / 2;
    double best = -1000.0;
    for (int32_t delay = 200; delay < 300; ++delay)
    {
        double signal = 0.0;
        double noise = 0.0;
        // Skip the filter's start and the end.
        for (size_t n = 600; n + 600 < pairsCount && 2 * n >= static_cast<size_t>(2 * delay); ++n)
        {
            const size_t at = 2 * n - 2 * static_cast<size_t>(delay) + 1;
            // The pairs can run on past the input, as the filter's delay pushes out its tail;
            // there is nothing to compare them with.
            if (at >= inputFrames)
                break;
            const double want = input[at * static_cast<size_t>(inputChannels) + static_cast<size_t>(inputChannel)];
            const double got = pairs[2 * n + static_cast<size_t>(pairChannel)];
            signal += want * want;
            noise += (want - got) * (want - got);
        }
        // The floor on the noise keeps a perfect match from dividing by zero. A ratio of 65 dB
        // means noise power of about one part in three million.
        const double snr = 10.0 * std::log10(signal / std::max(noise, 1e-9));
        if (snr > best)
        {
            best = snr;
            if (delayOut != nullptr)
                *delayOut = delay;
        }
    }
    return best;
}

class MpegAudioTest : public ::testing::Test
{
protected:
    // Runs before each test, so trace lines of an earlier test are not carried over.
    void SetUp() override { DiscardTraceLog(); }
};

// --- The synthesis filter -------------------------------------------------------------------------------------

struct SFilterRun
{
    // The filter has no output buffer of its own: it writes at the decoder's m_pCurrent and moves
    // it on, so the two must stay together.
    CMpegAudioDecoder decoder;
    CSynthesisFilter filter{&decoder, 32768.0f};

    std::vector<int16_t> Run(const float* inputs)
    {
        // Copies as many floats as the filter has inputs; the callers pass arrays of 32.
        std::memcpy(filter.m_inputs, inputs, sizeof(filter.m_inputs));
        // Rewinds the write position. Without it each run would write further along m_output and
        // the reads below would see the first run again.
        decoder.m_pCurrent = decoder.m_output;
        filter.calculate_pcm_samples();
        EXPECT_EQ(decoder.m_pCurrent - decoder.m_output, 64) << "16 samples in every second 16-bit slot";
        std::vector<int16_t> out(16);
        // Each sample is put together from its low and high byte and is followed by the two bytes
        // of the other channel, hence the step of 4. Bytes 0x00 and 0x80 give -32768.
        for (int32_t i = 0; i < 16; ++i)
            out[static_cast<size_t>(i)] = static_cast<int16_t>(decoder.m_output[4 * i] | decoder.m_output[4 * i + 1] << 8);
        // A caller that leaves a subband unset in the next run therefore gets silence there and
        // not the old value.
        for (float input : filter.m_inputs)
            EXPECT_EQ(input, 0.0f) << "inputs are zeroed after a run";
        return out;
    }
};

TEST_F(MpegAudioTest, SynthesisFilterZeroesClipsAndStartsFromItsInputsAlone)
{
    const float zeros[32] = {};
    SFilterRun silent;
    // Many runs, because the filter keeps a history: silence must stay silence as that history
    // fills.
    for (int32_t run = 0; run < 20; ++run)
        EXPECT_EQ(silent.Run(zeros), std::vector<int16_t>(16, 0));

    // Full scale in the lowest subband: the samples clip at the limits and never wrap to the other sign.
    for (float sign : {1.0f, -1.0f})
    {
        SFilterRun loud;
        float full[32] = {};
        std::vector<int16_t> last;
        // The output builds up over several runs, so only the last one is checked, when the
        // history holds nothing but this input.
        for (int32_t run = 0; run < 40; ++run)
        {
            // Twice full scale before the filter's factor of 32768, so the result is well outside
            // 16 bits.
            full[0] = 2.0f * sign;
            last = loud.Run(full);
        }
        EXPECT_EQ(last, std::vector<int16_t>(16, sign > 0.0f ? int16_t{32767} : int16_t{-32768}));
    }

    // After construction a filter's output depends on its own inputs alone.
    std::vector<std::vector<float>> inputs(6, std::vector<float>(32));
    for (size_t run = 0; run < inputs.size(); ++run)
    {
        for (size_t k = 0; k < 32; ++k)
            inputs[run][k] = 0.5f * std::sin(static_cast<float>(k * 7 + run * 3));
    }
    // A new filter's answers to the six inputs are the reference for the reused one below.
    SFilterRun fresh;
    std::vector<std::vector<int16_t>> first;
    for (const std::vector<float>& in : inputs)
        first.push_back(fresh.Run(in.data()));
    SFilterRun used;
    // These runs leave a history and a position in the filter that the new filter must not
    // inherit.
    for (int32_t run = 0; run < 7; ++run)
        used.Run(inputs[2].data());
    // Only the filter is replaced. The decoder stays, so anything the filter had left there would
    // show up as a difference.
    used.filter = CSynthesisFilter(&used.decoder, 32768.0f);
    // Guards against an empty success: two silent runs would also be equal.
    bool sound = false;
    for (size_t run = 0; run < inputs.size(); ++run)
    {
        const std::vector<int16_t> again = used.Run(inputs[run].data());
        EXPECT_EQ(again, first[run]) << "run " << run;
        sound = sound || again != std::vector<int16_t>(16, 0);
    }
    EXPECT_TRUE(sound);
}

// --- Round trips through the encoder ---------------------------------------------------------------------------

struct SRoundTrip
{
    const char* name;
    int32_t rate;
    int32_t channels;
    // In bits per second for all channels together.
    int32_t bitRate;
    // The header's mode value: 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel.
    int32_t mode;
    bool crc;
    // The lowest signal-to-noise ratio in dB that either output channel may have.
    double minSnr;
};

class MpegRoundTripTest : public MpegAudioTest, public ::testing::WithParamInterface<SRoundTrip>
{
};

TEST_P(MpegRoundTripTest, DecodesWhatTheEncoderWrote)
{
    const SRoundTrip& c = GetParam();
    // Tones that sit below any bound, different per channel.
    const std::vector<int16_t> input = Tones(1.0, c.rate, c.channels, {440.0, 1250.0});
    mpegenc::SEncodeOptions options;
    options.bitRate = c.bitRate;
    options.mode = c.mode;
    options.crc = c.crc;
    const std::vector<uint8_t> file = Encode(input, c.rate, c.channels, options);
    std::vector<int16_t> pairs;
    int32_t pairRate = 0;
    ASSERT_TRUE(DecodeLayerTwoBytes(file.data(), file.size(), pairs, pairRate));
    // The output has half the rate of the input, 22050 for a 44100 file.
    EXPECT_EQ(pairRate, c.rate / 2);
    const size_t inputFrames = input.size() / static_cast<size_t>(c.channels);
    // The filter bank holds the sound back by 481 samples, so the output must be longer than the
    // input to play its end. One second at 44100 needs (44100 + 481) / 2 = 22290 pairs.
    EXPECT_GE(pairs.size() / 2, (inputFrames + 481) / 2) << "every input sample is played";
    for (int32_t ch = 0; ch < 2; ++ch)
    {
        int32_t delay = 0;
        // A mono input has only channel 0, so both output channels are compared with it.
        const double snr = BestSnr(input, c.channels, c.channels == 1 ? 0 : ch, pairs, ch, &delay);
        EXPECT_GE(snr, c.minSnr) << c.name << " channel " << ch;
        // BestSnr aligns by whole pairs, and its delay of 241 stands for 2 x 241 - 1 = 481 input
        // samples.
        EXPECT_EQ(2 * delay - 1, 481) << "pair n plays input sample 2n - 481: the filter bank's delay";
    }
    if (c.channels == 1)
    {
        for (size_t i = 0; i < pairs.size(); i += 2)
            ASSERT_EQ(pairs[i], pairs[i + 1]) << "a single channel fills both halves of each pair";
    }
}

// The last case has half the bits of the first for the same two channels, so its limit is lower.
// The names become part of the test names and must be unique, without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Modes, MpegRoundTripTest,
                         ::testing::Values(SRoundTrip{"stereo_44k_128", 44100, 2, 128000, 0, false, 65.0},
                                           SRoundTrip{"mono_48k_64", 48000, 1, 64000, 3, false, 65.0},
                                           SRoundTrip{"joint_44k_128", 44100, 2, 128000, 1, false, 65.0},
                                           SRoundTrip{"dual_32k_192", 32000, 2, 192000, 2, false, 65.0},
                                           SRoundTrip{"stereo_crc_48k_256", 48000, 2, 256000, 0, true, 65.0},
                                           SRoundTrip{"stereo_narrow_44k_64", 44100, 2, 64000, 0, false, 50.0}),
                         [](const ::testing::TestParamInfo<SRoundTrip>& info) { return std::string(info.param.name); });

// --- Frames, headers and damage --------------------------------------------------------------------------------

TEST_F(MpegAudioTest, StereoFramesAt44100HaveTheirPaddingAndOutput)
{
    const std::vector<int16_t> input = Tones(0.5, 44100, 2, {440.0});
    const std::vector<uint8_t> file = Encode(input, 44100, 2, mpegenc::SEncodeOptions());
    size_t at = 0;
    int32_t sizes[2] = {};
    // Walks the file by the computed frame lengths, with no search for headers. One wrong length
    // would put every later header in the wrong place.
    while (at + 4 <= file.size())
    {
        // The padding flag is bit 1 of the header's third byte.
        const int32_t padding = (file[at + 2] >> 1) & 1;
        const int32_t bytes = mpegaudio::FrameBytes(8, 0, padding);
        // 144 x 128000 / 44100 is 417.96, so a frame has 417 bytes and padding makes up for the
        // fraction.
        EXPECT_EQ(bytes, padding != 0 ? 418 : 417);
        ++sizes[padding];
        at += static_cast<size_t>(bytes);
    }
    EXPECT_EQ(at, file.size());
    // Both sizes have to occur, or one of the two lengths above would go untested.
    EXPECT_GT(sizes[0], 0);
    EXPECT_GT(sizes[1], 0);

    CWaveStream* stream = StreamOver(file);
    ASSERT_EQ(stream->Load(1, 0), 1);
    // A frame holds 1152 samples per channel; at half rate that is 576 pairs of 4 bytes, 2304 in
    // all.
    EXPECT_EQ(stream->m_nDataBytes, 2304u);
    EXPECT_EQ(stream->m_nSamples, 576u);
    EXPECT_EQ(stream->m_bStereo, 1);
    // Reads 0 for a 44100 Hz file, so this is a code and not a rate in hertz.
    EXPECT_EQ(stream->m_nRate, 0u);
    EXPECT_EQ(stream->Load(1, 0), 0) << "a loaded stream does not load again";
    EXPECT_EQ(stream->m_bLoaded, 1);
    // Starts at 1 because Load has already decoded the first frame.
    int32_t frames = 1;
    // Starts at 99 so that the 0 checked in the loop must come from GetLength.
    uint32_t position = 99;
    while (stream->GetLength(position) != 0)
    {
        EXPECT_EQ(position, 0u);
        EXPECT_EQ(stream->m_nDataBytes, 2304u);
        ++frames;
    }
    EXPECT_EQ(frames, sizes[0] + sizes[1] - 1) << "the last frame is not reported: no header follows it";
    // The count of 0 shows that nothing else holds the stream.
    EXPECT_EQ(stream->Release(), 0);
}

TEST_F(MpegAudioTest, PaddingAt48000AddsNoByte)
{
    const std::vector<int16_t> input = Tones(0.3, 48000, 2, {440.0});
    std::vector<uint8_t> file = Encode(input, 48000, 2, mpegenc::SEncodeOptions());
    // 144 x 128000 / 48000 is exactly 384, so the encoder has no fraction to make up and each
    // frame starts at a multiple of 384.
    ASSERT_EQ(file.size() % 384, 0u);
    // Sets the padding flag in each header without adding a byte. A reader that believed the flag
    // would look for the second header at byte 385 and miss it.
    for (size_t at = 0; at < file.size(); at += 384)
        file[at + 2] = static_cast<uint8_t>(file[at + 2] | 0x02);
    std::vector<int16_t> pairs;
    int32_t rate = 0;
    ASSERT_TRUE(DecodeLayerTwoBytes(file.data(), file.size(), pairs, rate));
    // One frame less than the file holds, because the last has no header after it.
    EXPECT_EQ(pairs.size() / 2, (file.size() / 384 - 1) * 576) << "every frame found at 384 bytes";
}

// The header's third byte holds the bit-rate index in its top four bits; the fourth the mode in its top two.
struct SRefusedHeader
{
    int32_t bitRateIndex;
    int32_t mode;
    int32_t rateIndex;
    // The layer field as it stands in the header: 2 is Layer II, 1 Layer III and 3 Layer I.
    int32_t layerBits;
};

TEST_F(MpegAudioTest, RefusedHeadersFailLoadWithALine)
{
    const std::vector<int16_t> input = Tones(0.2, 44100, 2, {440.0});
    // Each case below starts from this good file and changes only the first header, so the refusal
    // can come from nothing else.
    const std::vector<uint8_t> good = Encode(input, 44100, 2, mpegenc::SEncodeOptions());
    const SRefusedHeader cases[] = {
        {1, 0, 0, 2}, {2, 1, 0, 2}, {3, 2, 0, 2}, {5, 0, 0, 2},  // too low for two channels
        {11, 3, 0, 2}, {14, 3, 0, 2},                            // too high for one
        {0, 0, 0, 2}, {15, 0, 0, 2},                             // free format, reserved
        {9, 0, 3, 2},                                            // reserved rate
        {9, 0, 0, 1}, {9, 0, 0, 3},                              // Layer III, Layer I
    };
    for (const SRefusedHeader& c : cases)
    {
        std::vector<uint8_t> file = good;
        // The layer field is bits 1 and 2 of the second byte; the mask keeps the sync bits and the
        // CRC flag.
        file[1] = static_cast<uint8_t>((file[1] & ~0x06) | (c.layerBits << 1));
        // Bit-rate index, then rate index, with the padding and private bits kept. Index 9 with
        // rate 3 gives 0x90 | 0x0C = 0x9C before those two bits.
        file[2] = static_cast<uint8_t>((c.bitRateIndex << 4) | (c.rateIndex << 2) | (file[2] & 0x03));
        // The mode is put in the top two bits: 3 becomes 0xC0, and the lower six stay.
        file[3] = static_cast<uint8_t>((c.mode << 6) | (file[3] & 0x3F));
        CWaveStream* stream = StreamOver(file);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(stream->Load(1, 0), 0) << "bit rate " << c.bitRateIndex << " mode " << c.mode;
        // The whole of stderr is compared, so a second line would fail as well as a missing one.
        // Fetching it also ends the capture, which has to happen before the next one begins.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "no header found!\n");
        EXPECT_EQ(stream->m_bLoaded, 0);
        stream->Release();
    }

    // Bytes before the first frame, and a file of one frame.
    std::vector<uint8_t> tagged = {'T', 'A', 'G', 0};
    tagged.insert(tagged.end(), good.begin(), good.end());
    CWaveStream* stream = StreamOver(tagged);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(stream->Load(1, 0), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "no header found!\n");
    stream->Release();

    // 417 bytes are a frame without padding, so the file stops before any second header.
    const std::vector<uint8_t> oneFrame(good.begin(), good.begin() + 417);
    stream = StreamOver(oneFrame);
    EXPECT_EQ(stream->Load(1, 0), 0) << "the frame after the first has no header";
    stream->Release();

    // A track whose file does not exist fails in Load, not in the constructor.
    CWaveStream missing("Music\\NoSuchTrack.tws");
    EXPECT_EQ(missing.Load(1, 0), 0);
}

// One hand-made frame of a single channel at 48 kHz and 64 kbit/s (table 3-B.2a, 27 subbands, 192 bytes): subband 0
// `subband` gets the allocation, one scalefactor and 36 samples of the codeword given.
std::vector<uint8_t> HandFrame(int32_t subband, int32_t allocation, int32_t scaleIndex, uint32_t codeword)
{
    // The bits are laid out in the order the decoder reads them: header, allocations, scalefactor
    // selection, scalefactor, samples. A field left out or of the wrong width would shift all that
    // follow.
    std::vector<uint8_t> frame;
    size_t bit = 0;
    auto put = [&](uint32_t value, int32_t bits)
    {
        // Writes the highest bit first. The bit count is kept between calls, since fields do not
        // end on byte borders.
        for (int32_t i = bits - 1; i >= 0; --i, ++bit)
        {
            if (bit % 8 == 0)
                frame.push_back(0);
            // Bit 10 of the frame is bit 2 of its second byte, so the mask is 0x80 >> 2 = 0x20.
            if ((value >> i) & 1u)
                frame.back() = static_cast<uint8_t>(frame.back() | (0x80u >> (bit % 8)));
        }
    };
    put(0xFFFD, 16);          // sync, MPEG-1, Layer II, no CRC
    put(0x4, 4);              // 64 kbit/s
    put(1, 2);                // 48 kHz
    put(0, 2);                // padding, private
    put(3, 2);                // single channel
    put(0, 6);
    // Must be the table the decoder picks for this header, since the widths of the allocation
    // fields come from it.
    const mpegaudio::SAllocTable& table = mpegaudio::AllocTable(0);
    // Every subband up to the limit has an allocation field, also the silent ones. Those with 0
    // have no scalefactor and no samples after it.
    for (int32_t sb = 0; sb < table.subbandLimit; ++sb)
        put(sb == subband ? static_cast<uint32_t>(allocation) : 0u, table.allocBits[sb]);
    put(2, 2);                                     // one scalefactor for all three parts
    put(static_cast<uint32_t>(scaleIndex), 6);
    const mpegaudio::SQuantClass& q = mpegaudio::QuantClass(table.classes[subband][allocation]);
    // 12 groups of 3 make the 36 samples. A grouped class packs the three into one codeword, so it
    // is written once per group instead of three times.
    for (int32_t gr = 0; gr < 12; ++gr)
    {
        for (int32_t s = 0; s < (q.grouped ? 1 : 3); ++s)
            put(codeword, q.bits);
    }
    // 144 x 64000 / 48000 = 192 bytes, which is where the next header is looked for. The data must
    // fit in that, as resize would cut off the rest.
    frame.resize(192, 0);
    return frame;
}

// Goes over both channels of the frame last decoded. The value is widened before abs, so -32768
// gives 32768; a frame without data gives 0.
int32_t Peak(const CWaveStream& stream)
{
    int32_t peak = 0;
    for (uint32_t i = 0; i < stream.m_nDataBytes / 2; ++i)
    {
        const int16_t v = static_cast<int16_t>(stream.m_decoder.m_output[2 * i] | stream.m_decoder.m_output[2 * i + 1] << 8);
        peak = std::max(peak, std::abs(static_cast<int32_t>(v)));
    }
    return peak;
}

TEST_F(MpegAudioTest, HandMadeFramesScalefactorsAndGroupedCodewords)
{
    struct SCase
    {
        const char* what;
        int32_t subband;
        int32_t allocation;
        int32_t scaleIndex;
        uint32_t codeword;
        bool sound;    // the first frame has samples that are not all silent
        // 0 means that the frame was dropped because of its codeword.
        uint32_t bytes; // of the first frame
    };
    // Three samples of n levels make n x n x n codewords, counted from 0: the last valid ones are
    // 26 for 3 levels, 124 for 5 and 728 for 9. The cases stand on both sides of that limit.
    const SCase cases[] = {
        {"15 levels, loud", 0, 3, 0, 14, true, 2304},
        {"scalefactor 63 silences", 0, 3, 63, 14, false, 2304},
        {"3 levels grouped, last codeword", 0, 1, 0, 26, true, 2304},
        {"3 levels, codeword 27 is beyond the table", 0, 1, 0, 27, false, 0},
        {"5 levels, last codeword", 3, 2, 0, 124, true, 2304},
        {"5 levels, codeword 125", 3, 2, 0, 125, false, 0},
        {"9 levels, last codeword", 3, 4, 0, 728, true, 2304},
        {"9 levels, codeword 1023", 3, 4, 0, 1023, false, 0},
    };
    for (const SCase& c : cases)
    {
        std::vector<uint8_t> file = HandFrame(c.subband, c.allocation, c.scaleIndex, c.codeword);
        // Two good frames follow. The first shows that decoding goes on after the case's frame,
        // the second supplies the header the first needs to be reported.
        const std::vector<uint8_t> good = HandFrame(0, 3, 0, 14);
        file.insert(file.end(), good.begin(), good.end());
        file.insert(file.end(), good.begin(), good.end());
        CWaveStream* stream = StreamOver(file);
        // Load succeeds even when the first frame is dropped; only the byte count of 0 tells.
        ASSERT_EQ(stream->Load(1, 0), 1) << c.what;
        EXPECT_EQ(stream->m_nDataBytes, c.bytes) << c.what;
        if (c.bytes != 0)
        {
            // Some output may be left by rounding, so sound is judged by a peak above 100 and not
            // by any value other than 0.
            EXPECT_EQ(Peak(*stream) > 100, c.sound) << c.what;
        }
        uint32_t position = 0;
        ASSERT_EQ(stream->GetLength(position), 1) << c.what << ": the next frame plays";
        EXPECT_EQ(stream->m_nDataBytes, 2304u);
        EXPECT_GT(Peak(*stream), 100) << c.what;
        // The third frame is the last one, with no header behind it.
        EXPECT_EQ(stream->GetLength(position), 0);
        stream->Release();
    }
}

// A frame whose data run past the length its header gives (32 kbit/s at 48 kHz: 96 bytes, but two subbands of the
// widest class): the reader takes the further bytes from the stream and the next header follows the data directly.
TEST_F(MpegAudioTest, AFrameWhoseDataRunPastItsLengthIsFollowedDirectlyByTheNextHeader)
{
    std::vector<uint8_t> file;
    size_t bit = 0;
    auto put = [&](uint32_t value, int32_t bits)
    {
        for (int32_t i = bits - 1; i >= 0; --i, ++bit)
        {
            if (bit % 8 == 0)
                file.push_back(0);
            if ((value >> i) & 1u)
                file.back() = static_cast<uint8_t>(file.back() | (0x80u >> (bit % 8)));
        }
    };
    put(0xFFFD, 16); // sync, MPEG-1, Layer II, no CRC
    put(0x1, 4);     // 32 kbit/s
    put(1, 2);       // 48 kHz
    put(0, 2);
    put(3, 2); // single channel
    put(0, 6);
    // The arguments are the bit-rate index, the rate index and the mode written in the header
    // above, so the table is the one the decoder will use.
    const mpegaudio::SAllocTable& table = mpegaudio::AllocTable(mpegaudio::AllocTableIndex(1, 1, 3));
    // The largest value the allocation field can hold, for example 15 for a field of 4 bits. It
    // selects the class with the longest codewords.
    const uint32_t widest = (1u << table.allocBits[0]) - 1u;
    for (int32_t sb = 0; sb < table.subbandLimit; ++sb)
        put(sb < 2 ? widest : 0u, table.allocBits[sb]);
    // The selection for both subbands comes first and then both scalefactors, as fields are
    // grouped by kind and not by subband.
    put(2, 2);
    put(2, 2);
    put(10, 6);
    put(10, 6);
    const mpegaudio::SQuantClass& q = mpegaudio::QuantClass(table.classes[0][widest]);
    // The loop below writes three codewords per subband, which is only right for a class that is
    // not grouped.
    ASSERT_FALSE(q.grouped);
    for (int32_t gr = 0; gr < 12; ++gr)
    {
        // Within each group the three samples of one subband stand together before those of the
        // next.
        for (int32_t sb = 0; sb < 2; ++sb)
        {
            for (int32_t s = 0; s < 3; ++s)
                put(s % 2 == 0 ? (1u << q.bits) - 3u : 3u, q.bits);
        }
    }
    // The header's length is 144 x 32000 / 48000 = 96 bytes. If the data fitted in it, the test
    // would show nothing.
    ASSERT_GT(file.size(), static_cast<size_t>(mpegaudio::FrameBytes(1, 1, 0))) << "the data run past the frame";
    const std::vector<uint8_t> good = HandFrame(0, 3, 0, 14);
    // The good frame is added right behind the last data byte, with no filling, which is where the
    // reader must find its header.
    file.insert(file.end(), good.begin(), good.end());
    file.insert(file.end(), good.begin(), good.end());

    CWaveStream* stream = StreamOver(file);
    ASSERT_EQ(stream->Load(1, 0), 1) << "the header after the data is found";
    EXPECT_EQ(stream->m_nDataBytes, 2304u);
    EXPECT_GT(Peak(*stream), 100);
    uint32_t position = 0;
    ASSERT_EQ(stream->GetLength(position), 1);
    EXPECT_EQ(stream->m_nDataBytes, 2304u);
    EXPECT_GT(Peak(*stream), 100);
    EXPECT_EQ(stream->GetLength(position), 0) << "the last frame has no header after it";
    stream->Release();
}

TEST_F(MpegAudioTest, ABadCrcDropsOnlyItsFrame)
{
    const std::vector<int16_t> input = Tones(0.2, 44100, 2, {440.0, 880.0});
    mpegenc::SEncodeOptions options;
    options.crc = true;
    std::vector<uint8_t> file = Encode(input, 44100, 2, options);
    // The untouched file is played first. If the encoder's CRC were wrong, a dropped frame further
    // down would not prove that the damage caused it.
    CWaveStream* intact = StreamOver(file);
    ASSERT_EQ(intact->Load(1, 0), 1);
    uint32_t position = 0;
    int32_t frames = 1;
    while (intact->GetLength(position) != 0)
    {
        EXPECT_EQ(intact->m_nDataBytes, 2304u) << "frame " << frames << " passes its CRC";
        ++frames;
    }
    intact->Release();

    // The second frame's CRC word (after its 4-byte header) made wrong.
    const size_t second = static_cast<size_t>(mpegaudio::FrameBytes(8, 0, (file[2] >> 1) & 1));
    // The CRC takes bytes 4 and 5 of the frame. Changing one bit there leaves the sound data
    // whole, so only the check can drop the frame.
    file[second + 5] = static_cast<uint8_t>(file[second + 5] ^ 0x01);
    CWaveStream* stream = StreamOver(file);
    ASSERT_EQ(stream->Load(1, 0), 1);
    // A dropped frame still counts as a step: the call answers 1 with no bytes and no samples, and
    // does not end the track.
    ASSERT_EQ(stream->GetLength(position), 1);
    EXPECT_EQ(stream->m_nDataBytes, 0u);
    EXPECT_EQ(stream->m_nSamples, 0u);
    // The third frame is complete again, so the stream has kept its place in the file.
    ASSERT_EQ(stream->GetLength(position), 1);
    EXPECT_EQ(stream->m_nDataBytes, 2304u);
    stream->Release();
}

TEST_F(MpegAudioTest, TunesAreTheSameEveryTime)
{
    // The same seed and mood must give equal samples, and another seed different ones, for each
    // mood on the list.
    for (const std::string& mood : mpegenc::TuneMoods())
    {
        const std::vector<int16_t> a = mpegenc::SynthesiseTune(7, mood, 2.0, 44100);
        EXPECT_EQ(a, mpegenc::SynthesiseTune(7, mood, 2.0, 44100)) << mood;
        EXPECT_NE(a, mpegenc::SynthesiseTune(8, mood, 2.0, 44100)) << mood;
        // Two seconds at 44100 are 88200 frames, with two samples each.
        EXPECT_EQ(a.size(), 2u * 88200u);
    }
}

// --- Profiling timers -------------------------------------------------------------------------------------------

TEST_F(MpegAudioTest, TheDecoderAndFilterTimersAreEnteredInOrderAndMeasureTheirSections)
{
    // Called twice on purpose; the count of entries further down shows that the second call added
    // none.
    RegisterSoundTimers();
    RegisterSoundTimers();
    const CTimerTable& table = CTimerTable::Instance();
    // Each run of names stands together in the table, in this order.
    const std::vector<std::vector<const char*>> runs = {
        {"PureRead", "Start", "Step", "Stop", "ProcessCreate", "ProcessDelete", "ProcessReadStart", "ProcessReadScale",
         "ProcessReadScaleSelection", "ProcessReadSamples", "ProcessPutNextSample", "Timer_DXSoundStep"},
        {"PN_Timer8", "compute_new_v", "compute_pcm_samples", "initialize_samples", "written_samples",
         "calculate_pcm_samples"}};
    for (const std::vector<const char*>& run : runs)
    {
        // Only the first name's place is looked up freely. The others must follow it without a
        // gap, so an entry put in between would fail the test.
        const int32_t first = table.Find(run[0]);
        ASSERT_GE(first, 0) << run[0];
        for (size_t i = 0; i < run.size(); ++i)
            EXPECT_EQ(table.Find(run[i]), first + static_cast<int32_t>(i)) << run[i];
    }
    int32_t entries = 0;
    for (int32_t i = 0; i < table.GetCount(); ++i)
        entries += std::string(table.GetName(i)) == "PureRead" ? 1 : 0;
    EXPECT_EQ(entries, 1) << "a second registration adds nothing";

    mpegenc::SEncodeOptions options;
    // The encoded frames carry a CRC, so the timed run goes through that check too.
    options.crc = true;
    const std::vector<uint8_t> file = Encode(Tones(0.2, 44100, 2, {440.0, 660.0}), 44100, 2, options);
    testsupport::CountingCycleClock clock;
    // A copy, while `after` below is a reference: the values here stay as they were while the
    // stream runs.
    const SoundTimers before = GetSoundTimers();
    CWaveStream* stream = StreamOver(file);
    ASSERT_EQ(stream->Load(1, 0), 1);
    uint32_t position = 0;
    // The calls do the work: each decodes a frame, and the loop needs no body.
    while (stream->GetLength(position) != 0)
    {
    }
    // The release comes before the comparison because the Stop timer is among those that must have
    // grown.
    EXPECT_EQ(stream->Release(), 0);
    const SoundTimers& after = GetSoundTimers();
    struct Timer
    {
        const char* name;
        // A pointer to the member, so one loop can read the same timer from both sets of values.
        uint64_t SoundTimers::*cycles;
    };
    const Timer measured[] = {{"PureRead", &SoundTimers::pureRead},
                              {"Start", &SoundTimers::streamStart},
                              {"Step", &SoundTimers::streamStep},
                              {"Stop", &SoundTimers::streamStop},
                              {"ProcessCreate", &SoundTimers::processCreate},
                              {"ProcessReadStart", &SoundTimers::processReadStart},
                              {"ProcessReadScale", &SoundTimers::processReadScale},
                              {"ProcessReadScaleSelection", &SoundTimers::processReadScaleSelection},
                              {"ProcessReadSamples", &SoundTimers::processReadSamples},
                              {"ProcessPutNextSample", &SoundTimers::processPutNextSample},
                              {"compute_new_v", &SoundTimers::computeNewV},
                              {"compute_pcm_samples", &SoundTimers::computePcmSamples},
                              {"initialize_samples", &SoundTimers::initializeSamples},
                              {"written_samples", &SoundTimers::writtenSamples},
                              {"calculate_pcm_samples", &SoundTimers::calculatePcmSamples}};
    for (const Timer& timer : measured)
        EXPECT_GT(after.*timer.cycles, before.*timer.cycles) << timer.name;
    EXPECT_EQ(after.processDelete, before.processDelete) << "entered, never measured";
    // A frame step holds its sections, a filter run its four.
    const auto grew = [&](uint64_t SoundTimers::*cycles) { return after.*cycles - before.*cycles; };
    // The inner sections are timed while the step's own timer runs, so their sum cannot be larger
    // than the step. It may be smaller, since a step also does work that no inner timer covers.
    EXPECT_GE(grew(&SoundTimers::streamStep),
              grew(&SoundTimers::processCreate) + grew(&SoundTimers::processReadStart) +
                  grew(&SoundTimers::processReadScaleSelection) + grew(&SoundTimers::processReadScale) +
                  grew(&SoundTimers::processReadSamples) + grew(&SoundTimers::processPutNextSample));
    // The same rule one level down, for the four parts of a filter run.
    EXPECT_GE(grew(&SoundTimers::calculatePcmSamples),
              grew(&SoundTimers::computeNewV) + grew(&SoundTimers::computePcmSamples) +
                  grew(&SoundTimers::writtenSamples) + grew(&SoundTimers::initializeSamples));
}

} // namespace
