#include "world/route/RegionGraph.h"

#include "core/TraceLog.h"
#include "objects/CMapObject.h"
#include "objects/CellLookups.h"
#include "world/CellLayers.h"
#include "world/route/CellSearch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace route
{

namespace
{

constexpr uint32_t ClassMasks[ClassCount] = {0x00FF, 0x07FF, 0x0700};
constexpr uint16_t TypeLinkCost[16] = {4, 5, 3, 3, 3, 3, 5, 5, 6, 6, 5, 0, 0, 0, 0, 0};
constexpr uint32_t TunnelFloor = 0x80000;
constexpr uint32_t PassageObject = 0x40000;
constexpr uint32_t ObstacleOccupancy = 4;
constexpr int32_t NearbyRadius = 5;
constexpr uint16_t PassageLinkCost = 256;
constexpr uint32_t LinkCostBuckets = 16;
constexpr uint16_t MaxPrice = *std::max_element(std::begin(TypeLinkCost), std::end(TypeLinkCost));

uint16_t s_stamp = 0;
int32_t s_refused = 0;
// Whether chunk builds and link searches may be copied from earlier ones that read alike (tests turn it off).
bool s_copies = true;

uint8_t& RegionByte(int32_t level, int32_t slice, int32_t x, int32_t y)
{
    return CellLayers().region[level][slice][CellIndex(x, y)];
}

uint32_t Occupancy(int32_t x, int32_t y, int32_t level)
{
    return (CellLayers().cellWord[CellIndex(x, y)] >> (12 + 3 * level)) & 7;
}

// The bits of a cell word that a level's regions read, but for the occupancy: level 0 its type and passage bits,
// level 1 its passage bits and the tunnel floor (the level's type).
uint32_t RegionBitsOf(uint32_t word, int32_t level)
{
    return level == 0 ? word & 0xFFu : word & (TunnelFloor | 0xF00u);
}

// The cells as each chunk's last build of a level read them, packed into a byte: level 0 as they stand, level 1 the
// passage bits in the low half and the tunnel floor above.
uint8_t s_builtCells[CCellLayers::Levels][CCellLayers::Cells] = {};

uint8_t BuiltCellByte(uint32_t word, int32_t level)
{
    const uint32_t bits = RegionBitsOf(word, level);
    return static_cast<uint8_t>(level == 0 ? bits : (bits >> 8 & 0xFu) | (bits & TunnelFloor) >> 15);
}

void KeepBuiltCells(int32_t cx, int32_t cy, int32_t level)
{
    const uint32_t* words = CellLayers().cellWord;
    for (int32_t y = cy * ChunkSize; y < (cy + 1) * ChunkSize; ++y)
    {
        for (int32_t x = cx * ChunkSize; x < (cx + 1) * ChunkSize; ++x)
            s_builtCells[level][CellIndex(x, y)] = BuiltCellByte(words[CellIndex(x, y)], level);
    }
}

bool InChunk(int32_t x, int32_t y, int32_t cx, int32_t cy)
{
    return x >= cx * ChunkSize && x < (cx + 1) * ChunkSize && y >= cy * ChunkSize && y < (cy + 1) * ChunkSize;
}

// The step and type tests of one level over the cell words, for the inner loops of the region build (the same
// answers as IsStepOpen and LevelCellType for a neighbour inside the cell space).
class CLevelCells
{
public:
    explicit CLevelCells(int32_t level) : m_words(CellLayers().cellWord), m_level(level) {}

    // The word holding the link of a step is the cell's own (north, west, north-west, north-east) or the
    // neighbour's (east, south, south-east, south-west).
    bool IsStepOpen(int32_t i, int32_t d) const
    {
        static constexpr int32_t LinkCell[8] = {0, 1, CCellLayers::Size,     0,
                                                0, 0, CCellLayers::Size + 1, CCellLayers::Size - 1};
        const int32_t bit = (d & 1) + 2 * (d / 4) + 4 * m_level + 4;
        return ((m_words[i + LinkCell[d]] >> bit) & 1) != 0;
    }
    uint32_t CellType(int32_t i) const
    {
        const uint32_t word = m_words[i];
        if (m_level == 0)
            return word & CCellLayers::CellTypeMask;
        return (word & TunnelFloor) != 0 ? 0 : 15;
    }

private:
    const uint32_t* m_words;
    int32_t m_level;
};

// The cheapest price of a cell of each region when it was built, by level, chunk and region number: the bound of
// the link searches (cells changed since are checked as they are met).
uint8_t s_cheapest[CCellLayers::Levels][ChunkCount * ChunkCount][MaxRegionsPerChunk + 1] = {};

// The depth-first fill of one region from its seed; visits directions in order and keeps the cell nearest to the
// chunk's centre (the first of equal ones). cheapest becomes the lowest price of the cells filled.
void FloodRegion(CPathRegion& region, int32_t sx, int32_t sy, int32_t cx, int32_t cy, int32_t level, int32_t slice,
                 uint32_t mask, uint8_t number, uint16_t& cheapest)
{
    struct Frame
    {
        int32_t x;
        int32_t y;
        int32_t i;
        int32_t d;
    };
    const int32_t chunkX = cx * ChunkSize;
    const int32_t chunkY = cy * ChunkSize;
    const int32_t centreX = chunkX + ChunkSize / 2;
    const int32_t centreY = chunkY + ChunkSize / 2;
    int32_t best = DistanceEstimate(sx - centreX, sy - centreY);
    const CLevelCells cells(level);
    uint8_t* numbers = CellLayers().region[level][slice];
    // Kept between fills: a rebuild fills thousands of regions.
    static std::vector<Frame> stack;
    stack.clear();
    stack.push_back(Frame{sx, sy, CellIndex(sx, sy), 0});
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        // The directions left to the cell on top, until one enters a cell of the region.
        bool entered = false;
        while (frame.d < 8)
        {
            const int32_t d = frame.d++;
            const int32_t nx = frame.x + StepX[d];
            const int32_t ny = frame.y + StepY[d];
            if (static_cast<uint32_t>(nx - chunkX) >= static_cast<uint32_t>(ChunkSize) ||
                static_cast<uint32_t>(ny - chunkY) >= static_cast<uint32_t>(ChunkSize))
                continue;
            const int32_t n = frame.i + StepX[d] + StepY[d] * CCellLayers::Size;
            if (numbers[n] != 0 || ((mask >> cells.CellType(n)) & 1) == 0 || !cells.IsStepOpen(frame.i, d))
                continue;
            const int32_t distance = DistanceEstimate(nx - centreX, ny - centreY);
            if (distance < best)
            {
                best = distance;
                region.m_x = nx;
                region.m_y = ny;
            }
            numbers[n] = number;
            cheapest = std::min(cheapest, TypeLinkCost[cells.CellType(n)]);
            stack.push_back(Frame{nx, ny, n, 0});
            entered = true;
            break;
        }
        if (entered)
            continue;
        region.m_x0 = std::min(region.m_x0, frame.x);
        region.m_y0 = std::min(region.m_y0, frame.y);
        region.m_x1 = std::max(region.m_x1, frame.x + 1);
        region.m_y1 = std::max(region.m_y1, frame.y + 1);
        stack.pop_back();
    }
}

bool HasOpenStep(int32_t x, int32_t y, int32_t level)
{
    for (int32_t d = 0; d < 8; ++d)
    {
        if (IsStepOpen(x, y, d, level))
            return true;
    }
    return false;
}

uint16_t AddCost(uint32_t a, uint32_t b)
{
    return static_cast<uint16_t>(std::min<uint32_t>(a + b, 0xFFFF));
}

void ClearAllStamps()
{
    for (int32_t level = 0; level < CCellLayers::Levels; ++level)
    {
        for (int32_t cy = 0; cy < ChunkCount; ++cy)
        {
            for (int32_t cx = 0; cx < ChunkCount; ++cx)
            {
                for (CPathRegion* region : RegionList(level, cx, cy))
                    region->m_stamp = 0;
            }
        }
    }
}

// The regions of both cells for a query; false when either is missing.
bool QueryRegions(int32_t movementClass, int32_t exact, int32_t x1, int32_t y1, int32_t level1, int32_t x2, int32_t y2,
                  int32_t level2, CPathRegion*& a, CPathRegion*& b)
{
    const int32_t radius = exact != 0 ? 0 : NearbyRadius;
    a = FindNearbyRegion(movementClass, x1, y1, level1, radius);
    b = FindNearbyRegion(movementClass, x2, y2, level2, radius);
    return a != nullptr && b != nullptr;
}

int32_t ClampCell(int32_t v)
{
    return std::clamp(v, 0, CCellLayers::Size - 1);
}

int32_t ClampLevel(int32_t level)
{
    return std::clamp(level, 0, CCellLayers::Levels - 1);
}

} // namespace

