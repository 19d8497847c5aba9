#include "graphics/meshes/CMeshObject.h"
#include "graphics/meshes/CMeshPointList.h"
#include "graphics/meshes/CMeshVertexKeys.h"

#include <algorithm>

namespace
{

// Vertex links are 16-bit words; vertex indices up to 65534 fit them read as unsigned.
int16_t Link(int32_t index)
{
    return static_cast<int16_t>(static_cast<uint16_t>(index));
}

// The last vertex that is its own position head, searched backwards from the end.
int32_t LastHeadOf(const CMeshVertexArray& vertices)
{
    for (int32_t i = vertices.GetSize() - 1; i >= 0; --i)
    {
        if (static_cast<uint16_t>(vertices[i].positionHead) == static_cast<uint16_t>(i))
            return i;
    }
    return -1;
}

} // namespace

int32_t CMeshObject::AddLodVertex(CMeshVertexKeys& keys, const CMeshPointList<3>& positions,
                                  const CMeshPointList<2>& uvs, const CMeshPointList<3>& normals, int32_t position,
                                  int32_t uv, int32_t normal)
{
    const int32_t found = keys.Find(position, uv, normal);
    if (found >= 0)
        return found;

    CMeshVertexArray& vertices = m_aVertices[m_nLod];
    const int32_t index = keys.GetSize();
    if (index >= MaxLodVertices)
        return -1;
    CMeshVertex vertex;
    const auto& p = positions[position].v;
    vertex.position = {p[0], p[1], p[2]};
    const auto& n = normals[normal].v;
    vertex.normal = {n[0], n[1], n[2]};
    if (uv >= 0)
    {
        vertex.u = uvs[uv].v[0];
        vertex.v = 1.0f - uvs[uv].v[1];
    }
    vertex.sameNormal = Link(keys.FirstOfNormal(normal));
    const int32_t head = keys.FirstOfPosition(position);
    int32_t previousHead = -1;
    if (head >= 0)
    {
        vertex.positionHead = Link(head);
        vertex.nextHead = 0;
    }
    else
    {
        vertex.positionHead = Link(index);
        vertex.nextHead = -1;
        previousHead = IsMeshLinearSearch() ? LastHeadOf(vertices) : keys.LastHead();
    }
    // A level can hold tens of thousands of vertices: grow by doubling rather than by the array's bounded step.
    if (vertices.GetSize() == vertices.GetCapacity())
        vertices.Reserve(std::max<int32_t>(64, vertices.GetCapacity() * 2));
    vertices.Add(vertex);
    ++vertices.m_nUsed;
    if (previousHead >= 0)
        vertices[previousHead].nextHead = Link(index);
    keys.Add(position, uv, normal, head < 0);
    return index;
}

void CMeshObject::FreeSourceLists()
{
    m_aPositions.SetSize(0);
    m_aUVs.SetSize(0);
    m_aPatches.SetSize(0);
}
