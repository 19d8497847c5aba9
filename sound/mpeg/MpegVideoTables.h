#pragma once

#include <cstdint>

// The variable-length code tables of MPEG-1 video, the zigzag scan and the default intra matrix. Each code table is
// a direct lookup indexed by the next `bits` bits of the stream; an entry of length 0 is a code that does not
// exist.
namespace mpegvideo
{

struct SVlcEntry
{
    int16_t value = 0;
    uint8_t length = 0;
};

struct SVlcTable
{
    const SVlcEntry* entries;
    int32_t bits;
};

// macroblock_address_increment: 1..33, or these two.
constexpr int16_t IncrementStuffing = 34;
constexpr int16_t IncrementEscape = 35;

// macroblock_type flags.
constexpr int16_t MacroblockQuant = 1;
constexpr int16_t MacroblockForward = 2;
constexpr int16_t MacroblockPattern = 4;
constexpr int16_t MacroblockIntra = 8;

const SVlcTable& IncrementTable();
const SVlcTable& PredictedTypeTable();
// motion_code with its sign bit: -16..16.
const SVlcTable& MotionCodeTable();
const SVlcTable& CodedBlockPatternTable();
const SVlcTable& LumaDcSizeTable();
const SVlcTable& ChromaDcSizeTable();

// dct_coeff_next without its sign bit, looked up by the next 16 bits. Run 0..31 and level 1..40 for a code;
// CoefficientEnd and CoefficientEscape in `run` for end_of_block and escape; length 0 for the invalid codes (the
// next 12 bits zero).
struct SCoefficientEntry
{
    uint8_t run = 0;
    uint8_t level = 0;
    uint8_t length = 0;
};
constexpr uint8_t CoefficientEnd = 64;
constexpr uint8_t CoefficientEscape = 65;
const SCoefficientEntry* CoefficientTable();

// The codes a writer needs: (bits, length) of a value.
struct SCode
{
    uint32_t bits = 0;
    int32_t length = 0;
};
SCode IncrementCode(int32_t increment);          // 1..33
SCode MotionCode(int32_t code);                  // -16..16, sign included
SCode CodedBlockPatternCode(int32_t pattern);    // 1..63
SCode DcSizeCode(bool chroma, int32_t size);      // 0..8
SCode PredictedTypeCode(int32_t flags);           // a valid flag set of the P table

// The zigzag order: ZigzagRowMajor[i] is the position 8 * row + column of the i-th coefficient, where the row is
// the vertical and the column the horizontal frequency.
extern const uint8_t ZigzagRowMajor[64];
// The default intra matrix in row-major order.
extern const uint8_t DefaultIntraMatrix[64];

} // namespace mpegvideo
