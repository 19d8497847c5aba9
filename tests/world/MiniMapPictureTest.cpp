#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/TService.h"
#include "editor/services/CEditorService.h"
#include "graphics/services/CTexture.h"
#include "objects/CMapObject.h"
#include "players/CGamePlayer.h"
#include "tests/support/DefaultTerrain.h"
#include "tests/support/FakeRenderHooks.h"
#include "tests/support/FakeTextures.h"
#include "world/CMiniMapView.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/MiniMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace minimapbits;

constexpr int32_t LegendString = 5636;
constexpr int32_t SideColoursString = 5637;
constexpr uint32_t SurfaceMarks = minimapflags::SurfaceLevel | minimapflags::OwnSide | minimapflags::Allies |
                                  minimapflags::Neutral | minimapflags::Enemies | minimapflags::SmallKinds |
                                  minimapflags::Buildings;
constexpr int32_t SmallKind = 0x20; // column 1

// Legend entry i is opaque with i in its colour bits, so that a texel names the entry it came from; side colour i
// is 0x00AB00ii before its alpha is set.
uint32_t Legend(int32_t i)
{
    return 0xFF000000u | static_cast<uint32_t>(i);
}

uint32_t Side(int32_t side, int32_t column)
{
    return 0xF0AB0000u | static_cast<uint32_t>(side * 4 + column);
}

// A map object that marks itself at its cell with its side when the minimap asks it to (ShowOnMap).
class MarkProbe : public CMapObject
{
public:
    MarkProbe(int32_t side, int32_t x, int32_t y) : m_side(side), m_x(x), m_y(y)
    {
        SetLinked();
        SetPositionRaw(CShort3(static_cast<int16_t>(x * 256 + 128), static_cast<int16_t>(y * 256 + 128), 0));
    }
    void ShowOnMap(int32_t layer) override { MiniMapDrawObject(SmallKind, 1, m_side, m_x, m_y, 0, layer); }

private:
    int32_t m_side;
    int32_t m_x;
    int32_t m_y;
};

// A 64 x 64 world at (0, 0) shown by a minimap view to a player: relief with palette 1 and the surface marks of every
// owner, a picture of 64 x 64 texels, colour tables loaded from pictures of the fake texture manager.
class MiniMapPicture : public ::testing::Test
{
protected:
    MiniMapPicture()
    {
        ResetCellLayersForTests();
        std::vector<uint32_t> legend(1024);
        for (int32_t i = 0; i < 1024; ++i)
            legend[static_cast<size_t>(i)] = Legend(i);
        std::vector<uint32_t> sides(128);
        for (int32_t i = 0; i < 128; ++i)
            sides[static_cast<size_t>(i)] = 0x00AB0000u | static_cast<uint32_t>(i);
        textures.AddPicture("Interface\\Legend.tex", 32, 32, legend);
        textures.AddPicture("Interface\\SideCols.tex", 4, 32, sides);
        EXPECT_EQ(MiniMapLoadColours(LegendString, SideColoursString), 1);

        world = std::make_unique<CW>();
        testsupport::CreateEmptyWorld(*world, 64, 64, 0, 0);
        world->m_dwFlags = 2 | SurfaceMarks;
        world->m_fMiniMapScale = 4.0f;
        CGame::SetCurrentWorld(world.get());
        MiniMapSetWorld(world.get());
        view.Create(CInt4(0, 0, 200, 200));
        MiniMapSetPlayer(&player);
        MiniMapStep();
        textures.ClearUploads();
    }
    ~MiniMapPicture() override
    {
        for (MarkProbe* probe : probes)
        {
            world->RemoveObjectFromGrid(probe);
            probe->Release();
        }
        MiniMapRelease();
        CGame::SetCurrentWorld(nullptr);
        world.reset();
        ResetCellLayersForTests();
    }

    static uint32_t At(int32_t frame, int32_t x, int32_t y) { return MiniMapGetFrame(frame)[x + y * MiniMapGetSize()]; }

    // Recolours a cell as a setter would; answers the legend entry it got (frame 2), -1 when it was not drawn.
    static int32_t Colour(int32_t x, int32_t y, int32_t level = 0)
    {
        if (MiniMapDrawCell(15, x, y, level) == 0)
            return -1;
        return static_cast<int32_t>(At(2, x, y) & 0xFFFF);
    }

