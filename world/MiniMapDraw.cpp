// Drawing the minimap picture: cell colours, the camera area, object marks and their halos, the game rectangle frame,
// rectangle redraws and the incremental refresh.
#include "app/state/CGame.h"
#include "app/state/StubCalls.h"
#include "graphics/services/CRenderHooks.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"
#include "players/CGamePlayer.h"
#include "world/CMiniMapView.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/MiniMap.h"
#include "world/MiniMapState.h"

#include <algorithm>
#include <vector>

namespace
{

using namespace minimapbits;

// Offsets inside a relief palette of three 128-entry rows: ground at or above the base height,
// ground below it at 128, ground under water at 256. The second palette repeats this layout from
// 384, and its last entry, 384 + 256 + 127 = 767, ends just before the resource colours.
constexpr int32_t ReliefRow = 128;
constexpr int32_t ReliefWaterRow = 256;
constexpr int32_t ReliefPalette2 = 384;
// Clamping a shade to this keeps it inside its own 128-entry row, so extreme heights cannot run
// into the next row.
constexpr int32_t ShadeMax = 127;
constexpr int32_t LegendResources = 768;
constexpr int32_t LegendCellTypes = 896;
constexpr int32_t LegendTunnel = 912;
constexpr int32_t LegendNoTunnel = 913;
constexpr int32_t LegendBackground = 914;
constexpr int32_t LegendFrame = 1011;
constexpr int32_t LegendDefault = 1012;
constexpr int32_t LegendLiquid = 1013;
constexpr int32_t LegendDeepLiquid = 1015;
constexpr int32_t LegendSurfaces = 1016;
// The low seven bits of a resource byte must exceed this, so values 113 to 127 are coloured and,
// once halved, reach legend offsets 56 to 63.
constexpr int32_t ResourceThreshold = 112;
// Stands in for the height layer on any level other than 0, so tunnel cells are compared with the
// water at one fixed ground height.
constexpr int32_t TunnelGround = 2048;
// Only the low 13 bits of a water word are compared with the ground height.
constexpr uint16_t WaterLevelMask = 0x1FFF;
// The highest liquid kind with a colour of its own (entries 1013 + kind end with the legend).
constexpr int32_t LiquidKindMax = SMiniMapState::LegendSize - 1 - LegendLiquid;
// Both ends are inclusive; kinds in this range are marked only while one of the SmallKinds flag
// bits is set.
constexpr uint32_t KindUnitsFirst = 0x10;
constexpr uint32_t KindUnitsLast = 0x30;
constexpr int32_t KindBuilding = 0x40;
// Also the row used for a side number outside 0 to 31, so the colour table index stays in range.
constexpr int32_t UnownedSide = 16;
constexpr int32_t SideCount = 32;
constexpr int32_t SideColumns = 4;
// The mark column of object kinds 0x10 to 0xCF by kind >> 4, less 1; lower kinds and kinds 0xD0 and above use 0.
constexpr int32_t KindColumns[12] = {0, 1, 0, 2, 0, 0, 1, 2, 3, 0, 0, 0};
// Values of the flag bits under ModeMask. The remaining values 0, 6 and 7 have no case in
// CellColour and get the default legend colour.
constexpr int32_t ModeCellType = 1;
constexpr int32_t ModeRelief1 = 2;
constexpr int32_t ModeRelief2 = 3;
constexpr int32_t ModeLiquid = 4;
constexpr int32_t ModeTunnel = 5;

SMiniMapState& S()
{
    return MiniMapModule();
}

// For example, kind 0x40 gives row 3 and so column 2. A kind below 0x10 gives row -1 and kind 0xD0
// gives row 12, so both fail the range test and use column 0.
int32_t KindColumn(int32_t kind)
{
    const int32_t row = (kind >> 4) - 1;
    return row >= 0 && row < static_cast<int32_t>(std::size(KindColumns)) ? KindColumns[row] : 0;
}

// Adds the configured extras to each channel and stops at 255. With the defaults 0xFF204060
// becomes 0xFF20D660, since green 64 + 150 = 214. Saturation loses information, so the plain
// colour cannot be computed back and must come from frame 2.
uint32_t Highlight(uint32_t c)
{
    const SMiniMapSettings& m = MiniMapSettings();
    uint32_t alpha = c >> 24;
    // A fully transparent colour takes the configured alpha; any other alpha is kept as it is.
    if (alpha == 0)
        alpha = static_cast<uint32_t>(m.highlightAlpha) & 0xFF;
    // Red in the low byte, blue in the third.
    const auto add = [](uint32_t channel, int32_t extra)
    {
        // A negative extra counts as 0, so the settings can brighten a channel but not darken it.
        return std::min<uint32_t>(channel + static_cast<uint32_t>(std::max(extra, 0)), 255);
    };
    const uint32_t red = add(c & 0xFF, m.highlightRed);
    const uint32_t green = add(c >> 8 & 0xFF, m.highlightGreen);
    const uint32_t blue = add(c >> 16 & 0xFF, m.highlightBlue);
    return alpha << 24 | blue << 16 | green << 8 | red;
}

// The pointer of frame 0 stands for all four frames here; functions that touch texels test this
// first.
bool HasImage()
{
    return S().image != nullptr && S().frame[0] != nullptr;
}

// The texel of a cell; false outside the region or the frames.
bool TexelOf(int32_t x, int32_t y, int32_t& tx, int32_t& ty)
{
    const SMiniMapState& s = S();
    tx = x - s.region.left;
    ty = y - s.region.top;
    // The region can be larger than the picture, so the texel is also checked against the texture
    // size.
    return x >= s.region.left && x < s.region.right && y >= s.region.top && y < s.region.bottom && tx >= 0 && ty >= 0 &&
           tx < s.size && ty < s.size;
}

// Tests the texture bounds only, not the region: the thickened frame line can step past the edge.
bool InFrame(int32_t tx, int32_t ty)
{
    return tx >= 0 && ty >= 0 && tx < S().size && ty < S().size;
}

// Rows are 1 << shift texels apart. With shift 7, texel (5, 3) is at 5 + 3 * 128 = 389. Nothing is
// checked here, so callers must have clipped the texel before.
int32_t Index(int32_t tx, int32_t ty)
{
    return tx + (ty << S().shift);
}

// Picks the plain colour of a cell, without the camera's brightening. The terrain picture comes
// first, then resources, then the colour mode. The cell and level must already be checked, because
// the layers are indexed directly.
uint32_t CellColour(const CW& world, int32_t x, int32_t y, int32_t level, bool resourceShown)
{
    const SMiniMapState& s = S();
    const CCellLayers& layers = CellLayers();
    const int32_t cell = CellIndex(x, y);
    const uint8_t resource = layers.resource[cell];
    const bool resourceColour = resourceShown && (resource & 0x7F) > ResourceThreshold;
    const int32_t g = level != 0 ? TunnelGround : layers.height[cell];
    const int32_t w = layers.water[cell] & WaterLevelMask;
    const int32_t liquid = LegendLiquid + std::min<int32_t>(world.m_liquidKind, LiquidKindMax);
    const uint32_t flags = world.m_dwFlags;
    // The picture is used only while the tunnel level is off; otherwise the colour is worked out
    // from the layers.
    if ((flags & minimapflags::TerrainPicture) != 0 && (flags & minimapflags::TunnelLevel) == 0 &&
        s.picturePixels != nullptr)
    {
        if (resourceColour)
            return s.legend[LegendResources + ((resource >> 1) & 63)];
        // The picture is stored row by row from the top left corner of the world's rectangle, not
        // of the shown region. The product is taken in 64 bits, and an index outside the frame
        // gives 0.
        const int64_t index = static_cast<int64_t>(y - world.m_rect.top) * s.pictureWidth + (x - world.m_rect.left);
        const CTextureFrame* frame = s.picture->GetFrame(0);
        return index >= 0 && index < frame->GetPixelWords() ? s.picturePixels[index] : 0;
    }
    // Here a resource under water is hidden by the liquid colour, while the terrain picture branch
    // shows it whatever the water level.
    if (resourceColour)
        return g < w ? s.legend[liquid] : s.legend[LegendResources + (resource & 0x7F) / 2];
    // A shade step of 0 or less would divide by zero or turn the shading round, so at least 1 is
    // used.
    const int32_t step = std::max(world.m_nShadeStep, 1);
    switch (static_cast<int32_t>(flags & minimapflags::ModeMask))
    {
        case ModeCellType:
            return s.legend[LegendCellTypes + (layers.cellWord[cell] & CCellLayers::CellTypeMask)];
        case ModeRelief1:
        case ModeRelief2:
        {
            const int32_t p = (flags & minimapflags::ModeMask) == ModeRelief1 ? 0 : ReliefPalette2;
            if (g >= w)
            {
                // With base 1000 and step 50, ground 1220 gives shade 4 and entry p + 4, and
                // ground 880 gives -2 and entry p + 130. Division truncates toward zero, so ground
                // 960 gives shade 0 and still uses the upper row.
                const int32_t shade = (g - world.m_nBaseHeight) / step;
                return shade >= 0 ? s.legend[p + std::min(shade, ShadeMax)]
                                  : s.legend[p + ReliefRow + std::min(-shade, ShadeMax)];
            }
            // Liquid kinds from 2 up get one flat colour; only the lower kinds are shaded by
            // depth.
            if (world.m_liquidKind >= 2)
                return s.legend[LegendDeepLiquid];
            // Depth is shaded in the same steps: water at 1100 over ground at 900 with step 50
            // gives entry p + 256 + 4.
            return s.legend[p + ReliefWaterRow + std::min((w - g) / step, ShadeMax)];
        }
        case ModeLiquid:
            return g < w ? s.legend[liquid]
                         : s.legend[LegendSurfaces + (layers.surface[cell] & CCellLayers::SurfaceKindMask)];
        case ModeTunnel:
            return s.legend[(layers.cellWord[cell] & CCellLayers::TunnelDug) != 0 ? LegendTunnel : LegendNoTunnel];
        // Reached, for instance, in mode 0 with resources switched on, for a cell whose resource
        // value is too low to be coloured.
        default:
            return s.legend[LegendDefault];
    }
}

// Brightens (on) or restores a texel of frame 0 and keeps its state bit.
void SetInView(int32_t index, bool on)
{
    SMiniMapState& s = S();
    uint32_t& state = s.frame[3][index];
    // The state bit keeps a texel from being brightened twice, as Highlight works on what frame 0
    // already holds. Only the dirty flag is set here; the callers grow the dirty rectangle for the
    // whole area afterwards.
    if (on && (state & InView) == 0)
    {
        state |= InView;
        s.frame[0][index] = Highlight(s.frame[0][index]);
        s.dirty[0] = 1;
    }
    else if (!on && (state & InView) != 0)
    {
        state &= ~InView;
        s.frame[0][index] = s.frame[2][index];
        s.dirty[0] = 1;
    }
}

// A cell rectangle clipped to the region, as texels.
bool RegionTexels(int32_t left, int32_t top, int32_t right, int32_t bottom, CInt4& texels)
{
    const SMiniMapState& s = S();
    const int32_t l = std::max(left, s.region.left) - s.region.left;
    const int32_t t = std::max(top, s.region.top) - s.region.top;
    // The right and bottom edges are exclusive and are also cut to the texture size, so the result
    // can index the frames directly. When false is returned the rectangle is empty or inverted and
    // must not be used.
    const int32_t r = std::min({right, s.region.right, s.region.left + s.size}) - s.region.left;
    const int32_t b = std::min({bottom, s.region.bottom, s.region.top + s.size}) - s.region.top;
    texels = CInt4(l, t, r, b);
    return l < r && t < b;
}

// One texel of the game rectangle frame drawn or erased.
void FrameTexel(int32_t tx, int32_t ty, int32_t draw)
{
    if (!InFrame(tx, ty))
        return;
    SMiniMapState& s = S();
    const int32_t index = Index(tx, ty);
    uint32_t& state = s.frame[3][index];
    if (draw != 0)
    {
        state |= Frame;
        // Only the picture loses the mark's colour here; the state word keeps it for the erase
        // below.
        s.frame[1][index] = s.legend[LegendFrame];
    }
    else
    {
        state &= ~Frame;
        // Brings back the mark or halo colour kept in the state word, or 0 where there was none.
        s.frame[1][index] = state & ~Flags;
    }
}

void FramePoint(int32_t tx, int32_t ty, int32_t draw)
{
    const SMiniMapState& s = S();
    FrameTexel(tx, ty, draw);
    // Thickens the line to go with larger marks. At mark size 2 the offsets are 0, so the point
    // grows into a 2 x 2 block to the right and down. On the last row or column only the single
    // texel is drawn.
    if (s.markSize > 1 && tx + 2 <= s.size && ty + 2 <= s.size)
    {
        FrameTexel(tx - s.markOffX + 1, ty - s.markOffY, draw);
        FrameTexel(tx - s.markOffX, ty - s.markOffY + 1, draw);
        FrameTexel(tx - s.markOffX + 1, ty - s.markOffY + 1, draw);
    }
}

// Clears a texel rectangle for a redraw: with cells also the colours and the camera bit, else only the marks.
void ClearTexels(const CInt4& texels, int32_t withCells)
{
    // The Frame bit survives both kinds of clearing although its colour in frame 1 is wiped, so
    // MiniMapRedrawRect must draw the frame again afterwards.
    SMiniMapState& s = S();
    const uint32_t background = s.legend[LegendBackground];
    for (int32_t ty = texels.top; ty < texels.bottom; ++ty)
    {
        for (int32_t tx = texels.left; tx < texels.right; ++tx)
        {
            const int32_t index = Index(tx, ty);
            s.frame[1][index] = 0;
            if (withCells != 0)
            {
                s.frame[0][index] = background;
                s.frame[2][index] = background;
                // Frame 0 is plain again, so the camera bit has to go too; if it stayed, SetInView
                // would take the texel for brightened and skip it.
                s.frame[3][index] &= Frame;
            }
            else
                s.frame[3][index] &= Frame | InView;
        }
    }
}

// Cell x is in bits 0-7, cell y in bits 8-15, and the 4 x 4 block's x and y in bits 16-21 and
// 22-27. Cell (13, 6) lies in block (3, 1) and gives 0x0043060D. With the block in the high bits,
// sorted keys keep the cells of one block together.
uint32_t PendingKey(int32_t x, int32_t y)
{
    const auto ux = static_cast<uint32_t>(x) & 0xFF;
    const auto uy = static_cast<uint32_t>(y) & 0xFF;
    return ux | uy << 8 | (ux >> 2) << 16 | (uy >> 2) << 22;
}

} // namespace

