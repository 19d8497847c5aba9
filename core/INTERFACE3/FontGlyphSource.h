#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CIfFont;

// Where an interface font's metrics come from: its line height and the advance of each character in whole pixels.
class IFontGlyphSource
{
public:
    virtual ~IFontGlyphSource() = default;
    virtual int32_t LineHeight() = 0;
    // The part of the line above the baseline.
    virtual int32_t Ascent() = 0;
    virtual int32_t Advance(char32_t code) = 0;
    // Draws a character at the cell's top left (its baseline one ascent down) into width x height bytes, rows top
    // down, 1 where the glyph covers the pixel; parts outside the cell are cut off.
    virtual void Render(char32_t code, int32_t width, int32_t height, uint8_t* cell) = 0;
};

// A font whose every character is a box of the same width: layouts that must not depend on a face. Its baseline
// lies a quarter of the height above the bottom.
class BoxFont : public IFontGlyphSource
{
public:
    BoxFont(int32_t width, int32_t height) : m_width(width), m_height(height) {}
    int32_t LineHeight() override { return m_height; }
    int32_t Ascent() override { return m_height - m_height / 4; }
    int32_t Advance(char32_t) override { return m_width; }
    // Every character is the box of the font's width and height at the cell's top left.
    void Render(char32_t, int32_t width, int32_t height, uint8_t* cell) override
    {
        for (int32_t y = 0; y < height && y < m_height; ++y)
            for (int32_t x = 0; x < width && x < m_width; ++x)
                cell[y * width + x] = 1;
    }

private:
    int32_t m_width;
    int32_t m_height;
};

// Makes the source of a font read from a style file (its pixel height set), or null with the reason.
using FontGlyphSourceFactory = std::unique_ptr<IFontGlyphSource> (*)(const CIfFont& font, std::string& error);
// The DejaVu face standing in for the font: from "Fonts\" of the file system, else the system's font folder.
std::unique_ptr<IFontGlyphSource> MakeDejaVuGlyphSource(const CIfFont& font, std::string& error);
// Installs a factory (null: the DejaVu faces).
void SetFontGlyphSourceFactory(FontGlyphSourceFactory factory);
FontGlyphSourceFactory GetFontGlyphSourceFactory();

// The interface settings of fonts, read at each use: "Charset", the character set fonts are made for (part of the
// width cache's key; 1 by default), and "UseFontsCache" (0: widths are measured every time and never cached).
uint32_t FontCharsetSetting();
bool UseFontsCacheSetting();