uint16_t GetPassageExit(int32_t index, int32_t& x, int32_t& y, int32_t& level)
{
    CMapObject* passage = GetPassageObjectInCell(x, y, level);
    if (passage == nullptr)
        return NoPassageExit;
    CRefPtr<CMapObject> chosen;
    if (index == 0)
        chosen = passage->GetLinkedObject();
    else
    {
        CRefArray linking;
        passage->GetLinkingObjects(linking);
        if (index - 1 < linking.GetSize())
            chosen = dynamic_cast<CMapObject*>(static_cast<CGeneric*>(linking[index - 1]));
    }
    if (chosen.Get() == nullptr)
        return NoPassageExit;
    CShort3 entrance;
    CByte3 direction;
    chosen->GetAimPoint(entrance, direction);
    x = entrance.GetCellX();
    y = entrance.GetCellY();
    level = entrance.GetLevel();
    return PassageLinkCost;
}

uint32_t LevelCellType(int32_t x, int32_t y, int32_t level)
{
    const uint32_t word = CellLayers().cellWord[CellIndex(x, y)];
    if (level == 0)
        return word & CCellLayers::CellTypeMask;
    return (word & TunnelFloor) != 0 ? 0 : 15;
}

bool IsStepOpen(int32_t x, int32_t y, int32_t d, int32_t level)
{
    int32_t tx = x;
    int32_t ty = y;
    if (d == 1 || d == 6)
        ++tx;
    else if (d == 7)
        --tx;
    if (d == 2 || d == 6 || d == 7)
        ++ty;
    const int32_t nx = x + StepX[d];
    const int32_t ny = y + StepY[d];
    if (tx < 0 || ty < 0 || tx >= CCellLayers::Size || ty >= CCellLayers::Size || nx < 0 || ny < 0 ||
        nx >= CCellLayers::Size || ny >= CCellLayers::Size)
        return false;
    const int32_t bit = (d & 1) + 2 * (d / 4) + 4 * level + 4;
    return ((CellLayers().cellWord[CellIndex(tx, ty)] >> bit) & 1) != 0;
}

