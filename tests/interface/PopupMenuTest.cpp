/*
 * Opens popup menus and menu bars on a small simulated screen and checks where their items land,
 * how they look and what they report. Make builds a tree from SMenuItem values and collects the
 * menu's messages. The layout tests call Open and read the item rectangles, while the mouse tests
 * call Popup, which also leaves the menu with the focus, and then send moves and clicks through
 * CIfDesktop. Each menu has to be destroyed before the next one is made or the toolkit goes down,
 * as its items are windows on the shared desktop.
 */
#include "core/CRefCountedPtr.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/CIfMenu.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/FontGlyphSource.h"
#include "core/INTERFACE3/resources/MenuTemplateView.h"
#include "tests/support/ui/StyleSetBuilder.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr uint32_t Separator = 0x800;
constexpr uint32_t CheckItem = 0x20;
// A bit of an item's state, while the two above are bits of its type; Item takes them in separate
// arguments.
constexpr uint32_t Checked = 0x8;

// The same plain boxes for any font, so text widths do not depend on the fonts installed. The
// error text stays untouched, as there is nothing to load that could fail.
std::unique_ptr<IFontGlyphSource> MenuBoxGlyphs(const CIfFont& font, std::string&)
{
    return std::make_unique<BoxFont>(7, font.pixelHeight);
}

SMenuItem Item(const char16_t* text, uint32_t id, uint32_t type = 0, uint32_t state = 0)
{
    SMenuItem item;
    item.text = text;
    item.id = id;
    item.type = type;
    item.state = state;
    return item;
}

SMenuItem Popup(const char16_t* text, std::vector<SMenuItem> items)
{
    SMenuItem item;
    item.text = text;
    item.popup = true;
    // The entries were taken by value, so the whole subtree is moved in without another copy.
    // Popups can be nested by passing the result of one call to another.
    item.submenu = std::move(items);
    return item;
}

SMenuItem Sep()
{
    return Item(u"", 0, Separator);
}

// The toolkit on a 640 x 480 screen at dialog-unit factors of 1 (items 16 pixels high, bar items 100 wide), style
// set 1 in a box font of 8 pixels a character.
class PopupMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the font below works out its widths, so that these come from the box glyphs.
        SetFontGlyphSourceFactory(&MenuBoxGlyphs);
        ui = std::make_unique<testsupport::UiHarness>();
        auto* font = new CIfFont;
        font->faceName = "Box";
        font->height = 12;
        font->pixelHeight = 12;
        ASSERT_TRUE(font->MakeWidths());
        // The font has to be in the toolkit's list before the style set is built.
        InterfaceStyleData().fonts.push_back(font);
        look = std::make_unique<testsupport::StyleSetBuilder>();
        look->State(0, 0);
        // Installed under the number that menu items take when none is named, so the tests need
        // not pass a style.
        look->Install(CIfMenuItem::DefaultStyleSet);
    }
    void TearDown() override
    {
        // A test that makes several menus destroys and releases each itself, which leaves nothing
        // here to destroy.
        if (menu)
            menu.Get()->Destroy();
        menu.Release();
        // Taken down in the reverse order of SetUp. The glyph source factory goes last, because
        // the toolkit may use it as long as it stands.
        look.reset();
        ui.reset();
        SetFontGlyphSourceFactory(nullptr);
    }

    CIfMenu& Make(const std::vector<SMenuItem>& items)
    {
        // The new menu's first reference belongs to the fixture, so the menu that is returned
        // stays valid after Destroy, until the fixture lets go of it.
        menu = CRefCountedPtr<CIfMenu>::Adopted(new CIfMenu(items));
        menu->AddRef(); // the reference Destroy drops
        // The callback writes into the fixture's list, which is not cleared when a new menu is
        // made. Only the message and its first value are kept.
        menu->SetCallback([this](CIfMenu*, int32_t message, int32_t wParam, int32_t)
                          { messages.emplace_back(message, wParam); });
        return *menu.Get();
    }

    static void Click(int32_t x, int32_t y)
    {
        CIfDesktop::OnLButtonDown(x, y, 1);
        CIfDesktop::OnLButtonUp(x, y, 0);
    }

    std::unique_ptr<testsupport::UiHarness> ui;
    std::unique_ptr<testsupport::StyleSetBuilder> look;
    CRefCountedPtr<CIfMenu> menu;
    std::vector<std::pair<int32_t, int32_t>> messages;
};

