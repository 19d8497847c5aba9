#pragma once

#include "core/INTERFACE3/CIfStyleSet.h"

#include <cstddef>
#include <cstdint>

class CTexture;

// Texture coordinates of an item: left, right, top, bottom as fractions of the texture.
struct SItemUv
{
    float u0 = 0.0f;
    float u1 = 0.0f;
    float v0 = 0.0f;
    float v1 = 0.0f;
};

// How items meet the device: the pixel-centre offsets (x, y) for filtered and point-sampled drawing, the far depth
// of overlay items and whether the interface draws with depth testing. The graphics set-up may change them.
struct SItemDrawSettings
{
    float filteredOffsetX = 0.0f;
    float filteredOffsetY = 0.0f;
    float pointOffsetX = 0.0f;
    float pointOffsetY = 0.0f;
    float farDepth = 1.0f;
    int32_t depthTest = 1;
};
SItemDrawSettings& ItemDrawSettings();

// One drawable piece of a window (glyph, picture, frame piece, caret, highlight): a textured screen rectangle that
// may blink, wait to be revealed and step through the frames of its texture. Items come from a pool of pages of
// 1024 blocks, so laying out text allocates nothing per glyph once the pool has grown.
class CTextItem
{
public:
    // Flag bits: bits 0-12 the texture frame.
    inline static constexpr uint16_t FrameMask = 0x1FFF;
    inline static constexpr uint16_t AlphaBlendFlag = 0x2000;
    inline static constexpr uint16_t BlinkHiddenFlag = 0x4000;
    inline static constexpr uint16_t PointSampledFlag = 0x8000;
    // Animation word: bits 0-15 ticks per frame, 16-27 the current frame.
    inline static constexpr uint32_t AnimatedBit = 0x10000000;
    inline static constexpr uint32_t LoopBit = 0x20000000;
    inline static constexpr uint32_t BackAndForthBit = 0x40000000;

    explicit CTextItem(const SIfRect& rect);
    virtual ~CTextItem();
    CTextItem(const CTextItem&) = delete;
    CTextItem& operator=(const CTextItem&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Sets the look; blink period 0 is steady, a window length 0 is the period. Answers 1.
    int32_t Set(const SItemUv& uv, CTexture* texture, int32_t frame, uint32_t colour, int32_t blinkPeriod,
                int32_t smooth, int32_t alphaBlend, int32_t windowStart, int32_t windowLength, uint32_t revealTick);
    // A new item with other's rectangle, texture, colour, flags, blink and coordinates (not its reveal, animation
    // or cuts).
    static CTextItem* Clone(const CTextItem& other);
    static CTextItem* CloneWithColour(const CTextItem& other, uint32_t colour);
    void SetTexture(CTexture* texture);
    // Keeps a reveal sound (a reference the caller gives up), releasing the one held before.
    void SetSound(void* wave);
    void MoveBy(int32_t dx, int32_t dy);

    // Draws the item (flags 0x1 near depth, 0x2 the overlay pass).
    void Draw(uint32_t flags);
    // Draws the item between its visible top and bottom moved down by offset; 0 while it waits to be revealed.
    int32_t DrawClipped(int32_t offset, uint32_t flags);

    CTexture* texture = nullptr;
    SIfRect rect;
    SItemUv uv;
    float topCut = 0.0f;
    float bottomCut = 0.0f;
    uint32_t colour = 0;
    uint16_t flags = 0;
    uint16_t blinkCycle = 0;
    uint16_t blinkStart = 0;
    uint16_t blinkEnd = 0;
    uint32_t revealTick = 0;
    uint32_t animation = 0;
    uint32_t animationStart = 0;
    int8_t animationStep = 0;
    void* sound = nullptr; // one reference through the toolkit's wave hooks
    int32_t visibleTop = 0;
    int32_t visibleBottom = 0;

    int32_t GetAnimationFrame() const { return static_cast<int32_t>((animation >> 16) & 0xFFFu); }

private:
    int32_t DrawAt(bool clipped, int32_t offset, uint32_t flags);
};

// The pool of item blocks: the number of pages and of blocks in use (for tests and the benchmark).
struct STextItemPoolStats
{
    int32_t pages = 0;
    int32_t used = 0;
};
STextItemPoolStats GetTextItemPoolStats();
