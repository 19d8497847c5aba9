/*
 * Tests of CIfWindow, mostly through TestWindow: creation against a style set, the cache of built
 * blocks, hit testing, drawing, alignment, moving and the shared scratch buffer. A typical test
 * builds a look, creates windows with it, calls Update so that items exist, and then reads the
 * state, the cached blocks or the rectangles the harness recorded. A child added to a parent's
 * list gets an AddRef first or last, since both the local pointer and the parent's destructor give
 * up a reference.
 */
#include "UiTestWindows.h"
#include "core/CRefCountedPtr.h"
#include "graphics/services/CTextureService.h"
#include "tests/support/ui/StyleSetBuilder.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

namespace
{

using testsupport::StyleSetBuilder;
using testsupport::UiHarness;

// Takes over the reference a new object starts with, so the local pointer's end releases it
// without a further AddRef.
template <class T>
CRefCountedPtr<T> Make()
{
    return CRefCountedPtr<T>::Adopted(new T);
}

// Windows are locals of the test bodies, so they are gone before the harness and the log they
// point to.
class WindowTest : public ::testing::Test
{
protected:
    UiHarness ui;
    std::vector<std::string> log;
};

TEST_F(WindowTest, AWindowWithoutStyleSetIsCreatedButBuildsNothingIsNeverHitAndDrawsOnlyItsChildren)
{
    auto window = Make<TestWindow>();
    auto child = Make<TestWindow>();
    StyleSetBuilder look;
    CTexture* texture = TextureCreate(4, 4, 1, 0, nullptr, -1);
    child->texture = texture;
    // The parent gets the texture too, so an item wrongly built for it would show up as a second
    // rectangle.
    window->texture = texture;
    ASSERT_EQ(child->Create({10, 10, 20, 20}, look.Get()), 1);
    window->children.push_back(child.Get());
    child->AddRef();

    ASSERT_EQ(window->Create({0, 0, 100, 100}, nullptr), 1);
    // OutOfDateBit is missing here, unlike after a Create with a look.
    EXPECT_EQ(window->GetState(), CIfWindow::CreatedBit);
    window->Update();
    EXPECT_EQ(window->framesBuilt, 0);
    EXPECT_EQ(window->GetCachedBlockCount(), 0);
    EXPECT_EQ(window->HitTest(50, 50), 0);
    EXPECT_EQ(child->GetCachedBlockCount(), 0) << "a window without items stops its Update before the children";
    // The parent's Update stopped early, so the child has to build its item itself before Draw can
    // show it.
    child->Update();

    window->Draw(0);
    ASSERT_EQ(ui.rects.size(), 1u) << "only the child's item";
    EXPECT_EQ(ui.rects[0].x0, 10.0f);
    // This drops only the local reference; the parent's destructor gives up the child's last one.
    // The texture goes after both windows because the child's item was built with it.
    child.Clear();
    window.Clear();
    TextureRelease(texture);
}

// The frame takes 4 + 6 = 10 pixels of width, so 10 is the narrowest window accepted and 9 is
// refused. At 100 x 40 the client area is {4, 3, 94, 35}: 100 - 6 and 40 - 5. A refused Create
// leaves the state at 0.
TEST_F(WindowTest, CreateChecksTheFrameAndTheFixedSize)
{
    struct Case
    {
        const char* name;
        int32_t fixedWidth;
        int32_t width;
        int32_t created;
    };
    const Case cases[] = {
        {"fixed 100, 120 wide", 100, 120, 0},
        {"fixed 100, 100 wide", 100, 100, 1},
        {"no fixed width, 300 wide", 0, 300, 1},
        {"no fixed width, exactly the frame", 0, 10, 1},
        {"no fixed width, narrower than the frame", 0, 9, 0},
    };
    for (const Case& c : cases)
    {
        StyleSetBuilder look;
        look.Frame(4, 3, 6, 5);
        if (c.fixedWidth > 0)
            look.FixedWidth(c.fixedWidth);
        auto window = Make<TestWindow>();
        EXPECT_EQ(window->Create({0, 0, c.width, 40}, look.Get()), c.created) << c.name;
        EXPECT_EQ(window->GetState(), c.created != 0 ? CIfWindow::CreatedBit | CIfWindow::OutOfDateBit : 0u) << c.name;
        if (c.created != 0)
        {
            SIfRect client;
            window->GetClientRect(client);
            EXPECT_EQ(client, (SIfRect{4, 3, c.width - 6, 35})) << c.name;
        }
    }
}

TEST_F(WindowTest, TheCaptionCacheReordersKnownLooksAndEvictsTheLeastRecentlyUsed)
{
    StyleSetBuilder look;
    look.State(1).State(2);
    auto window = Make<TestWindow>();
    ASSERT_EQ(window->Create({0, 0, 50, 20}, look.Get()), 1);

    // Ten updates but two layouts: the first round builds both looks, and later rounds only move
    // the wanted block to index 0.
    for (int32_t round = 0; round < 5; ++round)
    {
        for (int32_t key : {0, 1})
        {
            window->visualState = key;
            window->Update();
            EXPECT_EQ(window->GetCachedBlock(0)->key, key);
        }
    }
    EXPECT_EQ(window->framesBuilt, 2) << "two looks alternating are built once each";
    EXPECT_EQ(window->GetCachedBlockCount(), 2);

    // Texts "a", "b", "c" under key 1 make five blocks in all: the least recently used (key 0) goes.
    for (const char16_t* text : {u"a", u"b", u"c"})
    {
        window->caption = text;
        window->Update();
    }
    EXPECT_EQ(window->framesBuilt, 5);
    ASSERT_EQ(window->GetCachedBlockCount(), CIfWindow::MaxCachedBlocks);
    // Key 0 was last shown one update before key 1, so it stood at the end of the cache when the
    // room ran out.
    for (int32_t i = 0; i < window->GetCachedBlockCount(); ++i)
        EXPECT_NE(window->GetCachedBlock(i)->key, 0) << i;
    // Texts "b" and "c" were shown since, so this also checks that a block from further down moves
    // to the front.
    window->caption = u"a";
    window->Update();
    EXPECT_EQ(window->framesBuilt, 5) << "a cached text comes back without a new layout";
    EXPECT_EQ(window->GetCachedBlock(0)->text, CWStr(u"a"));

    // The field alone changes nothing; the following Update reads -1 and sets HiddenBit.
    window->visualState = -1;
    window->Update();
    EXPECT_NE(window->GetState() & CIfWindow::HiddenBit, 0u);
    EXPECT_EQ(window->HitTest(5, 5), 0) << "a hidden window is not hit";
}

TEST_F(WindowTest, DrawPassesTheOverlayBitOnlyToTheWindowItWasGiven)
{
    StyleSetBuilder look;
    auto parent = Make<TestWindow>();
    auto child = Make<TestWindow>();
    auto grandchild = Make<TestWindow>();
    for (TestWindow* w : {parent.Get(), child.Get(), grandchild.Get()})
    {
        ASSERT_EQ(w->Create({0, 0, 10, 10}, look.Get()), 1);
        // One log for all three windows, so the expected list also fixes the order: parent, child,
        // grandchild.
        w->log = &log;
    }
    parent->name = "parent";
    child->name = "child";
    grandchild->name = "grandchild";
    child->children.push_back(grandchild.Get());
    grandchild->AddRef();
    parent->children.push_back(child.Get());
    child->AddRef();
    parent->Update();

    // 0x3 holds the overlay bit 0x2 and the bit 0x1. The parent sees both, while its descendants
    // get 0x1 alone.
    parent->Draw(0x3);
    EXPECT_EQ(log, (std::vector<std::string>{"parent draw 3", "child draw 1", "grandchild draw 1"}));
}

// Bits 0x4 and 0x8 pick left and right, 0x1 and 0x2 top and bottom; with neither bit of a pair the
// size is centred. For 50 x 20 in the 100 x 40 rectangle that gives left 10 + (100 - 50) / 2 = 35
// and top 20 + (40 - 20) / 2 = 30. A direction without a fixed size keeps its full extent, and the
// answer is 1 when nothing changed.
TEST_F(WindowTest, AlignRectGivesTheFixedSizeAlignedInsideTheRectangle)
{
    struct Case
    {
        const char* name;
        int32_t fixedWidth;
        int32_t fixedHeight;
        uint32_t align;
        SIfRect expected;
        int32_t unchanged;
    };
    const Case cases[] = {
        {"no fixed size, align 0", 0, 0, 0, {10, 20, 110, 60}, 1},
        {"centred both ways", 50, 20, 0, {35, 30, 85, 50}, 0},
        {"left and top", 50, 20, 0x4 | 0x1, {10, 20, 60, 40}, 0},
        {"right and bottom", 50, 20, 0x8 | 0x2, {60, 40, 110, 60}, 0},
        {"fixed width only, right", 30, 0, 0x8, {80, 20, 110, 60}, 0},
    };
    for (const Case& c : cases)
    {
        StyleSetBuilder look;
        if (c.fixedWidth > 0)
            look.FixedWidth(c.fixedWidth);
        if (c.fixedHeight > 0)
            look.FixedHeight(c.fixedHeight);
        // AlignRect writes its result into the rectangle, so each case needs a fresh one.
        SIfRect rect = {10, 20, 110, 60};
        EXPECT_EQ(CIfWindow::AlignRect(rect, look.Get(), c.align), c.unchanged) << c.name;
        EXPECT_EQ(rect, c.expected) << c.name;
    }
}

TEST_F(WindowTest, TheRootOfAParentlessWindowIsItselfAndOfAControlItsDialog)
{
    auto window = Make<TestWindow>();
    EXPECT_EQ(CIfWindow::GetRootWindow(window.Get()), window.Get());

    auto dialog = Make<CIfDialog>();
    ASSERT_EQ(dialog->Create(0x1, {0, 0, 100, 100}, nullptr), 1);
    auto control = Make<CIfControl>();
    control->Create(0, {5, 5, 20, 20}, nullptr, dialog.Get(), 7, CIfControl::PixelRect);
    EXPECT_EQ(CIfWindow::GetRootWindow(control.Get()), dialog.Get());
}

TEST_F(WindowTest, MoveByMovesTheRectangleEveryCachedItemAndTheChildren)
{
    StyleSetBuilder look;
    auto parent = Make<TestWindow>();
    auto child = Make<TestWindow>();
    ASSERT_EQ(parent->Create({0, 0, 40, 40}, look.Get()), 1);
    ASSERT_EQ(child->Create({5, 5, 15, 15}, look.Get()), 1);
    parent->children.push_back(child.Get());
    child->AddRef();
    // Builds the items of parent and child; without it there would be no cached block whose move
    // could be checked.
    parent->Update();

    parent->MoveBy(7, -3);
    EXPECT_EQ(parent->GetRect(), (SIfRect{7, -3, 47, 37}));
    EXPECT_EQ(child->GetRect(), (SIfRect{12, 2, 22, 12}));
    const CTextItem* item = child->GetCachedBlock(0)->frameItems[0];
    EXPECT_EQ(item->rect, (SIfRect{12, 2, 22, 12}));
    // The visible bounds are absolute like the rectangle, so they must shift by the same -3: 5 to
    // 2 and 15 to 12.
    EXPECT_EQ(item->visibleTop, 2);
    EXPECT_EQ(item->visibleBottom, 12);
}

// The buffer is static and shared by all windows, so the first check needs a start with none
// allocated. A count of 0 never allocates: it gives null without a buffer and the present one
// otherwise.
TEST_F(WindowTest, TheScratchBufferGrowsToExactlyTheAskedCountAndIsKeptForSmallerAsks)
{
    EXPECT_EQ(CIfWindow::GetScratchBuffer(0), nullptr);
    char16_t* first = CIfWindow::GetScratchBuffer(16);
    ASSERT_NE(first, nullptr);
    first[15] = u'x';
    EXPECT_EQ(CIfWindow::GetScratchBuffer(8), first);
    EXPECT_EQ(CIfWindow::GetScratchBuffer(0), first);
    // 300 is more than the 16 held, so the buffer must grow; first is not to be used after this
    // call.
    char16_t* second = CIfWindow::GetScratchBuffer(300);
    second[299] = u'y';
    CIfWindow::FreeScratchBuffer();
    EXPECT_EQ(CIfWindow::GetScratchBuffer(0), nullptr);
}

} // namespace
