/*
 * Feeds layout texts to the panel and dialog readers and compares the structures they fill, mostly
 * through tables of small cases. Both readers scale positions from a design size given in the text
 * to the window size passed in, and return 1 or 0. A result of 0 does not mean an empty layout,
 * since values read before a failure stay. The dialog tests share a fixture that installs button
 * style set 40, because button lines are checked against the installed sets. The last test sends
 * layouts through the writers and back through the readers.
 */
#include "core/INTERFACE3/CIfStyleSet.h"
#include "ui/LayoutFiles.h"
#include "tests/support/ui/StyleSetBuilder.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using testsupport::StyleSetBuilder;
using testsupport::UiHarness;

TEST(PanelLayoutFile, LengthsConvertByWidthOverScaleXRoundingOnlyAboveOneHalf)
{
    struct Case
    {
        int32_t value;
        int32_t expected;
    };
    // W = 800, scaleX = 1024: 2.34 -> 2, 5.47 -> 5, 3.91 -> 4; an exact half goes down, negatives truncate.
    const Case cases[] = {{3, 2}, {7, 5}, {5, 4}, {64, 50}, {-5, -3}, {0, 0}};
    for (const Case& c : cases)
    {
        PanelLayout layout;
        const std::string text = "scaleX = 1024\nscaleY = 768\nsizeX = " + std::to_string(c.value) +
                                 "\nsizeY = 5\nitem 0 = " + std::to_string(c.value) + ", 0, 0, 0\n";
        // A width of 0 makes the read fail even though the line is well formed, so that case ends
        // before the values are compared. A negative width still passes. The height is a constant
        // 5, so it can't be what fails.
        ASSERT_EQ(ReadPanelLayoutText(text, layout, 800), c.value != 0 ? 1 : 0) << c.value;
        if (c.value == 0)
            continue;
        EXPECT_EQ(layout.sizeX, c.expected) << c.value;
        EXPECT_EQ(layout.items[0].left, c.expected) << c.value;
    }
}

TEST(PanelLayoutFile, WithoutADesignSizeNothingConvertsAndTheReadFails)
{
    // scaleX is the divisor of the conversion. The first text leaves it out and the second sets it
    // to 0, and both must lead to the same result.
    const char* texts[] = {
        "sizeX = 400\nsizeY = 40\nitem 0 = 1, 2, 3, 4\nToolbarButtonStart = 6\n",
        "scaleX = 0\nscaleY = 480\nsizeX = 400\nsizeY = 40\nitem 0 = 1, 2, 3, 4\nToolbarButtonStart = 6\n",
    };
    for (const char* text : texts)
    {
        PanelLayout layout;
        EXPECT_EQ(ReadPanelLayoutText(text, layout, 1280), 0) << text;
        // The numbers are stored as written, not scaled to 1280, although the read returned 0.
        EXPECT_EQ(layout.sizeX, 400);
        EXPECT_EQ(layout.sizeY, 40);
        ASSERT_EQ(layout.items.size(), 1u);
        EXPECT_EQ(layout.items[0], (SIfRect{1, 2, 3, 4}));
        EXPECT_EQ(layout.ToolbarButtonStart, 6);
        // A value that no line has set stays at -1, which tells it apart from a real 0.
        EXPECT_EQ(layout.ToolbarButtonSpace, -1);
    }
}