int32_t DistanceEstimate(int32_t dx, int32_t dy)
{
    dx = std::abs(dx);
    dy = std::abs(dy);
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

CPathRegion* RegionAt(int32_t x, int32_t y, int32_t level, int32_t slice)
{
    if (x < 0 || y < 0 || x >= CCellLayers::Size || y >= CCellLayers::Size)
        return nullptr;
    const uint8_t number = RegionByte(level, slice, x, y);
    if (number == 0)
        return nullptr;
    const CPtrArray<CPathRegion>& list = RegionList(level, x / ChunkSize, y / ChunkSize);
    return number <= list.GetSize() ? list[number - 1] : nullptr;
}

void ClearChunkRegions(int32_t cx, int32_t cy, int32_t level)
{
    CPtrArray<CPathRegion>& list = RegionList(level, cx, cy);
    for (int32_t i = list.GetSize() - 1; i >= 0; --i)
        list[i]->Dismantle();
    for (int32_t i = 0; i < list.GetSize(); ++i)
        list[i]->Release();
    list.RemoveAll();
    for (int32_t slice = 0; slice < 2; ++slice)
    {
        for (int32_t y = cy * ChunkSize; y < (cy + 1) * ChunkSize; ++y)
        {
            uint8_t* row = &RegionByte(level, slice, cx * ChunkSize, y);
            std::fill(row, row + ChunkSize, 0);
        }
    }
}

namespace
{

// Whether every step between two cells of the chunk is open on the level (each cell's links to its neighbours above,
// left, above-left and above-right inside the chunk are set).
bool IsChunkFullyLinked(int32_t cx, int32_t cy, int32_t level)
{
    const uint32_t shift = 4 * static_cast<uint32_t>(level);
    const uint32_t above = 0x10u << shift;
    const uint32_t left = 0x20u << shift;
    const uint32_t aboveLeft = 0x40u << shift;
    const uint32_t aboveRight = 0x80u << shift;
    const uint32_t* words = CellLayers().cellWord;
    for (int32_t y = cy * ChunkSize; y < (cy + 1) * ChunkSize; ++y)
    {
        const uint32_t* row = words + CellIndex(cx * ChunkSize, y);
        const bool top = y == cy * ChunkSize;
        const uint32_t first = top ? 0u : above | aboveRight;
        const uint32_t middle = top ? left : above | left | aboveLeft | aboveRight;
        const uint32_t last = top ? left : above | left | aboveLeft;
        uint32_t missing = ~row[0] & first;
        for (int32_t i = 1; i < ChunkSize - 1; ++i)
            missing |= ~row[i] & middle;
        missing |= ~row[ChunkSize - 1] & last;
        if (missing != 0)
            return false;
    }
    return true;
}

// Whether no cell of the chunk has a region in the slice yet.
bool IsChunkOpenIn(const uint8_t* numbers, int32_t cx, int32_t cy)
{
    uint8_t any = 0;
    for (int32_t y = cy * ChunkSize; y < (cy + 1) * ChunkSize; ++y)
    {
        const uint8_t* row = numbers + CellIndex(cx * ChunkSize, y);
        for (int32_t i = 0; i < ChunkSize; ++i)
            any |= row[i];
    }
    return any == 0;
}

// The region of a whole chunk, as the fill from its first cell makes it; present holds a bit per cell type of the
// chunk (its cheapest price is that of the cheapest type present).
void AddWholeChunkRegion(CPtrArray<CPathRegion>& list, uint32_t present, int32_t cx, int32_t cy, int32_t level,
                         int32_t slice, int32_t cls, uint8_t number)
{
    const int32_t x0 = cx * ChunkSize;
    const int32_t y0 = cy * ChunkSize;
    for (int32_t y = y0; y < y0 + ChunkSize; ++y)
    {
        uint8_t* row = &RegionByte(level, slice, x0, y);
        std::fill(row, row + ChunkSize, number);
    }
    uint16_t cheapest = 0xFFFF;
    for (uint32_t types = present; types != 0; types &= types - 1)
        cheapest = std::min(cheapest, TypeLinkCost[std::countr_zero(types)]);
    auto* region = new CPathRegion;
    region->m_x = x0 + ChunkSize / 2;
    region->m_y = y0 + ChunkSize / 2;
    region->m_x0 = x0;
    region->m_y0 = y0;
    region->m_x1 = x0 + ChunkSize;
    region->m_y1 = y0 + ChunkSize;
    region->m_flags = static_cast<uint8_t>(CPathRegion::FlagLive | cls << CPathRegion::ClassShift | level);
    s_cheapest[level][cy * ChunkCount + cx][number] = static_cast<uint8_t>(cheapest);
    list.Add(region);
}

} // namespace

namespace
{

void FillChunkRegions(int32_t cx, int32_t cy, int32_t level)
{
    CPtrArray<CPathRegion>& list = RegionList(level, cx, cy);
    const CLevelCells cells(level);
    // The cell types the chunk holds: a class whose mask holds none of them has no cell to start a region at.
    uint32_t present = 0;
    for (int32_t y = cy * ChunkSize; y < (cy + 1) * ChunkSize; ++y)
    {
        for (int32_t x = cx * ChunkSize; x < (cx + 1) * ChunkSize; ++x)
            present |= 1u << cells.CellType(CellIndex(x, y));
    }
    int32_t n = 0;
    bool full = false;
    int32_t fullyLinked = -1;
    for (int32_t cls = 0; cls < ClassCount && !full; ++cls)
    {
        const uint32_t mask = ClassMasks[cls];
        if ((mask & present) == 0)
            continue;
        const int32_t slice = cls & 1;
        const uint8_t* numbers = CellLayers().region[level][slice];
        // A chunk whose cells all belong to the class and are all linked to each other is one region: the fill from
        // its first cell reaches every cell, and the centre cell (the only one at distance 0) is its centre.
        if ((present & ~mask) == 0 && n < MaxRegionsPerChunk)
        {
            if (fullyLinked < 0)
                fullyLinked = IsChunkFullyLinked(cx, cy, level) ? 1 : 0;
            if (fullyLinked == 1 && IsChunkOpenIn(numbers, cx, cy))
            {
                ++n;
                AddWholeChunkRegion(list, present, cx, cy, level, slice, cls, static_cast<uint8_t>(n));
                continue;
            }
        }
        for (int32_t y = cy * ChunkSize; y < (cy + 1) * ChunkSize && !full; ++y)
        {
            for (int32_t x = cx * ChunkSize; x < (cx + 1) * ChunkSize; ++x)
            {
                const int32_t i = CellIndex(x, y);
                if (numbers[i] != 0 || ((mask >> cells.CellType(i)) & 1) == 0)
                    continue;
                if (Occupancy(x, y, level) == ObstacleOccupancy && !HasOpenStep(x, y, level))
                    continue;
                if (n == MaxRegionsPerChunk)
                {
                    ++s_refused;
                    TraceLog("BuildChunkRegions: chunk (%d, %d) of level %d holds more than %d regions; the rest of "
                             "its cells stay without a region\n",
                             cx, cy, level, MaxRegionsPerChunk);
                    full = true;
                    break;
                }
                ++n;
                RegionByte(level, slice, x, y) = static_cast<uint8_t>(n);
                auto* region = new CPathRegion;
                region->m_x = x;
                region->m_y = y;
                region->m_x0 = x;
                region->m_y0 = y;
                region->m_x1 = x + 1;
                region->m_y1 = y + 1;
                region->m_flags = static_cast<uint8_t>(CPathRegion::FlagLive | cls << CPathRegion::ClassShift | level);
                uint16_t cheapest = TypeLinkCost[cells.CellType(i)];
                FloodRegion(*region, x, y, cx, cy, level, slice, mask, static_cast<uint8_t>(n), cheapest);
                s_cheapest[level][cy * ChunkCount + cx][n] = static_cast<uint8_t>(cheapest);
                list.Add(region);
            }
        }
    }
}

// A chunk build reads only the chunk's cell words (the level's type, links and occupancy), except where an obstacle
// cell asks for an open step, which may look outside the chunk; it writes the chunk's region numbers of both slices
// of the level, its regions (centre, box, flags) and their cheapest prices. So a chunk without obstacle cells whose
// words read as those of an earlier chunk gets the same regions relative to its corner: a build met before is kept
// and later ones copy it (a build that ran out of region numbers is not kept: its trace line must come again).
struct SChunkBuild
{
    struct SRegion
    {
        int32_t place[6];
        uint8_t flags;
        uint8_t cheapest;
    };
    std::vector<SRegion> regions;
    uint8_t numbers[2][ChunkSize * ChunkSize];
};

constexpr size_t ChunkKeySize = ChunkSize * ChunkSize + 1;
using CChunkKey = std::array<uint32_t, ChunkKeySize>;

// A hash of a key array of plain words, eight bytes at a time (the keys' whole bytes are compared on a match).
struct SKeyWordsHash
{
    template <class Key>
    size_t operator()(const Key& key) const
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(key.data());
        constexpr size_t size = sizeof(typename Key::value_type) * std::tuple_size_v<Key>;
        uint64_t hash = 0xCBF29CE484222325ULL;
        size_t i = 0;
        for (; i + 8 <= size; i += 8)
        {
            uint64_t word = 0;
            std::memcpy(&word, bytes + i, sizeof(word));
            hash = (hash ^ word) * 0x100000001B3ULL;
            hash ^= hash >> 29;
        }
        for (; i < size; ++i)
            hash = (hash ^ bytes[i]) * 0x100000001B3ULL;
        return static_cast<size_t>(hash ^ hash >> 31);
    }
};

std::unordered_map<CChunkKey, SChunkBuild, SKeyWordsHash> s_chunkBuilds;
// The hashes of the keys met, to keep only builds whose cells come again.
std::unordered_set<size_t> s_chunkKeysMet;
constexpr size_t MaxChunkBuilds = 1024;
constexpr size_t MaxChunkKeysMet = 1u << 14;

// The words of a chunk as its build reads them, after the level; false when the chunk holds an obstacle cell.
bool ChunkKeyOf(int32_t cx, int32_t cy, int32_t level, CChunkKey& key)
{
    const uint32_t* words = CellLayers().cellWord;
    // Without obstacle cells the occupancy is not read.
    const uint32_t occupancyShift = 12 + 3 * static_cast<uint32_t>(level);
    key[0] = static_cast<uint32_t>(level);
    bool obstacle = false;
    for (int32_t y = 0; y < ChunkSize; ++y)
    {
        const uint32_t* row = words + CellIndex(cx * ChunkSize, cy * ChunkSize + y);
        uint32_t* out = key.data() + 1 + y * ChunkSize;
        for (int32_t x = 0; x < ChunkSize; ++x)
        {
            out[x] = RegionBitsOf(row[x], level);
            obstacle |= ((row[x] >> occupancyShift) & 7) == ObstacleOccupancy;
        }
    }
    return !obstacle;
}

void KeepChunkBuild(int32_t cx, int32_t cy, int32_t level, SChunkBuild& kept)
{
    const int32_t x0 = cx * ChunkSize;
    const int32_t y0 = cy * ChunkSize;
    kept.regions.clear();
    int32_t number = 0;
    for (const CPathRegion* region : RegionList(level, cx, cy))
    {
        ++number;
        kept.regions.push_back(SChunkBuild::SRegion{{region->m_x - x0, region->m_y - y0, region->m_x0 - x0,
                                                     region->m_y0 - y0, region->m_x1 - x0, region->m_y1 - y0},
                                                    region->m_flags,
                                                    s_cheapest[level][cy * ChunkCount + cx][number]});
    }
    for (int32_t slice = 0; slice < 2; ++slice)
    {
        for (int32_t y = 0; y < ChunkSize; ++y)
            std::copy_n(&RegionByte(level, slice, x0, y0 + y), ChunkSize, kept.numbers[slice] + y * ChunkSize);
    }
}

void CopyChunkBuild(int32_t cx, int32_t cy, int32_t level, const SChunkBuild& kept)
{
    const int32_t x0 = cx * ChunkSize;
    const int32_t y0 = cy * ChunkSize;
    for (int32_t slice = 0; slice < 2; ++slice)
    {
        for (int32_t y = 0; y < ChunkSize; ++y)
            std::copy_n(kept.numbers[slice] + y * ChunkSize, ChunkSize, &RegionByte(level, slice, x0, y0 + y));
    }
    CPtrArray<CPathRegion>& list = RegionList(level, cx, cy);
    int32_t number = 0;
    for (const SChunkBuild::SRegion& made : kept.regions)
    {
        auto* region = new CPathRegion;
        region->m_x = x0 + made.place[0];
        region->m_y = y0 + made.place[1];
        region->m_x0 = x0 + made.place[2];
        region->m_y0 = y0 + made.place[3];
        region->m_x1 = x0 + made.place[4];
        region->m_y1 = y0 + made.place[5];
        region->m_flags = made.flags;
        s_cheapest[level][cy * ChunkCount + cx][++number] = made.cheapest;
        list.Add(region);
    }
}

#ifndef NDEBUG
bool IsChunkBuildAsKept(int32_t cx, int32_t cy, int32_t level, const SChunkBuild& kept)
{
    SChunkBuild made;
    KeepChunkBuild(cx, cy, level, made);
    if (made.regions.size() != kept.regions.size())
        return false;
    for (size_t i = 0; i < made.regions.size(); ++i)
    {
        const SChunkBuild::SRegion& a = made.regions[i];
        const SChunkBuild::SRegion& b = kept.regions[i];
        if (!std::equal(std::begin(a.place), std::end(a.place), std::begin(b.place)) || a.flags != b.flags ||
            a.cheapest != b.cheapest)
            return false;
    }
    return std::equal(&made.numbers[0][0], &made.numbers[0][0] + 2 * ChunkSize * ChunkSize, &kept.numbers[0][0]);
}
#endif

} // namespace

