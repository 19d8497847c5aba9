// The placement previews of a view: ghosts of what the player is about to place, drawn after the static objects,
// green or red by the placement check, with their level of detail, frames, particles and building part meshes.
#include "core/MathTables.h"
#include "graphics/camera/CProjection.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/MeshTransforms.h"
#include "graphics/effects/CMeshEffect.h"
#include "graphics/frame/CPlacementPreviews.h"
#include "graphics/frame/CollectedRoom.h"
#include "graphics/frame/FrameState.h"
#include "graphics/frame/ObjectPasses.h"
#include "graphics/frame/ObjectPlacement.h"
#include "graphics/frame/TimeOfDay.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshDrawState.h"
#include "graphics/particles/CParticles.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/particles/ParticleDraw.h"
#include "graphics/setup/GraphSetup.h"
#include "graphics/terrain/TerrainPick.h"
#include "graphics/terrain/TerrainState.h"
#include "objects/CGeneric.h"
#include "objects/Footprints.h"
#include "objects/units/CMoveable.h"
#include "world/CellLayers.h"
#include "world/GroundHeight.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <vector>

namespace
{

// Offsets from -3 to 3 on both axes, 49 cells in all, are tried when a footprint is searched for a
// cell in view.
constexpr int32_t PreviewFootprintReach = 3;
constexpr uint32_t PreviewBridgeCell = 5;
// Part group g belongs to slot 8 + g of the drawn mesh.
constexpr int32_t SetFirstSlot = 8;
constexpr uint32_t TintedDrawFlags = 0;
constexpr uint32_t PlainDrawFlags = 2;

// A followed unit of the flying kind in the air is drawn where it is, not on the ground below it.
bool FlyingUnderWay(CGeneric* object)
{
    const CMoveable* unit = object != nullptr ? object->AsMoveable() : nullptr;
    return unit != nullptr && unit->GetMovementKindOfUnit() == CMoveable::MovementFlying && unit->IsSecondMode() == 0;
}

bool OnBridge(const CShort3& p)
{
    // The inside test comes before the lookup because the index of a cell off the map must not be
    // used on the layer.
    const int32_t x = p.GetCellX();
    const int32_t y = p.GetCellY();
    return IsCellInside(x, y) &&
           (CellLayers().cellWord[CellIndex(x, y)] & CCellLayers::CellTypeMask) == PreviewBridgeCell;
}

// Where a preview stands this frame; false when it is not drawn at all.
bool PlaceOf(const CPlacementPreview& preview, int32_t level, CShort3& out)
{
    // The cursor kind is settled first, so it stands at the picked cell even if a followed object
    // is set. A negative pick or a level 1 view shows no cursor preview.
    if (preview.kind == CPlacementPreview::KindCursor)
    {
        const TerrainPickState& pick = TerrainPick();
        if (pick.x < 0 || level == 1)
            return false;
        // The centre of the picked cell in 1/256 cell: cell 10 gives 10 * 256 + 128 = 2688. The
        // level goes above the 13 height bits of z, so level 1 is 8192.
        out.SetU(static_cast<uint16_t>(pick.x * 256 + 128), static_cast<uint16_t>(pick.y * 256 + 128),
                 static_cast<uint16_t>((pick.level & 7) << 13));
        SnapToSurface(out);
        return true;
    }
    if (preview.followed != nullptr)
    {
        out.Copy(preview.followed->GetPosition());
        if (!FlyingUnderWay(preview.followed))
            SnapToSurface(out);
        return true;
    }
    out = preview.position;
    return true;
}

// The preview's own cell must lie in the view rectangle, ends included. If that cell is not in
// view, another cell of the footprint may be, which keeps a large building drawn while only part
// of it shows.
bool InView(const CPlacementPreview& preview, const CShort3& p)
{
    const TerrainViewRect& r = ViewRect();
    const int32_t x = p.GetCellX();
    const int32_t y = p.GetCellY();
    if (x < r.x0 || x > r.x1 || y < r.y0 || y > r.y1)
        return false;
    if (IsCellInView(x, y))
        return true;
    const CMeshInfo* mesh = preview.meshes[0];
    // The top two bits of the direction byte are the quarter turn: 64 to 127 takes footprint 1.
    // Without a first mesh the footprint is empty.
    const uint32_t footprint = mesh != nullptr ? mesh->m_footprints[(preview.angles[0] >> 6) & 3] : 0u;
    if (std::popcount(footprint & 0xFFFFu) <= 1)
        return false;
    for (int32_t dx = -PreviewFootprintReach; dx <= PreviewFootprintReach; ++dx)
    {
        for (int32_t dy = -PreviewFootprintReach; dy <= PreviewFootprintReach; ++dy)
        {
            if (FootprintWordCovers(dx, dy, footprint) && IsCellInView(x + dx, y + dy))
                return true;
        }
    }
    return false;
}

// The distance the passes sort by: largest + middle / 2 + smallest / 4 of the differences, in 1/256 cell.
int32_t ApproximateDistance(const CShort3& p, const int32_t eye[3])
{
    // Needs no square root and only serves the order. Differences of 300, 400 and 1200 give 1200 +
    // 200 + 75 = 1475, where the true distance is 1300. The mask takes the level bits off z.
    int32_t d[3] = {std::abs(static_cast<int32_t>(p.GetUX()) - eye[0]),
                    std::abs(static_cast<int32_t>(p.GetUY()) - eye[1]),
                    std::abs(static_cast<int32_t>(p.z & 0x1FFF) - eye[2])};
    std::sort(std::begin(d), std::end(d));
    return d[2] + d[1] / 2 + d[0] / 4;
}

// A preview held by value with its place for this frame and its sort key, so sorting leaves the
// table's records as they are.
struct Copy
{
    CPlacementPreview preview;
    CShort3 place;
    int32_t distance = 0;
};

std::vector<Copy>& PreviewCopies()
{
    // Kept between calls so that clearing it leaves the capacity for the next one. All calls share
    // it, so GraphDrawPreviews must not be entered again while it runs.
    static std::vector<Copy> copies;
    return copies;
}

CStaticMesh* AsStatic(CMesh* mesh)
{
    return mesh != nullptr && mesh->GetKind() == CMesh::KindStatic ? dynamic_cast<CStaticMesh*>(mesh) : nullptr;
}

// Goes one step from an instance to its base mesh; the argument must not be null.
CStaticMesh* BaseMeshOf(CStaticMesh* mesh)
{
    return mesh->GetBaseMesh() != nullptr ? mesh->GetBaseMesh() : mesh;
}

bool IsSkinned(CMesh* mesh)
{
    CStaticMesh* s = AsStatic(mesh);
    return s != nullptr && (BaseMeshOf(s)->m_root.m_dwFlags & CMeshObject::FlagSkinned) != 0;
}

void SetFrames(CMesh* mesh, const int32_t (&frames)[CPlacementPreview::PartCount])
{
    for (int32_t i = 0; i < CPlacementPreview::PartCount; ++i)
    {
        // A part without frames counts as having one, which keeps the clamp's range valid. With 5
        // frames, a wanted 9 becomes 4 and a negative one 0.
        const int32_t n = std::max<int32_t>(mesh->m_awFrameCounts[i], 1);
        mesh->m_awCurrentFrames[i] = static_cast<uint16_t>(std::clamp(frames[i], 0, n - 1));
    }
}

// The tint of kinds 1 (green) and 2 (red) on the lit ambient; the first copy takes the old second copy.
void Tint(int32_t kind, bool skinned, const float (&kept)[3])
{
    // Indexed by kind, then by plain or skinned mesh, then by colour channel; skinned meshes are
    // shifted harder.
    static constexpr float Shifts[2][2][3] = {
        {{-0.5f, 1.0f, -0.5f}, {-2.0f, 2.0f, -2.0f}},
        {{1.0f, -0.5f, -0.5f}, {2.0f, -2.0f, -2.0f}},
    };
    const float(&shift)[3] = Shifts[kind == CPlacementPreview::KindValid ? 0 : 1][skinned ? 1 : 0];
    float* second = GraphSetupData().meshAmbient;
    float* first = GetLightState().ambientObjects;
    for (int32_t c = 0; c < 3; ++c)
    {
        first[c] = kept[c];
        // A kept 0.3 in all channels becomes -0.2, 1.0, -0.2 for a valid plain mesh, the green
        // being cut from 1.3.
        second[c] = std::clamp(kept[c] + shift[c], -1.0f, 1.0f);
    }
}

void DrawParticlesHere(CParticleSet* set, int32_t detail, uint32_t flags)
{
    auto* particles = dynamic_cast<CParticles*>(set);
    if (particles != nullptr && particles->GetMesh() != nullptr)
        particles->GetMesh()->DrawParticles(nullptr, particles, detail, static_cast<int32_t>(flags));
}

// The building part meshes at the attachment slots of the drawn mesh's objects.
void DrawSet(CStaticMesh& drawn, const CPlacementPreview& preview, int32_t detail, uint32_t flags)
{
    MeshModelAngles& model = MeshModel();
    drawn.VisitAttachmentGroups([&](int32_t g) {
        CMesh* mesh = MeshOf(preview.set[g]);
        if (mesh == nullptr)
            return;
        const CMeshSlot& slot = drawn.m_aSlots[SetFirstSlot + g];
        // Angles and matrix are saved for each part and put back after it; otherwise each part
        // would be placed relative to the one before.
        const MeshModelAngles savedAngles = model;
        WorldTransform.Push();
        const int32_t a = slot.m_byDirection & 255;
        const Mat4 local = AttachmentSlotMatrix(slot);
        // The slot's direction plus a quarter turn, wrapped to a byte: 224 gives 288 & 255 = 32.
        model.direction = (a + 64) & 255;
        model.pitch = 0;
        model.roll = 0;
        model.barrel = 0;
        WorldTransform.ComposeWithParent(local);
        const int32_t f1 = preview.frames[1];
        // A frame beyond this part's own count falls back to 0 and is not held at the last one:
        // frame 7 of 5 shows 0. SetFrames alone would clamp it to 4.
        const bool animated = preview.frames[2] != 0 && f1 < std::max<int32_t>(mesh->m_awFrameCounts[1], 1);
        const int32_t frames[CPlacementPreview::PartCount] = {0, animated ? f1 : 0, 0, 0};
        SetFrames(mesh, frames);
        mesh->Draw(nullptr, detail, flags);
        WorldTransform.Pop();
        model = savedAngles;
    });
}

// Overwrites the world matrix, the model angles and the appearance without restoring them;
// GraphDrawPreviews does that after the last copy. Only the tint is undone here.
void DrawCopy(const Copy& copy, int32_t level, const float eye[3])
{
    const CPlacementPreview& preview = copy.preview;
    const CShort3& at = copy.place;
    const float p[3] = {static_cast<float>(at.GetUX()) / 256.0f, static_cast<float>(at.GetUY()) / 256.0f,
                        static_cast<float>(at.z & 0x1FFF) / 256.0f};
    const float d2 = (eye[0] - p[0]) * (eye[0] - p[0]) + (eye[1] - p[1]) * (eye[1] - p[1]) +
                     (eye[2] - p[2]) * (eye[2] - p[2]);
    // The second group, meshes 3 to 5 and particles 1, serves level 1, bridge cells and followed
    // units in the air. Without a mesh 3 the first group is used everywhere.
    const bool secondPart =
        preview.meshes[3] != nullptr &&
        (level == 1 || (level == 0 && OnBridge(at)) ||
         (preview.followed != nullptr && FlyingUnderWay(preview.followed)));
    const int32_t first = secondPart ? 3 : 0;
    CParticleSet* particles = preview.particles[secondPart ? 1 : 0];
    // The second mesh serves the far range and the third the middle one.
    const LodThresholds& t = ObjectLodThresholds();
    // The squared distance is compared directly, so the thresholds are read as squares too. A
    // distance equal to a threshold still counts as the nearer range.
    int32_t choice = 0;
    int32_t detail = 0;
    if (d2 > t.farDistance)
    {
        choice = 1;
        detail = 2;
    }
    else if (d2 > t.nearDistance)
    {
        choice = 2;
        detail = 1;
    }
    CMesh* own = MeshOf(preview.meshes[first]);
    CMesh* mesh = MeshOf(preview.meshes[first + choice]);
    int32_t frames[CPlacementPreview::PartCount] = {preview.frames[0], preview.frames[1], preview.frames[2],
                                                    preview.frames[3]};
    // With frame 2 set, frame 1 drives the attached parts in DrawSet, which reads the preview's
    // own values, while the main mesh holds 0.
    if (frames[2] >= 1)
        frames[1] = 0;
    if (own != nullptr)
        SetFrames(own, frames);
    if (mesh != nullptr)
        SetFrames(mesh, frames);

    WorldTransform.SetRotation(preview.angles[0], preview.angles[1], preview.angles[2]);
    WorldTransform.SetTranslation(p[0], p[1], p[2]);
    MeshModelAngles& model = MeshModel();
    model.direction = preview.angles[0];
    model.pitch = preview.angles[1];
    model.roll = preview.angles[2];
    model.barrel = 0;
    model.rotor = 0;
    // The player colour starts at bit 12, so colour 3 gives 0x3000; the other bits are cleared.
    MeshTransforms().appearance = preview.playerColour << 12;

    const bool tinted =
        preview.kind == CPlacementPreview::KindValid || preview.kind == CPlacementPreview::KindInvalid;
    float kept[3];
    std::copy(GraphSetupData().meshAmbient, GraphSetupData().meshAmbient + 3, kept);
    if (tinted)
        Tint(preview.kind, IsSkinned(mesh), kept);
    const uint32_t flags = tinted ? TintedDrawFlags : PlainDrawFlags;

    // Particles take the place of the mesh: when the chosen group has them, neither the mesh nor
    // its attached parts are drawn.
    if (particles != nullptr)
    {
        if (preview.kind == CPlacementPreview::KindCursor && particles->HasOwnPlace())
            particles->MoveTo(at);
        DrawParticlesHere(particles, detail, flags);
    }
    else if (mesh != nullptr)
    {
        // A preview without a mesh (none given, or one that failed to load) shows nothing but its particles.
        if (CStaticMesh* s = AsStatic(mesh))
            ReportUntexturedMesh(s);
        mesh->Draw(nullptr, detail, flags);
        CStaticMesh* drawn = AsStatic(mesh);
        if (preview.hasSet != 0 && drawn != nullptr)
            DrawSet(*drawn, preview, detail, flags);
    }

    if (tinted)
    {
        // Without this the next tinted copy would keep the shifted ambient as its starting point,
        // and the tints would add up.
        std::copy(kept, kept + 3, GraphSetupData().meshAmbient);
        std::copy(kept, kept + 3, GetLightState().ambientObjects);
    }
    ReserveCollectedRoom();
}

} // namespace

