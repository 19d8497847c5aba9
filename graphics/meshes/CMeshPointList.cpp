/*
 * Finds the lowest-indexed point close to a value, either through a hash table of grid cells or by
 * a plain scan when the calling thread has asked for one. Add appends the point and links it to
 * the chain of its cell; Find walks the chains of the cells within reach. Points are never removed
 * singly, so the chains stay in index order and the table needs no marks for deleted entries.
 */
#include "graphics/meshes/CMeshPointList.h"

#include <cmath>

namespace
{

// Kept per thread, so a thread that turns linear search on leaves the others on the hashed
// look-up.
thread_local bool g_linearSearch = false;

// Cells are two tolerances wide, so the points within the tolerance of a value lie in at most two cells along each
// axis; far-away values share the outermost cells, which only costs comparisons.
constexpr double CellsPerUnit = 1.0 / (2.0 * MeshTolerance);
constexpr double CellLimit = 1099511627776.0; // 2^40
// How far from a value a point within the tolerance can lie, with room for the rounding of the float difference
// that decides closeness.
constexpr double SearchReach = MeshTolerance * 1.001;

// With a tolerance of 0.001 a cell is 0.002 wide: 0.005 gives 2.5 and falls in cell 2, while
// -0.001 gives -0.5 and falls in cell -1. Values beyond the limit are clamped because converting a
// double outside the range of int64_t is undefined.
int64_t CellCoordinate(double value)
{
    double cell = std::floor(value * CellsPerUnit);
    // Comparisons with NaN are false, so it would pass both limits below. It takes cell 0, where
    // Close never matches it.
    if (std::isnan(cell))
        return 0;
    if (cell > CellLimit)
        cell = CellLimit;
    if (cell < -CellLimit)
        cell = -CellLimit;
    return static_cast<int64_t>(cell);
}

template <int N>
uint64_t HashKey(const int64_t (&key)[N])
{
    uint64_t hash = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < N; ++i)
    {
        hash ^= static_cast<uint64_t>(key[i]) + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
        hash *= 0xBF58476D1CE4E5B9ull;
    }
    // Callers use just the low bits as the slot, so the high bits are folded into them.
    return hash ^ (hash >> 31);
}

// Each axis is tested on its own, so the reach is a box and not a sphere: offsets of 0.0009 on all
// axes still count as close.
template <int N>
bool Close(const float (&a)[N], const float (&b)[N])
{
    for (int i = 0; i < N; ++i)
    {
        if (!MeshComponentsClose(a[i], b[i]))
            return false;
    }
    return true;
}

} // namespace

void SetMeshLinearSearch(bool on)
{
    g_linearSearch = on;
}

bool IsMeshLinearSearch()
{
    return g_linearSearch;
}

template <int N>
void CMeshPointList<N>::CellOf(const float (&value)[N], int64_t (&key)[N])
{
    for (int i = 0; i < N; ++i)
        key[i] = CellCoordinate(static_cast<double>(value[i]));
}

template <int N>
int32_t CMeshPointList<N>::FindCell(const int64_t (&key)[N]) const
{
    if (m_cells.empty())
        return -1;
    const size_t mask = m_cells.size() - 1;
    // Probing stops at the first empty slot. Add keeps at least half of the table empty, so there
    // is one and the loop ends.
    for (size_t slot = HashKey<N>(key) & mask;; slot = (slot + 1) & mask)
    {
        const Cell& cell = m_cells[slot];
        if (cell.head < 0)
            return -1;
        bool same = true;
        for (int i = 0; i < N && same; ++i)
            same = cell.key[i] == key[i];
        if (same)
            return static_cast<int32_t>(slot);
    }
}

template <int N>
int32_t CMeshPointList<N>::FindLinear(const float (&value)[N]) const
{
    for (size_t i = 0; i < m_points.size(); ++i)
    {
        if (Close<N>(m_points[i].v, value))
            return static_cast<int32_t>(i);
    }
    return -1;
}

