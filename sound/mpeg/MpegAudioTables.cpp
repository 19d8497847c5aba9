/*
 * Builds the Layer II constants, by formula where one exists and from short literal lists
 * elsewhere, and answers the questions about a frame header that rest on them. The tables live in
 * function-local statics that are filled on first use and not changed afterwards, so the pointers
 * and references handed out stay good while the program runs. Allocation tables hold class numbers
 * for QuantClass to resolve, and the grouped classes point on into the table of codeword values.
 * The accessors do not check their indexes, so header fields must be validated before they are
 * used here.
 */
#include "sound/mpeg/MpegAudioTables.h"

#include <cmath>

namespace mpegaudio
{

namespace
{

// The magnitude-smooth form of the window: its first 257 coefficients in units of 2^-16, the rest mirroring them;
// D[i] turns the sign of every other block of 64.
constexpr int32_t WindowHalf[257] = {
    0, -1, -1, -1, -1, -1, -1, -2, -2, -2, -2, -3,
    -3, -4, -4, -5, -5, -6, -7, -7, -8, -9, -10, -11,
    -13, -14, -16, -17, -19, -21, -24, -26, -29, -31, -35, -38,
    -41, -45, -49, -53, -58, -63, -68, -73, -79, -85, -91, -97,
    -104, -111, -117, -125, -132, -139, -147, -154, -161, -169, -176, -183,
    -190, -196, -202, -208, -213, -218, -222, -225, -227, -228, -228, -227,
    -224, -221, -215, -208, -200, -189, -177, -163, -146, -127, -106, -83,
    -57, -29, 2, 36, 72, 111, 153, 197, 244, 294, 347, 401,
    459, 519, 581, 645, 711, 779, 848, 919, 991, 1064, 1137, 1210,
    1283, 1356, 1428, 1498, 1567, 1634, 1698, 1759, 1817, 1870, 1919, 1962,
    2001, 2032, 2057, 2075, 2085, 2087, 2080, 2063, 2037, 2000, 1952, 1893,
    1822, 1739, 1644, 1535, 1414, 1280, 1131, 970, 794, 605, 402, 185,
    -45, -288, -545, -814, -1095, -1388, -1692, -2006, -2330, -2663, -3004, -3351,
    -3705, -4063, -4425, -4788, -5153, -5517, -5879, -6237, -6589, -6935, -7271, -7597,
    -7910, -8209, -8491, -8755, -8998, -9219, -9416, -9585, -9727, -9838, -9916, -9959,
    -9966, -9935, -9863, -9750, -9592, -9389, -9139, -8840, -8492, -8092, -7640, -7134,
    -6574, -5959, -5288, -4561, -3776, -2935, -2037, -1082, -70, 998, 2122, 3300,
    4533, 5818, 7154, 8540, 9975, 11455, 12980, 14548, 16155, 17799, 19478, 21189,
    22929, 24694, 26482, 28289, 30112, 31947, 33791, 35640, 37489, 39336, 41176, 43006,
    44821, 46617, 48390, 50137, 51853, 53534, 55178, 56778, 58333, 59838, 61289, 62684,
    64019, 65290, 66494, 67629, 68692, 69679, 70590, 71420, 72169, 72835, 73415, 73908,
    74313, 74630, 74856, 74992, 75038,};

// Takes i from 0 to 511. Above 256 the index folds back, so 257 reads entry 255 and 511 reads
// entry 1.
float WindowValue(int32_t i)
{
    return static_cast<float>(WindowHalf[i <= 256 ? i : 512 - i]) / 65536.0f;
}

struct SWindow
{
    float values[512];
    SWindow()
    {
        // Odd blocks of 64 are negated: entry 64 of the list is -213, so values[64] becomes 213 /
        // 65536, while the peak at 256 opens an even block and stays 75038 / 65536.
        for (int32_t i = 0; i < 512; ++i)
            values[i] = ((i / 64) % 2 == 0) ? WindowValue(i) : -WindowValue(i);
    }
};

const SWindow& TheWindow()
{
    static const SWindow window;
    return window;
}

struct SScaleFactors
{
    float values[64];
    SScaleFactors()
    {
        // Three steps halve the factor: index 0 gives 2.0, index 3 gives 1.0 and index 6 gives
        // 0.5.
        for (int32_t i = 0; i < 63; ++i)
            values[i] = static_cast<float>(2.0 * std::pow(2.0, -static_cast<double>(i) / 3.0));
        values[63] = 0.0f;
    }
};

const SScaleFactors& TheScaleFactors()
{
    static const SScaleFactors factors;
    return factors;
}

// Entry v of the table of an n-level grouped class holds the values of the digits v mod n, (v / n) mod n, v / n^2
// as (2k - (n - 1)) / n: the requantised samples in playing order.
struct SGroups
{
    float three[27 * 3];
    float five[125 * 3];
    float nine[729 * 3];
    SGroups()
    {
        Fill(three, 3);
        Fill(five, 5);
        Fill(nine, 9);
    }
    // Needs room for 3 * n^3 floats. With n = 3, codeword 5 has the digits 2, 1, 0 and so holds
    // 2/3, 0, -2/3.
    static void Fill(float* out, int32_t n)
    {
        for (int32_t v = 0; v < n * n * n; ++v)
        {
            const int32_t digits[3] = {v % n, (v / n) % n, v / (n * n)};
            for (int32_t s = 0; s < 3; ++s)
                out[v * 3 + s] = static_cast<float>(2 * digits[s] - (n - 1)) / static_cast<float>(n);
        }
    }
};

const SGroups& TheGroups()
{
    static const SGroups groups;
    return groups;
}

struct SClasses
{
    SQuantClass values[18] = {};
    SClasses()
    {
        // Table 3-B.4: levels and codeword width; C = 2^b / levels, D = 2^-(b-1) with b the bits of one sample.
        const int32_t levels[18] = {0, 3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767, 65535};
        // Class 0 means no allocation and stays zeroed, so the loop starts at 1.
        for (int32_t n = 1; n < 18; ++n)
        {
            SQuantClass& q = values[n];
            q.levels = levels[n];
            // Finds the smallest width whose range covers the levels: 3 levels need 2 bits, which
            // gives C = 4/3 and D = 1/2; 65535 levels need 16.
            int32_t sampleBits = 0;
            while ((1 << sampleBits) < levels[n])
                ++sampleBits;
            q.grouped = (levels[n] == 3 || levels[n] == 5 || levels[n] == 9);
            // A grouped codeword carries three samples at once, so its width must cover levels^3:
            // 27 values fit in 5 bits, 125 in 7 and 729 in 10.
            q.bits = q.grouped ? (levels[n] == 3 ? 5 : levels[n] == 5 ? 7 : 10) : sampleBits;
            q.c = static_cast<float>((1 << sampleBits) / static_cast<double>(levels[n]));
            q.d = static_cast<float>(std::ldexp(1.0, -(sampleBits - 1)));
            q.groups = levels[n] == 3 ? TheGroups().three : levels[n] == 5 ? TheGroups().five : levels[n] == 9 ? TheGroups().nine : nullptr;
            // A 5-bit codeword can reach 31 although there are only 27 entries, so a reader has to
            // compare the codeword with this count before using it as an index.
            q.groupCount = q.grouped ? levels[n] * levels[n] * levels[n] : 0;
        }
    }
};

const SClasses& TheClasses()
{
    static const SClasses classes;
    return classes;
}

// Class numbers of the allocation indexes of each subband group.
constexpr uint8_t ClassesLow[16] = {0, 1, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
constexpr uint8_t ClassesMid[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17};
constexpr uint8_t ClassesHigh[16] = {0, 1, 2, 3, 4, 5, 6, 17};
constexpr uint8_t ClassesTop[16] = {0, 1, 2, 17};
constexpr uint8_t ClassesNarrowLow[16] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr uint8_t ClassesNarrowHigh[16] = {0, 1, 2, 4, 5, 6, 7, 8};

// Fills one subband. A field of the given width selects among 2^bits classes; the indexes beyond
// that are set to 0, so a 2-bit field uses the first four entries of the list.
void SetBand(SAllocTable& table, int32_t subband, int32_t bits, const uint8_t* classes)
{
    table.allocBits[subband] = bits;
    for (int32_t a = 0; a < 16; ++a)
        table.classes[subband][a] = a < (1 << bits) ? classes[a] : 0;
}

struct SAllocTables
{
    SAllocTable tables[4] = {};
    SAllocTables()
    {
        for (int32_t t = 0; t < 2; ++t)
        {
            SAllocTable& table = tables[t];
            // Subbands from the limit upwards keep a field width of 0 and class 0 from the zeroed
            // table.
            table.subbandLimit = t == 0 ? 27 : 30;
            for (int32_t sb = 0; sb < table.subbandLimit; ++sb)
            {
                if (sb < 3)
                    SetBand(table, sb, 4, ClassesLow);
                else if (sb < 11)
                    SetBand(table, sb, 4, ClassesMid);
                else if (sb < 23)
                    SetBand(table, sb, 3, ClassesHigh);
                else
                    SetBand(table, sb, 2, ClassesTop);
            }
        }
        for (int32_t t = 2; t < 4; ++t)
        {
            SAllocTable& table = tables[t];
            table.subbandLimit = t == 2 ? 8 : 12;
            for (int32_t sb = 0; sb < table.subbandLimit; ++sb)
                SetBand(table, sb, sb < 2 ? 4 : 3, sb < 2 ? ClassesNarrowLow : ClassesNarrowHigh);
        }
    }
};

const SAllocTables& TheAllocTables()
{
    static const SAllocTables tables;
    return tables;
}

} // namespace

const float* ScaleFactors()
{
    return TheScaleFactors().values;
}

const float* SynthesisWindow()
{
    return TheWindow().values;
}

const SAllocTable& AllocTable(int32_t index)
{
    return TheAllocTables().tables[index];
}

// Number 0 is accepted too and gives the zeroed class, with 0 bits and no groups.
const SQuantClass& QuantClass(int32_t number)
{
    return TheClasses().values[number];
}

// The choice depends on the bit rate of one channel, so the index is first turned into that of
// half the rate. For two channels index 8 (128000) becomes 4 (64000); index 4 (64000) is the
// exception to the subtraction and becomes 1 (32000). The mapping holds just for rates that
// BitRateAllowed accepts.
int32_t AllocTableIndex(int32_t bitRateIndex, int32_t rateIndex, int32_t mode)
{
    const int32_t perChannel = mode == ModeSingleChannel ? bitRateIndex : (bitRateIndex == 4 ? 1 : bitRateIndex - 4);
    if (perChannel == 1 || perChannel == 2)
        return rateIndex == 2 ? 3 : 2;
    return (rateIndex == 1 || (perChannel >= 3 && perChannel <= 5)) ? 0 : 1;
}

int32_t FrameBytes(int32_t bitRateIndex, int32_t rateIndex, int32_t padding)
{
    // The division rounds down: 128000 bit/s at 44100 Hz gives 417 bytes, or 418 with padding.
    return 144 * BitRates[bitRateIndex] / SampleRates[rateIndex] + ((padding != 0 && rateIndex == 0) ? 1 : 0);
}

bool BitRateAllowed(int32_t bitRateIndex, int32_t mode)
{
    if (bitRateIndex <= 0 || bitRateIndex >= 15)
        return false;
    // Two channels exclude 32000, 48000, 56000 and 80000 bit/s.
    if (mode != ModeSingleChannel)
        return !(bitRateIndex == 1 || bitRateIndex == 2 || bitRateIndex == 3 || bitRateIndex == 5);
    // A single channel goes up to index 10, 192000 bit/s.
    return bitRateIndex <= 10;
}

float AnalysisWindow(int32_t i)
{
    return TheWindow().values[i] / 32.0f;
}

} // namespace mpegaudio
