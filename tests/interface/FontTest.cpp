/*
 * Checks how a CIfFont is read from a style stream, measured, cached and drawn into glyph
 * textures. Definition describes a font, ReadDefinition sends it through a memory stream, which
 * measures it or takes its widths from the cache, and AllocGlyph or MakeGlyphItem then draws
 * single glyphs on demand. GlyphCell turns the drawn pixels back into text that a test can
 * compare. Many tests install Boxes as the glyph source, so that sizes follow from g_boxWidth;
 * both must be set before the font is read. The others use the DejaVu faces and count how many
 * glyphs were measured.
 */
#include "core/CArchiveWriter.h"
#include "core/CMemoryStream.h"
#include "core/CSettingsKey.h"
#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/CTextItem.h"
#include "core/INTERFACE3/FontGlyphSource.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "platform/FontFace.h"
#include "platform/GlyphRasterizer.h"
#include "tests/core/FileSystemFixture.h"
#include "tests/support/FakeTextures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Taken over at the moment Boxes makes a source, so a test sets it before reading its font.
int32_t g_boxWidth = 6;

// Uses the scaled pixelHeight rather than the defined height: a height of 7 read with a unit of 2
// gives boxes 14 high. It does not touch the error string, as it has no way to fail.
std::unique_ptr<IFontGlyphSource> Boxes(const CIfFont& font, std::string&)
{
    return std::make_unique<BoxFont>(g_boxWidth, font.pixelHeight);
}

// Reads a font definition as the style file holds it; null when refused.
std::unique_ptr<CIfFont> ReadDefinition(const CIfFont& definition, float unitY = 1.0f)
{
    // The writing stream receives the addresses of both variables and leaves its buffer in them;
    // this function owns that buffer and frees it with delete[] once the reading stream is gone.
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        CMemoryStream out(&block, &size, CStream::ModeWrite);
        definition.Write(out);
        out.Close();
    }
    std::unique_ptr<CIfFont> font;
    {
        CMemoryStream in(&block, &size, CStream::ModeRead);
        // CIfFont::Read takes the leading byte as an argument, so it has to be consumed from the
        // stream first.
        uint8_t length = 0;
        in.ReadByte(length);
        font.reset(CIfFont::Read(in, length, unitY));
    }
    delete[] block;
    return font;
}

// Colours and shadowY keep the defaults of CIfFont; a test that needs others sets them on the
// result before reading it.
CIfFont Definition(const char* face, int16_t height, int16_t weight = 400, uint8_t italic = 0, int8_t shadowX = 0)
{
    CIfFont font;
    font.faceName = face;
    font.height = height;
    font.weight = weight;
    font.italic = italic;
    font.shadowX = shadowX;
    return font;
}

// A font's glyph cell in its atlas, a row a line: T text colour, S shadow colour, . untouched, ? anything else.
std::string GlyphCell(const CIfFont& font, uint16_t code)
{
    // The glyph must have been drawn before, since its place and texture are looked up here and
    // at() throws for a texture index the font does not have. A row of the result is GlyphAdvance
    // characters and a newline, so the character below another is GlyphAdvance + 1 further on.
    const CIfFont::SGlyphPlace& place = font.GetGlyphPlace(code);
    const CTextureFrame* frame = font.GetGlyphTextures().at(place.texture)->GetFrame(0);
    // Exchanges the lowest and the third byte, because the frame stores red and blue the other way
    // round than the font's colours: 0xFF102030 becomes 0xFF302010. Alpha and green stay in place.
    const auto word = [](uint32_t argb)
    {
        return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
    };
    std::string map;
    for (int32_t y = 0; y < font.GlyphLineHeight(); ++y)
    {
        for (int32_t x = 0; x < font.GlyphAdvance(code); ++x)
        {
            const uint32_t pixel = frame->GetPixels()[(place.y + y) * frame->m_width + place.x + x];
            // The text colour is tried first, so a font whose two colours are equal would show its
            // shadow as T.
            map += pixel == word(font.textColour)     ? 'T'
                   : pixel == word(font.shadowColour) ? 'S'
                   : pixel == 0                       ? '.'
                                                      : '?';
        }
        map += '\n';
    }
    return map;
}

// MakeGlyphItem leaves its item to the caller, who has to delete it. A null result is fine in an
// ItemPtr, because unique_ptr does not call the deleter for null.
struct TextItemDeleter
{
    void operator()(CTextItem* item) const { delete item; }
};
using ItemPtr = std::unique_ptr<CTextItem, TextItemDeleter>;