void MiniMapGetMarkSize(float scale, int32_t& size, int32_t& offY, int32_t& offX)
{
    if (scale < 1.0f)
    {
        size = 3;
        offY = 1;
        offX = 1;
    }
    else
    {
        // A scale of exactly 1.0 gives 2 and exactly 2.0 gives 1. With no offset, the 2 x 2 square
        // reaches right and down from the object's texel.
        size = scale < 2.0f ? 2 : 1;
        offY = 0;
        offX = 0;
    }
}

bool MiniMapUpdateMarkSize()
{
    SMiniMapState& s = S();
    if (s.world == nullptr)
        return false;
    const int32_t before = s.markSize;
    MiniMapGetMarkSize(s.world->m_fMiniMapScale, s.markSize, s.markOffY, s.markOffX);
    // The offsets follow from the size, so comparing the size alone notices every change. No texel
    // is touched here; marks already drawn keep their old size until they are redrawn.
    return before != s.markSize;
}

// Repeats the opening conditions of MiniMapDrawCell and must stay in step with them. A sink counts
// as a listener because that function records its call before testing anything.
bool MiniMapHearsCells()
{
    const SMiniMapState& s = S();
    return IsStubCallSinkSet() ||
           (MiniMapCanDraw() && HasImage() && (s.world->m_dwFlags & minimapflags::Deferred) == 0);
}

