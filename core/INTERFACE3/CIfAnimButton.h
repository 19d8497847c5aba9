#pragma once

#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "graphics/frame/InterfaceMeshes.h"

#include <cstdint>
#include <map>
#include <vector>

class CMeshInfo;
class CParticles;

class CIfAnimButton;

// The view of an animated mesh button: a dialog of the button's rectangle drawn over its face, which draws only its
// children.
class CIfAnimButtonView : public CIfDialog
{
public:
    explicit CIfAnimButtonView(CIfAnimButton* owner) : m_owner(owner) {}
    CIfWindow* GetParent() override;
    void Draw(uint32_t flags) override;

private:
    // Not a reference: the button holds its view.
    CIfAnimButton* m_owner;
};

// A push button whose face shows 3-D meshes turning in place (the portrait of a unit, a building's production):
// nine fixed mesh slots or a free list of entries, particle objects for emitter meshes, the view values of the
// camera, the owner's colour and player, the selectors and a table of meshes placed by key.
class CIfAnimButton : public CIfButton
{
public:
    // Template style bits: 0x4000 the meshes stand still, 0x2000 they are drawn without the depth test.
    inline static constexpr uint32_t StillStyle = 0x4000;
    inline static constexpr uint32_t NoDepthStyle = 0x2000;
    // Bits of the button's animation flags.
    inline static constexpr uint32_t AnimatedFlag = 0x100000;
    inline static constexpr uint32_t NoDepthTestFlag = 0x200000;
    inline static constexpr int32_t SlotCount = 9;
    inline static constexpr int32_t DefaultStyleSet = 20;
    // Rotation speeds are given in tenths of half a turn per interface tick.
    inline static constexpr float RotationUnit = 3.1415925f * 0.1f;

    // A mesh placed on the button by key, with its own place and angles.
    struct SPlacedMesh
    {
        CMeshInfo* mesh = nullptr;
        int32_t x = 0;
        int32_t y = 0;
        int32_t angle = 0;
        float a = 0.0f;
        float b = 0.0f;
        float c = 0.0f;
        bool held = false;
    };

    CIfAnimButton() = default;
    ~CIfAnimButton() override;

    // Refuses group boxes and, unless push-like, check boxes and radio buttons (0). Without a style set, style set
    // 20. 1.
    int32_t Create(uint32_t style, const SIfRect& rect, CIfDialog* parent, int32_t id, CIfStyleSet* styleSet);
    using CIfButton::Create;

    void SetMeshes(CMeshInfo* const (&meshes)[SlotCount], uint32_t colour, float viewValue, float offsetX,
                   float offsetY, float viewB, float viewC);
    void SetMeshesEx(CMeshInfo* const (&meshes)[SlotCount], uint32_t colour, uint32_t player, float viewValue,
                     float offsetX, float offsetY, float viewB, float viewC);
    // Empties the slots and the list, copies the entries (particle objects made for emitter meshes that have
    // none), then stores the values.
    void SetMeshEntries(const std::vector<InterfaceMeshEntry>& entries, uint32_t colour, uint32_t player,
                        float viewValue, float offsetX, float offsetY, float viewB, float viewC);
    void SetSlot(CMeshInfo* mesh, int32_t index);
    // Empties the slots and the entry list.
    void ClearMeshes();
    void SetRotation(float x, float y, float z);
    void SetMeshVariant(uint16_t a, uint16_t b, uint16_t c, uint16_t d);
    void SetAnimated(int32_t value) { m_nDrawMode = value; }
    // Takes another look (a picture in place of meshes); 1 when it changed and the items were rebuilt.
    int32_t SetLook(CIfStyleSet* styleSet);
    // Places a mesh under a key (replacing one there); RemoveObject takes it away.
    void PlaceObject(int32_t key, CMeshInfo* mesh, int32_t x, int32_t y, int32_t angle, float a, float b, float c);
    void RemoveObject(int32_t key);

    CIfWindow* GetChild(int32_t index) override;
    void Draw(uint32_t flags) override;

    CMeshInfo* GetSlotMesh(int32_t index) const;
    CParticles* GetSlotParticles(int32_t index) const;
    const std::vector<InterfaceMeshEntry>& GetEntries() const { return m_aEntries; }
    const float* GetRotationSpeeds() const { return m_fRotSpeed; }
    uint32_t GetAnimFlags() const { return m_animFlags; }
    CIfAnimButtonView* GetView() const { return m_pView; }
    int32_t GetObjectCount() const { return static_cast<int32_t>(m_objects.size()); }
    // The camera and look the next drawing would hand the renderer at an interface tick.
    InterfaceMeshView ViewAt(uint32_t tick);

protected:
    // The style state the button draws: its visual state's, else state 0 (null without a style set).
    const CIfStyleState* GetDrawnStyleState();
    // The colour of the box under the meshes: transparent over a style picture, else the colour of the style's
    // record 0, else opaque black.
    uint32_t GetBoxColour();

private:
    void StepAnimation();
    void EmptySlots();
    void EmptyEntries();
    void StoreValues(uint32_t colour, uint32_t player, float viewValue, float offsetX, float offsetY, float viewB,
                     float viewC);

    CIfAnimButtonView* m_pView = nullptr;
    CMeshInfo* m_apSlotMesh[SlotCount] = {};
    // Whether the button holds a counted reference on the slot's mesh (a mesh service that counts).
    bool m_abSlotHeld[SlotCount] = {};
    CParticles* m_apSlotParticles[SlotCount] = {};
    uint32_t m_nLastTick = 0;
    std::vector<InterfaceMeshEntry> m_aEntries;
    std::vector<bool> m_entryHeld;
    float m_pViewValue = 2.0f;
    float m_nOffsetX = 0.0f;
    float m_nOffsetY = 0.0f;
    float m_nViewB = 0.0f;
    float m_nViewC = 1.0f;
    float m_fRotSpeed[3] = {0.125f, 0.0f, 0.0f};
    uint32_t m_nColour = 0;
    uint32_t m_nPlayer = 0;
    uint16_t m_wSelect[4] = {};
    int32_t m_nDrawMode = 0;
    uint32_t m_animFlags = 0;
    std::map<int32_t, SPlacedMesh> m_objects;
};
