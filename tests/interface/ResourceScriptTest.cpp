/*
 * Follows resource scripts from text to binary templates and back. Compile turns a script into
 * dialogs and menus in memory, the writer turns those into template bytes or a whole pack, and
 * DialogTemplateView or MenuTemplateView decodes the bytes so that the fields can be compared with
 * known values. A mistake made alike in writing and reading would cancel out in such a round trip,
 * so two tests also use templates spelled out byte by byte. The last two tests stop at the
 * compiler and check its error texts and its preprocessing.
 */
#include "core/INTERFACE3/resources/DialogTemplateView.h"
#include "core/INTERFACE3/resources/MenuTemplateView.h"
#include "core/INTERFACE3/resources/ResourcePack.h"
#include "tests/interface/ResourceTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using restest::Compile;
using restest::CompilePack;
using restest::U16;

namespace
{

// One control statement and the fields it must decode to, in a DIALOG and a DIALOGEX alike.
struct SControlCase
{
    const char* statement;
    // True means classAtom is compared and className ignored; false means the reverse. A quoted
    // class stays text even if it names a standard class: "Static" is not turned into 0x82.
    bool atom;
    uint16_t classAtom;
    const char* className;
    // The whole style after decoding, with the bits the statement implies by itself, not just
    // those the script spells out.
    uint32_t style;
    uint32_t exStyle;
    // Signed, so that a control may start left of or above the dialog's origin, as the trackbar at
    // x = -5 does.
    int16_t x, y, cx, cy;
    // Holds the low 16 bits, so IDC_STATIC, defined as -1, is listed as 0xFFFF.
    uint16_t id;
    // A bare number in the title's place, as in CONTROL 7, stays a resource number; titleNumber is
    // then compared and title ignored.
    bool titleIsNumber;
    uint16_t titleNumber;
    const char* title;
};

// Every control starts from 0x50000000, child and visible, and the keyword adds its own bits
// before the script's. EDITTEXT adds a border 0x800000 and a tab stop 0x10000, so with ES_NUMBER
// 0x2000 the result is 0x50812000. NOT takes a default away: the last row starts at 0x50020000,
// loses 0x10000000 and gains SS_RIGHT 2, which leaves 0x40020002.
const SControlCase ControlCases[] = {
    {"CONTROL \"a\", 201, CLASS_BUTTON, BS_PUSHLIKE, 1, 2, 3, 4, 0x20", true, 0x80, "", 0x50001000, 0x20, 1, 2, 3, 4,
     201, false, 0, "a"},
    {"CONTROL \"b\", 202, \"msctls_trackbar32\", 0x2, -5, 6, 7, 8", false, 0, "msctls_trackbar32", 0x50000002, 0, -5, 6,
     7, 8, 202, false, 0, "b"},
    {"CONTROL 7, 203, 0x82, 0, 9, 10, 11, 12", true, 0x82, "", 0x50000000, 0, 9, 10, 11, 12, 203, true, 7, ""},
    {"CONTROL \"\", 204, \"Static\", 0, 0, 0, 1, 1", false, 0, "Static", 0x50000000, 0, 0, 0, 1, 1, 204, false, 0, ""},
    {"PUSHBUTTON \"push\", 205, 1, 1, 50, 14", true, 0x80, "", 0x50010000, 0, 1, 1, 50, 14, 205, false, 0, "push"},
    {"DEFPUSHBUTTON \"def\", 206, 1, 1, 50, 14", true, 0x80, "", 0x50010001, 0, 1, 1, 50, 14, 206, false, 0, "def"},
    {"LTEXT \"left\", 207, 2, 3, 40, 8", true, 0x82, "", 0x50020000, 0, 2, 3, 40, 8, 207, false, 0, "left"},
    {"CTEXT \"centre\", 208, 2, 3, 40, 8, SS_CENTERIMAGE", true, 0x82, "", 0x50020201, 0, 2, 3, 40, 8, 208, false, 0,
     "centre"},
    {"RTEXT \"right\", 209, 2, 3, 40, 8", true, 0x82, "", 0x50020002, 0, 2, 3, 40, 8, 209, false, 0, "right"},
    {"EDITTEXT 210, 4, 5, 60, 12, ES_NUMBER", true, 0x81, "", 0x50812000, 0, 4, 5, 60, 12, 210, false, 0, ""},
    {"LISTBOX 211, 4, 5, 60, 40", true, 0x83, "", 0x50800001, 0, 4, 5, 60, 40, 211, false, 0, ""},
    {"COMBOBOX 212, 4, 5, 60, 40, CBS_DROPDOWNLIST, 0x200", true, 0x85, "", 0x50010003, 0x200, 4, 5, 60, 40, 212, false,
     0, ""},
    {"GROUPBOX \"group\", 213, 0, 0, 100, 50", true, 0x80, "", 0x50000007, 0, 0, 0, 100, 50, 213, false, 0, "group"},
    {"AUTOCHECKBOX \"check\", 214, 0, 0, 50, 10, BS_PUSHLIKE", true, 0x80, "", 0x50011003, 0, 0, 0, 50, 10, 214, false,
     0, "check"},
    {"AUTORADIOBUTTON \"radio\", 215, 0, 0, 50, 10", true, 0x80, "", 0x50010009, 0, 0, 0, 50, 10, 215, false, 0,
     "radio"},
    {"LTEXT \"hidden\", IDC_STATIC, 0, 0, 5, 5, NOT WS_VISIBLE | SS_RIGHT", true, 0x82, "", 0x40020002, 0, 0, 0, 5, 5,
     0xFFFF, false, 0, "hidden"},
};

// The script sees no system headers, so a symbolic name used in ControlCases must be defined here,
// or compiling stops with an undefined name. The values must agree with the numbers in the table.
const char Defines[] = R"(
#define WS_VISIBLE 0x10000000
#define WS_POPUP 0x80000000
#define BS_PUSHLIKE 0x1000
#define SS_CENTERIMAGE 0x200
#define SS_RIGHT 2
#define ES_NUMBER 0x2000
#define CBS_DROPDOWNLIST 3
#define CLASS_BUTTON 0x80
#define IDC_STATIC -1
)";