// The interface settings of the test's own settings files.
CSettingsKey InterfaceSettings()
{
    return CSettingsKey(CSettingsKey::Root(), "Interface");
}

class FontTest : public FileSystemFixture
{
protected:
    // Runs even after an ASSERT has left a test early, so neither the box source nor a changed
    // width leaks into the next test, which may want the real faces.
    ~FontTest() override
    {
        SetFontGlyphSourceFactory(nullptr);
        g_boxWidth = 6;
    }
    int32_t CacheFiles() const
    {
        const auto folder = m_dir.Path() / "output" / "FontsCache";
        // A directory_iterator throws on a missing folder, and before the first font is cached
        // there may be none.
        if (!std::filesystem::exists(folder))
            return 0;
        return static_cast<int32_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
    }
};

TEST_F(FontTest, WidthsGrowByOneTakeTheSpaceFor0xF0AndTheCaretIsTheWidest)
{
    SetFontGlyphSourceFactory(&Boxes);
    // Height 7 times the unit of 2 gives the 14 pixels expected below.
    const std::unique_ptr<CIfFont> font = ReadDefinition(Definition("Any", 7), 2.0f);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->pixelHeight, 14);
    EXPECT_EQ(font->metricsHeight, 14);
    // Index 0 keeps the measured 6, while 'A' gets one more.
    EXPECT_EQ(font->widths[0], 6);
    EXPECT_EQ(font->widths['A'], 7);
    EXPECT_EQ(font->widths[0xF0], 7);
    EXPECT_EQ(font->widths[0xFFFF], 1);
    EXPECT_EQ(font->widest, 7);
    // Code 1 stands for the caret, whose cell is as wide as the widest character.
    EXPECT_EQ(font->widths[1], 7);
}

TEST_F(FontTest, FontsWiderOrHigherThanAGlyphAtlasAreRefused)
{
    SetFontGlyphSourceFactory(&Boxes);
    InterfaceSettings().SetDword("UseFontsCache", 0); // every case measures its own boxes
    struct Case
    {
        int32_t boxWidth;
        int8_t shadowX;
        bool read;
    };
    // The measured width, one extra pixel and the size of the shadow offset together may reach
    // 256: 255 + 1 and 254 + 1 + 1 pass, 256 + 1 and 255 + 1 + 1 do not. The last case shows that
    // a shadow to the left takes as much room as one to the right.
    for (const Case& c : {Case{255, 0, true}, Case{256, 0, false}, Case{254, 1, true}, Case{255, -1, false}})
    {
        SCOPED_TRACE(c.boxWidth);
        g_boxWidth = c.boxWidth;
        EXPECT_EQ(ReadDefinition(Definition("Any", 12, 400, 0, c.shadowX)) != nullptr, c.read);
    }
}

TEST_F(FontTest, FacesStandInByNameWeightAndSlant)
{
    struct Case
    {
        const char* name;
        int32_t weight;
        bool italic;
        const char* file;
    };
    // 599 and 600 mark the border between regular and bold. Arial and Times share the proportional
    // family, so a serif name gets no face of its own, while the other three names lead to the
    // fixed-pitch one.
    const Case cases[] = {{"Arial", 400, false, "DejaVuSans.ttf"},
                          {"Arial", 599, false, "DejaVuSans.ttf"},
                          {"Arial", 600, false, "DejaVuSans-Bold.ttf"},
                          {"Times", 400, true, "DejaVuSans-Oblique.ttf"},
                          {"Times", 700, true, "DejaVuSans-BoldOblique.ttf"},
                          {"Courier New", 400, false, "DejaVuSansMono.ttf"},
                          {"Fixedsys", 800, false, "DejaVuSansMono-Bold.ttf"},
                          {"Lucida Mono", 400, true, "DejaVuSansMono-Oblique.ttf"}};
    for (const Case& c : cases)
        EXPECT_EQ(platform::FontFace::FileNameFor(c.name, c.weight, c.italic), c.file) << c.name;
}

