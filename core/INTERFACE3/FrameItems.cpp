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

uint32_t g_interfaceRandom = 0x2545F491u;

// Width and height of a texture frame (frame 0 when the frame does not exist); false without one.
bool FrameSize(const CTexture* texture, int32_t frame, int32_t& width, int32_t& height)
{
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
    if (!(divisor > 0.0f))
        return pixels;
    return ScaleStyleCoordinate(pixels, 1.0f / divisor);
}

// Moves a source span [start, end) to hold `count` texels at its anchor.
void CutSpan(int32_t& start, int32_t& end, int32_t count, uint32_t anchor)
{
    const int32_t size = end - start;
    if (size > 0)
    {
        const int32_t spare = ((size - count % size) % size + size) % size;
        switch (anchor)
        {
            case 1:
                start += spare / 2;
                break;
            case 2:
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
    const int32_t far = count < 2 ? end : end + (start + count - end) / (count - 1);
    return static_cast<float>(far) / static_cast<float>(size);
}

SIfRect Piece(const CIfStyleState& state, int32_t piece)
{
    return state.pieces[piece].destination;
}

} // namespace

int32_t InterfaceRandom()
{
    g_interfaceRandom = g_interfaceRandom * 1103515245u + 12345u;
    return static_cast<int32_t>((g_interfaceRandom >> 16) & 0x7FFF);
}

CTexture* StyleTextureOf(int32_t textureWord)
{
    if (textureWord < 0)
        return nullptr;
    const std::vector<CTexture*>& textures = InterfaceStyleData().textures;
    const auto index = static_cast<size_t>(textureWord & 0xFF);
    return index < textures.size() ? textures[index] : nullptr;
}

int32_t AddPieceItem(std::vector<CTextItem*>& items, const SIfRect& destination, const SIfRect& source,
                     CTexture* texture, int32_t frame, uint32_t flags, float scale)
{
    int32_t width = 0;
    int32_t height = 0;
    if (destination.Width() <= 0 || destination.Height() <= 0 || source.Width() <= 0 || source.Height() <= 0 ||
        !FrameSize(texture, frame, width, height))
        return 0;
    const SIfStyleData& data = InterfaceStyleData();
    const bool design = (flags & PieceFlags::DesignUnits) != 0;
    SIfRect cut = source;
    int32_t c = destination.Width();
    int32_t h = destination.Height();
    if ((flags & PieceFlags::NoCutX) == 0)
    {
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
        CutSpan(cut.top, cut.bottom, h, (flags & PieceFlags::AnchorYMask) >> 4);
    }
    SItemUv uv;
    uv.u0 = static_cast<float>(cut.left) / static_cast<float>(width);
    uv.v0 = static_cast<float>(cut.top) / static_cast<float>(height);
    uv.u1 = FarCoordinate(cut.left, cut.right, c, width);
    uv.v1 = FarCoordinate(cut.top, cut.bottom, h, height);
    auto* item = new CTextItem(destination);
    item->Set(uv, texture, frame, 0xFFFFFFFFu, 0, 1, 0, 0, 0, 0);
    items.push_back(item);
    return 1;
}

void TilePieceVertically(std::vector<CTextItem*>& items, const SIfRect& destination, const SIfRect& source,
                         CTexture* texture, int32_t frame, int32_t topCap, int32_t bottomCap, uint32_t flags,
                         float scale)
{
    const float factor = scale * ((flags & PieceFlags::DesignUnits) != 0 ? InterfaceStyleData().unitY : 1.0f);
    const int32_t m = source.Height() - topCap - bottomCap;
    const int32_t step = ScaleStyleCoordinate(m, factor);
    const int32_t bottomPixels = ScaleStyleCoordinate(bottomCap, factor);
    int32_t y = destination.top;
    if (topCap > 0)
    {
        const int32_t rows = ScaleStyleCoordinate(source.Height() - bottomCap, factor);
        AddPieceItem(items, {destination.left, y, destination.right, y + rows},
                     {source.left, source.top, source.right, source.bottom - bottomCap}, texture, frame, flags, scale);
        y += rows;
    }
    const SIfRect middle{source.left, source.top + topCap, source.right, source.bottom - bottomCap};
    if (step > 0)
    {
        for (; y + step <= destination.bottom - bottomPixels; y += step)
            AddPieceItem(items, {destination.left, y, destination.right, y + step}, middle, texture, frame,
                         flags | PieceFlags::NoCutY, scale);
    }
    if (y >= destination.bottom)
        return;
    if (bottomCap > 0)
    {
        const int32_t rows = destination.bottom - y;
        const int32_t texels = Texels(rows, factor / scale, scale);
        AddPieceItem(items, {destination.left, y, destination.right, destination.bottom},
                     {source.left, source.bottom - texels, source.right, source.bottom}, texture, frame,
                     flags | PieceFlags::NoCutY, scale);
    }
    else
        AddPieceItem(items, {destination.left, y, destination.right, destination.bottom}, middle, texture, frame,
                     flags & ~(PieceFlags::NoCutY | PieceFlags::AnchorYMask), scale);
}

void TilePieceHorizontally(std::vector<CTextItem*>& items, const SIfRect& destination, const SIfRect& source,
                           CTexture* texture, int32_t frame, int32_t leftCap, int32_t rightCap, uint32_t flags,
                           float scale)
{
    const float factor = scale * ((flags & PieceFlags::DesignUnits) != 0 ? InterfaceStyleData().unitX : 1.0f);
    const int32_t m = source.Width() - leftCap - rightCap;
    const int32_t step = ScaleStyleCoordinate(m, factor);
    const int32_t rightPixels = ScaleStyleCoordinate(rightCap, factor);
    int32_t x = destination.left;
    if (leftCap > 0)
    {
        const int32_t columns = ScaleStyleCoordinate(source.Width() - rightCap, factor);
        AddPieceItem(items, {x, destination.top, x + columns, destination.bottom},
                     {source.left, source.top, source.right - rightCap, source.bottom}, texture, frame, flags, scale);
        x += columns;
    }
    const SIfRect middle{source.left + leftCap, source.top, source.right - rightCap, source.bottom};
    if (step > 0)
    {
        for (; x + step <= destination.right - rightPixels; x += step)
            AddPieceItem(items, {x, destination.top, x + step, destination.bottom}, middle, texture, frame,
                         flags | PieceFlags::NoCutX, scale);
    }
    if (x >= destination.right)
        return;
    if (rightCap > 0)
    {
        const int32_t columns = destination.right - x;
        const int32_t texels = Texels(columns, factor / scale, scale);
        AddPieceItem(items, {x, destination.top, destination.right, destination.bottom},
                     {source.right - texels, source.top, source.right, source.bottom}, texture, frame,
                     flags | PieceFlags::NoCutX, scale);
    }
    else
        AddPieceItem(items, {x, destination.top, destination.right, destination.bottom}, middle, texture, frame,
                     flags & ~(PieceFlags::NoCutX | PieceFlags::AnchorXMask), scale);
}

namespace
{

enum class FitMode
{
    Exact,
    Stretch,
    Cut,
    Wrap,
    Repeat
};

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
    return {StyleTextureOf(p.texture), p.texture >= 0 ? p.texture >> 8 : 0, p.source};
}

} // namespace

