/*
 * Draws a model and its attachments into a screen rectangle with a camera of its own, then gives
 * the game its view back. Calls go in order: GraphModelViewBegin stores the current view and mesh
 * transform, GraphModelViewDraw sets camera and placement, GraphModelViewDrawPart adds parts on
 * top of that placement, and GraphModelViewEnd restores. CModelViewDrawing offers this as the
 * interface drawing service, first turning the window's view and selectors into a placement and
 * frame words. Frame words, saved view and world transform are shared, so one model view must end
 * before the next begins.
 */
#include "graphics/frame/ModelViews.h"

#include "core/MathTables.h"
#include "graphics/camera/CCamera.h"
#include "graphics/camera/CProjection.h"
#include "graphics/camera/CView.h"
#include "graphics/camera/CameraScreen.h"
#include "graphics/device/ByteAngles.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/MeshTransforms.h"
#include "graphics/device/RenderStates.h"
#include "graphics/frame/ObjectPlacement.h"
#include "graphics/frame/TimeOfDay.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshDrawState.h"
#include "graphics/particles/CParticles.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/particles/ParticleDraw.h"
#include "graphics/setup/GraphSetup.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{

// Serves as both x and y of the point the camera looks at and of the place where the model's pivot
// is put; the two uses must agree for the model to appear centred.
constexpr float ModelViewTarget = 16.0f;
constexpr int32_t ModelViewDrawType = 3;
constexpr uint32_t PlayerColourFlags = 2;
constexpr int32_t PivotSlot = 71;
constexpr uint8_t UnturnedDirection = 64;
constexpr int32_t FirstAttachmentSlot = 8;
// Angle bytes per radian, 256 / (2 * pi): a full turn is 256 steps.
constexpr float ModelViewAngleScale = 40.7437f;

// The defaults mean that nothing was saved; GraphModelViewEnd then leaves the view and the
// transform alone.
struct ModelViewSaved
{
    int32_t viewIndex = -1;
    decltype(GraphDriver.GraphTransformMesh) transform = nullptr;
};

ModelViewSaved& Saved()
{
    static ModelViewSaved saved;
    return saved;
}

// Cuts the fraction off, then wraps into one turn: pi/2 gives 64 and -pi/2 gives -64, which wraps
// to 192.
uint8_t AngleByte(float radians)
{
    return static_cast<uint8_t>(static_cast<int32_t>(radians * ModelViewAngleScale) & 255);
}

void Call(void (*entry)(int32_t), int32_t value)
{
    if (entry != nullptr)
        entry(value);
}

void FlushParticles()
{
    if (GraphDriver.GraphFlushParticles != nullptr)
        GraphDriver.GraphFlushParticles(1, 0);
}

// The lowest byte goes to out[0], the next to out[1]: 0x804020 gives 0.125, 0.25 and 0.5. Bits
// above 23 are ignored.
void SplitColour(uint32_t colour, float (&out)[3])
{
    for (int32_t c = 0; c < 3; ++c)
        out[c] = static_cast<float>((colour >> (8 * c)) & 0xFF) / 256.0f;
}

// The frames of a part from the model-view words, each below the mesh's count of that part.
void HandViewFrames(CMesh& mesh)
{
    const ModelViewFrames& words = GetModelViewFrames();
    int32_t frames[4] = {static_cast<int32_t>(words.first & 0xFFFF), static_cast<int32_t>(words.first >> 16),
                         static_cast<int32_t>(words.second & 0xFFFF), static_cast<int32_t>(words.second >> 16)};
    // A frame chosen for part 2 switches part 1 back to its first frame, so the two never both
    // follow the words.
    if ((words.second & 0xFFFF) != 0)
        frames[1] = 0;
    for (int32_t i = 0; i < 4; ++i)
    {
        // A count of 0 is treated as 1, which leaves frame 0. With five frames a request for 9
        // ends at frame 4.
        const int32_t n = std::max<int32_t>(mesh.m_awFrameCounts[i], 1);
        mesh.m_awCurrentFrames[i] = static_cast<uint16_t>(std::min(frames[i], n - 1));
    }
}

