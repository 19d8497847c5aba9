/*
 * Draws text items at chosen ticks and compares what reaches the harness: rectangles, calls and
 * animation frames. Most tests prepare an item with Set, move the clock with SetTick, call Draw or
 * DrawClipped and then read ui.rects or ui.calls. Those lists grow until ClearDrawn empties them,
 * so a test that draws repeatedly must clear them or count on the sum. The last test looks at the
 * pool that the items are allocated from.
 */
#include "core/INTERFACE3/CTextItem.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureService.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

using testsupport::UiHarness;

struct TextureDeleter
{
    // unique_ptr does not call its deleter for null, so TextureRelease gets a texture here.
    void operator()(CTexture* texture) const { TextureRelease(texture); }
};
using TexturePtr = std::unique_ptr<CTexture, TextureDeleter>;

TexturePtr MakeTexture(int32_t frames)
{
    return TexturePtr(TextureCreate(8, 8, frames, 0, nullptr, -1));
}

class TextItemTest : public ::testing::Test
{
protected:
    TextItemTest() : texture(MakeTexture(4)) {}

    // The ticks of 0..count-1 at which the item was drawn.
    std::vector<uint32_t> ShownTicks(CTextItem& item, uint32_t count)
    {
        std::vector<uint32_t> ticks;
        for (uint32_t tick = 0; tick < count; ++tick)
        {
            ui.SetTick(tick);
            ui.ClearDrawn();
            // The lists were emptied just before, so a rectangle can only come from this draw.
            item.Draw(0);
            if (!ui.rects.empty())
                ticks.push_back(tick);
        }
        return ticks;
    }

    // The end is left out: Range(10, 20) is 10 to 19.
    static std::vector<uint32_t> Range(uint32_t from, uint32_t to)
    {
        std::vector<uint32_t> values;
        for (uint32_t v = from; v < to; ++v)
            values.push_back(v);
        return values;
    }

    UiHarness ui;
    // Declared after the harness, so the texture is made once the harness is up and released
    // before it goes. Items get it as a plain pointer, so it must outlive them.
    TexturePtr texture;
};

TEST_F(TextItemTest, TheBlinkWindowShowsTheItemInItsPartOfTheCycle)
{
    struct Case
    {
        const char* name;
        int32_t period;
        int32_t start;
        int32_t length;
        std::vector<uint32_t> shownIn60;
    };
    // The blink cycle is twice the period, so 15 gives 30 ticks. A window that starts at 25 and
    // lasts 10 ends at 35, which is phase 5 of the next cycle. In 60 ticks the item shows at 0-4,
    // 25-34 and 55-59.
    std::vector<uint32_t> wrapping;
    for (uint32_t cycle : {0u, 30u})
    {
        for (uint32_t phase : Range(0, 5))
            wrapping.push_back(cycle + phase);
        for (uint32_t phase : Range(25, 30))
            wrapping.push_back(cycle + phase);
    }
    std::sort(wrapping.begin(), wrapping.end());
    std::vector<uint32_t> middle = Range(10, 20);
    for (uint32_t tick : Range(40, 50))
        middle.push_back(tick);
    std::vector<uint32_t> periodTen = Range(0, 10);
    for (uint32_t tick : Range(20, 30))
        periodTen.push_back(tick);
    for (uint32_t tick : Range(40, 50))
        periodTen.push_back(tick);
    // Start 5 with length 30 ends at phase 35 mod 30 = 5, its own start, and so leaves no window.
    // With start and length 0 the window is the first half of the cycle: period 10 shows 0-9 of
    // each 20 ticks. Period 0 means no blinking.
    const Case cases[] = {
        {"window 10-20 of 30", 15, 10, 10, middle},
        {"window 25-5 wraps", 15, 25, 10, wrapping},
        {"start equal to end never shows", 15, 5, 30, {}},
        {"period 10, window 0: the first half", 10, 0, 0, periodTen},
        {"steady", 0, 0, 0, Range(0, 60)},
    };
    for (const Case& c : cases)
    {
        CTextItem item({0, 0, 8, 8});
        item.Set({0, 1, 0, 1}, texture.get(), 0, 0xFFFFFFFF, c.period, 1, 0, c.start, c.length, 0);
        EXPECT_EQ(ShownTicks(item, 60), c.shownIn60) << c.name;
        // The clone must carry the blink settings too. Clone returns a plain pointer, which the
        // unique_ptr takes over.
        std::unique_ptr<CTextItem> clone(CTextItem::Clone(item));
        EXPECT_EQ(ShownTicks(*clone, 60), c.shownIn60) << c.name << ", the clone";
    }
}