int32_t BuildChunkRegions(int32_t cx, int32_t cy, int32_t level)
{
    ClearChunkRegions(cx, cy, level);
    KeepBuiltCells(cx, cy, level);
    static CChunkKey key;
    if (!s_copies || !ChunkKeyOf(cx, cy, level, key))
    {
        FillChunkRegions(cx, cy, level);
        return 1;
    }
    const auto found = s_chunkBuilds.find(key);
    if (found != s_chunkBuilds.end())
    {
#ifndef NDEBUG
        // The fill gives what is kept, and so does the copy.
        FillChunkRegions(cx, cy, level);
        assert(IsChunkBuildAsKept(cx, cy, level, found->second));
        ClearChunkRegions(cx, cy, level);
#endif
        CopyChunkBuild(cx, cy, level, found->second);
        assert(IsChunkBuildAsKept(cx, cy, level, found->second));
        return 1;
    }
    const int32_t refused = s_refused;
    FillChunkRegions(cx, cy, level);
    if (refused != s_refused)
        return 1;
    const size_t hash = SKeyWordsHash()(key);
    if (s_chunkKeysMet.count(hash) == 0)
    {
        // Full after many maps: what was met on them is dropped, the copies start again.
        if (s_chunkKeysMet.size() >= MaxChunkKeysMet)
            s_chunkKeysMet.clear();
        s_chunkKeysMet.insert(hash);
        return 1;
    }
    if (s_chunkBuilds.size() >= MaxChunkBuilds)
        s_chunkBuilds.clear();
    KeepChunkBuild(cx, cy, level, s_chunkBuilds[key]);
    return 1;
}

void ForgetBuiltCells()
{
    std::memset(s_builtCells, 0, sizeof(s_builtCells));
}

CInt4 ChangedChunkCells(const CInt4& rect, int32_t level)
{
    CInt4 changed(0, 0, 0, 0);
    const int32_t left = std::max(rect.left, 0);
    const int32_t top = std::max(rect.top, 0);
    const int32_t right = std::min(rect.right, CCellLayers::Size);
    const int32_t bottom = std::min(rect.bottom, CCellLayers::Size);
    if (left >= right || top >= bottom)
        return changed;
    const uint32_t* words = CellLayers().cellWord;
    const uint8_t* built = s_builtCells[level];
    for (int32_t cy = top / ChunkSize; cy <= (bottom - 1) / ChunkSize; ++cy)
    {
        for (int32_t cx = left / ChunkSize; cx <= (right - 1) / ChunkSize; ++cx)
        {
            bool differs = false;
            for (int32_t y = cy * ChunkSize; y < (cy + 1) * ChunkSize && !differs; ++y)
            {
                for (int32_t x = cx * ChunkSize; x < (cx + 1) * ChunkSize && !differs; ++x)
                    differs = BuiltCellByte(words[CellIndex(x, y)], level) != built[CellIndex(x, y)];
            }
            if (!differs)
                continue;
            const CInt4 chunk(cx * ChunkSize, cy * ChunkSize, (cx + 1) * ChunkSize, (cy + 1) * ChunkSize);
            changed = changed.left >= changed.right
                          ? chunk
                          : CInt4(std::min(changed.left, chunk.left), std::min(changed.top, chunk.top),
                                  std::max(changed.right, chunk.right), std::max(changed.bottom, chunk.bottom));
        }
    }
    return changed;
}

