/*
 * Reads 16-bit PCM out of a RIFF/WAVE image in memory and converts such samples to another rate.
 * The reader walks the chunks in order, needs the format before the data and stops at the first
 * data chunk. The converter works out each output frame as a weighted sum of the input frames
 * around its place in time, using a sinc curve shaped by a Blackman window. Both work on
 * interleaved samples and keep nothing between calls.
 */
#include "tools/soundtext/WaveTools.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <numeric>

namespace soundtext
{

namespace
{

// Built byte by byte in little-endian order, so neither the machine's byte order nor the alignment
// of p matters. The casts keep the shift by 24 out of signed arithmetic.
uint32_t Read32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t Read16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Zero crossings of the filter on each side of a sample, at the lower of the two rates.
constexpr int32_t FilterZeroCrossings = 16;

double Sinc(double x)
{
    // At zero the quotient would be 0 / 0, so its limit 1 is given directly.
    return x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
}

// The Blackman window over -1..1.
double Window(double x)
{
    // Moves -1..1 to 0..1. The middle gives 0.42 + 0.5 + 0.08 = 1 and both ends 0.42 - 0.5 + 0.08
    // = 0, so the filter fades out at its reach.
    const double t = (x + 1.0) * 0.5;
    return 0.42 - 0.5 * std::cos(2.0 * std::numbers::pi * t) + 0.08 * std::cos(4.0 * std::numbers::pi * t);
}

} // namespace

bool ReadPcmWave(const uint8_t* bytes, size_t size, SPcmWave& wave, std::string& problem)
{
    wave = SPcmWave();
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
    {
        problem = "not a RIFF/WAVE file";
        return false;
    }
    // The size field does not count the first 8 bytes. The smaller value keeps the walk inside the
    // image when the field claims more.
    const size_t end = std::min<size_t>(size, 8 + static_cast<size_t>(Read32(bytes + 4)));
    bool haveFormat = false;
    uint16_t blockAlign = 0;
    for (size_t at = 12; at + 8 <= end;)
    {
        const uint8_t* chunk = bytes + at;
        const size_t length = Read32(chunk + 4);
        // The loop condition guarantees 8 bytes for the chunk header, so this cannot wrap below
        // zero.
        const size_t available = end - at - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            // Unlike the data, the format must be there in full: the fields read below fill its
            // first 16 bytes.
            if (length < 16 || length > available)
            {
                problem = "the format chunk is cut short";
                return false;
            }
            const uint16_t tag = Read16(chunk + 8);
            wave.channels = Read16(chunk + 10);
            wave.rate = Read32(chunk + 12);
            blockAlign = Read16(chunk + 20);
            const uint16_t bits = Read16(chunk + 22);
            // Past this test the block size is 2 or 4 and the rate is not zero, which the division
            // below and callers that divide by the rate depend on.
            if (tag != 1 || bits != 16 || (wave.channels != 1 && wave.channels != 2) || wave.rate == 0 ||
                blockAlign != wave.channels * 2)
            {
                problem = "only 16-bit PCM with one or two channels is read";
                return false;
            }
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            if (!haveFormat)
            {
                problem = "the data chunk comes before the format chunk";
                return false;
            }
            // Cuts the data to whole frames: 10 bytes of stereo give 8 bytes, which are 4 samples.
            const size_t taken = std::min(length, available) / blockAlign * blockAlign;
            wave.samples.resize(taken / 2);
            for (size_t i = 0; i < wave.samples.size(); ++i)
                wave.samples[i] = static_cast<int16_t>(Read16(chunk + 8 + 2 * i));
            return true;
        }
        if (length > available)
            break;
        // Chunks start at even places, so an odd length is followed by a filler byte: a length of
        // 5 moves on by 14.
        at += 8 + length + (length & 1);
    }
    problem = haveFormat ? "the file has no data chunk" : "the file has no format chunk";
    return false;
}