TEST_F(TextItemTest, AnItemWaitingToBeRevealedIsNotDrawnAndStopsTheClippedDrawing)
{
    CTextItem item({0, 0, 8, 8});
    ui.SetTick(100);
    item.Set({0, 1, 0, 1}, texture.get(), 0, 0xFFFFFFFF, 0, 1, 0, 0, 0, 150);
    // The result 0 tells the caller to stop at this item, which differs from an item that has
    // nothing to draw and answers 1.
    EXPECT_EQ(item.DrawClipped(0, 0), 0);
    item.Draw(0);
    EXPECT_TRUE(ui.rects.empty());
    // The reveal tick itself already counts as revealed.
    ui.SetTick(150);
    EXPECT_EQ(item.DrawClipped(0, 0), 1);
    EXPECT_EQ(ui.rects.size(), 1u);

    CTextItem blank({0, 0, 8, 8});
    blank.visibleTop = 5;
    blank.visibleBottom = 5;
    EXPECT_EQ(blank.DrawClipped(0, 0), 1) << "nothing visible: drawn as done";
    CTextItem noTexture({0, 0, 8, 8});
    EXPECT_EQ(noTexture.DrawClipped(0, 0), 1);
    // The list was not cleared, so one rectangle still means that the last two items drew nothing.
    EXPECT_EQ(ui.rects.size(), 1u);
}

