// The command panel: where the command list's records land in the grid (columns by position, groups of 50 with
// separators, records left out), paging by column, tooltip wrapping, and the panel's buttons in the command panel
// window: presses, use counts, tooltips with shortcuts, the same selection again, the per-tick refresh and the drag.
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfAnimButton.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfControl.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/CIfTextControl.h"
#include "core/INTERFACE3/CIfToolTip.h"
#include "core/INTERFACE3/FontGlyphSource.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/Translation.h"
#include "objects/CGeneric.h"
#include "objects/CParamDatabase.h"
#include "objects/CShortcutList.h"
#include "tests/support/ui/InterfaceStyleSets.h"
#include "objects/units/CScriptedActive.h"
#include "tests/support/FakeMeshes.h"
#include "tests/support/TranslationTexts.h"
#include "tests/support/ui/StyleSetBuilder.h"
#include "tests/support/ui/UiHarness.h"
#include "tools/partext/ParText.h"
#include "ui/CGameInterface.h"
#include "ui/CTextWindow.h"
#include "ui/CommandPanel.h"
#include "ui/CommandPanelLayout.h"
#include "ui/FitTextToWidth.h"
#include "ui/HudControls.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceOptions.h"
#include "ui/InterfaceWindows.h"
#include "ui/KeyBindingTable.h"
#include "ui/LayoutFiles.h"
#include "ui/ObjectDisplayName.h"
#include "ui/PortraitOptions.h"
#include "ui/ScreenMessages.h"
#include "ui/ShortcutText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Every character advances 8 pixels (a blank too); lines are 16 high.
constexpr int32_t CharWidth = 8;
constexpr int32_t TextLineHeight = 16;

std::unique_ptr<IFontGlyphSource> CommandPanelGlyphs(const CIfFont& font, std::string&)
{
    return std::make_unique<BoxFont>(CharWidth - 1, font.pixelHeight);
}

CCommandButton Record(int32_t command, int32_t position, int32_t styleSet = 40)
{
    CCommandButton record;
    record.words[CCommandButton::CommandWord] = command;
    record.words[CCommandButton::OrderKeyWord] = position;
    record.words[CCommandButton::IconWord] = styleSet;
    return record;
}

CShortcutList ListOf(const std::vector<CCommandButton>& records)
{
    CShortcutList list;
    for (const CCommandButton& record : records)
        list.Add(record);
    return list;
}

// The rectangles' left edges and rows of a page, as "left/top" pairs.
std::vector<std::pair<int32_t, int32_t>> Cells(const SCommandPage& page)
{
    std::vector<std::pair<int32_t, int32_t>> cells;
    for (const SPlacedCommand& placed : page.buttons)
        cells.emplace_back(placed.rect.left, placed.rect.top);
    return cells;
}

// A grid of 20 x 20 cells in two rows with a gap of 2 from x 0.
SCommandGrid Grid(int32_t right, int32_t separatorWidth = 0)
{
    SCommandGrid grid;
    grid.area = {0, 0, right, 42};
    grid.cellWidth = 20;
    grid.cellHeight = 20;
    grid.rows = 2;
    grid.gap = 2;
    grid.separatorWidth = separatorWidth;
    return grid;
}

TEST(CommandPanelLayout, PositionsFillColumnsAndGroupsOfFiftyStartNewOnes)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> positions;
        int32_t separatorWidth;
        std::vector<std::pair<int32_t, int32_t>> cells;
        size_t separators;
    };
    const Case cases[] = {
        {"0 1 2 3", {0, 1, 2, 3}, 0, {{0, 0}, {0, 22}, {22, 0}, {22, 22}}, 0},
        // The gap at 1 breaks the column after 0.
        {"0 2 3", {0, 2, 3}, 0, {{0, 0}, {22, 0}, {22, 22}}, 0},
        {"49 50 with separator", {49, 50}, 6, {{0, 22}, {30, 0}}, 1},
        {"49 50 without", {49, 50}, 0, {{0, 22}, {22, 0}}, 0},
        {"48 50", {48, 50}, 6, {{0, 0}, {30, 0}}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<CCommandButton> records;
        for (const int32_t position : c.positions)
            records.push_back(Record(100, position));
        const SCommandPage page = LayoutCommandPage(ListOf(records), 0, Grid(400, c.separatorWidth), {});
        EXPECT_EQ(Cells(page), c.cells);
        EXPECT_EQ(page.separators.size(), c.separators);
        EXPECT_EQ(page.lastRecord, static_cast<int32_t>(records.size()) - 1);
    }
}