int32_t MiniMapDrawCell(int32_t changeKinds, int32_t x, int32_t y, int32_t level)
{
    RecordStubCall("MiniMapDrawCell %d %d %d %d", changeKinds, x, y, level);
    SMiniMapState& s = S();
    if (!MiniMapCanDraw() || !HasImage() || (s.world->m_dwFlags & minimapflags::Deferred) != 0)
        return 0;
    int32_t tx = 0;
    int32_t ty = 0;
    // The level is checked before it is used as an index into the hidden masks below.
    if (level < 0 || level >= CCellLayers::Levels || !TexelOf(x, y, tx, ty))
        return 0;
    const CW& world = *s.world;
    const uint32_t flags = world.m_dwFlags;
    // Shroud is kept per 4 x 4 block; one bit shared with the player's mask is enough to leave the
    // cell undrawn.
    if ((flags & minimapflags::Shroud) != 0 &&
        (CellLayers().hiddenMask[level][BlockIndex(x >> 2, y >> 2)] & s.player->m_iff) != 0)
        return 0;
    const int32_t mode = static_cast<int32_t>(flags & minimapflags::ModeMask);
    const bool resources = (flags & minimapflags::Resources) != 0;
    // Any level other than 0 is drawn only in tunnel mode. Level 0 is drawn in modes 1 to 4, and
    // in every mode while resources are shown.
    if (level != 0 ? mode != ModeTunnel : !(resources || (mode >= ModeCellType && mode <= ModeLiquid)))
        return 0;
    const uint32_t colour = CellColour(world, x, y, level, resources);
    const int32_t index = Index(tx, ty);
    // A cell recoloured inside the camera area has to stay bright, as SetInView will not touch a
    // texel whose bit is already set.
    const uint32_t shown = (s.frame[3][index] & InView) != 0 ? Highlight(colour) : colour;
    if (s.frame[0][index] != shown)
    {
        s.frame[0][index] = shown;
        MiniMapGrowDirty(0, tx, ty);
    }
    // Stored even when the shown colour did not change: greens of 200 and 220 both brighten to
    // 255, yet the texel must later be restored to the right one.
    s.frame[2][index] = colour;
    return 1;
}

