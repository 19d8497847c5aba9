// The static objects of a view: units, buildings, scenery and items drawn through their static meshes, with their
// look, tower units and equipment, and the object under the mouse picked from what was drawn.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CConsole.h"
#include "core/TraceLog.h"
#include "graphics/camera/CProjection.h"
#include "graphics/camera/ProjectionState.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/MeshTransforms.h"
#include "graphics/effects/EffectPasses.h"
#include "graphics/frame/CollectedRoom.h"
#include "graphics/frame/FrameEffects.h"
#include "graphics/frame/FrameState.h"
#include "graphics/frame/ObjectPasses.h"
#include "graphics/frame/ObjectPlacement.h"
#include "graphics/frame/TimeOfDay.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshDrawState.h"
#include "graphics/meshes/MeshSelection.h"
#include "graphics/particles/CParticles.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/setup/GraphSetup.h"
#include "graphics/terrain/TerrainPick.h"
#include "graphics/terrain/TerrainTranslate.h"
#include "objects/CBuilding.h"
#include "objects/CGhostObject.h"
#include "objects/CMapObject.h"
#include "objects/CParRecord.h"
#include "objects/equipment/CEffectItem.h"
#include "objects/units/CMoveable.h"
#include "objects/CellLookups.h"
#include "players/CLocalPlayer.h"

#include <algorithm>
#include <vector>

namespace
{

// Class ids are bit sets that contain the bits of their base: 0x10111 includes 0x111, so a
// building also passes as active, while the ghost id 0x1011 does not.
constexpr uint32_t ActiveClass = 0x111;
constexpr uint32_t BuildingClass = 0x10111;
constexpr uint32_t GhostClass = 0x1011;
constexpr uint32_t PassiveClass = 0x211;
constexpr uint32_t EquipmentClass = 0x1021;
constexpr uint32_t RPGUnitClass = 0x4300111;
constexpr uint32_t DrawFlags = 2;
constexpr float GhostDimming = 0.25f;
// The mesh slot a building's sale marker stands on, and the x of a slot that is not there.
constexpr int32_t MarkerSlot = 71;
constexpr int16_t MissingSlot = -32768;

bool Has(CGeneric* object, uint32_t classId)
{
    return (object->GetClassId() & classId) == classId;
}

CStaticMesh* StaticMeshOf(CMesh* mesh)
{
    // The kind is checked first, so the cast is tried just for meshes that call themselves static;
    // null gives null.
    return mesh != nullptr && mesh->GetKind() == CMesh::KindStatic ? dynamic_cast<CStaticMesh*>(mesh) : nullptr;
}

CStaticMesh* BaseOf(CStaticMesh* mesh)
{
    // Flags, textures and the reported mark are read from the base mesh, so meshes that share a
    // base are treated alike.
    return mesh->GetBaseMesh() != nullptr ? mesh->GetBaseMesh() : mesh;
}

// The texture the static pass groups objects by: the root object's own texture, else its first material's.
const void* RootTexture(CStaticMesh* mesh)
{
    // The pointer serves as an identity for grouping and as a test for null; nothing is read
    // through it here.
    if (mesh->m_root.m_pTexture != nullptr)
        return mesh->m_root.m_pTexture;
    return mesh->m_aMaterials.IsEmpty() ? nullptr : mesh->m_aMaterials[0];
}

// Objects whose meshes are skinned first, then by texture in the order the textures first appear (stable, so the
// picture does not depend on addresses).
void SortStatics()
{
    CPointerArray& list = StaticDrawList();
    struct Entry
    {
        int32_t skinned;
        int32_t group;
        void* object;
    };
    std::vector<Entry> entries;
    std::vector<const void*> textures;
    entries.reserve(static_cast<size_t>(list.GetSize()));
    for (int32_t i = 0; i < list.GetSize(); ++i)
    {
        auto* object = static_cast<CGeneric*>(list[i]);
        CStaticMesh* mesh = StaticMeshOf(MeshOf(object->GetMainMesh()));
        // An object without a static mesh keeps these defaults: it sorts behind the skinned ones
        // and shares group 0 with the first texture found.
        Entry e{1, 0, object};
        if (mesh != nullptr)
        {
            CStaticMesh* base = BaseOf(mesh);
            e.skinned = (base->m_root.m_dwFlags & CMeshObject::FlagSkinned) != 0 ? 0 : 1;
            const void* texture = RootTexture(base);
            auto it = std::find(textures.begin(), textures.end(), texture);
            // The index is taken before push_back, which may invalidate the iterator. For a new
            // texture it equals the slot about to be filled: textures A, B, A give groups 0, 1, 0
            // and the order A, A, B.
            e.group = static_cast<int32_t>(it - textures.begin());
            if (it == textures.end())
                textures.push_back(texture);
        }
        entries.push_back(e);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.skinned != b.skinned ? a.skinned < b.skinned : a.group < b.group;
    });
    // The list is reordered in place and keeps its size, so every entry is overwritten with one of
    // the same objects.
    for (int32_t i = 0; i < list.GetSize(); ++i)
        list[i] = entries[static_cast<size_t>(i)].object;
}

