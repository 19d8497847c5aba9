/*
 * Checks that an interface style survives the way from a StyleFileSource through WriteStyleFile to
 * bytes and back through ReadInterfaceStyleStream, and that damaged bytes are refused. The tests
 * build a small source, write it for one of two versions, read it back and inspect the result
 * through InterfaceStyleData, GetStyleSet and FindStyleRecord. That result is shared state, so the
 * loops over several files reset it before each read. One test reads bytes laid out by hand, and
 * another compiles the demo style texts first.
 */
#include "core/CMemoryStream.h"
#include "core/CStream.h"
#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/FontGlyphSource.h"
#include "core/INTERFACE3/InterfaceStyle.h"
#include "core/INTERFACE3/StyleFileWriter.h"
#include "core/INTERFACE3/StyleSetNumbers.h"
#include "graphics/services/CTextureService.h"
#include "platform/Environment.h"
#include "tests/support/ui/UiHarness.h"
#include "tools/styletext/StyleText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using testsupport::UiHarness;

// Handed to the reader as its way to get a texture, so the names in the sources need no image
// files. Every name gives a 32 x 16 texture with one frame.
CTexture* MakeTexture(const char* name)
{
    return TextureCreate(32, 16, 1, 0, name, -1);
}

// Reads bytes as a style file of a version on a screen.
int32_t ReadBytes(const std::vector<uint8_t>& bytes, uint32_t version, int32_t width = 640, int32_t height = 480)
{
    auto length = static_cast<int32_t>(bytes.size());
    // The extra byte keeps the allocation from having size zero for an empty file. It is not
    // counted in length, so the reader is not told of it.
    auto* block = new uint8_t[bytes.size() + 1];
    if (!bytes.empty())
        std::memcpy(block, bytes.data(), bytes.size());
    int32_t result = 0;
    {
        // The stream is built on the addresses of block and length, so both must outlive it. The
        // inner scope ends the stream before the block is freed.
        CMemoryStream stream(&block, &length, CStream::ModeRead);
        result = ReadInterfaceStyleStream(stream, version, width, height, &MakeTexture);
    }
    delete[] block;
    return result;
}

// A refusal by the writer is reported here with its message, but the bytes are returned all the
// same and the caller goes on. The test that expects refusals calls WriteStyleFile directly
// instead.
std::vector<uint8_t> Write(const StyleFileSource& source, uint32_t version)
{
    std::string error;
    std::vector<uint8_t> bytes = WriteStyleFile(source, version, error);
    EXPECT_TRUE(error.empty()) << error;
    return bytes;
}

// A frame with borders of the given widths and heights around a centre of 8 x 8, all on texture 0.
StyleStateSource FrameState(int16_t key, int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    StyleStateSource state;
    state.key = key;
    // A piece is its texture followed by left, top, right and bottom in texels. Piece 0 is the
    // centre, 1 and 2 are the top and bottom edges, 3 and 4 the left and right ones, and 5 to 8
    // the corners. With a left width of 3, piece 3 covers 0-3 across and 0-8 down.
    state.pieces[0] = {0, 0, 0, 8, 8};
    state.pieces[1] = {0, 0, 0, 8, top};
    state.pieces[2] = {0, 0, 0, 8, bottom};
    state.pieces[3] = {0, 0, 0, left, 8};
    state.pieces[4] = {0, 0, 0, right, 8};
    for (int32_t corner = 5; corner < 9; ++corner)
        state.pieces[corner] = {0, 0, 0, corner < 7 || corner == 7 ? left : right, top};
    return state;
}

// The set gets number 5, which the tests look up again with GetStyleSet(5), and the source gets
// one texture, the texture 0 that FrameState names. Design size, factors and global flags keep
// their defaults until the caller changes them.
StyleFileSource OneSet(uint32_t flags, float scale, std::vector<StyleStateSource> states)
{
    StyleFileSource source;
    source.textures = {"Frame"};
    StyleSetSource set;
    set.number = 5;
    set.flags = flags;
    set.scale = scale;
    set.states = std::move(states);
    source.sets.push_back(set);
    return source;
}