// Lists the statements in table order. The round-trip test relies on that order, since it pairs
// decoded item i with row i.
std::string EveryControl()
{
    std::string body = "BEGIN\n";
    for (const SControlCase& c : ControlCases)
        body += std::string("    ") + c.statement + "\n";
    return body + "END\n";
}

} // namespace

// Puts the same controls into a plain and an extended dialog of one pack, because the two forms
// lay out their items differently but must decode to the same values.
TEST(ResourceScript, EveryControlKindRoundTripsInBothTemplateForms)
{
    // The defines arrive through an include, so the include path is exercised as well. The fifth
    // number after DIALOGEX, 77, is the help id, which a plain DIALOG may not have.
    const std::string script = std::string("#include \"defines.rh\"\n") +
                               "10 DIALOG 1, 2, 300, 200\nSTYLE WS_POPUP | WS_VISIBLE\nCAPTION \"Plain\"\n"
                               "FONT 8, \"Face\"\n" +
                               EveryControl() +
                               "Named DIALOGEX -5, -6, 100, 50, 77\nSTYLE WS_POPUP\nEXSTYLE 0x12010\n"
                               "CAPTION \"Extended\"\nFONT 9, \"Face\", 700, 1, 2\n" +
                               EveryControl();
    const std::vector<uint8_t> bytes = CompilePack(script, {{"defines.rh", Defines}});
    CResourcePack pack;
    ASSERT_TRUE(pack.Load(bytes, "test.rpk"));
    // Load can succeed and still have something to report, so the problem list is checked
    // separately.
    ASSERT_TRUE(pack.Problems().empty());

    struct SDialogCase
    {
        // The result of a lookup in the pack, which may be null; the loop checks it before use.
        const SResourceEntry* entry;
        bool extended;
        uint32_t style, exStyle, helpId;
        int16_t x, y, cx, cy;
        const char* title;
    };
    // FONT sets bit 0x40 in the style by itself: 0x80000000 | 0x10000000 becomes 0x90000040.
    // CAPTION adds nothing when STYLE is given. The second dialog is written as Named and looked
    // up as NAMED, so the spelling in the script need not match the case of the lookup.
    const SDialogCase dialogs[] = {
        {pack.Find(ResourceTypeDialog, 10), false, 0x90000040, 0, 0, 1, 2, 300, 200, "Plain"},
        {pack.Find(ResourceTypeDialog, u"NAMED"), true, 0x80000040, 0x12010, 77, -5, -6, 100, 50, "Extended"},
    };
    for (const SDialogCase& d : dialogs)
    {
        ASSERT_NE(d.entry, nullptr);
        DialogTemplateView view;
        ASSERT_TRUE(view.Decode(pack.Bytes(*d.entry))) << view.Problem();
        const SDialogTemplateHeader& h = view.Header();
        EXPECT_EQ(h.extended, d.extended);
        EXPECT_EQ(h.style, d.style);
        EXPECT_EQ(h.exStyle, d.exStyle);
        EXPECT_EQ(h.helpId, d.helpId);
        EXPECT_EQ(h.x, d.x);
        EXPECT_EQ(h.y, d.y);
        EXPECT_EQ(h.cx, d.cx);
        EXPECT_EQ(h.cy, d.cy);
        EXPECT_TRUE(h.MenuAndClassEmpty());
        EXPECT_EQ(h.title, U16(d.title));
        // The header's count and the number of items really decoded are separate values. Both must
        // match before the loop, which indexes Items() by table row.
        ASSERT_EQ(h.itemCount, std::size(ControlCases));
        ASSERT_EQ(view.Items().size(), std::size(ControlCases));
        for (size_t i = 0; i < std::size(ControlCases); ++i)
        {
            const SControlCase& c = ControlCases[i];
            const SDialogItemTemplate& item = view.Items()[i];
            // Names the dialog and the statement in a failure message, as the same checks run for
            // both forms.
            SCOPED_TRACE(std::string(d.title) + ": " + c.statement);
            EXPECT_EQ(item.windowClass.isNumber, c.atom);
            if (c.atom)
                EXPECT_EQ(item.windowClass.number, c.classAtom);
            else
                EXPECT_EQ(item.windowClass.text, U16(c.className));
            EXPECT_EQ(item.style, c.style);
            EXPECT_EQ(item.exStyle, c.exStyle);
            EXPECT_EQ(item.x, c.x);
            EXPECT_EQ(item.y, c.y);
            EXPECT_EQ(item.cx, c.cx);
            EXPECT_EQ(item.cy, c.cy);
            // An extended template stores the id in 32 bits and a plain one in 16. The mask lets
            // -1 compare as 0xFFFF in both.
            EXPECT_EQ(item.id & 0xFFFF, c.id);
            EXPECT_EQ(item.title.isNumber, c.titleIsNumber);
            if (c.titleIsNumber)
                EXPECT_EQ(item.title.number, c.titleNumber);
            else
                EXPECT_EQ(item.title.text, U16(c.title));
            EXPECT_EQ(item.creationDataSize, 0);
        }
    }
}

