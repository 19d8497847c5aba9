/*
 * Checks how a window's frame or picture is turned into items, comparing their rectangles, texture
 * coordinates and order with tables of expected values. Each test describes a style state with
 * NinePieces or ApartPieces, and InstallSet writes it to a style file in memory and reads it back,
 * so the builders work on data that has been through the reader. The frame tests then hand a
 * window rectangle to BuildStyleFrameItems and collect the result in Items. Installed styles are
 * global, so tests that install several sets call ResetInterfaceStyle before each. The last four
 * tests go through CIfWindow or BuildPictureItemList instead.
 */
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

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Style textures: 0 "Frame" 32 x 32 of nine pieces (corners 8 x 8, edges 8 thick, centre 16 x 16 at 8, 8), 1 "Wide"
// 32 x 32 whose whole picture is a centre, 2 "Grid" 36 x 36 in two frames, 3 "Edges" and 4 "Corners" laid out as
// "Frame" (pieces taken from different textures neither merge nor absorb one another).
CTexture* MakeFrameTexture(const char* name)
{
    if (std::strcmp(name, "Grid") == 0)
        return TextureCreate(36, 36, 2, 0, name, -1);
    return TextureCreate(32, 32, 1, 0, name, -1);
}

// The values are positions in the texture list that InstallSet writes, and the tests also index
// InterfaceStyleData().textures with them. Both orders must stay the same, or pieces would show
// another texture.
enum : int16_t
{
    FrameTexture = 0,
    WideTexture = 1,
    GridTexture = 2,
    EdgesTexture = 3,
    CornersTexture = 4
};

// The nine pieces where "Frame" has them, the centre, edges and corners taken from the given textures.
StyleStateSource NinePieces(int16_t left = 8, int16_t centre = FrameTexture, int16_t edges = FrameTexture,
                            int16_t corners = FrameTexture)
{
    // The left column starts at 8 - left: at 0 for the usual border of 8, and at 8 for left = 0,
    // which makes pieces 3, 5 and 7 run from 8 to 8, with no width.
    const auto from = static_cast<int16_t>(8 - left);
    StyleStateSource state;
    // The index fixes the place: 0 centre, 1 top, 2 bottom, 3 left, 4 right, then the corners top
    // left, top right, bottom left, bottom right. An entry is a texture number followed by left,
    // top, right and bottom in texels, the last two exclusive.
    state.pieces[0] = {centre, 8, 8, 24, 24};
    state.pieces[1] = {edges, 8, 0, 24, 8};
    state.pieces[2] = {edges, 8, 24, 24, 32};
    state.pieces[3] = {edges, from, 8, 8, 24};
    state.pieces[4] = {edges, 24, 8, 32, 24};
    state.pieces[5] = {corners, from, 0, 8, 8};
    state.pieces[6] = {corners, 24, 0, 32, 8};
    state.pieces[7] = {corners, from, 24, 8, 32};
    state.pieces[8] = {corners, 24, 24, 32, 32};
    return state;
}

// Pieces from three textures: nothing merges into the centre or into an edge.
StyleStateSource ApartPieces(int16_t left = 8)
{
    return NinePieces(left, FrameTexture, EdgesTexture, CornersTexture);
}

// Installs style set 1 of one state built from `state` with `flags`.
void InstallSet(const StyleStateSource& state, uint32_t flags)
{
    StyleFileSource source;
    source.textures = {"Frame", "Wide", "Grid", "Edges", "Corners"};
    StyleSetSource set;
    set.number = 1;
    set.flags = flags;
    set.states = {state};
    source.sets = {set};
    std::string error;
    const std::vector<uint8_t> bytes = WriteStyleFile(source, StyleFileVersion2, error);
    // An ASSERT in a helper returns from the helper alone: the failure is recorded, but the
    // calling test goes on.
    ASSERT_FALSE(bytes.empty()) << error;
    auto length = static_cast<int32_t>(bytes.size());
    // The stream takes the addresses of a block pointer and a length, so the bytes are copied out
    // of the vector into an array that this function frees itself.
    auto* block = new uint8_t[bytes.size()];
    std::memcpy(block, bytes.data(), bytes.size());
    int32_t result = 0;
    {
        // The inner scope destroys the stream before the block it reads from is deleted.
        CMemoryStream stream(&block, &length, CStream::ModeRead);
        result = ReadInterfaceStyleStream(stream, StyleFileVersion2, 640, 480, &MakeFrameTexture);
    }
    delete[] block;
    ASSERT_EQ(result, 1);
}

