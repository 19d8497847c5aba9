#pragma once

#include "core/CShort3.h"
#include "graphics/device/Math3D.h"
#include "graphics/meshes/CStaticMesh.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testsupport
{

// Gives a mesh's reference back through the mesh cache.
struct MeshReleaser
{
    void operator()(CMesh* mesh) const;
};
using MeshPtr = std::unique_ptr<CStaticMesh, MeshReleaser>;

// Makes static meshes in code, so that binary mesh files exist before any text definition is read: objects with
// their hierarchy flags, levels of detail with vertices and faces, material groups, animation keys, bone weights,
// slots and header fields. Bytes() gives the .msh file through CStaticMesh::SaveBinary.
class TestMeshBuilder
{
public:
    TestMeshBuilder();

    // Header fields.
    TestMeshBuilder& Number(int32_t number);
    TestMeshBuilder& Footprint(uint32_t mask);
    // Height (1/256 cell) and four flag bits of footprint cell c (bit c of the footprint).
    TestMeshBuilder& Cell(int32_t cell, int16_t height, uint8_t flags);
    TestMeshBuilder& FrameCounts(uint16_t a, uint16_t b, uint16_t c, uint16_t d);
    TestMeshBuilder& Slot(int32_t slot, CShort3 position, uint8_t direction = 0, uint8_t elevation = 128);
    TestMeshBuilder& SpotLight(int32_t index, float x, float y, float z);
    TestMeshBuilder& OmniLight(int32_t index, float x, float y, float z);
    TestMeshBuilder& Extents(uint16_t minY, uint16_t maxY, uint16_t maxX, uint16_t minX);
    TestMeshBuilder& TrailingPops(int32_t pops);
    // Material textures, by texture file name (empty: a material without texture).
    TestMeshBuilder& Material(const std::string& texture);

    // Starts the next object of the chain (the first call describes the root): its flag word and level-of-detail
    // count. The calls below fill the current object.
    TestMeshBuilder& Object(uint32_t flags, int32_t lodCount = 1);
    TestMeshBuilder& Texture(const std::string& name);
    TestMeshBuilder& Pivot(float x, float y, float z);
    TestMeshBuilder& Track(int32_t track);
    TestMeshBuilder& Barrel(uint8_t barrel);
    // A square of the given size in level of detail lod: four vertices, two faces.
    TestMeshBuilder& Quad(int32_t lod, float size);
    // A material group of the last faces of a level of detail.
    TestMeshBuilder& Group(int32_t lod, int32_t faceCount, int32_t material);
    // Animation keys for a number of frames: a scale, a translation and a rotation about z per frame.
    TestMeshBuilder& Keys(int32_t frames);
    // Bone weights of a level of detail and its bone offset matrix.
    TestMeshBuilder& Weights(int32_t lod, const std::vector<int32_t>& indices, const std::vector<float>& weights);

    // The mesh made so far (one reference).
    MeshPtr Build() const;
    // The .msh file of the mesh.
    std::vector<uint8_t> Bytes() const;

private:
    struct LodData
    {
        std::vector<CMeshVertex> vertices;
        std::vector<CMeshFace> faces;
        std::vector<int32_t> groupCounts;
        std::vector<int32_t> groupMaterials;
        std::vector<int32_t> boneIndices;
        std::vector<float> boneWeights;
        Mat4 boneOffset;
    };
    struct ObjectData
    {
        uint32_t flags = 0;
        int32_t lodCount = 1;
        std::string texture;
        Vec3 pivot;
        int32_t track = 0;
        uint8_t barrel = 0;
        LodData lods[MeshLodCount];
        std::vector<Vec3> scaleKeys;
        std::vector<Vec3> translations;
        std::vector<uint16_t> translationIndex;
        std::vector<Mat4> rotations;
        std::vector<uint16_t> rotationIndex;
    };

    ObjectData& Current();

    std::unique_ptr<CStaticMesh> m_header = std::make_unique<CStaticMesh>(); // the header fields only
    std::vector<std::string> m_materials;
    std::vector<ObjectData> m_objects;
};

// Checks that two static meshes are equal in everything a .msh file keeps: the header (but the name and the text
// version), the trailing pops and every object's data; textures are compared by the file name they were loaded from,
// without folders.
void ExpectSameMesh(const CStaticMesh& expected, const CStaticMesh& actual);

} // namespace testsupport
