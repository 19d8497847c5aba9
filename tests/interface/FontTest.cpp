#include "core/CMemoryStream.h"
#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/FontGlyphSource.h"
#include "platform/FontFace.h"
#include "tests/core/FileSystemFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

namespace
{

int32_t g_boxWidth = 6;

std::unique_ptr<IFontGlyphSource> Boxes(const CIfFont& font, std::string&)
{
    return std::make_unique<BoxFont>(g_boxWidth, font.pixelHeight);
}

// Reads a font definition as the style file holds it; null when refused.
std::unique_ptr<CIfFont> ReadDefinition(const CIfFont& definition, float unitY = 1.0f)
{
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
        uint8_t length = 0;
        in.ReadByte(length);
        font.reset(CIfFont::Read(in, length, unitY));
    }
    delete[] block;
    return font;
}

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

class FontTest : public FileSystemFixture
{
protected:
    ~FontTest() override
    {
        SetFontGlyphSourceFactory(nullptr);
        FontCharsetSetting() = 1;
        UseFontsCacheSetting() = true;
        g_boxWidth = 6;
    }
    int32_t CacheFiles() const
    {
        const auto folder = m_dir.Path() / "output" / "FontsCache";
        if (!std::filesystem::exists(folder))
            return 0;
        return static_cast<int32_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
    }
};

TEST_F(FontTest, WidthsGrowByOneTakeTheSpaceFor0xF0AndTheCaretIsTheWidest)
{
    SetFontGlyphSourceFactory(&Boxes);
    const std::unique_ptr<CIfFont> font = ReadDefinition(Definition("Any", 7), 2.0f);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->pixelHeight, 14);
    EXPECT_EQ(font->metricsHeight, 14);
    EXPECT_EQ(font->widths[0], 6);
    EXPECT_EQ(font->widths['A'], 7);
    EXPECT_EQ(font->widths[0xF0], 7);
    EXPECT_EQ(font->widths[0xFFFF], 1);
    EXPECT_EQ(font->widest, 7);
    EXPECT_EQ(font->widths[1], 7);
}

TEST_F(FontTest, FontsWiderOrHigherThanAGlyphAtlasAreRefused)
{
    SetFontGlyphSourceFactory(&Boxes);
    UseFontsCacheSetting() = false; // every case measures its own boxes
    struct Case
    {
        int32_t boxWidth;
        int8_t shadowX;
        bool read;
    };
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
    const int64_t before = platform::FontFace::MeasuredGlyphs();
    const std::unique_ptr<CIfFont> first = ReadDefinition(Definition("Tahoma", 13));
    ASSERT_NE(first, nullptr);
    const int64_t measured = platform::FontFace::MeasuredGlyphs() - before;
    EXPECT_GT(measured, 1000);
    EXPECT_EQ(CacheFiles(), 1);
    EXPECT_GT(first->widths['W'], first->widths['i']);
    EXPECT_GE(first->metricsHeight, 13);

    const std::unique_ptr<CIfFont> again = ReadDefinition(Definition("Tahoma", 13));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(platform::FontFace::MeasuredGlyphs() - before, measured);
    EXPECT_EQ(again->widths, first->widths);
    EXPECT_EQ(CacheFiles(), 1);

    FontCharsetSetting() = 0;
    ASSERT_NE(ReadDefinition(Definition("Tahoma", 13)), nullptr);
    EXPECT_EQ(platform::FontFace::MeasuredGlyphs() - before, 2 * measured);
    EXPECT_EQ(CacheFiles(), 2);

    const std::unique_ptr<CIfFont> mono = ReadDefinition(Definition("Courier", 13));
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(mono->widths['W'], mono->widths['i']);
}

} // namespace
