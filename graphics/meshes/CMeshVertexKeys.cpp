/*
 * Tells, while a level of detail is built, which vertex already has a given combination of source
 * indices. Add keeps the keys in vertex order and threads those of equal position and normal into
 * a chain through m_next, which Find walks. In linear-search mode the look-ups scan the keys
 * instead; both ways answer with the lowest matching index, so they agree.
 */
#include "graphics/meshes/CMeshVertexKeys.h"

#include "graphics/meshes/CMeshPointList.h"

int32_t CMeshVertexKeys::Find(int32_t position, int32_t uv, int32_t normal) const
{
    if (IsMeshLinearSearch())
    {
        for (size_t i = 0; i < m_keys.size(); ++i)
        {
            const CMeshVertexKey& key = m_keys[i];
            if (key.position == position && key.normal == normal && (uv == -1 || key.uv == uv))
                return static_cast<int32_t>(i);
        }
        return -1;
    }
    // The uv stays out of the hash key because a request with -1 must match whatever uv was
    // stored.
    const auto found = m_pairs.find(PairKey(position, normal));
    if (found == m_pairs.end())
        return -1;
    // With keys 0 (7, 1, 4) and 1 (7, 2, 4), a request for (7, 2, 4) starts at 0, follows m_next
    // to 1 and answers 1; with uv -1 it answers 0.
    for (int32_t i = found->second; i >= 0; i = m_next[static_cast<size_t>(i)])
    {
        if (uv == -1 || m_keys[static_cast<size_t>(i)].uv == uv)
            return i;
    }
    return -1;
}

int32_t CMeshVertexKeys::FirstOfNormal(int32_t normal) const
{
    if (IsMeshLinearSearch())
    {
        for (size_t i = 0; i < m_keys.size(); ++i)
        {
            if (m_keys[i].normal == normal)
                return static_cast<int32_t>(i);
        }
        return -1;
    }
    const auto found = m_firstOfNormal.find(normal);
    return found != m_firstOfNormal.end() ? found->second : -1;
}

int32_t CMeshVertexKeys::FirstOfPosition(int32_t position) const
{
    if (IsMeshLinearSearch())
    {
        for (size_t i = 0; i < m_keys.size(); ++i)
        {
            if (m_keys[i].position == position)
                return static_cast<int32_t>(i);
        }
        return -1;
    }
    const auto found = m_firstOfPosition.find(position);
    return found != m_firstOfPosition.end() ? found->second : -1;
}

// Nothing is looked up here: a repeated triple becomes another key at the end of its chain, and
// Find goes on answering with the earlier one.
void CMeshVertexKeys::Add(int32_t position, int32_t uv, int32_t normal, bool newHead)
{
    const auto index = static_cast<int32_t>(m_keys.size());
    m_keys.push_back({position, uv, normal, index});
    m_next.push_back(-1);
    const uint64_t pair = PairKey(position, normal);
    if (const auto tail = m_pairTails.find(pair); tail != m_pairTails.end())
    {
        m_next[static_cast<size_t>(tail->second)] = index;
        tail->second = index;
    }
    else
    {
        m_pairs.emplace(pair, index);
        m_pairTails.emplace(pair, index);
    }
    // emplace leaves an existing entry alone, which is what keeps the first index in both maps.
    m_firstOfNormal.emplace(normal, index);
    m_firstOfPosition.emplace(position, index);
    if (newHead)
        m_lastHead = index;
}

std::unordered_map<int32_t, std::vector<int32_t>> CMeshVertexKeys::VerticesByPosition() const
{
    std::unordered_map<int32_t, std::vector<int32_t>> result;
    for (const CMeshVertexKey& key : m_keys)
        result[key.position].push_back(key.vertex);
    return result;
}

void CMeshVertexKeys::Clear()
{
    // The maps and links hold indices into m_keys, so they have to be emptied together with it.
    m_keys.clear();
    m_next.clear();
    m_pairs.clear();
    m_pairTails.clear();
    m_firstOfNormal.clear();
    m_firstOfPosition.clear();
    m_lastHead = -1;
}