// The model or a part through its particle object, or its own drawing with or without the player's colours.
int32_t DrawShown(CMesh& mesh, CParticleSet* set, int32_t noPlayerColour)
{
    // The cast yields null for a null set as well as for another kind of set, and both fall
    // through to the mesh's own drawing.
    if (auto* particles = dynamic_cast<CParticles*>(set); particles != nullptr && particles->GetMesh() != nullptr)
        return particles->GetMesh()->DrawParticles(nullptr, particles, ModelViewDrawType, ParticleDrawMeshArg);
    // Player colours need a static mesh as well as the caller's consent; other kinds are drawn
    // with flags 0.
    const bool coloured = noPlayerColour == 0 && mesh.GetKind() == CMesh::KindStatic;
    return mesh.Draw(nullptr, ModelViewDrawType, coloured ? PlayerColourFlags : 0u);
}

void DrawAttachments(CStaticMesh& model, CMeshInfo* const (&meshes)[9], CParticleSet* const (&particles)[9],
                     int32_t noPlayerColour)
{
    // The same word that selects part 2 on the model selects part 1 on the attachments, so both
    // move together.
    const uint32_t partOneFrame = GetModelViewFrames().second;
    MeshModelAngles& angles = MeshModel();
    model.VisitAttachmentGroups([&](int32_t g) {
        // Entry 0 is the model itself, so group g takes mesh and particles from entry g + 1 and
        // its place from slot 8 + g.
        CMesh* mesh = MeshOf(meshes[g + 1]);
        if (mesh == nullptr)
            return;
        const CMeshSlot& slot = model.m_aSlots[FirstAttachmentSlot + g];
        // The angles are shared with the mesh drawing and changed for each attachment; this copy
        // puts the model's own back before the next group.
        const MeshModelAngles kept = angles;
        WorldTransform.Push();
        const int32_t a = slot.m_byDirection & 255;
        const Mat4 local = AttachmentSlotMatrix(slot);
        // The slot's direction plus a quarter turn, wrapped to a byte: 0 becomes 64 and 224
        // becomes 32.
        angles.direction = (a + 64) & 255;
        angles.pitch = 0;
        angles.roll = 0;
        WorldTransform.ComposeWithParent(local);
        // Unlike HandViewFrames, a frame past the end is not clamped: the attachment then shows
        // frame 0. A count of 0 acts as 1, so no non-zero frame passes.
        const bool turning = partOneFrame != 0 && partOneFrame < std::max<uint32_t>(mesh->m_awFrameCounts[1], 1u);
        for (int32_t i = 0; i < 4; ++i)
            mesh->m_awCurrentFrames[i] = 0;
        if (turning)
            mesh->m_awCurrentFrames[1] = static_cast<uint16_t>(partOneFrame);
        DrawShown(*mesh, particles[g + 1], noPlayerColour);
        WorldTransform.Pop();
        angles = kept;
    });
}

} // namespace

ModelViewFrames& GetModelViewFrames()
{
    static ModelViewFrames frames;
    return frames;
}

float& ModelViewFov()
{
    static float fov = 4.0f;
    return fov;
}

// Must run before the drawing, which replaces the current view. There is one saved record, so a
// second call before GraphModelViewEnd overwrites the first.
void GraphModelViewBegin()
{
    Saved().viewIndex = CProjection::GetCurrentViewIndex();
    Saved().transform = GraphDriver.GraphTransformMesh;
}