TEST_F(FontTest, ADejaVuFontIsMeasuredOnceThenReadFromTheCacheAndAnotherCharsetMeasuresAgain)
{
    // The counter keeps running across tests, so only differences from this value mean anything.
    const int64_t before = platform::FontFace::MeasuredGlyphs();
    const std::unique_ptr<CIfFont> first = ReadDefinition(Definition("Tahoma", 13));
    ASSERT_NE(first, nullptr);
    const int64_t measured = platform::FontFace::MeasuredGlyphs() - before;
    EXPECT_GT(measured, 1000);
    EXPECT_EQ(CacheFiles(), 1);
    EXPECT_GT(first->widths['W'], first->widths['i']);
    EXPECT_GE(first->metricsHeight, 13);

    // The same definition again must leave the counter where it was and give equal widths, which
    // shows that they came from the file.
    const std::unique_ptr<CIfFont> again = ReadDefinition(Definition("Tahoma", 13));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(platform::FontFace::MeasuredGlyphs() - before, measured);
    EXPECT_EQ(again->widths, first->widths);
    EXPECT_EQ(CacheFiles(), 1);

    // The charset is part of what a cache file is found by, so the same face is measured a second
    // time and gets a second file beside the first.
    InterfaceSettings().SetDword("Charset", 0);
    ASSERT_NE(ReadDefinition(Definition("Tahoma", 13)), nullptr);
    EXPECT_EQ(platform::FontFace::MeasuredGlyphs() - before, 2 * measured);
    EXPECT_EQ(CacheFiles(), 2);

    // Without the cache a font is measured every time and no file is written.
    InterfaceSettings().SetDword("UseFontsCache", 0);
    for (int32_t i = 0; i < 2; ++i)
        ASSERT_NE(ReadDefinition(Definition("Tahoma", 13)), nullptr);
    // Two measurements came before and two were added by the loop, hence four times the first
    // count.
    EXPECT_EQ(platform::FontFace::MeasuredGlyphs() - before, 4 * measured);
    EXPECT_EQ(CacheFiles(), 2);
    InterfaceSettings().SetDword("UseFontsCache", 1);

    // Read after the last look at the counter, so its own measuring does not disturb the sums
    // above.
    const std::unique_ptr<CIfFont> mono = ReadDefinition(Definition("Courier", 13));
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(mono->widths['W'], mono->widths['i']);
}

// The faces of the development data come compressed in an archive, and they win over the system's.
TEST_F(FontTest, AFaceInTheFontsFolderOfTheDataIsReadWholeAndUsed)
{
    // The widths have to be measured from the archived face, not taken from a cache file.
    InterfaceSettings().SetDword("UseFontsCache", 0);
    const auto mono =
        std::filesystem::path(platform::GlyphRasterizer::DefaultFontPath).parent_path() / "DejaVuSansMono.ttf";
    CArchiveWriter archive;
    archive.time = 1;
    CArchiveWriter::Entry entry;
    entry.name = "Fonts\\DejaVuSans.ttf"; // a fixed-pitch face under the proportional face's name
    entry.data = testsupport::ReadFileBytes(mono.string());
    // Fails here when the source face could not be read, rather than later with a font that merely
    // looks wrong.
    ASSERT_GT(entry.data.size(), 10000u);
    entry.compress = true;
    archive.entries.push_back(entry);
    ASSERT_TRUE(archive.Write(DataPath("Fonts.wd").c_str()));
    // Archives are picked up by this call, so it has to follow the writing of Fonts.wd.
    m_fs.AddFiles((Root() + "|*.wd").c_str());

    const std::unique_ptr<CIfFont> font = ReadDefinition(Definition("Tahoma", 13));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->widths['W'], font->widths['i']);
}

