/*
 * Encodes 16-bit samples as MPEG audio Layer II frames, and describes an existing stream by
 * stepping through its frame headers. For each frame the encoder filters 36 slots of 32 samples
 * per channel into subbands, finds scalefactors, shares out the frame's bits among the subbands
 * and writes header, side information and samples. The filters' sample history and the padding
 * remainder carry over from one frame to the next, so frames have to be made in order. The bit
 * costs used for sharing must match what the writing loops put out, or a frame would not fit its
 * length.
 */
#include "tools/mpegenc/LayerTwoEncoder.h"

#include "sound/mpeg/MpegAudioTables.h"

#include <algorithm>
#include <cmath>

namespace mpegenc
{

namespace
{

using namespace mpegaudio;

// Writes values highest bit first into a vector it does not own. Bit() counts from the writer's
// construction, so it is an offset into the vector only when that started out empty, as the
// encoder's frame does.
class CBitWriter
{
public:
    explicit CBitWriter(std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    void Put(uint32_t value, int32_t bits)
    {
        for (int32_t i = bits - 1; i >= 0; --i)
        {
            // A zero byte is added at each byte border, so only the one bits need setting
            // afterwards. Put(5, 3) on an empty vector leaves 0xA0.
            if (m_bit % 8 == 0)
                m_bytes.push_back(0);
            if ((value >> i) & 1u)
                m_bytes.back() = static_cast<uint8_t>(m_bytes.back() | (0x80u >> (m_bit % 8)));
            ++m_bit;
        }
    }
    size_t Bit() const { return m_bit; }

private:
    std::vector<uint8_t>& m_bytes;
    size_t m_bit = 0;
};

struct SAnalysisTables
{
    double window[512];
    double matrix[32][64];
    SAnalysisTables()
    {
        const double pi = 3.14159265358979323846;
        for (int32_t i = 0; i < 512; ++i)
            window[i] = AnalysisWindow(i);
        for (int32_t k = 0; k < 32; ++k)
        {
            for (int32_t i = 0; i < 64; ++i)
                matrix[k][i] = std::cos((2 * k + 1) * (i - 16) * pi / 64.0);
        }
    }
};

// The tables are built on the first call and only read after that. A static local is initialised
// once even when several threads arrive together.
const SAnalysisTables& Analysis()
{
    static const SAnalysisTables tables;
    return tables;
}

// One channel of the analysis filter bank.
struct SAnalysisFilter
{
    // The last 512 samples, newest first, starting as silence. They persist between calls to Run,
    // so each channel needs a filter of its own.
    double x[512] = {};
    // Shifts in 32 new samples (the first one read ends at index 31) and gives the 32 subband samples.
    void Run(const double* in, double* out)
    {
        const SAnalysisTables& t = Analysis();
        // Moves the history up by 32 places and drops the oldest 32 samples. The ranges overlap
        // towards higher addresses, so the copy has to go from the back.
        std::copy_backward(x, x + 480, x + 512);
        for (int32_t i = 0; i < 32; ++i)
            x[31 - i] = in[i];
        double y[64];
        // The 512 windowed samples fold into 64 sums of eight products each, with the products of
        // a sum 64 places apart. The cosine matrix then needs only 64 inputs per subband.
        for (int32_t i = 0; i < 64; ++i)
        {
            double sum = 0.0;
            for (int32_t j = 0; j < 8; ++j)
                sum += t.window[i + 64 * j] * x[i + 64 * j];
            y[i] = sum;
        }
        for (int32_t k = 0; k < 32; ++k)
        {
            double sum = 0.0;
            for (int32_t i = 0; i < 64; ++i)
                sum += t.matrix[k][i] * y[i];
            out[k] = sum;
        }
    }
};

// Gives the highest index whose scalefactor still reaches the peak, relying on a table that falls
// as the index grows. A peak of 0 runs to 62, which the encoder takes as silence. A peak above the
// first entry stays at 0 and is left to the clamp in Quantise.
int32_t ScaleIndex(double peak)
{
    const float* scf = ScaleFactors();
    int32_t index = 0;
    while (index < 62 && scf[index + 1] >= peak)
        ++index;
    return index;
}

// Maps -1 to 1 onto the codes 0 to levels - 1. With 3 levels, 0 gives floor(1.5) = 1 and -1 gives
// 0, but 1 gives 3, so the clamp is needed to bring it back to 2.
int32_t Quantise(double x, int32_t levels)
{
    const double k = std::floor((x * levels + (levels - 1)) / 2.0 + 0.5);
    return static_cast<int32_t>(std::clamp(k, 0.0, static_cast<double>(levels - 1)));
}

// What the allocation loop hands bits to: a subband of one channel, or one shared by both. With
// channelCount 1 only channels[0] counts; the defaults of 0 and 1 suit a shared unit. Loudness is
// in decibels, with -200 for silence.
struct SUnit
{
    int32_t subband = 0;
    int32_t channels[2] = {0, 1};
    int32_t channelCount = 1;
    int32_t allocation = 0;
    double loudness = -200.0;
};

// Two bits for the selection itself and six for each scalefactor sent: 8 bits for selection 2, 20
// for selection 0 and 14 for 1 and 3.
int32_t ScaleBits(int32_t selection)
{
    return 2 + 6 * (selection == 2 ? 1 : (selection == 0 ? 3 : 2));
}

// A frame holds 12 triples of samples per subband. A grouped class packs a triple into one code of
// q.bits, so 5 bits cost 60 in all, while an ungrouped class of 3 bits costs 108.
int32_t SampleBits(const SQuantClass& q)
{
    return 12 * (q.grouped ? q.bits : 3 * q.bits);
}

// The signal-to-noise ratio in decibels taken from the number of levels, about 9.5 for 3 levels.
// Class 0 gives 0 without a table lookup.
double ClassSnr(int32_t classNumber)
{
    return classNumber == 0 ? 0.0 : 20.0 * std::log10(static_cast<double>(QuantClass(classNumber).levels));
}

} // namespace

const char* ModeName(int32_t mode)
{
    static const char* const names[4] = {"stereo", "joint stereo", "dual channel", "single channel"};
    return (mode >= 0 && mode < 4) ? names[mode] : "unknown";
}

// The samples are interleaved by channel, and frames counts them per channel. The output is
// cleared first and all checks come before the first frame, so a false return leaves it empty with
// problem set.
bool EncodeLayerTwo(const int16_t* samples, size_t frames, int32_t rate, int32_t channels,
                    const SEncodeOptions& options, std::vector<uint8_t>& out, std::string& problem)
{
    out.clear();
    if (channels != 1 && channels != 2)
        return problem = "only 1 or 2 channels can be encoded", false;
    int32_t rateIndex = -1;
    for (int32_t i = 0; i < 3; ++i)
    {
        if (SampleRates[i] == rate)
            rateIndex = i;
    }
    if (rateIndex < 0)
        return problem = "the sampling rate must be 32000, 44100 or 48000 Hz", false;
    int32_t bitRateIndex = -1;
    // Indices 0 and 15 are left out because they name no fixed bit rate in the header.
    for (int32_t i = 1; i < 15; ++i)
    {
        if (BitRates[i] == options.bitRate)
            bitRateIndex = i;
    }
    if (bitRateIndex < 0)
        return problem = "the bit rate is not one of Layer II", false;
    const int32_t mode = options.mode >= 0 ? options.mode : (channels == 1 ? ModeSingleChannel : ModeStereo);
    // Single channel mode has to go with one channel and the other three modes with two; the
    // comparison of the two tests refuses both mismatches.
    if (mode > 3 || (mode == ModeSingleChannel) != (channels == 1))
        return problem = "the mode does not fit the channels", false;
    if (!BitRateAllowed(bitRateIndex, mode))
        return problem = "Layer II does not allow this bit rate in this mode", false;
    const int32_t extension = std::clamp(options.modeExtension, 0, 3);

    const int32_t tableIndex = AllocTableIndex(bitRateIndex, rateIndex, mode);
    const SAllocTable& table = AllocTable(tableIndex);
    const int32_t limit = table.subbandLimit;
    // The first subband shared by both channels: extensions 0 to 3 give 4, 8, 12 and 16, cut to
    // the table's limit. In other modes it equals the limit, so no subband is shared.
    const int32_t bound = mode == ModeJointStereo ? std::min(4 * extension + 4, limit) : limit;
    const float* scf = ScaleFactors();

    // The extra 512 samples let the end of the sound pass through the filter history, and one more
    // frame follows. With 1152 samples per frame, an input of 1152 gives 2815 / 1152 + 1 = 3
    // frames.
    const size_t frameCount = (frames + 512 + SamplesPerFrame - 1) / SamplesPerFrame + 1;
    SAnalysisFilter filters[2];
    int64_t paddingRest = 0;
    const int64_t slotRest = 144LL * BitRates[bitRateIndex] % rate;
    size_t next = 0;
    for (size_t f = 0; f < frameCount; ++f)
    {
        // Subband samples [channel][slot][subband]; for joint stereo channel 2 holds the shared (mid) samples.
        static thread_local double sub[3][36][32];
        for (int32_t slot = 0; slot < 36; ++slot)
        {
            double in[2][32];
            for (int32_t i = 0; i < 32; ++i, ++next)
            {
                // Past the end of the input the filters are fed zeros, which pushes the last real
                // samples through. The test on next also keeps the read inside the array.
                for (int32_t ch = 0; ch < channels; ++ch)
                    in[ch][i] = next < frames ? samples[next * channels + ch] / 32768.0 : 0.0;
            }
            for (int32_t ch = 0; ch < channels; ++ch)
                filters[ch].Run(in[ch], sub[ch][slot]);
            if (channels == 2)
            {
                for (int32_t sb = 0; sb < 32; ++sb)
                    sub[2][slot][sb] = (sub[0][slot][sb] + sub[1][slot][sb]) / 2.0;
            }
        }

        // Scalefactors by channel (2: the shared samples), subband and part; then the selection information.
        int32_t scale[3][32][3] = {};
        int32_t selection[3][32] = {};
        for (int32_t ch = 0; ch < (channels == 2 ? 3 : 1); ++ch)
        {
            for (int32_t sb = 0; sb < 32; ++sb)
            {
                for (int32_t part = 0; part < 3; ++part)
                {
                    double peak = 0.0;
                    for (int32_t s = 0; s < 12; ++s)
                        peak = std::max(peak, std::fabs(sub[ch][part * 12 + s][sb]));
                    // Each scalefactor covers 12 of the 36 slots and is chosen from the largest
                    // magnitude among them, so dividing by it later brings the samples into the
                    // quantiser's range.
                    scale[ch][sb][part] = ScaleIndex(peak);
                }
                int32_t* i = scale[ch][sb];
                // Only equal neighbours are merged, so nothing is lost: 5, 5, 9 gives 1, 5, 9, 9
                // gives 3, and 5, 9, 5 gives 0 and sends all three.
                if (i[0] == i[1] && i[1] == i[2])
                    selection[ch][sb] = 2;
                else if (i[0] == i[1])
                    selection[ch][sb] = 1;
                else if (i[1] == i[2])
                    selection[ch][sb] = 3;
                else
                    selection[ch][sb] = 0;
            }
        }

        int32_t padding = 0;
        if (rateIndex == 0)
        {
            // Collects the fraction of a byte each frame falls short by and adds a padding byte
            // once it makes a whole one. A BitRates entry of 192000 at 44100 Hz leaves 41400: the
            // first frame gets no padding, the second reaches 82800, is padded and carries 38700
            // on.
            paddingRest += slotRest;
            if (paddingRest >= rate)
            {
                paddingRest -= rate;
                padding = 1;
            }
        }
        const int32_t frameBytes = FrameBytes(bitRateIndex, rateIndex, padding);

        // Units of allocation: a subband of one channel, or below the bound's top a subband shared by both.
        std::vector<SUnit> units;
        // Counts the bits spent whatever the allocation: header, CRC and one allocation field per
        // unit. A shared subband has a single field, just as the writing loop puts out.
        int32_t fixedBits = 32 + (options.crc ? 16 : 0);
        for (int32_t sb = 0; sb < limit; ++sb)
        {
            const int32_t chans = channels == 1 ? 1 : 2;
            if (sb >= bound && chans == 2)
            {
                SUnit unit;
                unit.subband = sb;
                unit.channelCount = 2;
                units.push_back(unit);
                fixedBits += table.allocBits[sb];
            }
            else
            {
                for (int32_t ch = 0; ch < chans; ++ch)
                {
                    SUnit unit;
                    unit.subband = sb;
                    unit.channels[0] = ch;
                    unit.channelCount = 1;
                    units.push_back(unit);
                    fixedBits += table.allocBits[sb];
                }
            }
        }
        for (SUnit& unit : units)
        {
            // A smaller index means a larger scalefactor, so the minimum over parts and channels
            // marks the loudest one. An index of 62 throughout is set to -200, which the loop
            // below passes over.
            int32_t best = 62;
            for (int32_t c = 0; c < unit.channelCount; ++c)
                best = std::min({best, scale[unit.channels[c]][unit.subband][0], scale[unit.channels[c]][unit.subband][1],
                                 scale[unit.channels[c]][unit.subband][2]});
            unit.loudness = best >= 62 ? -200.0 : 20.0 * std::log10(scf[best]);
        }
        // The whole cost of a unit at an allocation. A shared unit pays for its samples once but
        // for the scalefactors of both channels, since both sets are written.
        auto unitCost = [&](const SUnit& unit, int32_t allocation)
        {
            if (allocation == 0)
                return 0;
            const SQuantClass& q = QuantClass(table.classes[unit.subband][allocation]);
            int32_t bits = SampleBits(q);
            for (int32_t c = 0; c < unit.channelCount; ++c)
                bits += ScaleBits(selection[unit.channels[c]][unit.subband]);
            return bits;
        };
        int32_t available = frameBytes * 8 - fixedBits;
        // Each round gives one step to the unit whose noise, loudness less the ratio of its
        // present class, is highest. It ends when no unit can take an affordable step or the worst
        // noise is below -120. Allocations only rise and have a maximum, so the loop finishes.
        for (;;)
        {
            int32_t chosen = -1;
            double worst = -1e9;
            for (size_t u = 0; u < units.size(); ++u)
            {
                const SUnit& unit = units[u];
                const int32_t maxAllocation = (1 << table.allocBits[unit.subband]) - 1;
                if (unit.loudness <= -150.0 || unit.allocation >= maxAllocation)
                    continue;
                // The first step from 0 also pays for selection and scalefactors, so it costs more
                // than the samples alone. A unit whose step is too dear is skipped, and cheaper
                // units can still use the rest.
                const int32_t extra = unitCost(unit, unit.allocation + 1) - unitCost(unit, unit.allocation);
                if (extra > available)
                    continue;
                const double noise = unit.loudness - ClassSnr(table.classes[unit.subband][unit.allocation]);
                if (noise > worst)
                {
                    worst = noise;
                    chosen = static_cast<int32_t>(u);
                }
            }
            if (chosen < 0 || worst < -120.0)
                break;
            SUnit& unit = units[static_cast<size_t>(chosen)];
            available -= unitCost(unit, unit.allocation + 1) - unitCost(unit, unit.allocation);
            ++unit.allocation;
        }

        // The allocation of each subband and channel as the frame lays it out.
        int32_t allocation[2][32] = {};
        for (const SUnit& unit : units)
        {
            // A shared unit's value goes to both channels: the selection and scalefactor loops
            // write both, though the allocation field and the samples go out once.
            if (unit.channelCount == 2)
                allocation[0][unit.subband] = allocation[1][unit.subband] = unit.allocation;
            else
                allocation[unit.channels[0]][unit.subband] = unit.allocation;
        }
        // Joint stereo: above the bound each channel keeps its own scalefactors over the shared samples, which
        // are normalised by the scalefactors of the shared signal.
        const int32_t chans = channels == 1 ? 1 : 2;

        std::vector<uint8_t> frame;
        CBitWriter bits(frame);
        // The CRC bit is inverted: 0 says that a CRC follows. The mode extension is written as 0
        // outside joint stereo, where it has no use.
        const uint32_t header = 0xFFFu << 20 | 1u << 19 | 2u << 17 | (options.crc ? 0u : 1u) << 16 |
                                static_cast<uint32_t>(bitRateIndex) << 12 | static_cast<uint32_t>(rateIndex) << 10 |
                                static_cast<uint32_t>(padding) << 9 | static_cast<uint32_t>(mode) << 6 |
                                static_cast<uint32_t>(mode == ModeJointStereo ? extension : 0) << 4;
        bits.Put(header, 32);
        // Holds the place of the CRC, which can only be worked out once the allocation and
        // selection bits are written; it is filled in at bytes 4 and 5.
        if (options.crc)
            bits.Put(0, 16);
        const size_t crcFrom = bits.Bit();
        for (int32_t sb = 0; sb < limit; ++sb)
        {
            for (int32_t ch = 0; ch < chans; ++ch)
            {
                if (sb >= bound && ch == 1)
                    continue;
                bits.Put(static_cast<uint32_t>(allocation[ch][sb]), table.allocBits[sb]);
            }
        }
        for (int32_t sb = 0; sb < limit; ++sb)
        {
            for (int32_t ch = 0; ch < chans; ++ch)
            {
                if (allocation[ch][sb] != 0)
                    bits.Put(static_cast<uint32_t>(selection[ch][sb]), 2);
            }
        }
        const size_t crcTo = bits.Bit();
        for (int32_t sb = 0; sb < limit; ++sb)
        {
            for (int32_t ch = 0; ch < chans; ++ch)
            {
                if (allocation[ch][sb] == 0)
                    continue;
                const int32_t* i = scale[ch][sb];
                switch (selection[ch][sb])
                {
                case 0: bits.Put(static_cast<uint32_t>(i[0]), 6); bits.Put(static_cast<uint32_t>(i[1]), 6); bits.Put(static_cast<uint32_t>(i[2]), 6); break;
                case 1: bits.Put(static_cast<uint32_t>(i[0]), 6); bits.Put(static_cast<uint32_t>(i[2]), 6); break;
                case 2: bits.Put(static_cast<uint32_t>(i[0]), 6); break;
                // Selection 3: the second and third scalefactors are equal, so the second stands
                // for both.
                default: bits.Put(static_cast<uint32_t>(i[0]), 6); bits.Put(static_cast<uint32_t>(i[1]), 6); break;
                }
            }
        }
        for (int32_t gr = 0; gr < GranulesPerFrame; ++gr)
        {
            // Twelve granules of three slots make the frame, so four granules fall under each
            // part's scalefactor: granules 0 to 3 use part 0 and 8 to 11 use part 2.
            const int32_t part = gr / 4;
            for (int32_t sb = 0; sb < limit; ++sb)
            {
                for (int32_t ch = 0; ch < chans; ++ch)
                {
                    if (allocation[ch][sb] == 0 || (sb >= bound && ch == 1))
                        continue;
                    const int32_t source = (sb >= bound && chans == 2) ? 2 : ch;
                    int32_t sourceScale = scale[source][sb][part];
                    const SQuantClass& q = QuantClass(table.classes[sb][allocation[ch][sb]]);
                    int32_t k[3];
                    for (int32_t s = 0; s < 3; ++s)
                        k[s] = Quantise(sub[source][gr * 3 + s][sb] / scf[sourceScale], q.levels);
                    // A grouped triple is one number in base levels, with the first sample as the
                    // lowest digit: 1, 2, 0 at 3 levels gives 1 + 3 * 2 = 7.
                    if (q.grouped)
                        bits.Put(static_cast<uint32_t>(k[0] + q.levels * (k[1] + q.levels * k[2])), q.bits);
                    else
                    {
                        for (int32_t s = 0; s < 3; ++s)
                            bits.Put(static_cast<uint32_t>(k[s]), q.bits);
                    }
                }
            }
        }
        // Fills the bits the allocation left unspent with zeros. The frame must have exactly the
        // length its header implies, because a reader finds the next header by it.
        frame.resize(static_cast<size_t>(frameBytes), 0);
        if (options.crc)
        {
            uint32_t crc = 0xFFFF;
            auto feed = [&crc](uint32_t bit)
            {
                const uint32_t top = (crc >> 15) & 1u;
                crc = (crc << 1) & 0xFFFFu;
                if (top != bit)
                    crc ^= 0x8005u;
            };
            // The CRC covers the low 16 bits of the header, then the allocation and selection
            // fields, but neither its own 16 bits nor the scalefactors and samples.
            for (int32_t i = 15; i >= 0; --i)
                feed((header >> i) & 1u);
            for (size_t b = crcFrom; b < crcTo; ++b)
                feed((frame[b / 8] >> (7 - b % 8)) & 1u);
            frame[4] = static_cast<uint8_t>(crc >> 8);
            frame[5] = static_cast<uint8_t>(crc & 0xFF);
        }
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return true;
}

// Steps from header to header by the computed frame length and stops at the first one that does
// not fit. Rate, mode and the rest come from the first frame; later ones are only counted.
bool DescribeLayerTwo(const std::vector<uint8_t>& bytes, SStreamInfo& info, std::string& problem)
{
    info = SStreamInfo();
    size_t at = 0;
    while (at + 4 <= bytes.size())
    {
        const uint32_t h = static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
                           static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
        const int32_t bitRateIndex = static_cast<int32_t>((h >> 12) & 15u);
        const int32_t rateIndex = static_cast<int32_t>((h >> 10) & 3u);
        const int32_t mode = static_cast<int32_t>((h >> 6) & 3u);
        // The top 13 bits must all be set and the layer bits must be 2. Rate index 3 is refused
        // here, before it is used as an index or to work out a length.
        if ((h >> 19) != 0x1FFFu || ((h >> 17) & 3u) != 2u || rateIndex == 3 || !BitRateAllowed(bitRateIndex, mode))
            break;
        const int32_t length = FrameBytes(bitRateIndex, rateIndex, static_cast<int32_t>((h >> 9) & 1u));
        if (info.frames == 0)
        {
            info.rate = SampleRates[rateIndex];
            info.bitRate = BitRates[bitRateIndex];
            info.mode = mode;
            info.crc = ((h >> 16) & 1u) == 0;
            info.subbandLimit = AllocTable(AllocTableIndex(bitRateIndex, rateIndex, mode)).subbandLimit;
            info.bound = mode == ModeJointStereo
                             ? std::min(4 * static_cast<int32_t>((h >> 4) & 3u) + 4, info.subbandLimit)
                             : info.subbandLimit;
        }
        ++info.frames;
        at += static_cast<size_t>(length);
    }
    if (info.frames == 0)
        return problem = "no Layer II frame header at the start of the file", false;
    // A last frame that is cut short is still counted and leaves the position past the end. The
    // test gives 0 then, where the unsigned subtraction would wrap round.
    info.bytesAfterLastFrame = at < bytes.size() ? bytes.size() - at : 0;
    return true;
}

} // namespace mpegenc
