#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

// What made one vertex of a level of detail while it is built: position, texture-coordinate and normal indices of
// the source lists, and the vertex's index.
struct CMeshVertexKey
{
    int32_t position = 0;
    int32_t uv = 0; // -1: the vertex was asked for without texture coordinates
    int32_t normal = 0;
    int32_t vertex = 0;
};

// The vertex keys of one level of detail, running parallel to its vertices, with the look-ups that adding a vertex
// needs: the first key of a triple (a texture index of -1 in the request matches any), the first vertex of a normal
// index and of a position index, and the last vertex that heads a position.
class CMeshVertexKeys
{
public:
    int32_t GetSize() const { return static_cast<int32_t>(m_keys.size()); }
    const CMeshVertexKey& operator[](int32_t i) const { return m_keys[static_cast<size_t>(i)]; }
    const std::vector<CMeshVertexKey>& Keys() const { return m_keys; }

    // The first key of the triple, or -1.
    int32_t Find(int32_t position, int32_t uv, int32_t normal) const;
    // The first key with that normal or position index, or -1.
    int32_t FirstOfNormal(int32_t normal) const;
    int32_t FirstOfPosition(int32_t position) const;
    // Appends a key for the next vertex; newHead tells that the vertex heads its position.
    void Add(int32_t position, int32_t uv, int32_t normal, bool newHead);
    // The last vertex that heads its position, or -1.
    int32_t LastHead() const { return m_lastHead; }

    // Every vertex made from a position index, in key order.
    std::unordered_map<int32_t, std::vector<int32_t>> VerticesByPosition() const;

    void Clear();

private:
    static uint64_t PairKey(int32_t position, int32_t normal)
    {
        return static_cast<uint64_t>(static_cast<uint32_t>(position)) << 32 | static_cast<uint32_t>(normal);
    }

    std::vector<CMeshVertexKey> m_keys;
    std::vector<int32_t> m_next;                          // next key of the same position and normal
    std::unordered_map<uint64_t, int32_t> m_pairs;        // position and normal: first key
    std::unordered_map<uint64_t, int32_t> m_pairTails;    // position and normal: last key
    std::unordered_map<int32_t, int32_t> m_firstOfNormal; // normal index: first key
    std::unordered_map<int32_t, int32_t> m_firstOfPosition;
    int32_t m_lastHead = -1;
};