TEST_F(FontTest, TheShadowLiesOnTheSideOfItsOffsetsAndTheTextOverIt)
{
    SetFontGlyphSourceFactory(&Boxes);
    g_boxWidth = 2;
    struct Case
    {
        int8_t shadowX;
        int8_t shadowY;
        const char* cell; // 'A' of a 2 x 3 box, one pixel wider than measured
    };
    // The cell grows by the size of each offset. With a negative offset the shadow keeps the
    // cell's corner and the text moves instead: for -1, -1 the text starts at column 1, row 1. The
    // last column stays untouched because of the one extra pixel.
    const Case cases[] = {{1, 1, "TT..\nTTS.\nTTS.\n.SS.\n"},
                          {-1, -1, "SS..\nSTT.\nSTT.\n.TT.\n"},
                          {2, 0, "TTSS.\nTTSS.\nTTSS.\n"},
                          {0, 0, "TT.\nTT.\nTT.\n"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cell);
        CIfFont definition = Definition("Any", 3);
        definition.shadowX = c.shadowX;
        definition.shadowY = c.shadowY;
        definition.textColour = 0xFF102030u;
        definition.shadowColour = 0x80405060u;
        const std::unique_ptr<CIfFont> font = ReadDefinition(definition);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->GlyphAdvance('A'), 3 + std::abs(c.shadowX));
        // Reading a font only measures it; the pixels appear with the first request for the glyph.
        EXPECT_FALSE(font->IsRasterised('A'));
        font->AllocGlyph('A');
        EXPECT_TRUE(font->IsRasterised('A'));
        EXPECT_EQ(GlyphCell(*font, 'A'), c.cell);

        // Into a caller's buffer: the same cell at the glyph's place, in ARGB words, the rest untouched.
        std::vector<uint32_t> buffer(8 * 8, 7u);
        // 'A' is the first glyph of this font, so its place is the corner of the buffer. Eight
        // words a row are enough for the widest cell here, 5 pixels, and the filling of 7 tells an
        // untouched word from one cleared to 0.
        font->RasteriseGlyphs('A', 'A', buffer.data(), 8);
        std::string map;
        for (int32_t y = 0; y < font->GlyphLineHeight(); ++y, map += '\n')
            for (int32_t x = 0; x < font->GlyphAdvance('A'); ++x)
            {
                const uint32_t pixel = buffer[static_cast<size_t>(y) * 8 + x];
                map += pixel == 0xFF102030u ? 'T' : pixel == 0x80405060u ? 'S' : pixel == 7u ? '.' : '?';
            }
        EXPECT_EQ(map, c.cell);
        // The far corner lies outside every cell of the table and must not have been written.
        EXPECT_EQ(buffer[7 * 8 + 7], 7u);
    }
}

TEST_F(FontTest, GlyphItemsShowTheirCellCutToTheClipAndTheSpaceAndCaretAsTheyAre)
{
    SetFontGlyphSourceFactory(&Boxes);
    g_boxWidth = 3;
    CIfFont definition = Definition("Any", 5, 400, 0, 1);
    definition.shadowY = 1;
    const std::unique_ptr<CIfFont> font = ReadDefinition(definition);
    ASSERT_NE(font, nullptr);
    const SIfRect screen{0, 0, 640, 480};

    const ItemPtr first(font->MakeGlyphItem('B', 10, 20, screen, 0xFFFFFFFFu, 0, false, false));
    const ItemPtr second(font->MakeGlyphItem('C', 30, 20, screen, 0xFFFFFFFFu, 0, false, false));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->rect, (SIfRect{10, 20, 15, 26})); // 3 + 1 + shadow wide, 5 + shadow high
    ASSERT_EQ(font->GetGlyphTextures().size(), 1u);
    const float side = static_cast<float>(font->GetGlyphTextures()[0]->GetFrame(0)->m_width);
    EXPECT_EQ(second->texture, font->GetGlyphTextures()[0]);
    // 'B' was drawn first and takes columns 0 to 4, so 'C' begins at column 5 of the same texture.
    EXPECT_FLOAT_EQ(second->uv.u0, 5.0f / side); // the next cell of the row
    EXPECT_FLOAT_EQ(second->uv.u1, 10.0f / side);
    EXPECT_FLOAT_EQ(second->uv.v0, 0.0f);
    EXPECT_FLOAT_EQ(second->uv.v1, 6.0f / side);

    // Cut on the left and at the bottom: the item shows the matching part of the glyph.
    const ItemPtr cut(font->MakeGlyphItem('C', 30, 20, SIfRect{32, 0, 640, 24}, 0xFFFFFFFFu, 0, false, false));
    ASSERT_NE(cut, nullptr);
    // The item would cover 30 to 35 and 20 to 26. The clip takes 2 columns on the left and 2 rows
    // at the bottom, so the texture part starts at 5 + 2 = 7 and ends at row 6 - 2 = 4.
    EXPECT_EQ(cut->rect, (SIfRect{32, 20, 35, 24}));
    EXPECT_FLOAT_EQ(cut->uv.u0, 7.0f / side);
    EXPECT_FLOAT_EQ(cut->uv.v1, 4.0f / side);
    // Right edges are exclusive: a clip starting at 35 leaves nothing of a glyph that ends at 35,
    // and the result is null. The last argument, set in the next call, turns the clipping off.
    EXPECT_EQ(font->MakeGlyphItem('C', 30, 20, SIfRect{35, 0, 640, 480}, 0xFFFFFFFFu, 0, false, false), nullptr);
    const ItemPtr whole(font->MakeGlyphItem('C', 30, 20, SIfRect{35, 0, 640, 480}, 0xFFFFFFFFu, 0, false, true));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->rect, (SIfRect{30, 20, 35, 26}));

    for (const uint16_t space : {uint16_t{0x20}, uint16_t{0xF0}})
    {
        const ItemPtr item(font->MakeGlyphItem(space, 0, 0, screen, 0xFFFFFFFFu, 0, false, false));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->texture, nullptr);
        // The added 1 is the shadow offset; a space takes the same room as a drawn glyph although
        // it has no texture.
        EXPECT_EQ(item->rect.Width(), font->widths[0x20] + 1);
    }

    // The caret is a line under the widest character, whatever character is asked for.
    const ItemPtr caret(font->MakeGlyphItem('W', 0, 0, screen, 0xFFFFFFFFu, 500, true, false));
    ASSERT_NE(caret, nullptr);
    EXPECT_TRUE(font->IsRasterised(1));
    EXPECT_FALSE(font->IsRasterised('W'));
    // The line fills the last of the five text rows and is 4 wide, the widest character of 3 + 1.
    // Its shadow lies one row down and one column right, in the sixth row that the shadow adds.
    EXPECT_EQ(GlyphCell(*font, 1), ".....\n.....\n.....\n.....\nTTTT.\n.SSSS\n");
}

