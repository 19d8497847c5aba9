/*
 * Turns a style's picture pieces, and pictures cut into tiles, into lists of CTextItem quads.
 * BuildStyleFrameItems picks a state of the style set, decides for each axis how the centre fits,
 * merges pieces that continue one another in the texture, and sends the rest to the tilers or
 * straight to AddPieceItem. The tilers split a span with TileRuns and also end in AddPieceItem,
 * which turns pixel sizes into texels and texture coordinates. BuildPictureItemList makes its
 * items itself. Style textures and unit factors come from InterfaceStyleData, so a style must be
 * loaded before frames are built.
 */
#include "core/INTERFACE3/FrameItems.h"

#include "core/INTERFACE3/CTextItem.h"
#include "core/INTERFACE3/InterfaceStyle.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{

// State shared by SeedInterfaceRandom and InterfaceRandom. It starts from a fixed value, so an
// unseeded run repeats the same sequence.
uint32_t g_interfaceRandom = 0x2545F491u;

// Width and height of a texture frame (frame 0 when the frame does not exist); false without one.
bool FrameSize(const CTexture* texture, int32_t frame, int32_t& width, int32_t& height)
{
    // The outputs are written only on success. BuildStyleFrameItems and BuildPictureItemList rely
    // on that: they set width and height beforehand and go on with those values when this fails.
    if (texture == nullptr)
        return false;
    const CTextureFrame* found = texture->GetFrame(frame);
    if (found == nullptr)
        found = texture->GetFrame(0);
    if (found == nullptr || found->m_width <= 0 || found->m_height <= 0)
        return false;
    width = found->m_width;
    height = found->m_height;
    return true;
}

// The texels a destination size covers: divided by the scale (and the factor in design units), half up.
int32_t Texels(int32_t pixels, float factor, float scale)
{
    const float divisor = factor * scale;
    // Written as a negation so that NaN is caught along with zero and negative divisors; pixels
    // then count as texels one to one.
    if (!(divisor > 0.0f))
        return pixels;
    // With factor 1.25 and scale 2 the divisor is 2.5, so 100 pixels cover 40 texels.
    return ScaleStyleCoordinate(pixels, 1.0f / divisor);
}

// Moves a source span [start, end) to hold `count` texels at its anchor.
void CutSpan(int32_t& start, int32_t& end, int32_t count, uint32_t anchor)
{
    const int32_t size = end - start;
    if (size > 0)
    {
        // Texels missing from count to the next whole multiple of the span's size, 0 when it
        // divides evenly. A size of 64 gives 28 for a count of 100 and 24 for a count of 40. The
        // end anchor skips all of them, so the last texel shown is the source's last one (24 + 40
        // = 64); the centre anchor skips half.
        const int32_t spare = ((size - count % size) % size + size) % size;
        switch (anchor)
        {
            case 1:
                start += spare / 2;
                break;
            case 2:
                // InterfaceRandom reaches 32767, so the shift runs from 0 to spare inclusive. The
                // 64-bit product keeps large spans from overflowing.
                start += static_cast<int32_t>(static_cast<int64_t>(spare) * InterfaceRandom() / 32767);
                break;
            case 3:
                start += spare;
                break;
            default:
                break;
        }
    }
    end = start + count;
}

// The far texture coordinate of a span shown over `count` pixels.
float FarCoordinate(int32_t start, int32_t end, int32_t count, int32_t size)
{
    // After a cut, start + count equals end and the division adds nothing. It matters for uncut
    // spans, where count is in pixels: 1 texel over 10 pixels adds 9 / 9 = 1, while 64 texels
    // squeezed into 32 pixels add -32 / 31 = -1. A count below 2 would divide by zero.
    const int32_t far = count < 2 ? end : end + (start + count - end) / (count - 1);
    return static_cast<float>(far) / static_cast<float>(size);
}

SIfRect DestinationOf(const CIfStyleState& state, int32_t piece)
{
    return state.pieces[piece].destination;
}

} // namespace

// The same seed gives the same later choices of random anchors.
void SeedInterfaceRandom(uint32_t seed)
{
    g_interfaceRandom = seed;
}