// Owns the items a builder appends to `list` and deletes them at the end of the scope, also when
// an ASSERT returns early. Pointers copied out of the list must not be deleted again.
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

// The window has the 32 x 32 size the pieces are laid out for, moved to (100, 50). Nothing is cut
// or repeated, so each rectangle is its source shifted by that offset: the centre 8, 8, 24, 24
// becomes 108, 58, 124, 74.
TEST_F(FrameItemsTest, AWindowOfTheDesignSizeGetsOneItemPerPieceWhereItsSourceLies)
{
    InstallSet(ApartPieces(), 0);
    Items items;
    ASSERT_EQ(BuildStyleFrameItems(items.list, {100, 50, 132, 82}, *GetStyleSet(1), 0), 9);
    // Centre, left, right, top, bottom, then the corners.
    const SIfRect rects[9] = {{108, 58, 124, 74}, {100, 58, 108, 74}, {124, 58, 132, 74},
                              {108, 50, 124, 58}, {108, 74, 124, 82}, {100, 50, 108, 58},
                              {124, 50, 132, 58}, {100, 74, 108, 82}, {124, 74, 132, 82}};
    // Items list left and right before top and bottom, while pieces are numbered the other way
    // round. This maps an item to its piece: item 1, the left edge, is piece 3.
    const int32_t pieces[9] = {0, 3, 4, 1, 2, 5, 6, 7, 8};
    for (int32_t i = 0; i < 9; ++i)
    {
        SCOPED_TRACE(i);
        const CTextItem& item = *items.list[i];
        EXPECT_EQ(item.rect, rects[i]);
        // Texture coordinates are texels divided by the texture's size of 32, so the centre's 8 to
        // 24 becomes 0.25 to 0.75.
        const SIfRect source = GetStyleSet(1)->GetState(0)->pieces[pieces[i]].source;
        EXPECT_FLOAT_EQ(item.uv.u0, source.left / 32.0f);
        EXPECT_FLOAT_EQ(item.uv.u1, source.right / 32.0f);
        EXPECT_FLOAT_EQ(item.uv.v0, source.top / 32.0f);
        EXPECT_FLOAT_EQ(item.uv.v1, source.bottom / 32.0f);
        EXPECT_EQ(item.colour, 0xFFFFFFFFu);
        const int32_t texture = i == 0 ? FrameTexture : i < 5 ? EdgesTexture : CornersTexture;
        EXPECT_EQ(item.texture, InterfaceStyleData().textures[texture]);
    }
}

