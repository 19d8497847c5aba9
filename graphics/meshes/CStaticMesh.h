#pragma once

#include "core/ArrayTypes.h"
#include "graphics/meshes/CMesh.h"
#include "graphics/meshes/CMeshObject.h"

#include <cstdint>
#include <functional>
#include <vector>

class CMeshTextLoad;
class CMeshVertexKeys;
class CRefCounted;
class CTexture;
struct CMeshTextFace;
template <int N>
class CMeshPointList;

// Texture slots hold one reference each and give it back through the texture service.
struct CTextureReleaser
{
    static void Release(CTexture* texture);
};
using CMeshTextureArray = CReleaseArray<CTexture, CTextureReleaser>;
// Makes a texture slot hold one more reference to the texture, giving back the one it held.
void HoldMeshTexture(CTexture*& slot, CTexture* texture);
// Gives back the reference a texture slot holds, if any, and empties the slot.
void ReleaseMeshTexture(CTexture*& slot);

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
    // Draws a skinned mesh (root flag FlagSkinned): the skin of the root's level of detail follows the bones, the
    // other mesh objects, by the skinning program, or on the processor when there is none or the bones do not fit
    // its registers.
    virtual int32_t DrawSkinned(CGeneric* object, int32_t drawType, uint32_t flags);
    // The lights of the mesh on the ground around the object (its light mask byte switches them).
    void AddLights(CGeneric* object) override;
    void AddSpotLights(CGeneric* object);
    void AddOmniLights(CGeneric* object);
    // The head lights' beams and the glows of lights, drawn with the object's placement current.
    void DrawSpotBeams(CGeneric* object) override;
    void DrawLampGlows(CGeneric* object) override;
    // Device buffers of every level of detail from the processor copies (1), after which the mesh objects keep one
    // level of detail on the processor; 0, with nothing kept, when a buffer cannot be made or filled.
    int32_t BuildDeviceBuffers();
    int32_t BuildSkinnedBuffers();
    // The most bones the skinning program's registers hold.
    static constexpr int32_t MaxDeviceBones = 28;
    // The bones with weights in a level of detail.
    int32_t CountWeightedBones(int32_t lod) const;
    // Draws the mesh at the current placement with its current frames and the current appearance word: its objects
    // through their hierarchy at the level of detail of the draw type, and the objects attached to its slots.
    // Answers 1 when this draw or an attached object's recorded a mouse selection. The placement, the stack depth
    // and the model angles are left as found.
    int32_t Draw(CGeneric* object, int32_t drawType, uint32_t flags) override;
    // Composes a mesh object's transform at its track's current frame onto the current placement: pivot or
    // translation key, viewer facing, barrel, rotor, rotation key and scale key. Sets the animation counter.
    int32_t TransformObject(const CMeshObject& object);
    // Where a slot of the attachment groups (8 to 15) lies for the given frames, walked as drawing does, relative
    // to the object's origin at direction 0 (1/256 cell), and with a direction the way the slot points. 0, with the
    // outputs untouched, for another slot, an unused one or one no object carries.
    int32_t GetSlotPose(const uint16_t frames[4], int32_t slot, CShort3& position, uint8_t* direction);
    // The point query of the game logic: an attachment slot placed by the walk at the frame (track 0; the other
    // tracks at their current frames) where an object carries it, else the slot as it stands.
    int32_t GetPoint(int32_t slot, int32_t frame, CShort3& out) override;
    int32_t GetSlotPosition(int32_t f0, int32_t f1, int32_t f2, int32_t f3, int32_t slot, CShort3& out);
    int32_t GetSlotPositionAndDirection(int32_t f0, int32_t f1, int32_t f2, int32_t f3, int32_t slot, CShort3& out,
                                        uint8_t& direction);
    // Reloads the textures of the objects, the materials and the instance overrides for the side colours of the
    // mask.
    void ReloadTextures(uint32_t flagMask);

    // A text definition (.aod) after the line the factory read first: 1 when it loaded; 0, with a trace line naming
    // the mesh and the line, when it is refused (the mesh may then hold part of it).
    int LoadText(CStream& stream, int32_t number);
    // Steps the factory runs after a text definition: moving the points and slots by half a cell when it gave
    // boxes, or the mesh height in cells for the single-cell footprint, then the footprints.
    void CenterOnCell();
    float ComputeHeight() const;
    // The four turned footprint words and cell-flag words, then the footprint extents.
    void ComputeFootprints();
    // Ground extents of the outline objects (depth 0 of the hierarchy) in 1/256 cell.
    void ComputeFootprintExtents();

    // The shadow textures: 32 x 32 black pictures of the outline objects (depth 0 of the hierarchy) whose alpha
    // grows with the covered cells around each pixel, mirrored left to right, with a border of two pixels.
    // The directional texture of a quarter turn (0..3), projected along the sun direction (towards the sun) and
    // remade when the stamp (the time of day) differs from the one it was made for; one reference is the caller's.
    // bounds gets the outline's minimum x, maximum x, minimum y and maximum y. An instance answers with its base's.
    CTexture* GetShadowTexture(int32_t quarter, uint32_t stamp, const float sun[3], float bounds[4]);
    void BuildShadowTexture(int32_t quarter, uint32_t stamp, const float sun[3]);
    // The outline seen from straight above, at most a quarter dark; replaces m_pShadowTexture.
    void BuildTopShadowTexture();
    // How dark the directional shadows are (0..1 of the sun's height); a developer variable.
    static float& ShadowStrength();

    // Steps of finishing a text definition. Objects of patch faces take three levels of detail where they are in
    // use (copies of level 0 for the others, which are empty for patch models).
    void CopyLodZero();
    // One level of detail (the object's m_nLod) of an object of patch faces, through the mesh builder; the skinned
    // form carries the root's bone weights through the tessellation. 0 when the level of detail would need more
    // vertices than its 16-bit indices reach.
    int32_t BuildRigidLod(CMeshObject& object, int32_t lod, const CMeshTextureArray& materials);
    int32_t BuildSkinnedLod(CMeshObject& object, int32_t lod, const CMeshTextureArray& materials);
    // Turns the bones' weights from root positions into root vertices and gives every bone the inverse of its
    // rest placement.
    void PrepareSkinning();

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

    // Whether the mouse lies in a projected triangle of the mesh objects whose selection spheres exist, at the
    // current placement and frames; on a hit the triangle's mean depth goes to depth. The first mesh object in chain
    // order that holds the point answers.
    int32_t PickTriangles(float& depth);

    // Number of objects in the chain, the root included.
    int32_t GetObjectCount() const;
    // Walks the objects of the mesh (the base's for an instance) at the current placement, scaled and moved by the
    // whole-mesh offset of the current frames, as the drawing does; for every attachment group g (0..7) an object
    // declares, visit(g) runs with that object's transform current. The placement is as it was afterwards.
    void VisitAttachmentGroups(const std::function<void(int32_t group)>& visit);

    CTexture* m_pShadowTexture = nullptr;
    CTexture* m_apShadowTextures[4] = {};
    CMeshShadowMask m_aShadowMasks[4];
    int32_t m_nTrailingPops = 0;
    CMeshTextureArray m_aMaterials;
    CMeshObject m_root;
    CStaticMesh* m_pBaseMesh = nullptr;
    CMeshTextureArray m_aInstanceTextures;
    float m_fScale = 1.0f;
    // The root object was found without any texture while drawing (reported once).
    bool m_bUntexturedReported = false;
    // Device buffers (CMeshDeviceBuffer) of each level of detail, and whether they were built.
    CRefCounted* m_apVertexBuffers[MeshLodCount] = {};
    CRefCounted* m_apIndexBuffers[MeshLodCount] = {};
    int32_t m_anBufferVertices[MeshLodCount] = {};
    int32_t m_anBufferIndices[MeshLodCount] = {};
    bool m_bDeviceBuffersBuilt = false;
    bool m_bBufferFailureReported = false;
    bool m_bSkinFallbackReported = false;