// Each call advances the shared state, so the order in which items are built decides which random
// anchor each one gets.
int32_t InterfaceRandom()
{
    g_interfaceRandom = g_interfaceRandom * 1103515245u + 12345u;
    // Bits 16 to 30 are taken because the low bits of a generator modulo a power of two repeat
    // after short periods.
    return static_cast<int32_t>((g_interfaceRandom >> 16) & 0x7FFF);
}

CTexture* StyleTextureOf(int32_t textureWord)
{
    // A negative word stands for no texture; it has to be caught before the mask turns it into a
    // valid-looking index.
    if (textureWord < 0)
        return nullptr;
    const std::vector<CTexture*>& textures = InterfaceStyleData().textures;
    const auto index = static_cast<size_t>(textureWord & 0xFF);
    // A word that asks for more textures than the style has gives null, which AddPieceItem answers
    // by making no item.
    return index < textures.size() ? textures[index] : nullptr;
}

int32_t AddPieceItem(std::vector<CTextItem*>& items, const SIfRect& destination, const SIfRect& source,
                     CTexture* texture, int32_t frame, uint32_t flags, float scale)
{
    int32_t width = 0;
    int32_t height = 0;
    // Checked before anything is allocated, so that a refused piece leaves the list unchanged. The
    // frame size found here also divides the coordinates further down and must not be zero.
    if (destination.Width() <= 0 || destination.Height() <= 0 || source.Width() <= 0 || source.Height() <= 0 ||
        !FrameSize(texture, frame, width, height))
        return 0;
    const SIfStyleData& data = InterfaceStyleData();
    const bool design = (flags & PieceFlags::DesignUnits) != 0;
    SIfRect cut = source;
    int32_t c = destination.Width();
    int32_t h = destination.Height();
    // An uncut axis keeps its whole source span, and c stays the destination's pixel count, which
    // FarCoordinate needs for a stretched span.
    if ((flags & PieceFlags::NoCutX) == 0)
    {
        // A cut axis shows as many texels as the destination holds at this scale. A sliver that
        // rounds to 0 texels makes no item.
        c = Texels(destination.Width(), design ? data.unitX : 1.0f, scale);
        if (c <= 0)
            return 0;
        CutSpan(cut.left, cut.right, c, flags & PieceFlags::AnchorXMask);
    }
    if ((flags & PieceFlags::NoCutY) == 0)
    {
        h = Texels(destination.Height(), design ? data.unitY : 1.0f, scale);
        if (h <= 0)
            return 0;
        // CutSpan takes the anchor as 0 to 3, so the vertical bits are shifted down first.
        CutSpan(cut.top, cut.bottom, h, (flags & PieceFlags::AnchorYMask) >> 4);
    }
    SItemUv uv;
    // Coordinates are fractions of the whole frame, not of the source. A span cut longer than its
    // source can pass 1, where the texture repeats.
    uv.u0 = static_cast<float>(cut.left) / static_cast<float>(width);
    uv.v0 = static_cast<float>(cut.top) / static_cast<float>(height);
    uv.u1 = FarCoordinate(cut.left, cut.right, c, width);
    uv.v1 = FarCoordinate(cut.top, cut.bottom, h, height);
    auto* item = new CTextItem(destination);
    item->Set(uv, texture, frame, 0xFFFFFFFFu, 0, 1, 0, 0, 0, 0);
    // No pointer is kept here, so the item belongs to whoever holds the list.
    items.push_back(item);
    return 1;
}