    void AddProbe(int32_t side, int32_t x, int32_t y)
    {
        auto* probe = new MarkProbe(side, x, y);
        ASSERT_EQ(world->AddObjectToGrid(probe), 1);
        probes.push_back(probe);
    }

    static void SetScale(CW& w, float scale)
    {
        w.m_fMiniMapScale = scale;
        MiniMapUpdateMarkSize();
    }

    testsupport::FakeTextures textures;
    testsupport::FakeRenderHooks render;
    CGamePlayer player;
    CMiniMapView view;
    std::unique_ptr<CW> world;
    std::vector<MarkProbe*> probes;
};

TEST_F(MiniMapPicture, TheLargerSideOfTheWorldChoosesThePictureSize)
{
    struct Case
    {
        int32_t width;
        int32_t height;
        int32_t size;
    };
    for (const Case& c : {Case{64, 64, 64}, Case{65, 16, 128}, Case{128, 128, 128}, Case{16, 129, 256},
                          Case{129, 64, 256}, Case{32, 32, 64}})
    {
        CW other;
        other.m_rect = CInt4(0, 0, c.width, c.height);
        MiniMapSetWorld(&other);
        EXPECT_EQ(MiniMapGetSize(), c.size) << c.width << " x " << c.height;
        ASSERT_NE(MiniMapGetImage(), nullptr);
        EXPECT_EQ(MiniMapGetImage()->GetFrameCount(), 4);
        MiniMapForgetWorld(&other);
    }
}

TEST_F(MiniMapPicture, ReliefShadesDivideTowardZeroAndClamp)
{
    struct Case
    {
        int32_t mode;
        int32_t height;
        int32_t entry;
    };
    // Base height 2048, shade step 16.
    for (const Case& c :
         {Case{2, 2048, 0}, Case{2, 2033, 0}, Case{2, 2063, 0}, Case{2, 2064, 1}, Case{2, 2032, 129}, Case{2, 2047, 0},
          Case{2, 2048 + 3000 * 16, 127}, Case{2, 0, 128 + 127}, Case{3, 2064, 384 + 1}, Case{3, 2032, 384 + 129}})
    {
        world->m_dwFlags = static_cast<uint32_t>(c.mode) | SurfaceMarks;
        CellLayers().height[CellIndex(20, 20)] = static_cast<uint16_t>(c.height);
        EXPECT_EQ(Colour(20, 20), c.entry) << c.mode << " " << c.height;
    }
}

TEST_F(MiniMapPicture, LiquidAboveTheGroundDependsOnTheWaterType)
{
    struct Case
    {
        uint8_t type;
        int32_t ground;
        int32_t water;
        int32_t entry;
    };
    for (const Case& c : {Case{2, 2040, 2048, 1015}, Case{2, 100, 8000, 1015}, Case{0, 2000, 2048, 256 + 3},
                          Case{1, 100, 4196, 256 + 127}, Case{0, 2048, 2048, 0}})
    {
        world->m_liquidKind = c.type;
        CellLayers().height[CellIndex(7, 30)] = static_cast<uint16_t>(c.ground);
        // The top three bits of the water layer are not the level.
        CellLayers().water[CellIndex(7, 30)] = static_cast<uint16_t>(0xE000 | c.water);
        EXPECT_EQ(Colour(7, 30), c.entry) << int{c.type} << " " << c.ground << " " << c.water;
    }
    // Liquid and surface mode: the liquid's own colour, else the surface kind.
    world->m_dwFlags = 4 | SurfaceMarks;
    world->m_liquidKind = 0;
    CellLayers().water[CellIndex(7, 30)] = 3000;
    EXPECT_EQ(Colour(7, 30), 1013);
    CellLayers().water[CellIndex(7, 30)] = 0;
    CellLayers().surface[CellIndex(7, 30)] = 0xF3;
    EXPECT_EQ(Colour(7, 30), 1016 + 3);
}

