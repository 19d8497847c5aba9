// The footprint queries of map objects.
#include "graphics/services/CMeshInfo.h"
#include "objects/CMapObject.h"
#include "objects/Footprints.h"

#include <cstdlib>

// Answers whether cells are covered by or next to an object, and which covered cell is nearest,
// without reading the world's cell layers. Each query takes the footprint word for a heading and
// compares it with the cell's offset from the object's cell. The variants with a cell and heading
// as parameters test a placement the object need not have. Only the queries that take a level and
// use it compare it with the object's own.
bool CMapObject::OccupiesCell(int32_t x, int32_t y, int32_t level)
{
    return level == m_ptLoc.GetLevel() &&
           FootprintWordCovers(x - m_ptLoc.GetCellX(), y - m_ptLoc.GetCellY(), GetFootprint(m_dir.x));
}

bool CMapObject::FootprintCovers(int32_t dx, int32_t dy) const
{
    return FootprintWordCovers(dx, dy, GetFootprint(m_dir.x));
}

bool CMapObject::FootprintCoversAt(int32_t cellX, int32_t cellY, int32_t heading, int32_t x, int32_t y) const
{
    return FootprintWordCovers(x - cellX, y - cellY, GetFootprint(heading));
}

// cells holds x, y pairs and count is the number of pairs. index ends at the first covered pair,
// or at count when none is covered.
int32_t CMapObject::FirstCoveredCell(int32_t cellX, int32_t cellY, int32_t heading, const int32_t* cells, int32_t count,
                                     int32_t& index) const
{
    for (index = 0; index < count; ++index)
    {
        if (FootprintCoversAt(cellX, cellY, heading, cells[2 * index], cells[2 * index + 1]))
            return 1;
    }
    return 0;
}

// On 0, index names the first pair left uncovered. An empty list returns 1.
int32_t CMapObject::AllCellsCovered(int32_t cellX, int32_t cellY, int32_t heading, const int32_t* cells, int32_t count,
                                    int32_t& index) const
{
    for (index = 0; index < count; ++index)
    {
        if (!FootprintCoversAt(cellX, cellY, heading, cells[2 * index], cells[2 * index + 1]))
            return 0;
    }
    return 1;
}

// The leading :: is needed because the member of the same name hides the free function inside the
// class.
void CMapObject::GetFootprintRect(CInt4& rect) const
{
    ::GetFootprintRect(rect, m_ptLoc.GetCellX(), m_ptLoc.GetCellY(), 0, GetFootprint(m_dir.x));
}

void CMapObject::GetFootprintRectAt(CInt4& rect, int32_t x, int32_t y, int32_t heading) const
{
    ::GetFootprintRect(rect, x, y, 0, GetFootprint(heading));
}

bool CMapObject::IsCellAdjacent(int32_t x, int32_t y, int32_t level, bool diagonals) const
{
    if (level != m_ptLoc.GetLevel())
        return false;
    const int32_t dx = x - m_ptLoc.GetCellX();
    const int32_t dy = y - m_ptLoc.GetCellY();
    if (m_nSingleCell != 0)
    {
        const int32_t steps = std::abs(dx) + std::abs(dy);
        return std::abs(dx) <= 1 && std::abs(dy) <= 1 && steps > 0 && (diagonals || steps == 1);
    }
    const uint32_t word = GetFootprint(m_dir.x);
    // The window is the footprint pattern with a border of one cell, hence the + 1: with an x
    // offset of 1, dx -2 lands in column 0. The range test must come before WindowBit, which has
    // no bit for cells farther out.
    const int32_t column = dx + FootprintOx(word) + 1;
    const int32_t row = dy + FootprintOy(word) + 1;
    if (column < 0 || column >= FootprintWindow || row < 0 || row >= FootprintWindow)
        return false;
    uint64_t ring = 0;
    uint64_t footprint = 0;
    if (diagonals)
        ExpandFootprintRing(word, ring);
    else
        ExpandFootprintRing4(word, ring);
    FootprintToBitmap(word, footprint);
    return ((ring & ~footprint) & WindowBit(row, column)) != 0;
}

bool CMapObject::IsCellAdjacent4(int32_t x, int32_t y, int32_t level) const
{
    return IsCellAdjacent(x, y, level, false);
}

bool CMapObject::IsCellAdjacent8(int32_t x, int32_t y, int32_t level) const
{
    return IsCellAdjacent(x, y, level, true);
}

// For a footprint object, pattern column c lies at cell x - offset + c: object cell 10 with offset
// 1 puts column 0 at 9. On a tie the first cell in row order wins, and the object's own cell stays
// if none is nearer than FarDistance.
void CMapObject::NearestFootprintCell(int32_t x, int32_t y, int32_t& outX, int32_t& outY) const
{
    outX = m_ptLoc.GetCellX();
    outY = m_ptLoc.GetCellY();
    if (m_nSingleCell != 0)
        return;
    const uint32_t word = GetFootprint(m_dir.x);
    int32_t best = FarDistance;
    for (int32_t r = 0; r < FootprintSize; ++r)
    {
        for (int32_t c = 0; c < FootprintSize; ++c)
        {
            if (!FootprintHasCell(word, r, c))
                continue;
            const int32_t px = m_ptLoc.GetCellX() - FootprintOx(word) + c;
            const int32_t py = m_ptLoc.GetCellY() - FootprintOy(word) + r;
            const int32_t distance = ApproxDistance((x - px) * 256, (y - py) * 256);
            if (distance < best)
            {
                best = distance;
                outX = px;
                outY = py;
            }
        }
    }
}

// Joins the nearest cell with the object's own offset inside its cell, not that of position: cell
// 5 with offset 0x80 gives 0x580 = 1408.
void CMapObject::NearestFootprintPoint(const CShort3& position, CShort3& out) const
{
    int32_t x = 0, y = 0;
    NearestFootprintCell(position.GetCellX(), position.GetCellY(), x, y);
    out.SetU(static_cast<uint16_t>((x << 8) | (m_ptLoc.GetUX() & 0xFF)),
             static_cast<uint16_t>((y << 8) | (m_ptLoc.GetUY() & 0xFF)), m_ptLoc.GetUZ());
}

// The third argument is ignored, so cells on other levels are measured as if on the same one.
int32_t CMapObject::DistanceToCell(int32_t x, int32_t y, int32_t) const
{
    return DistanceFromFootprint(m_ptLoc.GetCellX(), m_ptLoc.GetCellY(), 0, GetFootprint(m_dir.x), x, y, 0);
}