std::vector<int16_t> Resample(const std::vector<int16_t>& samples, uint16_t channels, uint32_t from, uint32_t to)
{
    if (from == to || from == 0 || to == 0 || channels == 0)
        return samples;
    const uint64_t frames = samples.size() / channels;
    // Adding half the divisor rounds to the nearest frame: 3 frames from rate 2 to rate 1 are 1.5
    // and become 2.
    const uint64_t outFrames = (frames * to + from / 2) / from;
    std::vector<int16_t> out(static_cast<size_t>(outFrames * channels));
    // The cut-off in cycles per input sample, a little below the lower rate's Nyquist frequency, and the filter's
    // reach in input samples.
    const double cutoff = 0.5 * 0.95 * std::min(from, to) / from;
    // Going down, the filter widens with the ratio: 44100 to 22050 Hz reaches 32 input samples to
    // each side, while going up it stays at 16.
    const double reach = FilterZeroCrossings * std::max(1.0, static_cast<double>(from) / to);
    const int64_t taps = static_cast<int64_t>(std::ceil(reach));
    // The filter's weights for one fraction of an input frame, from the first input frame it reaches to the last,
    // and their sum last. The fraction takes only to / gcd values, so for the usual rates each set is computed once.
    const auto weigh = [&](uint64_t remainder, std::vector<double>& weights)
    {
        const double fraction = static_cast<double>(remainder) / to;
        // Holds 2 * taps weights and then their sum: with 16 taps the offsets -15 to 16 fill
        // places 0 to 31, and the sum is in place 32.
        weights.assign(static_cast<size_t>(2 * taps + 1), 0.0);
        double total = 0.0;
        for (int64_t offset = -taps + 1; offset <= taps; ++offset)
        {
            const double distance = fraction - static_cast<double>(offset);
            if (std::abs(distance) >= reach)
                continue;
            const double weight = Sinc(2.0 * cutoff * distance) * Window(distance / reach);
            weights[static_cast<size_t>(offset + taps - 1)] = weight;
            total += weight;
        }
        weights.back() = total;
    };
    constexpr uint64_t MaxKeptPhases = 4096;
    // Each remainder is a multiple of the common divisor, which leaves to / step different sets:
    // 44100 to 48000 Hz has the divisor 300 and so 160 sets. Above the limit nothing is kept, and
    // every frame computes its weights in scratch.
    const uint64_t step = std::gcd(from, to);
    std::vector<std::vector<double>> kept(to / step <= MaxKeptPhases ? to / step : 0);
    std::vector<double> scratch;
    for (uint64_t j = 0; j < outFrames; ++j)
    {
        // The output frame's place in input frames, split exactly into a whole frame and a fraction.
        const uint64_t scaled = j * from;
        const int64_t centre = static_cast<int64_t>(scaled / to);
        const uint64_t remainder = scaled % to;
        std::vector<double>* weights = &scratch;
        if (!kept.empty())
            weights = &kept[static_cast<size_t>(remainder / step)];
        // A kept set that is still empty has not been computed yet; scratch holds the weights of
        // another frame and is always refilled.
        if (weights == &scratch || weights->empty())
            weigh(remainder, *weights);
        const double total = weights->back();
        for (uint16_t c = 0; c < channels; ++c)
        {
            double sum = 0.0;
            for (int64_t offset = -taps + 1; offset <= taps; ++offset)
            {
                const int64_t k = centre + offset;
                // Frames before the start and after the end count as silence. The total still
                // includes their weights, so the sound fades slightly at its edges instead of
                // being scaled up there.
                if (k >= 0 && static_cast<uint64_t>(k) < frames)
                    sum += (*weights)[static_cast<size_t>(offset + taps - 1)] *
                           samples[static_cast<size_t>(k) * channels + c];
            }
            const double value = total != 0.0 ? sum / total : 0.0;
            // The filter can overshoot at sharp steps, so the value is limited before it becomes
            // 16 bits.
            out[static_cast<size_t>(j * channels + c)] =
                static_cast<int16_t>(std::lround(std::clamp(value, -32768.0, 32767.0)));
        }
    }
    return out;
}

} // namespace soundtext
