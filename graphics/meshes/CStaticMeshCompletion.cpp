// Completing a text-defined static mesh: the skinning preparation that ends the text load, and the steps the mesh
// factory runs after it (centring on the footprint cells or measuring the height, then the footprints).
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshObjectTransform.h"
#include "graphics/meshes/MeshTextLoad.h"
#include "graphics/meshes/MeshTextScan.h"
#include "graphics/meshes/StaticMeshOutline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace
{

constexpr float HalfCell = 0.5f;
// Half a cell in slot units, 256 to the cell: 0.5 * 256 = 128.
constexpr int16_t HalfCellSlot = 128;
constexpr int32_t FirstGroupSlot = 8;
constexpr int32_t GroupCount = 8;
constexpr uint32_t FirstGroupFlag = 0x1000;
using staticmeshoutline::IsChild;
using staticmeshoutline::OutlineLod;
using staticmeshoutline::PopsOf;

void MoveBack(Vec3& v)
{
    v.x -= HalfCell;
    v.y -= HalfCell;
}

void MoveBack(CMeshSlot& slot)
{
    if (!slot.IsUsed())
        return;
    slot.m_ptPos.x = static_cast<int16_t>(slot.m_ptPos.x - HalfCellSlot);
    slot.m_ptPos.y = static_cast<int16_t>(slot.m_ptPos.y - HalfCellSlot);
}

// x and y of a light record, the first two of its 32-bit words, hold floats.
void MoveBack(uint32_t* words)
{
    for (int32_t i = 0; i < 2; ++i)
    {
        float value = 0.0f;
        std::memcpy(&value, &words[i], sizeof value);
        value -= HalfCell;
        std::memcpy(&words[i], &value, sizeof value);
    }
}

uint16_t Extent(float value)
{
    // Extents are stored without sign in 1/256 units: -1.5 gives 384.
    return static_cast<uint16_t>(static_cast<uint32_t>(TruncMeshFloat(std::fabs(value) * 256.0f)));
}

} // namespace

// Shifts the mesh by half a cell in x and y, at the level where a position is defined. Depth 0
// objects move their vertices, depth 1 objects move their pivots and translation keys, and deeper
// ones follow their parents, so moving them too would add the shift again.
void CStaticMesh::CenterOnCell()
{
    const auto visit = [&](CMeshObject& object, int32_t depth)
    {
        if (depth == 0)
        {
            for (int32_t lod = 0; lod < MeshLodCount; ++lod)
            {
                if (object.m_nLodCount >= 2 && !IsLodInUse(lod))
                    continue;
                CMeshVertexArray& vertices = object.m_aVertices[lod];
                for (int32_t i = 0; i < vertices.m_nUsed; ++i)
                    MoveBack(vertices[i].position);
            }
            for (int32_t group = 0; group < GroupCount; ++group)
            {
                // Groups 0 to 7 own slots 8 to 15 and flags 0x1000 to 0x80000. Such a slot moves
                // only with a depth 0 object that carries its flag; for a deeper carrier it is
                // relative to an object that has already moved.
                if ((object.m_dwFlags & FirstGroupFlag << group) != 0)
                    MoveBack(m_aSlots[FirstGroupSlot + group]);
            }
        }
        else if (depth == 1)
        {
            MoveBack(object.m_vPivot);
            for (Vec3& translation : object.m_aTranslations)
                MoveBack(translation);
        }
    };
    staticmeshoutline::ForEachWithDepth(m_root, visit);
    for (Vec3& point : m_avPointsA)
        MoveBack(point);
    for (Vec3& point : m_avPointsB)
        MoveBack(point);
    for (auto& light : m_adwSpotLights)
        MoveBack(light);
    for (auto& light : m_adwOmniLights)
        MoveBack(light);
    for (int32_t slot = 0; slot < SlotCount; ++slot)
    {
        // The group slots were dealt with in the walk above; moving them here as well would add
        // the shift again.
        if (slot < FirstGroupSlot || slot >= FirstGroupSlot + GroupCount)
            MoveBack(m_aSlots[slot]);
    }
}

float CStaticMesh::ComputeHeight() const
{
    // The first base stays 0 and is never popped. Along a chain with pivot heights 1 and 0.5, the
    // third object gets the base 0 + 1 + 0.5 = 1.5, so its vertex at 0.2 counts as 1.7.
    std::vector<float> bases{0.0f};
    float height = 0.0f;
    const CMeshObject* previous = nullptr;
    for (const CMeshObject* object = &m_root; object != nullptr; previous = object, object = object->m_pNext)
    {
        for (int32_t pop = PopsOf(*object); pop > 0 && bases.size() > 1; --pop)
            bases.pop_back();
        if (IsChild(*object) && previous != nullptr)
            bases.push_back(bases.back() + previous->m_vPivot.z);
        const CMeshVertexArray& vertices = object->m_aVertices[OutlineLod(*object)];
        // height starts at 0, so a mesh that lies wholly below z 0 reports 0.
        for (int32_t i = 0; i < vertices.m_nUsed; ++i)
            height = std::max(height, bases.back() + vertices[i].position.z);
    }
    return height;
}

