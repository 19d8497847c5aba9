// The links between tunnel cells and the building-site tests of the terrain.
#include "world/CellLayers.h"
#include "world/terrain/TerrainRules.h"

#include <algorithm>
#include <cstdlib>

namespace terrain
{

namespace
{

constexpr int32_t HeightLimit = 8191;

bool HasTunnel(int32_t x, int32_t y)
{
    // Cells beyond the map count as having no tunnel, so callers can ask about x - 1, x + 1 or y -
    // 1 at the edge without a check of their own.
    if (x < 0 || y < 0 || x >= CCellLayers::Size || y >= CCellLayers::Size)
        return false;
    return (CellLayers().cellWord[CellIndex(x, y)] & TunnelPresent) != 0;
}

void SetBits(uint32_t& word, uint32_t bits, bool on)
{
    word = on ? word | bits : word & ~bits;
}

int32_t H(int32_t x, int32_t y)
{
    return CellLayers().height[CellIndex(x, y)];
}

// The foundation heights one side's corners allow, narrowed corner by corner.
struct SSideRange
{
    int32_t low = -HeightLimit;
    int32_t high = HeightLimit;
    int32_t corners = 0;
    int32_t run = 0;
    bool usable = false;

    void Add(int32_t b, int32_t a, int32_t tolerance)
    {
        // b is the corner next to the building and a the one beyond it. A height h must stay
        // within the tolerance of b and also keep the second difference h - 2b + a within it. With
        // b = 100, a = 50 and tolerance 160 the bounds are -10 and 260. They cross, leaving
        // nothing, once a and b differ by more than twice the tolerance.
        const int32_t lo = std::max(b - tolerance, 2 * b - a - tolerance);
        const int32_t hi = std::min(b + tolerance, 2 * b - a + tolerance);
        ++corners;
        // A corner that doesn't fit leaves the range untouched and only breaks the run.
        if (lo > high || hi < low || lo > hi)
        {
            run = 0;
            return;
        }
        low = std::max(low, lo);
        high = std::min(high, hi);
        if (++run >= 2)
            usable = true;
    }
    void Finish()
    {
        // A side one corner long can never reach a run of two, so its single fitting corner is
        // enough.
        if (corners == 1 && run == 1)
            usable = true;
    }
};

} // namespace

// Cell by cell, writes the upward links into the cell itself and the left link into its right
// neighbour. Column x1 is therefore written too, while the left links of column x0 stay as they
// were.
int32_t UpdateTunnelLinks(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    CCellLayers& layers = CellLayers();
    for (int32_t y = std::max(y0, 0); y < std::min(y1, CCellLayers::Size); ++y)
    {
        for (int32_t x = std::max(x0, 0); x < std::min(x1, CCellLayers::Size); ++x)
        {
            uint32_t& word = layers.cellWord[CellIndex(x, y)];
            uint32_t* right = x + 1 < CCellLayers::Size ? &layers.cellWord[CellIndex(x + 1, y)] : nullptr;
            if (!HasTunnel(x, y))
            {
                word &= ~(TunnelAbove | TunnelAboveLeft | TunnelAboveRight);
                if (right != nullptr)
                    *right &= ~TunnelLeft;
                continue;
            }
            if (right != nullptr)
                SetBits(*right, TunnelLeft, HasTunnel(x + 1, y));
            if (!HasTunnel(x, y - 1))
            {
                word &= ~(TunnelAbove | TunnelAboveLeft | TunnelAboveRight);
                continue;
            }
            word |= TunnelAbove;
            // A diagonal link needs all four cells of the 2 x 2 block to be tunnel; this cell and
            // the one above are already known to be.
            SetBits(word, TunnelAboveRight, HasTunnel(x + 1, y) && HasTunnel(x + 1, y - 1));
            SetBits(word, TunnelAboveLeft, HasTunnel(x - 1, y) && HasTunnel(x - 1, y - 1));
        }
    }
    return 1;
}

int32_t FindFoundationHeight(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t left, int32_t top, int32_t right,
                             int32_t bottom, int32_t& height)
{
    // The side tests read two corners outwards, up to x1 + 3 and y1 + 3; right and bottom are
    // exclusive. Refusing an inverted rectangle also keeps count above zero for the division.
    if (x0 - 2 < left || y0 - 2 < top || x1 + 3 >= right || y1 + 3 >= bottom || x0 > x1 || y0 > y1)
        return 0;
    const int32_t t = Tunables().linkTolerance;
    SSideRange sides[4];
    for (int32_t x = x0; x <= x1; ++x)
    {
        sides[0].Add(H(x, y0 - 1), H(x, y0 - 2), t);
        sides[1].Add(H(x, y1 + 2), H(x, y1 + 3), t);
    }
    for (int32_t y = y0; y <= y1; ++y)
    {
        sides[2].Add(H(x0 - 1, y), H(x0 - 2, y), t);
        sides[3].Add(H(x1 + 2, y), H(x1 + 3, y), t);
    }
    int64_t sum = 0;
    int32_t count = 0;
    for (int32_t y = y0; y <= y1; ++y)
    {
        for (int32_t x = x0; x <= x1; ++x)
        {
            sum += H(x, y);
            ++count;
        }
    }
    const auto average = static_cast<int32_t>(sum / count);
    for (SSideRange& side : sides)
    {
        side.Finish();
        // One usable side whose range holds the average is enough. The height is written only on
        // success.
        if (side.usable && average >= side.low && average <= side.high)
        {
            height = average;
            return 1;
        }
    }
    return 0;
}

int32_t IsCellSlopeAcceptable(int32_t h0, int32_t h1, int32_t h2, int32_t h3)
{
    const int32_t h[4] = {h0, h1, h2, h3};
    const int32_t hi = *std::max_element(h, h + 4);
    const int32_t lo = *std::min_element(h, h + 4);
    if (hi - lo > Tunables().spanLimit)
        return 0;
    int32_t f = 0;
    for (int32_t k = 0; k < 4; ++k)
    {
        // Bit k marks a corner at least as near to the lowest height as to the highest, a tie
        // counting as low. A flat cell gives 15.
        if (std::abs(h[k] - hi) >= std::abs(h[k] - lo))
            f |= 1 << k;
    }
    // Values 2, 7, 8 and 13 mean that corner 1 or 3 stands alone as the low or high one. Heights
    // 0, 170, 0, 0 give 13 and a bend of -170, refused at the default limit of 160 although the
    // span passes 179. The halving rounds an odd sum down, so 161 in place of 170 gives -160 and
    // passes.
    const bool firstForm = f == 2 || f == 7 || f == 8 || f == 13 || f == 0 || f == 15;
    const int32_t bend = firstForm ? h0 + h2 - 2 * ((h1 + h3) >> 1) : h1 + h3 - 2 * ((h0 + h2) >> 1);
    return std::abs(bend) <= Tunables().bendLimit ? 1 : 0;
}

} // namespace terrain
