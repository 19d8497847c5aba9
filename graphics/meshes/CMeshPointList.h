#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Mesh geometry counts as equal when every component differs by less than this, taken of the stored floats.
inline constexpr double MeshTolerance = 0.001;

inline bool MeshComponentsClose(float a, float b)
{
    const float difference = a - b;
    return static_cast<double>(difference < 0.0f ? -difference : difference) < MeshTolerance;
}

// Chooses how the mesh builder and the vertex key lists search: the hashed look-ups (the default) or plain linear
// searches from the first entry. Both answer the same; the linear form stays as the reference the benchmark and the
// tests measure the look-ups against.
void SetMeshLinearSearch(bool on);
bool IsMeshLinearSearch();

// A list of points of N floats (positions and normals: 3, texture coordinates: 2) that finds the first point within
// the tolerance of a value. The look-up hashes points into cells twice the tolerance wide and searches every cell
// the tolerance around the value reaches, so it returns exactly what a linear search from index 0 returns: the
// lowest index whose components all differ by less than the tolerance.
template <int N>
class CMeshPointList
{
public:
    struct Point
    {
        float v[N] = {};
    };

    CMeshPointList() = default;

    int32_t GetSize() const { return static_cast<int32_t>(m_points.size()); }
    const Point& operator[](int32_t i) const { return m_points[static_cast<size_t>(i)]; }
    const std::vector<Point>& Points() const { return m_points; }

    // The lowest index within the tolerance, or -1.
    int32_t Find(const float (&value)[N]) const;
    // Appends without searching; answers the new index.
    int32_t Add(const float (&value)[N]);
    // Find, else Add.
    int32_t FindOrAdd(const float (&value)[N]);
    void Clear();

private:
    struct Cell
    {
        int64_t key[N] = {};
        int32_t head = -1; // first point of the cell; the chain runs in index order
        int32_t tail = -1;
    };

    static void CellOf(const float (&value)[N], int64_t (&key)[N]);
    int32_t FindCell(const int64_t (&key)[N]) const;
    int32_t FindLinear(const float (&value)[N]) const;
    void Grow();

    std::vector<Point> m_points;
    std::vector<int32_t> m_next; // next point of the same cell
    std::vector<Cell> m_cells;   // open addressing, a power of two in size
    int32_t m_usedCells = 0;
};

using CMeshPointList3 = CMeshPointList<3>;
using CMeshPointList2 = CMeshPointList<2>;