// A three-item extended template made by hand, field by field.
const uint8_t ThreeItemTemplate[] = {
    0x01, 0x00, 0xFF, 0xFF,                         // 0: version 1, signature
    0x00, 0x00, 0x00, 0x00,                         // 4: help id
    0x10, 0x20, 0x00, 0x00,                         // 8: exStyle 0x2010
    0x00, 0x00, 0xC0, 0x80,                         // 12: style 0x80C00000
    0x03, 0x00,                                     // 16: three items
    0x0A, 0x00, 0x14, 0x00, 0xC8, 0x00, 0x64, 0x00, // 18: 10, 20, 200, 100
    0x00, 0x00, 0x00, 0x00,                         // 26: no menu, no class
    'H',  0x00, 'i',  0x00, 0x00, 0x00,             // 30: title "Hi"
    0x00, 0x00, 0x00, 0x00,                         // 36: item 0 (LTEXT): help id
    0x00, 0x00, 0x00, 0x00,                         // exStyle
    0x00, 0x00, 0x02, 0x50,                         // style 0x50020000
    0x01, 0x00, 0x02, 0x00, 0x1E, 0x00, 0x08, 0x00, // 1, 2, 30, 8
    0x05, 0x00, 0x00, 0x00,                         // id 5
    0xFF, 0xFF, 0x82, 0x00,                         // static atom
    'A',  0x00, 0x00, 0x00,                         // title "A"
    0x00, 0x00,                                     // no creation data
    0x00, 0x00,                                     // 70: alignment; 72: item 1 (picture)
    0x00, 0x00, 0x00, 0x00,                         //
    0x00, 0x00, 0x00, 0x00,                         //
    0x00, 0x00, 0x00, 0x50,                         // style 0x50000000
    0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x10, 0x00, // 0, 0, 16, 16
    0x06, 0x00, 0x00, 0x00,                         // id 6
    'T',  0x00, 'e',  0x00, 'x',  0x00, 0x00, 0x00, // class "Tex"
    0x00, 0x00,                                     // empty title
    0x00, 0x00,                                     // no creation data; 108: item 2 (button)
    0x00, 0x00, 0x00, 0x00,                         //
    0x00, 0x00, 0x00, 0x00,                         //
    0x00, 0x00, 0x01, 0x50,                         // style 0x50010000
    0x28, 0x00, 0x3C, 0x00, 0x32, 0x00, 0x0E, 0x00, // 40, 60, 50, 14
    0x01, 0x00, 0x00, 0x00,                         // id 1
    0xFF, 0xFF, 0x80, 0x00,                         // button atom
    'O',  0x00, 'K',  0x00, 0x00, 0x00,             // title "OK"
    0x00, 0x00,                                     // no creation data
};