namespace
{

// The search of RegionLinkCost with cells taken in order of their cost so far plus priceBound times the steps left
// to the target. Answers the cost, 0 when the target cannot be reached, or 0 with cheaperCell set when a cell
// cheaper than priceBound lies on the way (the order would not hold; the scratch field keeps what was written).
uint32_t LinkSearch(int32_t rx, int32_t ry, int32_t sx, int32_t sy, int32_t level, int32_t slice, int32_t rNumber,
                    int32_t sNumber, uint32_t priceBound, bool& cheaperCell)
{
    CCellLayers& layers = CellLayers();
    uint16_t* scratch = layers.routeScratch;
    const uint8_t* numbers = layers.region[level][slice];
    const CLevelCells cells(level);
    static std::vector<uint16_t> buckets[LinkCostBuckets];
    for (std::vector<uint16_t>& bucket : buckets)
        bucket.clear();
    const auto bound = [rx, ry, priceBound](int32_t x, int32_t y)
    {
        return priceBound * static_cast<uint32_t>(std::max(std::abs(x - rx), std::abs(y - ry)));
    };
    const int32_t rcx = rx / ChunkSize;
    const int32_t rcy = ry / ChunkSize;
    const int32_t scx = sx / ChunkSize;
    const int32_t scy = sy / ChunkSize;
    const int32_t start = CellIndex(sx, sy);
    const uint32_t first = bound(sx, sy);
    scratch[start] = 0;
    buckets[first % LinkCostBuckets].push_back(static_cast<uint16_t>(start));
    int32_t waiting = 1;
    for (uint32_t current = first; waiting > 0; ++current)
    {
        std::vector<uint16_t>& bucket = buckets[current % LinkCostBuckets];
        // A step that keeps the key puts a cell into the bucket being taken: it is taken in this round too, before
        // the cells that wait there already (the order among equal keys changes no cost, and on even ground the
        // newest cell is the one nearest the target).
        while (!bucket.empty())
        {
            --waiting;
            const int32_t i = bucket.back();
            bucket.pop_back();
            const int32_t x = i % CCellLayers::Size;
            const int32_t y = i / CCellLayers::Size;
            const uint16_t cost = scratch[i];
            // Left behind when the cell was reached again more cheaply.
            if (cost + bound(x, y) != current)
                continue;
            for (int32_t d = 0; d < 8; ++d)
            {
                const int32_t nx = x + StepX[d];
                const int32_t ny = y + StepY[d];
                if (nx < 0 || ny < 0 || nx >= CCellLayers::Size || ny >= CCellLayers::Size)
                    continue;
                const int32_t n = CellIndex(nx, ny);
                const uint8_t number = numbers[n];
                const bool inR = number == rNumber && InChunk(nx, ny, rcx, rcy);
                const bool inS = number == sNumber && InChunk(nx, ny, scx, scy);
                if ((!inR && !inS) || !cells.IsStepOpen(i, d))
                    continue;
                const uint16_t price = TypeLinkCost[cells.CellType(n)];
                if (price < priceBound)
                {
                    cheaperCell = true;
                    return 0;
                }
                const uint16_t next = AddCost(cost, price);
                if (next >= scratch[n])
                    continue;
                scratch[n] = next;
                if (nx == rx && ny == ry)
                    return next;
                buckets[(next + bound(nx, ny)) % LinkCostBuckets].push_back(static_cast<uint16_t>(n));
                ++waiting;
            }
        }
    }
    return 0;
}

// Opens the cells of a region again for a search.
void ReopenRegionCells(int32_t level, int32_t slice, int32_t cx, int32_t cy, int32_t number)
{
    CCellLayers& layers = CellLayers();
    const uint8_t* numbers = layers.region[level][slice];
    for (int32_t y = cy * ChunkSize; y < (cy + 1) * ChunkSize; ++y)
    {
        for (int32_t x = cx * ChunkSize; x < (cx + 1) * ChunkSize; ++x)
        {
            if (numbers[CellIndex(x, y)] == number)
                layers.routeScratch[CellIndex(x, y)] = ScratchOpen;
        }
    }
}

} // namespace

uint32_t RegionLinkCost(int32_t rx, int32_t ry, int32_t sx, int32_t sy, int32_t level, int32_t slice, int32_t rNumber,
                        int32_t sNumber)
{
    // Entering a cell costs its type's price whichever cell it is entered from. Cells are taken in order of their
    // cost so far plus a bound of the rest: the cheapest price of a cell of both regions times the steps left to
    // the target, as every step enters a cell. One step changes the bound by at most one cheapest price, never more
    // than the price paid, so the cost of a cell is final when it is taken (a cell reached again more cheaply before
    // that waits again with the lower cost). Every neighbour of the target has the same bound, so they are taken in
    // order of their cost: the first taken that reaches the target gives the cheapest way in. A step adds between
    // 0 and twice the dearest price to the order key, so a ring of buckets, one per key, keeps the waiting cells.
    // A region whose cells changed after it was built may hold a cell cheaper than its bound: then the cells are
    // taken in order of their cost alone (a bound of 0), where the same holds.
    static_assert(2 * MaxPrice < LinkCostBuckets);
    const int32_t rChunk = ry / ChunkSize * ChunkCount + rx / ChunkSize;
    const int32_t sChunk = sy / ChunkSize * ChunkCount + sx / ChunkSize;
    const uint32_t priceBound = std::min(s_cheapest[level][rChunk][rNumber], s_cheapest[level][sChunk][sNumber]);
    bool cheaperCell = false;
    const uint32_t cost = LinkSearch(rx, ry, sx, sy, level, slice, rNumber, sNumber, priceBound, cheaperCell);
    if (!cheaperCell)
        return cost;
    ReopenRegionCells(level, slice, rx / ChunkSize, ry / ChunkSize, rNumber);
    ReopenRegionCells(level, slice, sx / ChunkSize, sy / ChunkSize, sNumber);
    return LinkSearch(rx, ry, sx, sy, level, slice, rNumber, sNumber, 0, cheaperCell);
}