std::vector<SMenuItem> Plain(int32_t count)
{
    std::vector<SMenuItem> items;
    for (int32_t i = 0; i < count; ++i)
        items.push_back(Item(u"Entry", static_cast<uint32_t>(100 + i)));
    return items;
}

TEST_F(PopupMenu, SeparatorsTakeNoRoomAndTheirNeighboursShowTheEdgeLook)
{
    CIfMenu& m = Make({Item(u"A", 1), Item(u"B", 2), Sep(), Item(u"C", 3), Sep(), Item(u"D", 4)});
    ASSERT_EQ(m.Open({100, 100, 100, 100}, CIfMenu::ColumnsFlag, nullptr), 1);
    // Bit 0x10 marks an item that is first or lies under a separator, 0x20 one that is last or
    // lies above one. A is first, so 0x10; B has a separator below it, 0x20; C lies between two
    // and D is last under one, so both carry 0x30. The tops step by 16 without a gap, and the
    // indices still count the separators.
    const struct
    {
        int32_t index;
        int32_t top;
        int32_t state;
    } expected[] = {{0, 100, 0x10}, {1, 116, 0x20}, {3, 132, 0x30}, {5, 148, 0x30}};
    for (const auto& e : expected)
    {
        CIfMenuItem* item = m.GetItem(e.index);
        EXPECT_EQ(item->GetRect().top, e.top) << e.index;
        EXPECT_EQ(item->GetRect().Height(), 16) << e.index;
        EXPECT_EQ(item->GetRect().left, 100) << e.index;
        EXPECT_EQ(item->GetVisualState(), e.state) << e.index;
    }
    // A separator has no look and is not opened, so six entries make only four windows; the menu
    // itself adds none.
    EXPECT_EQ(m.GetItem(2)->GetVisualState(), -1);
    EXPECT_FALSE(m.GetItem(2)->IsItemOpen());
    EXPECT_EQ(CIfDesktop::GetWindowCount(), 4);
}