uint32_t AppearanceOf(CGeneric* object)
{
    const uint32_t m = object->GetMaxHitPoints();
    const uint32_t h = object->GetHitPoints();
    // The +1 keeps the step below 16 with hit points between 0 and the maximum: 25 of 100 gives
    // 1200 / 101 = 11, and 0 of 100 gives 1600 / 101 = 15. A maximum of 0 counts as undamaged.
    const uint32_t damage = m != 0 ? 16u * (m - h) / (m + 1u) : 0u;
    const uint32_t player = static_cast<uint32_t>(object->GetColourValue()) & 0xFFFu;
    // The player value fills bits 12 to 23 and the damage step bits 24 to 27; the masks keep the
    // two from running into each other.
    return object->GetColourByte() | player << 12 | (damage & 15u) << 24;
}

void StoreRotor(CGeneric* object)
{
    MeshModel().rotor = object->GetSpinByte() & 0xFF;
}

// Lowers (or raises) the lit ambient of the objects by a step, each channel kept within -1..1.
void ShiftAmbient(float step)
{
    float* second = GraphSetupData().meshAmbient;
    float* first = GetLightState().ambientObjects;
    for (int32_t c = 0; c < 3; ++c)
    {
        // The value before the step is copied first, so ambientObjects ends up one step behind
        // meshAmbient.
        first[c] = second[c];
        second[c] = std::clamp(second[c] + step, -1.0f, 1.0f);
    }
}

bool IsDimmedGhost(CGeneric* object)
{
    if (!Has(object, GhostClass))
        return false;
    auto* ghost = dynamic_cast<CGhostObject*>(object);
    // A ghost class id without a CGhostObject behind it has no flags to read and is dimmed.
    return ghost == nullptr || (ghost->GetGhostFlags() & CGhostObject::GhostUndimmed) == 0;
}

} // namespace

void ReportUntexturedMesh(CStaticMesh* mesh)
{
    CStaticMesh* base = BaseOf(mesh);
    // The mark sits on the base mesh, so the message appears once per base however many objects
    // and frames use it.
    if (RootTexture(base) != nullptr || base->m_bUntexturedReported)
        return;
    base->m_bUntexturedReported = true;
    TraceLog("%s: SimpleMesh error\n", base->m_strName.c_str());
    if (CConsole* console = CConsole::GetInstance())
        console->Print("%s: SimpleMesh error\n", base->m_strName.c_str());
}