void MiniMapClearViewArea(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (!HasImage())
        return;
    CInt4 texels;
    // MiniMapUpdateViewArea passes strips that can be empty or inverted; they end here.
    if (!RegionTexels(left, top, right, bottom, texels))
        return;
    for (int32_t ty = texels.top; ty < texels.bottom; ++ty)
    {
        for (int32_t tx = texels.left; tx < texels.right; ++tx)
            SetInView(Index(tx, ty), false);
    }
    MiniMapGrowDirtyRect(0, texels);
}

void MiniMapUpdateViewArea()
{
    SMiniMapState& s = S();
    if (s.view == nullptr || s.world == nullptr || !HasImage())
        return;
    CRenderHooks& render = RenderHooks();
    const CVisibleCells visible = render.GetVisibleCells();
    // The renderer's rectangle is inclusive.
    CInt4 area(std::max(visible.xMin, s.region.left), std::max(visible.yMin, s.region.top),
               std::min(visible.xMax + 1, s.region.right), std::min(visible.yMax + 1, s.region.bottom));
    CInt4 texels;
    if (RegionTexels(area.left, area.top, area.right, area.bottom, texels))
    {
        for (int32_t ty = texels.top; ty < texels.bottom; ++ty)
        {
            for (int32_t tx = texels.left; tx < texels.right; ++tx)
            {
                const int32_t x = tx + s.region.left;
                const int32_t y = ty + s.region.top;
                // A cell counts as in view when at least one of its four corner vertices is.
                const uint8_t v = (render.GetVertexVisibility(x, y) | render.GetVertexVisibility(x + 1, y) |
                                   render.GetVertexVisibility(x, y + 1) | render.GetVertexVisibility(x + 1, y + 1)) &
                                  CRenderHooks::VertexInView;
                // Bits are cleared as well as set, so inside the new area nothing of the old one
                // is left over.
                SetInView(Index(tx, ty), v != 0);
            }
        }
        MiniMapGrowDirtyRect(0, texels);
    }
    else
        area = CInt4();
    // What the old area held outside the new one goes back to its plain colour.
    const CInt4 old = s.viewArea;
    if (old.left < old.right && old.top < old.bottom)
    {
        const bool overlap = area.left < area.right && area.top < area.bottom && old.left < area.right &&
                             area.left < old.right && old.top < area.bottom && area.top < old.bottom;
        if (!overlap)
            MiniMapClearViewArea(old.left, old.top, old.right, old.bottom);
        else
        {
            // Four strips cover the old area outside the new one: above, below, then left and
            // right of the shared rows. For old (10, 10, 30, 30) and new (15, 5, 35, 25), the
            // strip below covers rows 25 to 29 and the left one columns 10 to 14; the other two
            // are empty.
            MiniMapClearViewArea(old.left, old.top, old.right, area.top);
            MiniMapClearViewArea(old.left, area.bottom, old.right, old.bottom);
            const int32_t top = std::max(old.top, area.top);
            const int32_t bottom = std::min(old.bottom, area.bottom);
            MiniMapClearViewArea(old.left, top, area.left, bottom);
            MiniMapClearViewArea(area.right, top, old.right, bottom);
        }
    }
    s.viewArea = area;
}

