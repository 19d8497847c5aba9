/*
 * Puts a level's map picture and the start signs on it into a dialog, and wraps the texture calls
 * needed for that. The picture is drawn turned by a fixed direction, and the sign placement uses
 * the same direction, so signs land on the matching spots of the turned map. A caller loads the
 * textures, reads the atlas size, computes a sign's rectangle and then creates the controls. The
 * map control keeps its own texture reference, so the caller's reference remains the caller's to
 * release.
 */
#include "ui/MinimapPicture.h"

#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfTexture.h"
#include "core/MathTables.h"
#include "graphics/frame/RotatedPicture.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"

#include <algorithm>

namespace
{

constexpr int32_t SignAtlasColumns = 4;
constexpr float SignCell = 0.25f;
constexpr int32_t SignTextureSize = 1024;

} // namespace

MinimapPicture::~MinimapPicture()
{
    ReleaseTexture(m_texture);
}

int32_t MinimapPicture::Create(uint32_t style, const SIfRect& rect, CIfDialog* parent, int32_t id)
{
    // Until SetPicture gives another rectangle, the picture fills the control's own one.
    m_picture = rect;
    return CIfControl::Create(style, rect, nullptr, parent, id, PixelRect);
}

void MinimapPicture::SetPicture(CTexture* texture, const SIfRect& source, const SIfRect& destination)
{
    // The new reference is taken before the old one is released, so setting the texture already
    // held cannot drop its last reference in between.
    if (texture != nullptr)
        ++texture->m_refs;
    ReleaseTexture(m_texture);
    m_texture = texture;
    m_source = source;
    m_picture = destination;
}

void MinimapPicture::Draw(uint32_t flags)
{
    if ((GetFlags() & HiddenFlag) == 0 && m_texture != nullptr)
        DrawRotatedPicture(static_cast<float>(m_picture.left), static_cast<float>(m_picture.top),
                           static_cast<float>(m_picture.right), static_cast<float>(m_picture.bottom), Direction,
                           m_texture);
    CIfControl::Draw(flags);
}

SStartSignPlace PlaceStartSignRect(int32_t left, int32_t top, int32_t side, int32_t width, int32_t height, int32_t x,
                                   int32_t y, int32_t atlasWidth, int32_t atlasHeight)
{
    SStartSignPlace place;
    const int32_t cx = (left + left + side) / 2;
    const int32_t cy = (top + top + side) / 2;
    // Scaling by the larger dimension keeps the level's proportions; the 1 prevents a division by
    // zero for an empty level.
    const int32_t larger = std::max({width, height, 1});
    const float s = static_cast<float>(side) / static_cast<float>(larger);
    // The offset is taken from the level's middle, because the turn is about the square's centre.
    // With square 0, 0, 256 and a 128 x 128 level, cell (128, 64) gives s = 2 and offset (128, 0),
    // which turns to about (90.5, -90.5) and so px 218, py 37.
    const float sx = static_cast<float>(x - width / 2) * s;
    const float sy = static_cast<float>(y - height / 2) * s;
    const float c = CosTable[MinimapPicture::Direction];
    const float n = SinTable[MinimapPicture::Direction];
    place.px = static_cast<int32_t>(static_cast<float>(cx) + c * sx - n * sy);
    place.py = static_cast<int32_t>(static_cast<float>(cy) + n * sx + c * sy);
    const int32_t w = atlasWidth / SignAtlasColumns;
    const int32_t h = atlasHeight / SignAtlasColumns;
    place.rect.left = place.px - w / 2;
    // Adding the full width to left keeps odd sizes whole: w = 25 spans px - 12 to px + 13.
    place.rect.right = place.rect.left + w;
    place.rect.top = place.py - h / 2;
    place.rect.bottom = place.rect.top + h;
    return place;
}

void CreateMinimapPicture(CIfDialog* dialog, int32_t id, const SIfRect& square, CTexture* texture,
                          const SIfRect& source, const SIfRect& picture)
{
    if (dialog == nullptr)
        return;
    auto control = CRefCountedPtr<MinimapPicture>::Adopted(new MinimapPicture);
    if (control->Create(MinimapPicture::Style, square, dialog, id) == 0)
        return;
    control->SetPicture(texture, source, picture);
}

void CreateStartSign(CIfDialog* dialog, int32_t id, const SIfRect& rect, CTexture* atlas, int32_t sign)
{
    if (dialog == nullptr)
        return;
    auto control = CRefCountedPtr<CIfTexture>::Adopted(new CIfTexture);
    if (control->Create(nullptr, MinimapPicture::Style, 0, rect, dialog, id) == 0)
        return;
    // Signs count row by row: sign 6 is column 2, row 1, so the source is 0.5 to 0.75 across and
    // 0.25 to 0.5 down.
    const float u = static_cast<float>(sign % SignAtlasColumns) * SignCell;
    const float v = static_cast<float>(sign / SignAtlasColumns) * SignCell;
    const float source[4] = {u, u + SignCell, v, v + SignCell};
    control->SetTexture(atlas, source, nullptr);
}

CTexture* LoadInterfaceTexture(const char* path)
{
    return TextureLoad(path, 1, nullptr, SignTextureSize);
}

CTexture* LoadPictureTexture(const char* path)
{
    return TextureLoadFromFile(path);
}

int32_t TextureWidth(const CTexture* texture)
{
    // A null texture or a missing first frame gives 0.
    const CTextureFrame* frame = texture != nullptr ? texture->GetFrame(0) : nullptr;
    return frame != nullptr ? frame->m_width : 0;
}

int32_t TextureHeight(const CTexture* texture)
{
    const CTextureFrame* frame = texture != nullptr ? texture->GetFrame(0) : nullptr;
    return frame != nullptr ? frame->m_height : 0;
}

void ReleaseTexture(CTexture* texture)
{
    if (texture != nullptr)
        TextureRelease(texture);
}
