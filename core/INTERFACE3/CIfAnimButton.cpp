/*
 * Draws a button that shows meshes and particle objects in front of a coloured box. The meshes sit
 * in fixed slots, in a list of entries, or under keys as placed objects; Draw prefers the list to
 * the slots and adds the placed objects to either. Beside each mesh the button keeps a flag saying
 * whether its reference was counted, and gives back only counted ones. Draw steps the particles,
 * draws the button's items and the box, then the meshes within a saved view, and last the child
 * view. Create sets default rotation, colour, player and variants, so it must come before the
 * calls that set them.
 */
#include "core/INTERFACE3/CIfAnimButton.h"

#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CTextItem.h"
#include "core/INTERFACE3/ToolkitHooks.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/meshes/CMesh.h"
#include "graphics/particles/CParticles.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CMeshService.h"

#include <cstring>

namespace
{

constexpr uint32_t ViewDialogStyle = 0x400001u;
constexpr int32_t ViewStyleSet = 2;
// The style records of the button's look: kind 0 holds the background colour, kind 4 the light.
constexpr int32_t BackgroundRecord = 0;
constexpr int32_t LightRecord = 4;
constexpr uint32_t OpaqueBlack = 0xFF000000u;

// The low four bits of the style are the button type. Type 7 is always refused; types 2, 3, 4 and
// 9 pass only when PushLikeStyle is also set.
bool RefusedType(uint32_t style)
{
    const uint32_t type = style & 0xF;
    if (type == 7)
        return true;
    const bool checkOrRadio = type == 2 || type == 3 || type == 4 || type == 9;
    return checkOrRadio && (style & CIfButton::PushLikeStyle) == 0;
}

// One more counted reference on a mesh; false when the mesh service does not count (nothing to give back).
bool HoldMesh(CMeshInfo* mesh)
{
    return mesh != nullptr && MeshService().AddRef(mesh) != 0;
}

// The flag must be what HoldMesh answered for this same mesh, otherwise the reference count goes
// out of balance.
void DropMesh(CMeshInfo* mesh, bool held)
{
    if (mesh != nullptr && held)
        MeshRelease(mesh);
}

// A particle object for a particle-emitter mesh of the renderer; null for any other mesh.
CParticles* MakeParticles(CMeshInfo* mesh)
{
    if (mesh == nullptr || mesh->m_kind != CMeshInfo::KindParticleEmitter)
        return nullptr;
    // The kind field alone does not prove the dynamic type, so the cast is checked. The owner's
    // kind is tested as well, because the static_cast below relies on it.
    auto* info = dynamic_cast<CMesh::CInfo*>(mesh);
    CMesh* owner = info != nullptr ? info->GetMesh() : nullptr;
    if (owner == nullptr || owner->GetKind() != CMesh::KindEmitter)
        return nullptr;
    // The caller owns the returned object and must delete it.
    auto* particles = new CPlacedParticles;
    if (particles->SetupFromMesh(nullptr, static_cast<CParticlesEmiter*>(owner)) == 0)
    {
        delete particles;
        return nullptr;
    }
    return particles;
}

// Converts the word's signed value, not its bit pattern: 0xFFFFFFFF becomes -1.0f.
float WordAsFloat(uint32_t word)
{
    return static_cast<float>(static_cast<int32_t>(word));
}

} // namespace

CIfWindow* CIfAnimButtonView::GetParent()
{
    return m_owner;
}

void CIfAnimButtonView::Draw(uint32_t flags)
{
    for (int32_t i = 0;; ++i)
    {
        // The scan ends at the first null, so children must be numbered from 0 without gaps.
        CIfWindow* child = GetChild(i);
        if (child == nullptr)
            break;
        child->Draw(flags & ~0x2u);
    }
}

CIfAnimButton::~CIfAnimButton()
{
    EmptySlots();
    EmptyEntries();
    for (auto& [key, placed] : m_objects)
        DropMesh(placed.mesh, placed.held);
    m_objects.clear();
    // Gives back the reference that Create kept.
    if (m_pView != nullptr)
        m_pView->Release();
    m_pView = nullptr;
}