// Updates the state word of the object's texel first, then the picture and the halo around it. The
// kind bits tell only none, one or several, so removing one of several needs a later redraw by
// MiniMapStep.
int32_t MiniMapDrawObject(int32_t kind, uint16_t seen, int32_t side, int32_t x, int32_t y, int32_t tunnel, int32_t add)
{
    RecordStubCall("MiniMapDrawObject %d %d %d %d %d %d %d", kind, seen, side, x, y, tunnel, add);
    SMiniMapState& s = S();
    if (!MiniMapCanDraw() || !HasImage())
        return 0;
    const uint32_t flags = s.world->m_dwFlags;
    if ((flags & minimapflags::EveryObject) == 0 && seen == 0)
        return 0;
    if ((tunnel != 0 && (flags & minimapflags::TunnelLevel) == 0) ||
        (tunnel == 0 && (flags & minimapflags::SurfaceLevel) == 0))
        return 0;
    if (kind == KindBuilding && (flags & minimapflags::Buildings) == 0)
        return 0;
    if (static_cast<uint32_t>(kind) >= KindUnitsFirst && static_cast<uint32_t>(kind) <= KindUnitsLast &&
        (flags & minimapflags::SmallKinds) == 0)
        return 0;
    int32_t tx = 0;
    int32_t ty = 0;
    if (!TexelOf(x, y, tx, ty))
        return 0;
    if (side < 0 || side >= SideCount)
        side = UnownedSide;
    const uint32_t colour = s.sideColours[side * SideColumns + KindColumn(kind)];
    const int32_t own = Index(tx, ty);
    const uint32_t h = s.frame[3][own];
    uint32_t next = 0;
    // The newest object gives the colour, and a texel that already had a mark turns to several.
    if (add != 0)
        next = colour | (h & (Frame | InView)) | ((h & KindMask) != 0 ? KindMany : KindOne);
    else
    {
        // There is no mark left to take away, for example because an earlier removal on this texel
        // already queued its block.
        if ((h & KindMask) == 0)
            return 1;
        next = h & (Frame | InView);
        if ((h & KindMask) == KindMany)
        {
            // The others on this texel come back when the next step redraws its block.
            const uint32_t key = PendingKey(x, y);
            // Inserting in sorted order lets MiniMapStep walk the queue block by block. Equal keys
            // may be stored twice.
            s.pendingCells.insert(std::lower_bound(s.pendingCells.begin(), s.pendingCells.end(), key), key);
            s.frame[3][own] = next;
        }
    }
    // When one of several is removed this is skipped, so the texel keeps its old colour in frame 1
    // until the queued redraw.
    if ((add != 0 || (h & KindMask) == KindOne) && next != h)
    {
        s.frame[3][own] = next;
        // The game rectangle frame stays on top; the mark's colour is then held only in the state
        // word and appears when the frame is erased.
        s.frame[1][own] = (h & Frame) != 0 ? s.legend[LegendFrame] : next & ~Flags;
        MiniMapGrowDirty(1, tx, ty);
    }
    // The halo: the rest of the mark's square, where no other object stands.
    const int32_t size = s.markSize;
    // The square is drawn only if it fits the texture as a whole; an object too near the edge gets
    // its single texel.
    if (size > 1 && s.markOffY <= ty && ty + size <= s.size && s.markOffX <= tx && tx + size <= s.size)
    {
        for (int32_t i = 0; i < size; ++i)
        {
            for (int32_t j = 0; j < size; ++j)
            {
                const int32_t ux = tx - s.markOffX + j;
                const int32_t uy = ty - s.markOffY + i;
                const int32_t u = Index(ux, uy);
                uint32_t& state = s.frame[3][u];
                if (u == own || (state & KindMask) != 0)
                    continue;
                if ((state & Frame) == 0)
                {
                    s.frame[1][u] = next & ~Flags;
                    MiniMapGrowDirty(1, ux, uy);
                }
                // The texel keeps its own flags and takes only the colour, so a halo does not
                // count as an object. On removal the colour part of next is 0, which wipes the
                // halo.
                state = (next & ~Flags) | (state & Flags);
            }
        }
    }
    return 1;
}

