#pragma once

#include "core/INTERFACE3/CIfFont.h"

#include <cstdint>
#include <string>
#include <vector>

class CStream;

// One frame piece as the style file stores it: the texture word (negative: none; bits 0-7 the style texture,
// the bits above its frame) and the source rectangle in texels.
struct StylePieceSource
{
    int16_t texture = -1;
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;
};

// One visual state: its key, its record block (font number, sound number, then records each led by a header word
// of number << 16 | data word count) and its nine pieces. An empty block is written as none.
struct StyleStateSource
{
    int16_t key = 0;
    std::vector<uint32_t> block;
    StylePieceSource pieces[9];
};

struct StyleSetSource
{
    uint16_t number = 0;
    uint32_t flags = 0;
    float scale = 1.0f; // version 2 only
    std::vector<StyleStateSource> states;
};

// The whole content of an interface style file.
struct StyleFileSource
{
    int16_t designWidth = 640;
    int16_t designHeight = 480;
    float unitX = 1.0f;
    float unitY = 1.0f;
    uint32_t globalFlags = 0; // version 2 only
    std::vector<std::string> textures;
    std::vector<std::string> sounds;
    std::vector<CIfFont> fonts;
    std::vector<StyleSetSource> sets;
};

// Writes the content of a style file of the given version (its type word; the entry carries it). Answers the bytes,
// or nothing with the reason in `error`: an unknown version, a name that is empty or longer than 254 characters, a
// set number the version cannot hold, a negative state key or a record block longer than 255 words.
std::vector<uint8_t> WriteStyleFile(const StyleFileSource& source, uint32_t version, std::string& error);

// Writes one style set as a style file of the version holds it among its sets (its number first); false with the
// reason as for WriteStyleFile.
bool WriteStyleSet(CStream& stream, const StyleSetSource& set, uint32_t version, std::string& error);