TEST_F(MiniMapPicture, ModesLevelsResourcesShroudAndDeferralGateTheColour)
{
    struct Case
    {
        uint32_t flags;
        int32_t level;
        uint8_t resource;
        int32_t entry;
    };
    CellLayers().cellWord[CellIndex(12, 12)] = CCellLayers::TunnelDug | 6;
    for (const Case& c : {
             Case{2, 1, 0, -1},                                  // the tunnel level draws only in mode 5
             Case{5, 1, 0, 912},                                 // a dug tunnel
             Case{5, 0, 0, -1},                                  // the surface in mode 5 without resources
             Case{5 | minimapflags::Resources, 0, 0, 912},       // with them, the mode's colour
             Case{1, 0, 0, 896 + 6},                             // cell types
             Case{0, 0, 0x80 | 120, -1},                         // mode 0 draws nothing
             Case{minimapflags::Resources, 0, 0x80 | 10, 1012},  // 10 units: no resource colour
             Case{2 | minimapflags::Resources, 0, 0x80 | 10, 0}, // ...the relief colour instead
             Case{2 | minimapflags::Resources, 0, 0x80 | 120, 768 + 60},
             Case{minimapflags::Resources, 0, 0x80 | 113, 768 + 56},
             Case{7, 0, 0, -1},
         })
    {
        world->m_dwFlags = c.flags | SurfaceMarks;
        CellLayers().resource[CellIndex(12, 12)] = c.resource;
        EXPECT_EQ(Colour(12, 12, c.level), c.entry) << std::hex << c.flags << " level " << c.level;
    }
    // The shroud hides a block that the player has not discovered; deferred terrain updates draw nothing.
    world->m_dwFlags = 2 | SurfaceMarks | minimapflags::Shroud;
    CellLayers().resource[CellIndex(12, 12)] = 0;
    CellLayers().hiddenMask[0][BlockIndex(3, 3)] = player.m_iff;
    EXPECT_EQ(Colour(12, 12), -1);
    CellLayers().hiddenMask[0][BlockIndex(3, 3)] = static_cast<uint16_t>(player.m_iff << 1);
    EXPECT_EQ(Colour(12, 12), 0);
    world->m_dwFlags |= minimapflags::Deferred;
    EXPECT_EQ(MiniMapDrawCell(2, 12, 12, 0), 0);
    // Outside the region nothing is written.
    world->m_dwFlags = 2 | SurfaceMarks;
    EXPECT_EQ(MiniMapDrawCell(2, 64, 3, 0), 0);
    EXPECT_EQ(MiniMapDrawObject(SmallKind, 1, 3, 3, 64, 0, 1), 0);
}

TEST_F(MiniMapPicture, TheWorldsEditorSettersRedrawTheMinimap)
{
    // The base height and the water type redraw every cell.
    world->SetBaseHeight(2048 - 32);
    EXPECT_EQ(At(2, 30, 30), Legend(2));
    CellLayers().water[CellIndex(30, 30)] = 2100;
    world->SetWaterType(2);
    EXPECT_EQ(At(2, 30, 30), Legend(1015));
    // A water height keeps the layer's top bits and recolours its cell.
    world->SetWaterType(0);
    CellLayers().water[CellIndex(31, 30)] = 0xE000;
    world->SetWaterHeight(2048 - 32 + 16 * 5, 31, 30);
    EXPECT_EQ(CellLayers().water[CellIndex(31, 30)], 0xE000 | (2048 + 48));
    EXPECT_EQ(At(2, 31, 30), Legend(256 + 3));
    // The flag word is stored whole and the minimap redrawn in its new mode.
    world->SetMiniMapFlags(1 | SurfaceMarks);
    EXPECT_EQ(world->m_dwFlags, 1 | SurfaceMarks);
    EXPECT_EQ(At(2, 30, 30), Legend(896));
    // Another world's setters leave the picture alone.
    const uint32_t kept = At(2, 30, 30);
    CW other;
    other.SetMiniMapFlags(2);
    other.SetBaseHeight(0);
    EXPECT_EQ(At(2, 30, 30), kept);
}

