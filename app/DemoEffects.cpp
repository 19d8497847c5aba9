/*
 * Stands a small map object in the world for each effect mesh and steers the effect through its
 * overrides for life, running state and target. AddDemoEffects builds these owners from a fixed
 * table, while SetDemoEffectsRunning changes one flag that they all read, so it also reaches
 * owners already placed. Life is worked out from the game tick, so every owner is at the same
 * point of the loop.
 */
#include "app/DemoEffects.h"

#include "app/state/GameFlowValues.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CMapObject.h"
#include "world/CW.h"
#include "world/CellLayers.h"

namespace
{

bool g_running = true;

// An owner of a demo effect: its life runs down from 40 ticks and starts again, and it aims at a fixed point.
class CDemoEffectOwner : public CMapObject
{
public:
    CDemoEffectOwner(CMeshInfo* mesh, const CShort3& target) : m_target(target)
    {
        m_pMesh = mesh;
        SetLinked();
        SetPlayerMask(0xFFFF);
    }
    uint32_t GetClassId() const override { return 0x411; }
    int32_t GetLifeTotal() override { return DemoEffectLife; }
    int32_t GetLifeLeft() override
    {
        // Tick 0 gives 40, tick 39 gives 1 and tick 40 gives 40 again, so the life left never
        // reads 0. The count follows the tick even while the lives are switched off.
        return DemoEffectLife - static_cast<int32_t>(g_nGameTick.load() % DemoEffectLife);
    }
    int32_t IsLifeRunning() override { return g_running ? 1 : 0; }
    void GetTargetPoint(CShort3& out) override { out = m_target; }
    void GetTargetPosition(CShort3& out) override { out = m_target; }
    void Place(int32_t x, int32_t y, uint8_t direction, int32_t lift)
    {
        const uint16_t ground = CellLayers().height[CellIndex(x, y)];
        m_ptLoc.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128),
                     static_cast<uint16_t>((ground + lift) & 0x1FFF));
        m_dir.x = direction;
    }

private:
    CShort3 m_target;
};

struct EffectPlacement
{
    const char* mesh;
    int32_t x;
    int32_t y;
    uint8_t direction;
    int32_t lift; // 1/256 cell above the ground
    int32_t targetX;
    int32_t targetY;
};

constexpr EffectPlacement Placements[] = {
    {"Demo\\Explosion", 64, 60, 0, 256, 64, 60},
    {"Demo\\Bolt", 59, 62, 64, 200, 62, 59},
    {"Demo\\Track", 66, 69, 40, 0, 66, 69},
};

} // namespace

int32_t AddDemoEffects(CW& world, DemoMeshSource meshFor)
{
    int32_t placed = 0;
    for (const EffectPlacement& p : Placements)
    {
        CMeshInfo* mesh = meshFor(p.mesh);
        if (mesh == nullptr)
            continue;
        const uint16_t ground = CellLayers().height[CellIndex(p.targetX, p.targetY)];
        // Aims at the middle of the target cell, 128 above its ground. Cell 62 gives 16000, and
        // signed 16 bits hold cells up to 127 (32640).
        const CShort3 target(static_cast<int16_t>(p.targetX * 256 + 128), static_cast<int16_t>(p.targetY * 256 + 128),
                             static_cast<int16_t>((ground + 128) & 0x1FFF));
        auto* owner = new CDemoEffectOwner(mesh, target);
        owner->Place(p.x, p.y, p.direction, p.lift);
        if (world.AddObjectToGrid(owner) != 0)
            ++placed;
        owner->Release();
    }
    return placed;
}

void SetDemoEffectsRunning(bool on)
{
    g_running = on;
}