TEST(CommandPanelLayout, RecordsLeftOutByTheirFlagsTheModeAndTheirLook)
{
    std::vector<CCommandButton> records = {Record(24, 0), Record(36, 1), Record(47, 2), Record(100, 3),
                                           Record(101, 4), Record(102, 5), Record(103, 6, -1)};
    records[4].words[CCommandButton::AdvancedWord] = 1;
    records[5].words[CCommandButton::HiddenWord] = 1;
    const CShortcutList list = ListOf(records);
    const auto shown = [&](const SCommandChoice& choice)
    {
        std::vector<int32_t> indexes;
        for (const SPlacedCommand& placed : LayoutCommandPage(list, 0, Grid(400), choice).buttons)
            indexes.push_back(placed.record);
        return indexes;
    };
    SCommandChoice single;
    EXPECT_EQ(shown(single), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    SCommandChoice group;
    group.mode = PanelMode::Group;
    EXPECT_EQ(shown(group), (std::vector<int32_t>{3, 4}));
    SCommandChoice simple;
    simple.simple = true;
    EXPECT_EQ(shown(simple), (std::vector<int32_t>{0, 1, 2, 3}));

    // A mixed record takes its mixed look when that exists, else its own.
    CCommandButton mixed = Record(100, 0, 40);
    mixed.words[CCommandButton::MixedWord] = 1;
    mixed.words[CCommandButton::MixedIconWord] = 41;
    EXPECT_EQ(CommandRecordStyleSet(mixed, single), 41);
    SCommandChoice only40;
    only40.styleSetExists = [](int32_t number) { return number == 40; };
    EXPECT_EQ(CommandRecordStyleSet(mixed, only40), 40);
}

// Eight records in four columns on an area of two columns: the page stops at the edge, forward moves one column,
// back returns; a record after the page that cannot show does not count as one to page to.
TEST(CommandPanelLayout, PagesMoveByOneColumn)
{
    std::vector<CCommandButton> records;
    for (int32_t position = 0; position < 8; ++position)
        records.push_back(Record(100, position));
    const CShortcutList list = ListOf(records);
    const SCommandGrid grid = Grid(60);
    const SCommandPage first = LayoutCommandPage(list, 0, grid, {});
    EXPECT_EQ(first.buttons.size(), 4u);
    EXPECT_EQ(first.lastRecord, 3);
    EXPECT_EQ(PageForwardFirst(list, 0, 2, {}), 2);
    EXPECT_EQ(PageForwardFirst(list, 2, 2, {}), 4);
    EXPECT_EQ(PageForwardFirst(list, 6, 2, {}), 8);
    EXPECT_EQ(PageBackFirst(list, 4, 2, {}), 2);
    EXPECT_EQ(PageBackFirst(list, 2, 2, {}), 0);
    EXPECT_EQ(PageBackFirst(list, 0, 2, {}), 0);
    const SCommandPage last = LayoutCommandPage(list, 4, grid, {});
    EXPECT_EQ(last.lastRecord, 7);

    records[4].words[CCommandButton::HiddenWord] = 1;
    records[5].words[CCommandButton::HiddenWord] = 1;
    records[6].words[CCommandButton::HiddenWord] = 1;
    records[7].words[CCommandButton::HiddenWord] = 1;
    EXPECT_EQ(LayoutCommandPage(ListOf(records), 0, grid, {}).lastRecord, 7);
}

class CommandPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_pressed.clear();
        g_object = 1;
        g_count = 1;
        g_first = nullptr;
        g_centred = 0;
        SetFontGlyphSourceFactory(&CommandPanelGlyphs);
        ui = std::make_unique<testsupport::UiHarness>();
        ResetInterfaceState();
        GetInterfaceState().mode = 1;
        GetInterfaceState().flags |= WindowFlag::CommandPanelShown;
        SetInterfaceScreenSizeOnly(640, 480);
        m_savedOptions = InterfaceOptions();
        InterfaceOptions().interfaceTooltips = 1;

        font = testsupport::AddBoxFont(TextLineHeight);
        ASSERT_NE(font, nullptr);
        for (const int32_t set : {2, ScreenMessageStyleSet, 19, 39})
            styles.Add(set).State(0, 0);
        styles.Add(40).State(0, -1, -1, 20, 20).State(1, -1, -1, 20, 20);
        styles.Add(41).State(0, -1, -1, 20, 20);
        styles.Add(50).FixedWidth(6).State(0);
        styles.Add(29).FixedWidth(10).State(0);
        styles.Add(30).FixedWidth(10).State(0);
        styles.Add(100).FixedWidth(20).FixedHeight(20).State(0);
        styles.InstallAll();

        PanelLayout& panels = GetPanelLayout(1);
        panels = PanelLayout{};
        panels.sizeX = 640;
        panels.sizeY = 100;
        panels.items.assign(13, SIfRect{});
        panels.items[0] = {0, 10, 100, 100};
        panels.items[1] = {100, 20, 160, 100};
        panels.items[2] = {160, 20, 400, 62};
        panels.items[3] = {160, 62, 400, 100};
        InterfaceWindowHooks windowHooks;
        windowHooks.options = [] { return InterfaceOption::NoBar; };
        SetInterfaceWindowHooks(windowHooks);

        CommandPanelHooks hooks;
        hooks.commandList = [] { return static_cast<const CCommandButtonArray*>(&g_list); };
        hooks.selectionCount = [] { return g_count; };
        hooks.selectionIsOwn = [] { return true; };
        hooks.selectionIsBuilding = [] { return false; };
        hooks.selectedObject = [] { return g_object; };
        hooks.simpleMode = [] { return false; };
        hooks.lastMagic = [] { return g_lastMagic; };
        hooks.press = [](int32_t record)
        {
            g_pressed.push_back(record);
            return 1;
        };
        hooks.firstObject = [] { return g_first; };
        hooks.centerOnSelection = [] { ++g_centred; };
        SetCommandPanelHooks(hooks);
        ResetKeyBindings();
        BuildShortcutIndex();
    }

    void TearDown() override
    {
        DestroyInterfaceWindows();
        g_list.Clear();
        g_lastMagic = -1;
        SetCommandPanelHooks({});
        SetInterfaceWindowHooks({});
        ResetPortraitOptions();
        GetPanelLayout(1) = PanelLayout{};
        InterfaceOptions() = m_savedOptions;
        ResetKeyBindings();
        ResetInterfaceState();
        SetInterfaceScreenSizeOnly(0, 0);
        styles.Clear();
        ui.reset();
        SetFontGlyphSourceFactory(nullptr);
    }

    static void Show(const std::vector<CCommandButton>& records)
    {
        g_list.Clear();
        for (const CCommandButton& record : records)
            g_list.Add(record);
        RebuildInterfaceWindows();
    }

    static std::u16string Text(const CWStr& text) { return std::u16string(text.c_str()); }

    inline static CShortcutList g_list;
    inline static std::vector<int32_t> g_pressed;
    inline static uintptr_t g_object = 1;
    inline static int32_t g_count = 1;
    inline static int32_t g_lastMagic = -1;
    inline static CGeneric* g_first = nullptr;
    inline static int32_t g_centred = 0;
    std::unique_ptr<testsupport::UiHarness> ui;
    // The box font (the style table owns it).
    CIfFont* font = nullptr;
    testsupport::StyleSetList styles;
    InterfaceOptionsState m_savedOptions;
};