int32_t CIfAnimButton::Create(uint32_t style, const SIfRect& rect, CIfDialog* parent, int32_t id, CIfStyleSet* styleSet)
{
    if (RefusedType(style))
        return 0;
    if (styleSet == nullptr)
        styleSet = ::GetStyleSet(DefaultStyleSet);
    if (CreateEx(CWStr(), style, 0, rect, parent, id, styleSet) == 0)
        return 0;
    // A new object holds one reference, which the button keeps.
    auto* view = new CIfAnimButtonView(this);
    view->Create(style | ViewDialogStyle, m_rect, ::GetStyleSet(ViewStyleSet));
    // A repeated Create replaces the earlier view, whose reference is given back here.
    if (m_pView != nullptr)
        m_pView->Release();
    m_pView = view;
    m_fRotSpeed[0] = 0.125f;
    m_fRotSpeed[1] = 0.0f;
    m_fRotSpeed[2] = 0.0f;
    // Assigned rather than merged, so flags from an earlier Create do not survive.
    m_animFlags = (style & StillStyle) == 0 ? AnimatedFlag : 0;
    if ((style & NoDepthStyle) != 0)
        m_animFlags |= NoDepthTestFlag;
    m_nColour = 0;
    m_nPlayer = 0;
    std::memset(m_wSelect, 0, sizeof(m_wSelect));
    return 1;
}

// Pointers and flags are cleared along with the release, so calling this again on empty slots does
// nothing.
void CIfAnimButton::EmptySlots()
{
    for (int32_t i = 0; i < SlotCount; ++i)
    {
        delete m_apSlotParticles[i];
        m_apSlotParticles[i] = nullptr;
        DropMesh(m_apSlotMesh[i], m_abSlotHeld[i]);
        m_apSlotMesh[i] = nullptr;
        m_abSlotHeld[i] = false;
    }
}

void CIfAnimButton::EmptyEntries()
{
    // m_entryHeld runs parallel to m_aEntries; both must always grow and shrink together.
    for (size_t i = 0; i < m_aEntries.size(); ++i)
    {
        InterfaceMeshEntry& entry = m_aEntries[i];
        // Only particles marked as owned are deleted here; the others stay with whoever supplied
        // them.
        if (entry.owned != 0)
            delete entry.particles;
        DropMesh(entry.mesh, m_entryHeld[i]);
    }
    m_aEntries.clear();
    m_entryHeld.clear();
}

void CIfAnimButton::ClearMeshes()
{
    EmptySlots();
    EmptyEntries();
}

void CIfAnimButton::StoreValues(uint32_t colour, uint32_t player, float viewValue, float offsetX, float offsetY,
                                float viewB, float viewC)
{
    m_nColour = colour;
    m_nPlayer = player;
    m_pViewValue = viewValue;
    m_nOffsetX = offsetX;
    m_nOffsetY = offsetY;
    m_nViewB = viewB;
    m_nViewC = viewC;
}

void CIfAnimButton::SetMeshes(CMeshInfo* const (&meshes)[SlotCount], uint32_t colour, float viewValue, float offsetX,
                              float offsetY, float viewB, float viewC)
{
    SetMeshesEx(meshes, colour, 0, viewValue, offsetX, offsetY, viewB, viewC);
}

void CIfAnimButton::SetMeshesEx(CMeshInfo* const (&meshes)[SlotCount], uint32_t colour, uint32_t player,
                                float viewValue, float offsetX, float offsetY, float viewB, float viewC)
{
    // The list must go, since Draw would otherwise keep showing it instead of the slots. The slots
    // need no emptying first, because SetSlot releases what each one held and a null mesh clears
    // it.
    EmptyEntries();
    for (int32_t i = 0; i < SlotCount; ++i)
        SetSlot(meshes[i], i);
    StoreValues(colour, player, viewValue, offsetX, offsetY, viewB, viewC);
}

void CIfAnimButton::SetMeshEntries(const std::vector<InterfaceMeshEntry>& entries, uint32_t colour, uint32_t player,
                                   float viewValue, float offsetX, float offsetY, float viewB, float viewC)
{
    EmptySlots();
    EmptyEntries();
    m_aEntries.reserve(entries.size());
    for (const InterfaceMeshEntry& given : entries)
    {
        // Works on a copy, so the caller's entry is not changed. An entry that arrives with
        // particles and a nonzero owned value hands them over to the button, which will delete
        // them.
        InterfaceMeshEntry entry = given;
        m_entryHeld.push_back(HoldMesh(entry.mesh));
        if (entry.particles == nullptr)
        {
            // Particles made here belong to the button; owned stays 0 when the mesh yields none.
            entry.particles = MakeParticles(entry.mesh);
            entry.owned = entry.particles != nullptr ? 1 : 0;
        }
        m_aEntries.push_back(entry);
    }
    StoreValues(colour, player, viewValue, offsetX, offsetY, viewB, viewC);
}

