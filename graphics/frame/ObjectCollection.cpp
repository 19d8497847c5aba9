// Collecting the objects of a view from the world's object grid into the frame's draw lists.
#include "core/CConsole.h"
#include "core/TraceLog.h"
#include "graphics/RenderSettings.h"
#include "graphics/effects/CMeshEffect.h"
#include "graphics/frame/ObjectPasses.h"
#include "graphics/frame/ObjectPlacement.h"
#include "graphics/meshes/CMesh.h"
#include "graphics/particles/CParticles.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/particles/ParticleDraw.h"
#include "graphics/services/CRenderHooks.h"
#include "graphics/terrain/TerrainState.h"
#include "objects/CMapObject.h"
#include "objects/CParRecord.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/snapshot/CObjectRefList.h"

#include <algorithm>

namespace
{

constexpr int32_t Margin = 4;
constexpr int32_t EmitterList = 11;
constexpr int32_t ElectricalCannon = 10;
constexpr uint8_t VisibleCellBits = 0x06;
constexpr uint32_t PassiveClass = 0x211;
constexpr uint32_t EditorOnlyFlag = 0x400000;
constexpr int32_t FootprintReach = 3;

// Whether cell (x, y) of the current view shows: it or one of its neighbours to the right and below is marked.
bool CellInView(int32_t x, int32_t y)
{
    const uint8_t* marks = TerrainState().cellMarks;
    uint8_t bits = 0;
    for (int32_t dx = 0; dx < 2; ++dx)
    {
        for (int32_t dy = 0; dy < 2; ++dy)
        {
            const int32_t cx = x + dx;
            const int32_t cy = y + dy;
            if (cx >= 0 && cx < 256 && cy >= 0 && cy < 256)
                bits = static_cast<uint8_t>(bits | marks[cx * 256 + cy]);
        }
    }
    return (bits & VisibleCellBits) != 0;
}

int32_t CellOf(int16_t position)
{
    return static_cast<uint16_t>(position) >> 8;
}

// The layer list of an effect mesh; a layer outside the lists is drawn with the last one, reported once per mesh.
int32_t EffectList(CMeshEffect& effect)
{
    if (effect.m_nLayer >= 0 && effect.m_nLayer < LayerDrawListCount)
        return effect.m_nLayer;
    if (!effect.m_bLayerReported)
    {
        effect.m_bLayerReported = true;
        TraceLog("Effect %s: layer %d is outside 0..11, drawn with layer 11\n", effect.m_strName.c_str(),
                 effect.m_nLayer);
    }
    return LayerDrawListCount - 1;
}

bool PassesFog(CGeneric* object, int32_t level, uint16_t mask)
{
    const CShort3& p = object->GetPosition();
    const int32_t cx = CellOf(p.x);
    const int32_t cy = CellOf(p.y);
    if (level != 0)
        return !BlockHidden(level, cx >> 2, cy >> 2, mask);
    const TerrainViewRect& r = ViewRect();
    const TerrainRendererState& s = TerrainState();
    const int32_t index = TerrainVertexIndex(std::clamp(cx, r.x0, r.x1), std::clamp(cy, r.y0, r.y1));
    return index >= 0 && index < static_cast<int32_t>(s.lights.size()) && s.lights[static_cast<size_t>(index)].fog != 0.0f;
}

// Scenery that restarts its effects or shows itself only while it is seen (animated objects, pick-ups, ambient
// animals) is told that this machine draws it: it counts as on screen for the next few ticks, enough to reach the
// next frame at the slowest frame rate the game plays at.
constexpr int32_t DrawnTicks = 4;

void TellDrawn(CGeneric* object)
{
    if ((object->GetClassId() & PassiveClass) != PassiveClass)
        return;
    if (auto* scenery = dynamic_cast<CArtefact*>(object))
        scenery->OnDrawn(DrawnTicks);
}

// Files a candidate that passed the level, visibility and fog tests.
void File(CGeneric* object, int32_t editorView)
{
    CMesh* mesh = MeshOf(object->GetMainMesh());
    if (mesh == nullptr)
        return;
    const CShort3& p = object->GetPosition();
    const int32_t cx = CellOf(p.x);
    const int32_t cy = CellOf(p.y);
    auto* effect = mesh->GetKind() == CMesh::KindEffect ? dynamic_cast<CMeshEffect*>(mesh) : nullptr;
    CMapObject* map = object->AsMapObject();
    bool inView = CellInView(cx, cy);
    if (!inView && map != nullptr && map->IsSingleCell() != 0)
    {
        if (effect == nullptr || effect->m_nType != ElectricalCannon)
            return;
        CShort3 target;
        object->GetTargetPosition(target);
        if (!CellInView(CellOf(target.x), CellOf(target.y)))
            return;
        inView = true;
    }
    for (int32_t dx = -FootprintReach; !inView && map != nullptr && dx <= FootprintReach; ++dx)
    {
        for (int32_t dy = -FootprintReach; !inView && dy <= FootprintReach; ++dy)
            inView = map->FootprintCovers(dx, dy) && CellInView(cx + dx, cy + dy);
    }
    if (!inView)
        return;
    if (mesh->GetKind() == CMesh::KindEmitter)
        LayerDrawList(EmitterList).Add(object);
    else if (effect != nullptr)
        LayerDrawList(EffectList(*effect)).Add(object);
    else if (mesh->GetKind() == CMesh::KindEffect)
        LayerDrawList(0).Add(object);
    else
    {
        const CParRecord* type = object->GetTypeRecord();
        const uint32_t flags = type != nullptr ? static_cast<uint32_t>(type->GetInt(CGeneric::FieldTypeWord)) : 0u;
        if ((object->GetClassId() & PassiveClass) == PassiveClass && (flags & EditorOnlyFlag) != 0 && editorView == 0)
            return;
        StaticDrawList().Add(object);
    }
    TellDrawn(object);
}

} // namespace

