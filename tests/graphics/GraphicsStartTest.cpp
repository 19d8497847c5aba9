// Graphics start and release: what the first start loads, what a change of display mode keeps, what the end lets go.
#include "graphics/frame/GraphicsStart.h"

#include "graphics/FrameRenderer.h"
#include "graphics/GraphicsDevice.h"
#include "graphics/device/ScreenVertex.h"
#include "graphics/frame/FrameResources.h"
#include "graphics/frame/LevelEnvironment.h"
#include "graphics/frame/ObjectPasses.h"
#include "graphics/frame/TimeOfDay.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/setup/GraphSetup.h"
#include "graphics/terrain/TerrainView.h"
#include "tests/graphics/GraphicsFixture.h"
#include "tests/support/FakeTextures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The order counts, because the list is compared whole with the recorded loads. The two spellings
// of the side colour are both listed: each is a load of its own, although they end as one texture.
const std::vector<std::string> Loaded = {
    "Interface\\CursorsMM.tex",     "Textures\\sidecolor.tex",     "Textures\\SideColor.tex",
    "Textures\\SideColorB.tex",     "Textures\\Leader.tex",        "Textures\\Selection.tex",
    "Textures\\ShadowTree.tex",     "Textures\\ShadowRound.tex",   "Textures\\ShadowEllipse1.tex",
    "Textures\\ShadowEllipse2.tex", "Textures\\ShadowEllipse3.tex"};

class GraphicsStart : public graphicstest::RecordingGraphics
{
protected:
    void SetUp() override
    {
        for (const std::string& name : Loaded)
            textures.AddFile(name);
        // The adapter is chosen here instead of through Start, because these tests go on with
        // GraphInit, which needs the index.
        m_adapter = ChooseGraphicsDevice("-renderer ^OpenGL^,640,480,32,0,0");
        ASSERT_GE(m_adapter, 0);
    }
    void TearDown() override
    {
        // Runs while the fake textures still exist: they are a member of this class and are gone
        // by the time the base destructor releases the device.
        GraphDone(0);
        CLevelEnvironment::Instance().Clear();
    }

    // Without a mode this is a full start that loads everything; with one it is a change of
    // display mode that keeps what was loaded.
    int32_t Init(CD3DMode* mode = nullptr) { return GraphInit(m_adapter, nullptr, mode, 0); }

    testsupport::FakeTextures textures;

private:
    int32_t m_adapter = -1;
};

TEST_F(GraphicsStart, FirstStartLoadsTheFrameResources)
{
    // Spoilt on purpose, so that the 1.0 checked at the end can only come from the start itself.
    GetScreenLights().matrix[6] = 0.25f;
    ASSERT_EQ(Init(), 1);
    EXPECT_EQ(textures.Loads(), Loaded);
    const FrameResources& r = GetFrameResources();
    ASSERT_NE(r.selection.Get(), nullptr);
    EXPECT_STREQ(r.selection.Get()->m_name.c_str(), "Textures\\Selection.tex");
    // No effect mesh exists here: the holders stay empty.
    EXPECT_EQ(r.statusMeshes[0].Get(), nullptr);
    const CTexture* banner = r.banner.Get();
    ASSERT_NE(banner, nullptr);
    ASSERT_EQ(banner->GetFrameCount(), 16);
    EXPECT_EQ(banner->GetFrame(15)->m_width, 32);
    // With frames 32 pixels wide, index 1023 is column 31 of row 31, so the check reaches the far
    // end of the last frame.
    EXPECT_EQ(banner->GetFrame(15)->GetPixels()[1023], 0u);
    EXPECT_EQ(StaticDrawList().GetSize(), 200);
    EXPECT_EQ(LayerDrawList(11).GetSize(), 200);
    // The interface lights are reset: light 2 white.
    EXPECT_FLOAT_EQ(GetScreenLights().matrix[6], 1.0f);
}

TEST_F(GraphicsStart, SecondStartReleasesTheFirstSet)
{
    ASSERT_EQ(Init(), 1);
    // An equal count after the second start means that the old set was let go and not left beside
    // the new one.
    const int32_t live = textures.Live();
    ASSERT_EQ(Init(), 1);
    EXPECT_EQ(textures.Live(), live);
    // Every loaded picture and the made banner let go once.
    EXPECT_EQ(textures.Releases(), static_cast<int32_t>(Loaded.size()) + 1);
    EXPECT_EQ(GetFrameResources().cursor.Get()->m_refs, 1);
    // Both side-colour names are one texture, held twice.
    EXPECT_EQ(GetFrameResources().sideColor.Get()->m_refs, 2);
}

TEST_F(GraphicsStart, ModeChangeKeepsWhatTheFrameHolds)
{
    ASSERT_EQ(Init(), 1);
    // Brings the sizes from 200 to 0. If the mode change set the lists up again, the last check
    // would find 200 instead of 0.
    ClearDrawLists();
    const CTexture* banner = GetFrameResources().banner.Get();
    const size_t loads = textures.Loads().size();
    CD3DMode* mode = FindMode(640, 480, 32, 0);
    ASSERT_NE(mode, nullptr);
    // The argument 1 keeps the frame resources for the coming start, where 0 lets them go.
    GraphDone(1);
    EXPECT_EQ(GetFrameResources().cursor.Get()->m_refs, 1);
    ASSERT_EQ(Init(mode), 1);
    EXPECT_EQ(textures.Loads().size(), loads);
    // The same address, so the banner was kept and not made again.
    EXPECT_EQ(GetFrameResources().banner.Get(), banner);
    EXPECT_GE(StaticDrawList().GetCapacity(), 200);
    EXPECT_EQ(StaticDrawList().GetSize(), 0);
}

TEST_F(GraphicsStart, FullReleaseLetsEverythingGo)
{
    ASSERT_EQ(Init(), 1);
    CLevelEnvironment& env = CLevelEnvironment::Instance();
    env.flares.push_back(CRefCountedPtr<CLensFlare>::Adopted(new CLensFlare));
    ViewRect() = {1, 2, 3, 4};
    // TearDown calls this once more, so a full release has to work when nothing is left to
    // release.
    GraphDone(0);
    EXPECT_TRUE(env.flares.empty());
    EXPECT_EQ(textures.Live(), 0);
    EXPECT_EQ(GetFrameResources().banner.Get(), nullptr);
    EXPECT_EQ(ViewRect().x0, -1);
    EXPECT_EQ(ViewRect().y1, -1);
}

TEST_F(GraphicsStart, ResetDefaults)
{
    // No start comes first: the defaults are set without a device. The values spoilt here would
    // stay visible if the reset missed them.
    RendererLightState& light = GetLightState();
    light.tunnelAmbient[1] = 0.9f;
    light.rainEnd[3] = 0.5f;
    ViewRect() = {1, 2, 3, 4};
    EXPECT_EQ(GraphResetDefaults(), 1);
    EXPECT_FLOAT_EQ(light.tunnelAmbient[1], 0.3f);
    EXPECT_FLOAT_EQ(light.rainStart[0], 0.5f);
    EXPECT_FLOAT_EQ(light.rainStart[3], 1.0f);
    EXPECT_FLOAT_EQ(light.rainEnd[3], 0.0f);
    EXPECT_EQ(ViewRect().x1, -1);
}

} // namespace
