/*
 * Checks how changes to a world's display state reach the minimap and the terrain image. Each test
 * changes the fixture's world and then compares logs: the stub call log for minimap calls and the
 * fake render hooks for image drawing. Both logs keep growing, so a test clears them before the
 * step it wants to judge. The frame test also relies on the world remembering the rectangle it
 * drew last.
 */
#include "core/TService.h"
#include "editor/services/CEditorService.h"
#include "script/mission/CAIW.h"
#include "tests/support/FakeRenderHooks.h"
#include "tests/world/WorldFixture.h"
#include "world/CTerrainData.h"

#include <string>
#include <vector>

namespace
{

class WorldDisplay : public WorldFixture
{
protected:
    // Constructed after the base fixture has built its world and destroyed before that world goes,
    // so it records what the test body causes, not setup or teardown.
    testsupport::FakeRenderHooks render;
};

TEST_F(WorldDisplay, TheShowBitSetsBitOneUnlessTheWorldHidesIt)
{
    struct Case
    {
        uint32_t flags;
        uint32_t stored;
    };
    // With 0x200000 set and 0x40 clear, bit 1 is set and bit 2 dropped: 0x200004 becomes 0x200002.
    // In the other cases bit 1 is cleared and bit 2 kept, so 0x200046 becomes 0x200044.
    for (const Case& c : {Case{0x200004, 0x200002}, Case{0x200046, 0x200044}, Case{0x6, 0x4}, Case{0x0, 0x0}})
    {
        world->SetDisplayFlags(c.flags);
        EXPECT_EQ(world->m_dwFlags & ~CW::FlagTerrainTexture, c.stored) << std::hex << c.flags;
    }
    EXPECT_EQ(calls.Matching("MiniMapRedrawRect").size(), 4u);
}

TEST_F(WorldDisplay, GainingTheOverviewBitDrawsTheImageOnceForTheTerrain)
{
    // Starts without the bit, so that the next call really gains it.
    world->SetDisplayFlags(0);
    render.ClearCalls();
    world->SetDisplayFlags(CW::FlagTerrainTexture);
    EXPECT_EQ(render.Calls(), std::vector<std::string>{"BuildTerrainOverview 0"});
    EXPECT_EQ(world->m_guidTextureTerrain, GetCurrentTerrainId());
    EXPECT_EQ(CGame::GetCurrentWorld(), world.get());
    // Without the bit, or with an image for the terrain, nothing is drawn unless forced.
    render.ClearCalls();
    // Any non-null pointer counts as an existing image here. It is no real texture, so it must not
    // be dereferenced and is set back to null before the world is destroyed.
    world->m_pTerrainTexture = reinterpret_cast<CTexture*>(&render);
    world->RefreshTerrainImage(0, 1);
    EXPECT_TRUE(render.Calls().empty());
    world->RefreshTerrainImage(1, 1);
    EXPECT_EQ(render.Calls().size(), 1u);
    world->m_pTerrainTexture = nullptr;
    world->m_dwFlags &= ~CW::FlagTerrainTexture;
    // Even a forced refresh draws nothing once the bit is gone; the count stays at 1.
    world->RefreshTerrainImage(1, 1);
    EXPECT_EQ(render.Calls().size(), 1u);
}

TEST_F(WorldDisplay, TheGameRectangleFrameReplacesTheLastOne)
{
    world->UpdateGameRectFrame();
    EXPECT_TRUE(calls.Matching("MiniMapDrawGameRect").empty());
    world->m_script->m_rcGame = CInt4(70, 2, 100, 40);
    world->UpdateGameRectFrame();
    world->m_script->m_rcGame = CInt4(70, 2, 110, 50);
    world->UpdateGameRectFrame();
    // The last number is 1 to draw and 0 to take away. A changed rectangle first removes the old
    // frame with its old coordinates, then draws the new one.
    EXPECT_EQ(calls.Matching("MiniMapDrawGameRect"),
              (std::vector<std::string>{"MiniMapDrawGameRect 70 2 100 40 1", "MiniMapDrawGameRect 70 2 100 40 0",
                                        "MiniMapDrawGameRect 70 2 110 50 1"}));

    // While the editor overrides it, its rectangle is framed instead.
    class Overriding : public CEditorService
    {
    public:
        int32_t GetGameRectOverride(CInt4& rect) override
        {
            rect = CInt4(66, 1, 90, 30);
            return 1;
        }
    } editor;
    // Declared after the service object, so it ends before that object does.
    TServiceInstall<CEditorService> install(&editor);
    calls.Clear();
    world->UpdateGameRectFrame();
    EXPECT_EQ(calls.Matching("MiniMapDrawGameRect"),
              (std::vector<std::string>{"MiniMapDrawGameRect 70 2 110 50 0", "MiniMapDrawGameRect 66 1 90 30 1"}));
}

} // namespace