void CIfAnimButton::SetSlot(CMeshInfo* mesh, int32_t index)
{
    if (index < 0 || index >= SlotCount)
        return;
    // The new reference is taken before the old one is dropped, so setting the same mesh again
    // cannot release its last reference in between.
    const bool held = HoldMesh(mesh);
    DropMesh(m_apSlotMesh[index], m_abSlotHeld[index]);
    m_apSlotMesh[index] = mesh;
    m_abSlotHeld[index] = held;
    delete m_apSlotParticles[index];
    m_apSlotParticles[index] = MakeParticles(mesh);
}

int32_t CIfAnimButton::SetLook(CIfStyleSet* styleSet)
{
    // Answers 1 only when the style set really changes.
    if (styleSet == nullptr || styleSet == m_styleSet)
        return 0;
    m_styleSet = styleSet;
    ReleaseBlocks();
    Update();
    return 1;
}

void CIfAnimButton::SetRotation(float x, float y, float z)
{
    // ViewAt multiplies the first and third values by the tick while the button is animated, and
    // otherwise uses them as fixed angles.
    m_fRotSpeed[0] = x * RotationUnit;
    m_fRotSpeed[1] = y * RotationUnit;
    m_fRotSpeed[2] = z * RotationUnit;
}

void CIfAnimButton::SetMeshVariant(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    m_wSelect[0] = a;
    m_wSelect[1] = b;
    m_wSelect[2] = c;
    m_wSelect[3] = d;
}

void CIfAnimButton::PlaceObject(int32_t key, CMeshInfo* mesh, int32_t x, int32_t y, int32_t angle, float a, float b,
                                float c)
{
    // A key holds one object at most: placing under a used key replaces it, and a null mesh just
    // removes it.
    RemoveObject(key);
    if (mesh == nullptr)
        return;
    m_objects[key] = SPlacedMesh{mesh, x, y, angle, a, b, c, HoldMesh(mesh)};
}

void CIfAnimButton::RemoveObject(int32_t key)
{
    const auto found = m_objects.find(key);
    if (found == m_objects.end())
        return;
    DropMesh(found->second.mesh, found->second.held);
    m_objects.erase(found);
}

CIfWindow* CIfAnimButton::GetChild(int32_t index)
{
    return index == 0 ? m_pView : nullptr;
}

CMeshInfo* CIfAnimButton::GetSlotMesh(int32_t index) const
{
    // Null stands for an empty slot as well as for an index out of range.
    return index >= 0 && index < SlotCount ? m_apSlotMesh[index] : nullptr;
}

CParticles* CIfAnimButton::GetSlotParticles(int32_t index) const
{
    return index >= 0 && index < SlotCount ? m_apSlotParticles[index] : nullptr;
}

void CIfAnimButton::StepAnimation()
{
    const uint32_t tick = InterfaceTick();
    // Several draws within one tick move the particles once. A jump of several ticks also counts
    // as a single step.
    if (tick == m_nLastTick)
        return;
    m_nLastTick = tick;
    for (CParticles* particles : m_apSlotParticles)
    {
        if (particles != nullptr)
            particles->Step();
    }
    for (InterfaceMeshEntry& entry : m_aEntries)
    {
        if (entry.particles != nullptr)
            entry.particles->Step();
    }
}

InterfaceMeshView CIfAnimButton::ViewAt(uint32_t tick)
{
    InterfaceMeshView view;
    SIfRect client;
    GetClientRect(client);
    view.rect[0] = client.left;
    view.rect[1] = client.top;
    view.rect[2] = client.right;
    view.rect[3] = client.bottom;
    view.viewValue = m_pViewValue;
    view.viewB = m_nViewB;
    view.viewC = m_nViewC;
    view.offsetX = m_nOffsetX;
    view.offsetY = m_nOffsetY;
    const auto counter = static_cast<float>(tick);
    // Only the first and third angles grow with the tick: a speed of 0.125 gives 5.0 at tick 40.
    // Particles in slot 0 stop the turning even when the button is animated.
    if ((m_animFlags & AnimatedFlag) != 0 && m_apSlotParticles[0] == nullptr)
    {
        view.angles[0] = m_fRotSpeed[0] * counter;
        view.angles[1] = m_fRotSpeed[1];
        view.angles[2] = m_fRotSpeed[2] * counter;
    }
    else
    {
        view.angles[0] = m_fRotSpeed[0];
        view.angles[1] = 0.0f;
        view.angles[2] = m_fRotSpeed[2];
    }
    // The player takes the low 12 bits and the colour those above: colour 3 with player 2 gives
    // 12290. A player of 4096 or more would run into the colour bits.
    view.colourPlayer = m_nColour << 12 | m_nPlayer;
    view.drawMode = m_nDrawMode;
    return view;
}