private:
    // Multiplies the placement's rotation by the instance scale, or divides it again.
    void ApplyScale(bool undo);
    // The root's translation key at track 1's frame moves the whole mesh.
    void AddWholeMeshOffset();
    // Frames beyond their track are reported once per mesh and drawn clamped to the track's last frame.
    void ReportFrames(CGeneric* object);
    // Tests a drawn mesh object's sphere against the mouse and completes the record it appends.
    bool RecordSelection(CMeshObject& meshObject, CGeneric* object, uint32_t flags);
    int32_t DrawSoftware(CGeneric* object, int32_t drawType, uint32_t flags, CTexture* editor);
    int32_t DrawHardware(CGeneric* object, int32_t drawType, uint32_t flags, CTexture* editor);
    void DrawDeviceGroup(CGeneric* object, CTexture* texture, int32_t lod, int32_t firstVertex, int32_t firstIndex,
                         int32_t primitives, int32_t vertexCount, uint32_t flags);
    bool DeviceBuffersReady(int32_t lod) const;
    // Builds the buffers when they are missing; false, reported once per mesh, when they cannot be made.
    bool PrepareDeviceBuffers(int32_t lod);
    void ReportDeepStack(CGeneric* object);
    static void KeepOneProcessorLod(CMeshObject& object, int32_t keep);
    static void FreeProcessorLod(CMeshObject& object, int32_t lod);
    int32_t SelectSkinned(CGeneric* object, uint32_t flags);
    void DrawSkinnedDevice(CGeneric* object, uint32_t flags, CTexture* editor);
    void DrawSkinnedSoftware(CGeneric* object, CTexture* editor);
    void CollectBoneMatrices();
    void DrawSkinnedGroup(CTexture* texture, int32_t firstVertex, int32_t firstIndex, int32_t primitives,
                          int32_t vertexCount);
    // Draws one glow sprite of a light at a mesh position.
    void DrawGlow(const float position[3], const float colour[3]);
    int32_t DrawAttached(const CMeshObject& carrierObject, CGeneric* object, int32_t drawType, uint32_t flags);

    bool m_bFramesReported = false;

    int ReadBody(CStream& stream, const char*& problem);

    int ReadText(CMeshTextLoad& load);
    int ReadMaterials(CMeshTextLoad& load);
    int ReadObject(CMeshTextLoad& load, CMeshObject& object);
    int ReadSlots(CMeshTextLoad& load, CMeshObject& object);
    int ReadLights(CMeshTextLoad& load);
    int ReadAnimation(CMeshTextLoad& load, CMeshObject& object);
    int ReadWeightsList(CMeshTextLoad& load, CMeshObject& object);
    int FinishText(CMeshTextLoad& load);
    int32_t BuildPatchLod(CMeshObject& object, int32_t lod, const CMeshTextureArray& materials, bool skinned);
    // Faces, material groups and tangent frames of a level of detail from faces sorted by material; 0 when the
    // vertices run out.
    int32_t FillLodFaces(CMeshObject& object, const std::vector<CMeshTextFace>& faces,
                         const CMeshPointList<3>& positions, const CMeshPointList<2>& uvs, CMeshPointList<3>& normals,
                         CMeshVertexKeys& keys);
};