TEST_F(MiniMapPicture, TheCameraAreaIsBrightenedAndRestored)
{
    const uint32_t plain = At(2, 12, 12);
    render.SetVisibleCells(CVisibleCells{10, 19, 10, 19});
    MiniMapUpdateViewArea();
    EXPECT_EQ(MiniMapGetViewArea(), CInt4(10, 10, 20, 20));
    EXPECT_NE(At(3, 12, 12) & InView, 0u);
    // Green 150 added, alpha kept.
    EXPECT_EQ(At(0, 12, 12), (plain & 0xFFFF00FF) | std::min<uint32_t>((plain >> 8 & 0xFF) + 150, 255) << 8);
    EXPECT_EQ(At(2, 12, 12), plain);
    // A recoloured cell inside the area stays brightened.
    CellLayers().height[CellIndex(12, 12)] = 2064;
    MiniMapDrawCell(2, 12, 12, 0);
    EXPECT_EQ(At(2, 12, 12), Legend(1));
    EXPECT_EQ(At(0, 12, 12), Legend(1) | 150u << 8);
    // The camera moves: what is left behind is plain again.
    render.SetVisibleCells(CVisibleCells{15, 29, 15, 29});
    MiniMapUpdateViewArea();
    EXPECT_EQ(At(0, 12, 12), Legend(1));
    EXPECT_EQ(At(3, 12, 12) & InView, 0u);
    EXPECT_NE(At(3, 16, 16) & InView, 0u);
    EXPECT_EQ(At(3, 30, 30) & InView, 0u);
}

TEST_F(MiniMapPicture, SeveralObjectsOnATexelComeBackAfterTheNextStep)
{
    AddProbe(3, 10, 10);
    ASSERT_EQ(MiniMapDrawObject(SmallKind, 1, 3, 10, 10, 0, 1), 1);
    EXPECT_EQ(At(3, 10, 10), Side(3, 1) | KindOne);
    EXPECT_EQ(At(1, 10, 10), Side(3, 1));
    MiniMapDrawObject(SmallKind, 1, 5, 10, 10, 0, 1);
    EXPECT_EQ(At(3, 10, 10), Side(5, 1) | KindMany);
    EXPECT_EQ(At(1, 10, 10), Side(5, 1));

    // Removing one clears the state at once; the picture keeps the colour until the step redraws the block.
    MiniMapDrawObject(SmallKind, 1, 5, 10, 10, 0, 0);
    EXPECT_EQ(At(3, 10, 10) & KindMask, 0u);
    EXPECT_EQ(At(1, 10, 10), Side(5, 1));
    EXPECT_EQ(MiniMapGetPendingCount(), 1);
    MiniMapStep();
    EXPECT_EQ(MiniMapGetPendingCount(), 0);
    EXPECT_EQ(At(3, 10, 10), Side(3, 1) | KindOne);
    EXPECT_EQ(At(1, 10, 10), Side(3, 1));
    // Removing the last one clears the texel; removing from an empty texel changes nothing.
    EXPECT_EQ(MiniMapDrawObject(SmallKind, 1, 3, 10, 10, 0, 0), 1);
    EXPECT_EQ(At(1, 10, 10), 0u);
    EXPECT_EQ(MiniMapDrawObject(SmallKind, 1, 3, 10, 10, 0, 0), 1);
    EXPECT_EQ(At(3, 10, 10), 0u);
}

TEST_F(MiniMapPicture, MarksFollowTheFlagsAndTheKindColumns)
{
    struct Case
    {
        uint32_t flags;
        int32_t kind;
        uint16_t seen;
        int32_t tunnel;
        uint32_t colour; // 0: not drawn
    };
    for (const Case& c : {
             Case{SurfaceMarks, 0x05, 1, 0, Side(2, 0)},
             Case{SurfaceMarks, 0x40, 1, 0, Side(2, 2)},
             Case{SurfaceMarks, 0x90, 1, 0, Side(2, 3)},
             Case{SurfaceMarks, 0x75, 1, 0, Side(2, 1)},
             Case{SurfaceMarks, 0xD0, 1, 0, Side(2, 0)}, // no column of its own
             Case{SurfaceMarks, 0xFF, 1, 0, Side(2, 0)},
             Case{SurfaceMarks, 0x05, 0, 0, 0}, // not seen
             Case{SurfaceMarks | minimapflags::EveryObject, 0x05, 0, 0, Side(2, 0)},
             Case{SurfaceMarks, 0x05, 1, 1, 0}, // the tunnel level is not shown
             Case{SurfaceMarks & ~minimapflags::Buildings, 0x40, 1, 0, 0},
             Case{SurfaceMarks & ~minimapflags::SmallKinds, 0x30, 1, 0, 0},
             Case{SurfaceMarks & ~minimapflags::SmallKinds, 0x31, 1, 0, Side(2, 0)},
         })
    {
        world->m_dwFlags = 2 | c.flags;
        const int32_t drawn = MiniMapDrawObject(c.kind, c.seen, 2, 40, 40, c.tunnel, 1);
        EXPECT_EQ(drawn != 0 ? At(1, 40, 40) : 0u, c.colour) << std::hex << c.flags << " kind " << c.kind;
        MiniMapRedrawRect(-1, -1, -1, -1, -1, 0);
    }
    // A side outside the table takes the colour of objects without owner.
    world->m_dwFlags = 2 | SurfaceMarks;
    MiniMapDrawObject(0x05, 1, 77, 40, 40, 0, 1);
    EXPECT_EQ(At(1, 40, 40), Side(16, 0));
}