// Writes each value to both the frame's light state and the graphics setup data, which must agree.
// GraphModelViewEnd does not put the old lights back, so they last until something sets them
// again.
void GraphModelViewSetLights(uint32_t light, uint32_t ambient, float x, float y, float z)
{
    RendererLightState& state = GetLightState();
    GraphSetupState& setup = GraphSetupData();
    const float direction[3] = {x, y, z};
    float colour[3];
    float lit[3];
    SplitColour(light, colour);
    SplitColour(ambient, lit);
    for (int32_t c = 0; c < 3; ++c)
    {
        state.sunDirection[c] = direction[c];
        setup.lightDirection[c] = direction[c];
        state.sunColor[c] = colour[c];
        setup.sun[c] = colour[c];
        state.ambient[c] = lit[c];
        state.ambientObjects[c] = lit[c];
        setup.meshAmbient[c] = lit[c];
    }
}

int32_t GraphModelViewDraw(CMeshInfo* const (&meshes)[9], CParticleSet* const (&particles)[9],
                           const ModelViewPlacement& placement)
{
    CMesh* model = MeshOf(meshes[0]);
    // No model counts as success with nothing drawn, so the caller can tell it from the 0 of a
    // rectangle off the screen.
    if (model == nullptr)
        return 1;
    const CameraScreen screen = GetCameraScreen();
    const int32_t* r = placement.rect;
    // Right and bottom must lie strictly below the screen size: at width 800 a right edge of 799
    // passes and 800 does not. Both early returns come before any render state changes, so they
    // have nothing to restore.
    if (r[0] < 0 || r[1] < 0 || static_cast<float>(r[2]) >= screen.width || static_cast<float>(r[3]) >= screen.height)
        return 0;

    Call(GraphDriver.GraphZTest, 0);
    Call(GraphDriver.GraphZWrite, 1);
    // Particles collected so far are sent before the camera changes, or they would be drawn with
    // the window's view. The flush after the model does the same for the window's own particles
    // before the viewport widens.
    FlushParticles();
    Call(GraphDriver.GraphZTest, 1);
    // The window is drawn without fog.
    FogAllowed() = 0;
    // Packs the two numbers as PlacementOf found them: low 5 and high 3 give 0x3005. The low one
    // must stay under 4096 or it runs into the high one.
    MeshTransforms().appearance = placement.textureLow | placement.textureHigh << 12;
    GraphSelectMeshTransform(2);

    const CViewRect rect{r[0], r[1], r[2], r[3]};
    {
        CCamera camera;
        camera.perspective = ModelViewFov();
        // The target lies on the window's own ground, height 0.
        camera.height = 0.0f;
        camera.fixedHeight = 0.0f;
        camera.SetView(ModelViewTarget, ModelViewTarget, placement.distance, placement.angle1, placement.angle2, 1);
        CView view;
        view.SetRect(rect, -1);
        CProjection::GetCurrentCamera() = camera;
        // Comes before the scale is set, which acts on the view that is current by then;
        // SetupProjection follows last, once camera, viewport and scale are in place.
        CProjection::SetPreviewView(view);
        CProjection::SetViewport(rect);
        CProjection::GetCurrentView().scale = 1.0f;
        CProjection::SetupProjection();
    }

    // The pivot in the model's own axes (the unturned direction), (0, 0) when the mesh has no such slot.
    CShort3 pivot;
    if (meshes[0]->GetSlotPos(PivotSlot, UnturnedDirection, pivot) == 0)
        pivot = CShort3();
    HandViewFrames(*model);

    const float c = std::cos(placement.yaw);
    const float s = std::sin(placement.yaw);
    const float px = static_cast<float>(pivot.x) / 256.0f;
    const float py = static_cast<float>(pivot.y) / 256.0f;
    const uint8_t yaw = AngleByte(placement.yaw);
    const uint8_t pitch = AngleByte(placement.pitch);
    const uint8_t roll = AngleByte(placement.roll);
    WorldTransform.SetRotation(yaw, pitch, roll);
    // Subtracts the pivot after turning it by yaw, so the pivot lands on the target. With yaw pi/2
    // and a pivot of (256, 0), px is 1 and the turned pivot (0, 1), so the model goes to (16, 15).
    // Pitch and roll are not part of this correction.
    WorldTransform.SetTranslation(ModelViewTarget + placement.offsetX - c * px + s * py,
                                  ModelViewTarget + placement.offsetY - s * px - c * py, 0.0f);
    MeshModelAngles& angles = MeshModel();
    // The mesh drawing reads these bytes beside the matrix, so they repeat the angles just given
    // to it. Barrel and rotor are zeroed so that no angle of an earlier object shows.
    angles.direction = yaw;
    angles.pitch = pitch;
    angles.roll = roll;
    angles.barrel = 0;
    angles.rotor = 0;

    DrawShown(*model, particles[0], placement.noPlayerColour);
    if (auto* staticModel = model->GetKind() == CMesh::KindStatic ? dynamic_cast<CStaticMesh*>(model) : nullptr)
        DrawAttachments(*staticModel, meshes, particles, placement.noPlayerColour);

    FlushParticles();
    const CViewRect whole{0, 0, static_cast<int32_t>(screen.width), static_cast<int32_t>(screen.height)};
    // Reopens the whole screen for what is drawn next; the game's own view returns later, in
    // GraphModelViewEnd.
    CProjection::SetViewport(whole);
    FogAllowed() = 1;
    // The window's camera followed nothing; the current camera keeps no reference from it.
    CProjection::GetCurrentCamera().SetFollowed(nullptr);
    return 1;
}

