// Model views in windows: refused rectangles, the frames of the view words, the pivot, the attachments of static
// meshes, extra parts, and what the end of a view puts back.
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/MeshTransforms.h"
#include "graphics/device/RenderStates.h"
#include "graphics/frame/ModelViews.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/setup/GraphSetup.h"
#include "tests/graphics/CameraFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{

// One record per draw call, copied at the moment of the call: the frames, the world matrix and the
// appearance are shared state that the next draw changes.
struct ModelViewDraw
{
    CMesh* mesh;
    uint32_t flags;
    std::array<uint16_t, 4> frames;
    // The translation row of the world matrix, in cells.
    std::array<float, 3> at;
    int32_t depth;
    uint32_t appearance;
};
std::vector<ModelViewDraw> g_modelViewDraws;

// Puts a recording Draw on top of the mesh class under test. A template's constructor is compiled
// only where it is used, so Base needs just the one its tests call.
template <class Base>
class ModelViewProbe : public Base
{
public:
    ModelViewProbe() : Base() {}
    explicit ModelViewProbe(uint32_t kind) : Base(kind) {}
    int32_t Draw(CGeneric*, int32_t, uint32_t flags) override
    {
        const Mat4& w = WorldTransform.GetWorld();
        g_modelViewDraws.push_back({this,
                                    flags,
                                    {this->m_awCurrentFrames[0], this->m_awCurrentFrames[1],
                                     this->m_awCurrentFrames[2], this->m_awCurrentFrames[3]},
                                    {w.m[3][0], w.m[3][1], w.m[3][2]},
                                    WorldTransform.GetDepth(),
                                    MeshTransforms().appearance});
        return 1;
    }
};
using StaticProbe = ModelViewProbe<CStaticMesh>;
using EffectProbe = ModelViewProbe<CMesh>;

class ModelViews : public CameraFixture
{
protected:
    // The driver's mesh transform is saved after the base fixture is up, so TearDown puts back the
    // one that was in force before the test began a model view.
    void SetUp() override
    {
        CameraFixture::SetUp();
        CameraInView();
        g_modelViewDraws.clear();
        GetModelViewFrames() = ModelViewFrames();
        m_transform = GraphDriver.GraphTransformMesh;
    }
    // Runs even when an ASSERT cuts a test short between GraphModelViewBegin and
    // GraphModelViewEnd, so the driver, the view words and fog are put back here as well.
    void TearDown() override
    {
        GraphDriver.GraphTransformMesh = m_transform;
        GetModelViewFrames() = ModelViewFrames();
        FogAllowed() = 1;
        g_modelViewDraws.clear();
        CameraFixture::TearDown();
    }
    // Fills the nine mesh places: the model goes in place 0 and attachment group g in place g + 1,
    // so group 0 lands in place 1. A null model leaves place 0 null.
    int32_t Show(CMesh* model, const ModelViewPlacement& placement, CMesh* attachment = nullptr, int32_t group = 0)
    {
        CMeshInfo* meshes[9] = {};
        CParticleSet* particles[9] = {};
        meshes[0] = model != nullptr ? &model->GetInfo() : nullptr;
        if (attachment != nullptr)
            meshes[group + 1] = &attachment->GetInfo();
        return GraphModelViewDraw(meshes, particles, placement);
    }
    static ModelViewPlacement At(int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        ModelViewPlacement p;
        p.rect[0] = left;
        p.rect[1] = top;
        p.rect[2] = right;
        p.rect[3] = bottom;
        return p;
    }

    decltype(GraphDriver.GraphTransformMesh) m_transform = nullptr;
};

