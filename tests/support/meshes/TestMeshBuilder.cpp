/*
 * Collects a mesh description through chained calls, turns it into a CStaticMesh in memory and
 * compares two such meshes as gtest checks. Header calls write into a CStaticMesh kept for its
 * header fields, while object calls fill plain vectors of the object started last. Build copies
 * both into a new mesh on each call, so a builder can be changed and built again without touching
 * the meshes it gave before. Bytes runs Build and passes the result through the mesh's own binary
 * writer.
 */
#include "tests/support/meshes/TestMeshBuilder.h"

#include "core/CMemoryStream.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/meshes/MeshBinary.h"
#include "graphics/services/CTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace testsupport
{

namespace
{

// Sets nothing but the name of a new texture. An empty name gives null, which stands for "no
// texture", and equal names still give separate objects.
CTexture* NamedTexture(const std::string& name)
{
    if (name.empty())
        return nullptr;
    auto* texture = new CTexture;
    texture->m_name = name.c_str();
    return texture;
}

// Sizes the array to the vector and copies element by element, so an empty vector leaves an array
// of size 0.
template <class T, class Array>
void Fill(Array& array, const std::vector<T>& values)
{
    array.SetSize(static_cast<int32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        array[static_cast<int32_t>(i)] = values[i];
}

// Compares bit patterns, not values: 0.0f and -0.0f count as different, while two NaNs with the
// same bits count as equal.
bool SameBytes(const void* a, const void* b, size_t size)
{
    return std::memcmp(a, b, size) == 0;
}

// The ASSERT leaves only this helper, so the caller goes on to its next array. Sizes must match
// before the bytes are compared, because the length read from both sides is taken from the
// expected array.
template <class Array>
void ExpectSameArray(const Array& expected, const Array& actual, const char* what, int32_t object, int32_t lod)
{
    ASSERT_EQ(expected.GetSize(), actual.GetSize()) << what << " of object " << object << ", LOD " << lod;
    // memcmp needs valid pointers even for a length of zero, so empty arrays are not passed to it.
    if (expected.GetSize() > 0)
    {
        EXPECT_TRUE(SameBytes(expected.GetData(), actual.GetData(), sizeof(expected[0]) * expected.GetSize()))
            << what << " of object " << object << ", LOD " << lod;
    }
}

} // namespace

// unique_ptr calls its deleter only for a non-null pointer, so an empty MeshPtr never gets here.
void MeshReleaser::operator()(CMesh* mesh) const
{
    CMeshCache::Release(mesh);
}

// Starts as a single cell with a first frame count of 1. Build copies the rotated footprints and
// flags as they stand and does not call RotateFootprint itself, so every setter that changes the
// mask or the cells has to call it.
TestMeshBuilder::TestMeshBuilder()
{
    m_header->m_dwFootprint = CMesh::SingleCell;
    m_header->m_awFrameCounts[0] = 1;
    m_header->RotateFootprint();
}

TestMeshBuilder& TestMeshBuilder::Number(int32_t number)
{
    m_header->m_nNumber = number;
    return *this;
}

TestMeshBuilder& TestMeshBuilder::Footprint(uint32_t mask)
{
    m_header->m_dwFootprint = mask;
    m_header->RotateFootprint();
    return *this;
}

// Cells are stored in reverse: cell 0 goes to entry 15 and cell 15 to entry 0, so the cell must be
// from 0 to 15. The footprint mask is not changed here; a cell outside it has to be added through
// Footprint.
TestMeshBuilder& TestMeshBuilder::Cell(int32_t cell, int16_t height, uint8_t flags)
{
    m_header->m_anCellHeights[15 - cell] = height;
    m_header->m_abyCellFlags[15 - cell] = flags;
    m_header->RotateFootprint();
    return *this;
}

TestMeshBuilder& TestMeshBuilder::FrameCounts(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    const uint16_t counts[4] = {a, b, c, d};
    std::copy(counts, counts + 4, m_header->m_awFrameCounts);
    return *this;
}

// The slot must be from 0 to CMesh::SlotCount - 1. Slots not set here keep what the mesh's
// constructor gave them.
TestMeshBuilder& TestMeshBuilder::Slot(int32_t slot, CShort3 position, uint8_t direction, uint8_t elevation)
{
    CMeshSlot& record = m_header->m_aSlots[slot];
    record.m_ptPos = position;
    record.m_byDirection = direction;
    record.m_byElevation = elevation;
    record.m_dwValues = 1;
    return *this;
}

TestMeshBuilder& TestMeshBuilder::SpotLight(int32_t index, float x, float y, float z)
{
    const float position[3] = {x, y, z};
    // Copies the raw bits of the floats; an assignment would convert them to the type of the
    // field's words.
    std::memcpy(m_header->m_adwSpotLights[index], position, sizeof position);
    return *this;
}

TestMeshBuilder& TestMeshBuilder::OmniLight(int32_t index, float x, float y, float z)
{
    const float position[3] = {x, y, z};
    std::memcpy(m_header->m_adwOmniLights[index], position, sizeof position);
    return *this;
}

TestMeshBuilder& TestMeshBuilder::Extents(uint16_t minY, uint16_t maxY, uint16_t maxX, uint16_t minX)
{
    // The stored order is the order of the parameters, with the maximum before the minimum for x
    // but after it for y.
    const uint16_t extents[4] = {minY, maxY, maxX, minX};
    std::copy(extents, extents + 4, m_header->m_awExtents);
    return *this;
}

TestMeshBuilder& TestMeshBuilder::TrailingPops(int32_t pops)
{
    m_header->m_nTrailingPops = pops;
    return *this;
}

// Groups refer to materials by the order of these calls: the first one is material 0. An empty
// name takes up an index too.
TestMeshBuilder& TestMeshBuilder::Material(const std::string& texture)
{
    m_materials.push_back(texture);
    return *this;
}

// The new object becomes the target of the calls that follow. The level count is stored as given:
// adding a quad to level 1 does not raise it.
TestMeshBuilder& TestMeshBuilder::Object(uint32_t flags, int32_t lodCount)
{
    m_objects.emplace_back();
    m_objects.back().flags = flags;
    m_objects.back().lodCount = lodCount;
    return *this;
}

// Gives the object started last. On a fresh builder it first adds one with flag word 0 and one
// level, so Quad or Texture work without a call of Object. The reference holds only until the next
// Object call, which may move the vector's elements.
TestMeshBuilder::ObjectData& TestMeshBuilder::Current()
{
    if (m_objects.empty())
        Object(0);
    return m_objects.back();
}

TestMeshBuilder& TestMeshBuilder::Texture(const std::string& name)
{
    Current().texture = name;
    return *this;
}

TestMeshBuilder& TestMeshBuilder::Pivot(float x, float y, float z)
{
    Current().pivot = Vec3{x, y, z};
    return *this;
}

TestMeshBuilder& TestMeshBuilder::Track(int32_t track)
{
    Current().track = track;
    return *this;
}

TestMeshBuilder& TestMeshBuilder::Barrel(uint8_t barrel)
{
    Current().barrel = barrel;
    return *this;
}

// Appends to what the level already holds. Face indices count from the present vertex number, so a
// second quad uses vertices 4 to 7 with faces 4, 5, 6 and 4, 6, 7. The size must not be zero,
// because the texture coordinates are divided by it, and lod must be below MeshLodCount.
TestMeshBuilder& TestMeshBuilder::Quad(int32_t lod, float size)
{
    LodData& data = Current().lods[lod];
    const auto first = static_cast<uint16_t>(data.vertices.size());
    const float corners[4][2] = {{0.0f, 0.0f}, {size, 0.0f}, {size, size}, {0.0f, size}};
    for (int32_t i = 0; i < 4; ++i)
    {
        CMeshVertex vertex;
        // Each level lies at a z of its own (0, 0.25, 0.5 and so on), so quads of equal size still
        // differ between levels.
        vertex.position = Vec3{corners[i][0], corners[i][1], 0.25f * static_cast<float>(lod)};
        vertex.normal = Vec3{0.0f, 0.0f, 1.0f};
        vertex.tangentS = Vec3{1.0f, 0.0f, 0.0f};
        vertex.tangentT = Vec3{0.0f, -1.0f, 0.0f};
        vertex.tangentSxT = Vec3{0.0f, 0.0f, 1.0f};
        vertex.u = corners[i][0] / size;
        // v runs against y: the corners at y = 0 get v = 1 and those at y = size get v = 0. This
        // agrees with tangentT, which points along -y.
        vertex.v = 1.0f - corners[i][1] / size;
        // All four corners share one normal, so the first holds -1 and the others name the first.
        // Their positions differ, so each is its own position head, and the heads are chained: the
        // first quad of a level gets the next heads 1, 2, 3, -1.
        vertex.sameNormal = static_cast<int16_t>(i == 0 ? -1 : first);
        vertex.positionHead = static_cast<int16_t>(first + i);
        vertex.nextHead = static_cast<int16_t>(i == 3 ? -1 : first + i + 1);
        data.vertices.push_back(vertex);
    }
    // The two triangles share the diagonal from the first corner to the third and go round in the
    // same direction.
    data.faces.push_back(CMeshFace{first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2), 3});
    data.faces.push_back(CMeshFace{first, static_cast<uint16_t>(first + 2), static_cast<uint16_t>(first + 3), 3});
    return *this;
}

// The two lists run in parallel: entry i of the counts belongs to entry i of the materials, so
// they must be pushed together.
TestMeshBuilder& TestMeshBuilder::Group(int32_t lod, int32_t faceCount, int32_t material)
{
    Current().lods[lod].groupCounts.push_back(faceCount);
    Current().lods[lod].groupMaterials.push_back(material);
    return *this;
}

// Frame f gets an x scale of 1 + f/8, a translation of (f, -f, 0.5) and a rotation by f radians;
// frame 2 gives 1.25 and (2, -2, 0.5). Call it once per object, as the indices restart at 0 while
// the keys are appended.
TestMeshBuilder& TestMeshBuilder::Keys(int32_t frames)
{
    ObjectData& object = Current();
    for (int32_t frame = 0; frame < frames; ++frame)
    {
        const auto f = static_cast<float>(frame);
        object.scaleKeys.push_back(Vec3{1.0f + f / 8.0f, 1.0f, 1.0f});
        object.translations.push_back(Vec3{f, -f, 0.5f});
        object.translationIndex.push_back(static_cast<uint16_t>(frame));
        Mat4 rotation = MatrixIdentity();
        rotation.m[0][0] = std::cos(f);
        rotation.m[0][1] = std::sin(f);
        rotation.m[1][0] = -std::sin(f);
        rotation.m[1][1] = std::cos(f);
        object.rotations.push_back(rotation);
        // The rotation index runs backwards while the translation index runs forwards: three
        // frames give 2, 1, 0 against 0, 1, 2. A mix-up of the two lists therefore shows.
        object.rotationIndex.push_back(static_cast<uint16_t>(frames - 1 - frame));
    }
    return *this;
}

// Replaces earlier weights of the level, unlike Quad, Group and Keys, which append.
TestMeshBuilder& TestMeshBuilder::Weights(int32_t lod, const std::vector<int32_t>& indices,
                                          const std::vector<float>& weights)
{
    LodData& data = Current().lods[lod];
    data.boneIndices = indices;
    data.boneWeights = weights;
    data.boneOffset = MatrixIdentity();
    // The matrix differs by level: this element is 1 for level 0, 2 for level 1.
    data.boneOffset.m[3][0] = static_cast<float>(lod + 1);
    return *this;
}

// Leaves the builder unchanged and makes new textures each time, so two built meshes share none.
MeshPtr TestMeshBuilder::Build() const
{
    MeshPtr mesh(new CStaticMesh);
    CStaticMesh& target = *mesh;
    // The new mesh keeps its own reference count through the header copy, because MeshPtr gives
    // back exactly one reference.
    const int32_t references = target.m_nRefCount;
    // Header fields: everything the file keeps.
    target.m_nNumber = m_header->m_nNumber;
    // The header is copied field by field, so a header field newly set by the builder needs a line
    // here too, or the built mesh will lack it.
    target.m_dwFootprint = m_header->m_dwFootprint;
    std::copy(std::begin(m_header->m_awFrameCounts), std::end(m_header->m_awFrameCounts), target.m_awFrameCounts);
    // No builder call sets the two point arrays; they carry the values of the header mesh's
    // constructor.
    std::copy(std::begin(m_header->m_avPointsA), std::end(m_header->m_avPointsA), target.m_avPointsA);
    std::copy(std::begin(m_header->m_avPointsB), std::end(m_header->m_avPointsB), target.m_avPointsB);
    // The lights are arrays of arrays, whose rows std::copy cannot assign.
    std::memcpy(target.m_adwSpotLights, m_header->m_adwSpotLights, sizeof target.m_adwSpotLights);
    std::memcpy(target.m_adwOmniLights, m_header->m_adwOmniLights, sizeof target.m_adwOmniLights);
    std::copy(std::begin(m_header->m_anCellHeights), std::end(m_header->m_anCellHeights), target.m_anCellHeights);
    std::copy(std::begin(m_header->m_abyCellFlags), std::end(m_header->m_abyCellFlags), target.m_abyCellFlags);
    std::copy(std::begin(m_header->m_adwFootprints), std::end(m_header->m_adwFootprints), target.m_adwFootprints);
    std::copy(std::begin(m_header->m_aqwRotatedFlags), std::end(m_header->m_aqwRotatedFlags), target.m_aqwRotatedFlags);
    std::copy(std::begin(m_header->m_aSlots), std::end(m_header->m_aSlots), target.m_aSlots);
    std::copy(std::begin(m_header->m_awExtents), std::end(m_header->m_awExtents), target.m_awExtents);
    target.m_nTrailingPops = m_header->m_nTrailingPops;
    target.m_nRefCount = references;

    // A nameless material keeps its place as a null entry, so the material indices given to Group
    // stay right.
    target.m_aMaterials.SetSize(static_cast<int32_t>(m_materials.size()));
    for (size_t i = 0; i < m_materials.size(); ++i)
        target.m_aMaterials[static_cast<int32_t>(i)] = NamedTexture(m_materials[i]);

    // The root is a member of the mesh and takes the first object described; only later ones are
    // allocated and linked behind it. Without any object the root stays as constructed.
    CMeshObject* object = &target.m_root;
    for (size_t index = 0; index < m_objects.size(); ++index)
    {
        if (index > 0)
        {
            object->m_pNext = new CMeshObject;
            object = object->m_pNext;
        }
        const ObjectData& data = m_objects[index];
        object->m_dwFlags = data.flags;
        object->m_nLodCount = data.lodCount;
        object->m_pTexture = NamedTexture(data.texture);
        object->m_vPivot = data.pivot;
        object->m_nTrack = data.track;
        object->m_nBarrel = data.barrel;
        // Every level is filled, whatever the object's level count says; levels without data get
        // empty arrays.
        for (int32_t lod = 0; lod < MeshLodCount; ++lod)
        {
            const LodData& lodData = data.lods[lod];
            Fill(object->m_aVertices[lod], lodData.vertices);
            // The used count is a field beside the array's size that Fill does not write, and
            // ExpectSameMesh compares it separately.
            object->m_aVertices[lod].m_nUsed = static_cast<int32_t>(lodData.vertices.size());
            Fill(object->m_aFaces[lod], lodData.faces);
            Fill(object->m_aGroupFaceCounts[lod], lodData.groupCounts);
            Fill(object->m_aGroupMaterials[lod], lodData.groupMaterials);
            Fill(object->m_aBoneIndices[lod], lodData.boneIndices);
            Fill(object->m_aBoneWeights[lod], lodData.boneWeights);
            object->m_amBoneOffset[lod] = lodData.boneOffset;
        }
        Fill(object->m_aScaleKeys, data.scaleKeys);
        Fill(object->m_aTranslations, data.translations);
        Fill(object->m_aTranslationIndex, data.translationIndex);
        Fill(object->m_aRotations, data.rotations);
        Fill(object->m_aRotationIndex, data.rotationIndex);
    }
    // Runs last, when the header, the materials and the whole object chain are in place.
    target.UpdateInfo();
    return mesh;
}

// A failed save is reported as a test failure but does not stop the method, which still returns
// the bytes the stream left.
std::vector<uint8_t> TestMeshBuilder::Bytes() const
{
    MeshPtr mesh = Build();
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        // The stream reports its buffer and length through the two addresses, so it is closed and
        // gone before they are read. The buffer then belongs to this method, which copies and
        // deletes it.
        CMemoryStream stream(&block, &size, CStream::ModeWrite);
        EXPECT_EQ(mesh->SaveBinary(stream), 1);
        stream.Close();
    }
    std::vector<uint8_t> bytes(block, block + size);
    delete[] block;
    return bytes;
}