TEST_F(FontTest, AGlyphOverflowingItsRowStartsARowAndAFullTextureStartsATexture)
{
    SetFontGlyphSourceFactory(&Boxes);
    g_boxWidth = 60; // cells of 61 x 50: four to a row of 256, five rows
    const std::unique_ptr<CIfFont> font = ReadDefinition(Definition("Any", 50));
    ASSERT_NE(font, nullptr);
    for (uint16_t k = 0; k < 21; ++k)
        font->AllocGlyph(static_cast<uint16_t>('a' + k));
    ASSERT_EQ(font->GetGlyphTextures().size(), 2u);
    for (uint16_t k = 0; k < 21; ++k)
    {
        // For k = 7 the place is column 3, row 1, or x 183 and y 50. For k = 20 the twenty cells
        // of the first texture are used up, and the glyph lands at 0, 0 of texture 1.
        SCOPED_TRACE(k);
        const CIfFont::SGlyphPlace& place = font->GetGlyphPlace(static_cast<uint16_t>('a' + k));
        EXPECT_EQ(place.x, (k % 4) * 61);
        EXPECT_EQ(place.y, (k / 4) % 5 * 50);
        EXPECT_EQ(place.texture, k / 20);
    }
    EXPECT_EQ(font->GetGlyphTextures()[0]->GetFrame(0)->m_width, 256);
    // 62 characters are the first row of the cell: 60 of text, the extra pixel and the newline.
    EXPECT_EQ(GlyphCell(*font, 'a' + 20).substr(0, 62), std::string(60, 'T') + ".\n");
}

TEST_F(FontTest, AGlyphBatchSendsEachTextureToTheDeviceOnce)
{
    SetFontGlyphSourceFactory(&Boxes);
    g_boxWidth = 60; // twenty cells to a texture
    // Declared before the font, so it is destroyed after the font and its textures.
    testsupport::FakeTextures textures;
    const std::unique_ptr<CIfFont> font = ReadDefinition(Definition("Any", 50));
    ASSERT_NE(font, nullptr);
    const auto unloads = [&textures]
    {
        return std::count(textures.Uploads().begin(), textures.Uploads().end(), "Unload");
    };
    {
        const CIfFont::GlyphBatch batch(*font);
        // A batch inside another must not send anything by itself, or the count after the block
        // would exceed 4.
        const CIfFont::GlyphBatch nested(*font);
        for (uint16_t k = 0; k < 21; ++k)
            delete font->MakeGlyphItem(static_cast<uint16_t>('a' + k), 0, 0, {}, 0xFFFFFFFFu, 0, false, true);
        EXPECT_EQ(unloads(), 2) << "the two new textures, cleared";
    }
    EXPECT_EQ(unloads(), 4) << "each texture once at the batch's end";
    EXPECT_EQ(GlyphCell(*font, 'a' + 20).substr(0, 62), std::string(60, 'T') + ".\n");
    EXPECT_EQ(GlyphCell(*font, 'a').substr(0, 62), std::string(60, 'T') + ".\n");
    // Without a batch every new glyph drops the device copy.
    for (uint16_t k = 0; k < 3; ++k)
        font->AllocGlyph(static_cast<uint16_t>('A' + k));
    // The three glyphs still fit into the second texture, which holds one so far, so no new
    // texture adds to the count: 4 + 3 = 7.
    EXPECT_EQ(unloads(), 7);
}