TEST_F(MiniMapPicture, TheGameRectangleFrameCoversMarksAndGivesThemBack)
{
    // Clamped to the world less half its border: right by one more, bottom by two more.
    MiniMapDrawGameRect(CInt4(0, 0, 64, 64), 1);
    EXPECT_EQ(At(1, 8, 8), Legend(1011));
    EXPECT_EQ(At(1, 55, 54), Legend(1011));
    EXPECT_EQ(At(1, 56, 54), 0u);
    EXPECT_EQ(At(1, 55, 55), 0u);
    EXPECT_EQ(At(1, 30, 30), 0u);
    EXPECT_NE(At(3, 30, 8) & Frame, 0u);

    MiniMapDrawObject(SmallKind, 1, 3, 30, 8, 0, 1);
    EXPECT_EQ(At(1, 30, 8), Legend(1011));
    EXPECT_EQ(At(3, 30, 8), Side(3, 1) | KindOne | Frame);
    MiniMapDrawGameRect(CInt4(0, 0, 64, 64), 0);
    EXPECT_EQ(At(1, 30, 8), Side(3, 1));
    EXPECT_EQ(At(1, 8, 8), 0u);

    // The frame kept by the minimap is drawn again by every redraw, and the editor's rectangle replaces the
    // mission's.
    class Overriding : public CEditorService
    {
    public:
        int32_t GetGameRectOverride(CInt4& rect) override
        {
            rect = CInt4(20, 20, 40, 40);
            return 1;
        }
    } editor;
    TServiceInstall<CEditorService> install(&editor);
    world->UpdateGameRectFrame();
    MiniMapRedrawRect(-1, -1, -1, -1, -1, 1);
    EXPECT_EQ(At(1, 20, 30), Legend(1011));
    EXPECT_EQ(At(1, 40, 40), Legend(1011));
}

TEST_F(MiniMapPicture, MarkSizeFollowsTheScaleAndHalosKeepOtherObjects)
{
    struct Case
    {
        float scale;
        CInt4 square; // texels of the mark, right and bottom exclusive
    };
    for (const Case& c :
         {Case{0.5f, CInt4(19, 19, 22, 22)}, Case{1.5f, CInt4(20, 20, 22, 22)}, Case{2.0f, CInt4(20, 20, 21, 21)}})
    {
        SetScale(*world, c.scale);
        MiniMapRedrawRect(-1, -1, -1, -1, -1, 0);
        MiniMapDrawObject(SmallKind, 1, 3, 20, 20, 0, 1);
        for (int32_t y = 17; y < 24; ++y)
        {
            for (int32_t x = 17; x < 24; ++x)
            {
                const bool inside =
                    x >= c.square.left && x < c.square.right && y >= c.square.top && y < c.square.bottom;
                EXPECT_EQ(At(1, x, y), inside ? Side(3, 1) : 0u) << c.scale << " at " << x << ", " << y;
            }
        }
        EXPECT_EQ(At(3, 20, 20) & KindMask, KindOne);
    }
    // A halo over another object's own texel leaves it alone.
    SetScale(*world, 0.5f);
    MiniMapRedrawRect(-1, -1, -1, -1, -1, 0);
    MiniMapDrawObject(SmallKind, 1, 3, 20, 20, 0, 1);
    MiniMapDrawObject(SmallKind, 1, 5, 21, 21, 0, 1);
    EXPECT_EQ(At(1, 20, 20), Side(3, 1));
    EXPECT_EQ(At(3, 20, 20), Side(3, 1) | KindOne);
    EXPECT_EQ(At(1, 22, 22), Side(5, 1));
    EXPECT_EQ(At(1, 21, 20), Side(5, 1));
    // A halo at the edge of the picture is not drawn.
    MiniMapDrawObject(SmallKind, 1, 5, 0, 63, 0, 1);
    EXPECT_EQ(At(1, 0, 63), Side(5, 1));
    EXPECT_EQ(At(1, 1, 62), 0u);
}

