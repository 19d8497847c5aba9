/*
 * Checks how an interface set, a small text file of nine names, is parsed and how loading one
 * fills global interface state. The fixture writes a real archive into a temporary data folder,
 * mounts it and calls LoadInterface, then reads the results back through the global getters for
 * colours, layouts, textures and pointer. Because that state outlives a test, the fixture clears
 * it both before and after. The texture loads recorded by the fake show whether a call read files
 * or reused the loaded set.
 */
#include "core/CArchiveWriter.h"
#include "core/INTERFACE3/InterfaceStyle.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/INTERFACE3/StyleFileWriter.h"
#include "core/INTERFACE3/StyleSetNumbers.h"
#include "tests/core/FileSystemFixture.h"
#include "tests/support/FakeTextures.h"
#include "tests/support/TextStream.h"
#include "tests/support/ui/UiHarness.h"
#include "ui/CGameInterface.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceOverlay.h"
#include "ui/InterfaceSet.h"
#include "ui/LayoutFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// Comment lines, empty lines and lines of blanks are dropped before counting, and a carriage
// return is not part of a name, so "Style\r\n" gives "Style". What remains fills nine slots by
// position, so a line left out in the middle would shift the names after it.
TEST(InterfaceSetFile, NamesComeOneALineAfterCommentsAndMissingLinesFollowTheirRule)
{
    struct Case
    {
        const char* text;
        InterfaceSetNames expected;
    };
    const Case cases[] = {
        {"// the look of the menus\n\n   \nStyle\r\nCursor\nCompass\nLights\nGP\nEP\nGB\nEB\nDL\n",
         {"Style", "Cursor", "Compass", "Lights", "GP", "EP", "GB", "EB", "DL"}},
        // A missing cursor or compass line repeats the line before; the later ones name nothing.
        {"Style\n", {"Style", "Style", "Style", "", "", "", "", "", ""}},
        {"Style\nCursor\n", {"Style", "Cursor", "Cursor", "", "", "", "", "", ""}},
        {"", {"", "", "", "", "", "", "", "", ""}},
    };
    for (const Case& c : cases)
    {
        // Reading moves through the stream, so a new one is made for each case.
        testsupport::TextStream stream(c.text);
        EXPECT_EQ(ReadInterfaceSetNames(stream), c.expected) << c.text;
    }
    // Nine different names make a swapped pair of slots show up in the round trip from writer to
    // reader.
    const InterfaceSetNames names = {"A", "B", "C", "D", "E", "F", "G", "H", "I"};
    testsupport::TextStream written(WriteInterfaceSetText(names));
    EXPECT_EQ(ReadInterfaceSetNames(written), names);
}

class InterfaceSetTest : public FileSystemFixture
{
protected:
    void SetUp() override
    {
        FileSystemFixture::SetUp();
        // The remembered set name has to go as well as the state: loading a set whose name is
        // still remembered reads no files, so a test could pass on another test's data.
        ResetInterfaceState();
        ForgetLoadedInterfaceSet();
        textures.AddFile("Interface\\Compass.tex");
    }
    void TearDown() override
    {
        ForgetLoadedInterfaceSet();
        // The global compass texture is let go here, while the fake textures still exist; the
        // fixture's members are destroyed only after TearDown.
        SetCompassTexture(nullptr);
        ResetInterfaceState();
        FileSystemFixture::TearDown();
    }

