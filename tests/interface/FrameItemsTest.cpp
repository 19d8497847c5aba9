#include "core/INTERFACE3/FrameItems.h"

#include "core/CMemoryStream.h"
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfWindow.h"
#include "core/INTERFACE3/CTextBlock.h"
#include "core/INTERFACE3/CTextItem.h"
#include "core/INTERFACE3/InterfaceStyle.h"
#include "core/INTERFACE3/StyleFileWriter.h"
#include "graphics/services/CTextureService.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Style textures: 0 "Frame" 32 x 32 of nine pieces (corners 8 x 8, edges 8 thick, centre 16 x 16 at 8, 8), 1 "Wide"
// 32 x 32 whose whole picture is a centre, 2 "Grid" 36 x 36 in two frames.
CTexture* MakeFrameTexture(const char* name)
{
    if (std::strcmp(name, "Grid") == 0)
        return TextureCreate(36, 36, 2, 0, name, -1);
    return TextureCreate(32, 32, 1, 0, name, -1);
}

StyleStateSource NinePieces(int16_t left = 8)
{
    StyleStateSource state;
    state.pieces[0] = {0, 8, 8, 24, 24};
    state.pieces[1] = {0, 8, 0, 24, 8};
    state.pieces[2] = {0, 8, 24, 24, 32};
    state.pieces[3] = {0, static_cast<int16_t>(8 - left), 8, 8, 24};
    state.pieces[4] = {0, 24, 8, 32, 24};
    state.pieces[5] = {0, static_cast<int16_t>(8 - left), 0, 8, 8};
    state.pieces[6] = {0, 24, 0, 32, 8};
    state.pieces[7] = {0, static_cast<int16_t>(8 - left), 24, 8, 32};
    state.pieces[8] = {0, 24, 24, 32, 32};
    return state;
}

// Installs style set 1 of one state built from `state` with `flags`.
void InstallSet(const StyleStateSource& state, uint32_t flags)
{
    StyleFileSource source;
    source.textures = {"Frame", "Wide", "Grid"};
    StyleSetSource set;
    set.number = 1;
    set.flags = flags;
    set.states = {state};
    source.sets = {set};
    std::string error;
    const std::vector<uint8_t> bytes = WriteStyleFile(source, StyleFileVersion2, error);
    ASSERT_FALSE(bytes.empty()) << error;
    auto length = static_cast<int32_t>(bytes.size());
    auto* block = new uint8_t[bytes.size()];
    std::memcpy(block, bytes.data(), bytes.size());
    int32_t result = 0;
    {
        CMemoryStream stream(&block, &length, CStream::ModeRead);
        result = ReadInterfaceStyleStream(stream, StyleFileVersion2, 640, 480, &MakeFrameTexture);
    }
    delete[] block;
    ASSERT_EQ(result, 1);
}

struct Items
{
    std::vector<CTextItem*> list;
    ~Items()
    {
        for (CTextItem* item : list)
            delete item;
    }
};

class FrameItemsTest : public ::testing::Test
{
protected:
    testsupport::UiHarness ui;
};

TEST_F(FrameItemsTest, AWindowOfTheDesignSizeGetsOneItemPerPieceWhereItsSourceLies)
{
    InstallSet(NinePieces(), 0);
    Items items;
    ASSERT_EQ(BuildStyleFrameItems(items.list, {100, 50, 132, 82}, *GetStyleSet(1), 0), 9);
    // Centre, left, right, top, bottom, then the corners.
    const SIfRect rects[9] = {{108, 58, 124, 74}, {100, 58, 108, 74}, {124, 58, 132, 74},
                              {108, 50, 124, 58}, {108, 74, 124, 82}, {100, 50, 108, 58},
                              {124, 50, 132, 58}, {100, 74, 108, 82}, {124, 74, 132, 82}};
    const int32_t pieces[9] = {0, 3, 4, 1, 2, 5, 6, 7, 8};
    for (int32_t i = 0; i < 9; ++i)
    {
        SCOPED_TRACE(i);
        const CTextItem& item = *items.list[i];
        EXPECT_EQ(item.rect, rects[i]);
        const SIfRect source = GetStyleSet(1)->GetState(0)->pieces[pieces[i]].source;
        EXPECT_FLOAT_EQ(item.uv.u0, source.left / 32.0f);
        EXPECT_FLOAT_EQ(item.uv.u1, source.right / 32.0f);
        EXPECT_FLOAT_EQ(item.uv.v0, source.top / 32.0f);
        EXPECT_FLOAT_EQ(item.uv.v1, source.bottom / 32.0f);
        EXPECT_EQ(item.colour, 0xFFFFFFFFu);
        EXPECT_EQ(item.texture, InterfaceStyleData().textures[0]);
    }
}

