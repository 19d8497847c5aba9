/*
 * Draws textured screen rectangles and supplies the memory they live in. Allocation takes a block
 * from a free list laid over pages, and deletion puts it back on top. Set fills an item anew and
 * Clone copies a look; both public draw calls end in DrawAt, which goes through reveal, clipping,
 * blinking and animation before it hands the rectangle to the driver. Drawing also changes the
 * item: its blink state and animation frame advance there, not in a separate update.
 */
#include "core/INTERFACE3/CTextItem.h"

#include "core/BlockList.h"
#include "core/INTERFACE3/ToolkitHooks.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/TextureState.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"

#include <algorithm>
#include <new>

namespace
{

constexpr int32_t PageBlocks = 1024;

union UPoolBlock
{
    UPoolBlock* next;
    alignas(std::max_align_t) unsigned char bytes[sizeof(CTextItem)];
};

struct SPool
{
    CBlockLink* pages = nullptr;
    UPoolBlock* free = nullptr;
    int32_t pageCount = 0;
    int32_t used = 0;
};

// The pages live until the process ends: an item freed by a static destructor still has its page.
SPool& Pool()
{
    static SPool* pool = new SPool;
    return *pool;
}

} // namespace

SItemDrawSettings& ItemDrawSettings()
{
    static SItemDrawSettings settings;
    return settings;
}

STextItemPoolStats GetTextItemPoolStats()
{
    return {Pool().pageCount, Pool().used};
}

void* CTextItem::operator new(size_t size)
{
    SPool& pool = Pool();
    if (size > sizeof(UPoolBlock))
        throw std::bad_alloc();
    if (pool.free == nullptr)
    {
        CBlockLink* page = BlockListAlloc(pool.pages, PageBlocks, sizeof(UPoolBlock));
        auto* blocks = static_cast<UPoolBlock*>(page->Data());
        // Linking from the last block down leaves block 0 on top, so a fresh page is handed out in
        // rising address order.
        for (int32_t i = PageBlocks - 1; i >= 0; --i)
        {
            blocks[i].next = pool.free;
            pool.free = &blocks[i];
        }
        ++pool.pageCount;
    }
    UPoolBlock* block = pool.free;
    pool.free = block->next;
    ++pool.used;
    // Clearing wipes the link too, so the list head has to move on before this.
    std::fill(std::begin(block->bytes), std::end(block->bytes), static_cast<unsigned char>(0));
    return block;
}

void CTextItem::operator delete(void* block)
{
    if (block == nullptr)
        return;
    SPool& pool = Pool();
    // The destructor has run by now, so the link may overwrite the item. The block freed last is
    // reused first, and pages are not given back.
    auto* freed = static_cast<UPoolBlock*>(block);
    freed->next = pool.free;
    pool.free = freed;
    --pool.used;
}

CTextItem::CTextItem(const SIfRect& rect) : rect(rect), visibleTop(rect.top), visibleBottom(rect.bottom) {}

CTextItem::~CTextItem()
{
    SetSound(nullptr);
    SetTexture(nullptr);
}

void CTextItem::SetSound(void* wave)
{
    if (sound != nullptr)
        GetToolkitHooks().waveRelease(sound);
    sound = wave;
}

void CTextItem::SetTexture(CTexture* newTexture)
{
    // The new reference is counted before the old one goes, so setting the same texture again
    // cannot drop its count to zero in between.
    if (newTexture != nullptr)
        ++newTexture->m_refs;
    if (texture != nullptr)
        TextureRelease(texture);
    texture = newTexture;
}

int32_t CTextItem::Set(const SItemUv& newUv, CTexture* newTexture, int32_t frame, uint32_t newColour,
                       int32_t blinkPeriod, int32_t smooth, int32_t alphaBlend, int32_t windowStart,
                       int32_t windowLength, uint32_t newRevealTick)
{
    uv = newUv;
    SetTexture(newTexture);
    colour = newColour;
    // Writing the whole word also clears BlinkHiddenFlag; a steady item would otherwise stay
    // hidden, since DrawAt updates the flag only for blinking ones.
    flags = static_cast<uint16_t>((frame & FrameMask) | (alphaBlend != 0 ? AlphaBlendFlag : 0) |
                                  (smooth == 0 ? PointSampledFlag : 0));
    // A period is half a cycle. Period 10 with start 0 and length 0 gives cycle 20 and end 10,
    // shown in phases 0 to 9; start 15 with length 10 gives end 25 % 20 = 5, shown from 15 to 19
    // and from 0 to 4.
    const uint32_t cycle = static_cast<uint32_t>(2 * blinkPeriod) & 0xFFFFu;
    blinkCycle = static_cast<uint16_t>(cycle);
    blinkStart = static_cast<uint16_t>(windowStart);
    // The cycle is tested too because it can wrap in 16 bits: period 32768 gives 65536, kept as 0,
    // and the modulo below would divide by zero.
    if (blinkPeriod == 0 || cycle == 0)
        blinkEnd = 0;
    else
    {
        const uint32_t length = static_cast<uint32_t>(windowLength != 0 ? windowLength : blinkPeriod);
        blinkEnd = static_cast<uint16_t>((static_cast<uint32_t>(windowStart) + length) % cycle);
    }
    visibleTop = rect.top;
    visibleBottom = rect.bottom;
    revealTick = newRevealTick;
    SetSound(nullptr);
    animation = 0;
    return 1;
}

CTextItem* CTextItem::Clone(const CTextItem& other)
{
    return CloneWithColour(other, other.colour);
}