void MiniMapDrawGameRect(const CInt4& rect, int32_t draw)
{
    RecordStubCall("MiniMapDrawGameRect %d %d %d %d %d", rect.left, rect.top, rect.right, rect.bottom, draw);
    SMiniMapState& s = S();
    if (s.world == nullptr || s.view == nullptr || !HasImage())
        return;
    const CW& world = *s.world;
    // The frame is held inside the world by half its border. For a world of (0, 0, 128, 128) with
    // border 8 and a region starting at 0, columns are limited to 4 to 123 and rows to 4 to 122,
    // both ends drawn.
    const int32_t b = world.m_nBorder / 2;
    const int32_t left = std::max(rect.left, world.m_rect.left + b) - s.region.left;
    const int32_t right = std::min(rect.right, world.m_rect.right - b - 1) - s.region.left;
    const int32_t top = std::max(rect.top, world.m_rect.top + b) - s.region.top;
    const int32_t bottom = std::min(rect.bottom, world.m_rect.bottom - b - 2) - s.region.top;
    if (left > right || top > bottom)
        return;
    for (int32_t tx = left; tx <= right; ++tx)
    {
        FramePoint(tx, top, draw);
        FramePoint(tx, bottom, draw);
    }
    for (int32_t ty = top; ty <= bottom; ++ty)
    {
        FramePoint(left, ty, draw);
        FramePoint(right, ty, draw);
    }
    MiniMapGrowDirtyRect(1, CInt4(left, top, right, bottom));
}

