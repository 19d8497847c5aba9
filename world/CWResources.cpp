// The world's resources: the maximum per cell, the value in money, taking and regrowth, and the resource cells that
// follow surface painting. Every change of the shared values is written to network trace log 4.
#include "world/CW.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/NetTraceLog.h"
#include "world/MiniMap.h"

namespace
{

// The largest amount that fits in the seven bits beside the resource flag.
constexpr int32_t MaxStoredResources = 127;
constexpr uint8_t AmountMask = 0x7F;
// The amount a cell gets when resource surface is painted around it, whatever the maximum.
constexpr uint8_t PaintedResources = CCellLayers::ResourceFlag | 10;

int32_t Tick()
{
    return static_cast<int32_t>(g_nGameTick.load());
}

bool IsResourceSurface(int32_t kind)
{
    return kind == 2 || kind == 3;
}

int32_t SurfaceKind(int32_t x, int32_t y)
{
    return CellLayers().surface[CellIndex(x, y)] & CCellLayers::SurfaceKindMask;
}

} // namespace

void CW::DrawResourceCell(int32_t x, int32_t y) const
{
    if (MiniMapGetWorld() == this)
        MiniMapDrawCell(ChangeResources, x, y, 0);
}

// Anything from 128 up is stored as 127, so 200 becomes 127.
void CW::SetMaxResourcesPerGrid(int32_t n)
{
    m_byMaxResources = static_cast<uint8_t>(n >= MaxStoredResources + 1 ? MaxStoredResources : n);
}

void CW::SRGS(int32_t n)
{
    NetTraceLog4("CW::SRGS %d tick=%d\n", n, Tick());
    m_nSRGS = n;
    // The counters are staggered so that the phases do not all come due in the same call: the last
    // starts at n, the earlier ones at even fractions of it. The product is formed in 64 bits
    // because n * (i + 1) could overflow. A negative n goes into each counter unchanged, and
    // GrowResources does nothing then.
    for (int32_t i = 0; i < SRGSSteps; ++i)
        m_anSRGS[i] = n < 0 ? n : static_cast<int32_t>(static_cast<int64_t>(n) * (i + 1) / SRGSSteps);
}

void CW::SMPR(float moneyPerUnit)
{
    NetTraceLog4("CW::SMPR %f tick=%d\n", static_cast<double>(moneyPerUnit), Tick());
    m_fSMPR = moneyPerUnit;
}

// Takes one unit, but the money returned depends on the whole amount found before taking: a cell
// with 5 is left with 4 and returns 5 * m_fSMPR. An empty cell returns 0 and is not redrawn.
float CW::TakeResource(int32_t x, int32_t y)
{
    uint8_t& cell = CellLayers().resource[CellIndex(x, y)];
    const int32_t amount = cell & AmountMask;
    if (amount == 0)
        return 0.0f;
    // The flag stays set even when the amount reaches 0, which lets GrowResources fill the cell
    // again.
    cell = static_cast<uint8_t>((amount - 1) | CCellLayers::ResourceFlag);
    DrawResourceCell(x, y);
    return static_cast<float>(amount) * m_fSMPR;
}

void CW::GrowResources()
{
    if (m_byMaxResources == 0 || m_nSRGS < 0 || m_bHasResources == 0)
        return;
    const CInt4 rect = ClampedRect();
    for (int32_t phase = 0; phase < SRGSSteps; ++phase)
    {
        // A phase waits while its counter runs down and grows in the call that finds 0. With
        // m_nSRGS at 3 it grows in every fourth call.
        if (m_anSRGS[phase] > 0)
        {
            --m_anSRGS[phase];
            continue;
        }
        m_anSRGS[phase] = m_nSRGS;
        for (int32_t y = rect.top; y < rect.bottom; ++y)
        {
            for (int32_t x = rect.left; x < rect.right; ++x)
            {
                // Each cell belongs to one phase by its index, so a single call touches only a
                // share of the map unless several phases come due together.
                if (CellIndex(x, y) % SRGSSteps != phase)
                    continue;
                uint8_t& cell = CellLayers().resource[CellIndex(x, y)];
                // Cells without the flag never start to grow, and full cells are left alone.
                if ((cell & CCellLayers::ResourceFlag) != 0 && (cell & AmountMask) < m_byMaxResources)
                {
                    ++cell;
                    DrawResourceCell(x, y);
                }
            }
        }
    }
}

// Called with a surface point whose kind changes. The point is a corner of the four cells from (x
// - 1, y - 1) to (x, y), so just these can gain or lose resources. A change within the same group,
// such as kind 2 to 3, does nothing, and neither does a point on the left or top edge.
void CW::URON(int32_t oldKind, int32_t newKind, int32_t x, int32_t y)
{
    const bool lost = IsResourceSurface(oldKind);
    if (lost == IsResourceSurface(newKind) || x <= m_rect.left || y <= m_rect.top)
        return;
    const bool shown = MiniMapGetWorld() == this && CGame::GetCurrentWorld() == this;
    if (lost)
    {
        for (int32_t i = y - 1; i <= y; ++i)
        {
            for (int32_t j = x - 1; j <= x; ++j)
            {
                uint8_t& cell = CellLayers().resource[CellIndex(j, i)];
                if (cell == 0)
                    continue;
                cell = 0;
                NetTraceLog4("CW::URON (%d, %d) 0 tick=%d\n", j, i, Tick());
                if (shown)
                    MiniMapDrawCell(ChangeResources, j, i, 0);
            }
        }
        return;
    }
    // The test below also reads the points one further right and down, which must still lie on the
    // map.
    if (x >= m_rect.right - 1 || y >= m_rect.bottom - 1)
        return;
    for (int32_t i = y - 1; i <= y; ++i)
    {
        for (int32_t j = x - 1; j <= x; ++j)
        {
            // Both limits are exclusive: on a map from 0 to 128 with a border of 8, j may run from
            // 9 to 118.
            const bool inside = m_rect.left + m_nBorder < j && j < m_rect.right - m_nBorder - 1 &&
                                m_rect.top + m_nBorder < i && i < m_rect.bottom - m_nBorder - 1;
            // A cell becomes a resource cell only when all four of its corner points have a
            // resource surface.
            if (!inside || !IsResourceSurface(SurfaceKind(j, i)) || !IsResourceSurface(SurfaceKind(j + 1, i)) ||
                !IsResourceSurface(SurfaceKind(j, i + 1)) || !IsResourceSurface(SurfaceKind(j + 1, i + 1)))
                continue;
            NetTraceLog4("CW::URON (%d, %d) max tick=%d\n", j, i, Tick());
            CellLayers().resource[CellIndex(j, i)] = PaintedResources;
            if (shown)
                MiniMapDrawCell(ChangeResources, j, i, 0);
        }
    }
}