TEST_F(CommandPanelTest, TextsWrapAtBlanksAndALongWordKeepsItsOwnLine)
{
    // A measured piece of n characters is 8n + 8 wide here (the box glyphs' overhang counts once per piece), and a
    // blank adds 8 between pieces: "one two" is 72, "three four" 96.
    struct Case
    {
        const char16_t* text;
        int32_t width;
        int32_t maxLines;
        int32_t lines;
        const char16_t* wrapped;
    };
    const Case cases[] = {
        {u"short text", 88, -1, 1, u"short text"},
        {u"one two three four", 96, -1, 2, u"one two\nthree four"},
        {u"a incomprehensibilities b", 88, -1, 3, u"a\nincomprehensibilities\nb"},
        {u"one two three four", 72, 2, 2, u"one two\nthree four"},
        {u"one\ntwo three four five", 88, -1, 3, u"one\ntwo three\nfour five"},
    };
    ASSERT_EQ(FontAdvance(font, u' '), 8);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Text(CWStr(c.text)).size());
        CWStr text(c.text);
        EXPECT_EQ(FitTextToWidth(text, c.width, 19, c.maxLines, 0), c.lines);
        EXPECT_EQ(Text(text), std::u16string(c.wrapped));
    }
}

// The buttons stand in the window by their records; a click presses the record; use counts above 1 show in the
// corner of commands 29, 30 and 36.
TEST_F(CommandPanelTest, ButtonsPressTheirRecordsAndShowUseCounts)
{
    std::vector<CCommandButton> records = {Record(29, 0), Record(29, 1), Record(100, 2), Record(101, 50)};
    records[0].words[CCommandButton::ValueWord] = 3;
    records[1].words[CCommandButton::ValueWord] = 1;
    Show(records);
    CCommandPanel& panel = GetCommandPanel();
    ASSERT_NE(GetCommandPanelWindow(), nullptr);
    EXPECT_EQ(panel.GetMode(), PanelMode::Single);
    ASSERT_EQ(panel.GetButtonCount(), 4);
    EXPECT_EQ(panel.GetButton(3)->GetId(), PanelId::FirstButton + 3);
    // Command buttons can blink and keep their tooltips while disabled.
    for (int32_t i = 0; i < panel.GetButtonCount(); ++i)
        EXPECT_NE(dynamic_cast<CBlinkButton*>(panel.GetButton(i)), nullptr) << i;
    EXPECT_EQ(panel.GetSeparatorCount(), 1);
    EXPECT_NE(GetCommandPanelWindow()->GetControl(PanelId::FirstSeparator), nullptr);

    ASSERT_NE(panel.GetCountText(0), nullptr);
    EXPECT_EQ(Text(panel.GetCountText(0)->GetText()), u"3");
    const SIfRect button = panel.GetButton(0)->GetRect();
    EXPECT_EQ(panel.GetCountText(0)->GetRect().right, button.right - 1);
    EXPECT_EQ(panel.GetCountText(0)->GetRect().bottom, button.bottom - 1);
    EXPECT_EQ(panel.GetCountText(1), nullptr);
    EXPECT_EQ(panel.GetCountText(2), nullptr);

    EXPECT_EQ(GetCommandPanelWindow()->SendMessage(IfEventActivated, PanelId::FirstButton + 2, 0), 1);
    EXPECT_EQ(g_pressed, std::vector<int32_t>{2});
    EXPECT_EQ(panel.OnEvent(IfEventActivated, PanelId::FirstButton + 9, 0), 0);
    EXPECT_EQ(g_pressed, std::vector<int32_t>{2});

    // Nothing selected: no buttons. Several: the group area, where command 36 has no button.
    g_count = 0;
    panel.UpdateFromSelection(0);
    EXPECT_EQ(panel.GetMode(), PanelMode::Nothing);
    EXPECT_EQ(panel.GetButtonCount(), 0);
    g_list[2].words[CCommandButton::CommandWord] = 36;
    g_count = 2;
    panel.UpdateFromSelection(0);
    EXPECT_EQ(panel.GetMode(), PanelMode::Group);
    EXPECT_EQ(panel.GetButtonCount(), 3);
    EXPECT_EQ(panel.GetRecordButton(2), nullptr);
}