void GraphDrawPreviews(int32_t level)
{
    const std::vector<CPlacementPreview>& records = PlacementPreviews().GetRecords();
    if (GetFrameSwitches().previewsAndSelection == 0 || records.empty() || ViewRect().x0 == -1)
        return;
    std::vector<Copy>& copies = PreviewCopies();
    copies.clear();
    float eye[3] = {};
    CProjection::GetEyePos(eye[0], eye[1], eye[2]);
    const int32_t eye256[3] = {static_cast<int32_t>(eye[0] * 256.0f), static_cast<int32_t>(eye[1] * 256.0f),
                               static_cast<int32_t>(eye[2] * 256.0f)};
    for (const CPlacementPreview& preview : records)
    {
        CShort3 place;
        // PlaceOf has to run first, as it fills the place that the level and view tests read.
        if (!PlaceOf(preview, level, place) || place.GetLevel() != level || !InView(preview, place))
            continue;
        Copy copy;
        copy.preview = preview;
        copy.place = place;
        copy.distance = ApproximateDistance(place, eye256);
        copies.push_back(std::move(copy));
    }
    // Far to near; equal distances keep the table's order.
    std::stable_sort(copies.begin(), copies.end(),
                     [](const Copy& a, const Copy& b) { return a.distance > b.distance; });
    // DrawCopy sets these three absolutely, so they are saved once around the whole loop.
    const Mat4 placement = WorldTransform.GetWorld();
    const MeshModelAngles angles = MeshModel();
    const uint32_t appearance = MeshTransforms().appearance;
    for (const Copy& copy : copies)
        DrawCopy(copy, level, eye);
    WorldTransform.SetWorld(placement);
    MeshModel() = angles;
    MeshTransforms().appearance = appearance;
    // Drops the copied previews now instead of holding them until the next call.
    copies.clear();
}

// True only for exactly one record whose first mesh is an effect of the track type; a missing mesh
// answers false.
bool IsSingleTrackPreview()
{
    const std::vector<CPlacementPreview>& records = PlacementPreviews().GetRecords();
    if (records.size() != 1)
        return false;
    CMesh* mesh = MeshOf(records.front().meshes[0]);
    const auto* effect =
        mesh != nullptr && mesh->GetKind() == CMesh::KindEffect ? dynamic_cast<CMeshEffect*>(mesh) : nullptr;
    return effect != nullptr && effect->m_nType == CMeshEffect::TypeTrack;
}
