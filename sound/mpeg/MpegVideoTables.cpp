/*
 * Turns MPEG-1 video code words, written as strings of 0s and 1s, into direct lookup tables for
 * reading and into bits and length pairs for writing. The lookup tables are built together on the
 * first call of a table getter and live in one static object, to which the getters hand out
 * references or pointers. The writer functions search the same text lists instead and do not need
 * the lookup tables. The scan order and the default intra matrix at the end are plain constant
 * data.
 */
#include "sound/mpeg/MpegVideoTables.h"

#include <array>
#include <cstring>
#include <vector>

namespace mpegvideo
{
namespace
{

// One code word and the value it stands for. The text keeps its leading zeros because they are
// part of the code: "01" and "001" both have the number 1 and differ only in length.
struct SCodeText
{
    const char* bits;
    int16_t value;
};

// Stuffing and escape carry the values 34 and 35, just above the real increments 1 to 33, so a
// reader can tell them apart after one lookup. Eleven zero bits, as at the beginning of a start
// code, match no code here.
constexpr SCodeText IncrementCodes[] = {
    {"1", 1},           {"011", 2},         {"010", 3},         {"0011", 4},        {"0010", 5},
    {"00011", 6},       {"00010", 7},       {"0000111", 8},     {"0000110", 9},     {"00001011", 10},
    {"00001010", 11},   {"00001001", 12},   {"00001000", 13},   {"00000111", 14},   {"00000110", 15},
    {"0000010111", 16}, {"0000010110", 17}, {"0000010101", 18}, {"0000010100", 19}, {"0000010011", 20},
    {"0000010010", 21}, {"00000100011", 22}, {"00000100010", 23}, {"00000100001", 24}, {"00000100000", 25},
    {"00000011111", 26}, {"00000011110", 27}, {"00000011101", 28}, {"00000011100", 29}, {"00000011011", 30},
    {"00000011010", 31}, {"00000011001", 32}, {"00000011000", 33}, {"00000001111", IncrementStuffing},
    {"00000001000", IncrementEscape},
};

// The values are sums of the macroblock flags. A set of flags without a row, such as quant with
// forward but no pattern, cannot be coded in a P picture.
constexpr SCodeText PredictedTypeCodes[] = {
    {"1", MacroblockForward | MacroblockPattern},
    {"01", MacroblockPattern},
    {"001", MacroblockForward},
    {"00011", MacroblockIntra},
    {"00010", MacroblockQuant | MacroblockForward | MacroblockPattern},
    {"00001", MacroblockQuant | MacroblockPattern},
    {"000001", MacroblockQuant | MacroblockIntra},
};

// Magnitudes 0..16 without the sign bit.
constexpr const char* MotionMagnitudeCodes[17] = {
    "1",         "01",        "001",       "0001",       "000011",     "0000101",
    "0000100",   "0000011",   "000001011", "000001010",  "000001001",  "0000010001",
    "0000010000", "0000001111", "0000001110", "0000001101", "0000001100",
};

// The value has one bit per block of the macroblock, from 32 for the first luma block down to 1
// for Cr, so 60 means all four luma blocks and no chroma. Pattern 0 has no code; a macroblock
// without coefficients is expressed by its type.
constexpr SCodeText CodedBlockPatternCodes[] = {
    {"111", 60},       {"1101", 4},       {"1100", 8},       {"1011", 16},      {"1010", 32},
    {"10011", 12},     {"10010", 48},     {"10001", 20},     {"10000", 40},     {"01111", 28},
    {"01110", 44},     {"01101", 52},     {"01100", 56},     {"01011", 1},      {"01010", 61},
    {"01001", 2},      {"01000", 62},     {"001111", 24},    {"001110", 36},    {"001101", 3},
    {"001100", 63},    {"0010111", 5},    {"0010110", 9},    {"0010101", 17},   {"0010100", 33},
    {"0010011", 6},    {"0010010", 10},   {"0010001", 18},   {"0010000", 34},   {"00011111", 7},
    {"00011110", 11},  {"00011101", 19},  {"00011100", 35},  {"00011011", 13},  {"00011010", 49},
    {"00011001", 21},  {"00011000", 41},  {"00010111", 14},  {"00010110", 50},  {"00010101", 22},
    {"00010100", 42},  {"00010011", 15},  {"00010010", 51},  {"00010001", 23},  {"00010000", 43},
    {"00001111", 25},  {"00001110", 37},  {"00001101", 26},  {"00001100", 38},  {"00001011", 29},
    {"00001010", 45},  {"00001001", 53},  {"00001000", 57},  {"00000111", 30},  {"00000110", 46},
    {"00000101", 54},  {"00000100", 58},  {"000000111", 31}, {"000000110", 47}, {"000000101", 55},
    {"000000100", 59}, {"000000011", 27}, {"000000010", 39},
};

// The value is the number of bits of the DC difference that follows the code; size 0 means no
// difference and no further bits. Luma and chroma need separate lists because the same bits mean
// different sizes: "00" is 1 here and 0 for chroma.
constexpr SCodeText LumaDcSizeCodes[] = {
    {"100", 0}, {"00", 1}, {"01", 2}, {"101", 3}, {"110", 4}, {"1110", 5}, {"11110", 6}, {"111110", 7},
    {"1111110", 8},
};
constexpr SCodeText ChromaDcSizeCodes[] = {
    {"00", 0}, {"01", 1}, {"10", 2}, {"110", 3}, {"1110", 4}, {"11110", 5}, {"111110", 6}, {"1111110", 7},
    {"11111110", 8},
};

struct SCoefficientText
{
    const char* bits; // without the sign bit
    uint8_t run;
    uint8_t level;
};

// These are the codes for coefficients after the first. MPEG-1 shortens run 0, level 1 to a single
// "1" when it opens a non-intra block, where an end of block cannot occur; that form is not in the
// list, so a reader has to test for it before the lookup. The end and escape rows use run values
// above 31, which no real run reaches.
constexpr SCoefficientText CoefficientCodes[] = {
    {"10", CoefficientEnd, 0}, {"000001", CoefficientEscape, 0},
    {"11", 0, 1}, {"011", 1, 1}, {"0100", 0, 2}, {"0101", 2, 1}, {"00101", 0, 3}, {"00111", 3, 1},
    {"00110", 4, 1}, {"000110", 1, 2}, {"000111", 5, 1}, {"000101", 6, 1}, {"000100", 7, 1},
    {"0000110", 0, 4}, {"0000100", 2, 2}, {"0000111", 8, 1}, {"0000101", 9, 1}, {"00100110", 0, 5},
    {"00100001", 0, 6}, {"00100101", 1, 3}, {"00100100", 3, 2}, {"00100111", 10, 1}, {"00100011", 11, 1},
    {"00100010", 12, 1}, {"00100000", 13, 1}, {"0000001010", 0, 7}, {"0000001100", 1, 4},
    {"0000001011", 2, 3}, {"0000001111", 4, 2}, {"0000001001", 5, 2}, {"0000001110", 14, 1},
    {"0000001101", 15, 1}, {"0000001000", 16, 1}, {"000000011101", 0, 8}, {"000000011000", 0, 9},
    {"000000010011", 0, 10}, {"000000010000", 0, 11}, {"000000011011", 1, 5}, {"000000010100", 2, 4},
    {"000000011100", 3, 3}, {"000000010010", 4, 3}, {"000000011110", 6, 2}, {"000000010101", 7, 2},
    {"000000010001", 8, 2}, {"000000011111", 17, 1}, {"000000011010", 18, 1}, {"000000011001", 19, 1},
    {"000000010111", 20, 1}, {"000000010110", 21, 1}, {"0000000011010", 0, 12}, {"0000000011001", 0, 13},
    {"0000000011000", 0, 14}, {"0000000010111", 0, 15}, {"0000000010110", 1, 6}, {"0000000010101", 1, 7},
    {"0000000010100", 2, 5}, {"0000000010011", 3, 4}, {"0000000010010", 5, 3}, {"0000000010001", 9, 2},
    {"0000000010000", 10, 2}, {"0000000011111", 22, 1}, {"0000000011110", 23, 1}, {"0000000011101", 24, 1},
    {"0000000011100", 25, 1}, {"0000000011011", 26, 1}, {"00000000011111", 0, 16}, {"00000000011110", 0, 17},
    {"00000000011101", 0, 18}, {"00000000011100", 0, 19}, {"00000000011011", 0, 20}, {"00000000011010", 0, 21},
    {"00000000011001", 0, 22}, {"00000000011000", 0, 23}, {"00000000010111", 0, 24}, {"00000000010110", 0, 25},
    {"00000000010101", 0, 26}, {"00000000010100", 0, 27}, {"00000000010011", 0, 28}, {"00000000010010", 0, 29},
    {"00000000010001", 0, 30}, {"00000000010000", 0, 31}, {"000000000011000", 0, 32},
    {"000000000010111", 0, 33}, {"000000000010110", 0, 34}, {"000000000010101", 0, 35},
    {"000000000010100", 0, 36}, {"000000000010011", 0, 37}, {"000000000010010", 0, 38},
    {"000000000010001", 0, 39}, {"000000000010000", 0, 40}, {"000000000011111", 1, 8},
    {"000000000011110", 1, 9}, {"000000000011101", 1, 10}, {"000000000011100", 1, 11},
    {"000000000011011", 1, 12}, {"000000000011010", 1, 13}, {"000000000011001", 1, 14},
    {"0000000000010011", 1, 15}, {"0000000000010010", 1, 16}, {"0000000000010001", 1, 17},
    {"0000000000010000", 1, 18}, {"0000000000010100", 6, 3}, {"0000000000011010", 11, 2},
    {"0000000000011001", 12, 2}, {"0000000000011000", 13, 2}, {"0000000000010111", 14, 2},
    {"0000000000010110", 15, 2}, {"0000000000010101", 16, 2}, {"0000000000011111", 27, 1},
    {"0000000000011110", 28, 1}, {"0000000000011101", 29, 1}, {"0000000000011100", 30, 1},
    {"0000000000011011", 31, 1},
};

// Reads the text as a binary number, first character highest: "0101" gives 5. Leading zeros vanish
// in the result, so it is only meaningful together with LengthOf.
uint32_t BitsOf(const char* text)
{
    uint32_t bits = 0;
    for (const char* c = text; *c != 0; ++c)
        bits = bits << 1 | static_cast<uint32_t>(*c == '1');
    return bits;
}

int32_t LengthOf(const char* text) { return static_cast<int32_t>(std::strlen(text)); }

// Every index whose top bits are the code gets the code's entry.
void FillCodes(std::vector<SVlcEntry>& entries, int32_t bits, uint32_t code, int32_t length, int16_t value)
{
    // The code is moved to the top of the index and the bits below it run through all their
    // values. In an 11-bit table "011" has the number 3 and length 3, so it fills 256 entries from
    // 768 to 1023. The length must not exceed the table's bits, or the shift count becomes
    // negative.
    const uint32_t first = code << (bits - length);
    const uint32_t count = 1u << (bits - length);
    for (uint32_t i = 0; i < count; ++i)
        entries[first + i] = SVlcEntry{value, static_cast<uint8_t>(length)};
}

// Bits must be at least the length of the longest code in the list. No code is the beginning of
// another, so the filled ranges do not overlap and the order of the list does not matter.
template <size_t N>
SVlcTable MakeTable(const SCodeText (&codes)[N], int32_t bits, std::vector<SVlcEntry>& storage)
{
    // Entries that no code fills keep length 0, which is how a reader recognises an invalid code.
    storage.assign(size_t{1} << bits, SVlcEntry{});
    for (const SCodeText& code : codes)
        FillCodes(storage, bits, BitsOf(code.bits), LengthOf(code.bits), code.value);
    // The table only points into the storage, so the vector must outlive it and must not be
    // resized afterwards.
    return SVlcTable{storage.data(), bits};
}

// Owns the entries of the lookup tables. Each SVlcTable points into the vector beside it, so a
// copy of this object would still point into the original's vectors.
struct STables
{
    std::vector<SVlcEntry> increment, predictedType, motion, pattern, lumaDc, chromaDc;
    SVlcTable incrementTable{}, predictedTypeTable{}, motionTable{}, patternTable{}, lumaDcTable{}, chromaDcTable{};
    std::vector<SCoefficientEntry> coefficients;