int32_t GraphModelViewDrawModel(const std::vector<InterfaceMeshEntry>& entries, const ModelViewPlacement& placement)
{
    if (entries.empty())
        return 1;
    CMeshInfo* meshes[9] = {};
    CParticleSet* particles[9] = {};
    for (const InterfaceMeshEntry& entry : entries)
    {
        const int32_t slot = entry.index < 0 ? -1 : entry.index;
        // Entries outside the nine slots are dropped. When two share an index the later one wins,
        // and without an entry 0 nothing is drawn.
        if (slot < 0 || slot >= 9)
            continue;
        meshes[slot] = entry.mesh;
        particles[slot] = entry.particles;
    }
    return GraphModelViewDraw(meshes, particles, placement);
}

// Composes onto the world transform in force, so the model must have been placed by
// GraphModelViewDraw first. Unlike that function it returns 0 when there is no mesh.
int32_t GraphModelViewDrawPart(CMeshInfo* info, CParticleSet* particles, float yaw, float pitch, float roll, float x,
                               float y, float z, int32_t noPlayerColour)
{
    CMesh* mesh = MeshOf(info);
    if (mesh == nullptr)
        return 0;
    WorldTransform.Push();
    // The part's own turn, at the offset in the model's axes.
    float rows[3][3];
    // The added quarter turn matches the 64 steps DrawAttachments adds to a slot's direction.
    RotationFromAngles(AngleByte(yaw + std::numbers::pi_v<float> / 2.0f), AngleByte(pitch), AngleByte(roll), rows);
    Mat4 local = MatrixIdentity();
    for (int32_t i = 0; i < 3; ++i)
    {
        for (int32_t j = 0; j < 3; ++j)
            local.m[i][j] = rows[i][j];
    }
    // The offset goes into the fourth row, the translation row of this matrix layout.
    local.m[3][0] = x;
    local.m[3][1] = y;
    local.m[3][2] = z;
    WorldTransform.ComposeWithParent(local);
    HandViewFrames(*mesh);
    const int32_t drawn = DrawShown(*mesh, particles, noPlayerColour);
    WorldTransform.Pop();
    return drawn != 0 ? 1 : 0;
}