TEST(PanelLayoutFile, NumberedLinesGrowTheirArraysAndKeywordsFollowTheirPrefixes)
{
    PanelLayout layout;
    // The design width equals the window width, so numbers come through unchanged. Keywords match
    // in any case and lines may end in CR LF. "materialXYZ" counts as a material because of its
    // prefix, but "materialNoBP1" also begins with "material" and must still reach the list of its
    // own.
    const char* text = "// a comment\r\n"
                       "\r\n"
                       "scaleX = 640\r\n"
                       "SCALEY = 480\r\n"
                       "sizeX = 640\r\n"
                       "sizeY = 40\r\n"
                       "ITEM 3 = 10, 20, 30, 40\r\n"
                       "item 5 = 1, 1, 2, 2\r\n"
                       "materialXYZ 2 = Interface\\Bar 0, 0, 64, 32 0, 0, 640, 40\r\n"
                       "materialNoBP1 0 = Interface\\Plain 1, 2, 3, 4 5, 6, 7, 8\r\n"
                       "unknown words are ignored = 1, 2\r\n"
                       "ToolbarButtonSpace = 4\r\n";
    ASSERT_EQ(ReadPanelLayoutText(text, layout, 640), 1);
    // The number in the line is the index: item 5 makes six elements, and the places no line names
    // hold empty rectangles.
    ASSERT_EQ(layout.items.size(), 6u);
    for (size_t k : {0u, 1u, 2u, 4u})
        EXPECT_EQ(layout.items[k], SIfRect{}) << k;
    EXPECT_EQ(layout.items[3], (SIfRect{10, 20, 30, 40}));
    ASSERT_EQ(layout.materials.size(), 3u);
    EXPECT_EQ(layout.materials[2].name, "Interface\\Bar");
    EXPECT_EQ(layout.materials[2].source, (SIfRect{0, 0, 64, 32}));
    EXPECT_EQ(layout.materials[2].target, (SIfRect{0, 0, 640, 40}));
    EXPECT_TRUE(layout.materials[0].name.empty());
    ASSERT_EQ(layout.materialsNoBP.size(), 1u);
    EXPECT_EQ(layout.materialsNoBP[0].target, (SIfRect{5, 6, 7, 8}));
    EXPECT_EQ(layout.ToolbarButtonStart, -1);
    EXPECT_EQ(layout.ToolbarButtonSpace, 4);
}

TEST(PanelLayoutFile, MalformedLinesFailTheReadAndKeepWhatCameBefore)
{
    // One character above the limit, next to a name of exactly the limit, pins down where names
    // stop being accepted.
    const std::string longName(MaxLayoutWord + 1, 'n');
    const std::string fitting(MaxLayoutWord, 'n');
    struct Case
    {
        std::string line;
        int32_t expected;
    };
    // The failing lines have too few numbers, a negative or far too large index, no equals sign,
    // or a name that is too long. The huge index must be refused, since the array would otherwise
    // grow to that size.
    const Case cases[] = {
        {"item 1 = 1, 2, 3", 0},
        {"item -1 = 1, 2, 3, 4", 0},
        {"item 99999999 = 1, 2, 3, 4", 0},
        {"material 0 = Pic 1, 2, 3, 4 5, 6, 7", 0},
        {"sizeY 40", 0},
        {"material 0 = " + longName + " 1, 2, 3, 4 5, 6, 7, 8", 0},
        {"material 0 = " + fitting + " 1, 2, 3, 4 5, 6, 7, 8", 1},
    };
    for (const Case& c : cases)
    {
        PanelLayout layout;
        // The tested line stands between good ones. Item 0 comes before it and must survive the
        // failure, and a proper sizeY follows, so the line "sizeY 40" fails for its form and not
        // for want of a height.
        const std::string text = "scaleX = 640\nscaleY = 480\nsizeX = 640\nitem 0 = 9, 9, 9, 9\n" + c.line +
                                 "\nsizeY = 40\n";
        EXPECT_EQ(ReadPanelLayoutText(text, layout, 640), c.expected) << c.line;
        ASSERT_FALSE(layout.items.empty());
        EXPECT_EQ(layout.items[0], (SIfRect{9, 9, 9, 9}));
    }
}

class DialogLayoutFile : public ::testing::Test
{
protected:
    // Style set 40 has to exist before a text is read, since button lines that name a set not
    // installed are dropped. The body runs after all members are built, the harness first among
    // them.
    DialogLayoutFile() { buttons.State(0).Install(40); }

    UiHarness ui;
    StyleSetBuilder buttons;
    DialogLayout layout;
};

