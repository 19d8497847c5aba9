/*
 * Loads, saves and tears down static meshes and manages what they share: textures, device buffers
 * and base meshes. LoadBinary reads the header and leaves the object chain and materials to
 * ReadBody, whose order SaveBinary repeats. An instance holds a counted reference to its base and
 * keeps its own overrides, scale and frames. To draw through the base, LendToBase puts these into
 * it and TakeBackFromBase must follow, or the overrides and scale would stay there.
 */
#include "graphics/meshes/CStaticMesh.h"

#include "core/CRefCounted.h"
#include "core/CStream.h"
#include "core/TraceLog.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/meshes/MeshBinary.h"
#include "graphics/meshes/MeshTextureFolders.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureService.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace
{

// Nulling the pointer makes a second release do nothing, which matters because the destructor
// releases the buffers again whether or not they were released before.
void ReleaseDevice(CRefCounted*& object)
{
    if (object != nullptr)
    {
        object->Release();
        object = nullptr;
    }
}

} // namespace

void ReleaseMeshTexture(CTexture*& texture)
{
    if (texture != nullptr)
    {
        TextureRelease(texture);
        texture = nullptr;
    }
}

void CTextureReleaser::Release(CTexture* texture)
{
    TextureRelease(texture);
}

// The new reference is taken before the old one is given back, so assigning the texture a slot
// already holds cannot drop its last reference in between.
void HoldMeshTexture(CTexture*& slot, CTexture* texture)
{
    if (texture != nullptr)
        ++texture->m_refs;
    if (slot != nullptr)
        TextureRelease(slot);
    slot = texture;
}

CStaticMesh::CStaticMesh() : CMesh(KindStatic) {}

CStaticMesh::~CStaticMesh()
{
    CStaticMesh::ReleaseDeviceBuffers();
    m_aInstanceTextures.SetSize(0);
    if (m_pBaseMesh != nullptr)
    {
        // Gives back the reference that InitInstance added.
        CMeshCache::Release(m_pBaseMesh);
        m_pBaseMesh = nullptr;
    }
    m_root.DestroyChain();
    m_root.ReleaseLists();
    m_aMaterials.SetSize(0);
    for (CTexture*& texture : m_apShadowTextures)
        ReleaseMeshTexture(texture);
    ReleaseMeshTexture(m_pShadowTexture);
}

// After a failure the mesh may keep the objects read so far; they hang on m_root and go with the
// mesh.
int CStaticMesh::LoadBinary(CStream& stream)
{
    if (CMesh::LoadBinary(stream) == 0)
    {
        TraceLog("Mesh %s: the mesh header cannot be read\n", m_strName.c_str());
        return 0;
    }
    const char* problem = nullptr;
    if (ReadBody(stream, problem) == 0)
    {
        // A null problem means that no check named a cause, so the message falls back to a file
        // that ends early.
        TraceLog("Mesh %s: damaged static mesh: %s\n", m_strName.c_str(),
                 problem != nullptr ? problem : "the file ends early");
        return 0;
    }
    return 1;
}

int CStaticMesh::ReadBody(CStream& stream, const char*& problem)
{
    MeshBinaryReader reader(stream, problem);
    stream.ReadInt(m_nTrailingPops);
    if (!reader.Ok())
        return 0;
    CMeshObject* object = &m_root;
    // The count starts at 1 for the root, which is a member; only its successors are allocated.
    for (int32_t count = 1;; ++count)
    {
        int32_t next = 0;
        if (object->Read(stream, next, problem) == 0)
            return 0;
        if (next == 0)
            break;
        // Tested before allocating: a chain of exactly 4096 objects loads, and one that announces
        // another after that is refused.
        if (count >= MaxObjects)
            return reader.Fail("more than 4096 objects");
        // Linked before it is read, so that an object whose reading fails still belongs to the
        // chain.
        object->m_pNext = new CMeshObject;
        object = object->m_pNext;
    }

    int32_t count = 0;
    stream.ReadInt(count);
    if (!reader.Ok())
        return 0;
    // Checked before SetSize, so a damaged count cannot ask for a huge array.
    if (count < 0 || !stream.CheckCount(count, 4))
        return reader.Fail("a material count larger than the file");
    m_aMaterials.SetSize(count);
    for (int32_t i = 0; i < count; ++i)
    {
        CStr name;
        if (!reader.ReadName(name))
            return 0;
        // An empty name leaves a null slot instead of being skipped, because materials are
        // addressed by index. The slot takes over the resolved reference, so none is added.
        CTexture* texture = name.IsEmpty() ? nullptr : ResolveMeshTexture(name);
        if (m_aMaterials[i] != nullptr)
            TextureRelease(m_aMaterials[i]);
        m_aMaterials[i] = texture;
    }
    return 1;
}