// The same single object again without force leaves every button as it was; force builds them anew.
TEST_F(CommandPanelTest, TheSameObjectAgainLeavesThePanelUntouched)
{
    Show({Record(100, 0), Record(101, 1)});
    CCommandPanel& panel = GetCommandPanel();
    CIfButton* before = panel.GetButton(0);
    ASSERT_NE(before, nullptr);
    g_list[1].words[CCommandButton::HiddenWord] = 1;
    EXPECT_EQ(panel.UpdateFromSelection(0), 1);
    EXPECT_EQ(panel.GetButton(0), before);
    EXPECT_EQ(panel.GetButtonCount(), 2);
    EXPECT_EQ(panel.UpdateFromSelection(1), 1);
    EXPECT_EQ(panel.GetButtonCount(), 1);
    g_list[1].words[CCommandButton::HiddenWord] = 0;
    g_object = 2;
    panel.UpdateFromSelection(0);
    EXPECT_EQ(panel.GetButtonCount(), 2);
}

// Tooltips carry the wrapped name (the description for a mixed record) and the shortcut line; the panel switch
// removes them; the magic after the shown unit's last one carries the last-magic key too.
TEST_F(CommandPanelTest, TooltipsCarryNameAndShortcutsAndFollowTheSwitch)
{
    const int32_t row = ShortcutIndex(207);
    const int32_t lastMagicRow = ShortcutIndex(195);
    ASSERT_GE(row, 0);
    ASSERT_GE(lastMagicRow, 0);
    const KeyBinding escape = GetKeyBindingTable()[row];
    ASSERT_NE(escape.key, 0);
    GetKeyBindingTable()[lastMagicRow].key = escape.key;
    GetKeyBindingTable()[lastMagicRow].modifier = escape.modifier;
    CWStr shortcut;
    FormatShortcutKey(row, escape.key, escape.modifier, shortcut, true);

    CCommandButton order = Record(207, 0);
    order.text9 = CWStr(u"Attack");
    order.words[CCommandButton::ShortcutWord] = 1;
    CCommandButton mixed = Record(101, 1);
    mixed.text9 = CWStr(u"Name");
    mixed.text14 = CWStr(u"Described");
    mixed.words[CCommandButton::MixedWord] = 1;
    mixed.words[CCommandButton::MixedIconWord] = 41;
    CCommandButton magic = Record(53, 2);
    magic.text9 = CWStr(u"Fire");
    CCommandButton otherMagic = Record(54, 3);
    otherMagic.text9 = CWStr(u"Ice");
    g_lastMagic = 4;
    Show({order, mixed, magic, otherMagic});
    CCommandPanel& panel = GetCommandPanel();
    ASSERT_EQ(panel.GetButtonCount(), 4);
    EXPECT_EQ(Text(panel.GetTooltipText(0)), u"Attack\n" + Text(shortcut));
    EXPECT_NE(panel.GetButton(0)->GetToolTip(), nullptr);
    EXPECT_EQ(Text(panel.GetTooltipText(1)), u"Described");
    EXPECT_EQ(Text(panel.GetTooltipText(2)).rfind(u"Fire\n", 0), 0u);
    EXPECT_EQ(Text(panel.GetTooltipText(3)), u"Ice");

    ShortcutLinesSwitch() = 0;
    panel.UpdateFromSelection(1);
    EXPECT_EQ(Text(panel.GetTooltipText(0)), u"Attack");
    PanelTooltipsSwitch() = 0;
    panel.UpdateFromSelection(1);
    EXPECT_TRUE(panel.GetTooltipText(0).IsEmpty());
    EXPECT_EQ(panel.GetButton(0)->GetToolTip(), nullptr);
}