TEST_F(MiniMapPicture, ARectangleRedrawClearsWholeBlocksAndMarksTheirBucketsAgain)
{
    AddProbe(3, 9, 9);
    for (const auto& [x, y] : {std::pair{4, 4}, std::pair{7, 7}, std::pair{3, 3}, std::pair{8, 8}, std::pair{9, 9}})
        MiniMapDrawObject(SmallKind, 1, 2, x, y, 0, 1);
    MiniMapStep();
    ASSERT_EQ(MiniMapRedrawRect(5, 5, 6, 6, -1, 0), 1);
    EXPECT_EQ(At(1, 4, 4), 0u);
    EXPECT_EQ(At(1, 7, 7), 0u);
    EXPECT_EQ(At(3, 7, 7), 0u);
    EXPECT_EQ(At(1, 3, 3), Side(2, 1));
    EXPECT_EQ(At(1, 8, 8), Side(2, 1));
    // The object at (9, 9) is in a bucket the redraw covers: marked again, its texel now holds two marks.
    EXPECT_EQ(At(3, 9, 9), Side(3, 1) | KindMany);
    EXPECT_EQ(MiniMapGetDirtyRect(1), CInt4(3, 3, 10, 10));
    // Blocks reaching past the picture are clipped; a reversed rectangle does nothing.
    EXPECT_EQ(MiniMapRedrawRect(62, 62, 70, 70, -1, 1), 1);
    EXPECT_EQ(MiniMapRedrawRect(10, 10, 9, 12, -1, 1), 0);
}

TEST_F(MiniMapPicture, AStepUploadsOnlyWhatChanged)
{
    EXPECT_TRUE(textures.Uploads().empty());
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_FALSE(MiniMapIsDirty(i));
        EXPECT_EQ(MiniMapGetDirtyRect(i), CInt4(64, 64, 0, 0));
    }
    MiniMapStep();
    EXPECT_TRUE(textures.Uploads().empty());

    CellLayers().height[CellIndex(12, 30)] = 2100;
    MiniMapDrawCell(2, 12, 30, 0);
    MiniMapDrawObject(SmallKind, 1, 3, 40, 41, 0, 1);
    MiniMapStep();
    EXPECT_EQ(textures.Uploads(), (std::vector<std::string>{"UpdateRect 11 29 13 31", "UpdateRect 39 40 41 42"}));
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_FALSE(MiniMapIsDirty(i));
        EXPECT_EQ(MiniMapGetDirtyRect(i), CInt4(64, 64, 0, 0));
    }
    // A change that covers the frame, or partial uploads switched off, sends the whole frame.
    textures.ClearUploads();
    MiniMapRedrawRect(-1, -1, -1, -1, -1, 0);
    MiniMapSettings().partialUploads = 0;
    CellLayers().height[CellIndex(12, 30)] = 2200;
    MiniMapDrawCell(2, 12, 30, 0);
    MiniMapStep();
    MiniMapSettings().partialUploads = 1;
    EXPECT_EQ(textures.Uploads(), (std::vector<std::string>{"Unload", "Unload"}));
    // The refresh switched off does nothing.
    textures.ClearUploads();
    MiniMapDrawObject(SmallKind, 1, 3, 41, 41, 0, 1);
    MiniMapSettings().refresh = 0;
    MiniMapStep();
    MiniMapSettings().refresh = 1;
    EXPECT_TRUE(textures.Uploads().empty());
    EXPECT_TRUE(MiniMapIsDirty(1));
}

TEST_F(MiniMapPicture, NothingIsDrawnWithoutViewPlayerOrWhileReplaying)
{
    MiniMapResetPlayer();
    EXPECT_EQ(MiniMapDrawCell(2, 5, 5, 0), 0);
    EXPECT_EQ(MiniMapDrawObject(SmallKind, 1, 3, 5, 5, 0, 1), 0);
    EXPECT_EQ(MiniMapRedrawRect(-1, -1, -1, -1, -1, 1), 0);
    MiniMapSetPlayer(&player);
    EXPECT_EQ(MiniMapDrawCell(2, 5, 5, 0), 1);
    MiniMapSetView(nullptr);
    EXPECT_EQ(MiniMapDrawCell(2, 5, 5, 0), 0);
    MiniMapSetView(&view);
    g_bTalkReplay = 1;
    EXPECT_EQ(MiniMapDrawCell(2, 5, 5, 0), 0);
    g_bTalkReplay = 0;
}