bool IsCellInView(int32_t x, int32_t y)
{
    return CellInView(x, y);
}

void GraphCollectObjects(int32_t editorView, int32_t level)
{
    const TerrainViewRect r = ViewRect();
    CW* world = DrawnWorld();
    if (r.x0 == -1 || world == nullptr)
        return;
    const CInt4& w = world->m_rect;
    const int32_t x0 = std::clamp(r.x0 - Margin, w.left, w.right);
    const int32_t x1 = std::clamp(r.x1 + Margin, w.left, w.right);
    const int32_t y0 = std::clamp(r.y0 - Margin, w.top, w.bottom);
    const int32_t y1 = std::clamp(r.y1 + Margin, w.top, w.bottom);
    ClearDrawLists();
    ParticlesDrawnCount() = 0;
    const int32_t ringRect[4] = {w.left, w.top, w.right, w.bottom};
    // A new pass: every object answers its visit once again.
    ++RenderHooks().m_passCounter;
    const uint16_t mask = LocalPlayerMask();
    const bool revealAll = RenderSettings().showAllObjects != 0;
    const int32_t bxEnd = std::min((x1 + 3) / 4, CCellLayers::Blocks);
    const int32_t byEnd = std::min((y1 + 3) / 4, CCellLayers::Blocks);
    CRefArray dropped;
    for (int32_t bx = std::max(x0 / 4, 0); bx < bxEnd; ++bx)
    {
        for (int32_t by = std::max(y0 / 4, 0); by < byEnd; ++by)
        {
            CGridBucket* bucket = GridBucket(bx, by);
            if (bucket == nullptr)
                continue;
            for (int32_t i = 0; i < bucket->GetSize();)
            {
                CRefObject* entry = (*bucket)[i];
                if (entry == nullptr || !entry->IsLinked())
                {
                    // Released after the walk, so that a release reaching back into the grid finds it whole.
                    if (entry != nullptr)
                        dropped.Add(entry);
                    (*bucket)[i] = nullptr;
                    bucket->RemoveAt(i);
                    continue;
                }
                ++i;
                CGeneric* object = static_cast<CGeneric*>(entry)->GetMainObjectOnce(0);
                if (object == nullptr || (object->GetPosition().z >> 13 & 7) != level)
                    continue;
                CMapObject* map = object->AsMapObject();
                if (editorView == 0 && !revealAll && map != nullptr && map->IsSeenBy(mask) == 0)
                    continue;
                if (!PassesFog(object, level, mask))
                    continue;
                if (CParticles* particles = ParticlesOf(object); particles != nullptr && particles->IsRing() != 0)
                    static_cast<CRingParticles*>(particles)->FollowGround(object->GetPosition(), ringRect);
                if (CMesh* mesh = MeshOf(object->GetMainMesh()))
                    mesh->AddLights(object);
                File(object, editorView);
            }
        }
    }
    // Particle effects without an owner light the ground at their own place.
    for (CPlacedParticles* placed : SceneParticles())
    {
        CParticlesEmiter* mesh = placed->GetMesh();
        CShort3 position;
        uint8_t angles[3] = {};
        placed->GetPlace(position, angles);
        if (mesh == nullptr || (position.z >> 13 & 7) != level)
            continue;
        const int32_t at[3] = {static_cast<uint16_t>(position.x), static_cast<uint16_t>(position.y), position.z};
        mesh->AddLightsAt(*placed, at, angles);
    }
}