    // A style whose dialog set gives player colours 0 to 14 (0xFF000000 + k), but not 15.
    static std::vector<uint8_t> Style()
    {
        StyleFileSource source;
        StyleSetSource dialog;
        dialog.number = StyleSets::Dialog;
        // The set begins with a default state, and the colour states follow it.
        dialog.states.push_back(StyleStateSource{});
        // Stops one short of PlayerColourCount, which leaves the last colour without a state so
        // that a test can see it being kept.
        for (int32_t k = 0; k < StyleSets::PlayerColourCount - 1; ++k)
        {
            StyleStateSource colour;
            // Keys are multiples of the first one: colour 0 has the key itself, colour 14 fifteen
            // times the key.
            colour.key = static_cast<int16_t>(StyleSets::FirstPlayerColourKey * (k + 1));
            // The fourth word carries the colour that GetPlayerColour later returns; for k = 3 it
            // is 0xFF000003.
            colour.block = {0xFFFFFFFFu, 0xFFFFFFFFu, 1u, 0xFF000000u + static_cast<uint32_t>(k)};
            dialog.states.push_back(colour);
        }
        source.sets.push_back(dialog);
        std::string error;
        std::vector<uint8_t> bytes = WriteStyleFile(source, StyleFileVersion2, error);
        // EXPECT and not ASSERT, because a fatal gtest assertion cannot be used in a function that
        // returns a value.
        EXPECT_FALSE(bytes.empty()) << error;
        return bytes;
    }

    // Packs the set file and the files it names into one archive and mounts it. Panels and Bar are
    // named twice, so layouts 0 and 1 of both kinds come from the same text. Tests call this
    // before LoadInterface.
    void WriteSet()
    {
        CArchiveWriter archive;
        archive.time = 1;
        archive.entries.push_back(MakeEntry("Interface\\Test.int",
                                            "// a test set\n\nTestStyle\nCursor\nCompass\nNoLights\nPanels\nPanels\n"
                                            "Bar\nBar\nDialogs\n"));
        CArchiveWriter::Entry style;
        style.name = "Interface\\TestStyle.dat";
        style.data = Style();
        // The entry's type word gives the same version that Style() passed to WriteStyleFile, so
        // the two must be changed together.
        style.typeWord = StyleFileVersion2;
        archive.entries.push_back(style);
        archive.entries.push_back(
            MakeEntry("Interface\\Panels.dat", "scaleX = 640\nscaleY = 480\nsizeX = 640\nsizeY = 40\nitem 2 = 0, "
                                               "440, 320, 480\n"));
        archive.entries.push_back(MakeEntry("Interface\\Bar.dat", "scaleX = 640\nscaleY = 480\nsizeX = 640\nsizeY = "
                                                                  "40\nToolbarButtonStart = 16\n"));
        archive.entries.push_back(
            MakeEntry("Interface\\Dialogs.dat", "background = Interface\\Screen\ndialog Goals = Interface\\G 200, 100 "
                                                "8, 8, 8, 8\n"));
        ASSERT_TRUE(archive.Write(DataPath("Interface.wd").c_str()));
        // Mounted only after the write, since the mask can match only an archive that is already
        // on disk.
        m_fs.AddFiles((Root() + "|*.wd").c_str());
    }

    // Counts exact matches of the full name, with folder and extension, over the loads since the
    // fixture was built.
    int32_t LoadsOf(const std::string& name) const
    {
        return static_cast<int32_t>(std::count(textures.Loads().begin(), textures.Loads().end(), name));
    }

    testsupport::UiHarness ui;
    testsupport::FakeTextures textures;
};