namespace
{

// One item of a run along an axis: destination span, source span and whether the item is cut to its destination
// (at the start) instead of showing its source span exactly.
struct TileRun
{
    // d0 and d1 are pixels, s0 and s1 texels; both spans are half open.
    int32_t d0, d1, s0, s1;
    bool cut;
};

// The runs that fill [d0, d1) from the source [s0, s1) whose caps (in texels) show once at the ends and whose
// middle repeats; `factor` is pixels per texel.
std::vector<TileRun> TileRuns(int32_t d0, int32_t d1, int32_t s0, int32_t s1, int32_t startCap, int32_t endCap,
                              float factor)
{
    // Source 0 to 32 with caps of 4 at factor 1, over 0 to 100: the first run shows texels 0 to 28
    // on pixels 0 to 28, two copies of the middle (4 to 28) reach pixel 76, and the last run shows
    // texels 8 to 32 on pixels 76 to 100.
    std::vector<TileRun> runs;
    // The middle's pixel length is rounded once, so all full repeats are equally long and each
    // starts where the previous one stopped.
    const int32_t step = ScaleStyleCoordinate(s1 - s0 - startCap - endCap, factor);
    const int32_t endPixels = ScaleStyleCoordinate(endCap, factor);
    int32_t at = d0;
    if (startCap > 0)
    {
        // The start cap and the first copy of the middle share one item. A destination too short
        // for both cuts that item, and the cap's side stays.
        const int32_t whole = ScaleStyleCoordinate(s1 - s0 - endCap, factor);
        const int32_t size = std::min(whole, d1 - at);
        if (size > 0)
            runs.push_back({at, at + size, s0, s1 - endCap, size != whole});
        at += std::max(size, 0);
    }
    // A middle that rounds to no pixels must not enter the loop, which would never advance.
    if (step > 0)
    {
        // Repeats stop while the end cap still has room; the last run takes whatever remains.
        for (; at + step <= d1 - endPixels; at += step)
            runs.push_back({at, at + step, s0 + startCap, s1 - endCap, false});
    }
    if (at >= d1)
        return runs;
    if (endCap > 0)
    {
        // The last run is measured back from the source's end, so the end cap lies flush with the
        // destination's end and the tail of the middle fills the space before it. It never takes
        // more texels than the source has; any pixels beyond that stretch it.
        const int32_t texels = std::min(ScaleStyleCoordinate(d1 - at, factor > 0.0f ? 1.0f / factor : 1.0f), s1 - s0);
        runs.push_back({at, d1, s1 - texels, s1, false});
    }
    else
        runs.push_back({at, d1, s0 + startCap, s1 - endCap, true});
    return runs;
}

// Pixels per texel, the inverse of what Texels divides by. Run lengths and cuts agree only while
// both use the same scale and unit.
float AxisFactor(uint32_t flags, float scale, float unit)
{
    return scale * ((flags & PieceFlags::DesignUnits) != 0 ? unit : 1.0f);
}

} // namespace

// Full runs are marked uncut so that their texels land exactly on their pixels despite rounding. A
// cut run drops the set's vertical anchor and starts at its first texel, because any other anchor
// would break the pattern at the seam with the run above. The horizontal flags pass through
// untouched.
void TilePieceVertically(std::vector<CTextItem*>& items, const SIfRect& destination, const SIfRect& source,
                         CTexture* texture, int32_t frame, int32_t topCap, int32_t bottomCap, uint32_t flags,
                         float scale)
{
    const float factor = AxisFactor(flags, scale, InterfaceStyleData().unitY);
    for (const TileRun& run :
         TileRuns(destination.top, destination.bottom, source.top, source.bottom, topCap, bottomCap, factor))
        AddPieceItem(items, {destination.left, run.d0, destination.right, run.d1},
                     {source.left, run.s0, source.right, run.s1}, texture, frame,
                     run.cut ? flags & ~(PieceFlags::NoCutY | PieceFlags::AnchorYMask) : flags | PieceFlags::NoCutY,
                     scale);
}

// The same scheme with the axes exchanged: only the horizontal cut bits change from run to run,
// while the vertical ones apply to the whole strip.
void TilePieceHorizontally(std::vector<CTextItem*>& items, const SIfRect& destination, const SIfRect& source,
                           CTexture* texture, int32_t frame, int32_t leftCap, int32_t rightCap, uint32_t flags,
                           float scale)
{
    const float factor = AxisFactor(flags, scale, InterfaceStyleData().unitX);
    for (const TileRun& run :
         TileRuns(destination.left, destination.right, source.left, source.right, leftCap, rightCap, factor))
        AddPieceItem(items, {run.d0, destination.top, run.d1, destination.bottom},
                     {run.s0, source.top, run.s1, source.bottom}, texture, frame,
                     run.cut ? flags & ~(PieceFlags::NoCutX | PieceFlags::AnchorXMask) : flags | PieceFlags::NoCutX,
                     scale);
}