    STables()
    {
        incrementTable = MakeTable(IncrementCodes, 11, increment);
        predictedTypeTable = MakeTable(PredictedTypeCodes, 6, predictedType);
        patternTable = MakeTable(CodedBlockPatternCodes, 9, pattern);
        lumaDcTable = MakeTable(LumaDcSizeCodes, 7, lumaDc);
        chromaDcTable = MakeTable(ChromaDcSizeCodes, 8, chromaDc);
        // Motion codes are stored with their sign bit, so one lookup gives the signed value. The
        // longest magnitude has 10 bits, which makes 11 with the sign.
        motion.assign(size_t{1} << 11, SVlcEntry{});
        for (int32_t m = 0; m <= 16; ++m)
        {
            const uint32_t bits = BitsOf(MotionMagnitudeCodes[m]);
            const int32_t length = LengthOf(MotionMagnitudeCodes[m]);
            if (m == 0)
            {
                // Zero has no sign bit: its code "1" alone fills the upper half of the table, 1024
                // to 2047.
                FillCodes(motion, 11, bits, length, 0);
                continue;
            }
            // The bit after the magnitude is the sign, 0 for plus and 1 for minus. For magnitude
            // 1, "010" fills 512 to 767 with 1 and "011" fills 768 to 1023 with -1.
            FillCodes(motion, 11, bits << 1, length + 1, static_cast<int16_t>(m));
            FillCodes(motion, 11, bits << 1 | 1, length + 1, static_cast<int16_t>(-m));
        }
        motionTable = SVlcTable{motion.data(), 11};
        coefficients.assign(size_t{1} << 16, SCoefficientEntry{});
        for (const SCoefficientText& code : CoefficientCodes)
        {
            // The length leaves out the sign bit, which the reader takes separately after skipping
            // the code. For example "0100", run 0 and level 2, fills the 4096 entries from 16384
            // to 20479.
            const int32_t length = LengthOf(code.bits);
            const uint32_t first = BitsOf(code.bits) << (16 - length);
            const uint32_t count = 1u << (16 - length);
            for (uint32_t i = 0; i < count; ++i)
                coefficients[first + i] = SCoefficientEntry{code.run, code.level, static_cast<uint8_t>(length)};
        }
    }
};

const STables& Tables()
{
    // A function-local static is built once, on first use, even when several threads arrive
    // together, so callers need no setup call.
    static const STables tables;
    return tables;
}

// Goes through the list for an exact match. A value that is not listed gives length 0, which a
// writer must not take for a valid code.
template <size_t N>
SCode FindCode(const SCodeText (&codes)[N], int32_t value)
{
    for (const SCodeText& code : codes)
        if (code.value == value)
            return SCode{BitsOf(code.bits), LengthOf(code.bits)};
    return SCode{};
}

} // namespace

const SVlcTable& IncrementTable() { return Tables().incrementTable; }
const SVlcTable& PredictedTypeTable() { return Tables().predictedTypeTable; }
const SVlcTable& MotionCodeTable() { return Tables().motionTable; }
const SVlcTable& CodedBlockPatternTable() { return Tables().patternTable; }
const SVlcTable& LumaDcSizeTable() { return Tables().lumaDcTable; }
const SVlcTable& ChromaDcSizeTable() { return Tables().chromaDcTable; }
// The index must be exactly 16 bits wide, since the array has 65536 entries and carries no size
// with it.
const SCoefficientEntry* CoefficientTable() { return Tables().coefficients.data(); }

// Also answers for IncrementStuffing and IncrementEscape. A writer needs the escape for distances
// above 33, each escape adding 33 to the increment that follows.
SCode IncrementCode(int32_t increment) { return FindCode(IncrementCodes, increment); }
SCode CodedBlockPatternCode(int32_t pattern) { return FindCode(CodedBlockPatternCodes, pattern); }
SCode DcSizeCode(bool chroma, int32_t size) { return chroma ? FindCode(ChromaDcSizeCodes, size) : FindCode(LumaDcSizeCodes, size); }
SCode PredictedTypeCode(int32_t flags) { return FindCode(PredictedTypeCodes, flags); }

SCode MotionCode(int32_t code)
{
    const int32_t magnitude = code < 0 ? -code : code;
    if (magnitude > 16)
        return SCode{};
    const char* text = MotionMagnitudeCodes[magnitude];
    if (magnitude == 0)
        return SCode{BitsOf(text), LengthOf(text)};
    // Appends the sign the same way as the lookup table does. For -3 the text "0001" becomes the
    // bits 00011, number 3 and length 5; for 3 it becomes 00010.
    return SCode{BitsOf(text) << 1 | static_cast<uint32_t>(code < 0), LengthOf(text) + 1};
}

// Both arrays get external linkage from the extern declarations in the header; without that
// include, const would make them local to this file.
const uint8_t ZigzagRowMajor[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// The matrix is not symmetric, so rows and columns must not be swapped: row 1, column 3 holds 24,
// while row 3, column 1 holds 22.
const uint8_t DefaultIntraMatrix[64] = {
    8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, 19, 22, 26, 27, 29, 34,
    34, 38, 22, 22, 26, 27, 29, 34, 37, 40, 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32,
    35, 40, 48, 58, 26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83,
};

} // namespace mpegvideo