const CIfStyleState* CIfAnimButton::GetDrawnStyleState()
{
    if (m_styleSet == nullptr)
        return nullptr;
    const CIfStyleState* state = m_styleSet->GetState(GetVisualState());
    // A visual state without a record of its own falls back to state 0, which may be missing too,
    // so callers must accept null.
    return state != nullptr ? state : m_styleSet->GetState(0);
}

uint32_t CIfAnimButton::GetBoxColour()
{
    const CIfStyleState* state = GetDrawnStyleState();
    // When the first piece has an image area, the box colour is 0; its zero alpha keeps the
    // blended box from covering the image.
    if (state != nullptr && state->pieces[0].source.Width() > 0 && state->pieces[0].source.Height() > 0)
        return 0;
    const uint32_t* backgroundRecord = FindStyleRecord(state, BackgroundRecord);
    // The word before a record's data holds the number of data words in its low 16 bits, so it is
    // checked before the data is read.
    if (backgroundRecord != nullptr && (backgroundRecord[-1] & 0xFFFF) > 0)
        return backgroundRecord[0];
    return OpaqueBlack;
}

void CIfAnimButton::Draw(uint32_t flags)
{
    // A hidden button returns before StepAnimation, so its particles stand still meanwhile.
    if ((m_flags & HiddenFlag) != 0)
        return;
    InterfaceDrawStamp() = CIfDesktop::GetDrawStamp();
    StepAnimation();
    DrawItems(flags);

    const CIfStyleState* state = GetDrawnStyleState();
    const uint32_t background = GetBoxColour();
    // This driver entry may be null, unlike the others called here.
    if (GraphDriver.GraphFlushParticles != nullptr)
        GraphDriver.GraphFlushParticles(0, 0);
    GraphDriver.GraphTextureEnable(0);
    GraphDriver.GraphBlendAlpha();
    SIfRect client;
    GetClientRect(client);
    // With the depth test off, the box is drawn whatever depth is already there; the test is back
    // on before the meshes.
    GraphDriver.GraphZTest(0);
    GraphDriver.GraphDrawLitRect(static_cast<float>(client.left), static_cast<float>(client.right),
                                 static_cast<float>(client.top), static_cast<float>(client.bottom), 0.0f, 1.0f, 0.0f,
                                 1.0f, background, ItemDrawSettings().farDepth - 0.001f);
    GraphDriver.GraphZTest(1);
    // Paired with RestoreInterfaceView below. A return added in between would skip that call and
    // the reset of the shared selectors.
    SaveInterfaceView();

    const uint32_t* light = FindStyleRecord(state, LightRecord);
    // Five words are read, so a shorter record leaves the light unset. The first two pass
    // unchanged and the other three as signed numbers turned into floats.
    if (light != nullptr && (light[-1] & 0xFFFF) >= 5)
        SetInterfaceLight(light[0], light[1], WordAsFloat(light[2]), WordAsFloat(light[3]), WordAsFloat(light[4]));

    const InterfaceMeshView view = ViewAt(InterfaceTick());
    const bool noDepth = (m_animFlags & NoDepthTestFlag) != 0;
    if (noDepth)
        GraphDriver.GraphZTest(0);
    InterfaceMeshSelectorState& selectors = MeshSelectors();
    // The selector state is shared, so it is filled just for these meshes and set back to its
    // defaults afterwards; otherwise this button's variants would carry over to later drawing.
    std::memcpy(selectors.selectors, m_wSelect, sizeof(m_wSelect));
    // The slots are drawn only if slot 0 is filled; meshes in later slots alone do not show.
    if (!m_aEntries.empty())
        DrawInterfaceMeshList(m_aEntries, view);
    else if (m_apSlotMesh[0] != nullptr)
        DrawInterfaceMeshSlots(m_apSlotMesh, m_apSlotParticles, view);
    for (const auto& [key, placed] : m_objects)
        DrawInterfaceMeshObject(placed.mesh, placed.x, placed.y, placed.angle, placed.a, placed.b, placed.c,
                                m_nDrawMode);
    selectors = InterfaceMeshSelectorState{};
    RestoreInterfaceView();
    // Restores the depth test that was on before the meshes, ahead of drawing the child view.
    if (noDepth)
        GraphDriver.GraphZTest(1);
    if (m_pView != nullptr)
        m_pView->Draw(flags & ~0x2u);
}