TEST_F(ModelViews, AWindowReachingTheScreensEdgeOrWithoutAModelDrawsNothing)
{
    StaticProbe model;
    struct Case
    {
        const char* name;
        bool withModel;
        ModelViewPlacement placement;
        int32_t result;
        bool drawn;
    };
    // The right and bottom edges must stay below 640 and 480; reaching them is already refused
    // with 0. A missing model is no refusal: the window is accepted with 1 and nothing is drawn in
    // it.
    const Case cases[] = {
        {"inside the screen", true, At(10, 10, 110, 110), 1, true},
        {"right edge at the width", true, At(540, 10, 640, 110), 0, false},
        {"bottom edge at the height", true, At(10, 380, 110, 480), 0, false},
        {"left of the screen", true, At(-1, 10, 99, 110), 0, false},
        {"above the screen", true, At(10, -1, 110, 99), 0, false},
        {"no model", false, At(10, 10, 110, 110), 1, false},
    };
    for (const Case& c : cases)
    {
        g_modelViewDraws.clear();
        EXPECT_EQ(Show(c.withModel ? &model : nullptr, c.placement), c.result) << c.name;
        EXPECT_EQ(g_modelViewDraws.size(), c.drawn ? 1u : 0u) << c.name;
    }
}

TEST_F(ModelViews, TheViewWordsGiveThePartFramesWithinTheirCounts)
{
    StaticProbe model;
    model.m_awFrameCounts[0] = 8;
    model.m_awFrameCounts[1] = 8;
    model.m_awFrameCounts[2] = 8;
    model.m_awFrameCounts[3] = 2;
    struct Case
    {
        const char* name;
        uint32_t first;
        uint32_t second;
        std::array<uint16_t, 4> frames;
    };
    // Each word packs two frames, the low half for the even part and the high half for the odd
    // one: 3 | 5 << 16 gives part 0 frame 3 and part 1 frame 5. In the last case 9 is cut to 7 for
    // a count of 8, and 7 to 1 for a count of 2.
    const Case cases[] = {
        {"as given", 3 | 5u << 16, 0 | 1u << 16, {3, 5, 0, 1}},
        {"part 2 moving holds part 1", 3 | 5u << 16, 2 | 1u << 16, {3, 0, 2, 1}},
        {"beyond the counts", 9 | 9u << 16, 0 | 7u << 16, {7, 7, 0, 1}},
    };
    for (const Case& c : cases)
    {
        g_modelViewDraws.clear();
        GetModelViewFrames() = {c.first, c.second};
        ASSERT_EQ(Show(&model, At(10, 10, 110, 110)), 1);
        ASSERT_EQ(g_modelViewDraws.size(), 1u);
        EXPECT_EQ(g_modelViewDraws[0].frames, c.frames) << c.name;
    }
}

TEST_F(ModelViews, TheModelTurnsAboutItsPivotOrItsOrigin)
{
    StaticProbe model;
    ModelViewPlacement placement = At(10, 10, 110, 110);
    placement.offsetX = 0.5f;
    placement.textureHigh = 3;
    placement.textureLow = 1;
    ASSERT_EQ(Show(&model, placement), 1);
    ASSERT_EQ(g_modelViewDraws.size(), 1u);
    EXPECT_FLOAT_EQ(g_modelViewDraws[0].at[0], 16.5f) << "no slot 71: the origin at the target";
    EXPECT_FLOAT_EQ(g_modelViewDraws[0].at[1], 16.0f);
    // The low texture number fills the low bits and the high one starts at bit 12: 1 and 3 give
    // 0x3001.
    EXPECT_EQ(g_modelViewDraws[0].appearance, 1u | 3u << 12);
    EXPECT_EQ(g_modelViewDraws[0].flags, 2u) << "in its player's colours";

    // Slot positions are in 1/256 cell, so this pivot is (0.5, 0.25). The model moves back by that
    // much to bring the pivot to the target: 16.5 - 0.5 = 16.0 and 16.0 - 0.25 = 15.75.
    model.GetInfo().m_slots[71].position = CShort3(128, 64, 0);
    g_modelViewDraws.clear();
    placement.noPlayerColour = 1;
    ASSERT_EQ(Show(&model, placement), 1);
    EXPECT_FLOAT_EQ(g_modelViewDraws[0].at[0], 16.0f) << "the pivot at the target";
    EXPECT_FLOAT_EQ(g_modelViewDraws[0].at[1], 15.75f);
    EXPECT_EQ(g_modelViewDraws[0].flags, 0u);
}