template <int N>
int32_t CMeshPointList<N>::Find(const float (&value)[N]) const
{
    if (g_linearSearch)
        return FindLinear(value);
    // Every point within the tolerance lies between the cells of value - reach and value + reach along each axis.
    int64_t low[N];
    int64_t high[N];
    for (int i = 0; i < N; ++i)
    {
        // For 0.0045 the reach runs from 0.003499 to 0.005501, which is cells 1 to 2.
        low[i] = CellCoordinate(static_cast<double>(value[i]) - SearchReach);
        high[i] = CellCoordinate(static_cast<double>(value[i]) + SearchReach);
    }
    int32_t best = -1;
    int64_t key[N];
    for (int i = 0; i < N; ++i)
        key[i] = low[i];
    for (;;)
    {
        const int32_t slot = FindCell(key);
        if (slot >= 0)
        {
            // A chain rises in index, so its first close point is its lowest, and the walk can
            // stop at any index not below the best so far.
            for (int32_t point = m_cells[static_cast<size_t>(slot)].head; point >= 0 && (best < 0 || point < best);
                 point = m_next[static_cast<size_t>(point)])
            {
                if (Close<N>(m_points[static_cast<size_t>(point)].v, value))
                {
                    best = point;
                    break;
                }
            }
        }
        int i = 0;
        // The key counts like an odometer: an axis at its high end returns to low and carries into
        // the next, and a carry out of the last axis ends the search. Two cells along each of
        // three axes make eight look-ups.
        while (i < N && key[i] >= high[i])
        {
            key[i] = low[i];
            ++i;
        }
        if (i == N)
            break;
        ++key[i];
    }
    return best;
}

template <int N>
void CMeshPointList<N>::Grow()
{
    std::vector<Cell> old;
    old.swap(m_cells);
    // Starting at 64 and doubling keeps the size a power of two, so size - 1 serves as the slot
    // mask.
    m_cells.assign(old.empty() ? 64 : old.size() * 2, Cell());
    const size_t mask = m_cells.size() - 1;
    for (const Cell& cell : old)
    {
        if (cell.head < 0)
            continue;
        // A slot depends on the mask, so used cells are placed afresh. Their chains hold point
        // indices and need no change.
        size_t slot = HashKey<N>(cell.key) & mask;
        while (m_cells[slot].head >= 0)
            slot = (slot + 1) & mask;
        m_cells[slot] = cell;
    }
}

template <int N>
int32_t CMeshPointList<N>::Add(const float (&value)[N])
{
    const auto index = static_cast<int32_t>(m_points.size());
    Point point;
    for (int i = 0; i < N; ++i)
        point.v[i] = value[i];
    m_points.push_back(point);
    // Both lists are indexed by point, so they have to grow together.
    m_next.push_back(-1);

    int64_t key[N];
    CellOf(value, key);
    int32_t slot = FindCell(key);
    if (slot >= 0)
    {
        // Linking at the tail keeps the chain in index order, which lets Find stop early.
        Cell& cell = m_cells[static_cast<size_t>(slot)];
        m_next[static_cast<size_t>(cell.tail)] = index;
        cell.tail = index;
        return index;
    }
    // Growing comes before the search for a free slot because it moves the cells and changes the
    // mask. A table of 64 takes 32 cells and doubles for the 33rd; with no table yet, the first
    // point creates it.
    if (static_cast<size_t>(m_usedCells + 1) * 2 > m_cells.size())
        Grow();
    const size_t mask = m_cells.size() - 1;
    size_t free = HashKey<N>(key) & mask;
    while (m_cells[free].head >= 0)
        free = (free + 1) & mask;
    Cell& cell = m_cells[free];
    for (int i = 0; i < N; ++i)
        cell.key[i] = key[i];
    cell.head = index;
    cell.tail = index;
    ++m_usedCells;
    return index;
}

template <int N>
int32_t CMeshPointList<N>::FindOrAdd(const float (&value)[N])
{
    const int32_t found = Find(value);
    return found >= 0 ? found : Add(value);
}

template <int N>
void CMeshPointList<N>::Clear()
{
    m_points.clear();
    m_next.clear();
    m_cells.clear();
    // A count left over would make the next table grow too early.
    m_usedCells = 0;
}

// The members are defined in this source file, so each N used elsewhere needs its instantiation
// here.
template class CMeshPointList<2>;
template class CMeshPointList<3>;