TEST_F(TextItemTest, AnimationStepsWhenItsTickComesAndTurnsOrStopsAtTheFrameCount)
{
    struct Case
    {
        const char* name;
        uint32_t kind;
        uint32_t ticksPerFrame;
        uint32_t startFrame;
        std::vector<int32_t> frames; // the frame after each draw at ticks 0, 1, 2, ...
    };
    // The texture has 4 frames, and the frame number may reach 4. A plain animation stays there,
    // back and forth turns there, and a loop counts on past it. With 4 ticks per frame the steps
    // come at ticks 3 and 7.
    const Case cases[] = {
        {"n = 1 steps every draw, a plain animation stops at the count", 0, 1, 0, {1, 2, 3, 4, 4, 4}},
        {"n = 4 steps where (T - start) mod 4 = 3", 0, 4, 0, {0, 0, 0, 1, 1, 1, 1, 2}},
        {"a loop keeps step 1 at the count", CTextItem::LoopBit, 1, 3, {4, 5, 6}},
        {"back and forth turns at the count and at 0", CTextItem::BackAndForthBit, 1, 2, {3, 4, 3, 2, 1, 0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        CTextItem item({0, 0, 8, 8});
        item.Set({0, 1, 0, 1}, texture.get(), 0, 0xFFFFFFFF, 0, 1, 0, 0, 0, 0);
        // One word holds the flags, the start frame from bit 16 up and the ticks per frame in the
        // low bits.
        item.animation = CTextItem::AnimatedBit | c.kind | c.startFrame << 16 | c.ticksPerFrame;
        item.animationStep = 1;
        std::vector<int32_t> frames;
        for (uint32_t tick = 0; tick < c.frames.size(); ++tick)
        {
            ui.SetTick(tick);
            item.Draw(0);
            frames.push_back(item.GetAnimationFrame());
        }
        EXPECT_EQ(frames, c.frames) << c.name;
    }

    CTextItem held({0, 0, 8, 8});
    held.Set({0, 1, 0, 1}, texture.get(), 0, 0xFFFFFFFF, 0, 1, 0, 0, 0, 0);
    held.animation = CTextItem::AnimatedBit | 1;
    ui.SetTick(9);
    // The tick does not move between the two draws, so they take the frame from 0 to 1 and then to
    // 2. Stepping depends on draws as well as on time.
    held.Draw(0);
    held.Draw(0);
    EXPECT_EQ(held.GetAnimationFrame(), 2) << "every draw in a due tick steps, and frame 0 moves up";
}

TEST_F(TextItemTest, DepthBlendingAndFilteringFollowTheFlags)
{
    struct Case
    {
        const char* name;
        int32_t depthTest;
        uint32_t drawFlags;
        int32_t smooth;
        int32_t alpha;
        float z;
        std::vector<std::string> calls;
    };
    // The depth follows the flags: 0.001 normally, half of that with 0x1, 0.999 with 0x2 and 0.5
    // without depth testing. The overlay switches the depth test off around its rectangle and on
    // again afterwards, but only if depth testing was on to begin with.
    const Case cases[] = {
        {"plain", 1, 0, 1, 0, 0.001f, {"bilinear 1", "rect"}},
        {"near", 1, 0x1, 1, 1, 0.0005f, {"blend", "bilinear 1", "rect"}},
        {"no depth testing", 0, 0, 0, 0, 0.5f, {"bilinear 0", "rect"}},
        {"overlay", 1, 0x2, 1, 0, 0.999f, {"bilinear 1", "ztest 0", "rect", "ztest 1"}},
        {"overlay without depth testing", 0, 0x2, 1, 0, 0.999f, {"bilinear 1", "texture 0", "rect"}},
    };
    for (const Case& c : cases)
    {
        // These settings do not belong to one item, so each case sets all that it relies on before
        // it draws.
        ItemDrawSettings().depthTest = c.depthTest;
        ItemDrawSettings().filteredOffsetX = -0.5f;
        ItemDrawSettings().filteredOffsetY = -0.25f;
        CTextItem item({10, 20, 30, 40});
        item.Set({0.0f, 1.0f, 0.0f, 1.0f}, texture.get(), 0, 0x80FF0000, 0, c.smooth, c.alpha, 0, 0, 0);
        ui.ClearDrawn();
        item.Draw(c.drawFlags);
        EXPECT_EQ(ui.calls, c.calls) << c.name;
        ASSERT_EQ(ui.rects.size(), 1u) << c.name;
        EXPECT_FLOAT_EQ(ui.rects[0].z, c.z) << c.name;
        // Red and blue change places while alpha and green stay: 0x80FF0000 becomes 0x800000FF.
        EXPECT_EQ(ui.rects[0].colour, 0x800000FFu) << c.name << ": the drawing table takes 0xAABBGGRR";
        // The offset applies only to filtered items: with it the left side is 10 - 0.5 = 9.5 and
        // the bottom 40 - 0.25 = 39.75.
        const float dx = c.smooth != 0 ? -0.5f : 0.0f;
        const float dy = c.smooth != 0 ? -0.25f : 0.0f;
        EXPECT_EQ(ui.rects[0].x0, 10.0f + dx) << c.name;
        EXPECT_EQ(ui.rects[0].y1, 40.0f + dy) << c.name;
    }
}

TEST_F(TextItemTest, ClippedDrawingTakesTheVisibleRowsMovedByTheOffsetAndTheCutTextureRange)
{
    CTextItem item({10, 20, 30, 40});
    item.Set({0.0f, 1.0f, 0.2f, 0.6f}, texture.get(), 0, 0xFFFFFFFF, 0, 1, 0, 0, 0, 0);
    item.visibleTop = 25;
    item.visibleBottom = 35;
    item.topCut = 0.1f;
    item.bottomCut = 0.05f;
    // The offset moves the visible rows 25-35 up to 20-30. The cuts shrink the texture range from
    // both ends: 0.2 + 0.1 = 0.3 at the top and 0.6 - 0.05 = 0.55 at the bottom.
    EXPECT_EQ(item.DrawClipped(-5, 0), 1);
    ASSERT_EQ(ui.rects.size(), 1u);
    EXPECT_EQ(ui.rects[0].y0, 20.0f);
    EXPECT_EQ(ui.rects[0].y1, 30.0f);
    EXPECT_FLOAT_EQ(ui.rects[0].v0, 0.3f);
    EXPECT_FLOAT_EQ(ui.rects[0].v1, 0.55f);
}

TEST_F(TextItemTest, ItemsComeFromPagesOf1024AndGoBackToThem)
{
    // Counts are compared with this start, since other items may already be in use. 1500 items are
    // more than one page of 1024 holds.
    const STextItemPoolStats before = GetTextItemPoolStats();
    std::vector<std::unique_ptr<CTextItem>> items;
    for (int32_t i = 0; i < 1500; ++i)
        items.emplace_back(new CTextItem({0, 0, 1, 1}));
    const STextItemPoolStats full = GetTextItemPoolStats();
    EXPECT_EQ(full.used, before.used + 1500);
    EXPECT_GE(full.pages * 1024, full.used);
    items.clear();
    EXPECT_EQ(GetTextItemPoolStats().used, before.used);
    items.emplace_back(new CTextItem({0, 0, 1, 1}));
    // The page count is the same as with 1500 items alive, so emptied pages are kept for later
    // items.
    EXPECT_EQ(GetTextItemPoolStats().pages, full.pages) << "freed blocks are used again";
    // A block from the pool must come out with start values, whatever was in it before.
    EXPECT_EQ(items[0]->colour, 0u);
    EXPECT_EQ(items[0]->revealTick, 0u);
}

} // namespace
