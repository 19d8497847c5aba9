/*
 * Fills the demo world from a fixed table of meshes, class ids, cells and directions. For each row
 * AddDemoObjects asks the source for a mesh, wraps it in a CDemoObject, sets it on the ground and
 * offers it to the world's grid. From then on the object needs no outside driving, since
 * UpdateFrame moves its own animation. CellLayers must already hold the terrain heights, as they
 * are read once at placement.
 */
#include "app/DemoObjects.h"

#include "graphics/services/CMeshInfo.h"
#include "objects/CMapObject.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>

namespace
{

// A thing of the demo scene: a map object with a mesh of its own and an animation that runs as it is drawn.
class CDemoObject : public CMapObject
{
public:
    CDemoObject(CMeshInfo* mesh, uint32_t classId) : m_classId(classId)
    {
        m_pMesh = mesh;
        SetLinked();
        SetPlayerMask(0xFFFF);
    }
    uint32_t GetClassId() const override { return m_classId; }
    // Every drawn frame moves the animation one frame on, each channel within its length.
    void UpdateFrame(int32_t /*gameRate*/) override
    {
        // A channel of 10 frames goes from 9 back to 0. The minimum of 1 keeps a channel of length
        // 0 from dividing by zero; it then stays at frame 0.
        for (int32_t c = 0; c < AnimationChannels; ++c)
            SetAnimFrame(c, static_cast<uint16_t>((GetAnimFrame(c) + 1) % std::max<int32_t>(GetChannelLength(c), 1)));
    }
    void Place(int32_t x, int32_t y, uint8_t direction)
    {
        const uint16_t ground = CellLayers().height[CellIndex(x, y)];
        m_ptLoc.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128),
                     static_cast<uint16_t>(ground & 0x1FFF));
        m_dir.x = direction;
    }

private:
    uint32_t m_classId;
};

struct Placement
{
    const char* mesh;
    uint32_t classId;
    int32_t x;
    int32_t y;
    uint8_t direction;
};

// Around the centre (64, 64), where the demo camera looks.
constexpr uint32_t Building = 0x10111;
constexpr uint32_t Unit = 0x100111;
constexpr uint32_t Scenery = 0x211;
// The declared size ties the rows to DemoObjectCount: an extra row does not compile, while a
// missing one leaves a zeroed entry with a null mesh name, so change both together.
constexpr Placement Placements[DemoObjectCount] = {
    {"Demo\\Hall", Building, 60, 58, 0},    {"Demo\\Hall", Building, 70, 60, 64},
    {"Demo\\Hall", Building, 56, 68, 128},  {"Demo\\Tank", Unit, 62, 63, 32},
    {"Demo\\Tank", Unit, 66, 62, 96},       {"Demo\\Tank", Unit, 68, 67, 160},
    {"Demo\\Tank", Unit, 59, 65, 224},      {"Demo\\Soldier", Unit, 63, 66, 0},
    {"Demo\\Soldier", Unit, 64, 67, 40},    {"Demo\\Soldier", Unit, 65, 65, 80},
    {"Demo\\Soldier", Unit, 61, 61, 120},   {"Demo\\Soldier", Unit, 67, 64, 200},
    {"Demo\\Tree", Scenery, 54, 60, 0},     {"Demo\\Tree", Scenery, 55, 62, 50},
    {"Demo\\Tree", Scenery, 72, 66, 100},   {"Demo\\Tree", Scenery, 73, 63, 150},
    {"Demo\\Tree", Scenery, 58, 72, 200},   {"Demo\\Tree", Scenery, 69, 71, 250},
    {"Demo\\Tree", Scenery, 74, 58, 30},    {"Demo\\Tree", Scenery, 52, 66, 90},
    {"Walker", Unit, 63, 61, 16},  {"Walker", Unit, 66, 66, 144},
};

} // namespace

int32_t AddDemoObjects(CW& world, DemoMeshSource meshFor)
{
    int32_t placed = 0;
    for (const Placement& p : Placements)
    {
        CMeshInfo* mesh = meshFor(p.mesh);
        if (mesh == nullptr)
            continue;
        auto* object = new CDemoObject(mesh, p.classId);
        object->Place(p.x, p.y, p.direction);
        if (world.AddObjectToGrid(object) != 0)
            ++placed;
        // Drops the creator's reference in either case; an object the grid refused is not kept by
        // this function.
        object->Release();
    }
    return placed;
}
