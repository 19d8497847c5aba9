// The lights effect meshes add to the terrain around their owners: points over explosions, lines along beams, by the
// light factor of the owner's life, and those of the children.
#include "graphics/effects/CMeshEffect.h"
#include "graphics/terrain/TerrainLights.h"
#include "graphics/terrain/TerrainView.h"
#include "objects/CMapObject.h"
#include "tests/graphics/TerrainFixture.h"

namespace effectlightstest
{

// Adds the light of effect meshes to a terrain fixture and reads the result back at single
// vertices. The fixture builds its world, points the view and requires GraphCheckView to succeed
// before a test adds light. A small owner object supplies the position, the target point and the
// life values that AddLights works from. The sums gather in TerrainState().lights, which the rows
// of the table share, so they are zeroed before each row.
class LitOwner : public CMapObject
{
public:
    uint32_t GetClassId() const override { return 0x411; }
    int32_t GetLifeTotal() override { return 100; }
    int32_t GetLifeLeft() override { return left; }
    // Life left above the total of 100 counts as not running: 150 switches the owner off, 50 puts
    // it halfway through its life.
    int32_t IsLifeRunning() override { return left <= 100 ? 1 : 0; }
    // Positions have 256 units to a cell, so this is cell (10, 15). A beam from an owner at (10,
    // 5) passes over the probe vertex (10, 10).
    void GetTargetPoint(CShort3& out) override { out = CShort3(10 * 256, 15 * 256, 0); }
    void At(int32_t x, int32_t y) { m_ptLoc.SetU(static_cast<uint16_t>(x), static_cast<uint16_t>(y), 0); }
    int32_t left = 50;
};

class EffectLights : public TerrainFixture
{
protected:
    void SetUp() override
    {
        TerrainFixture::SetUp();
        MakeWorld(64);
        LookDown(32.0f, 32.0f, 0.0f, 400.0f);
        ASSERT_EQ(GraphCheckView(), 1);
    }
    // Light is summed into the vertices, so what one row added would otherwise count in the next.
    static void Clear()
    {
        for (TerrainVertexLight& v : TerrainState().lights)
            v.added[0] = v.added[1] = v.added[2] = 0.0f;
    }
};

TEST_F(EffectLights, KindsAddTheirLightsByTheFactor)
{
    const struct
    {
        int32_t type;
        int32_t lightType;
        int32_t x;
        int32_t y;
        float expected; // red added at the probe vertex
        int32_t probeX;
        int32_t probeY;
    } cases[] = {
        // A point one cell above the owner's ground: 1 / (1 + 1) at the vertex under it.
        {CMeshEffect::TypeExplosion, CMeshEffect::LightConst, 20 * 256, 20 * 256, 0.5f, 20, 20},
        {CMeshEffect::TypeMappedExplosion, CMeshEffect::LightPyramid, 20 * 256, 20 * 256, 0.5f, 20, 20},
        {CMeshEffect::TypeScaleableObject, CMeshEffect::LightNone, 20 * 256, 20 * 256, 0.0f, 20, 20},
        // Beams along the line to the target (10, 15).
        {CMeshEffect::TypeLaser, CMeshEffect::LightConst, 10 * 256, 5 * 256, 1.0f, 10, 10},
        {CMeshEffect::TypeLaser, CMeshEffect::LightNone, 10 * 256, 5 * 256, 0.0f, 10, 10},
        {CMeshEffect::TypeLaserWall, CMeshEffect::LightNone, 10 * 256, 5 * 256, 1.0f, 10, 10},
        {CMeshEffect::TypeTrack, CMeshEffect::LightConst, 20 * 256, 20 * 256, 0.0f, 20, 20},
        {CMeshEffect::TypeElectricalCannon, CMeshEffect::LightConst, 10 * 256, 5 * 256, 0.0f, 10, 10},
    };
    LitOwner owner;
    for (const auto& c : cases)
    {
        Clear();
        CMeshEffect effect;
        effect.m_nType = c.type;
        effect.m_nLightType = c.lightType;
        // Only red is set, at full strength, so the expected values are the bare falloff: 0.5 for
        // a point one cell up, 1 on a beam.
        effect.m_clLight[0] = 1.0f;
        owner.At(c.x, c.y);
        effect.AddLights(&owner);
        EXPECT_FLOAT_EQ(Light(c.probeX, c.probeY).added[0], c.expected) << c.type << " " << c.lightType;
    }
}

TEST_F(EffectLights, NothingWithoutARunningOwnerAndChildrenAddTheirOwn)
{
    CMeshEffect parent;
    parent.m_nType = CMeshEffect::TypeSmoke;
    auto* child = new CMeshEffect;
    child->m_nType = CMeshEffect::TypeExplosion;
    child->m_nLightType = CMeshEffect::LightConst;
    child->m_clLight[1] = 1.0f;
    parent.m_aChildren.push_back(child);
    LitOwner owner;
    owner.At(20 * 256, 20 * 256);
    owner.left = 150;
    // Neither call may add light: the first owner has 150 of 100 left, the second is null. The
    // sums are not cleared afterwards, so the 0.5 at the end also proves that just the last call
    // contributed.
    parent.AddLights(&owner);
    parent.AddLights(nullptr);
    EXPECT_FLOAT_EQ(Light(20, 20).added[1], 0.0f);
    owner.left = 50;
    parent.AddLights(&owner);
    EXPECT_FLOAT_EQ(Light(20, 20).added[1], 0.5f);
}

} // namespace effectlightstest