// The per-tick refresh follows availability, highlight and look without rebuilding buttons whose look stayed.
TEST_F(CommandPanelTest, RefreshFollowsTheRecords)
{
    Show({Record(100, 0), Record(101, 1)});
    CCommandPanel& panel = GetCommandPanel();
    CIfButton* first = panel.GetButton(0);
    g_list[0].words[CCommandButton::DisabledWord] = 1;
    g_list[1].words[CCommandButton::CheckedWord] = 1;
    panel.RefreshButtons();
    EXPECT_EQ(panel.GetButton(0), first);
    EXPECT_NE(first->GetFlags() & CIfControl::DisabledFlag, 0u);
    EXPECT_NE(panel.GetButton(1)->GetCheck(), 0);
    g_list[0].words[CCommandButton::DisabledWord] = 0;
    g_list[1].words[CCommandButton::CheckedWord] = 0;
    panel.RefreshButtons();
    EXPECT_EQ(first->GetFlags() & CIfControl::DisabledFlag, 0u);
    EXPECT_EQ(panel.GetButton(1)->GetCheck(), 0);

    g_list[1].words[CCommandButton::IconWord] = 41;
    panel.RefreshButtons();
    EXPECT_EQ(panel.GetButtonCount(), 2);
    ASSERT_NE(panel.GetButton(1), nullptr);
    EXPECT_EQ(panel.GetButton(1)->GetId(), PanelId::FirstButton + 1);
    EXPECT_EQ(GetCommandPanelWindow()->GetControl(PanelId::FirstButton + 1), panel.GetButton(1));
}