TEST_F(DialogLayoutFile, WithoutADesignSizeTheFileIsConvertedFrom640By480)
{
    // With no scaleX or scaleY the design size is taken as 640 by 480, so a window of 1280 by 960
    // doubles positions. The messagebox statement runs over two lines and holds twelve rectangles.
    const char* text = "dialog Save = Interface\\Save 300, 200 10, 20, 30, 40\n"
                       "dialog Bkg1 = Interface\\Menu 640, 480 0, 0, 0, 0\n"
                       "button 1001 = 40 64, 48\n"
                       "messagebox = Interface\\Frame 256,128 0,0,64,64 0,0,8,8 8,0,16,8 0,8,8,16 8,8,16,16\n"
                       "  8,0,9,8 8,8,9,16 0,8,8,9 8,8,16,9 4,4,4,4 0,0,0,0 2,2,2,2\n";
    ASSERT_EQ(ReadDialogLayoutText(text, layout, 1280, 960), 1);
    // Numbered entries start at index 10, behind the places of the named ones. A single numbered
    // entry therefore makes eleven elements, even though Save is the one named entry in the text.
    ASSERT_EQ(layout.dialogs.size(), 11u);
    const LayoutDialog& save = layout.dialogs[LayoutEntry::Save];
    EXPECT_EQ(save.id, -1);
    EXPECT_EQ(save.texture, "Interface\\Save");
    EXPECT_EQ(save.width, 300); // sizes stay in texels
    EXPECT_EQ(save.margins, (SIfRect{20, 40, 60, 80}));
    const LayoutDialog& menu = layout.dialogs[10];
    // The digits after "Bkg" become the id, while named entries carry -1.
    EXPECT_EQ(menu.id, 1);
    ASSERT_EQ(menu.buttons.size(), 1u);
    EXPECT_EQ(menu.buttons[0], (std::pair<int32_t, int32_t>{1001, 40}));
    // Points scale with the window, from 64, 48 to 128, 96. They run parallel to the buttons:
    // point k belongs to button k.
    EXPECT_EQ(menu.points[0], (std::pair<int32_t, int32_t>{128, 96}));
    EXPECT_EQ(layout.frameTexture, "Interface\\Frame");
    EXPECT_EQ(layout.frameTextureWidth, 256);
    // The frame is kept twice: the source rectangles stay in texels, and the scaled copies are
    // doubled here, so 0, 0, 64, 64 becomes 0, 0, 128, 128.
    EXPECT_EQ(layout.frameSource[0], (SIfRect{0, 0, 64, 64}));
    EXPECT_EQ(layout.frameScaled[0], (SIfRect{0, 0, 128, 128}));
    EXPECT_EQ(layout.frameSource[11], (SIfRect{2, 2, 2, 2}));
    EXPECT_EQ(layout.frameScaled[9], (SIfRect{8, 8, 8, 8}));
}

TEST_F(DialogLayoutFile, ButtonsAttachToTheLastNumberedEntryAndNumberedEntriesKeepTheirPlaces)
{
    const char* text = "scaleX = 640\n"
                       "scaleY = 480\n"
                       "button 1 = 40\n" // before any numbered entry: ignored
                       "dialog Bkg12 = Interface\\A 100, 100 0, 0, 0, 0\n"
                       "dialog Save = Interface\\S 100, 100 1, 1, 1, 1\n"
                       "button 2 = 40 5, 6\n"    // still the numbered entry's
                       "button 3 = 41\n"         // no such style set: ignored
                       "dialog Bkg = Interface\\B 10, 10 0, 0, 0, 0\n"
                       "dialog Other = Interface\\O 1, 1 0, 0, 0, 0\n" // no such entry: ignored
                       "dialog bkg1f = Interface\\C 200, 100 2, 2, 2, 2\n";
    ASSERT_EQ(ReadDialogLayoutText(text, layout, 640, 480), 1);
    ASSERT_EQ(layout.dialogs.size(), 12u);
    const LayoutDialog& numbered = layout.dialogs[10];
    // The id is read as hexadecimal: "Bkg12" gives 0x12, not 12, and "bkg1f" below gives 0x1F.
    EXPECT_EQ(numbered.id, 0x12);
    EXPECT_EQ(numbered.texture, "Interface\\A");
    // Of the three button lines just one arrives. Button 1 comes before a numbered entry exists,
    // and button 3 names set 41, which is not installed. Button 2 follows Save in the text but
    // goes to the numbered entry before it.
    ASSERT_EQ(numbered.buttons.size(), 1u);
    EXPECT_EQ(numbered.buttons[0].first, 2);
    EXPECT_EQ(numbered.points[0], (std::pair<int32_t, int32_t>{5, 6}));
    EXPECT_TRUE(layout.dialogs[LayoutEntry::Save].buttons.empty());
    // The named "Bkg" entry has a place of its own.
    EXPECT_EQ(layout.dialogs[LayoutEntry::Bkg].texture, "Interface\\B");
    EXPECT_EQ(layout.dialogs[LayoutEntry::Bkg].id, -1);
    EXPECT_EQ(layout.dialogs[11].id, 0x1F);
}