void MiniMapUpdateGameRect()
{
    SMiniMapState& s = S();
    // The old frame must be erased before its rectangle is overwritten, since the erase walks the
    // same texels as the drawing did.
    if (s.gameRectShown != 0)
        MiniMapDrawGameRect(s.gameRect, 0);
    s.gameRect = MiniMapTakeGameRect();
    if (s.gameRect.right > 0 || s.gameRect.bottom > 0)
    {
        s.gameRectShown = 1;
        MiniMapDrawGameRect(s.gameRect, 1);
    }
    else
        s.gameRectShown = 0;
}

// Clears the marks, and the colours if asked, then lets the world draw its enabled levels again.
// The game rectangle frame goes last because clearing wiped its colour.
int32_t MiniMapRedrawRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t, int32_t withCells)
{
    RecordStubCall("MiniMapRedrawRect %d %d %d %d %d", left, top, right, bottom, withCells);
    SMiniMapState& s = S();
    if (!MiniMapCanDraw() || !HasImage() || right < left || bottom < top)
        return 0;
    CW& world = *s.world;
    CW* previous = CGame::GetCurrentWorld();
    // The minimap's world is current only during the redraw. The early return comes before this
    // switch, so the previous world is put back on every path that changes it.
    CGame::SetCurrentWorld(&world);
    CInt4 rect;
    if (left < 0)
    {
        ClearTexels(CInt4(0, 0, s.size, s.size), withCells);
        if (withCells != 0)
        {
            s.dirty[0] = 1;
            s.dirtyRect[0] = CInt4(0, 0, s.size, s.size);
            // The camera bits went with the colours; without cells they stay, and so does the area they cover.
            s.viewArea = CInt4();
        }
        s.dirty[1] = 1;
        s.dirtyRect[1] = CInt4(0, 0, s.size, s.size);
        rect = s.region;
        // All marks are redrawn below, so the queued blocks have nothing left to repair.
        s.pendingCells.clear();
    }
    else
    {
        // Rounds outward to whole blocks: left 5 and right 9 become 4 and 12, while a right edge
        // of 8 stays 8 because it is exclusive.
        rect = CInt4(left & ~3, top & ~3, ((right - 1) & ~3) + 4, ((bottom - 1) & ~3) + 4);
        CInt4 texels;
        if (RegionTexels(rect.left, rect.top, rect.right, rect.bottom, texels))
        {
            ClearTexels(texels, withCells);
            if (withCells != 0)
                MiniMapGrowDirtyRect(0, texels);
            MiniMapGrowDirtyRect(1, texels);
        }
    }
    rect = CInt4(std::max(rect.left, world.m_rect.left), std::max(rect.top, world.m_rect.top),
                 std::min(rect.right + 1, world.m_rect.right), std::min(rect.bottom + 1, world.m_rect.bottom));
    if ((world.m_dwFlags & minimapflags::SurfaceLevel) != 0)
        world.RedrawMiniMapLevel(rect, 0, withCells);
    if ((world.m_dwFlags & minimapflags::TunnelLevel) != 0)
        world.RedrawMiniMapLevel(rect, 1, withCells);
    if (s.gameRectShown != 0)
        MiniMapDrawGameRect(s.gameRect, 1);
    CGame::SetCurrentWorld(previous);
    return 1;
}