int CStaticMesh::SaveBinary(CStream& stream)
{
    if (CMesh::SaveBinary(stream) == 0)
        return 0;
    stream.WriteInt(m_nTrailingPops);
    for (const CMeshObject* object = &m_root; object != nullptr; object = object->m_pNext)
    {
        if (object->Write(stream) == 0)
            return 0;
    }
    stream.WriteInt(m_aMaterials.GetSize());
    for (CTexture* texture : m_aMaterials)
        WriteMeshName(stream, TextureNameWithoutFolder(texture));
    // Write errors are not tested one by one; the stream's state at the end decides.
    return stream.GetState() == CStream::StateOk ? 1 : 0;
}

void CStaticMesh::ResolveTextures()
{
    // The loop passes copies of the pointers, so the slots themselves stay as they are. Materials
    // without a name are passed as null.
    for (CTexture* texture : m_aMaterials)
        RepointMeshTexture(texture);
    for (CTexture* texture : m_aInstanceTextures)
        RepointMeshTexture(texture);
}

void CStaticMesh::ReleaseDeviceBuffers()
{
    for (int32_t lod = MeshLodCount - 1; lod >= 0; --lod)
        ReleaseDevice(m_apIndexBuffers[lod]);
    for (int32_t lod = MeshLodCount - 1; lod >= 0; --lod)
        ReleaseDevice(m_apVertexBuffers[lod]);
    for (int32_t lod = 0; lod < MeshLodCount; ++lod)
    {
        // The counts and the built flag describe the released buffers and are reset with them, so
        // that the mesh no longer passes for built.
        m_anBufferVertices[lod] = 0;
        m_anBufferIndices[lod] = 0;
    }
    m_bDeviceBuffersBuilt = false;
}

void CStaticMesh::RestoreDeviceBuffers()
{
    // Building the device buffers leaves just one level of detail on the processor, so the others
    // have to come from the file again.
    Reload();
}