void GraphModelViewEnd()
{
    // Depth writing is off while the collected triangles are drawn, so they do not hide one
    // another through the depth buffer, and is on again for what follows.
    Call(GraphDriver.GraphZWrite, 0);
    if (GraphDriver.GraphDrawCollectedTriangles != nullptr)
        GraphDriver.GraphDrawCollectedTriangles();
    Call(GraphDriver.GraphZWrite, 1);
    const ModelViewSaved& saved = Saved();
    if (saved.viewIndex >= 0)
        CProjection::SelectView(saved.viewIndex);
    if (saved.transform != nullptr)
        GraphDriver.GraphTransformMesh = saved.transform;
    GraphSelectMeshTransform(1);
}

namespace
{

ModelViewPlacement PlacementOf(const InterfaceMeshView& view)
{
    ModelViewPlacement p;
    std::copy(std::begin(view.rect), std::end(view.rect), p.rect);
    p.distance = view.viewValue;
    p.angle1 = view.viewB;
    p.angle2 = view.viewC;
    p.yaw = view.angles[0];
    p.pitch = view.angles[1];
    p.roll = view.angles[2];
    p.offsetX = view.offsetX;
    p.offsetY = view.offsetY;
    // Colour and player share one word: 0x3005 splits into colour 3 above bit 12 and player 5
    // below.
    p.textureHigh = view.colourPlayer >> 12;
    p.textureLow = view.colourPlayer & 0xFFF;
    p.noPlayerColour = view.drawMode;
    return p;
}

// The window's selectors are the model-view frame words.
void TakeSelectors()
{
    // Selector i becomes the frame of part i. Each draw entry point calls this first, so a change
    // of the selectors takes effect at the next draw.
    const InterfaceMeshSelectorState& s = MeshSelectors();
    GetModelViewFrames().first = s.selectors[0] | static_cast<uint32_t>(s.selectors[1]) << 16;
    GetModelViewFrames().second = s.selectors[2] | static_cast<uint32_t>(s.selectors[3]) << 16;
}

} // namespace

int32_t CModelViewDrawing::DrawSlots(CMeshInfo* const (&meshes)[9], CParticles* const (&particles)[9],
                                     const InterfaceMeshView& view)
{
    TakeSelectors();
    // Each pointer converts to its base type, but an array of them does not, hence the copy.
    CParticleSet* sets[9] = {};
    std::copy(std::begin(particles), std::end(particles), sets);
    return GraphModelViewDraw(meshes, sets, PlacementOf(view));
}

int32_t CModelViewDrawing::DrawList(const std::vector<InterfaceMeshEntry>& entries, const InterfaceMeshView& view)
{
    TakeSelectors();
    return GraphModelViewDrawModel(entries, PlacementOf(view));
}

int32_t CModelViewDrawing::DrawObject(CMeshInfo* mesh, int32_t x, int32_t y, int32_t angle, float a, float b, float c,
                                      int32_t drawMode)
{
    TakeSelectors();
    // The button's table places a mesh at (x, y) in 1/256 cell, turned by an angle byte; a, b and c turn it further.
    const float yaw = static_cast<float>(angle & 255) / ModelViewAngleScale;
    // An angle byte of 64 is about 1.571 radians before a is added, and an x of 128 is half a
    // cell. The mesh stands at height 0 and has no particle object.
    return GraphModelViewDrawPart(mesh, nullptr, yaw + a, b, c, static_cast<float>(x) / 256.0f,
                                  static_cast<float>(y) / 256.0f, 0.0f, drawMode);
}

void CModelViewDrawing::SetLight(uint32_t colour1, uint32_t colour2, float x, float y, float z)
{
    // The base call keeps the light readable through InterfaceMeshLightState; the second call
    // hands it to the renderer.
    CInterfaceMeshDrawing::SetLight(colour1, colour2, x, y, z);
    GraphModelViewSetLights(colour1, colour2, x, y, z);
}

// Pairs with RestoreView, with the draws in between.
void CModelViewDrawing::SaveView()
{
    GraphModelViewBegin();
}

void CModelViewDrawing::RestoreView()
{
    GraphModelViewEnd();
}