// Compares the writer with fixed bytes, then gives the same bytes to the decoder, so each side is
// checked without leaning on the other.
TEST(ResourceScript, HandMadeExtendedTemplateEqualsTheCompilersBytes)
{
    std::vector<uint8_t> expected(std::begin(ThreeItemTemplate), std::end(ThreeItemTemplate));
    // The style leaves bit 0x40 clear and there is no FONT line, so no font block stands between
    // the title and the first item.
    const SResourceScript script = Compile("1 DIALOGEX 10, 20, 200, 100\nSTYLE 0x80C00000\nEXSTYLE 0x2010\n"
                                           "CAPTION \"Hi\"\nBEGIN\n"
                                           "    LTEXT \"A\", 5, 1, 2, 30, 8\n"
                                           "    CONTROL \"\", 6, \"Tex\", 0, 0, 0, 16, 16\n"
                                           "    PUSHBUTTON \"OK\", 1, 40, 60, 50, 14\nEND\n");
    ASSERT_EQ(script.dialogs.size(), 1u);
    const std::vector<uint8_t> made = WriteDialogTemplate(script.dialogs[0].header, script.dialogs[0].items);
    EXPECT_EQ(made, expected);

    // The offsets the toolkit reads the header at.
    const auto u16 = [&](size_t at)
    {
        return static_cast<uint32_t>(expected[at] | expected[at + 1] << 8);
    };
    // The halves are already unsigned 32-bit values, so shifting 0x80C0 up by 16 keeps the top bit
    // of the style without overflowing a signed int.
    const auto u32 = [&](size_t at)
    {
        return u16(at) | u16(at + 2) << 16;
    };
    // The extended form puts exStyle before style; the plain form has them the other way round.
    EXPECT_EQ(u32(8), 0x2010u);
    EXPECT_EQ(u32(12), 0x80C00000u);
    EXPECT_EQ(u16(16), 3u);
    EXPECT_EQ(u16(18), 10u);
    EXPECT_EQ(u16(20), 20u);
    EXPECT_EQ(u16(22), 200u);
    EXPECT_EQ(u16(24), 100u);
    // Reads two 16-bit fields at once: a zero word for no menu and another for no class.
    EXPECT_EQ(u32(26), 0u);
    EXPECT_EQ(u16(30), 'H');
    // Items start on 4-byte boundaries: 36, 72, 108.
    EXPECT_EQ(u32(36 + 8), 0x50020000u);
    // The 8 skips the item's help id and exStyle. Item 0 ends at 70 and needs two bytes of padding
    // to reach 72, while item 1 ends exactly at 108 and needs none.
    EXPECT_EQ(u32(72 + 8), 0x50000000u);
    EXPECT_EQ(u32(108 + 8), 0x50010000u);

    DialogTemplateView view;
    ASSERT_TRUE(view.Decode(expected));
    ASSERT_EQ(view.Items().size(), 3u);
    EXPECT_EQ(view.Items()[1].windowClass.text, u"Tex");
    EXPECT_EQ(view.Items()[2].title.text, u"OK");

    // A title longer than the toolkit shows is no fault: it decodes whole.
    const std::string longTitle(300, 'x');
    const SResourceScript titled = Compile("2 DIALOGEX 0, 0, 1, 1\nCAPTION \"" + longTitle + "\"\nBEGIN\nEND\n");
    // The view is used a second time, so Decode must replace the earlier result. The bytes are a
    // temporary that is gone when the title is read on the next line, so the title must not depend
    // on them.
    ASSERT_TRUE(view.Decode(WriteDialogTemplate(titled.dialogs[0].header, titled.dialogs[0].items)));
    EXPECT_EQ(view.Header().title, U16(longTitle));
}