TEST_F(ModelViews, AttachmentsDrawOnlyOnStaticMeshesAtTheirSlots)
{
    StaticProbe turret;
    // Without a count above 2 the frame asked for by the second word would be cut down, and the
    // check on the turret's part 1 could not tell the words apart.
    turret.m_awFrameCounts[1] = 4;
    GetModelViewFrames() = {0, 2};
    StaticProbe body;
    body.m_root.m_dwFlags |= 0x1000; // attachment group 0
    // One cell out and half a cell up.
    body.m_aSlots[8].m_ptPos = CShort3(256, 0, 128);
    ASSERT_EQ(Show(&body, At(10, 10, 110, 110), &turret, 0), 1);
    ASSERT_EQ(g_modelViewDraws.size(), 2u);
    EXPECT_EQ(g_modelViewDraws[1].mesh, &turret);
    EXPECT_EQ(g_modelViewDraws[1].frames, (std::array<uint16_t, 4>{0, 2, 0, 0})) << "part 1 at the second word";
    EXPECT_FLOAT_EQ(g_modelViewDraws[1].at[2], 0.5f) << "at the slot's height";
    // The length of the offset is compared, not its x and y, so the check holds whichever way the
    // view turns the body.
    const float dx = g_modelViewDraws[1].at[0] - g_modelViewDraws[0].at[0];
    const float dy = g_modelViewDraws[1].at[1] - g_modelViewDraws[0].at[1];
    EXPECT_NEAR(dx * dx + dy * dy, 1.0f, 1e-4f) << "a cell from the body";

    EffectProbe effect(CMesh::KindEffect);
    g_modelViewDraws.clear();
    ASSERT_EQ(Show(&effect, At(10, 10, 110, 110), &turret, 0), 1);
    EXPECT_EQ(g_modelViewDraws.size(), 1u) << "an effect carries nothing";
    EXPECT_EQ(g_modelViewDraws[0].flags, 0u) << "and shows no player's colours";
}

TEST_F(ModelViews, PartsKeepTheStackAndTheEndPutsTheViewBack)
{
    const int32_t view = CProjection::GetCurrentViewIndex();
    // A view of the game has to be current, or the -1 expected inside the window would prove
    // nothing.
    ASSERT_GE(view, 0);
    GraphSelectMeshTransform(1);
    const auto gameTransform = GraphDriver.GraphTransformMesh;
    GraphModelViewBegin();
    StaticProbe model;
    ASSERT_EQ(Show(&model, At(10, 10, 110, 110)), 1);
    EXPECT_EQ(CProjection::GetCurrentViewIndex(), -1) << "the window's own view";
    EXPECT_EQ(FogAllowed(), 1) << "fog is allowed again after the window";

    // Taken after the window is drawn, so it is the depth the extra parts start from. The check
    // further down follows both part calls and so covers the refused null part too.
    const int32_t depth = WorldTransform.GetDepth();
    StaticProbe part;
    EXPECT_EQ(GraphModelViewDrawPart(&part.GetInfo(), nullptr, 0.0f, 0.0f, 0.0f, 0.25f, 0.0f, 0.0f, 0), 1);
    EXPECT_EQ(GraphModelViewDrawPart(nullptr, nullptr, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0), 0);
    EXPECT_EQ(WorldTransform.GetDepth(), depth);
    ASSERT_EQ(g_modelViewDraws.size(), 2u);
    // The part draws one level deeper, on a matrix of its own that is taken off again afterwards.
    EXPECT_EQ(g_modelViewDraws[1].depth, depth + 1);

    GraphModelViewEnd();
    EXPECT_EQ(CProjection::GetCurrentViewIndex(), view);
    EXPECT_EQ(GraphDriver.GraphTransformMesh, gameTransform);
}

} // namespace
