// Static mesh definitions in text: the header and its versions, the object blocks, the hierarchy, slots, lights,
// animation keys and what the reader accepts without effect.
#include "graphics/meshes/CMeshObject.h"
#include "tests/graphics/meshes/MeshTextFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using MeshTextReader = MeshTextFixture;

// Wraps key lines in a block for animation track 0. The second number is the last frame, so the
// default of 10 covers the 11 frames 0 to 10. Each key line must bring its own line end.
std::string Keys(const std::string& keys, int32_t frames = 10)
{
    return "Animation 0," + std::to_string(frames) + "\n{\n" + keys + "}\n";
}

// Reads back a float that the mesh keeps as a raw 32-bit word, as the light arrays do. Copying the
// bytes keeps the exact bits, where a cast would convert the number.
float FloatOf(uint32_t word)
{
    float value = 0.0f;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

// The reverse of FloatOf, for comparing a stored parameter word with the float written in the
// text.
uint32_t BitsOf(float value)
{
    uint32_t word = 0;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

} // namespace

// Loads the same two keys, at frames 0 and 10, under three versions. Below 133 the frames between
// are interpolated; from 133 on, a key's value holds until the next key. Version 0 stands for a
// definition without a header.
TEST_F(MeshTextReader, VersionsChooseInterpolatedOrSteppedTranslationKeys)
{
    struct Case
    {
        int32_t version;
        int32_t distinct; // translations kept for frames 0 to 10
    };
    for (const Case& c : {Case{0, 11}, Case{132, 11}, Case{133, 2}})
    {
        SCOPED_TRACE(c.version);
        const PackedMesh mesh = Load(Definition(c.version, Keys("Translation 0,0,0,0\nTranslation 10,10,-20,5\n")));
        ASSERT_NE(mesh, nullptr) << Trace();
        EXPECT_EQ(mesh->m_wTextVersion, c.version);
        const CMeshObject& root = mesh->m_root;
        // Each frame has an index into the list of distinct translations. With stepped keys frames
        // 0 to 9 share the first entry and frame 10 has the second, so 11 indices lead to 2
        // values.
        ASSERT_EQ(root.m_aTranslationIndex.GetSize(), 11);
        ASSERT_EQ(root.m_aTranslations.GetSize(), c.distinct);
        const Vec3& last = root.m_aTranslations[root.m_aTranslationIndex[10]];
        EXPECT_EQ(last.x, 10.0f);
        EXPECT_EQ(last.y, 20.0f); // y turned the game's way
        EXPECT_EQ(last.z, 5.0f);
        const Vec3& middle = root.m_aTranslations[root.m_aTranslationIndex[5]];
        // Halfway from 0 to 10, interpolation gives 5, while a stepped key still gives the 0 of
        // frame 0.
        EXPECT_EQ(middle.x, c.version >= 133 ? 0.0f : 5.0f);
    }
}

// Checks the value between two scale keys and the matrix made from a rotation key, both in one
// track.
TEST_F(MeshTextReader, ScaleKeysAreGeometricAndRotationKeysTurnInTheStoredSpace)
{
    const PackedMesh mesh = Load(Definition(
        133, Keys("TcbScale 0,1,1,1\nTcbScale 2,4,1,9\nTcbRotation 0,0,0,1,0\nTcbRotation 1,0,0,1,1.5707964\n", 3)));
    ASSERT_NE(mesh, nullptr) << Trace();
    const CMeshObject& root = mesh->m_root;
    // The track runs to frame 3, but the scale list ends with its last key at frame 2 and the
    // rotation index with its last key at frame 1, hence sizes 3 and 2.
    ASSERT_EQ(root.m_aScaleKeys.GetSize(), 3);
    // Frame 1 lies halfway between the keys, so each axis is the root of the product of its ends:
    // 1 and 4 give 2, 1 and 9 give 3. Linear steps would give 2.5 and 5.
    EXPECT_FLOAT_EQ(root.m_aScaleKeys[1].x, 2.0f);
    EXPECT_FLOAT_EQ(root.m_aScaleKeys[1].y, 1.0f);
    EXPECT_FLOAT_EQ(root.m_aScaleKeys[1].z, 3.0f);
    EXPECT_FLOAT_EQ(root.m_aScaleKeys[2].x, 4.0f);

    // A quarter turn about z: in the file x goes to -y (the step turns by minus the angle); stored, x goes to +y.
    ASSERT_EQ(root.m_aRotationIndex.GetSize(), 2);
    ASSERT_EQ(root.m_aRotations.GetSize(), 2);
    const Mat4& turned = root.m_aRotations[root.m_aRotationIndex[1]];
    // The angle in the text is a rounded quarter turn, so its cosine is not exactly zero and the
    // elements need a tolerance.
    EXPECT_NEAR(turned.m[0][0], 0.0f, 1e-6f);
    EXPECT_NEAR(turned.m[0][1], 1.0f, 1e-6f);
    EXPECT_NEAR(turned.m[1][0], -1.0f, 1e-6f);
    EXPECT_NEAR(turned.m[2][2], 1.0f, 1e-6f);
    const Mat4& rest = root.m_aRotations[root.m_aRotationIndex[0]];
    // The key at frame 0 has angle 0, and its matrix is compared exactly.
    EXPECT_EQ(rest.m[0][0], 1.0f);
    EXPECT_EQ(rest.m[1][1], 1.0f);
}

// The reader stores the object tree as a flat chain in text order, with the closing braces
// counted. This test checks those counts, both between objects and at the end of the text.
TEST_F(MeshTextReader, HierarchyPopsAndTrailingPops)
{
    // Root holding A, which holds B; then C inside the root.
    const PackedMesh mesh =
        Load(Definition(0, "Object A\n{\nObject B\n{\n}\n}\nObject C\n{\nRotor 1\nViewerFaced 1\nBarrel 2.9\n}\n"));
    ASSERT_NE(mesh, nullptr) << Trace();
    ASSERT_EQ(mesh->GetObjectCount(), 4);
    const CMeshObject* a = mesh->m_root.m_pNext;
    const CMeshObject* b = a->m_pNext;
    const CMeshObject* c = b->m_pNext;
    EXPECT_EQ(mesh->m_root.m_dwFlags, 0u);
    EXPECT_EQ(a->m_dwFlags, CMeshObject::FlagChild);
    EXPECT_EQ(b->m_dwFlags, CMeshObject::FlagChild);
    // The low bits hold how many objects were closed before this one: B and A end before C begins,
    // which makes 2. The flags of the three keywords in C are added to that.
    EXPECT_EQ(c->m_dwFlags, CMeshObject::FlagChild | CMeshObject::FlagRotor | CMeshObject::FlagViewerFaced |
                                CMeshObject::FlagBarrel | 2u);
    // The value 2.9 in the text loses its fraction.
    EXPECT_EQ(c->m_nBarrel, 2);
    EXPECT_EQ(c->m_strName, CStr("C"));
    // After C begins, C itself and the root are still to be closed. Those two braces have no
    // following object to carry them, so the mesh keeps their count.
    EXPECT_EQ(mesh->m_nTrailingPops, 2);

    // An empty root loads too, and its own closing brace is the one trailing pop.
    const PackedMesh single = Load(Definition(0, ""));
    ASSERT_NE(single, nullptr) << Trace();
    EXPECT_EQ(single->GetObjectCount(), 1);
    EXPECT_EQ(single->m_nTrailingPops, 1);
}

// Puts each group of lines into the root object and checks whether the definition loads. The cases
// that load show that the lines are accepted, not that they change the mesh.
TEST_F(MeshTextReader, LinesAcceptedWithoutEffectAndLinesThatFail)
{
    struct Case
    {
        const char* lines;
        bool loads;
    };
    const Case cases[] = {
        {"Screw 1,2,3\n", true},
        {"BonesList 2\n{\nBone Hip\nBone Knee,0.5\n}\n", true},
        {"Animation 1,2\n{\nTexture anything\nTcbScale 0,1,1,1\n}\n", true},
        {"position 1,2,3\n", true}, // keywords without regard to case
        {"\n", false},              // an empty line inside an object
        {"Bogus 1\n", false},
        {"} \n", false}, // "}" must be the whole line
        {"BonesList 1\n{\nBone a\nNotABone\n}\n", false},
        {"Animation 0,2\n{\nTcbScale 0,1,1,1\nSomething\n}\n", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lines);
        const PackedMesh mesh = Load(Definition(0, c.lines));
        // A refused line makes the whole load return null; no partly read mesh comes back.
        EXPECT_EQ(mesh != nullptr, c.loads);
    }
    // Without a header, the definition needs its "Materials" line first; a header needs its three lines.
    for (const char* text : {"Object Root\n{\n}\n", "Static\n{\nPlugIn 0\n}\nMaterials 0\n{\n}\n",
                             "Globals\nPlugIn 133\n}\nMaterials 0\n{\n}\n"})
        EXPECT_EQ(Load(text), nullptr) << text;
    EXPECT_NE(Trace().find("Mesh test, line "), std::string::npos);
    // A text whose line after the materials is no object loads with an empty root.
    const PackedMesh empty = Load("Materials 0\n{\n}\nAnything\n");
    ASSERT_NE(empty, nullptr) << Trace();
    // The one object is the root, which exists even when the text describes none.
    EXPECT_EQ(empty->GetObjectCount(), 1);
}

// Loads the same vertex lists with both kinds of faces and then with plain faces alone, to show
// which kind the mesh keeps and how many detail levels each gives.
TEST_F(MeshTextReader, PatchFacesWinOverPlainFaces)
{
    const std::string lists = "VertexList 4\n{\nVertex 0,0,0\nVertex 1,0,0\nVertex 1,1,0\nVertex 0,1,0\n}\n"
                              "UVVertexList 1\n{\nUVVertex 0,0\n}\nNormalList 1\n{\nNormal 0,0,1\n}\n";
    const std::string plain = "FaceList 1\n{\nFace 0,1,2,0,0,0,0\n}\n";
    // After the corners 0,1,2 and their three texture vertices come the six edge points
    // 0,1,1,2,2,0. They name the corners again, so the patch stays flat with straight edges.
    const std::string patch = "PatchFaceList 1\n{\nTriFace 0,1,2,0,0,0,0,1,1,2,2,0,0,0,0,0,0,0,0,0\n}\n";
    // Patches are turned into triangles during the load, so the level has to be set before it. The
    // fixture resets the levels after the test, so the setting does not reach other tests.
    SetLodTessellationLevel(0, 0);
    const PackedMesh both = Load(Definition(0, lists + plain + patch));
    ASSERT_NE(both, nullptr) << Trace();
    // The flat patch gives one triangle; the plain face is dropped.
    EXPECT_EQ(both->m_root.m_aFaces[0].GetSize(), 1);
    // An object with patches gets three detail levels, where the plain one below gets one.
    EXPECT_EQ(both->m_root.m_nLodCount, 3);
    // The patches and their positions are input for making triangles and are gone from the object
    // once the mesh is complete.
    EXPECT_TRUE(both->m_root.m_aPatches.IsEmpty());
    EXPECT_TRUE(both->m_root.m_aPositions.IsEmpty());

    const PackedMesh onlyPlain = Load(Definition(0, lists + plain));
    ASSERT_NE(onlyPlain, nullptr) << Trace();
    EXPECT_EQ(onlyPlain->m_root.m_nLodCount, 1);
    EXPECT_EQ(onlyPlain->m_root.m_aFaces[0].GetSize(), 1);
}

// Runs single slot lines through both syntaxes, then the extra values that some names carry, and
// last the names that must be refused.
TEST_F(MeshTextReader, SlotsOfBothSyntaxes)
{
    struct Case
    {
        int32_t version;
        const char* line;
        int32_t slot;
        CShort3 position;
        int32_t direction;
        int32_t elevation;
        // The slot itself is stored in the mesh, but its group is marked on the object whose block
        // holds the line, so the two are checked in different places.
        uint32_t objectFlags; // group flags the line gives the object
    };
    // Positions are stored times 256 with y negated: 1,2,0.5 becomes 256,-512,128. Angles count
    // 256 to a full turn. In the first case the target lies towards greater y, which is negative y
    // once stored, so the heading is 192. A pitch of 90 degrees gives 64, and a line without a
    // pitch gives 128. The older syntax gives the pitch in radians, so 1.5707964 is also 64.
    const Case cases[] = {
        // Newer syntax: "BC" and "BC1" name slot 0 of group 1; a pitch in degrees; the heading towards the target.
        {133, "Slot BC,1,2,0.5,1,3,0.5,90", 0, {256, -512, 128}, 192, 64, 0},
        {133, "Slot BC1,1,2,0.5,1,3,0.5,90", 0, {256, -512, 128}, 192, 64, 0},
        {133, "Slot SC2,0,0,0,1,0,0,45", 1, {0, 0, 0}, 0, 32, 0},
        {133, "Slot MI3,0,0,1,1,0,1", 10, {0, 0, 256}, 0, 128, 0x4000},
        {133, "Slot CE,0.5,0.25,2", 71, {128, -64, 512}, 0, 128, 0},
        {133, "Slot PR,0,0,0,-1,0,0", 72, {0, 0, 0}, 128, 128, 0},
        // Older syntax: letters, a number, six to eight values; count-1 names take 0 or 1.
        {132, "Slot BC,1,1,2,0.5,1,3,0.5", 0, {256, -512, 128}, 192, 128, 0},
        {132, "Slot TR,4,0,0,0,0,-1,0,1.5707964", 35, {0, 0, 0}, 64, 64, 0},
        {132, "Slot PR,0,0,0,0,1,0,0", 72, {0, 0, 0}, 0, 128, 0},
        {132, "Slot MI,2,0,0,0,1,0,0", 9, {0, 0, 0}, 0, 128, 0x2000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        const PackedMesh mesh = Load(Definition(c.version, std::string("Slots 1\n{\n") + c.line + "\n}\n"));
        ASSERT_NE(mesh, nullptr) << Trace();
        const CMeshSlot& slot = mesh->m_aSlots[c.slot];
        // Without boxes the mesh is not moved.
        EXPECT_EQ(slot.m_ptPos, c.position);
        EXPECT_EQ(slot.m_byDirection, c.direction);
        EXPECT_EQ(slot.m_byElevation, c.elevation);
        // The other flag bits are masked off, so 0 means that the line put the object into no
        // group.
        EXPECT_EQ(mesh->m_root.m_dwFlags & CMeshObject::GroupFlagsMask, c.objectFlags);
    }

    // The effects of the newer syntax: base vectors, extra values, the value word of "SL".
    const PackedMesh mesh = Load(Definition(133, "Slots 4\n{\nSlot BC2,1,2,3,0,0,0,0\nSlot SS1,4,5,6,0,0,0\n"
                                                 "Slot HT1,0,0,1,7.5\nSlot SL,0,0,0,1.5,2\n}\n"));
    ASSERT_NE(mesh, nullptr) << Trace();
    // BC2 fills entry 1 and SS1 entry 0 of separate arrays. These vectors stay in the units of the
    // text, with y negated but no factor of 256.
    EXPECT_EQ(mesh->m_avPointsA[1].y, -2.0f);
    EXPECT_EQ(mesh->m_avPointsB[0].z, 6.0f);
    // The value after the position of HT1 is kept as the bits of a float, with a count of how many
    // such values there are.
    EXPECT_EQ(mesh->m_aSlots[36].m_byParamCount, 1);
    EXPECT_EQ(mesh->m_aSlots[36].m_adwParams[0], BitsOf(7.5f));
    // The two values after the position of SL share one word, each times 256: 1.5 gives 384 in the
    // low half and 2 gives 512 in the high half.
    EXPECT_EQ(mesh->m_aSlots[75].m_dwPoint, 384u + (512u << 16));
    EXPECT_EQ(mesh->m_aSlots[1].m_dwValues, 7u);

    // Names the table does not know.
    for (const auto& [version, line] : std::vector<std::pair<int32_t, const char*>>{{133, "Slot PR1,0,0,0,1,0,0"},
                                                                                    {133, "Slot BC9,0,0,0,1,0,0,0"},
                                                                                    {133, "Slot XX,0,0,0"},
                                                                                    {132, "Slot TR,5,0,0,0,1,0,0"},
                                                                                    {132, "Slot MI,0,0,0,0,1,0,0"},
                                                                                    {133, "Slot B"}})
        EXPECT_EQ(Load(Definition(version, std::string("Slots 1\n{\n") + line + "\n}\n")), nullptr) << line;
}

// Checks the words a light line is turned into, first in the newer syntax, where lights are
// numbered by their order, then in the older one, where the line gives a number that counts from
// 1.
TEST_F(MeshTextReader, LightsOfBothSyntaxes)
{
    const PackedMesh newer =
        Load(Definition(133, "Lights 4\n{\nLight Head, 1,2,3,1,5,3,255,128,0,1,0.25\nOmni Lamp,0,-1,2,10,20,30,4\n"
                             "Light Bad, 1,2\nLight Tail,0,0,0,0,0,1,1,1,1,0.5,0\n}\n"));
    ASSERT_NE(newer, nullptr) << Trace();
    // Words 0 to 2 are the position with y negated, words 3 to 5 the colour and word 6 the
    // distance. Most words hold float bits and need FloatOf, but the heading in word 7 is a plain
    // integer.
    const uint32_t* head = newer->m_adwSpotLights[0];
    EXPECT_EQ(FloatOf(head[0]), 1.0f);
    EXPECT_EQ(FloatOf(head[1]), -2.0f);
    EXPECT_EQ(FloatOf(head[3]), 255.0f);
    EXPECT_EQ(FloatOf(head[6]), 3.0f);                 // distance: 3 + 0 / 2 + 0 / 4
    // The target lies towards greater y in the text, for which a slot line gives a heading of 192.
    // Code that compares the headings of lights and slots has to allow for this difference.
    EXPECT_EQ(head[7], 64u);                           // a quarter turn
    EXPECT_FLOAT_EQ(FloatOf(head[8]), std::tan(0.5f)); // half the angle
    EXPECT_FLOAT_EQ(FloatOf(head[9]), 1.5f);           // distance x angle / 2
    EXPECT_EQ(FloatOf(head[10]), 0.0f);
    EXPECT_EQ(FloatOf(head[11]), 0.25f);
    // The line without its values took no number: the next spot light is light 1.
    EXPECT_EQ(FloatOf(newer->m_adwSpotLights[1][6]), 1.0f);
    EXPECT_EQ(FloatOf(newer->m_adwSpotLights[1][10]), 0.0f); // straight up: dy x 10000
    // Each light also takes a slot: spot lights from slot 24 and omni lights from slot 28, by
    // index. "Tail" as light 1 is therefore in slot 25, and slot 26 stays unused because "Bad"
    // took no number.
    EXPECT_EQ(newer->m_aSlots[25].m_ptPos, CShort3(0, 0, 0));
    EXPECT_FALSE(newer->m_aSlots[26].IsUsed());
    EXPECT_EQ(FloatOf(newer->m_adwOmniLights[0][1]), 1.0f);
    // The newer line gives the distance of an omni light after the colour. The older line further
    // down gives it before the colour, so its 5 also ends up in word 6.
    EXPECT_EQ(FloatOf(newer->m_adwOmniLights[0][6]), 4.0f);
    EXPECT_EQ(newer->m_aSlots[28].m_ptPos, CShort3(0, 256, 512));

    const PackedMesh older =
        Load(Definition(132, "Lights 2\n{\nLight 3,1,2,3,1,2,4,0.5,2,7,10,20,30\nOmni 2,0,0,1,5,1,2,3\n}\n"));
    ASSERT_NE(older, nullptr) << Trace();
    // "Light 3" in the text is index 2 here, and its slot is 26.
    const uint32_t* spot = older->m_adwSpotLights[2];
    EXPECT_EQ(FloatOf(spot[3]), 10.0f);
    // The target is 1 away and the spread is 2, so half their product is 1. Using the angle of 0.5
    // would give 0.25.
    EXPECT_EQ(FloatOf(spot[9]), 1.0f * 2.0f * 0.5f); // the spread, not the angle
    EXPECT_EQ(FloatOf(spot[11]), 7.0f);
    EXPECT_EQ(FloatOf(older->m_adwOmniLights[1][6]), 5.0f);
    EXPECT_EQ(FloatOf(older->m_adwOmniLights[1][3]), 1.0f);
    EXPECT_TRUE(older->m_aSlots[26].IsUsed());
    EXPECT_TRUE(older->m_aSlots[29].IsUsed());
}

// What the reader refuses beyond the grammar: indices outside their lists, lights, tracks and counts out of range,
// too many vertices or levels. Each refusal names the mesh and the line.
TEST_F(MeshTextReader, OutOfRangeDefinitionsAreRefused)
{
    // With seven values a face has three vertices, three normals and a material. With ten values,
    // three texture vertices stand between the vertices and the normals. The cases below put a
    // wrong index into one of these places at a time.
    const std::string face = "FaceList 1\n{\nFace 0,1,2,0,0,0,0\n}\n";
    const std::string omni = "Omni Lamp, 0,0,2,255,200,100,3\n";
    std::string nested;
    // 65 objects inside the root go past the permitted depth of 64. Their braces are balanced, so
    // the depth is the reason for the refusal.
    for (int32_t level = 0; level < 65; ++level)
        nested += "Object L\n{\n";
    for (int32_t level = 0; level < 65; ++level)
        nested += "}\n";
    struct Case
    {
        int32_t version;
        std::string lines;
        std::string materials;
        // The part of the message that tells this refusal from the others; a null mesh alone could
        // have any cause.
        const char* trace;
    };
    const Case cases[] = {
        {0, TriangleLists() + "FaceList 1\n{\nFace 0,1,3,0,0,0,0\n}\n", "Texture wood.tex\n", "names vertex 3 of 3"},
        {0, TriangleLists() + "FaceList 1\n{\nFace 0,1,2,0,1,5,0,0,0,0\n}\n", "Texture wood.tex\n",
         "names texture vertex 5"},
        {0, TriangleLists() + "FaceList 1\n{\nFace 0,1,2,0,0,1,0\n}\n", "Texture wood.tex\n", "names normal 1"},
        {0, TriangleLists() + "FaceList 1\n{\nFace 0,1,2,0,0,0,1\n}\n", "Texture wood.tex\n", "names material 1"},
        {0, TriangleLists() + face, "", "needs a material"},
        {0, TriangleLists() + "PatchFaceList 1\n{\nTriFace 0,1,2,0,0,0,0,1,1,2,2,9,0,0,0,0,0,0,0,0\n}\n",
         "Texture wood.tex\n", "patch face 0 names vertex 9"},
        {0, TriangleLists() + face + "Object Bone\n{\nWeightsList 1\n{\nWeight 7,0.5\n}\n}\n", "Texture wood.tex\n",
         "name vertex 7 of the root's 3"},
        {0, "WeightsList 1\n{\nWeight 0,0.5\nWeight 1,0.5\n}\n", "Texture wood.tex\n", "more \"Weight\" lines"},
        {0, "Lights 1\n{\nLight 5,0,0,0,1,1,1,0.5,0.5,1,255,255,255\n}\n", "Texture wood.tex\n",
         "spot light number 5 outside 1 to 4"},
        {0, "Lights 1\n{\nOmni 0,0,0,0,3,255,255,255\n}\n", "Texture wood.tex\n", "omni light number 0"},
        {133, "Lights 5\n{\n" + omni + omni + omni + omni + omni + "}\n", "Texture wood.tex\n",
         "more than 4 omni lights"},
        {0, "Animation 4,2\n{\n}\n", "Texture wood.tex\n", "animation track 4 outside 0 to 3"},
        {0, "Animation -1,2\n{\n}\n", "Texture wood.tex\n", "animation track -1"},
        {0, "VertexList -1\n{\n}\n", "Texture wood.tex\n", "negative count -1"},
        {0, nested, "Texture wood.tex\n", "nested deeper than 64"},
    };
    for (const Case& c : cases)
    {
        // The nested definition is long, so the text shown with a failure is cut short.
        SCOPED_TRACE(c.lines.substr(0, 120));
        EXPECT_EQ(Load(Definition(c.version, c.lines, c.materials)), nullptr);
        const std::string trace = Trace();
        EXPECT_NE(trace.find(c.trace), std::string::npos) << trace;
        EXPECT_NE(trace.find("Mesh test, line "), std::string::npos);
    }

    // 21,846 faces of their own corners need 65,538 vertices: more than 16-bit faces reach.
    constexpr int32_t Faces = 21846;
    std::string lists = "VertexList " + std::to_string(3 * Faces) + "\n{\n";
    // Each vertex has its own x, so no two are equal and corners cannot be merged to get below the
    // limit.
    for (int32_t i = 0; i < 3 * Faces; ++i)
        lists += "Vertex " + std::to_string(i) + ",0,0\n";
    lists += "}\nNormalList 1\n{\nNormal 0,0,1\n}\nFaceList " + std::to_string(Faces) + "\n{\n";
    // Face f takes vertices 3f to 3f + 2, so no vertex serves two faces.
    for (int32_t f = 0; f < Faces; ++f)
        lists += "Face " + std::to_string(3 * f) + "," + std::to_string(3 * f + 1) + "," + std::to_string(3 * f + 2) +
                 ",0,0,0,0\n";
    lists += "}\n";
    EXPECT_EQ(Load(Definition(0, lists)), nullptr);
    EXPECT_NE(Trace().find("needs more than 65535 vertices"), std::string::npos);
}

// An object of patches beyond the triangle budget is left out with a trace line; the rest of the mesh loads.
TEST_F(MeshTextReader, PatchesBeyondTheBudgetLeaveTheirObjectOut)
{
    // Each quad gives two triangles here: 15,000 quads would make exactly 30,000, and one more
    // makes the 30,002 in the message.
    constexpr int32_t Quads = 15001;
    std::string patches = "VertexList 4\n{\nVertex 0,0,0\nVertex 1,0,0\nVertex 1,1,0\nVertex 0,1,0\n}\n"
                          "UVVertexList 1\n{\nUVVertex 0,0\n}\nPatchFaceList " +
                          std::to_string(Quads) + "\n{\n";
    // The quads all lie on the same four vertices, so the object is large in patches but not in
    // vertices.
    for (int32_t i = 0; i < Quads; ++i)
        patches += "QuadFace 0,1,2,3,0,0,0,0,0,1,1,2,2,3,3,0,0,0,0,0,0,0,0,0,0,0\n";
    patches += "}\n";
    const PackedMesh mesh = Load(Definition(0, "Object Big\n{\n" + patches + "}\nObject Small\n{\n" + TriangleLists() +
                                                   "FaceList 1\n{\nFace 0,1,2,0,0,0,0\n}\n}\n"));
    ASSERT_NE(mesh, nullptr) << Trace();
    EXPECT_NE(Trace().find("the object \"Big\" has patch faces of 30002 triangles, more than 30000; it is left out"),
              std::string::npos)
        << Trace();
    // The object left out keeps its place in the chain with an empty face list, so the one after
    // it is still found as its next object.
    const CMeshObject* big = mesh->m_root.m_pNext;
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->m_aFaces[0].GetSize(), 0);
    ASSERT_NE(big->m_pNext, nullptr);
    // "Small" brings its own vertex lists and plain face and loads as if "Big" had caused no
    // trouble.
    EXPECT_EQ(big->m_pNext->m_aFaces[0].GetSize(), 1);
}