// Both variable-length parts end off a 4-byte boundary here: the font block ends at 30 and the
// creation data at 63. If either were skipped wrongly, the items after it would be read from the
// wrong place.
TEST(ResourceScript, PlainTemplateWithFontAndCreationDataDecodesPastBoth)
{
    // Made by hand: the plain form, style 0x40 with a font block, one item carrying creation data.
    const uint8_t bytes[] = {
        0x40, 0x00, 0x00, 0x80,                         // 0: style 0x80000040
        0x00, 0x00, 0x00, 0x00,                         // 4: exStyle
        0x02, 0x00,                                     // 8: two items
        0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, // 10: rectangle
        0x00, 0x00, 0x00, 0x00,                         // 18: no menu, no class
        0x00, 0x00,                                     // 22: no title
        0x08, 0x00,                                     // 24: point size
        'F',  0x00, 0x00, 0x00,                         // 26: face "F"
        0x00, 0x00,                                     // 30: alignment
        0x00, 0x00, 0x00, 0x50,                         // 32: item 0 style
        0x00, 0x00, 0x00, 0x00,                         // exStyle
        0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, //
        0x07, 0x00,                                     // id 7
        0xFF, 0xFF, 0x80, 0x00,                         // button
        0xFF, 0xFF, 0x2A, 0x00,                         // title: resource 42
        0x03, 0x00, 0xAA, 0xBB, 0xCC,                   // three bytes of creation data
        0x00,                                           // 63: alignment
        0x00, 0x00, 0x00, 0x50,                         // 64: item 1 style
        0x00, 0x00, 0x00, 0x00,                         //
        0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, //
        0x08, 0x00,                                     // id 8
        'X',  0x00, 0x00, 0x00,                         // class "X"
        0x00, 0x00,                                     // no title
        0x00, 0x00,                                     // no creation data
    };
    // Without the FF FF signature after the first word, the bytes are read as the plain form:
    // style first, no help ids, and a font block of just point size and face.
    DialogTemplateView view;
    ASSERT_TRUE(view.Decode(bytes)) << view.Problem();
    EXPECT_FALSE(view.Header().extended);
    EXPECT_TRUE(view.Header().hasFont);
    EXPECT_EQ(view.Header().font.face, u"F");
    ASSERT_EQ(view.Items().size(), 2u);
    // The word 0xFFFF announces a number instead of text, so 0x2A after it is resource 42.
    EXPECT_EQ(view.Items()[0].title, SResourceName::Number(42));
    // The size counts the bytes AA BB CC, not the size word in front of them.
    EXPECT_EQ(view.Items()[0].creationDataSize, 3);
    // Item 1 starts at 64, after one padding byte, so a correct id shows that the creation data
    // and the padding were both passed.
    EXPECT_EQ(view.Items()[1].id, 8u);
    EXPECT_EQ(view.Items()[1].windowClass.text, u"X");
}