TEST_F(PopupMenu, ColumnsFlipUpwardsSpreadIntoColumnsAndChangeSides)
{
    // With items 16 high, five take 80 pixels: from 440 they would end at 520, past 480, so they
    // open upwards from 360. Forty items take 640, but there are just 240 above and below; 15 fit
    // in a column, which makes three. Four hundred would take 27 columns, more than either side of
    // the anchor can hold.
    const struct
    {
        const char* label;
        int32_t count;
        SIfRect anchor;
        uint32_t flags;
        int32_t opened;
        int32_t firstTop;
        int32_t lastBottom;
        int32_t columns;
        bool leftOfAnchor;
    } cases[] = {
        {"fits downwards", 5, {100, 100, 100, 100}, 0, 1, 100, 180, 1, false},
        {"too tall downwards: upwards", 5, {100, 440, 100, 440}, 0, 1, 360, 440, 1, false},
        {"asked upwards without room: downwards", 5, {100, 40, 100, 40}, CIfMenu::OpenUpFlag, 1, 40, 120, 1, false},
        {"fits neither way: three columns", 40, {100, 240, 100, 240}, 0, 1, 240, 480, 3, false},
        {"no room on the right: left", 3, {620, 10, 620, 10}, 0, 1, 10, 58, 1, true},
        {"asked left without room: right", 3, {10, 10, 10, 10}, CIfMenu::OpenLeftFlag, 1, 10, 58, 1, false},
        {"fits on neither side: not opened", 400, {300, 240, 300, 240}, 0, 0, 0, 0, 0, false},
    };
    for (const auto& c : cases)
    {
        CIfMenu& m = Make(Plain(c.count));
        const int32_t opened = m.Open(c.anchor, c.flags | CIfMenu::ColumnsFlag, nullptr);
        EXPECT_EQ(opened, c.opened) << c.label;
        if (opened == 0)
        {
            // A menu that does not fit must leave nothing behind on the desktop, not even the
            // items placed before it gave up.
            EXPECT_EQ(CIfDesktop::GetWindowCount(), 0) << c.label;
            m.Destroy();
            menu.Release();
            continue;
        }
        // Larger than any coordinate on the screen, so the first item sets it.
        int32_t top = 1 << 30;
        int32_t bottom = 0;
        std::vector<int32_t> lefts;
        for (int32_t i = 0; i < m.GetItemCount(); ++i)
        {
            const SIfRect& r = m.GetItem(i)->GetRect();
            top = std::min(top, r.top);
            bottom = std::max(bottom, r.bottom);
            // The items of a column share their left edge, so the number of different left edges
            // is the number of columns.
            if (std::find(lefts.begin(), lefts.end(), r.left) == lefts.end())
                lefts.push_back(r.left);
            EXPECT_LE(r.bottom, 480) << c.label;
            EXPECT_GE(r.left, 0) << c.label;
            EXPECT_LE(r.right, 640) << c.label;
        }
        EXPECT_EQ(top, c.firstTop) << c.label;
        EXPECT_EQ(bottom, c.lastBottom) << c.label;
        EXPECT_EQ(static_cast<int32_t>(lefts.size()), c.columns) << c.label;
        EXPECT_EQ(m.GetItem(0)->GetRect().right <= c.anchor.left, c.leftOfAnchor) << c.label;
        // Only the bit of the upper edge is compared, because the other bits depend on how many
        // items the case has.
        EXPECT_EQ(m.GetItem(0)->GetVisualState() & 0x10, 0x10) << c.label;
        m.Destroy();
        menu.Release();
        EXPECT_EQ(CIfDesktop::GetWindowCount(), 0) << c.label;
    }
}

TEST_F(PopupMenu, ARootWithoutTheColumnsFlagIsABarOfItemsWithBothEdges)
{
    // The tops follow from the anchor of 20 to 60: downwards the bar starts at 20, upwards it ends
    // at 60, so 60 - 16 = 44. Opened to the left, the last item runs from 530 to 630, the anchor's
    // right edge. The separator behind the first item does not widen the step of 200.
    const struct
    {
        uint32_t flags;
        std::vector<int32_t> lefts;
        int32_t top;
    } cases[] = {
        {0, {10, 210, 410}, 20},
        {CIfMenu::OpenUpFlag, {10, 210, 410}, 44},
        {CIfMenu::OpenLeftFlag, {130, 330, 530}, 20}, // ends at the right edge, still read left to right
    };
    for (const auto& c : cases)
    {
        CIfMenu& m = Make({Item(u"One", 1), Sep(), Item(u"Two", 2), Item(u"Three", 3)});
        ASSERT_EQ(m.Open({10, 20, 630, 60}, c.flags, nullptr), 1);
        const int32_t indices[] = {0, 2, 3};
        for (size_t k = 0; k < 3; ++k)
        {
            const SIfRect& r = m.GetItem(indices[k])->GetRect();
            EXPECT_EQ(r.left, c.lefts[k]) << c.flags;
            EXPECT_EQ(r.Width(), 100) << c.flags;
            EXPECT_EQ(r.top, c.top) << c.flags;
            EXPECT_EQ(r.Height(), 16) << c.flags;
            EXPECT_EQ(m.GetItem(indices[k])->GetVisualState(), 0x30) << c.flags;
        }
        m.Destroy();
        menu.Release();
    }
}

