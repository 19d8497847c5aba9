#pragma once

#include "core/INTERFACE3/CIfStyleSet.h"

#include <cstdint>

class CStream;
class CTexture;

// The two kinds of interface style file, told apart by their entry's type word: version 2 adds global style flags
// and a scale per style set, and numbers style sets with 16 bits.
inline constexpr uint32_t StyleFileVersion1 = 0x01004449u;
inline constexpr uint32_t StyleFileVersion2 = 0x02004449u;

// Loads the texture of a style texture name (one reference for the caller), or null.
using StyleTextureLoader = CTexture* (*)(const char* name);

// Reads a style file of the file system into the style data, for the current screen. 1, or 0 with a trace line
// when the file is missing, of another type word or damaged; the data is then partly filled.
int32_t ReadInterfaceStyle(const char* fileName);
// The same from a stream whose version is known, for a screen of the given size. Null loader: the texture files
// "Interface\NAME.tex".
int32_t ReadInterfaceStyleStream(CStream& stream, uint32_t version, int32_t screenWidth, int32_t screenHeight,
                                 StyleTextureLoader loadTexture = nullptr);
// Points every style texture at its variant in a subfolder of its own folder ("Interface\Frame.tex" with "Winter":
// "Interface\Winter\Frame.tex") where the file system has one and the texture does not show it yet; textures
// without a variant keep their picture. Answers the number of textures changed.
int32_t RetargetStyleTextures(const char* folder);
// Reads the style set that comes next among a style file's sets (its number into `number`) for the present style
// data: its dialog-unit factors and global flags, its tables for the font and sound numbers. Null (number -1) at
// the sets' end or when the stream fails.
CIfStyleSet* ReadStyleSet(CStream& stream, uint32_t version, int32_t& number);
// Empties the style data (program end).
void ReleaseInterfaceStyle();

// The destination coordinate of a piece's source coordinate: times the factor, rounded half up.
int32_t ScaleStyleCoordinate(int32_t source, float factor);

// The rectangle of the given size centred on the screen (whole pixels, integer division).
SIfRect& CenterRectOnScreen(SIfRect& out, int32_t width, int32_t height);