namespace
{

// A link search reads, besides the scratch field, only: which cells are in region r (number rNumber in chunk a) or
// s (sNumber in chunk b), the prices and the links of the level of those cells, the cheapest price of both regions
// and the two centre cells. A cell of neither region is passed over whatever it holds, and the scratch field over
// the window PrepareSearchWindow has just set (the box of both regions' boxes) is ScratchOpen. Two pairs placed
// alike whose regions read alike, relative to their chunks, so take the same steps, write the same values at the
// same places of the window and give the same answer. A region's reads are gathered in its signature: per cell of
// the chunk 0 outside the region, else a mark, the cell's type and the four link bits of the level (a type decides
// the price); then its box and centre relative to the chunk. The first search of a pair of signatures, placement
// and cheapest price whose signatures were both met before runs and its window is kept; later ones copy it and its
// answer.
constexpr size_t SignatureSize = ChunkSize * ChunkSize + 6;
using CSignature = std::array<uint16_t, SignatureSize>;

struct SChunkSignature
{
    // The link pass this was worked out in (0: none).
    uint32_t pass = 0;
    // The signature's number (1 and up), 0 when there was no room to keep it.
    uint32_t id = 0;
};

struct SLinkWindow
{
    uint32_t cost = 0;
    std::vector<uint16_t> cells;
};

uint32_t s_linkPass = 0;
bool s_linkPassOpen = false;
int64_t s_linkSearchesCopied = 0;
// By level, chunk, slice and region number.
SChunkSignature s_chunkSignatures[CCellLayers::Levels][ChunkCount * ChunkCount][2][MaxRegionsPerChunk + 1];
std::unordered_map<CSignature, uint32_t, SKeyWordsHash> s_signatureIds;
// How often each signature was met, by number - 1.
std::vector<uint32_t> s_signatureCounts;
// By both signatures, placement and cheapest-price bound.
std::unordered_map<uint64_t, SLinkWindow> s_linkWindows;
constexpr size_t MaxSignatures = 1u << 13;
constexpr size_t MaxLinkWindows = 4096;

uint32_t SignatureOf(const CPathRegion* region, int32_t cx, int32_t cy, int32_t level, int32_t number)
{
    SChunkSignature& kept = s_chunkSignatures[level][cy * ChunkCount + cx][region->GetSlice()][number];
    if (kept.pass == s_linkPass)
        return kept.id;
    kept.pass = s_linkPass;
    kept.id = 0;
    const uint8_t* numbers = CellLayers().region[level][region->GetSlice()];
    const uint32_t* words = CellLayers().cellWord;
    const int32_t x0 = cx * ChunkSize;
    const int32_t y0 = cy * ChunkSize;
    CSignature signature;
    // The cells of the region outside its box, one bit a column.
    uint32_t outside = 0;
    const uint32_t boxColumns = ((1u << (region->m_x1 - x0)) - 1) & ~((1u << (region->m_x0 - x0)) - 1);
    for (int32_t y = 0; y < ChunkSize; ++y)
    {
        const int32_t row = CellIndex(x0, y0 + y);
        uint16_t* out = signature.data() + y * ChunkSize;
        uint32_t members = 0;
#if defined(__SSE2__)
        if (level == 0)
        {
            // Sixteen cells at once: the words' low bytes (type and links) with level 0's mark, where the number
            // matches.
            const __m128i match = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(numbers + row)),
                                                 _mm_set1_epi8(static_cast<char>(number)));
            const __m128i low = _mm_set1_epi32(0xFF);
            const __m128i mark = _mm_set1_epi16(0x100);
            const auto* cellWords = reinterpret_cast<const __m128i*>(words + row);
            const __m128i w0 = _mm_and_si128(_mm_loadu_si128(cellWords), low);
            const __m128i w1 = _mm_and_si128(_mm_loadu_si128(cellWords + 1), low);
            const __m128i w2 = _mm_and_si128(_mm_loadu_si128(cellWords + 2), low);
            const __m128i w3 = _mm_and_si128(_mm_loadu_si128(cellWords + 3), low);
            const __m128i first = _mm_or_si128(_mm_packs_epi32(w0, w1), mark);
            const __m128i second = _mm_or_si128(_mm_packs_epi32(w2, w3), mark);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_and_si128(first, _mm_unpacklo_epi8(match, match)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8),
                             _mm_and_si128(second, _mm_unpackhi_epi8(match, match)));
            members = static_cast<uint32_t>(_mm_movemask_epi8(match));
        }
        else
#endif
        {
            for (int32_t x = 0; x < ChunkSize; ++x)
            {
                const uint32_t word = words[row + x];
                // Level 1: the tunnel floor bit (the level's type) and the level's link bits.
                const uint32_t read = level == 0 ? word & 0xFF : (word & TunnelFloor) >> 15 | ((word >> 8) & 0xF);
                const bool member = numbers[row + x] == number;
                // The mark carries the level: the two levels' bits share places, so a cell must never read alike
                // on both.
                out[x] = member ? static_cast<uint16_t>((0x100u << level) | read) : 0;
                members |= static_cast<uint32_t>(member) << x;
            }
        }
        // The window holds the region's cells when its box does (as every build makes it).
        outside |= y0 + y < region->m_y0 || y0 + y >= region->m_y1 ? members : members & ~boxColumns;
    }
    if (outside != 0)
        return 0;
    const int32_t place[6] = {region->m_x0 - x0, region->m_y0 - y0, region->m_x1 - x0,
                              region->m_y1 - y0, region->m_x - x0,  region->m_y - y0};
    for (size_t k = 0; k < 6; ++k)
        signature[ChunkSize * ChunkSize + k] = static_cast<uint16_t>(place[k]);
    auto found = s_signatureIds.find(signature);
    if (found == s_signatureIds.end())
    {
        if (s_signatureIds.size() >= MaxSignatures)
            return 0;
        found = s_signatureIds.emplace(signature, static_cast<uint32_t>(s_signatureIds.size() + 1)).first;
        s_signatureCounts.push_back(0);
    }
    kept.id = found->second;
    ++s_signatureCounts[kept.id - 1];
    return kept.id;
}

// The kept window of the link search between r (region number rNumber of chunk a) and s (sNumber of chunk b), made
// (without cells) when missing and both signatures were met before; null when there is none to use or make.
SLinkWindow* LinkWindowFor(const CPathRegion* r, const CPathRegion* s, int32_t ax, int32_t ay, int32_t bx, int32_t by,
                           int32_t level, int32_t rNumber, int32_t sNumber)
{
    if (!s_linkPassOpen || !s_copies)
        return nullptr;
    const uint32_t rId = SignatureOf(r, ax, ay, level, rNumber);
    const uint32_t sId = SignatureOf(s, bx, by, level, sNumber);
    if (rId == 0 || sId == 0)
        return nullptr;
    const uint32_t priceBound =
        std::min(s_cheapest[level][ay * ChunkCount + ax][rNumber], s_cheapest[level][by * ChunkCount + bx][sNumber]);
    static_assert(MaxSignatures < 1u << 20);
    const uint64_t key = static_cast<uint64_t>(rId) << 28 | static_cast<uint64_t>(sId) << 8 |
                         static_cast<uint64_t>(bx - ax + 1) << 6 | static_cast<uint64_t>(by - ay + 1) << 4 | priceBound;
    const auto found = s_linkWindows.find(key);
    if (found != s_linkWindows.end())
        return &found->second;
    if (s_linkWindows.size() >= MaxLinkWindows || s_signatureCounts[rId - 1] < 2 || s_signatureCounts[sId - 1] < 2)
        return nullptr;
    return &s_linkWindows[key];
}

// The window PrepareSearchWindow sets for two regions: the box of both boxes.
struct SLinkWindowBox
{
    int32_t x0;
    int32_t y0;
    int32_t width;
    int32_t height;
};

SLinkWindowBox LinkWindowBox(const CPathRegion* r, const CPathRegion* s)
{
    const int32_t x0 = std::min(r->m_x0, s->m_x0);
    const int32_t y0 = std::min(r->m_y0, s->m_y0);
    return {x0, y0, std::max(r->m_x1, s->m_x1) - x0, std::max(r->m_y1, s->m_y1) - y0};
}

void KeepLinkWindow(SLinkWindow& kept, uint32_t cost, const CPathRegion* r, const CPathRegion* s)
{
    const auto [x0, y0, width, height] = LinkWindowBox(r, s);
    const uint16_t* scratch = CellLayers().routeScratch;
    kept.cells.resize(static_cast<size_t>(width * height));
    for (int32_t y = 0; y < height; ++y)
        std::copy_n(scratch + CellIndex(x0, y0 + y), width, kept.cells.begin() + y * width);
    kept.cost = cost;
}