// Fonts of these tests are boxes 6 pixels wide, as high as their pixel height.
std::unique_ptr<IFontGlyphSource> BoxGlyphs(const CIfFont& font, std::string&)
{
    return std::make_unique<BoxFont>(6, font.pixelHeight);
}

class StyleFileTest : public ::testing::Test
{
protected:
    // The harness is a member, so it is up before the factory is set, and the destructor takes the
    // factory out before the harness goes. The factory is not tied to the fixture, so leaving it
    // set would carry the box glyphs into other tests.
    StyleFileTest() { SetFontGlyphSourceFactory(&BoxGlyphs); }
    ~StyleFileTest() override { SetFontGlyphSourceFactory(nullptr); }

    UiHarness ui;
};

TEST_F(StyleFileTest, SetsStatesAndSizesReadAsTheFileAndScreenSay)
{
    struct Case
    {
        const char* what;
        uint32_t version;
        uint32_t flags;
        float scale;
        float unit;
        int32_t screenWidth, screenHeight;
        int32_t designWidth, designHeight;
        float wantUnitX, wantUnitY;
        int32_t wantLeft; // destination width of the left edge (source 3 texels)
        int32_t wantWidthWord;
        uint32_t wantFlags;
    };
    // The unit is the file's factor times screen size over design size: 1.0 x 1024 / 800 = 1.28.
    // That case lacks flag 0x100 and so keeps its left edge of 3; with the flag, 3 x 1.5 = 4.5
    // rounds up to 5. The width word is minus the two side edges, -(3 + 3) = -6, unless flag 0x1
    // fixes the width. Then it is edges plus centre, 5 + 5 + 8 x 1.5 = 22, and reading adds flag
    // 0x4.
    const Case cases[] = {
        {"version 1 plain", StyleFileVersion1, 0x10, 1.0f, 1.0f, 640, 480, 640, 480, 1.0f, 1.0f, 3, -6, 0x10},
        {"factor 1.5 maps 0-3 to 0-5", StyleFileVersion1, 0x100, 1.0f, 1.5f, 640, 480, 640, 480, 1.5f, 1.5f, 5, -10,
         0x100},
        {"800 x 600 on 1024 x 768", StyleFileVersion2, 0, 1.0f, 1.0f, 1024, 768, 800, 600, 1.28f, 1.28f, 3, -6, 0},
        {"fixed width: frame plus centre times factor, stretched", StyleFileVersion2, 0x101, 1.0f, 1.5f, 640, 480, 640,
         480, 1.5f, 1.5f, 5, 10 + 12, 0x105},
        {"scale 2 of version 2", StyleFileVersion2, 0, 2.0f, 1.0f, 640, 480, 640, 480, 1.0f, 1.0f, 6, -12, 0},
        {"scale is ignored in version 1", StyleFileVersion1, 0, 2.0f, 1.0f, 640, 480, 640, 480, 1.0f, 1.0f, 3, -6, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Without the reset, a set left by the case before could answer the lookups below.
        ResetInterfaceStyle();
        StyleFileSource source = OneSet(c.flags, c.scale, {FrameState(0, 3, 2, 3, 2)});
        source.designWidth = static_cast<int16_t>(c.designWidth);
        source.designHeight = static_cast<int16_t>(c.designHeight);
        source.unitX = c.unit;
        source.unitY = c.unit;
        source.globalFlags = 0x1000; // version 1 has no global flags
        ASSERT_EQ(ReadBytes(Write(source, c.version), c.version, c.screenWidth, c.screenHeight), 1);
        const SIfStyleData& data = InterfaceStyleData();
        EXPECT_EQ(data.version, c.version);
        EXPECT_FLOAT_EQ(data.unitX, c.wantUnitX);
        EXPECT_FLOAT_EQ(data.unitY, c.wantUnitY);
        const uint32_t global = c.version == StyleFileVersion2 ? 0x1000u : 0u;
        EXPECT_EQ(data.globalFlags, global);
        const CIfStyleSet* set = GetStyleSet(5);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(GetStyleSet(4), nullptr);
        // Global flags are merged into the flags of the set as well: in version 2 the fixed width
        // case ends as 0x1105. In version 1 the 0x1000 is lost in writing, so nothing is added.
        EXPECT_EQ(set->flags, c.wantFlags | global);
        EXPECT_FLOAT_EQ(set->scale, c.version == StyleFileVersion2 ? c.scale : 1.0f);
        EXPECT_EQ(set->FrameLeft(), c.wantLeft);
        EXPECT_EQ(set->widthWord, c.wantWidthWord);
        ASSERT_EQ(data.textures.size(), 1u);
    }
}

// Rounding the two sides of an edge apart can give equal source widths different widths on the
// screen. Taking over the normal state's size keeps a frame from growing or shrinking by a pixel
// when the state changes.
TEST_F(StyleFileTest, OtherStatesTakeTheNormalStatesRoundedSizesWhereTheirSourcesAgree)
{
    // Scale 1.5: the normal left edge 0-3 becomes 0-5 (4.5 rounds up); the pressed one at 1-4 would round to 2-6,
    // and keeps the normal width 5 instead. Its top edge of another height keeps its own rounding.
    StyleStateSource normal = FrameState(0, 3, 2, 3, 2);
    StyleStateSource pressed = FrameState(2, 3, 2, 3, 2);
    pressed.pieces[3] = {0, 1, 0, 4, 8};
    pressed.pieces[1] = {0, 0, 0, 8, 3};
    ASSERT_EQ(ReadBytes(Write(OneSet(0, 1.5f, {normal, pressed}), StyleFileVersion2), StyleFileVersion2), 1);
    const CIfStyleSet* set = GetStyleSet(5);
    ASSERT_NE(set, nullptr);
    const CIfStyleState* state = set->GetState(2);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(set->GetState(0)->pieces[3].destination, (SIfRect{0, 0, 5, 12}));
    // Only the position comes from the pressed state's own source: 1 x 1.5 = 1.5 rounds to 2, and
    // the right side is then 2 + 5 = 7.
    EXPECT_EQ(state->pieces[3].destination, (SIfRect{2, 0, 7, 12}));
    // The source heights 3 and 2 differ, so nothing is taken over: 3 x 1.5 = 4.5 rounds to 5
    // beside the normal state's 3.
    EXPECT_EQ(state->pieces[1].destination.Height(), 5);
    EXPECT_EQ(set->GetState(0)->pieces[1].destination.Height(), 3);
}

TEST_F(StyleFileTest, RecordBlocksGiveFontSoundAndRecordsAndBadNumbersMeanNone)
{
    StyleFileSource source;
    source.textures = {"Frame"};
    source.sounds = {"Click"};
    CIfFont font;
    font.faceName = "Sans";
    font.height = 10;
    source.fonts = {font};
    StyleSetSource set;
    set.number = 0x1000; // a player colour: only version 2 numbers it
    StyleStateSource none = FrameState(0, 1, 1, 1, 1);
    StyleStateSource full = FrameState(1, 1, 1, 1, 1);
    // The first word of a block is the font's number and the second the sound's; records follow. A
    // record starts with a word that has its number in the upper 16 bits and its count of words in
    // the lower, so 0x00030002 is record 3 with the two words 7 and 8.
    full.block = {0, 0, 0x00000001, 0xFF00FF00, 0x00030002, 7, 8};
    StyleStateSource bad = FrameState(2, 1, 1, 1, 1);
    // Font 1 and sound 5 do not exist; texture 3 neither; record 4 claims 9 words but 1 follows.
    bad.block = {1, 5, 0x00000001, 0xAA, 0x00040009, 1};
    // The low byte is the number of the texture and the byte above it the frame. 0x0203 asks for
    // texture 3, which becomes -1 because the file has one texture; 0x0200 is frame 2 of texture 0
    // and is kept whole.
    bad.pieces[0].texture = 0x0203;
    bad.pieces[1].texture = 0x0200;
    set.states = {none, full, bad};
    source.sets = {set};
    ASSERT_EQ(ReadBytes(Write(source, StyleFileVersion2), StyleFileVersion2), 1);
    const CIfStyleSet* read = GetStyleSet(0x1000);
    ASSERT_NE(read, nullptr);

    const CIfStyleState* normal = read->GetState(0);
    // A state without a block reads as no font, no sound and no records.
    EXPECT_EQ(normal->GetFont(), -1);
    EXPECT_EQ(normal->GetSound(), -1);
    EXPECT_EQ(FindStyleRecord(normal, 0), nullptr);

    const CIfStyleState* state = read->GetState(1);
    EXPECT_EQ(state->GetFont(), 0);
    EXPECT_EQ(state->GetSound(), 0);
    ASSERT_NE(FindStyleRecord(state, 0), nullptr);
    EXPECT_EQ(FindStyleRecord(state, 0)[0], 0xFF00FF00u);
    ASSERT_NE(FindStyleRecord(state, 3), nullptr);
    EXPECT_EQ(FindStyleRecord(state, 3)[1], 8u);
    // A record that is not in the block gives null, whether its number lies between two present
    // ones or beyond the last, so callers must test the pointer before they read words.
    EXPECT_EQ(FindStyleRecord(state, 1), nullptr);
    EXPECT_EQ(FindStyleRecord(state, 9), nullptr);
    // The source block holds no such word. It is added on the way as the end mark of the records.
    EXPECT_EQ(state->records.back(), 0xFFFFFFFFu);

    const CIfStyleState* damaged = read->GetState(2);
    EXPECT_EQ(damaged->GetFont(), -1);
    EXPECT_EQ(damaged->GetSound(), -1);
    ASSERT_NE(FindStyleRecord(damaged, 0), nullptr);
    EXPECT_EQ(FindStyleRecord(damaged, 0)[0], 0xAAu);
    EXPECT_EQ(FindStyleRecord(damaged, 4), nullptr);
    // Bad font and sound numbers are overwritten in place, so the records behind them do not
    // shift. The list is cut at the record that runs past the block and the end mark takes its
    // place, which leaves the earlier record usable.
    EXPECT_EQ(damaged->records, (std::vector<uint32_t>{0xFFFFFFFFu, 0xFFFFFFFFu, 1, 0xAA, 0xFFFFFFFFu}));
    EXPECT_EQ(damaged->pieces[0].texture, -1);
    EXPECT_EQ(damaged->pieces[1].texture, 0x0200);

    ASSERT_EQ(InterfaceStyleData().fonts.size(), 1u);
    EXPECT_EQ(InterfaceStyleData().fonts[0]->pixelHeight, 10);
    // The sound has an entry although nothing was loaded for it. That is why sound number 0 still
    // counts as existing for state 1 above.
    EXPECT_EQ(InterfaceStyleData().sounds, (std::vector<void*>{nullptr}));
}

// Spelling out the bytes pins down the layout itself. A mistake made alike in writer and reader
// would pass the tests that write first. Numbers have their low byte first: 0x80, 0x02 is 0x0280 =
// 640.
TEST_F(StyleFileTest, AHandMadeVersionOneFileReads)
{
    const std::vector<uint8_t> bytes = {
        0x80, 0x02, 0xE0, 0x01,                                                 // 640 x 480
        0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x40,                         // factors 2.0, 2.0
        0x01, 'T',  0x00,                                                       // texture "T"
        0x00,                                                                   // no sounds
        0x04, 'A',  'r',  'i',  'a',  0x07, 0x00, 0x90, 0x01, 0x00, 0x01, 0x01, // "Aria" 7 du, 400, shadow 1, 1
        0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFF,                         // colours
        0xFF,                                                                   // fonts end
        0x03,                                                                   // set 3
        0x02, 0x01, 0x00, 0x00,                                                 // flags 0x102
        0x00, 0x00,                                                             // state 0
        0x02, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,                   // font 0, no sound
    };
    std::vector<uint8_t> file = bytes;
    for (int32_t piece = 0; piece < 9; ++piece)
    {
        // Ten bytes are five 16-bit words: texture 0, left 0, top 0, right 4 and the bottom, which
        // is 10 for the centre and 2 for the edges and corners.
        const uint8_t words[10] = {0, 0, 0, 0, 0, 0, 4, 0, static_cast<uint8_t>(piece == 0 ? 10 : 2), 0};
        file.insert(file.end(), words, words + 10);
    }
    // A state key takes 16 bits and a version 1 set number 8, so the first two bytes end the
    // states of set 3 and the last one ends the sets.
    file.insert(file.end(), {0xFF, 0xFF, 0xFF});
    ASSERT_EQ(ReadBytes(file, StyleFileVersion1), 1);
    const SIfStyleData& data = InterfaceStyleData();
    EXPECT_EQ(data.designWidth, 640);
    EXPECT_FLOAT_EQ(data.unitY, 2.0f);
    ASSERT_EQ(data.fonts.size(), 1u);
    EXPECT_EQ(data.fonts[0]->faceName, "Aria");
    // The height goes through the factor, 7 x 2.0 = 14, while the shadow offset below stays at 1.
    EXPECT_EQ(data.fonts[0]->pixelHeight, 14);
    EXPECT_EQ(data.fonts[0]->shadowX, 1);
    const CIfStyleSet* set = GetStyleSet(3);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetState(0)->GetFont(), 0);
    // Frame pieces are scaled (0x100), the centre is not; fixed height 2 x 2 + 10 x 2.
    EXPECT_EQ(set->FrameTop(), 4);
    EXPECT_EQ(set->heightWord, 4 + 4 + 20);
    // The file says 0x102. Reading adds 0x8 for the fixed height, as it adds 0x4 for a fixed
    // width.
    EXPECT_EQ(set->flags, 0x10Au);
    EXPECT_EQ(set->GetState(0)->pieces[0].destination, (SIfRect{0, 0, 4, 10}));
}