TEST_F(PopupMenu, ACheckItemTogglesAndStillReportsItsCommand)
{
    CIfMenu& m = Make({Item(u"Plain", 7), Item(u"Check", 8, CheckItem), Item(u"On", 9, CheckItem, Checked)});
    ASSERT_EQ(m.Popup({100, 100, 100, 100}, CIfMenu::ColumnsFlag), 1);
    EXPECT_EQ(CIfDesktop::GetFocusWindow(), &m);
    const struct
    {
        int32_t index;
        int32_t command;
        // The clicks build on each other: item 1 goes on and then off, item 2 starts checked and
        // goes off, and the plain item never gets a check.
        bool checkedAfter;
    } clicks[] = {{1, 8, true}, {1, 8, false}, {2, 9, false}, {0, 7, false}};
    for (const auto& c : clicks)
    {
        messages.clear();
        const SIfRect& r = m.GetItem(c.index)->GetRect();
        // A click that chose an item has taken the focus from the menu, as checked below, so from
        // the second round on it is given back.
        if (CIfDesktop::GetFocusWindow() == nullptr)
            CIfDesktop::SetFocusWindow(&m, 1);
        Click(r.left + 2, r.top + 2);
        ASSERT_EQ(messages.size(), 1u) << c.index;
        EXPECT_EQ(messages[0], std::make_pair(IfMenuCommand, c.command));
        EXPECT_EQ((m.GetItem(c.index)->GetFlags() & CIfMenuItem::CheckedFlag) != 0, c.checkedAfter) << c.index;
        EXPECT_EQ(CIfDesktop::GetFocusWindow(), nullptr);
        EXPECT_EQ(m.GetActiveItem(), nullptr);
    }
}

TEST_F(PopupMenu, APressOutsideClosesWithMessage16AndNoCommand)
{
    CIfMenu& m = Make({Item(u"A", 1), Popup(u"Sub", {Item(u"S1", 11)})});
    ASSERT_EQ(m.Popup({100, 100, 100, 100}, CIfMenu::ColumnsFlag), 1);
    const SIfRect& sub = m.GetItem(1)->GetRect();
    // Opens the submenu first, so that the press outside has an active item, a highlight and shown
    // entries to undo.
    CIfDesktop::OnMouseMove(sub.left + 2, sub.top + 2, 0);
    ASSERT_EQ(m.GetItem(1)->GetFlags() & CIfMenuItem::HighlightFlag, CIfMenuItem::HighlightFlag);
    Click(5, 5);
    // The whole list is compared: exactly one message for the press and release together, and none
    // from the move before.
    EXPECT_EQ(messages, (std::vector<std::pair<int32_t, int32_t>>{{IfMenuDismissed, 0}}));
    EXPECT_EQ(CIfDesktop::GetFocusWindow(), nullptr);
    EXPECT_EQ(m.GetActiveItem(), nullptr);
    EXPECT_EQ(m.GetItem(1)->GetFlags() & CIfMenuItem::HighlightFlag, 0u);
    // An entry with a submenu is itself a CIfMenu, which makes the cast valid.
    auto* submenu = static_cast<CIfMenu*>(m.GetItem(1));
    EXPECT_EQ(submenu->GetItem(0)->GetVisualState(), -1) << "the submenu's items are hidden again";
}