// Plain fields use EXPECT, so one run lists all their differences. Unequal material or object
// counts end the check, because the loops after them walk both meshes by the expected one's count.
void ExpectSameMesh(const CStaticMesh& expected, const CStaticMesh& actual)
{
    EXPECT_EQ(expected.m_dwKind, actual.m_dwKind);
    EXPECT_EQ(expected.m_dwFootprint, actual.m_dwFootprint);
    EXPECT_TRUE(SameBytes(expected.m_awFrameCounts, actual.m_awFrameCounts, sizeof expected.m_awFrameCounts));
    EXPECT_TRUE(SameBytes(expected.m_awCurrentFrames, actual.m_awCurrentFrames, sizeof expected.m_awCurrentFrames));
    EXPECT_TRUE(SameBytes(expected.m_avPointsA, actual.m_avPointsA, sizeof expected.m_avPointsA));
    EXPECT_TRUE(SameBytes(expected.m_avPointsB, actual.m_avPointsB, sizeof expected.m_avPointsB));
    EXPECT_TRUE(SameBytes(expected.m_adwSpotLights, actual.m_adwSpotLights, sizeof expected.m_adwSpotLights));
    EXPECT_TRUE(SameBytes(expected.m_adwOmniLights, actual.m_adwOmniLights, sizeof expected.m_adwOmniLights));
    EXPECT_TRUE(SameBytes(expected.m_anCellHeights, actual.m_anCellHeights, sizeof expected.m_anCellHeights));
    EXPECT_TRUE(SameBytes(expected.m_abyCellFlags, actual.m_abyCellFlags, sizeof expected.m_abyCellFlags));
    EXPECT_TRUE(SameBytes(expected.m_adwFootprints, actual.m_adwFootprints, sizeof expected.m_adwFootprints));
    EXPECT_TRUE(SameBytes(expected.m_aqwRotatedFlags, actual.m_aqwRotatedFlags, sizeof expected.m_aqwRotatedFlags));
    for (int32_t slot = 0; slot < CMesh::SlotCount; ++slot)
        EXPECT_EQ(expected.m_aSlots[slot], actual.m_aSlots[slot]) << "slot " << slot;
    EXPECT_TRUE(SameBytes(expected.m_awExtents, actual.m_awExtents, sizeof expected.m_awExtents));
    EXPECT_EQ(expected.m_nTrailingPops, actual.m_nTrailingPops);

    ASSERT_EQ(expected.m_aMaterials.GetSize(), actual.m_aMaterials.GetSize());
    // Names are compared and not pointers, since each mesh has texture objects of its own.
    for (int32_t i = 0; i < expected.m_aMaterials.GetSize(); ++i)
        EXPECT_STREQ(TextureNameWithoutFolder(expected.m_aMaterials[i]),
                     TextureNameWithoutFolder(actual.m_aMaterials[i]))
            << "material " << i;

    ASSERT_EQ(expected.GetObjectCount(), actual.GetObjectCount());
    const CMeshObject* a = &expected.m_root;
    const CMeshObject* b = &actual.m_root;
    // Only the expected chain is tested for its end; the equal object counts checked above let the
    // other one advance in step.
    for (int32_t index = 0; a != nullptr; ++index, a = a->m_pNext, b = b->m_pNext)
    {
        EXPECT_EQ(a->m_dwFlags, b->m_dwFlags) << "object " << index;
        EXPECT_EQ(a->m_nLodCount, b->m_nLodCount) << "object " << index;
        EXPECT_EQ(a->m_nTrack, b->m_nTrack) << "object " << index;
        EXPECT_EQ(a->m_nBarrel, b->m_nBarrel) << "object " << index;
        EXPECT_TRUE(SameBytes(&a->m_vPivot, &b->m_vPivot, sizeof a->m_vPivot)) << "object " << index;
        EXPECT_STREQ(TextureNameWithoutFolder(a->m_pTexture), TextureNameWithoutFolder(b->m_pTexture))
            << "object " << index;
        for (int32_t lod = 0; lod < MeshLodCount; ++lod)
        {
            EXPECT_EQ(a->m_aVertices[lod].m_nUsed, b->m_aVertices[lod].m_nUsed) << "object " << index;
            ExpectSameArray(a->m_aVertices[lod], b->m_aVertices[lod], "vertices", index, lod);
            ExpectSameArray(a->m_aFaces[lod], b->m_aFaces[lod], "faces", index, lod);
            ExpectSameArray(a->m_aGroupFaceCounts[lod], b->m_aGroupFaceCounts[lod], "group faces", index, lod);
            ExpectSameArray(a->m_aGroupMaterials[lod], b->m_aGroupMaterials[lod], "group materials", index, lod);
            ExpectSameArray(a->m_aBoneIndices[lod], b->m_aBoneIndices[lod], "bone indices", index, lod);
            ExpectSameArray(a->m_aBoneWeights[lod], b->m_aBoneWeights[lod], "bone weights", index, lod);
            EXPECT_TRUE(SameBytes(&a->m_amBoneOffset[lod], &b->m_amBoneOffset[lod], sizeof(Mat4)))
                << "bone offset of object " << index << ", LOD " << lod;
        }
        // Keys belong to the object and not to a level, so the 0 only fills the level's place in
        // the message.
        ExpectSameArray(a->m_aScaleKeys, b->m_aScaleKeys, "scale keys", index, 0);
        ExpectSameArray(a->m_aTranslations, b->m_aTranslations, "translations", index, 0);
        ExpectSameArray(a->m_aTranslationIndex, b->m_aTranslationIndex, "translation index", index, 0);
        ExpectSameArray(a->m_aRotations, b->m_aRotations, "rotations", index, 0);
        ExpectSameArray(a->m_aRotationIndex, b->m_aRotationIndex, "rotation index", index, 0);
    }
}

} // namespace testsupport