int32_t BuildStyleFrameItems(std::vector<CTextItem*>& items, const SIfRect& rect, const CIfStyleSet& set,
                             int32_t visualState)
{
    const CIfStyleState* state = set.GetState(visualState);
    const CIfStyleState* normal = set.GetState(0);
    if (state == nullptr)
        state = normal;
    if (state == nullptr)
        return 0;
    if (normal == nullptr)
        normal = state;
    const size_t before = items.size();
    const int32_t L = Piece(*state, CIfStyleState::PieceLeft).Width();
    const int32_t R = Piece(*state, CIfStyleState::PieceRight).Width();
    const int32_t T = Piece(*state, CIfStyleState::PieceTop).Height();
    const int32_t B = Piece(*state, CIfStyleState::PieceBottom).Height();
    const SIfRect inner{rect.left + L, rect.top + T, rect.right - R, rect.bottom - B};
    const SIfRect design = Piece(*state, 0);

    const PieceLook centre = LookOf(*state, 0);
    const PieceLook normalCentre = LookOf(*normal, 0);
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    FrameSize(normalCentre.texture, normalCentre.frame, textureWidth, textureHeight);
    const FitMode horizontal =
        ChooseMode(inner.Width(), design.Width(), (set.flags & CIfStyleSet::StretchWidthFlag) != 0,
                   normalCentre.source.left == 0 && normalCentre.source.right == textureWidth);
    const FitMode vertical =
        ChooseMode(inner.Height(), design.Height(), (set.flags & CIfStyleSet::StretchHeightFlag) != 0,
                   normalCentre.source.top == 0 && normalCentre.source.bottom == textureHeight);
    const uint32_t anchors = ((set.flags >> 4) & 0x3u) | (((set.flags >> 6) & 0x3u) << 4);
    const uint32_t stretchBits = (horizontal == FitMode::Stretch ? PieceFlags::NoCutX : 0u) |
                                 (vertical == FitMode::Stretch ? PieceFlags::NoCutY : 0u);
    const uint32_t edgeFlags =
        ((set.flags & CIfStyleSet::ScaleFrameFlag) != 0 ? PieceFlags::DesignUnits : 0u) | anchors | stretchBits;
    const uint32_t centreFlags =
        ((set.flags & CIfStyleSet::ScaleCentreFlag) != 0 ? PieceFlags::DesignUnits : 0u) | anchors | stretchBits;

    // Centre.
    if (design.Width() != 0 && design.Height() != 0 && inner.Width() > 0 && inner.Height() > 0)
    {
        const bool repeatX = horizontal == FitMode::Repeat;
        const bool repeatY = vertical == FitMode::Repeat;
        if (!repeatX && !repeatY)
            AddPieceItem(items, inner, centre.source, centre.texture, centre.frame, centreFlags, set.scale);
        else if (!repeatX)
            TilePieceVertically(items, inner, centre.source, centre.texture, centre.frame, 0, 0, centreFlags,
                                set.scale);
        else if (!repeatY)
            TilePieceHorizontally(items, inner, centre.source, centre.texture, centre.frame, 0, 0, centreFlags,
                                  set.scale);
        else
        {
            for (int32_t y = inner.top; y < inner.bottom; y += design.Height())
            {
                const SIfRect row{inner.left, y, inner.right, std::min(inner.bottom, y + design.Height())};
                TilePieceHorizontally(items, row, centre.source, centre.texture, centre.frame, 0, 0,
                                      centreFlags | (row.Height() == design.Height() ? PieceFlags::NoCutY : 0u),
                                      set.scale);
            }
        }
    }

    // Edges.
    const struct
    {
        int32_t piece;
        SIfRect destination;
        bool vertical;
    } edges[] = {{CIfStyleState::PieceLeft, {rect.left, inner.top, rect.left + L, inner.bottom}, true},
                 {CIfStyleState::PieceRight, {rect.right - R, inner.top, rect.right, inner.bottom}, true},
                 {CIfStyleState::PieceTop, {inner.left, rect.top, inner.right, rect.top + T}, false},
                 {CIfStyleState::PieceBottom, {inner.left, rect.bottom - B, inner.right, rect.bottom}, false}};
    for (const auto& edge : edges)
    {
        const PieceLook look = LookOf(*state, edge.piece);
        const FitMode mode = edge.vertical ? vertical : horizontal;
        if (mode == FitMode::Repeat)
        {
            if (edge.vertical)
                TilePieceVertically(items, edge.destination, look.source, look.texture, look.frame, 0, 0, edgeFlags,
                                    set.scale);
            else
                TilePieceHorizontally(items, edge.destination, look.source, look.texture, look.frame, 0, 0, edgeFlags,
                                      set.scale);
        }
        else
            AddPieceItem(items, edge.destination, look.source, look.texture, look.frame, edgeFlags, set.scale);
    }

    // Corners.
    const uint32_t cornerFlags = (set.flags & CIfStyleSet::ScaleFrameFlag) != 0 ? PieceFlags::DesignUnits : 0u;
    const SIfRect corners[4] = {{rect.left, rect.top, rect.left + L, rect.top + T},
                                {rect.right - R, rect.top, rect.right, rect.top + T},
                                {rect.left, rect.bottom - B, rect.left + L, rect.bottom},
                                {rect.right - R, rect.bottom - B, rect.right, rect.bottom}};
    for (int32_t i = 0; i < 4; ++i)
    {
        const PieceLook look = LookOf(*state, 5 + i);
        AddPieceItem(items, corners[i], look.source, look.texture, look.frame, cornerFlags, set.scale);
    }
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
    const int32_t border = (cols > 1 || rows > 1) && smooth != 0 ? 2 : 0;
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
    if (sx1 <= sx0 || sy1 <= sy0)
        return 1;
    // Picture texels to window pixels.
    const auto mapX = [&](int32_t x)
    {
        return rect.left + static_cast<int32_t>(static_cast<int64_t>(x - sx0) * rect.Width() / (sx1 - sx0));
    };
    const auto mapY = [&](int32_t y)
    {
        return rect.top + static_cast<int32_t>(static_cast<int64_t>(y - sy0) * rect.Height() / (sy1 - sy0));
    };
    for (int32_t f = 0; f < frames; ++f)
    {
        for (int32_t row = sy0 / tile; row < rows && row * tile < sy1; ++row)
        {
            for (int32_t col = sx0 / tile; col < cols && col * tile < sx1; ++col)
            {
                const int32_t x0 = std::max(sx0, col * tile);
                const int32_t x1 = std::min(sx1, (col + 1) * tile);
                const int32_t y0 = std::max(sy0, row * tile);
                const int32_t y1 = std::min(sy1, (row + 1) * tile);
                const int32_t frame = col + (row + rows * f) * cols;
                int32_t frameWidth = width;
                int32_t frameHeight = height;
                FrameSize(texture, frame, frameWidth, frameHeight);
                SItemUv uv;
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