namespace
{

CPlayer* LocalPlayer()
{
    // Without a local controller there is no local player, and callers must expect null.
    const CLocalPlayer* controller = CGame::GetLocalController();
    return controller != nullptr ? controller->GetPlayer() : nullptr;
}

// The carried equipment of an active object that the local player may see, drawn at the owner's placement.
void DrawEquipment(CGeneric* owner, int32_t detail)
{
    CPlayer* local = LocalPlayer();
    const int32_t count = owner->GetEquipmentCount();
    for (int32_t i = 0; i < count; ++i)
    {
        CGeneric* item = owner->GetEquipment(i);
        // Ownership is compared for each item, so the equipment of other players' units is not
        // drawn.
        if (item == nullptr || !Has(item, EquipmentClass) || owner->GetPlayer() != local)
            continue;
        // An ended sign stays with its holder until its aura returns, and a sign may wait unseen while it matters
        // not (regeneration at full strength).
        if (const auto* sign = dynamic_cast<const CEffectItem*>(item); sign != nullptr && sign->IsShown() == 0)
            continue;
        CMesh* mesh = MeshOf(item->GetMainMesh());
        if (mesh == nullptr)
            continue;
        // The item is drawn at whatever placement is current, so the caller must have placed the
        // owner beforehand; only the frames are set per item.
        HandFramesOver(item, mesh);
        mesh->Draw(item, detail, DrawFlags);
    }
}

// A global effect over an object: at slot 71 of its first mesh (turned by its direction) when the mesh has it, else
// at its position, with its angles.
void DrawMarkerEffect(int32_t which, CGeneric* object, int32_t directionOverride, int32_t detail)
{
    CParticles* particles = GetGlobalEffect(which);
    CMesh* mesh = MeshOf(object->GetMainMesh());
    if (particles == nullptr || particles->GetMesh() == nullptr || mesh == nullptr)
        return;
    // This sets position and angles together; the slot case below then replaces just the
    // translation and keeps the angles.
    PlaceObject(object, directionOverride);
    CShort3 offset;
    // A slot can be reported as found and still hold the marker value in x, so both are tested
    // before the offset is used.
    if (mesh->GetSlotPos(MarkerSlot, object->GetDirection().x, offset) != 0 && offset.x != MissingSlot)
    {
        const CShort3& p = object->GetPosition();
        // The coordinates x and y are read as unsigned, so a stored -256 means 65280 / 256 = 255.
        // The height uses its low 13 bits: 0x2100 becomes 0x100, which is 1.0.
        WorldTransform.SetTranslation(
            static_cast<float>(static_cast<uint16_t>(p.x)) / 256.0f + static_cast<float>(offset.x) / 256.0f,
            static_cast<float>(static_cast<uint16_t>(p.y)) / 256.0f + static_cast<float>(offset.y) / 256.0f,
            static_cast<float>(p.z & 0x1FFF) / 256.0f + static_cast<float>(offset.z) / 256.0f);
    }
    StoreRotor(object);
    particles->GetMesh()->DrawParticles(nullptr, particles, detail, static_cast<int32_t>(DrawFlags));
}

void DrawObject(CGeneric* object, const float eye[3], int32_t gameRate, int32_t directionOverride)
{
    // The animation advances before the detail choice, so an object that ends up without a mesh to
    // draw still keeps its frame current.
    object->UpdateFrame(gameRate);
    const LodChoice lod = ChooseObjectLod(object, EyeDistanceSquared(object, eye));
    CMesh* first = MeshOf(object->GetMainMesh());
    if (lod.mesh == nullptr || first == nullptr)
        return;
    // Both meshes need the current frames: the chosen one is drawn, and DrawMarkerEffect later
    // reads its slot from the first one.
    HandFramesOver(object, first);
    HandFramesOver(object, lod.mesh);
    // Placement, rotor and appearance are shared state that the previous object left behind, so
    // all three are set again before the draw.
    PlaceObject(object, directionOverride);
    StoreRotor(object);
    MeshTransforms().appearance = AppearanceOf(object);
    const bool dimmed = IsDimmedGhost(object);
    // The shift lasts for this one draw and is taken back right after it, so that attached
    // effects, equipment and the next object do not get the lowered ambient.
    if (dimmed)
        ShiftAmbient(-GhostDimming);
    if (CStaticMesh* mesh = StaticMeshOf(lod.mesh))
        ReportUntexturedMesh(mesh);
    lod.mesh->Draw(object, lod.detail, DrawFlags);
    if (dimmed)
        ShiftAmbient(GhostDimming);
    GraphDrawAttachedEffects(object->AsMapObject());
    // Equipment and markers belong to active objects; scenery and ghosts are finished here.
    if (!Has(object, ActiveClass) || !object->IsActive())
        return;
    CGeneric* carrier = object;
    if (Has(object, BuildingClass))
    {
        if (auto* building = dynamic_cast<CBuilding*>(object); building != nullptr && building->GetTowerUnit())
        {
            // The unit in the tower takes over as carrier, so the equipment and markers that
            // follow are its own. It must be placed anew because the shared placement is still the
            // building's.
            carrier = building->GetTowerUnit();
            PlaceObject(carrier, directionOverride);
            StoreRotor(carrier);
        }
    }
    DrawEquipment(carrier, lod.detail);
    if (Has(carrier, BuildingClass))
    {
        const auto* building = dynamic_cast<CBuilding*>(carrier);
        if (building != nullptr && (building->m_bySpecial & CBuilding::SpecialSelling) != 0)
            DrawMarkerEffect(GlobalEffectSell, carrier, directionOverride, lod.detail);
    }
    // For an occupied tower this asks about the unit inside, not about the building.
    if (ShowsMagicMirrorMarker(carrier))
        DrawMarkerEffect(GlobalEffectMagicMirror, carrier, directionOverride, lod.detail);
}

} // namespace