namespace
{

// How the middle of one axis fills its room. Exact, Cut and Wrap all lead to a single AddPieceItem
// call and differ only in which borders and corners may join it; Stretch sets the no-cut flag, and
// Repeat goes through the tilers.
enum class FitMode
{
    Exact,
    Stretch,
    Cut,
    Wrap,
    Repeat
};

// The order of the tests matters: a stretch flag wins over cutting as well as repeating. With a
// design size of 64 and 200 pixels to fill, a source spanning the texture wraps in one item, since
// the texture itself repeats; a source that is only part of it would run into its neighbours and
// needs repeated items.
FitMode ChooseMode(int32_t inner, int32_t design, bool stretch, bool spansTexture)
{
    if (inner == design || design == 0)
        return FitMode::Exact;
    if (stretch)
        return FitMode::Stretch;
    if (inner < design)
        return FitMode::Cut;
    return spansTexture ? FitMode::Wrap : FitMode::Repeat;
}

struct PieceLook
{
    CTexture* texture = nullptr;
    int32_t frame = 0;
    SIfRect source;
};

PieceLook LookOf(const CIfStyleState& state, int32_t piece)
{
    const SIfStylePiece& p = state.pieces[piece];
    // The frame is taken from the word only when it is not negative, since shifting a negative
    // word would give a negative frame.
    return {StyleTextureOf(p.texture), p.texture >= 0 ? p.texture >> 8 : 0, p.source};
}

// Two pieces cut from the same texture frame.
bool SameLook(const PieceLook& a, const PieceLook& b)
{
    // Two pieces without texture do not match, so neither is taken for a continuation of the
    // other.
    return a.texture != nullptr && a.texture == b.texture && a.frame == b.frame;
}

bool SameColumns(const SIfRect& a, const SIfRect& b)
{
    return a.left == b.left && a.right == b.right;
}

bool SameRows(const SIfRect& a, const SIfRect& b)
{
    return a.top == b.top && a.bottom == b.bottom;
}

// Indices into a state's pieces. The corner values must stay consecutive and in this order,
// because the last loop of BuildStyleFrameItems pairs TopLeft + i with its own table of corner
// rectangles.
enum Piece : int32_t
{
    Centre = 0,
    Top = CIfStyleState::PieceTop,
    Bottom = CIfStyleState::PieceBottom,
    Left = CIfStyleState::PieceLeft,
    Right = CIfStyleState::PieceRight,
    TopLeft = 5,
    TopRight = 6,
    BottomLeft = 7,
    BottomRight = 8
};

// An edge and what it took over from its corners: the corner pieces (start: top or left), whether each was taken
// and the texels it lends.
struct EdgePlan
{
    Piece edge;
    Piece startCorner;
    Piece endCorner;
    bool vertical;
    // A corner can be taken with a cap of 0: it then has no area on screen, and the edge merely
    // runs to the window's rim.
    bool takesStart = false;
    bool takesEnd = false;
    int32_t startCap = 0;
    int32_t endCap = 0;
};

} // namespace