// Twenty records in ten columns on an area of eleven cells: the page buttons show; a right-button drag of a third of
// the cell height to the left pages forward by one column, to the right back; the pointer is held at the start.
TEST_F(CommandPanelTest, ADragPagesByOneColumn)
{
    std::vector<CCommandButton> records;
    for (int32_t position = 0; position < 30; ++position)
        records.push_back(Record(100, position));
    // The window's own look, so that the mouse finds it.
    styles.Add(83).State(0).Install(83);
    Show(records);
    CCommandPanel& panel = GetCommandPanel();
    ASSERT_GT(panel.GetButtonCount(), 0);
    const int32_t last = panel.GetLastRecord();
    ASSERT_LT(last, 29);
    ASSERT_NE(panel.GetPageButton(PanelId::PageForward), nullptr);
    EXPECT_EQ(panel.GetFirstRecord(), 0);
    const int32_t third = panel.GetGrid().cellHeight / 3;

    int32_t heldX = -1;
    int32_t heldY = -1;
    EXPECT_EQ(panel.OnDragPage(300, 440, 0x02), -1);
    EXPECT_EQ(panel.OnDragPage(300, 440 - 6, 0x02, &heldX, &heldY), 2);
    EXPECT_EQ(heldX, 300);
    EXPECT_EQ(heldY, 440);
    EXPECT_EQ(panel.OnDragPage(300 - third, 440, 0x02), 2);
    EXPECT_EQ(panel.GetFirstRecord(), 2);
    EXPECT_EQ(panel.OnDragPage(300 + third, 440, 0x02), 2);
    EXPECT_EQ(panel.GetFirstRecord(), 0);
    // Without the button the drag ends.
    EXPECT_EQ(panel.OnDragPage(300 - third, 440, 0), -1);
    EXPECT_EQ(panel.GetFirstRecord(), 0);

    // The same drag through the window's mouse handler holds the pointer at the start.
    ui->Move(300, 440, 0x02);
    ui->Move(300, 440 - 6, 0x02);
    ui->Move(300 - third, 440, 0x02);
    EXPECT_EQ(panel.GetFirstRecord(), 2);
    EXPECT_EQ(GetMouseX(), 300);
    EXPECT_EQ(GetMouseY(), 440);
    ui->Move(300, 440, 0);
    ui->Move(300 + third, 440, 0x02);
    ui->Move(300 + third, 440 + 6, 0x02);
    ui->Move(300 + 2 * third, 440, 0x02);
    EXPECT_EQ(panel.GetFirstRecord(), 0);
    ui->Move(300, 440, 0);

    // The page buttons move by a column too.
    EXPECT_EQ(GetCommandPanelWindow()->SendMessage(IfEventActivated, PanelId::PageForward, 0), 1);
    EXPECT_EQ(panel.GetFirstRecord(), 2);
    EXPECT_EQ(GetCommandPanelWindow()->SendMessage(IfEventActivated, PanelId::PageBack, 0), 1);
    EXPECT_EQ(panel.GetFirstRecord(), 0);
}

// Each interface tick the panel looks at the selection: another object, or a new list for the same one, builds it
// anew; otherwise its buttons stay.
TEST_F(CommandPanelTest, EachTickFollowsTheSelection)
{
    Show({Record(100, 0), Record(101, 1)});
    CCommandPanel& panel = GetCommandPanel();
    ui->NextTick();
    CIfButton* before = panel.GetButton(0);
    ui->NextTick();
    EXPECT_EQ(panel.GetButton(0), before);
    g_list.Add(Record(102, 2));
    ui->NextTick();
    EXPECT_EQ(panel.GetButtonCount(), 3);
    g_count = 2;
    ui->NextTick();
    EXPECT_EQ(panel.GetMode(), PanelMode::Group);
}

// Object types of the portrait tests: names by translation or by the category's first record, a portrait mesh of
// the type's own, a type shown by a picture look, and the mesh-button record of its view values.
constexpr const char* kPortraitTypes = R"(
category type 5
record "Knight" size 92 @0 0x111 @1 "KnightMesh" @4 "KnightFace" @34 "KnightView"
record "Nameless" size 92 @0 0x111 @1 "KnightMesh"
record "Pictured" size 92 @0 0x111 @1 "KnightMesh" @24 45
category type 8
record "KnightView" size 5 0x3E800000 0x3F400000 0x40400000 0 0x40000000
)";