void CStaticMesh::InitInstance(CStaticMesh* base, const char* textures, float scale)
{
    // Counted before the old base is released, so passing the current base again cannot free it.
    ++base->m_nRefCount;
    if (m_pBaseMesh != nullptr)
        CMeshCache::Release(m_pBaseMesh);
    m_pBaseMesh = base;
    m_fScale = scale;

    if (textures != nullptr && *textures != '\0')
    {
        CStr list = textures;
        // One name more than there are commas: "a,b" gives 2, and "a,,b" gives 3 with an empty one
        // in the middle. The position in the list is the material index that the name overrides.
        int32_t names = 1;
        for (const char* c = textures; *c != '\0'; ++c)
            names += *c == ',' ? 1 : 0;
        m_aInstanceTextures.SetSize(names);
        for (int32_t i = 0; i < names; ++i)
        {
            const int32_t comma = list.Find(',');
            const CStr name = comma >= 0 ? list.Left(comma) : list;
            list = comma >= 0 ? list.MidFrom(comma + 1) : CStr();
            CTexture* texture = ResolveMeshTexture(name);
            if (m_aInstanceTextures[i] != nullptr)
                TextureRelease(m_aInstanceTextures[i]);
            m_aInstanceTextures[i] = texture;
        }
    }

    // These fields are copied, not shared, so the instance's frames can then change without
    // touching the base. Objects and materials are not copied and stay with the base.
    m_nTrailingPops = base->m_nTrailingPops;
    m_dwFootprint = base->m_dwFootprint;
    std::copy(std::begin(base->m_awFrameCounts), std::end(base->m_awFrameCounts), m_awFrameCounts);
    std::copy(std::begin(base->m_awCurrentFrames), std::end(base->m_awCurrentFrames), m_awCurrentFrames);
    m_wTextVersion = base->m_wTextVersion;
    std::copy(std::begin(base->m_avPointsA), std::end(base->m_avPointsA), m_avPointsA);
    std::copy(std::begin(base->m_avPointsB), std::end(base->m_avPointsB), m_avPointsB);
    std::memcpy(m_adwSpotLights, base->m_adwSpotLights, sizeof m_adwSpotLights);
    std::memcpy(m_adwOmniLights, base->m_adwOmniLights, sizeof m_adwOmniLights);
    std::copy(std::begin(base->m_anCellHeights), std::end(base->m_anCellHeights), m_anCellHeights);
    std::copy(std::begin(base->m_abyCellFlags), std::end(base->m_abyCellFlags), m_abyCellFlags);
    std::copy(std::begin(base->m_adwFootprints), std::end(base->m_adwFootprints), m_adwFootprints);
    m_dwWallWord = base->m_dwWallWord;
    std::copy(std::begin(base->m_aqwRotatedFlags), std::end(base->m_aqwRotatedFlags), m_aqwRotatedFlags);
    std::copy(std::begin(base->m_aSlots), std::end(base->m_aSlots), m_aSlots);
    std::copy(std::begin(base->m_awExtents), std::end(base->m_awExtents), m_awExtents);
    UpdateInfo();
}

// Finds the material by its texture pointer, so where two materials share a texture the first
// one's override serves both. With materials A, B, C and overrides X, Y, B gives Y while C, beyond
// the overrides, gives C itself.
CTexture* CStaticMesh::GetInstanceTexture(CTexture* texture) const
{
    if (m_aInstanceTextures.IsEmpty())
        return texture;
    for (int32_t i = 0; i < m_aMaterials.GetSize(); ++i)
    {
        if (m_aMaterials[i] == texture)
            return i < m_aInstanceTextures.GetSize() ? m_aInstanceTextures[i] : texture;
    }
    return texture;
}

// Null for a mesh that is not an instance. The method is const for the instance only; the base is
// changed.
CStaticMesh* CStaticMesh::LendToBase() const
{
    CStaticMesh* base = m_pBaseMesh;
    if (base == nullptr)
        return nullptr;
    std::copy(std::begin(m_awCurrentFrames), std::end(m_awCurrentFrames), base->m_awCurrentFrames);
    base->m_aInstanceTextures.SetSize(m_aInstanceTextures.GetSize());
    for (int32_t i = 0; i < m_aInstanceTextures.GetSize(); ++i)
    {
        CTexture* texture = m_aInstanceTextures[i];
        // The base's array needs references of its own, since emptying it in TakeBackFromBase
        // releases each entry while the instance keeps its overrides.
        if (texture != nullptr)
            ++texture->m_refs;
        if (base->m_aInstanceTextures[i] != nullptr)
            TextureRelease(base->m_aInstanceTextures[i]);
        base->m_aInstanceTextures[i] = texture;
    }
    base->m_fScale = m_fScale;
    return base;
}

void CStaticMesh::TakeBackFromBase() const
{
    if (m_pBaseMesh == nullptr)
        return;
    // Shrinking the array gives back the borrowed references. The frames stay in the base until
    // the next LendToBase overwrites them.
    m_pBaseMesh->m_aInstanceTextures.SetSize(0);
    m_pBaseMesh->m_fScale = 1.0f;
}

int32_t CStaticMesh::GetObjectCount() const
{
    // The walk starts at the root member, so the answer is at least 1.
    int32_t count = 0;
    for (const CMeshObject* object = &m_root; object != nullptr; object = object->m_pNext)
        ++count;
    return count;
}