void CStaticMesh::ComputeFootprints()
{
    RotateFootprint();
    ComputeFootprintExtents();
}

void CStaticMesh::ComputeFootprintExtents()
{
    staticmeshoutline::OutlineBounds bounds;
    const auto visit = [&](const CMeshObject& object, int32_t depth)
    {
        if (depth != 0)
            return;
        const CMeshVertexArray& vertices = object.m_aVertices[OutlineLod(object)];
        for (int32_t i = 0; i < vertices.m_nUsed; ++i)
            bounds.Add(vertices[i].position.x, vertices[i].position.y);
    };
    staticmeshoutline::ForEachWithDepth(m_root, visit);
    // The order is min y, max y, max x, min x. The sign is dropped, so a reader has to know the
    // side from the position in the array.
    m_awExtents[0] = Extent(bounds.minY);
    m_awExtents[1] = Extent(bounds.maxY);
    m_awExtents[2] = Extent(bounds.maxX);
    m_awExtents[3] = Extent(bounds.minX);
}

// Turns the weights read from text, which name root positions, into weights on the final vertices,
// and stores for each bone the inverse of its rest placement. Needs the root's vertex keys, which
// it clears at the end.
void CStaticMesh::PrepareSkinning()
{
    if ((m_root.m_dwFlags & CMeshObject::FlagSkinned) == 0)
        return;
    CMeshVertexKeys(&keys)[MeshLodCount] = RootVertexKeys();
    std::unordered_map<int32_t, std::vector<int32_t>> verticesOf[MeshLodCount];
    for (int32_t lod = 0; lod < MeshLodCount; ++lod)
        verticesOf[lod] = keys[lod].VerticesByPosition();

    CMatrix4 model(MatrixIdentity());
    std::vector<CMatrix4> stack;
    bool invertible = true;
    for (CMeshObject* object = &m_root; object != nullptr && invertible; object = object->m_pNext)
    {
        for (int32_t pop = PopsOf(*object); pop > 0 && !stack.empty(); --pop)
        {
            model = stack.back();
            stack.pop_back();
        }
        if (IsChild(*object))
        {
            // The placement is saved before the object's own transform goes in, so a later pop
            // brings back the one it was built on.
            stack.push_back(model);
            ApplyMeshObjectRestTransform(*object, m_awCurrentFrames[object->m_nTrack & 3], model);
        }
        for (int32_t lod = 0; lod < MeshLodCount && invertible; ++lod)
        {
            if (object->m_nLodCount >= 2 && !IsLodInUse(lod))
                continue;
            // Each root position the bone moves becomes the vertices made from it.
            CIntArray& indices = object->m_aBoneIndices[lod];
            CPlainArray<float>& weights = object->m_aBoneWeights[lod];
            CIntArray expandedIndices;
            CPlainArray<float> expandedWeights;
            const int32_t entries = std::min(indices.GetSize(), weights.GetSize());
            // The first pass keeps entry j at place j with its first vertex; the second appends
            // the other copies with the same weight. If position 5 became vertices 10 and 11 and
            // position 7 became 12, the indices 5, 7 turn into 10, 12, 11. An index with no match
            // stays as it is.
            for (int32_t j = 0; j < entries; ++j)
            {
                const auto found = verticesOf[lod].find(indices[j]);
                expandedIndices.Add(found != verticesOf[lod].end() ? found->second.front() : indices[j]);
                expandedWeights.Add(weights[j]);
            }
            for (int32_t j = 0; j < entries; ++j)
            {
                const auto found = verticesOf[lod].find(indices[j]);
                if (found == verticesOf[lod].end())
                    continue;
                for (size_t k = 1; k < found->second.size(); ++k)
                {
                    expandedIndices.Add(found->second[k]);
                    expandedWeights.Add(weights[j]);
                }
            }
            indices = expandedIndices;
            weights = expandedWeights;

            CMatrix4 inverse = model;
            // A placement that cannot be inverted ends the walk over both LODs and objects, and no
            // offset is stored for it.
            if (inverse.Invert() == 0)
                invertible = false;
            else
                object->m_amBoneOffset[lod] = inverse;
        }
    }
    for (CMeshVertexKeys& list : keys)
        list.Clear();
}