TEST_F(StyleFileTest, DamagedFilesAndUnreadableFontsAreRefused)
{
    StyleFileSource source = OneSet(0, 1.0f, {FrameState(0, 2, 2, 2, 2), FrameState(1, 2, 2, 2, 2)});
    CIfFont font;
    font.faceName = "Sans";
    font.height = 12;
    source.fonts = {font};
    const std::vector<uint8_t> bytes = Write(source, StyleFileVersion2);
    // Each shorter length must fail, from the empty file up to the one that lacks just its last
    // byte, so the reader has to notice the end of the stream wherever it comes.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        ResetInterfaceStyle();
        EXPECT_EQ(ReadBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut), StyleFileVersion2), 0);
    }
    ResetInterfaceStyle();
    // The whole bytes fail too when they are read under an unknown version number or under the
    // other known version.
    EXPECT_EQ(ReadBytes(bytes, 0x03004449), 0);
    EXPECT_EQ(ReadBytes(bytes, StyleFileVersion1), 0);

    struct FontCase
    {
        int16_t height;
        int8_t shadowY;
        float unit;
        int32_t want;
    };
    // A font needs at least one pixel of height, and height plus the size of the shadow offset may
    // reach 256 but not pass it: 255 + 1 is read, 255 + 2 is refused even though the offset is
    // negative. The factor counts first, so 129 x 2.0 = 258 is too high and 1 x 0.5 too low.
    const FontCase fonts[] = {{0, 0, 1.0f, 0},   {-3, 0, 1.0f, 0},   {1, 0, 0.5f, 0},  {256, 0, 1.0f, 1},
                              {255, 1, 1.0f, 1}, {255, -2, 1.0f, 0}, {129, 0, 2.0f, 0}};
    for (const FontCase& c : fonts)
    {
        SCOPED_TRACE(c.height);
        ResetInterfaceStyle();
        source.fonts[0].height = c.height;
        source.fonts[0].shadowY = c.shadowY;
        source.unitX = source.unitY = c.unit;
        // Write expects the writer to succeed for these heights, so the refusals come from the
        // reader.
        EXPECT_EQ(ReadBytes(Write(source, StyleFileVersion2), StyleFileVersion2), c.want);
    }
}