TEST_F(DialogLayoutFile, StatementsTakeInTheLinesAfterThemAndMalformedOnesFailTheRead)
{
    struct Case
    {
        const char* text;
        int32_t expected;
    };
    // A statement ends where the next keyword begins, not at the end of a line, so margins on a
    // line of their own still belong to their dialog. The failing texts have eleven frame
    // rectangles in place of twelve, three numbers where four are needed, or no equals sign.
    const Case cases[] = {
        // An unlisted word joins the statement before it and changes none of its values.
        {"dialog Load = Interface\\L 10, 20 1, 2, 3, 4\nextra words 5, 6\n", 1},
        // Lines before the first keyword form a statement of their own, which means nothing.
        {"stray 1, 2\ndialog Load = Interface\\L 10, 20\n1, 2, 3, 4\n", 1},
        {"messagebox = F 256,256 0,0,1,1 0,0,1,1 0,0,1,1 0,0,1,1 0,0,1,1 0,0,1,1 0,0,1,1 0,0,1,1 0,0,1,1 "
         "0,0,1,1 0,0,1,1\n",
         0},
        {"dialog Load = Interface\\L 10, 20 1, 2, 3\n", 0},
        {"button 5\n", 0},
        {"background Interface\\B\n", 0},
        {"scaleX 640\n", 0},
        {"videoItem 0x10 = Video\\Intro.twv 0,0,10\n", 0},
    };
    for (const Case& c : cases)
    {
        DialogLayout read;
        EXPECT_EQ(ReadDialogLayoutText(c.text, read, 640, 480), c.expected) << c.text;
        if (c.expected == 1)
        {
            // The list grows no further than the entry needs: with Load alone it has seven
            // elements, fewer than the ten places before the numbered entries. An index of a named
            // entry is valid only if the list reaches it.
            ASSERT_EQ(read.dialogs.size(), 7u) << c.text;
            EXPECT_EQ(read.dialogs[LayoutEntry::Load].width, 10);
            EXPECT_EQ(read.dialogs[LayoutEntry::Load].margins, (SIfRect{1, 2, 3, 4})) << c.text;
        }
    }
}

TEST_F(DialogLayoutFile, VideoItemsLoseFolderAndExtensionAndAccumulateOverReads)
{
    // Video items have a design size of their own; 320 by 240 in a window of 640 by 480 doubles
    // their rectangles. From a name the folder and the last extension go, so "Intro.part.twv"
    // keeps "Intro.part".
    const char* text = "videoItemScaleX = 320\nvideoItemScaleY = 240\n"
                       "videoItem 0x1A = Video\\Intro.part.twv 1,1,3,3 Sub\\Loop.twv 0,0,320,240\n";
    ASSERT_EQ(ReadDialogLayoutText(text, layout, 640, 480), 1);
    // The second read goes into the same layout on purpose: it adds its item behind the first and
    // must leave that one's converted numbers alone. A second conversion would turn 2, 2, 6, 6
    // into 4, 4, 12, 12.
    ASSERT_EQ(ReadDialogLayoutText(text, layout, 640, 480), 1);
    ASSERT_EQ(layout.videoItems.size(), 2u);
    for (const LayoutVideoItem& item : layout.videoItems)
    {
        EXPECT_EQ(item.id, 0x1A);
        EXPECT_EQ(item.firstName, "Intro.part");
        EXPECT_EQ(item.secondName, "Loop");
        EXPECT_EQ(item.first, (SIfRect{2, 2, 6, 6})); // converted once, not again by the second read
        EXPECT_EQ(item.second, (SIfRect{0, 0, 640, 480}));
    }
}