#ifndef NDEBUG
bool IsLinkWindowAsKept(const SLinkWindow& kept, uint32_t cost, const CPathRegion* r, const CPathRegion* s)
{
    const auto [x0, y0, width, height] = LinkWindowBox(r, s);
    const uint16_t* scratch = CellLayers().routeScratch;
    for (int32_t y = 0; y < height; ++y)
    {
        const uint16_t* row = scratch + CellIndex(x0, y0 + y);
        if (!std::equal(row, row + width, kept.cells.begin() + y * width))
            return false;
    }
    return cost == kept.cost;
}
#endif

uint32_t ReplayLinkWindow(const SLinkWindow& kept, const CPathRegion* r, const CPathRegion* s)
{
    const auto [x0, y0, width, height] = LinkWindowBox(r, s);
    uint16_t* scratch = CellLayers().routeScratch;
    for (int32_t y = 0; y < height; ++y)
        std::copy_n(kept.cells.begin() + y * width, width, scratch + CellIndex(x0, y0 + y));
    return kept.cost;
}

} // namespace

CLinkPass::CLinkPass()
{
    // A new number per pass, so no signature worked out in an earlier one is taken for now.
    if (++s_linkPass == 0)
    {
        for (auto& level : s_chunkSignatures)
        {
            for (auto& chunk : level)
            {
                for (auto& slice : chunk)
                {
                    for (SChunkSignature& kept : slice)
                        kept.pass = 0;
                }
            }
        }
        s_linkPass = 1;
    }
    // Half full after many maps: what was kept for them is dropped, the copies start again (no signature number
    // of an earlier pass is used in this one).
    if (s_signatureIds.size() >= MaxSignatures / 2 || s_linkWindows.size() >= MaxLinkWindows / 2)
    {
        s_signatureIds.clear();
        s_signatureCounts.clear();
        s_linkWindows.clear();
    }
    s_linkPassOpen = true;
}

CLinkPass::~CLinkPass()
{
    s_linkPassOpen = false;
}

void SetRegionCopies(bool on)
{
    s_copies = on;
}

int64_t GetLinkSearchesCopied()
{
    return s_linkSearchesCopied;
}

void LinkChunkRegions(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t level)
{
    const CPtrArray<CPathRegion>& a = RegionList(level, ax, ay);
    const CPtrArray<CPathRegion>& b = RegionList(level, bx, by);
    for (int32_t i = 0; i < a.GetSize(); ++i)
    {
        CPathRegion* r = a[i];
        for (int32_t j = 0; j < b.GetSize(); ++j)
        {
            CPathRegion* s = b[j];
            // Regions of other classes, or whose boxes do not touch, cannot connect: no search is needed.
            if (r->GetClass() != s->GetClass() || r->m_x0 > s->m_x1 || s->m_x0 > r->m_x1 || r->m_y0 > s->m_y1 ||
                s->m_y0 > r->m_y1)
                continue;
            PrepareSearchWindow(r, s, nullptr);
            SLinkWindow* kept = LinkWindowFor(r, s, ax, ay, bx, by, level, i + 1, j + 1);
            uint32_t cost = 0;
            if (kept != nullptr && !kept->cells.empty())
            {
#ifndef NDEBUG
                const uint32_t searched =
                    RegionLinkCost(r->m_x, r->m_y, s->m_x, s->m_y, level, r->GetSlice(), i + 1, j + 1);
                assert(IsLinkWindowAsKept(*kept, searched, r, s));
#endif
                cost = ReplayLinkWindow(*kept, r, s);
                ++s_linkSearchesCopied;
            }
            else
            {
                cost = RegionLinkCost(r->m_x, r->m_y, s->m_x, s->m_y, level, r->GetSlice(), i + 1, j + 1);
                if (kept != nullptr)
                    KeepLinkWindow(*kept, cost, r, s);
            }
            if (cost == 0)
                continue;
            const auto word = static_cast<uint16_t>(std::min<uint32_t>(cost, CPathRegion::LinkCostMask));
            r->AddLink(s, word);
            s->AddLink(r, word);
        }
    }
}

void SortRegionLinks(int32_t level)
{
    // The linking pass takes the chunks row by row and links each with its east, south-west, south and south-east
    // neighbours: for a neighbour at (dx + 1, dy + 1) the chunk that links and the place of the pair in its turn.
    struct SPair
    {
        int8_t linkerIsOther;
        int8_t turn;
    };
    static constexpr SPair Pairs[3][3] = {
        {{1, 3}, {1, 2}, {1, 1}},
        {{1, 0}, {-1, -1}, {0, 0}},
        {{0, 1}, {0, 2}, {0, 3}},
    };
    constexpr uint64_t PassageKey = ~uint64_t{0};
    const auto placeInList = [level](const CPathRegion* region)
    {
        const CPtrArray<CPathRegion>& list = RegionList(level, region->m_x / ChunkSize, region->m_y / ChunkSize);
        for (int32_t i = 0; i < list.GetSize(); ++i)
        {
            if (list[i] == region)
                return i;
        }
        return MaxRegionsPerChunk;
    };
    for (int32_t cy = 0; cy < ChunkCount; ++cy)
    {
        for (int32_t cx = 0; cx < ChunkCount; ++cx)
        {
            for (CPathRegion* region : RegionList(level, cx, cy))
            {
                region->SortLinks(
                    [&](int32_t i) -> uint64_t
                    {
                        const CPathRegion* other = region->GetLink(i);
                        const int32_t ox = other->m_x / ChunkSize;
                        const int32_t oy = other->m_y / ChunkSize;
                        const int32_t dx = ox - cx;
                        const int32_t dy = oy - cy;
                        if ((region->GetLinkWord(i) & CPathRegion::LinkPassage) != 0 || other->GetLevel() != level ||
                            dx < -1 || dx > 1 || dy < -1 || dy > 1 || (dx == 0 && dy == 0))
                            return PassageKey;
                        const SPair pair = Pairs[dy + 1][dx + 1];
                        const int32_t linkerX = pair.linkerIsOther != 0 ? ox : cx;
                        const int32_t linkerY = pair.linkerIsOther != 0 ? oy : cy;
                        return static_cast<uint64_t>(linkerY) << 32 | static_cast<uint64_t>(linkerX) << 24 |
                               static_cast<uint64_t>(pair.turn) << 16 | static_cast<uint64_t>(placeInList(other));
                    });
            }
        }
    }
}

void LinkPassageRegions(int32_t cx, int32_t cy, int32_t level)
{
    const uint16_t forward = PassageLinkCost | CPathRegion::LinkPassage;
    const uint16_t backward = forward | CPathRegion::LinkBlocked;
    for (int32_t y = cy * ChunkSize; y < (cy + 1) * ChunkSize; ++y)
    {
        for (int32_t x = cx * ChunkSize; x < (cx + 1) * ChunkSize; ++x)
        {
            if ((CellLayers().cellWord[CellIndex(x, y)] & PassageObject) == 0)
                continue;
            // Index 0: where the passage leads; 1 and up: the passages that lead here, until there are no more.
            for (int32_t index = 0;; ++index)
            {
                int32_t ex = x;
                int32_t ey = y;
                int32_t el = level;
                if (GetPassageExit(index, ex, ey, el) == NoPassageExit)
                {
                    if (index == 0)
                        continue;
                    break;
                }
                for (int32_t slice = 0; slice < 2; ++slice)
                {
                    CPathRegion* a = RegionAt(x, y, level, slice);
                    CPathRegion* b = RegionAt(ex, ey, ClampLevel(el), slice);
                    if (a == nullptr || b == nullptr || a == b)
                        continue;
                    a->AddLink(b, index == 0 ? forward : backward);
                    b->AddLink(a, index == 0 ? backward : forward);
                }
            }
        }
    }
}