int32_t BuildStyleFrameItems(std::vector<CTextItem*>& items, const SIfRect& rect, const CIfStyleSet& set,
                             int32_t visualState)
{
    const CIfStyleState* state = set.GetState(visualState);
    const CIfStyleState* normal = set.GetState(0);
    // A visual state the set lacks is drawn like the normal one; only a set with neither draws
    // nothing.
    if (state == nullptr)
        state = normal;
    if (state == nullptr)
        return 0;
    if (normal == nullptr)
        normal = state;
    const size_t before = items.size();
    // The borders' thickness comes from the chosen state's scaled edges. A window 200 wide with L
    // and R of 8 leaves an inner width of 184.
    const int32_t L = DestinationOf(*state, Left).Width();
    const int32_t R = DestinationOf(*state, Right).Width();
    const int32_t T = DestinationOf(*state, Top).Height();
    const int32_t B = DestinationOf(*state, Bottom).Height();
    const SIfRect inner{rect.left + L, rect.top + T, rect.right - R, rect.bottom - B};
    const SIfRect design = DestinationOf(*state, Centre);

    PieceLook look[CIfStyleState::PieceCount];
    for (int32_t i = 0; i < CIfStyleState::PieceCount; ++i)
        look[i] = LookOf(*state, i);
    const PieceLook& centre = look[Centre];
    const PieceLook normalCentre = LookOf(*normal, Centre);
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    // On failure both sizes stay 0.
    FrameSize(normalCentre.texture, normalCentre.frame, textureWidth, textureHeight);
    // The room to fill is compared with this state's own centre, but whether the source spans the
    // texture is judged by the normal state's centre.
    const FitMode horizontal =
        ChooseMode(inner.Width(), design.Width(), (set.flags & CIfStyleSet::StretchWidthFlag) != 0,
                   normalCentre.source.left == 0 && normalCentre.source.right == textureWidth);
    const FitMode vertical =
        ChooseMode(inner.Height(), design.Height(), (set.flags & CIfStyleSet::StretchHeightFlag) != 0,
                   normalCentre.source.top == 0 && normalCentre.source.bottom == textureHeight);
    // Bits 4-5 of the set's flags are the horizontal anchor and bits 6-7 the vertical one; they
    // move to bits 0-1 and 4-5. Flags of 0xC0 thus become 0x30, an end anchor downwards.
    const uint32_t anchors = ((set.flags >> 4) & 0x3u) | (((set.flags >> 6) & 0x3u) << 4);
    // Edges share these bits with the centre, so an edge stretches along its length just as the
    // centre beside it does.
    const uint32_t stretchBits = (horizontal == FitMode::Stretch ? PieceFlags::NoCutX : 0u) |
                                 (vertical == FitMode::Stretch ? PieceFlags::NoCutY : 0u);
    const uint32_t edgeFlags =
        ((set.flags & CIfStyleSet::ScaleFrameFlag) != 0 ? PieceFlags::DesignUnits : 0u) | anchors | stretchBits;
    const uint32_t centreFlags =
        ((set.flags & CIfStyleSet::ScaleCentreFlag) != 0 ? PieceFlags::DesignUnits : 0u) | anchors | stretchBits;
    // A centre without design area makes no item, so borders with a width of their own have
    // nothing to merge into and stay separate.
    const bool centreDrawn = design.Width() != 0 && design.Height() != 0;

    // Borders that continue the centre in its texture become part of it (a border of no width always does): the
    // centre's items then show their texels too, so fewer items cover the window. A stretched centre would distort
    // a border, and a cut one loses what lies past its anchor: its far side always, its near side unless the cut
    // keeps the start; such borders stay apart.
    const SIfRect& c = centre.source;
    const bool keepsLeft = horizontal != FitMode::Cut || (anchors & PieceFlags::AnchorXMask) == 0;
    const bool keepsTop = vertical != FitMode::Cut || (anchors & PieceFlags::AnchorYMask) == 0;
    const bool mergeLeft =
        L == 0 || (centreDrawn && horizontal != FitMode::Stretch && keepsLeft && SameLook(look[Left], centre) &&
                   look[Left].source.right == c.left && SameRows(look[Left].source, c));
    const bool mergeRight = R == 0 || (centreDrawn && horizontal != FitMode::Stretch && horizontal != FitMode::Cut &&
                                       SameLook(look[Right], centre) && look[Right].source.left == c.right &&
                                       SameRows(look[Right].source, c));
    // A corner fills the cell between a merged side's columns and a merged top's or bottom's rows.
    const auto cornerFills = [&](Piece corner, Piece side, Piece edge)
    {
        return SameLook(look[corner], centre) && SameColumns(look[corner].source, look[side].source) &&
               SameRows(look[corner].source, look[edge].source);
    };
    // When a side is already merged, widening the centre over the top or bottom also uncovers the
    // corner cell. Unless the corner's texels lie exactly there, wrong ones would show, so the top
    // or bottom stays apart while the side remains merged.
    const auto sidesAgree = [&](Piece edge, Piece leftCorner, Piece rightCorner)
    {
        return (!mergeLeft || L == 0 || cornerFills(leftCorner, Left, edge)) &&
               (!mergeRight || R == 0 || cornerFills(rightCorner, Right, edge));
    };
    const bool mergeTop = T == 0 || (centreDrawn && vertical != FitMode::Stretch && keepsTop &&
                                     SameLook(look[Top], centre) && look[Top].source.bottom == c.top &&
                                     SameColumns(look[Top].source, c) && sidesAgree(Top, TopLeft, TopRight));
    const bool mergeBottom =
        B == 0 || (centreDrawn && vertical != FitMode::Stretch && vertical != FitMode::Cut &&
                   SameLook(look[Bottom], centre) && look[Bottom].source.top == c.bottom &&
                   SameColumns(look[Bottom].source, c) && sidesAgree(Bottom, BottomLeft, BottomRight));
    // Marks corners that need no item of their own: first those inside the merged centre, later
    // those an edge takes over. Each corner must be shown once at most.
    bool cornerDone[CIfStyleState::PieceCount] = {};
    cornerDone[TopLeft] = mergeTop && mergeLeft;
    cornerDone[TopRight] = mergeTop && mergeRight;
    cornerDone[BottomLeft] = mergeBottom && mergeLeft;
    cornerDone[BottomRight] = mergeBottom && mergeRight;

    // Centre, widened over the merged borders whose texels it shows as caps.
    const int32_t leftCap = mergeLeft && L > 0 ? look[Left].source.Width() : 0;
    // A border of no width counts as merged without any check of its texture, so it must lend no
    // texels.
    const int32_t rightCap = mergeRight && R > 0 ? look[Right].source.Width() : 0;
    const int32_t topCap = mergeTop && T > 0 ? look[Top].source.Height() : 0;
    const int32_t bottomCap = mergeBottom && B > 0 ? look[Bottom].source.Height() : 0;
    const SIfRect centreRect{mergeLeft ? rect.left : inner.left, mergeTop ? rect.top : inner.top,
                             mergeRight ? rect.right : inner.right, mergeBottom ? rect.bottom : inner.bottom};
    // Source and destination grow together: a left border of 8 texels moves the source's left from
    // 8 to 0 while the rectangle starts at the window's rim.
    const SIfRect centreSource{c.left - leftCap, c.top - topCap, c.right + rightCap, c.bottom + bottomCap};
    if (centreDrawn && centreRect.Width() > 0 && centreRect.Height() > 0)
    {
        const bool repeatX = horizontal == FitMode::Repeat;
        const bool repeatY = vertical == FitMode::Repeat;
        if (!repeatX && !repeatY)
            AddPieceItem(items, centreRect, centreSource, centre.texture, centre.frame, centreFlags, set.scale);
        else if (!repeatX)
            TilePieceVertically(items, centreRect, centreSource, centre.texture, centre.frame, topCap, bottomCap,
                                centreFlags, set.scale);
        else if (!repeatY)
            TilePieceHorizontally(items, centreRect, centreSource, centre.texture, centre.frame, leftCap, rightCap,
                                  centreFlags, set.scale);
        else
        {
            // Rows stacked downwards, each a horizontal run.
            const float factor = AxisFactor(centreFlags, set.scale, InterfaceStyleData().unitY);
            // Each row carries its vertical cut choice into the flags of all its columns, as
            // TilePieceVertically does for a single strip.
            for (const TileRun& row : TileRuns(centreRect.top, centreRect.bottom, centreSource.top, centreSource.bottom,
                                               topCap, bottomCap, factor))
                TilePieceHorizontally(items, {centreRect.left, row.d0, centreRect.right, row.d1},
                                      {centreSource.left, row.s0, centreSource.right, row.s1}, centre.texture,
                                      centre.frame, leftCap, rightCap,
                                      row.cut ? centreFlags & ~(PieceFlags::NoCutY | PieceFlags::AnchorYMask)
                                              : centreFlags | PieceFlags::NoCutY,
                                      set.scale);
        }
    }

    // Edges not merged into the centre take the corners that continue them in their texture (or that have no
    // area): the left and right edges first, the top and bottom edges the rest. A stretched edge takes no corner;
    // a cut or wrapped one none on its far side, and a cut one none on its near side unless the cut keeps the
    // start.
    EdgePlan edges[4] = {{Left, TopLeft, BottomLeft, true},
                         {Right, TopRight, BottomRight, true},
                         {Top, TopLeft, TopRight, false},
                         {Bottom, BottomLeft, BottomRight, false}};
    // Must list the edges in the same order as the table above, since both are read with one
    // index.
    const bool merged[4] = {mergeLeft, mergeRight, mergeTop, mergeBottom};
    for (int32_t e = 0; e < 4; ++e)
    {
        EdgePlan& plan = edges[e];
        if (merged[e])
            continue;
        // An edge follows the mode of the axis it runs along: the side edges the vertical one, top
        // and bottom the horizontal one.
        const FitMode mode = plan.vertical ? vertical : horizontal;
        const SIfRect& edge = look[plan.edge].source;
        for (const bool start : {true, false})
        {
            const Piece corner = start ? plan.startCorner : plan.endCorner;
            // A corner inside the centre or taken by an earlier edge would be drawn twice.
            if (cornerDone[corner])
                continue;
            // The border the corner lies across from the edge.
            const int32_t crossing =
                plan.vertical ? (start ? T : B) : (corner == TopLeft || corner == BottomLeft ? L : R);
            const SIfRect& k = look[corner].source;
            bool continues = false;
            const bool keepsStart = plan.vertical ? keepsTop : keepsLeft;
            const bool kept = start ? keepsStart : mode != FitMode::Cut && mode != FitMode::Wrap;
            if (mode != FitMode::Stretch && kept && SameLook(look[corner], look[plan.edge]))
            {
                if (plan.vertical)
                    continues = SameColumns(k, edge) && (start ? k.bottom == edge.top : k.top == edge.bottom);
                else
                    continues = SameRows(k, edge) && (start ? k.right == edge.left : k.left == edge.right);
            }
            if (crossing != 0 && !continues)
                continue;
            cornerDone[corner] = true;
            // With a corner source of rows 0 to 10 above a left edge of rows 10 to 50, the cap is
            // 10: the edge then shows rows 0 to 50 and starts at the window's top.
            const int32_t cap = crossing == 0 ? 0 : plan.vertical ? k.Height() : k.Width();
            (start ? plan.takesStart : plan.takesEnd) = true;
            (start ? plan.startCap : plan.endCap) = cap;
        }
    }
    for (int32_t e = 0; e < 4; ++e)
    {
        const EdgePlan& plan = edges[e];
        if (merged[e])
            continue;
        const PieceLook& edge = look[plan.edge];
        SIfRect destination;
        SIfRect source = edge.source;
        if (plan.vertical)
        {
            const int32_t x = plan.edge == Left ? rect.left : rect.right - R;
            // An end that took its corner reaches the window's rim; the other stops at the inner
            // rectangle and leaves room for the corner's own item.
            destination = {x, plan.takesStart ? rect.top : inner.top, x + (plan.edge == Left ? L : R),
                           plan.takesEnd ? rect.bottom : inner.bottom};
            source.top -= plan.startCap;
            source.bottom += plan.endCap;
        }
        else
        {
            const int32_t y = plan.edge == Top ? rect.top : rect.bottom - B;
            destination = {plan.takesStart ? rect.left : inner.left, y, plan.takesEnd ? rect.right : inner.right,
                           y + (plan.edge == Top ? T : B)};
            source.left -= plan.startCap;
            source.right += plan.endCap;
        }
        const FitMode mode = plan.vertical ? vertical : horizontal;
        // The borrowed corner texels go in as caps, so they show once and only the edge's own
        // texels repeat.
        if (mode == FitMode::Repeat && plan.vertical)
            TilePieceVertically(items, destination, source, edge.texture, edge.frame, plan.startCap, plan.endCap,
                                edgeFlags, set.scale);
        else if (mode == FitMode::Repeat)
            TilePieceHorizontally(items, destination, source, edge.texture, edge.frame, plan.startCap, plan.endCap,
                                  edgeFlags, set.scale);
        else
            AddPieceItem(items, destination, source, edge.texture, edge.frame, edgeFlags, set.scale);
    }

    // Corners drawn on their own.
    const uint32_t cornerFlags = (set.flags & CIfStyleSet::ScaleFrameFlag) != 0 ? PieceFlags::DesignUnits : 0u;
    // Same order as TopLeft to BottomRight. Corners get neither anchor nor stretch bits, so they
    // are cut from their top left texel.
    const SIfRect corners[4] = {{rect.left, rect.top, rect.left + L, rect.top + T},
                                {rect.right - R, rect.top, rect.right, rect.top + T},
                                {rect.left, rect.bottom - B, rect.left + L, rect.bottom},
                                {rect.right - R, rect.bottom - B, rect.right, rect.bottom}};
    for (int32_t i = 0; i < 4; ++i)
    {
        if (cornerDone[TopLeft + i])
            continue;
        const PieceLook& corner = look[TopLeft + i];
        AddPieceItem(items, corners[i], corner.source, corner.texture, corner.frame, cornerFlags, set.scale);
    }
    // Counted from the list's growth, because the tilers do not report how many items they add.
    return static_cast<int32_t>(items.size() - before);
}