TEST_F(FrameItemsTest, TheCentreIsWrappedRepeatedCutOrStretchedToTheWindow)
{
    struct Case
    {
        const char* what;
        bool wideCentre; // the centre is the whole of texture 1
        uint32_t flags;
        int32_t innerWidth;
        std::vector<SIfRect> centreRects; // relative to the inner left
        std::vector<float> u0;
        std::vector<float> u1;
    };
    const Case cases[] = {
        {"whole texture wraps", true, 0, 80, {{0, 0, 80, 32}}, {0.0f}, {2.5f}},
        {"part of texture repeats, last cut",
         false,
         0,
         40,
         {{0, 0, 16, 16}, {16, 0, 32, 16}, {32, 0, 40, 16}},
         {0.25f, 0.25f, 0.25f},
         {0.75f, 0.75f, 0.5f}},
        {"narrower is cut at the start", false, 0, 10, {{0, 0, 10, 16}}, {0.25f}, {18 / 32.0f}},
        {"narrower is cut at the end", false, 0x30, 10, {{0, 0, 10, 16}}, {14 / 32.0f}, {0.75f}},
        {"narrower is cut in the middle", false, 0x10, 10, {{0, 0, 10, 16}}, {11 / 32.0f}, {21 / 32.0f}},
        {"stretched", false, 0x4, 40, {{0, 0, 40, 16}}, {0.25f}, {(24 + (8 + 40 - 24) / 39) / 32.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetInterfaceStyle();
        StyleStateSource state = NinePieces();
        if (c.wideCentre)
            state.pieces[0] = {1, 0, 0, 32, 32};
        InstallSet(state, c.flags);
        const int32_t height = c.wideCentre ? 32 : 16;
        Items items;
        BuildStyleFrameItems(items.list, {0, 0, 16 + c.innerWidth, 16 + height}, *GetStyleSet(1), 0);
        // The centre's items come first; the edges follow at the window's left.
        std::vector<const CTextItem*> centre;
        for (const CTextItem* item : items.list)
        {
            if (item->rect.left >= 8 && item->rect.right <= 8 + c.innerWidth && item->rect.top >= 8 &&
                item->rect.bottom <= 8 + height)
                centre.push_back(item);
        }
        ASSERT_EQ(centre.size(), c.centreRects.size());
        for (size_t i = 0; i < centre.size(); ++i)
        {
            const SIfRect& want = c.centreRects[i];
            EXPECT_EQ(centre[i]->rect, (SIfRect{want.left + 8, 8, want.right + 8, 8 + want.bottom}));
            EXPECT_FLOAT_EQ(centre[i]->uv.u0, c.u0[i]);
            EXPECT_FLOAT_EQ(centre[i]->uv.u1, c.u1[i]);
        }
    }
}

TEST_F(FrameItemsTest, WithoutALeftBorderTheCentreReachesTheWindowEdgeAndNoLeftCornerIsDrawn)
{
    InstallSet(NinePieces(0), 0);
    Items items;
    ASSERT_EQ(BuildStyleFrameItems(items.list, {0, 0, 24, 32}, *GetStyleSet(1), 0), 6);
    EXPECT_EQ(items.list[0]->rect, (SIfRect{0, 8, 16, 24}));
    // The top and bottom edges start at the window's left; nothing narrower lies there.
    for (const CTextItem* item : items.list)
        EXPECT_TRUE(item->rect.left != 0 || item->rect.Width() == 16) << item->rect.top;
}

TEST_F(FrameItemsTest, AWindowWithAStyleSetBuildsItsFrameOnceAndCopiesItForTheSameLook)
{
    InstallSet(NinePieces(), 0);
    auto window = CRefCountedPtr<CIfWindow>::Adopted(new CIfWindow);
    ASSERT_EQ(window->Create({10, 10, 42, 42}, GetStyleSet(1)), 1);
    CTextBlock block;
    block.key = 0;
    window->BuildFrameItems(block, nullptr);
    ASSERT_EQ(block.frameItems.size(), 9u);
    CTextBlock copy;
    copy.key = 0;
    window->BuildFrameItems(copy, &block);
    ASSERT_EQ(copy.frameItems.size(), 9u);
    for (size_t i = 0; i < 9; ++i)
    {
        EXPECT_NE(copy.frameItems[i], block.frameItems[i]);
        EXPECT_EQ(copy.frameItems[i]->rect, block.frameItems[i]->rect);
    }
}

TEST_F(FrameItemsTest, APictureGridWithSmoothingKeepsTwoTexelBordersPerTile)
{
    InstallSet(NinePieces(), 0);
    CTexture* grid = InterfaceStyleData().textures[2];
    struct Case
    {
        int32_t smooth;
        float u0, u1;
    };
    for (const Case& c : {Case{1, 2 / 36.0f, 34 / 36.0f}, Case{0, 0.0f, 1.0f}})
    {
        SCOPED_TRACE(c.smooth);
        Items items;
        ASSERT_EQ(BuildPictureItemList(items.list, {0, 0, 100, 50}, grid, 0.0f, 1.0f, 0.0f, 1.0f, 2, 1, 1, c.smooth, 0),
                  1);
        ASSERT_EQ(items.list.size(), 2u);
        EXPECT_EQ(items.list[0]->rect, (SIfRect{0, 0, 50, 50}));
        EXPECT_EQ(items.list[1]->rect, (SIfRect{50, 0, 100, 50}));
        EXPECT_EQ(items.list[1]->flags & CTextItem::FrameMask, 1);
        EXPECT_FLOAT_EQ(items.list[0]->uv.u0, c.u0);
        EXPECT_FLOAT_EQ(items.list[0]->uv.u1, c.u1);
    }
}

} // namespace