class CommandPanelPortraitTest : public CommandPanelTest
{
protected:
    void SetUp() override
    {
        CommandPanelTest::SetUp();
        CParamDatabase::Instance().Empty();
        std::string error;
        ASSERT_TRUE(LoadParTextIntoDatabase(kPortraitTypes, &error)) << error;
        ASSERT_EQ(testsupport::LoadTranslationTexts({{"translateKnight", u"Knight"}}), 1);
        for (const char* name : {"KnightMesh", "KnightFace"})
        {
            CMeshInfo mesh;
            mesh.m_name = name;
            meshes.Register(mesh);
        }
        styles.Add(45).State(0).Install(45);
    }
    void TearDown() override
    {
        CommandPanelTest::TearDown();
        for (CGeneric* object : made)
            object->Release();
        made.clear();
        ResetTranslations();
        CParamDatabase::Instance().Empty();
    }

    template <class Object = CGeneric>
    Object* Make(const char* type)
    {
        auto* object = new Object();
        EXPECT_EQ(object->InitFromType(FindRecordByName(type)), 1) << type;
        made.push_back(object);
        return object;
    }

    testsupport::FakeMeshes meshes;
    std::vector<CGeneric*> made;
};

// Names: the type's translation, the category's first record for a type without one, a script's own name.
TEST_F(CommandPanelPortraitTest, ObjectsAreNamedByTypeByTheirCategoryOrByTheirScript)
{
    CScriptedActive* scripted = Make<CScriptedActive>("Nameless");
    struct Case
    {
        CGeneric* object;
        const char16_t* name;
    };
    const Case cases[] = {
        {Make("Knight"), u"Knight"},
        {Make("Nameless"), u"Knight"},
        {scripted, u"Knight"},
        {nullptr, u""},
    };
    for (const Case& c : cases)
    {
        CWStr name;
        GetObjectDisplayName(c.object, name);
        EXPECT_EQ(Text(name), std::u16string(c.name));
    }
    scripted->SetName(CWStr(u"Sir Roland"));
    CWStr name;
    GetObjectDisplayName(scripted, name);
    EXPECT_EQ(Text(name), u"Sir Roland");
    EXPECT_TRUE(GetTypeDisplayName(0x7FFF0000).IsEmpty());
}

// One object shows its portrait: the type's portrait mesh with the view values of its mesh-button record, the
// selection pictures, the name as tooltip; a type with a picture look shows that instead of meshes; several
// objects hide it; a click or a right click on it centres the view.
TEST_F(CommandPanelPortraitTest, OneObjectShowsItsPortraitSeveralHideIt)
{
    g_first = Make("Knight");
    Show({Record(100, 0)});
    CCommandPanel& panel = GetCommandPanel();
    CIfAnimButton* portrait = panel.GetPortrait();
    ASSERT_NE(portrait, nullptr);
    EXPECT_EQ(portrait->GetId(), PanelId::Portrait);
    EXPECT_EQ(portrait->GetFlags() & CIfControl::HiddenFlag, 0u);
    ASSERT_EQ(portrait->GetEntries().size(), 1u);
    EXPECT_EQ(portrait->GetEntries()[0].mesh->m_name, CStr("KnightFace"));
    EXPECT_EQ(meshes.References("KnightFace"), 1);
    const InterfaceMeshView view = portrait->ViewAt(0);
    EXPECT_FLOAT_EQ(view.offsetX, 0.25f);
    EXPECT_FLOAT_EQ(view.offsetY, 0.75f);
    EXPECT_FLOAT_EQ(view.viewValue, 3.0f);
    EXPECT_FLOAT_EQ(view.viewC, 2.0f);
    ASSERT_NE(panel.GetPortraitTooltip(), nullptr);
    EXPECT_EQ(Text(panel.GetPortraitTooltip()->GetText()), u"Knight");

    // With the override on, the override's initial values (without a local player the panel is refreshed here).
    SetPortraitOverride(1);
    panel.UpdateFromSelection(1);
    EXPECT_FLOAT_EQ(portrait->ViewAt(0).viewValue, 1.5f);
    EXPECT_FLOAT_EQ(portrait->ViewAt(0).offsetY, 0.4f);
    EXPECT_FLOAT_EQ(portrait->ViewAt(5).angles[0], 0.0f);
    SetPortraitOverride(0);

    EXPECT_EQ(GetCommandPanelWindow()->SendMessage(IfEventActivated, PanelId::Portrait, 0), 1);
    const SIfRect rect = portrait->GetRect();
    EXPECT_EQ(panel.OnEvent(517, 0, (rect.left + 1) | (rect.top + 1) << 16), 1);
    EXPECT_EQ(panel.OnEvent(517, 0, (rect.left - 1) | (rect.top + 1) << 16), 0);
    EXPECT_EQ(g_centred, 2);

    g_first = Make("Pictured");
    g_object = 2;
    panel.UpdateFromSelection(0);
    EXPECT_EQ(portrait->GetStyleSetPtr(), GetStyleSet(45));
    EXPECT_TRUE(portrait->GetEntries().empty());
    EXPECT_EQ(meshes.References("KnightFace"), 0);

    g_count = 2;
    panel.UpdateFromSelection(0);
    EXPECT_NE(portrait->GetFlags() & CIfControl::HiddenFlag, 0u);
    EXPECT_EQ(panel.GetPortraitTooltip(), nullptr);
    EXPECT_EQ(panel.OnEvent(517, 0, (rect.left + 1) | (rect.top + 1) << 16), 1);
}

