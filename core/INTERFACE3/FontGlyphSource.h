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
    virtual int32_t Advance(char32_t code) = 0;
};

// A font whose every character is a box of the same width: layouts that must not depend on a face.
class BoxFont : public IFontGlyphSource
{
public:
    BoxFont(int32_t width, int32_t height) : m_width(width), m_height(height) {}
    int32_t LineHeight() override { return m_height; }
    int32_t Advance(char32_t) override { return m_width; }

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

// The character set fonts are made for (part of the width cache's key) and whether widths are cached.
uint32_t& FontCharsetSetting();
bool& UseFontsCacheSetting();