// The inner height matches the centre's source, so one row of centre items is expected. A whole
// texture can wrap within one item, with u running past 1 (80 / 32 = 2.5); a part of a texture
// needs an item per repeat, so 40 pixels take 16 + 16 + 8.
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
    // When the centre is narrower than its 16 texels, the flags choose which are dropped. For 10
    // pixels, flags 0 keep texels 8 to 18, 0x30 keeps 14 to 24, and 0x10 drops 3 on either side
    // and keeps 11 to 21.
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
        StyleStateSource state = ApartPieces();
        if (c.wideCentre)
            state.pieces[0] = {1, 0, 0, 32, 32};
        InstallSet(state, c.flags);
        const int32_t height = c.wideCentre ? 32 : 16;
        Items items;
        BuildStyleFrameItems(items.list, {0, 0, 16 + c.innerWidth, 16 + height}, *GetStyleSet(1), 0);
        // The centre's items come first; the edges follow at the window's left.
        std::vector<const CTextItem*> centre;
        // Centre items are told apart by position: an edge or corner reaches outside the inner
        // rectangle on at least one side and so fails one of these conditions.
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
            // The table counts from the inner corner, so the left and top borders of 8 are added
            // here.
            EXPECT_EQ(centre[i]->rect, (SIfRect{want.left + 8, 8, want.right + 8, 8 + want.bottom}));
            EXPECT_FLOAT_EQ(centre[i]->uv.u0, c.u0[i]);
            EXPECT_FLOAT_EQ(centre[i]->uv.u1, c.u1[i]);
        }
    }
}

TEST_F(FrameItemsTest, WithoutALeftBorderTheCentreReachesTheWindowEdgeAndNoLeftCornerIsDrawn)
{
    InstallSet(ApartPieces(0), 0);
    Items items;
    // Without the left edge and the two left corners, six of the nine pieces remain. The 24-pixel
    // width is the centre's 16 plus the right border's 8.
    ASSERT_EQ(BuildStyleFrameItems(items.list, {0, 0, 24, 32}, *GetStyleSet(1), 0), 6);
    EXPECT_EQ(items.list[0]->rect, (SIfRect{0, 8, 16, 24}));
    // The top and bottom edges start at the window's left; nothing narrower lies there.
    for (const CTextItem* item : items.list)
        EXPECT_TRUE(item->rect.left != 0 || item->rect.Width() == 16) << item->rect.top;
}

// An item's rectangle and the texels it shows (texture coordinates times the texture's size).
struct Shown
{
    SIfRect rect;
    SIfRect texels;
};

// The size check comes first because the loop indexes both lists by the wanted count. Coordinates
// are multiplied back to texels so that the tables hold whole numbers; a wrapped item may go past
// the texture's size, such as 64 in a texture of 32.
void ExpectItems(const std::vector<CTextItem*>& items, const std::vector<Shown>& want, float width, float height)
{
    ASSERT_EQ(items.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i]->rect, want[i].rect);
        EXPECT_FLOAT_EQ(items[i]->uv.u0 * width, static_cast<float>(want[i].texels.left));
        EXPECT_FLOAT_EQ(items[i]->uv.u1 * width, static_cast<float>(want[i].texels.right));
        EXPECT_FLOAT_EQ(items[i]->uv.v0 * height, static_cast<float>(want[i].texels.top));
        EXPECT_FLOAT_EQ(items[i]->uv.v1 * height, static_cast<float>(want[i].texels.bottom));
    }
}

