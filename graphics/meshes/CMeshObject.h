#pragma once

#include "core/ArrayTypes.h"
#include "core/CStr.h"
#include "graphics/device/Math3D.h"
#include "graphics/meshes/CMeshVertex.h"
#include "graphics/meshes/StaticMeshLods.h"

#include <cstdint>

class CMeshVertexKeys;
class CRefCounted;
class CStream;
class CTexture;
template <int N>
class CMeshPointList;

// One part of a static mesh's hierarchy: its levels of detail, animation keys, skinning weights and the source lists
// of a patch model. The objects form one chain in depth-first order starting at the mesh's embedded root; the flag
// word carries the hierarchy (pops before the object, the child bit) and the transform kinds.
class CMeshObject
{
public:
    enum : uint32_t
    {
        PopCountMask = 0xFF,
        FlagViewerFaced = 0x100,
        FlagBarrel = 0x200,
        FlagRotor = 0x400,
        FlagChild = 0x800,
        GroupFlagsMask = 0xFF000, // attachment groups 1 to 8 in bits 12 to 19
        FlagSkinned = 0x1000000,
    };
    // Faces and vertex links are 16 bits wide, and 0xFFFF is the links' "none".
    static constexpr int32_t MaxLodVertices = 65535;

    CMeshObject() = default;
    // Frees the objects behind this one in the chain, one after the other, then its own lists and texture.
    ~CMeshObject();
    CMeshObject(const CMeshObject&) = delete;
    CMeshObject& operator=(const CMeshObject&) = delete;

    // Frees the rest of the chain behind this object.
    void DestroyChain();
    // Releases the texture and the selection tree and empties every list.
    void ReleaseLists();

    // The vertex of the current level of detail (m_nLod) for a triple of source indices, appended with its key and
    // links when the key list has none yet (a texture index of -1 asks for no texture coordinates and matches any
    // key). -1 when the level of detail already holds MaxLodVertices vertices.
    int32_t AddLodVertex(CMeshVertexKeys& keys, const CMeshPointList<3>& positions, const CMeshPointList<2>& uvs,
                         const CMeshPointList<3>& normals, int32_t position, int32_t uv, int32_t normal);
    // Drops the source lists of a patch model once its levels of detail are built.
    void FreeSourceLists();

    // One object record of a .msh file. The next flag tells whether another record follows. Levels of detail that
    // are not in use are read and dropped when the object has more than one. Answers 0, with problem set, on a
    // failed read or on counts the bytes left cannot hold.
    int Read(CStream& stream, int32_t& next, const char*& problem);
    // One object record; the next flag is 1 when this object has a next one.
    int Write(CStream& stream) const;

    CMeshObject* m_pNext = nullptr;
    uint32_t m_dwFlags = 0;
    Vec3 m_vPivot;
    int32_t m_nTrack = 0;
    uint8_t m_nBarrel = 0;
    CTexture* m_pTexture = nullptr; // one reference; used when a level of detail has no material groups
    CPlainArray<CMeshFace> m_aFaces[MeshLodCount];
    int32_t m_anFaceCount[MeshLodCount] = {};
    CMeshVertexArray m_aVertices[MeshLodCount];
    CPlainArray<Vec3> m_aScaleKeys;
    CPlainArray<Vec3> m_aTranslations;
    CWordArray m_aTranslationIndex;
    CPlainArray<Mat4> m_aRotations;
    CWordArray m_aRotationIndex;
    CStr m_strName; // not stored in .msh files
    CIntArray m_aGroupFaceCounts[MeshLodCount];
    CIntArray m_aGroupMaterials[MeshLodCount];
    int32_t m_anFirstVertex[MeshLodCount] = {};
    int32_t m_anFirstIndex[MeshLodCount] = {};
    CPlainArray<Mat4> m_aBoneMatrices;
    int32_t m_nLodCount = 1;
    int32_t m_nLod = 0;
    CRefCounted* m_pSelectionTree = nullptr;
    Mat4 m_amBoneOffset[MeshLodCount];
    CIntArray m_aBoneIndices[MeshLodCount];
    CPlainArray<float> m_aBoneWeights[MeshLodCount];
    CPlainArray<Vec3> m_aPositions;
    CPlainArray<CMeshUV> m_aUVs;
    CPlainArray<CMeshPatchFace> m_aPatches;
};
