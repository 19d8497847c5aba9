#include "sound/mpeg/IdctMmx.h"

#include <algorithm>
#include <cstdint>

// Arai, Agui and Nakajima's factorisation: the output scaling of the one-dimensional transform is folded into the
// pre-multiplication of the coefficients, which leaves five multiplications per eight values, done here as
// high-half products with the four constants below. The arithmetic mirrors 16-bit vector code: every sum and
// difference saturates, so coefficients at the 16-bit extremes clip instead of wrapping.
namespace idct
{

// 2^14 * s(u) * s(v) * m(u, v), s(0) = 1, s(k) = sqrt(2) * cos(k * pi / 16); m is 2 for u = 5, v = 4..7, 2 for
// u = 6, 4 for u = 7 and 1 elsewhere: the extra bits keep the precision of the small factors of the high rows.
const int16_t PreMultiply[64] = {
    16384, 22725, 21407, 19266, 16384, 12873, 8867,  4520,  22725, 31521, 29692, 26722, 22725, 17855, 12299, 6270,
    21407, 29692, 27969, 25172, 21407, 16819, 11585, 5906,  19266, 26722, 25172, 22654, 19266, 15137, 10426, 5315,
    16384, 22725, 21407, 19266, 16384, 12873, 8867,  4520,  12873, 17855, 16819, 15137, 25746, 20228, 13933, 7103,
    17734, 24598, 23170, 20853, 17734, 13933, 9598,  4893,  18081, 25080, 23624, 21261, 18081, 14206, 9786,  4989,
};

// With the passes rounding, any correction that survives the high row's shift only adds a +-1 checker to every
// block, so it is zero.
const int16_t Correction[4] = {0, 0, 0, 0};

} // namespace idct

namespace
{

constexpr int32_t CosQuarter = 23170;       // cos(pi/4) * 2^15
constexpr int32_t CosSum = 21407;           // (cos(pi/8) + cos(3pi/8)) * 2^14
constexpr int32_t CosDifference = 17734;    // (cos(pi/8) - cos(3pi/8)) * 2^15
constexpr int32_t CosThreeEighths = 25080;  // cos(3pi/8) * 2^16

inline int16_t Saturate(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }
inline int16_t AddSat(int16_t a, int16_t b) { return Saturate(int32_t{a} + b); }
inline int16_t SubSat(int16_t a, int16_t b) { return Saturate(int32_t{a} - b); }
// High-half product of a value and a constant with `shift` fractional bits, rounded.
inline int16_t Multiply(int16_t a, int32_t k, int32_t shift)
{
    return Saturate((int32_t{a} * k + (1 << (shift - 1))) >> shift);
}
inline int16_t Shift(int16_t a, int32_t shift) { return static_cast<int16_t>((int32_t{a} + (1 << (shift - 1))) >> shift); }

// One row of eight lanes.
struct SRow
{
    int16_t v[8];
};

// The one-dimensional inverse transform of in[0..7] for each of the eight lanes.
void Pass(const SRow* in, SRow* out)
{
    for (int32_t l = 0; l < 8; ++l)
    {
        // Even part.
        const int16_t t10 = AddSat(in[0].v[l], in[4].v[l]);
        const int16_t t11 = SubSat(in[0].v[l], in[4].v[l]);
        const int16_t t13 = AddSat(in[2].v[l], in[6].v[l]);
        const int16_t d26 = SubSat(in[2].v[l], in[6].v[l]);
        const int16_t r26 = Multiply(d26, CosQuarter, 15);
        const int16_t t12 = SubSat(AddSat(r26, r26), t13);
        const int16_t e0 = AddSat(t10, t13);
        const int16_t e3 = SubSat(t10, t13);
        const int16_t e1 = AddSat(t11, t12);
        const int16_t e2 = SubSat(t11, t12);
        // Odd part.
        const int16_t z13 = AddSat(in[5].v[l], in[3].v[l]);
        const int16_t z10 = SubSat(in[5].v[l], in[3].v[l]);
        const int16_t z11 = AddSat(in[1].v[l], in[7].v[l]);
        const int16_t z12 = SubSat(in[1].v[l], in[7].v[l]);
        const int16_t o7 = AddSat(z11, z13);
        const int16_t r11 = Multiply(SubSat(z11, z13), CosQuarter, 15);
        const int16_t o11 = AddSat(r11, r11);
        const int16_t z5 = Multiply(AddSat(z10, z12), CosThreeEighths, 16);
        const int16_t h12 = SubSat(Multiply(z12, CosSum, 14), z5);
        const int16_t h10 = AddSat(Multiply(z10, CosDifference, 15), z5);
        const int16_t o12 = AddSat(h12, h12);
        const int16_t o10 = SubSat(0, AddSat(h10, h10));
        const int16_t o6 = SubSat(o12, o7);
        const int16_t o5 = SubSat(o11, o6);
        const int16_t o4 = AddSat(o10, o5);
        out[0].v[l] = AddSat(e0, o7);
        out[7].v[l] = SubSat(e0, o7);
        out[1].v[l] = AddSat(e1, o6);
        out[6].v[l] = SubSat(e1, o6);
        out[2].v[l] = AddSat(e2, o5);
        out[5].v[l] = SubSat(e2, o5);
        out[4].v[l] = AddSat(e3, o4);
        out[3].v[l] = SubSat(e3, o4);
    }
}

void Transpose(SRow* rows)
{
    for (int32_t r = 0; r < 8; ++r)
        for (int32_t c = r + 1; c < 8; ++c)
            std::swap(rows[r].v[c], rows[c].v[r]);
}

} // namespace

void IdctMmx(int16_t* block)
{
    SRow rows[8];
    for (int32_t i = 0; i < 64; ++i)
        rows[i >> 3].v[i & 7] = static_cast<int16_t>((int32_t{block[i]} * idct::PreMultiply[i]) >> 16);
    for (int32_t i = 0; i < 4; ++i)
        rows[7].v[4 + i] = AddSat(rows[7].v[4 + i], idct::Correction[i]);
    // The pre-multiplied block carries 5 fractional bits, one more than the two passes have room for: drop it, and
    // the extra bits of the rows pre-multiplied with more, rounding.
    for (int32_t r = 0; r < 8; ++r)
        for (int32_t l = 0; l < 8; ++l)
        {
            int32_t shift = 1;
            if ((r == 5 && l >= 4) || r == 6)
                shift = 2;
            else if (r == 7)
                shift = 3;
            rows[r].v[l] = Shift(rows[r].v[l], shift);
        }
    SRow pass[8];
    Pass(rows, pass);
    Transpose(pass);
    Pass(pass, rows);
    for (int32_t i = 0; i < 64; ++i)
        block[i] = Saturate((int32_t{rows[i >> 3].v[i & 7]} + 8) >> 4);
}