// Neighbouring pieces share an item while their texels run on from one to the next. Cutting the
// centre to 10 pixels ends its texels at 18, so the right edge, which starts at 24, becomes an
// item of its own.
TEST_F(FrameItemsTest, BordersThatContinueTheCentreInItsTextureAreDrawnWithIt)
{
    // Every piece of "Frame" where it lies: the borders and corners continue the centre.
    struct Case
    {
        const char* what;
        uint32_t flags;
        int32_t innerWidth, innerHeight;
        std::vector<Shown> items;
    };
    // The runs of a 56-pixel side: the first shows the start border and the centre, the middle one the centre, the
    // last the centre and the end border.
    const int32_t runs[3][4] = {{0, 24, 0, 24}, {24, 40, 8, 24}, {40, 56, 16, 32}};
    // Rows are the outer loop, so items are expected from left to right, row after row. The 40
    // inner pixels hold the centre two and a half times. The half run shows texels 16 to 24, not 8
    // to 16 as it does with separate pieces, so that it leads straight into the end border at 24.
    std::vector<Shown> grid;
    for (const auto& row : runs)
        for (const auto& column : runs)
            grid.push_back({{column[0], row[0], column[1], row[1]}, {column[2], row[2], column[3], row[3]}});
    // Pieces that stay apart follow the centre's item, the left edge before the right. With flags
    // 0x30 both side edges are expected apart, even though the centre's texels end at 24, where
    // the right edge begins.
    const Case cases[] = {
        {"the design size is one item", 0, 16, 16, {{{0, 0, 32, 32}, {0, 0, 32, 32}}}},
        {"wider: columns with the borders at the ends",
         0,
         40,
         16,
         {{{0, 0, 24, 32}, {0, 0, 24, 32}}, {{24, 0, 40, 32}, {8, 0, 24, 32}}, {{40, 0, 56, 32}, {16, 0, 32, 32}}}},
        {"wider and higher: rows of columns", 0, 40, 40, grid},
        {"narrower: the cut keeps the left border, the right edge takes its corners",
         0,
         10,
         16,
         {{{0, 0, 18, 32}, {0, 0, 18, 32}}, {{18, 0, 26, 32}, {24, 0, 32, 32}}}},
        {"narrower, cut at the end: the left border stays apart as well",
         0x30,
         10,
         16,
         {{{8, 0, 18, 32}, {14, 0, 24, 32}}, {{0, 0, 8, 32}, {0, 0, 8, 32}}, {{18, 0, 26, 32}, {24, 0, 32, 32}}}},
        {"lower: the bottom edge stays apart with its corners",
         0,
         16,
         10,
         {{{0, 0, 32, 18}, {0, 0, 32, 18}}, {{0, 18, 32, 26}, {0, 24, 32, 32}}}},
        {"stretched: the left and right edges stay apart with their corners",
         CIfStyleSet::StretchWidthFlag,
         40,
         16,
         {{{8, 0, 48, 32}, {8, 0, 24, 32}}, {{0, 0, 8, 32}, {0, 0, 8, 32}}, {{48, 0, 56, 32}, {24, 0, 32, 32}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetInterfaceStyle();
        InstallSet(NinePieces(), c.flags);
        Items items;
        BuildStyleFrameItems(items.list, {0, 0, 16 + c.innerWidth, 16 + c.innerHeight}, *GetStyleSet(1), 0);
        ExpectItems(items.list, c.items, 32.0f, 32.0f);
    }
}

// The inner height is 24 more than the centre's source. With the 16-texel centre the sides are 40
// high and take three runs, the first including the top corner and the last the bottom one. With
// the wrapped 32-texel centre the left edge is a single item from 0 to 64.
TEST_F(FrameItemsTest, EdgesTakeTheCornersThatContinueThemAndRepeatBetweenThem)
{
    // The centre from another texture; the edges and corners of "Frame".
    struct Case
    {
        const char* what;
        int16_t centre;
        std::vector<Shown> left; // the left edge's items, after the centre's
        // Counts centre, left, right, top and bottom: 3 + 3 + 3 + 1 + 1 = 11 when repeated, one of
        // each when wrapped.
        size_t total;
    };
    const Case cases[] = {
        {"repeated: both corners are the caps of the left edge's run",
         GridTexture,
         {{{0, 0, 8, 24}, {0, 0, 8, 24}}, {{0, 24, 8, 40}, {0, 8, 8, 24}}, {{0, 40, 8, 56}, {0, 16, 8, 32}}},
         3 + 3 + 3 + 1 + 1},
        {"wrapped: the left edge takes only its top corner, the bottom edge the bottom ones",
         WideTexture,
         {{{0, 0, 8, 64}, {0, 0, 8, 64}}},
         5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetInterfaceStyle();
        StyleStateSource state = NinePieces(8, c.centre);
        if (c.centre == WideTexture)
            state.pieces[0] = {WideTexture, 0, 0, 32, 32};
        InstallSet(state, 0);
        const int32_t centreWidth = c.centre == WideTexture ? 32 : 16;
        Items items;
        BuildStyleFrameItems(items.list, {0, 0, 16 + centreWidth, 16 + centreWidth + 24}, *GetStyleSet(1), 0);
        ASSERT_EQ(items.list.size(), c.total);
        const size_t centreItems = c.centre == WideTexture ? 1 : 3;
        // Skips the centre's items to reach those of the left edge; the pointers still belong to
        // `items`.
        const std::vector<CTextItem*> left(items.list.begin() + static_cast<std::ptrdiff_t>(centreItems),
                                           items.list.begin() +
                                               static_cast<std::ptrdiff_t>(centreItems + c.left.size()));
        ExpectItems(left, c.left, 32.0f, 32.0f);
        // No corner is drawn on its own; the wrapped frame's bottom edge spans the window.
        for (const CTextItem* item : items.list)
            EXPECT_FALSE(item->rect.Width() == 8 && item->rect.Height() == 8) << item->rect.top;
        if (c.centre == WideTexture)
        {
            // With a centre of 32 the window is 48 x 72, so this is 0, 64, 48, 72.
            EXPECT_EQ(items.list.back()->rect,
                      (SIfRect{0, 16 + centreWidth + 16, 16 + centreWidth, 16 + centreWidth + 24}));
        }
    }
}

TEST_F(FrameItemsTest, AWindowWithAStyleSetBuildsItsFrameOnceAndCopiesItForTheSameLook)
{
    InstallSet(ApartPieces(), 0);
    auto window = CRefCountedPtr<CIfWindow>::Adopted(new CIfWindow);
    ASSERT_EQ(window->Create({10, 10, 42, 42}, GetStyleSet(1)), 1);
    CTextBlock block;
    block.key = 0;
    window->BuildFrameItems(block, nullptr);
    ASSERT_EQ(block.frameItems.size(), 9u);
    CTextBlock copy;
    copy.key = 0;
    // The first block is passed as the source to copy from. Different pointers with equal
    // rectangles show that the copy has items of its own.
    window->BuildFrameItems(copy, &block);
    ASSERT_EQ(copy.frameItems.size(), 9u);
    for (size_t i = 0; i < 9; ++i)
    {
        EXPECT_NE(copy.frameItems[i], block.frameItems[i]);
        EXPECT_EQ(copy.frameItems[i]->rect, block.frameItems[i]->rect);
    }
}

TEST_F(FrameItemsTest, AWindowAnswersThePiecesOfItsStyleSetAndMakesTheirItems)
{
    StyleStateSource state = ApartPieces();
    // The texture field packs two numbers: the low byte is the texture and the bits above it the
    // frame. 2 | 1 << 8 is 258, read back below as texture 2, frame 1.
    state.pieces[0] = {static_cast<int16_t>(GridTexture | 1 << 8), 2, 3, 20, 30};
    // A texture of -1 marks a piece without a picture: its texture is then answered as null and
    // its frame as -1.
    state.pieces[1].texture = -1;
    InstallSet(state, 0);
    auto window = CRefCountedPtr<CIfWindow>::Adopted(new CIfWindow);
    ASSERT_EQ(window->Create({0, 0, 64, 64}, GetStyleSet(1)), 1);
    EXPECT_EQ(window->GetStyleRect(0, 0), (SIfRect{2, 3, 20, 30}));
    EXPECT_EQ(window->GetStyleTexture(0, 0), InterfaceStyleData().textures[GridTexture]);
    EXPECT_EQ(window->GetStyleFrame(0, 0), 1);
    EXPECT_EQ(window->GetStyleRect(0, 6), (SIfRect{24, 0, 32, 8}));
    EXPECT_EQ(window->GetStyleFrame(0, 6), 0);
    // No texture, no such state, no such piece.
    const struct
    {
        int32_t state, piece;
    } none[] = {{0, 1}, {5, 0}, {0, 9}, {0, -1}};
    for (const auto& n : none)
    {
        EXPECT_EQ(window->GetStyleTexture(n.state, n.piece), nullptr) << n.state << " " << n.piece;
        EXPECT_EQ(window->GetStyleFrame(n.state, n.piece), -1) << n.state << " " << n.piece;
    }
    EXPECT_EQ(window->GetStyleRect(5, 0), SIfRect{});

    Items items;
    // The target is 18 x 27, exactly the piece's size, so one item is enough. Piece 1 has no
    // texture, so the next call returns 0 and adds nothing.
    EXPECT_EQ(window->AddStylePiece(items.list, {10, 10, 28, 37}, 0, 0, 0, 1.0f), 1);
    EXPECT_EQ(window->AddStylePiece(items.list, {10, 10, 28, 37}, 0, 1, 0, 1.0f), 0);
    ASSERT_EQ(items.list.size(), 1u);
    // The frame is carried in the item's flags under FrameMask; the texture coordinates remain
    // plain texels over 36.
    EXPECT_EQ(items.list[0]->flags & CTextItem::FrameMask, 1);
    EXPECT_FLOAT_EQ(items.list[0]->uv.u0, 2 / 36.0f);
    EXPECT_FLOAT_EQ(items.list[0]->uv.v1, 30 / 36.0f);
}

TEST_F(FrameItemsTest, APictureReplacesEveryBlockOfTheWindow)
{
    InstallSet(ApartPieces(), 0);
    auto window = CRefCountedPtr<CIfWindow>::Adopted(new CIfWindow);
    ASSERT_EQ(window->Create({0, 0, 100, 50}, GetStyleSet(1)), 1);
    // Update fills the cache with an ordinary block first, so the test can tell that the picture's
    // block replaces it and is not added beside it.
    window->Update();
    ASSERT_EQ(window->GetCachedBlockCount(), 1);
    const float whole[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    ASSERT_EQ(window->BuildPictureItems(InterfaceStyleData().textures[GridTexture], whole, 2, 1, 1, 1, 1), 1);
    ASSERT_EQ(window->GetCachedBlockCount(), 1);
    // This refers into the window's cache, so it is read only before the next BuildPictureItems
    // call, which empties that cache.
    const CTextBlock& block = *window->GetCachedBlock(0);
    EXPECT_EQ(block.key, 0);
    EXPECT_EQ(block.format, 0xFFFFFFFFu);
    EXPECT_EQ(block.paramA, -1);
    EXPECT_EQ(block.paramB, -1);
    EXPECT_TRUE(block.frameItems.empty());
    ASSERT_EQ(block.pictureItems.size(), 2u);
    EXPECT_EQ(block.pictureItems[1]->rect, (SIfRect{50, 0, 100, 50}));
    // Without a texture there is no picture, and no block.
    EXPECT_EQ(window->BuildPictureItems(nullptr, whole, 1, 1, 1, 0, 0), 0);
    EXPECT_EQ(window->GetCachedBlockCount(), 0);
}

TEST_F(FrameItemsTest, APictureGridWithSmoothingKeepsTwoTexelBordersPerTile)
{
    // The set is installed just to load the textures; the picture is built from the texture
    // itself.
    InstallSet(NinePieces(), 0);
    CTexture* grid = InterfaceStyleData().textures[2];
    struct Case
    {
        int32_t smooth;
        float u0, u1;
    };
    // A frame of "Grid" is 36 texels wide. With smoothing 2 are left out on either side, which
    // shows texels 2 to 34; without it the whole width from 0 to 1 is used.
    for (const Case& c : {Case{1, 2 / 36.0f, 34 / 36.0f}, Case{0, 0.0f, 1.0f}})
    {
        SCOPED_TRACE(c.smooth);
        Items items;
        // The result is 1 although two items are appended, so it is not an item count like that of
        // BuildStyleFrameItems.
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
