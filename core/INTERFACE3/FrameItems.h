#pragma once

#include "core/INTERFACE3/CIfStyleSet.h"

#include <cstdint>
#include <vector>

class CTextItem;
class CTexture;

// Flags of one frame piece's items: the horizontal anchor of a cut (bits 0-1: 0 start, 1 centre, 2 random, 3 end),
// no horizontal cut (the whole source stretched), the vertical anchor (bits 4-5), no vertical cut, and sizes in
// design units (destination sizes divided by the dialog-unit factors before they become texels).
namespace PieceFlags
{
inline constexpr uint32_t AnchorXMask = 0x3;
inline constexpr uint32_t NoCutX = 0x4;
inline constexpr uint32_t AnchorYMask = 0x30;
inline constexpr uint32_t NoCutY = 0x40;
inline constexpr uint32_t DesignUnits = 0x80;
} // namespace PieceFlags

// The texture of a style texture word (bits 0-7 the style texture, the bits above the frame), or null.
CTexture* StyleTextureOf(int32_t textureWord);

// Appends the item that shows `source` of a texture frame over `destination`, cut at its anchor unless told not
// to (so a destination larger than the source reads on past the source and the texture repeats). 1, or 0 when no
// item could be made (no texture, an empty destination or source).
int32_t AddPieceItem(std::vector<CTextItem*>& items, const SIfRect& destination, const SIfRect& source,
                     CTexture* texture, int32_t frame, uint32_t flags, float scale);
// Runs of items that repeat the middle of a source (between its caps) along y or x; the caps show once at the
// ends.
void TilePieceVertically(std::vector<CTextItem*>& items, const SIfRect& destination, const SIfRect& source,
                         CTexture* texture, int32_t frame, int32_t topCap, int32_t bottomCap, uint32_t flags,
                         float scale);
void TilePieceHorizontally(std::vector<CTextItem*>& items, const SIfRect& destination, const SIfRect& source,
                           CTexture* texture, int32_t frame, int32_t leftCap, int32_t rightCap, uint32_t flags,
                           float scale);

// The items of a window's frame and background for a rectangle in one visual state of a style set: corners as
// they are, edges and centre cut, stretched, wrapped or repeated to fit. Pieces without texture or area draw
// nothing. Answers the number of items appended.
int32_t BuildStyleFrameItems(std::vector<CTextItem*>& items, const SIfRect& rect, const CIfStyleSet& set,
                             int32_t visualState);

// The items of a picture made of a grid of texture frames (cols x rows tiles per frame, `frames` such pictures),
// showing the fractions left, right, top, bottom of it over `rect`. With smoothing and more than one tile each
// tile keeps a border of 2 texels for filtering. 1, or 0 when an item cannot be made.
int32_t BuildPictureItemList(std::vector<CTextItem*>& items, const SIfRect& rect, CTexture* texture, float left,
                             float right, float top, float bottom, int32_t cols, int32_t rows, int32_t frames,
                             int32_t smooth, int32_t alphaBlend);

// The interface's own random numbers (0 to 32767) for random anchors, apart from the game's streams.
int32_t InterfaceRandom();
void SeedInterfaceRandom(uint32_t seed);