// A plain menu packs type and state into one flag word per item, while MENUEX has a field for
// each. Both must come out of the view split in the same way.
TEST(ResourceScript, MenusKeepTypeAndStateBitsInBothForms)
{
    // MENU takes its flags as keywords such as CHECKED, which need no define. MENUEX takes numbers
    // in the order id, type, state, hence the two defines.
    const SResourceScript script = Compile(R"(
#define MFT_MENUBARBREAK 0x20
#define MFS_CHECKED 8
1 MENU
BEGIN
    POPUP "p"
    BEGIN
        MENUITEM "a", 10, CHECKED
        MENUITEM SEPARATOR
        MENUITEM "b", 11, MENUBARBREAK
        MENUITEM "c", 12, GRAYED, MENUBREAK
    END
END
2 MENUEX
BEGIN
    MENUITEM "x", 5, MFT_MENUBARBREAK, MFS_CHECKED
    POPUP "q", 6
    BEGIN
        MENUITEM "y", 7
    END
END
)");
    CResourcePack pack;
    // The pack is loaded from a temporary and read afterwards, so the test relies on it keeping
    // the bytes.
    ASSERT_TRUE(pack.Load(WriteResourcePack(script), "menus.rpk"));
    MenuTemplateView first;
    ASSERT_TRUE(first.Decode(pack.Bytes(*pack.Find(ResourceTypeMenu, 1))));
    ASSERT_EQ(first.Items().size(), 1u);
    const std::vector<SMenuItem>& items = first.Items()[0].submenu;
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].state, MenuStateChecked);
    EXPECT_EQ(items[1].type, MenuTypeSeparator);
    // A separator is written without text or id, and must decode to zero and empty, not to values
    // left from the item before.
    EXPECT_EQ(items[1].id, 0u);
    EXPECT_TRUE(items[1].text.empty());
    EXPECT_EQ(items[2].type, MenuTypeMenuBarBreak);
    EXPECT_EQ(items[3].type, MenuTypeMenuBreak);
    EXPECT_EQ(items[3].state, MenuStateGrayed);

    MenuTemplateView second;
    ASSERT_TRUE(second.Decode(pack.Bytes(*pack.Find(ResourceTypeMenu, 2))));
    ASSERT_EQ(second.Items().size(), 2u);
    EXPECT_EQ(second.Items()[0].type, MenuTypeMenuBarBreak);
    EXPECT_EQ(second.Items()[0].state, MenuStateChecked);
    EXPECT_TRUE(second.Items()[1].popup);
    // A MENUEX popup can carry an id of its own, here 6, besides its submenu.
    EXPECT_EQ(second.Items()[1].id, 6u);
    ASSERT_EQ(second.Items()[1].submenu.size(), 1u);
    EXPECT_EQ(second.Items()[1].submenu[0].text, u"y");
}

TEST(ResourceScript, ErrorsNameFileAndLine)
{
    struct SCase
    {
        const char* script;
        // The start of the expected message. Some rows stop early, so the rest of the text may
        // change without breaking them.
        const char* error;
    };
    const SCase cases[] = {
        {"1 DIALOGEX 0, 0, 1, 1\nBEGIN\n  BUTTON \"x\", 1, 0, 0, 1, 1\nEND\n", "test.rc:3: expected a control"},
        {"1 DIALOGEX 0, 0, 1, 1\nCAPTION \"open\nBEGIN\nEND\n", "test.rc:2: a string has no closing quote"},
        {"\n1 DIALOGEX 0, 0, 1, UNKNOWN\nBEGIN\nEND\n", "test.rc:2: the name UNKNOWN is not defined"},
        {"1 DIALOGEX 0, 0, 40000, 1\nBEGIN\nEND\n", "test.rc:1: the width 40000 does not fit in 16 bits"},
        {"1 DIALOG 0, 0, 1, 1\nBEGIN\nEND\n1 DIALOG 0, 0, 1, 1\nBEGIN\nEND\n",
         "test.rc:4: the dialog 1 is defined before, at test.rc:1"},
        {"a DIALOG 0,0,1,1\nBEGIN\nEND\n\nA DIALOGEX 0,0,1,1\nBEGIN\nEND\n", "test.rc:5: the dialog A is defined"},
        {"#include \"missing.rh\"\n", "test.rc:1: cannot find the included file \"missing.rh\""},
        {"#include \"bad.rh\"\n", "bad.rh:2: the directive #elif is not understood"},
        {"#ifdef X\n", "test.rc:2: an #if has no #endif"},
        {"#define F(x) x\n", "test.rc:1: macros with arguments are not understood"},
        {"1 MENU\nBEGIN\n  POPUP \"p\"\n  BEGIN\n  END\nEND\n", "test.rc:3: a POPUP needs at least one item"},
        {"1 DIALOG 0, 0, 1, 1, 5\nBEGIN\nEND\n", "test.rc:1: a help id needs DIALOGEX"},
        {"1 DIALOG 0, 0, 1, 1\nSTYLE 0x40\nBEGIN\nEND\n", "test.rc:1: the style asks for a font"},
        {"1 DIALOG 0, 0, 1, 1\nBEGIN\n  LTEXT \"x\", 70000, 0, 0, 1, 1\nEND\n", "test.rc:3: a DIALOG control's id"},
        {"1 STRINGTABLE\nBEGIN\nEND\n", "test.rc:1: expected DIALOG, DIALOGEX, MENU or MENUEX"},
        {"/* open\n1 MENU\n", "test.rc:1: a comment has no end"},
        {"1 DIALOG 0, 0, 1, ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((1\n",
         "test.rc:1: an expression nests deeper than 64"},
    };
    for (const SCase& c : cases)
    {
        SResourceScript script;
        std::string error;
        // The table knows bad.rh but not missing.rh, which makes the latter's lookup fail. An
        // error inside bad.rh must carry that file's name and line, not those of the including
        // script.
        EXPECT_FALSE(CompileResourceScript(c.script, "test.rc",
                                           restest::TableIncludes({{"bad.rh", "#define A 1\n#elif\n"}}), script, error))
            << c.script;
        // Searching backwards from position 0 can match just at the start, so this is a prefix
        // test.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error << "\nwanted: " << c.error;
    }
}