TEST_F(StyleFileTest, TheWriterRefusesWhatTheFileCannotHold)
{
    std::string error;
    StyleFileSource source = OneSet(0, 1.0f, {FrameState(0, 1, 1, 1, 1)});
    // In version 1 the byte 0xFF ends the list of sets, so no set can have that number. Version 2
    // has room for larger numbers and takes it.
    source.sets[0].number = 0xFF;
    EXPECT_TRUE(WriteStyleFile(source, StyleFileVersion1, error).empty());
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(WriteStyleFile(source, StyleFileVersion2, error).empty());
    source.textures = {std::string(255, 'x')};
    EXPECT_TRUE(WriteStyleFile(source, StyleFileVersion2, error).empty());
    // A good name is put back so that the next refusal can only be due to the block. The hand-made
    // file above keeps a block's count of words in one byte, and 256 does not fit in that.
    source.textures = {"Frame"};
    source.sets[0].states[0].block.assign(256, 0);
    EXPECT_TRUE(WriteStyleFile(source, StyleFileVersion2, error).empty());
}

TEST_F(StyleFileTest, CenterRectOnScreenCentresInWholePixels)
{
    SIfRect rect;
    EXPECT_EQ(CenterRectOnScreen(rect, 320, 200), (SIfRect{160, 140, 480, 340}));
    // On the 640 x 480 screen, (640 - 321) / 2 = 159.5 is cut to 159. The right side is then 159 +
    // 321 = 480, so the size stays exact and the odd pixel goes to the position.
    EXPECT_EQ(CenterRectOnScreen(rect, 321, 201), (SIfRect{159, 139, 480, 340}));
}

} // namespace