bool ShowsMagicMirrorMarker(CGeneric* object)
{
    // Null is accepted and answered with false, so callers need no check of their own.
    if (object == nullptr || !Has(object, RPGUnitClass))
        return false;
    const CMoveable* unit = object->AsMoveable();
    const CPlayer* local = LocalPlayer();
    // A missing local player is ruled out explicitly; otherwise an object without a player would
    // match it, null against null.
    return unit != nullptr && unit->HasLimitedLife() != 0 && local != nullptr && object->GetPlayer() == local;
}

namespace
{

CGeneric* TopMostOwner(CGeneric* object)
{
    // The depth limit ends the walk even if holders should form a ring; the object reached by then
    // is returned.
    for (int32_t depth = 0; object->GetHolder() != nullptr && depth < CGeneric::MaxHolderDepth; ++depth)
        object = object->GetHolder();
    return object;
}

void SetPicked(CGeneric* object, float depth)
{
    FrameState& frame = Frame();
    // The new reference is taken before the old one is released. If both are the same object, the
    // other order could drop its last reference and destroy it.
    if (object != nullptr)
        object->AddRef();
    if (frame.picked != nullptr)
        frame.picked->Release();
    frame.picked = object;
    frame.pickDepth = depth;
}

// Chooses the picked object from the selection records, nearest first.
void ResolvePick(int32_t directionOverride)
{
    // The loop below stops at the first record that holds, so its result is the nearest one only
    // because of this sort.
    SortSelectionNearestFirst();
    CSelectionRecords& list = SelectionList();
    // Depth 1 is the far limit; PickTriangles receives this variable, and its value is stored as
    // the pick depth after a hit.
    float best = 1.0f;
    for (int32_t i = 0; i < list.GetSize(); ++i)
    {
        const SelectionRecord record = list[i];
        if (record.object == nullptr)
            continue;
        // A carried item that was hit stands for whoever holds it at the top of the chain.
        CGeneric* object = TopMostOwner(record.object);
        CRefPtr<CMapObject> building;
        if (object->AsMoveable() != nullptr && object->IsInsideBuilding() != 0)
        {
            const CShort3& p = object->GetPosition();
            // A unit inside a building is not picked itself: the building in its cell takes its
            // place, and without one the record is passed over.
            if (GetObjectInCell(p.GetCellX(), p.GetCellY(), p.GetLevel(), building, nullptr) == 0 ||
                building.Get() == nullptr)
                continue;
            object = building.Get();
        }
        // Without a precise test the record's own depth is good enough and the search ends here.
        if (record.preciseTest == 0)
        {
            SetPicked(object, record.depth);
            return;
        }
        auto* mesh = StaticMeshOf(MeshOf(object->GetMainMesh()));
        if (mesh == nullptr)
            continue;
        // All objects are drawn by now, so the shared frames and placement are those of the last
        // one drawn. They are set for this object again before its triangles are tested.
        HandFramesOver(object, mesh);
        PlaceObject(object, directionOverride);
        StoreRotor(object);
        if (mesh->PickTriangles(best) != 0)
        {
            SetPicked(object, best);
            return;
        }
    }
    // Every record failed, so the earlier pick is released and the depth goes back to the far
    // limit.
    SetPicked(nullptr, 1.0f);
}

// A picked wall-like object: the footprint cell under the mouse becomes the terrain cell under the mouse.
void PickFootprintCell()
{
    auto* object = static_cast<CGeneric*>(Frame().picked);
    if (object == nullptr)
        return;
    CMapObject* map = object->AsMapObject();
    const CParRecord* type = object->GetTypeRecord();
    // The low four bits carry the kind: a type word of 0x13 gives 3, which is within 1 to 4. A
    // missing type record gives 0 and so no passive pick.
    const int32_t kind = type != nullptr ? type->GetInt(CGeneric::FieldTypeWord) & 15 : 0;
    const bool passive = Has(object, PassiveClass) && kind >= 1 && kind <= 4;
    auto* ghost = Has(object, GhostClass) ? dynamic_cast<CGhostObject*>(object) : nullptr;
    const bool ghostPicks = ghost != nullptr && (ghost->GetGhostFlags() & CGhostObject::GhostPicksCell) != 0;
    if (map == nullptr || !(passive || ghostPicks))
        return;
    TerrainPickState& pick = TerrainPick();
    const CShort3& p = object->GetPosition();
    if (map->IsSingleCell() != 0)
    {
        // With a single cell there is nothing to choose, so the object's own cell is taken without
        // a look at the mouse.
        pick.x = p.GetCellX();
        pick.y = p.GetCellY();
        pick.level = p.GetLevel();
        return;
    }
    CInt4 rect;
    map->GetFootprintRect(rect);
    const CMeshInfo* info = object->GetMainMesh();
    // The grid is laid at the height of the object's top, its base plus the mesh height, so the
    // mouse is matched against the upper face and not the ground.
    const float h = static_cast<float>((info != nullptr ? info->m_height : 0) + static_cast<uint16_t>(p.z)) / 256.0f;
    // The rectangle includes its last cell and a cell needs corners on both sides, hence + 2: left
    // 3 and right 4 are two cells with three corner columns.
    const int32_t columns = rect.right - rect.left + 2;
    const int32_t rows = rect.bottom - rect.top + 2;
    if (columns <= 0 || rows <= 0)
        return;
    // The vector is static to reuse its memory from call to call; it must be cleared first, since
    // the index arithmetic below counts from the start.
    static std::vector<ScreenPoint> grid;
    grid.clear();
    const Mat4& vp = WorldTransform.GetViewProjection();
    const ViewportTransform& viewport = Projection().viewport;
    // Corners are stored row by row, so corner (x, y) counted from the rectangle's start lies at y
    // * columns + x.
    for (int32_t y = rect.top; y < rect.top + rows; ++y)
    {
        for (int32_t x = rect.left; x < rect.left + columns; ++x)
        {
            const Vec4 c = TransformPoint({static_cast<float>(x), static_cast<float>(y), h}, vp);
            grid.push_back({c.x / c.w * viewport.scaleX + viewport.halfWidth,
                            c.y / c.w * viewport.scaleY + viewport.halfHeight, c.z / c.w});
        }
    }
    const float mouse[2] = {Projection().cursorX, Projection().cursorY};
    const int32_t winding = GraphDevice().frontFacePicking;
    for (int32_t y = 0; y + 1 < rows && pick.enabled != 0; ++y)
    {
        for (int32_t x = 0; x + 1 < columns; ++x)
        {
            const ScreenPoint* corner[4] = {&grid[static_cast<size_t>(y * columns + x)],
                                            &grid[static_cast<size_t>(y * columns + x + 1)],
                                            &grid[static_cast<size_t>((y + 1) * columns + x)],
                                            &grid[static_cast<size_t>((y + 1) * columns + x + 1)]};
            float minX = corner[0]->x;
            float maxX = minX;
            float minY = corner[0]->y;
            float maxY = minY;
            for (const ScreenPoint* c : corner)
            {
                minX = std::min(minX, c->x);
                maxX = std::max(maxX, c->x);
                minY = std::min(minY, c->y);
                maxY = std::max(maxY, c->y);
            }
            // The bounding box discards most cells cheaply; the bounds themselves count as
            // outside.
            if (!(minX < mouse[0] && mouse[0] < maxX && minY < mouse[1] && mouse[1] < maxY))
                continue;
            const float a[2] = {corner[0]->x, corner[0]->y};
            const float b[2] = {corner[2]->x, corner[2]->y};
            const float c[2] = {corner[3]->x, corner[3]->y};
            const float d[2] = {corner[1]->x, corner[1]->y};
            // The cell is split along the diagonal from corner 0 to corner 3. Both triangles run
            // round in the same direction, so one winding value fits both.
            if (PointInScreenTriangle(a, b, c, mouse, winding) != 0 || PointInScreenTriangle(a, c, d, mouse, winding) != 0)
            {
                // The first cell that contains the mouse wins. When none does, the terrain pick
                // keeps the cell it had.
                pick.x = rect.left + x;
                pick.y = rect.top + y;
                pick.level = 0;
                return;
            }
        }
    }
}

} // namespace