TEST_F(FontTest, ANewGlyphTextureIsSizedToTheGlyphsStillExpected)
{
    SetFontGlyphSourceFactory(&Boxes);
    // The first and the last case share face and height but not width, so cached widths would give
    // the last one the narrow boxes of the first.
    InterfaceSettings().SetDword("UseFontsCache", 0);
    struct Case
    {
        int32_t boxWidth;
        int16_t height;
        int64_t remainingArea;
        int32_t side;
    };
    // The side is a power of two from 32 to 256. For 5000 the limit is 4500: 64 x 64 = 4096 fits
    // and 128 x 128 does not. For 1000 the limit of 900 admits no size, and 32 is then raised to
    // 64 for a line of 40.
    const Case cases[] = {
        {8, 10, 1000000, 256}, // plenty to come
        {8, 10, 5000, 64},     // 64 x 64 is within nine tenths of it
        {8, 10, 100, 32},      // nothing fits: the smallest
        {8, 40, 1000, 64},     // 32 would be lower than a line: one larger
        {100, 10, 100, 128},   // never narrower than the glyph
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.remainingArea);
        g_boxWidth = c.boxWidth;
        const std::unique_ptr<CIfFont> font = ReadDefinition(Definition("Any", c.height));
        ASSERT_NE(font, nullptr);
        // Replaced after reading and before the first glyph, because that glyph creates the
        // texture and fixes its size.
        font->atlases.remainingArea = c.remainingArea;
        font->AllocGlyph('x');
        ASSERT_EQ(font->GetGlyphTextures().size(), 1u);
        EXPECT_EQ(font->GetGlyphTextures()[0]->GetFrame(0)->m_width, c.side);
        EXPECT_EQ(font->GetGlyphTextures()[0]->GetFrame(0)->m_height, c.side);
        // What is taken off is the glyph's cell, not the texture: 5000 - 9 * 10 = 4910. The last
        // case ends below zero, at 100 - 101 * 10 = -910.
        EXPECT_EQ(font->atlases.remainingArea, c.remainingArea - (c.boxWidth + 1) * c.height);
    }
}

TEST_F(FontTest, DejaVuGlyphsRasteriseWithTheShadowDownAndRight)
{
    CIfFont definition = Definition("Tahoma", 13, 400, 0, 1);
    definition.shadowY = 1;
    const std::unique_ptr<CIfFont> font = ReadDefinition(definition);
    ASSERT_NE(font, nullptr);
    for (const uint16_t code : {uint16_t{'H'}, uint16_t{'g'}, uint16_t{0x00C5}})
    {
        SCOPED_TRACE(code);
        font->AllocGlyph(code);
        const std::string cell = GlyphCell(*font, code);
        // One more than the advance, for the newline that ends each row of the map.
        const int32_t pitch = font->GlyphAdvance(code) + 1;
        int32_t text = 0;
        for (size_t i = 0; i < cell.size(); ++i)
        {
            if (cell[i] != 'T')
                continue;
            ++text;
            // Below and right of each text pixel lies text or shadow; the cell's top left row and column hold no
            // shadow.
            const char below = cell.at(i + static_cast<size_t>(pitch) + 1);
            EXPECT_TRUE(below == 'T' || below == 'S') << cell;
        }
        // Without text pixels the loop above would check nothing and pass.
        EXPECT_GT(text, 8) << cell;
        // A pixel blended between two colours would show as '?', so glyphs have to be drawn
        // without smoothed edges.
        EXPECT_EQ(cell.find('?'), std::string::npos) << cell;
        EXPECT_EQ(cell.substr(0, static_cast<size_t>(pitch)).find('S'), std::string::npos) << cell;
        for (int32_t row = 0; row * pitch < static_cast<int32_t>(cell.size()); ++row)
            EXPECT_NE(cell[static_cast<size_t>(row * pitch)], 'S') << cell;
    }
}

} // namespace