namespace
{

// The demo style of the development data, compiled from its source as make-devdata does.
int32_t ReadDemoStyle(const char* name)
{
    // Without the environment variable the path starts at the working directory, so the tests must
    // then run from the source root.
    const std::string path = platform::GetEnvironmentValue("TARNHELVE_SOURCE_DIR").value_or(".") +
                             "/tools/data/interface/" + name + ".style";
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    StyleFileSource source;
    std::string error;
    // The function returns a value, so it can't use the ASSERT macros, which return nothing. After
    // a failed parse it goes on, and the caller stops at the result if that is not 1.
    EXPECT_TRUE(ParseStyleText(text.str(), source, error)) << path << ": " << error;
    return ReadBytes(Write(source, StyleFileVersion2), StyleFileVersion2);
}

TEST_F(StyleFileTest, TheDemoStylesDefineEveryNamedSetWithItsLooks)
{
    for (const char* name : {"DemoMenu", "DemoGame"})
    {
        SCOPED_TRACE(name);
        ResetInterfaceStyle();
        ASSERT_EQ(ReadDemoStyle(name), 1);
        const SIfStyleData& data = InterfaceStyleData();
        EXPECT_FLOAT_EQ(data.unitX, 2.0f);
        EXPECT_EQ(data.textures.size(), 3u);
        // Each of these sets needs state 0, the normal state whose sizes the other states follow.
        const int32_t named[] = {
            StyleSets::Dialog,       StyleSets::EditorDialog, StyleSets::StaticText,     StyleSets::PushButton,
            StyleSets::CheckBox,     StyleSets::RadioButton,  StyleSets::ListBox,        StyleSets::GroupBox,
            StyleSets::ScrollCorner, StyleSets::TrackBar,     StyleSets::Tooltip,        StyleSets::ButtonDefault,
            StyleSets::WorldLabel,   StyleSets::PageForward,  StyleSets::PageBack,       StyleSets::MessageText,
            StyleSets::UseCount,     StyleSets::GameEndBox,   StyleSets::GroupSeparator, StyleSets::SimpleAdvancedMode,
            StyleSets::InterfaceBar, StyleSets::TextTagFonts, StyleSets::CommandGrid,    StyleSets::Progress};
        for (int32_t number : named)
        {
            const CIfStyleSet* set = GetStyleSet(number);
            ASSERT_NE(set, nullptr) << number;
            EXPECT_NE(set->GetState(0), nullptr) << number;
        }
        // Typing controls: combo boxes' children name their drop button and list; the composition window has a
        // frame of its own.
        for (int32_t number : {StyleSets::ComboBox, StyleSets::ComboButton, StyleSets::ImeComposition})
            ASSERT_NE(GetStyleSet(number), nullptr) << number;
        // Record 2 of a combo box's normal state holds set numbers: first that of the drop button,
        // then that of the list.
        const uint32_t* comboParts = FindStyleRecord(GetStyleSet(StyleSets::ComboBox)->GetState(0), 2);
        ASSERT_NE(comboParts, nullptr);
        EXPECT_EQ(comboParts[0], static_cast<uint32_t>(StyleSets::ComboButton));
        EXPECT_EQ(comboParts[1], static_cast<uint32_t>(StyleSets::ListBox));
        EXPECT_EQ(GetStyleSet(StyleSets::ImeComposition)->FrameLeft(), 8);
        // Frames of 8 texels; buttons in four looks on the frames of one texture.
        EXPECT_EQ(GetStyleSet(StyleSets::Dialog)->FrameLeft(), 8);
        // Minus the two side edges, -(8 + 8). The edges stay at 8 although the factor is 2.
        EXPECT_EQ(GetStyleSet(StyleSets::Dialog)->widthWord, -16);
        const CIfStyleSet* button = GetStyleSet(StyleSets::PushButton);
        // Pairs of state key and frame. Key 8 is on frame 2, so its centre's texture must read 2
        // << 8 | 1 = 513, which is frame 2 of texture 1.
        const int32_t looks[][2] = {{0, 0}, {4, 1}, {8, 2}, {1, 3}};
        for (const auto& [key, frame] : looks)
        {
            ASSERT_NE(button->GetState(key), nullptr) << key;
            EXPECT_EQ(button->GetState(key)->pieces[0].texture, frame << 8 | 1) << key;
        }
        // Player colours: record 0 of states 0x100 to 0x1000 of the dialog set, all distinct.
        std::vector<uint32_t> colours;
        for (int32_t k = 0; k < StyleSets::PlayerColourCount; ++k)
        {
            const uint32_t* record =
                FindStyleRecord(GetStyleSet(StyleSets::Dialog)->GetState(StyleSets::FirstPlayerColourKey * (k + 1)), 0);
            ASSERT_NE(record, nullptr) << k;
            // The count is taken before the colour is added, so it looks only at the earlier
            // players' colours.
            EXPECT_EQ(std::count(colours.begin(), colours.end(), record[0]), 0) << k;
            colours.push_back(record[0]);
        }
        // Text tags: three sizes of font.
        const CIfStyleSet* tags = GetStyleSet(StyleSets::TextTagFonts);
        std::vector<int32_t> heights;
        for (int32_t key = 0; key < 3; ++key)
            heights.push_back(data.fonts[tags->GetState(key)->GetFont()]->pixelHeight);
        EXPECT_EQ(heights, (std::vector<int32_t>{12, 14, 18}));
        const uint32_t* slide = FindStyleRecord(GetStyleSet(StyleSets::Dialog)->GetState(0), 3);
        ASSERT_NE(slide, nullptr);
        EXPECT_EQ(slide[0], 4u);
    }
}

} // namespace