TEST_F(MiniMapPicture, MissingOrShortColourPicturesAreRefused)
{
    testsupport::FakeTextures empty;
    EXPECT_EQ(MiniMapLoadColours(LegendString, SideColoursString), 0);
    empty.AddPicture("Interface\\Legend.tex", 16, 16, std::vector<uint32_t>(256, 7));
    empty.AddPicture("Interface\\SideCols.tex", 4, 32, std::vector<uint32_t>(128, 9));
    EXPECT_EQ(MiniMapLoadColours(LegendString, SideColoursString), 0);
    // The legend loaded before is kept.
    EXPECT_EQ(MiniMapGetLegend(1011), Legend(1011));
    EXPECT_EQ(MiniMapGetPictureColour(), Legend(1014));
    // The water colour is the liquid entry, as 0x00RRGGBB.
    EXPECT_EQ(MiniMapWaterColor(), 0xF50300u);
}

TEST_F(MiniMapPicture, ASavedMinimapComesBackAndItsPictureIsAFullRedraw)
{
    AddProbe(3, 20, 21);
    MiniMapRedrawAll(0);
    const auto picture = []
    {
        std::vector<uint32_t> all;
        for (int32_t i = 0; i < 4; ++i)
            all.insert(all.end(), MiniMapGetFrame(i), MiniMapGetFrame(i) + 64 * 64);
        return all;
    };
    const std::vector<uint32_t> before = picture();
    const uint16_t shown = MiniMapGetShownMask();
    render.SetVisibleCells(CVisibleCells{10, 19, 10, 19});
    MiniMapUpdateViewArea();

    // The player and the world are references of the game's archive; here the game flow's part is played by hand.
    MiniMapResetPlayer();
    CW* const kept = world.get();
    MiniMapClearWorld();
    MiniMapSetShownMask(shown);
    uint8_t* buffer = nullptr;
    int32_t size = 0;
    {
        CObjectArchive archive(new CMemoryStream(&buffer, &size, CStream::ModeWrite));
        MiniMapSave(archive);
        EXPECT_TRUE(archive.IsGood());
        archive.Close();
    }
    const std::vector<uint8_t> bytes(buffer, buffer + size);
    delete[] buffer;
    const auto load = [](std::vector<uint8_t> data)
    {
        auto* raw = new uint8_t[data.size()];
        std::memcpy(raw, data.data(), data.size());
        int32_t length = static_cast<int32_t>(data.size());
        int32_t state = 0;
        {
            CObjectArchive archive(new CMemoryStream(&raw, &length, CStream::ModeRead));
            MiniMapLoad(archive);
            state = archive.GetState();
        }
        delete[] raw;
        return state;
    };
    // The region (0, 0, 64, 64) follows the view area and the two masks.
    const uint8_t region[16] = {0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 0, 0, 64, 0, 0, 0};
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(region), std::end(region));
    ASSERT_NE(at, bytes.end());
    const size_t offset = static_cast<size_t>(at - bytes.begin());
    ASSERT_GE(offset, 20u);
    EXPECT_EQ(bytes[offset - 2], player.m_iff);
    EXPECT_EQ(bytes[offset - 1], 0);

    MiniMapSetShownMask(0);
    // A region outside the cell space is refused and the minimap keeps its own.
    std::vector<uint8_t> bad = bytes;
    bad[offset + 8] = 0x2C;
    bad[offset + 9] = 0x01;
    EXPECT_EQ(load(bad), CStream::StateNotAllowed);
    EXPECT_EQ(MiniMapGetShownMask(), 0);

    EXPECT_EQ(load(bytes), CStream::StateOk);
    EXPECT_EQ(MiniMapGetOwnMask(), player.m_iff);
    EXPECT_EQ(MiniMapGetShownMask(), shown);
    EXPECT_EQ(MiniMapGetViewArea(), CInt4(10, 10, 20, 20));
    MiniMapSetPlayer(&player);
    MiniMapSetWorld(kept);
    EXPECT_EQ(picture(), before);
}

} // namespace
