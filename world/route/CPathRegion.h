#pragma once

#include "core/CRefCounted.h"
#include "core/CRefCountedPtr.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// One movement region: the cells of one chunk of 16 x 16 cells, one level and one movement class that are connected
// through open passage bits, with its links to the touching regions of the neighbouring chunks. Regions are
// reference counted (the chunk's region list, every link and the route of a unit each hold one) and come from a pool
// of their own. A link is stored on both sides, each with a word: bits 0-13 the travel cost, bit 14 a passage link,
// bit 15 blocked (searches ignore it).
class CPathRegion : public CRefCounted
{
public:
    static constexpr uint8_t FlagLevel = 0x01;
    static constexpr uint8_t ClassShift = 1;
    static constexpr uint8_t ClassMask = 0x06;
    static constexpr uint8_t FlagLive = 0x80;
    static constexpr uint16_t LinkCostMask = 0x3FFF;
    static constexpr uint16_t LinkPassage = 0x4000;
    static constexpr uint16_t LinkBlocked = 0x8000;

    CPathRegion() = default;
    // Takes back the links every neighbour still holds to this region and releases its own.
    ~CPathRegion() override;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    int32_t GetLevel() const { return m_flags & FlagLevel; }
    int32_t GetClass() const { return (m_flags & ClassMask) >> ClassShift; }
    // Slice of the region layers: classes 0 and 2 share slice 0.
    int32_t GetSlice() const { return GetClass() & 1; }
    bool IsLive() const { return (m_flags & FlagLive) != 0; }

    int32_t GetLinkCount() const { return static_cast<int32_t>(m_links.size()); }
    CPathRegion* GetLink(int32_t i) const { return m_links[static_cast<size_t>(i)]; }
    uint16_t GetLinkWord(int32_t i) const { return m_words[static_cast<size_t>(i)]; }
    // Appends a link (holding a reference to the other region).
    void AddLink(CPathRegion* other, uint16_t word);
    // Removes the link at i and its word.
    void RemoveLinkAt(int32_t i);
    // Removes the last link to the other region; false when there is none.
    bool RemoveLastLinkTo(const CPathRegion* other);
    // Cuts the region out of the graph: its live bit goes, every link is removed on both sides, last first.
    void Dismantle();
    // Sets (flag 1) or clears (flag 0) the blocked bit of a link; an index beyond the list changes nothing.
    void SetLinkBlocked(int32_t index, int32_t flag);
    // The index of the last link to the other region, 0 when there is none.
    int32_t FindLink(const CPathRegion* other) const;
    // Puts the links in the order of their keys (key(index) for the link at index); links of equal keys keep their
    // order.
    template <class Key>
    void SortLinks(const Key& key);

    // The cell nearest to the chunk's centre.
    int32_t m_x = 0;
    int32_t m_y = 0;
    uint8_t m_flags = 0;
    uint16_t m_cost = 0;
    uint16_t m_stamp = 0;
    // Bounding box; x1 and y1 one past the last cell.
    int32_t m_x0 = 0;
    int32_t m_y0 = 0;
    int32_t m_x1 = 0;
    int32_t m_y1 = 0;

private:
    std::vector<CPathRegion*> m_links;
    std::vector<uint16_t> m_words;
};

template <class Key>
void CPathRegion::SortLinks(const Key& key)
{
    const size_t count = m_links.size();
    if (count < 2)
        return;
    std::vector<std::pair<uint64_t, size_t>> order(count);
    bool sorted = true;
    for (size_t i = 0; i < count; ++i)
    {
        order[i] = {key(static_cast<int32_t>(i)), i};
        sorted = sorted && (i == 0 || order[i - 1].first <= order[i].first);
    }
    if (sorted)
        return;
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CPathRegion*> links(count);
    std::vector<uint16_t> words(count);
    for (size_t i = 0; i < count; ++i)
    {
        links[i] = m_links[order[i].second];
        words[i] = m_words[order[i].second];
    }
    m_links.swap(links);
    m_words.swap(words);
}

// A unit's region path: the regions it means to cross, first the one it stands in.
using CRegionPath = std::vector<CRefCountedPtr<CPathRegion>>;
