/*
 * Frees, reads and writes one object of a mesh's hierarchy chain. Read and Write follow the same
 * field order, so a change to one has to be mirrored in the other; the reserved lists that Read
 * passes over are written as zero counts. Read handles a single record and reports through next
 * whether another follows, but does not link it. DestroyChain deletes whatever is linked behind
 * the object.
 */
#include "graphics/meshes/CMeshObject.h"

#include "core/CRefCounted.h"
#include "core/CStream.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/meshes/MeshBinary.h"
#include "graphics/meshes/MeshTextureFolders.h"
#include "graphics/meshes/MeshTextureHooks.h"
#include "graphics/services/CTextureService.h"

namespace
{

// Nine lists of 4-byte elements lie between the group materials and the bone offsets; their
// content is not kept.
constexpr int32_t ReservedListsABC = 9;
// Bytes per element of the lists behind the bone weights, one list for each level of detail, which
// are passed over as well.
constexpr int32_t ReservedRecordSize = 44;

// ReadList calls a function of stream and element, so this wrapper and the ones below adapt the
// member functions to that shape.
void ReadWord(CStream& stream, uint16_t& value)
{
    stream.ReadUShort(value);
}

void ReadInt(CStream& stream, int32_t& value)
{
    stream.ReadInt(value);
}

void ReadFloat(CStream& stream, float& value)
{
    stream.ReadFloat(value);
}

void ReadFace(CStream& stream, CMeshFace& face)
{
    face.Read(stream);
}

// Writes a list as its count and its elements.
template <class Array, class WriteElement>
void WriteList(CStream& stream, const Array& list, WriteElement write)
{
    stream.WriteInt(list.GetSize());
    for (const auto& element : list)
        write(stream, element);
}

} // namespace

CMeshObject::~CMeshObject()
{
    DestroyChain();
    ReleaseLists();
}

void CMeshObject::DestroyChain()
{
    CMeshObject* object = m_pNext;
    m_pNext = nullptr;
    while (object != nullptr)
    {
        CMeshObject* next = object->m_pNext;
        // Each object is cut loose before its delete, so its destructor finds no chain to walk. A
        // long chain is thus freed in this loop instead of by nested destructor calls, and no
        // object is deleted twice.
        object->m_pNext = nullptr;
        delete object;
        object = next;
    }
}

void CMeshObject::ReleaseLists()
{
    // Both pointers are cleared after their release, so the destructor can run after an explicit
    // call without releasing anything a second time.
    if (m_pTexture != nullptr)
    {
        TextureRelease(m_pTexture);
        m_pTexture = nullptr;
    }
    if (m_pSelectionTree != nullptr)
    {
        m_pSelectionTree->Release();
        m_pSelectionTree = nullptr;
    }
    for (int32_t lod = 0; lod < MeshLodCount; ++lod)
    {
        m_aFaces[lod].SetSize(0);
        m_aVertices[lod].SetSize(0);
        // Write stores this count beside the list's size and Read refuses one above the size, so
        // it has to fall to 0 with the list.
        m_aVertices[lod].m_nUsed = 0;
        m_aGroupFaceCounts[lod].SetSize(0);
        m_aGroupMaterials[lod].SetSize(0);
        m_aBoneIndices[lod].SetSize(0);
        m_aBoneWeights[lod].SetSize(0);
    }
    m_aScaleKeys.SetSize(0);
    m_aTranslations.SetSize(0);
    m_aTranslationIndex.SetSize(0);
    m_aRotations.SetSize(0);
    m_aRotationIndex.SetSize(0);
    m_aBoneMatrices.SetSize(0);
    m_aPositions.SetSize(0);
    m_aUVs.SetSize(0);
    m_aPatches.SetSize(0);
}