// The portrait tooltip switch: off, the portrait has no tooltip while the buttons keep theirs.
TEST_F(CommandPanelPortraitTest, ThePortraitTooltipFollowsItsSwitch)
{
    g_first = Make("Knight");
    PortraitOptions().portraitTooltip = 0;
    CCommandButton named = Record(100, 0);
    named.text9 = CWStr(u"Go");
    Show({named});
    CCommandPanel& panel = GetCommandPanel();
    EXPECT_EQ(panel.GetPortraitTooltip(), nullptr);
    EXPECT_NE(panel.GetButton(0)->GetToolTip(), nullptr);
    PortraitOptions().portraitTooltip = 1;
    panel.RecreateTooltips(0);
    EXPECT_NE(panel.GetPortraitTooltip(), nullptr);
}

// The override's initial values, the type's own parameters, and the defaults; the setters store and answer.
TEST(PortraitOptions, TheOverrideTheTypeOrTheDefaultsGiveTheView)
{
    ResetPortraitOptions();
    const SPortraitParameters type{0.25f, 0.75f, 3.0f, 0.5f, 2.0f};
    struct Case
    {
        int32_t overrideOn;
        const SPortraitParameters* type;
        float rotation;
        SPortraitView view;
    };
    const Case cases[] = {
        {1, &type, 0.3f, {1.5f, 0.5f, 0.4f, 0.0f, 1.0f, {0.0f, 0.0f, 0.0f}}},
        {0, &type, 0.3f, {3.0f, 0.25f, 0.75f, 0.5f, 2.0f, {0.3f, 0.0f, 0.0f}}},
        {0, nullptr, 0.0f, {2.0f, 0.0f, 0.0f, 0.0f, 1.0f, {0.0f, 0.0f, 0.0f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.overrideOn * 10 + (c.type != nullptr ? 1 : 0));
        EXPECT_EQ(SetPortraitOverride(c.overrideOn), c.overrideOn);
        EXPECT_FLOAT_EQ(SetPortraitRotation(c.rotation), c.rotation);
        const SPortraitView view = PortraitView(c.type);
        EXPECT_FLOAT_EQ(view.viewValue, c.view.viewValue);
        EXPECT_FLOAT_EQ(view.offsetX, c.view.offsetX);
        EXPECT_FLOAT_EQ(view.offsetY, c.view.offsetY);
        EXPECT_FLOAT_EQ(view.viewB, c.view.viewB);
        EXPECT_FLOAT_EQ(view.viewC, c.view.viewC);
        for (int32_t axis = 0; axis < 3; ++axis)
            EXPECT_FLOAT_EQ(view.rotation[axis], c.view.rotation[axis]);
    }
    EXPECT_FLOAT_EQ(SetProductionRotation(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(ProductionView().rotation[0], 0.5f);
    SetPortraitOverride(1);
    EXPECT_FLOAT_EQ(SetPortraitOverrideRotationY(0.2f), 0.2f);
    EXPECT_FLOAT_EQ(PortraitView(nullptr).rotation[1], 0.2f);
    ResetPortraitOptions();
}

} // namespace