// Goes through one set's life in order: first load, same set again, forced reload, then a call
// with nothing loaded. Each stage relies on the state the one before it left.
TEST_F(InterfaceSetTest, ASetLoadsItsStyleColoursTexturesAndLayoutsOnceAndAlwaysCentresThePointer)
{
    WriteSet();
    InterfaceState& s = GetInterfaceState();
    s.mode = InterfaceMode::FrontEnd;
    s.pendingMenuScreen = 0x10002;
    s.flags |= InterfaceFlag::Disabled;
    // Colour 14 starts with a wrong value that the style must replace, and colour 15 with one that
    // it must leave alone.
    SetPlayerColour(14, 0);
    SetPlayerColour(15, 0x12345678);

    ASSERT_EQ(LoadInterface(800, 600, "Test", 0), 1);
    EXPECT_EQ(GetLoadedInterfaceSetName(), "Test");
    EXPECT_EQ(GetInterfaceScreenWidth(), 800);
    EXPECT_EQ(s.flags & InterfaceFlag::Disabled, 0u);
    for (int32_t k = 0; k < 15; ++k)
        EXPECT_EQ(GetPlayerColour(k), 0xFF000000u + static_cast<uint32_t>(k)) << k;
    EXPECT_EQ(GetPlayerColour(15), 0x12345678u); // no block 0x1000: kept
    EXPECT_EQ(LoadsOf("Interface\\Cursor.tex"), 1);
    EXPECT_EQ(LoadsOf("Interface\\Compass.tex"), 1);
    EXPECT_NE(GetCompassTexture(), nullptr);
    // Layouts at the interface's width: 640 -> 800.
    EXPECT_EQ(GetPanelLayout(1).sizeX, 800);
    // Both axes scale by 1.25 here (800 / 640 and 600 / 480), so 0, 440, 320, 480 becomes 0, 550,
    // 400, 600. In the same way the button start 16 becomes 20 and the margins of 8 become 10.
    EXPECT_EQ(GetPanelLayout(0).items.at(2), (SIfRect{0, 550, 400, 600}));
    EXPECT_EQ(GetBarLayout(1).ToolbarButtonStart, 20);
    EXPECT_EQ(GetDialogLayout().background, "Interface\\Screen");
    EXPECT_EQ(GetDialogLayout().dialogs.at(5).margins, (SIfRect{10, 10, 10, 10}));
    EXPECT_EQ(GetMouseX(), 400);
    EXPECT_EQ(GetMouseY(), 300);
    // The pending value was 0x10002; its bit 0x10000 is not part of the screen number shown.
    EXPECT_EQ(GetShownMenuScreen(), 2);

    // The loaded set again: no file is read, the pointer is centred and the screen shown again.
    SetMousePosition(5, 7);
    const size_t loads = textures.Loads().size();
    // A number other than the 2 already shown proves that the screen is shown again and not merely
    // left over.
    s.pendingMenuScreen = 4;
    ASSERT_EQ(LoadInterface(800, 600, "Test", 0), 1);
    EXPECT_EQ(textures.Loads().size(), loads);
    EXPECT_EQ(GetMouseX(), 400);
    EXPECT_EQ(GetShownMenuScreen(), 4);

    // Reloading forgets the name and reads everything again.
    ASSERT_EQ(ReloadInterfaceSet(), 1);
    EXPECT_EQ(LoadsOf("Interface\\Compass.tex"), 2);

    // With nothing loaded only the size changes.
    s.mode = InterfaceMode::Nothing;
    // Moves the pointer off the centre, so that the 5 read back below shows this call did not
    // centre it.
    SetMousePosition(5, 7);
    ASSERT_EQ(LoadInterface(1024, 768, "Other", 0), 1);
    // The width moves to 1024 while the name, the pointer and the 800 wide layouts stay.
    EXPECT_EQ(GetInterfaceScreenWidth(), 1024);
    EXPECT_EQ(GetLoadedInterfaceSetName(), "Test");
    EXPECT_EQ(GetMouseX(), 5);
    EXPECT_EQ(GetPanelLayout(1).sizeX, 800);
}

// A name without a set file is still recorded as the loaded set, so the recorded name does not
// prove that the data belongs to it. Colours and dialog layout remain those of "Test".
TEST_F(InterfaceSetTest, AMissingSetFileLeavesTheDataAsItWasAndStillAnswersOne)
{
    WriteSet();
    GetInterfaceState().mode = InterfaceMode::FrontEnd;
    ASSERT_EQ(LoadInterface(640, 480, "Test", 1), 1);
    // Taken as a copy, since the second load could change the layout behind a reference and the
    // comparison would then prove nothing.
    const std::string background = GetDialogLayout().background;
    ASSERT_EQ(LoadInterface(640, 480, "Missing", 1), 1);
    EXPECT_EQ(GetLoadedInterfaceSetName(), "Missing");
    EXPECT_EQ(GetDialogLayout().background, background);
    EXPECT_EQ(GetPlayerColour(3), 0xFF000003u);
}

} // namespace