int CMeshObject::Read(CStream& stream, int32_t& next, const char*& problem)
{
    // Cleared before anything can fail, so an early return never leaves the caller with an old
    // flag.
    next = 0;
    MeshBinaryReader reader(stream, problem);
    stream.ReadUInt(m_dwFlags).ReadInt(m_nLodCount);
    if (!reader.Ok())
        return 0;
    // The record holds three sets of lists whatever this count says, and the loops below run over
    // MeshLodCount each time. The count only decides whether levels may be skipped.
    if (m_nLodCount != 1 && m_nLodCount != MeshLodCount)
        return reader.Fail("level-of-detail count not 1 or 3");
    bool skipped[MeshLodCount];
    // With a count of 1 nothing is skipped, whatever IsLodInUse answers; with 3, each level not in
    // use is.
    for (int32_t lod = 0; lod < MeshLodCount; ++lod)
        skipped[lod] = m_nLodCount > 1 && !IsLodInUse(lod);

    const float uvScale = GraphDevice().textureCoordScale;
    for (int32_t lod = 0; lod < MeshLodCount; ++lod)
    {
        CMeshVertexArray& vertices = m_aVertices[lod];
        int32_t used = 0;
        stream.ReadInt(used);
        if (!reader.ReadList(vertices, CMeshVertex::FileSize, skipped[lod],
                             [](CStream& s, CMeshVertex& vertex) { vertex.Read(s); }))
            return 0;
        // The used count comes before the list but can be checked only once the list's own count
        // is known: with 10 vertices, 0 to 10 pass, while -1 and 11 fail.
        if (used < 0 || used > reader.LastCount())
            return reader.Fail("vertices in use outside the vertex count");
        vertices.m_nUsed = used;
        if (!skipped[lod])
        {
            for (int32_t i = 0; i < used; ++i)
            {
                vertices[i].u *= uvScale;
                vertices[i].v *= uvScale;
            }
        }
    }

    CStr textureName;
    if (!reader.ReadName(textureName))
        return 0;
    CTexture* texture = textureName.IsEmpty() ? nullptr : ResolveMeshTexture(textureName);
    // The old texture is released only after the new one is resolved, so a texture that both share
    // is not dropped and loaded again in between.
    if (m_pTexture != nullptr)
        TextureRelease(m_pTexture);
    m_pTexture = texture;

    for (int32_t lod = 0; lod < MeshLodCount; ++lod)
    {
        if (!reader.ReadList(m_aFaces[lod], CMeshFace::FileSize, skipped[lod], ReadFace))
            return 0;
    }
    // The numbers are bytes per element in the file: 12 for three floats, 64 for a matrix of
    // sixteen floats, 2 for an index word. They must match what the element readers consume.
    if (!reader.ReadList(m_aScaleKeys, 12, false, ReadVec3) || !reader.ReadList(m_aTranslations, 12, false, ReadVec3) ||
        !reader.ReadList(m_aTranslationIndex, 2, false, ReadWord) ||
        !reader.ReadList(m_aRotations, 64, false, ReadMatrix) || !reader.ReadList(m_aRotationIndex, 2, false, ReadWord))
        return 0;
    for (int32_t lod = 0; lod < MeshLodCount; ++lod)
    {
        if (!reader.ReadList(m_aGroupFaceCounts[lod], 4, skipped[lod], ReadInt))
            return 0;
    }
    for (int32_t lod = 0; lod < MeshLodCount; ++lod)
    {
        if (!reader.ReadList(m_aGroupMaterials[lod], 4, skipped[lod], ReadInt))
            return 0;
    }
    for (int32_t i = 0; i < ReservedListsABC; ++i)
    {
        if (!reader.SkipList(4))
            return 0;
    }
    // These matrices have no count in front; the record holds MeshLodCount of them in every case.
    for (Mat4& offset : m_amBoneOffset)
        ReadMatrix(stream, offset);
    for (int32_t lod = 0; lod < MeshLodCount; ++lod)
    {
        if (!reader.ReadList(m_aBoneIndices[lod], 4, skipped[lod], ReadInt))
            return 0;
    }
    for (int32_t lod = 0; lod < MeshLodCount; ++lod)
    {
        if (!reader.ReadList(m_aBoneWeights[lod], 4, skipped[lod], ReadFloat))
            return 0;
    }
    for (int32_t lod = 0; lod < MeshLodCount; ++lod)
    {
        if (!reader.SkipList(ReservedRecordSize))
            return 0;
    }
    stream.ReadInt(m_nTrack);
    ReadVec3(stream, m_vPivot);
    stream.ReadByte(m_nBarrel).ReadInt(next);
    // This last check covers the plain fields read since the last list.
    return reader.Ok() ? 1 : 0;
}

int CMeshObject::Write(CStream& stream) const
{
    stream.WriteUInt(m_dwFlags).WriteInt(m_nLodCount);
    for (const CMeshVertexArray& vertices : m_aVertices)
    {
        // The used count goes before the list's own count, as Read expects it, and vertices beyond
        // it are written too.
        stream.WriteInt(vertices.m_nUsed);
        WriteList(stream, vertices, [](CStream& s, const CMeshVertex& vertex) { vertex.Write(s); });
    }
    // The folder is left out, so Read has to find the texture again through ResolveMeshTexture.
    WriteMeshName(stream, TextureNameWithoutFolder(m_pTexture));
    for (const auto& faces : m_aFaces)
        WriteList(stream, faces, [](CStream& s, const CMeshFace& face) { face.Write(s); });
    WriteList(stream, m_aScaleKeys, WriteVec3);
    WriteList(stream, m_aTranslations, WriteVec3);
    WriteList(stream, m_aTranslationIndex, [](CStream& s, uint16_t value) { s.WriteUShort(value); });
    WriteList(stream, m_aRotations, WriteMatrix);
    WriteList(stream, m_aRotationIndex, [](CStream& s, uint16_t value) { s.WriteUShort(value); });
    for (const auto& counts : m_aGroupFaceCounts)
        WriteList(stream, counts, [](CStream& s, int32_t value) { s.WriteInt(value); });
    for (const auto& materials : m_aGroupMaterials)
        WriteList(stream, materials, [](CStream& s, int32_t value) { s.WriteInt(value); });
    for (int32_t i = 0; i < ReservedListsABC; ++i)
        stream.WriteInt(0);
    for (const Mat4& offset : m_amBoneOffset)
        WriteMatrix(stream, offset);
    for (const auto& indices : m_aBoneIndices)
        WriteList(stream, indices, [](CStream& s, int32_t value) { s.WriteInt(value); });
    for (const auto& weights : m_aBoneWeights)
        WriteList(stream, weights, [](CStream& s, float value) { s.WriteFloat(value); });
    for (int32_t lod = 0; lod < MeshLodCount; ++lod)
        stream.WriteInt(0);
    stream.WriteInt(m_nTrack);
    WriteVec3(stream, m_vPivot);
    // Only the presence of a next object is recorded; that object needs a Write call of its own.
    stream.WriteByte(m_nBarrel).WriteInt(m_pNext != nullptr ? 1 : 0);
    return stream.GetState() == CStream::StateOk ? 1 : 0;
}