CTextItem* CTextItem::CloneWithColour(const CTextItem& other, uint32_t newColour)
{
    // The copy starts with its whole rectangle visible and a reveal tick of 0, so it can draw at
    // once, and with no animation it shows the frame in its flags.
    auto* item = new CTextItem(other.rect);
    item->SetTexture(other.texture);
    item->colour = newColour;
    item->flags = other.flags;
    item->blinkCycle = other.blinkCycle;
    item->blinkStart = other.blinkStart;
    item->blinkEnd = other.blinkEnd;
    item->uv = other.uv;
    return item;
}

void CTextItem::MoveBy(int32_t dx, int32_t dy)
{
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
    visibleTop += dy;
    visibleBottom += dy;
}

void CTextItem::Draw(uint32_t drawFlags)
{
    DrawAt(false, 0, drawFlags);
}

int32_t CTextItem::DrawClipped(int32_t offset, uint32_t drawFlags)
{
    return DrawAt(true, offset, drawFlags);
}

int32_t CTextItem::DrawAt(bool clipped, int32_t offset, uint32_t drawFlags)
{
    const uint32_t tick = InterfaceTick();
    // The item appears from its reveal tick on; 0 is answered for this case alone.
    if (revealTick > tick)
        return 0;
    // An item clipped away counts as drawn, but its blink and animation stand still meanwhile.
    if (clipped && visibleBottom <= visibleTop)
        return 1;
    if (blinkCycle != 0)
    {
        // A window whose end lies before its start runs over the end of the cycle, hence the "or"
        // below. Equal bounds show nothing.
        const uint32_t phase = tick % blinkCycle;
        bool shown = false;
        if (blinkStart < blinkEnd)
            shown = blinkStart <= phase && phase < blinkEnd;
        else if (blinkEnd < blinkStart)
            shown = phase >= blinkStart || phase < blinkEnd;
        flags = static_cast<uint16_t>(shown ? flags & ~BlinkHiddenFlag : flags | BlinkHiddenFlag);
    }
    if (texture == nullptr || (flags & BlinkHiddenFlag) != 0)
        return 1;

    if ((animation & AnimatedBit) == 0)
        GraphTextureSelect(texture, flags & FrameMask, CTextureFrame::FullDetail);
    else
    {
        const uint32_t frame = (animation >> 16) & 0xFFFu;
        GraphTextureSelect(texture, frame, CTextureFrame::FullDetail);
        // At least 1, or the modulo would divide by zero. The old frame is already selected for
        // this draw: with 4 ticks per frame the step comes in draws at ticks 3, 7 and 11 after the
        // start.
        const uint32_t ticksPerFrame = std::max<uint32_t>(animation & 0xFFFFu, 1u);
        if ((tick - animationStart) % ticksPerFrame == ticksPerFrame - 1)
        {
            if (frame == static_cast<uint32_t>(texture->GetFrameCount()))
                animationStep = (animation & BackAndForthBit) != 0 ? -1 : ((animation & LoopBit) != 0 ? 1 : 0);
            else if (frame == 0)
                animationStep = 1; // every animation moves up from its first frame
            // The step is widened with its sign and the sum cut to 12 bits, so -1 takes frame 5 to
            // 4; the other bits of the word are kept.
            const uint32_t next = (frame + static_cast<uint32_t>(static_cast<int32_t>(animationStep))) & 0xFFFu;
            animation = (animation & ~(0xFFFu << 16)) | (next << 16);
        }
    }

    if ((flags & AlphaBlendFlag) != 0)
        GraphDriver.GraphBlendAlpha();
    const bool smooth = (flags & PointSampledFlag) == 0;
    GraphDriver.GraphBilinear(smooth ? 1 : 0);

    const SItemDrawSettings& settings = ItemDrawSettings();
    const float dx = smooth ? settings.filteredOffsetX : settings.pointOffsetX;
    const float dy = smooth ? settings.filteredOffsetY : settings.pointOffsetY;
    const float x0 = static_cast<float>(rect.left) + dx;
    const float x1 = static_cast<float>(rect.right) + dx;
    float y0 = static_cast<float>(rect.top) + dy;
    float y1 = static_cast<float>(rect.bottom) + dy;
    float v0 = uv.v0;
    float v1 = uv.v1;
    if (clipped)
    {
        // The cuts must take from the texture what the visible band takes from the rectangle, or
        // the picture would be squeezed.
        y0 = static_cast<float>(visibleTop + offset) + dy;
        y1 = static_cast<float>(visibleBottom + offset) + dy;
        v0 += topCut;
        v1 -= bottomCut;
    }

    // Items keep 0xAARRGGBB; the lit rectangle of the drawing table takes 0xAABBGGRR.
    const uint32_t driverColour = (colour & 0xFF00FF00u) | (colour & 0xFFu) << 16 | ((colour >> 16) & 0xFFu);
    if ((drawFlags & 0x2) != 0)
    {
        // Overlay items lie just before the far depth, 0.999 by default; with depth testing in use
        // it is off for this one draw, so depths already stored cannot hide them.
        const float depth = settings.farDepth - 0.001f;
        if (settings.depthTest != 0)
        {
            GraphDriver.GraphZTest(0);
            GraphDriver.GraphDrawLitRect(x0, x1, y0, y1, uv.u0, uv.u1, v0, v1, driverColour, depth);
            GraphDriver.GraphZTest(1);
        }
        else
        {
            GraphDriver.GraphTextureEnable(0);
            GraphDriver.GraphDrawLitRect(x0, x1, y0, y1, uv.u0, uv.u1, v0, v1, driverColour, depth);
        }
        return 1;
    }
    const float depth = (drawFlags & 0x1) != 0 ? 0.0005f : (settings.depthTest != 0 ? 0.001f : 0.5f);
    GraphDriver.GraphDrawLitRect(x0, x1, y0, y1, uv.u0, uv.u1, v0, v1, driverColour, depth);
    return 1;
}