TEST(ResourceScript, DefinesIncludesAndConditionsFeedTheValues)
{
    // HIDDEN is undefined, so SHOWN becomes 1 and the first branch is taken. The #else branch
    // holds another dialog 7, which would clash if it were not skipped.
    const SResourceScript script = Compile("#include \"ids.rh\"\n"
                                           "#ifndef HIDDEN\n#define SHOWN 1\n#endif\n"
                                           "#if SHOWN\n"
                                           "IDD_MAIN DIALOGEX 0, 0, (BASE + 10) | 1, BASE - 1 // a comment\n"
                                           "STYLE 0x10000000 | 0x80000000 | NOT 0x10000000\nBEGIN\n"
                                           "    LTEXT L\"caf\xc3\xa9 \"\"q\"\"\\n\", BASE, 0, 0, 1, 1 /* another */\n"
                                           "END\n"
                                           "#else\n"
                                           "IDD_MAIN DIALOGEX 0, 0, 1, 1\nBEGIN\nEND\n"
                                           "#endif\n"
                                           "named DIALOG 0, 0, 1, 1\nBEGIN\nEND\n",
                                           {{"ids.rh", "#define BASE 100\n#define IDD_MAIN 7\n"}});
    ASSERT_EQ(script.dialogs.size(), 2u);
    const SScriptDialog& dialog = script.dialogs[0];
    EXPECT_EQ(dialog.name, SResourceName::Number(7));
    // BASE is 100, so (100 + 10) | 1 = 111, and the height is 100 - 1 = 99.
    EXPECT_EQ(dialog.header.cx, 111);
    EXPECT_EQ(dialog.header.cy, 99);
    // NOT clears a bit set earlier in the same expression, so 0x10000000 is gone again.
    EXPECT_EQ(dialog.header.style, 0x80000000u);
    ASSERT_EQ(dialog.items.size(), 1u);
    EXPECT_EQ(dialog.items[0].id, 100u);
    // The script's UTF-8 bytes C3 A9 become one character, a doubled quote becomes a single one,
    // and the backslash and n become a line feed.
    EXPECT_EQ(dialog.items[0].title.text, u"caf\u00e9 \"q\"\n");
    // The compiled script keeps the name in the case it was written in.
    EXPECT_EQ(script.dialogs[1].name, SResourceName::Text(u"named"));
    // With no STYLE line the compiler supplies popup, border and system menu: 0x80000000 |
    // 0x800000 | 0x80000.
    EXPECT_EQ(script.dialogs[1].header.style, 0x80880000u);
}