TEST_F(DialogLayoutFile, TheWritersTextsReadBackToTheSameLayouts)
{
    DialogLayout source;
    // The design size equals the window size given to the reader, so the scale is 1 and the
    // numbers must come back exactly.
    source.scaleX = 800;
    source.scaleY = 600;
    source.dialogs.resize(LayoutEntry::NamedCount);
    source.dialogs[LayoutEntry::Goals] = {-1, "Interface\\Goals", 300, 260, {1, 2, 3, 4}, {}, {}};
    source.dialogs[LayoutEntry::Bkg] = {-1, "Interface\\Back", 640, 480, {0, 0, 0, 0}, {}, {}};
    // The buttons use set 40, the one the fixture installs; with another set the reader would drop
    // them and the comparison would fail. The second point is 0, 0, so a button at the origin has
    // to keep its place in the list too.
    source.dialogs.push_back({0x101, "Interface\\Menu", 512, 512, {5, 6, 7, 8}, {{1001, 40}, {1002, 40}},
                              {{10, 12}, {0, 0}}});
    source.background = "Interface\\Screen";
    source.frameTexture = "Interface\\Frame";
    source.frameTextureWidth = 64;
    source.frameTextureHeight = 32;
    for (int32_t k = 0; k < 12; ++k)
        source.frameSource[static_cast<size_t>(k)] = {k, k + 1, k + 2, k + 3};
    source.videoItems.push_back({7, {1, 2, 3, 4}, "Intro", {5, 6, 7, 8}, "Loop"});
    source.videoScaleX = 800;
    source.videoScaleY = 600;
    ASSERT_EQ(ReadDialogLayoutText(WriteDialogLayoutText(source), layout, 800, 600), 1);
    EXPECT_EQ(layout.scaleX, 800);
    ASSERT_EQ(layout.dialogs.size(), source.dialogs.size());
    for (size_t k = 0; k < source.dialogs.size(); ++k)
    {
        EXPECT_EQ(layout.dialogs[k].id, source.dialogs[k].id) << k;
        EXPECT_EQ(layout.dialogs[k].texture, source.dialogs[k].texture) << k;
        EXPECT_EQ(layout.dialogs[k].margins, source.dialogs[k].margins) << k;
        EXPECT_EQ(layout.dialogs[k].buttons, source.dialogs[k].buttons) << k;
        EXPECT_EQ(layout.dialogs[k].points, source.dialogs[k].points) << k;
    }
    EXPECT_EQ(layout.background, source.background);
    EXPECT_EQ(layout.frameSource, source.frameSource);
    // At a scale of 1 the scaled copies, which the source layout never filled, must equal the
    // source rectangles.
    EXPECT_EQ(layout.frameScaled, source.frameSource);
    ASSERT_EQ(layout.videoItems.size(), 1u);
    EXPECT_EQ(layout.videoItems[0].second, (SIfRect{5, 6, 7, 8}));

    PanelLayout panel;
    panel.sizeX = 640;
    panel.sizeY = 40;
    panel.ViewHeight = 400;
    panel.ToolbarButtonStart = 8;
    // Element 0 stays empty so that the text has to carry the index of the second material;
    // without it the material would come back at place 0. The empty middle item below does the
    // same for the items.
    panel.materials.resize(2);
    panel.materials[1] = {"Interface\\Bar", {0, 0, 64, 40}, {0, 440, 640, 480}};
    panel.materialsNoBP.push_back({"Interface\\Plain", {1, 2, 3, 4}, {5, 6, 7, 8}});
    panel.items = {{0, 0, 10, 10}, {}, {20, 440, 60, 480}};
    PanelLayout read;
    ASSERT_EQ(ReadPanelLayoutText(WritePanelLayoutText(panel, 640, 480), read, 640), 1);
    EXPECT_EQ(read.sizeX, 640);
    EXPECT_EQ(read.ViewHeight, 400);
    EXPECT_EQ(read.ToolbarButtonStart, 8);
    // The panel never set this value, so it must come back as -1 and not as 0.
    EXPECT_EQ(read.ToolbarButtonSpace, -1);
    ASSERT_EQ(read.materials.size(), 2u);
    EXPECT_EQ(read.materials[1].target, panel.materials[1].target);
    EXPECT_EQ(read.materialsNoBP[0].source, panel.materialsNoBP[0].source);
    EXPECT_EQ(read.items, panel.items);
}

} // namespace