TEST_F(PopupMenu, ASubmenuOpensWhenItsItemIsHoveredAndItsItemReportsItsCommand)
{
    CIfMenu& m = Make({Popup(u"File", {Item(u"New", 21), Sep(), Item(u"Open", 22)}), Item(u"Help", 30)});
    ASSERT_EQ(m.Popup({0, 0, 640, 20}, 0), 1);
    // Index 0 was built with a submenu, so it is a menu as well as an item of the bar.
    auto* file = static_cast<CIfMenu*>(m.GetItem(0));
    CIfMenuItem* open = file->GetItem(2);
    EXPECT_EQ(open->GetVisualState(), -1) << "opened hidden until the submenu is reached";
    // A hidden item must not catch the mouse, although it already has its rectangle.
    EXPECT_EQ(CIfDesktop::TopWindowFromPoint(open->GetRect().left + 2, open->GetRect().top + 2), nullptr);

    const SIfRect& fileRect = file->GetRect();
    CIfDesktop::OnMouseMove(fileRect.left + 2, fileRect.top + 2, 0);
    // The mask leaves out the higher bits of the state, so that just the look and its edges are
    // compared.
    EXPECT_EQ(open->GetVisualState() & 0x3FFF, 0x10 | 0x20) << "shown, below the separator and last";
    EXPECT_EQ(file->GetItem(0)->GetVisualState(), 0x10 | 0x20);
    EXPECT_EQ(open->GetRect().left, fileRect.right) << "beside its item";

    CIfDesktop::OnMouseMove(open->GetRect().left + 2, open->GetRect().top + 2, 0);
    EXPECT_EQ(open->GetFlags() & CIfMenuItem::HighlightFlag, CIfMenuItem::HighlightFlag);
    EXPECT_EQ(file->GetFlags() & CIfMenuItem::HighlightFlag, CIfMenuItem::HighlightFlag) << "on the way";
    // The active item is asked of the root but is the innermost one under the mouse, not the File
    // item on the way to it.
    EXPECT_EQ(m.GetActiveItem(), open);

    const SIfRect& help = m.GetItem(1)->GetRect();
    CIfDesktop::OnMouseMove(help.left + 2, help.top + 2, 0);
    EXPECT_EQ(open->GetVisualState(), -1) << "another item of the bar closes the submenu";
    EXPECT_EQ(file->GetFlags() & CIfMenuItem::HighlightFlag, 0u);

    // Opening the submenu again shows that closing it only hid its items. The one message at the
    // end also proves that none of the moves reported anything.
    CIfDesktop::OnMouseMove(fileRect.left + 2, fileRect.top + 2, 0);
    Click(open->GetRect().left + 2, open->GetRect().top + 2);
    EXPECT_EQ(messages, (std::vector<std::pair<int32_t, int32_t>>{{IfMenuCommand, 22}}));
}

TEST_F(PopupMenu, MenuResourcesBuildTheirItemTreeWithTranslatedTexts)
{
    CIfMenu* editor = CIfMenu::FromResource(126);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->GetItemCount(), 1);
    auto* main = static_cast<CIfMenu*>(editor->GetItem(0));
    EXPECT_EQ(main->GetFlags() & (CIfMenuItem::SubmenuFlag | CIfMenuItem::CheckedFlag),
              CIfMenuItem::SubmenuFlag | CIfMenuItem::CheckedFlag);
    // An item that opens a submenu has no command of its own and answers -1.
    EXPECT_EQ(main->GetCommand(), -1);
    ASSERT_EQ(main->GetItemCount(), 10);
    EXPECT_EQ(main->GetItem(5)->GetFlags() & CIfMenuItem::SeparatorFlag, CIfMenuItem::SeparatorFlag);
    EXPECT_EQ(main->GetItem(0)->GetCommand(), 40352);
    // The caption is the text key as the resource holds it.
    EXPECT_EQ(*main->GetItem(0)->GetCaption(), CWStr(u"translateMenuEditorNew"));
    EXPECT_EQ(main->GetParentMenu(), editor);
    EXPECT_EQ(CIfMenu::FromResource(9999), nullptr);
    // No extra reference as in Make: nothing here holds the menu after Destroy, so main and editor
    // are not used below this line.
    editor->Destroy();

    auto empty = CRefCountedPtr<CIfMenu>::Adopted(new CIfMenu);
    EXPECT_EQ(empty->FillFromMenuItems({}), 1);
    // Place 2 lies beyond the end of an empty menu and is refused with 0, leaving the menu as it
    // was. Place -1 appends command 5, and place 0 then puts 6 in front of it.
    EXPECT_EQ(empty->InsertItem(2, 0, 5, nullptr, u"x"), 0);
    EXPECT_EQ(empty->InsertItem(-1, 0, 5, nullptr, u"x"), 1);
    EXPECT_EQ(empty->InsertItem(0, 0, 6, nullptr, u"y"), 1);
    EXPECT_EQ(empty->GetItem(0)->GetCommand(), 6);
}

} // namespace