int32_t& StaticDirectionOverride()
{
    // Handed out by reference so that other code can set it; the pass reads it once at its start
    // and uses that value for all its objects.
    static int32_t value = -1;
    return value;
}

void GraphDrawStatics()
{
    // The passes place every object; what follows them finds the placement and model angles as they were.
    const Mat4 placement = WorldTransform.GetWorld();
    const MeshModelAngles angles = MeshModel();
    float eye[3] = {};
    CProjection::GetEyePos(eye[0], eye[1], eye[2]);
    const int32_t gameRate = static_cast<int32_t>(g_nGameRate.load());
    const int32_t directionOverride = StaticDirectionOverride();
    // Sorting changes the shared draw list itself, so passes that read it later in the frame see
    // the new order.
    SortStatics();
    // Emptied before drawing, so that ResolvePick judges records of this pass alone.
    SelectionList().SetSize(0, -1, 0);
    CPointerArray& list = StaticDrawList();
    for (int32_t i = 0; i < list.GetSize(); ++i)
    {
        DrawObject(static_cast<CGeneric*>(list[i]), eye, gameRate, directionOverride);
        ReserveCollectedRoom();
    }
    // The order matters: the records are resolved before they are cleared, and the footprint step
    // reads the picked object that ResolvePick has stored.
    if (!SelectionList().IsEmpty())
        ResolvePick(directionOverride);
    SelectionList().SetSize(0, -1, 0);
    PickFootprintCell();
    WorldTransform.SetWorld(placement);
    MeshModel() = angles;
}