// Runs in a fixed order: queued marks, then the camera area, then the uploads, so that changes
// made by the first two reach the device in the same step. The result is 0 whether or not anything
// was done.
int32_t MiniMapStep()
{
    RecordStubCall("MiniMapStep");
    SMiniMapState& s = S();
    if (MiniMapSettings().refresh == 0 || !HasImage())
        return 0;
    if (!s.pendingCells.empty())
    {
        std::vector<uint32_t> keys;
        // The queue is taken over as a whole, because the redraws below can clear it or add to it
        // while the keys are being walked.
        keys.swap(s.pendingCells);
        constexpr uint32_t BlockBits = 0x0FFF0000;
        size_t i = 0;
        while (i < keys.size())
        {
            const uint32_t block = keys[i] & BlockBits;
            int32_t xMin = 255;
            int32_t yMin = 255;
            int32_t xMax = 0;
            int32_t yMax = 0;
            // Gathers the bounds of one block's cells, so a block with several removals is redrawn
            // once. The first key matches its own block, so the outer loop always moves on.
            for (; i < keys.size() && (keys[i] & BlockBits) == block; ++i)
            {
                const auto x = static_cast<int32_t>(keys[i] & 0xFF);
                const auto y = static_cast<int32_t>(keys[i] >> 8 & 0xFF);
                xMin = std::min(xMin, x);
                xMax = std::max(xMax, x);
                yMin = std::min(yMin, y);
                yMax = std::max(yMax, y);
            }
            // Only marks are redrawn; MiniMapRedrawRect widens the bounds to the whole block. The
            // maxima are inclusive, hence the + 1.
            MiniMapRedrawRect(xMin, yMin, xMax + 1, yMax + 1, -1, 0);
        }
    }
    CRenderHooks& render = RenderHooks();
    const int32_t currentView = render.GetCurrentView();
    CCameraView camera;
    // The camera area is followed only while the current view looks at the minimap's own world;
    // otherwise the last area stays as it was.
    if (currentView >= 0 && currentView < CRenderHooks::ViewCount && render.GetCameraView(currentView, camera) &&
        s.world != nullptr && CGame::GetWorld(camera.world) == s.world)
        MiniMapUpdateViewArea();
    for (int32_t i = 0; i < SMiniMapState::Frames; ++i)
    {
        if (s.dirty[i] == 0)
            continue;
        CTextureFrame& frame = *s.image->GetFrame(i);
        const CInt4& r = s.dirtyRect[i];
        const CInt4 clamped(std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, frame.m_width),
                            std::min(r.bottom, frame.m_height));
        const bool empty = clamped.left >= clamped.right || clamped.top >= clamped.bottom;
        const bool whole = clamped == CInt4(0, 0, frame.m_width, frame.m_height);
        // A partial upload needs a rectangle that is neither empty nor the full frame. A frame
        // flagged dirty with an empty rectangle goes through Unload instead.
        if (MiniMapSettings().partialUploads != 0 && !empty && !whole)
            TextureService().UpdateRect(frame, clamped.left, clamped.top, clamped.right, clamped.bottom);
        else
            TextureService().Unload(frame);
        s.dirty[i] = 0;
        // An inverted rectangle holds no texel and counts as empty in the test above.
        s.dirtyRect[i] = CInt4(frame.m_width, frame.m_height, 0, 0);
    }
    return 0;
}