int32_t BuildPictureItemList(std::vector<CTextItem*>& items, const SIfRect& rect, CTexture* texture, float left,
                             float right, float top, float bottom, int32_t cols, int32_t rows, int32_t frames,
                             int32_t smooth, int32_t alphaBlend)
{
    int32_t width = 0;
    int32_t height = 0;
    if (cols <= 0 || rows <= 0 || frames <= 0 || rect.Width() <= 0 || rect.Height() <= 0 ||
        !FrameSize(texture, 0, width, height))
        return 0;
    // Filtering at a tile's rim reads neighbouring texels; the border supplies them so that seams
    // do not show.
    const int32_t border = (cols > 1 || rows > 1) && smooth != 0 ? 2 : 0;
    // Frame 0's width sets the tile size for both axes: 256 texels with borders leave 252 to show.
    const int32_t tile = width - 2 * border;
    if (tile <= 0)
        return 0;
    const auto round = [](float value)
    {
        return static_cast<int32_t>(std::floor(value + 0.5f));
    };
    const int32_t sx0 = round(static_cast<float>(cols * tile) * left);
    const int32_t sx1 = round(static_cast<float>(cols * tile) * right);
    const int32_t sy0 = round(static_cast<float>(rows * tile) * top);
    const int32_t sy1 = round(static_cast<float>(rows * tile) * bottom);
    // An empty part of the picture is no error: nothing is added, but the call succeeds.
    if (sx1 <= sx0 || sy1 <= sy0)
        return 1;
    // Picture texels to window pixels.
    const auto mapX = [&](int32_t x)
    {
        // Two tiles that share an edge map it to the same pixel, so they neither gap nor overlap.
        // Showing texels 126 to 378 over 100 pixels puts the seam at 252 on 126 * 100 / 252 =
        // pixel 50.
        return rect.left + static_cast<int32_t>(static_cast<int64_t>(x - sx0) * rect.Width() / (sx1 - sx0));
    };
    const auto mapY = [&](int32_t y)
    {
        return rect.top + static_cast<int32_t>(static_cast<int64_t>(y - sy0) * rect.Height() / (sy1 - sy0));
    };
    for (int32_t f = 0; f < frames; ++f)
    {
        // Starts at the first row the visible part touches and stops once a row begins past its
        // end, so tiles out of view make no items.
        for (int32_t row = sy0 / tile; row < rows && row * tile < sy1; ++row)
        {
            for (int32_t col = sx0 / tile; col < cols && col * tile < sx1; ++col)
            {
                const int32_t x0 = std::max(sx0, col * tile);
                const int32_t x1 = std::min(sx1, (col + 1) * tile);
                const int32_t y0 = std::max(sy0, row * tile);
                const int32_t y1 = std::min(sy1, (row + 1) * tile);
                // Frames run by column, then row, then picture. With 3 columns and 2 rows, column
                // 2 of row 1 in picture 1 is 2 + (1 + 2) * 3 = 11, the last of 12.
                const int32_t frame = col + (row + rows * f) * cols;
                int32_t frameWidth = width;
                int32_t frameHeight = height;
                // A frame without a usable size keeps frame 0's measures set just before.
                FrameSize(texture, frame, frameWidth, frameHeight);
                SItemUv uv;
                // Texels are counted from the tile's own corner, past its border: the first
                // visible one of a bordered tile is texel 2.
                uv.u0 = static_cast<float>(x0 - col * tile + border) / static_cast<float>(frameWidth);
                uv.u1 = static_cast<float>(x1 - col * tile + border) / static_cast<float>(frameWidth);
                uv.v0 = static_cast<float>(y0 - row * tile + border) / static_cast<float>(frameHeight);
                uv.v1 = static_cast<float>(y1 - row * tile + border) / static_cast<float>(frameHeight);
                auto* item = new CTextItem({mapX(x0), mapY(y0), mapX(x1), mapY(y1)});
                item->Set(uv, texture, frame, 0xFFFFFFFFu, 0, smooth, alphaBlend, 0, 0, 0);
                items.push_back(item);
            }
        }
    }
    return 1;
}