uint16_t GetRegionStamp()
{
    return s_stamp;
}

void SetRegionStamp(uint16_t stamp)
{
    s_stamp = stamp;
}

uint32_t SearchRegionGraph(CPathRegion* start, CPathRegion* goal)
{
    if (s_stamp == 0xFFFF)
    {
        ClearAllStamps();
        s_stamp = 1;
    }
    else
    {
        ++s_stamp;
    }
    // The open regions from the dearest to the cheapest, so the next one comes off the back; of equal ones the
    // latest entered comes first.
    static std::vector<CPathRegion*> open;
    open.clear();
    start->m_cost = 0;
    start->m_stamp = s_stamp;
    open.push_back(start);
    bool found = false;
    uint16_t goalCost = 0xFFFF;
    const auto position = [](uint16_t cost)
    {
        return std::lower_bound(open.begin(), open.end(), cost,
                                [](const CPathRegion* r, uint16_t c) { return r->m_cost >= c; });
    };
    while (!open.empty())
    {
        CPathRegion* p = open.back();
        const uint16_t c = p->m_cost;
        if (found && goalCost < c)
            break;
        open.pop_back();
        for (int32_t i = 0; i < p->GetLinkCount(); ++i)
        {
            const uint16_t word = p->GetLinkWord(i);
            if ((word & CPathRegion::LinkBlocked) != 0)
                continue;
            CPathRegion* n = p->GetLink(i);
            const uint16_t e = AddCost(c, word & CPathRegion::LinkCostMask);
            if (n->m_stamp == s_stamp)
            {
                if (e >= n->m_cost)
                    continue;
                const auto at = std::find(open.begin(), open.end(), n);
                if (at != open.end())
                    open.erase(at);
            }
            n->m_stamp = s_stamp;
            n->m_cost = e;
            open.insert(position(e), n);
            if (n == goal)
            {
                found = true;
                goalCost = e;
            }
        }
    }
    return found ? goalCost : 0;
}

void BuildRegionPath(CPathRegion* start, CPathRegion* reached, CRegionPath& path, uint32_t& bits)
{
    const size_t end = path.size();
    path.emplace_back(reached);
    bits = 0;
    CPathRegion* current = reached;
    while (current != start)
    {
        CPathRegion* previous = nullptr;
        for (int32_t i = 0; i < current->GetLinkCount(); ++i)
        {
            CPathRegion* q = current->GetLink(i);
            const uint16_t word = current->GetLinkWord(i);
            if (q->m_stamp == s_stamp && AddCost(q->m_cost, word & CPathRegion::LinkCostMask) == current->m_cost)
            {
                previous = q;
                bits = bits * 2 + ((word & CPathRegion::LinkPassage) != 0 ? 1 : 0);
                break;
            }
        }
        if (previous == nullptr)
            break;
        path.insert(path.begin() + static_cast<std::ptrdiff_t>(end), CRefCountedPtr<CPathRegion>(previous));
        current = previous;
    }
}

CPathRegion* FindNearbyRegion(int32_t movementClass, int32_t x, int32_t y, int32_t level, int32_t radius)
{
    const int32_t slice = movementClass & 1;
    level = ClampLevel(level);
    if (CPathRegion* here = RegionAt(x, y, level, slice))
        return here;
    for (int32_t r = 1; r <= radius; ++r)
    {
        const int32_t left = ClampCell(x - r);
        const int32_t right = ClampCell(x + r);
        const int32_t top = ClampCell(y - r);
        const int32_t bottom = ClampCell(y + r);
        for (int32_t cx = left; cx <= right; ++cx)
        {
            if (CPathRegion* found = RegionAt(cx, top, level, slice))
                return found;
        }
        for (int32_t cx = left; cx <= right; ++cx)
        {
            if (CPathRegion* found = RegionAt(cx, bottom, level, slice))
                return found;
        }
        for (int32_t cy = ClampCell(y - r + 1); cy <= ClampCell(y + r - 1); ++cy)
        {
            if (CPathRegion* found = RegionAt(left, cy, level, slice))
                return found;
        }
        for (int32_t cy = ClampCell(y - r + 1); cy <= ClampCell(y + r - 1); ++cy)
        {
            if (CPathRegion* found = RegionAt(right, cy, level, slice))
                return found;
        }
    }
    return nullptr;
}

int32_t GetRegionPath(int32_t x1, int32_t y1, int32_t level1, int32_t x2, int32_t y2, int32_t level2,
                      int32_t movementClass, int32_t exact, CRegionPath& path)
{
    if (x1 == x2 && y1 == y2 && level1 == level2)
    {
        path.clear();
        return 0;
    }
    CPathRegion* a = nullptr;
    CPathRegion* b = nullptr;
    if (!QueryRegions(movementClass, exact, x1, y1, level1, x2, y2, level2, a, b))
        return -1;
    if (a == b)
    {
        path.emplace_back(a);
        return static_cast<int32_t>(path.size());
    }
    if (SearchRegionGraph(a, b) == 0)
        return -1;
    uint32_t bits = 0;
    BuildRegionPath(a, b, path, bits);
    return static_cast<int32_t>(path.size());
}

int32_t IsReachable(int32_t movementClass, int32_t exact, int32_t x1, int32_t y1, int32_t level1, int32_t x2,
                    int32_t y2, int32_t level2)
{
    CPathRegion* a = nullptr;
    CPathRegion* b = nullptr;
    if (!QueryRegions(movementClass, exact, x1, y1, level1, x2, y2, level2, a, b))
        return 0;
    if (a == b)
        return 1;
    return SearchRegionGraph(a, b) != 0 ? 1 : 0;
}

uint32_t EstimateRouteLength(int32_t movementClass, int32_t exact, int32_t x1, int32_t y1, int32_t level1, int32_t x2,
                             int32_t y2, int32_t level2)
{
    static CRegionPath path;
    path.clear();
    const int32_t count = GetRegionPath(x1, y1, level1, x2, y2, level2, movementClass, exact, path);
    uint32_t length = 0;
    if (count < 0)
        length = NoPath;
    else if (count <= 2)
        length = static_cast<uint32_t>(DistanceEstimate(x2 - x1, y2 - y1));
    else
    {
        for (int32_t i = 0; i + 2 < count; ++i)
            length += static_cast<uint32_t>(
                DistanceEstimate(path[i + 1]->m_x - path[i]->m_x, path[i + 1]->m_y - path[i]->m_y));
        const CPathRegion* last = path[static_cast<size_t>(count - 2)].Get();
        length += static_cast<uint32_t>(DistanceEstimate(x2 - last->m_x, y2 - last->m_y));
    }
    path.clear();
    return length;
}

int32_t GetRegionsRefused()
{
    return s_refused;
}

} // namespace route
