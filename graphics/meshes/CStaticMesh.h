#pragma once

#include "core/ArrayTypes.h"
#include "graphics/meshes/CMesh.h"
#include "graphics/meshes/CMeshObject.h"

#include <cstdint>

class CRefCounted;
class CTexture;

// Texture slots hold one reference each and give it back through the texture service.
struct CTextureReleaser
{
    static void Release(CTexture* texture);
};
using CMeshTextureArray = CReleaseArray<CTexture, CTextureReleaser>;

// The shadow bitmap of one direction: 32 row masks, the covered rectangle and the key it was made for.
struct CMeshShadowMask
{
    uint32_t rows[32] = {};
    float minX = 0.0f;
    float maxX = 0.0f;
    float minY = 0.0f;
    float maxY = 0.0f;
    uint32_t stamp = 0;
};

// The model of every unit, building and piece of scenery that is not an emitter or an effect: a chain of mesh
// objects with up to three levels of detail each, the material textures, and, for an instance, the shared base mesh
// with override textures and a scale.
class CStaticMesh : public CMesh
{
public:
    // Objects in one chain at most; a longer chain is refused as damaged.
    static constexpr int32_t MaxObjects = 4096;

    CStaticMesh();
    ~CStaticMesh() override;

    // The .msh body after the header: trailing pops, the object chain and the material names.
    int LoadBinary(CStream& stream) override;
    int SaveBinary(CStream& stream) override;
    void ResolveTextures() override;
    // Releases the six device buffers; restoring reloads the mesh, and the buffers are made again at the next draw.
    void ReleaseDeviceBuffers() override;
    void RestoreDeviceBuffers() override;
    // Skinned drawing (the skinning issue draws).
    virtual int32_t DrawSkinned(CGeneric* object, int32_t drawType, uint32_t flags);

    // A text definition after its first line; the text reader comes with the static mesh text format.
    int LoadText(CStream& stream, int32_t number);
    // Steps the factory runs after a text definition: moving the points and slots by half a cell when it gave
    // boxes, and the mesh height in cells for the single-cell footprint otherwise.
    void CenterOnCell();
    float ComputeHeight() const;

    // Makes this freshly made mesh an instance of base: base held, scale set, the comma-separated texture names
    // resolved as overrides, the base's header fields copied.
    void InitInstance(CStaticMesh* base, const char* textures, float scale);
    // The base of an instance (no reference added), or null.
    CStaticMesh* GetBaseMesh() const { return m_pBaseMesh; }
    float GetScale() const { return m_fScale; }
    // The texture to draw for a material texture, asked of the mesh being drawn: the override of the material's
    // index when there is one.
    CTexture* GetInstanceTexture(CTexture* texture) const;
    // Drawing an instance draws its base with the instance's current frames, override textures (one more
    // reference each) and scale, which the base gives back afterwards (overrides released, scale 1.0).
    CStaticMesh* LendToBase() const;
    void TakeBackFromBase() const;

    // Number of objects in the chain, the root included.
    int32_t GetObjectCount() const;

    CTexture* m_pShadowTexture = nullptr;
    CTexture* m_apShadowTextures[4] = {};
    CMeshShadowMask m_aShadowMasks[4];
    int32_t m_nTrailingPops = 0;
    CMeshTextureArray m_aMaterials;
    CMeshObject m_root;
    CStaticMesh* m_pBaseMesh = nullptr;
    CMeshTextureArray m_aInstanceTextures;
    float m_fScale = 1.0f;
    CRefCounted* m_apVertexBuffers[MeshLodCount] = {};
    CRefCounted* m_apIndexBuffers[MeshLodCount] = {};
    int32_t m_anBufferVertices[MeshLodCount] = {};
    int32_t m_anBufferIndices[MeshLodCount] = {};

private:
    int ReadBody(CStream& stream, const char*& problem);
};
