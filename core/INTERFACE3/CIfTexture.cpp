/*
 * Builds picture controls from textures that are named, passed in or swapped later. The creation
 * calls lead to Create, which turns the style and the packed coordinates into a grid and a source
 * rectangle, takes a texture reference, creates the underlying control and ends in BuildPicture.
 * Pictures loaded by name also go into a shared list that holds one more reference each, so they
 * outlive the controls showing them until ReleaseInterfaceTextures gives those references back.
 */
#include "core/INTERFACE3/CIfTexture.h"

#include "core/ResourcePath.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureService.h"

#include <algorithm>
#include <vector>

namespace
{

constexpr int32_t InterfaceFolderString = 0x1600;
constexpr int32_t PicturePatternString = 0x1607;

std::vector<CTexture*>& KeptTextures()
{
    static std::vector<CTexture*> kept;
    return kept;
}

// The full-screen background layouts by image count: columns, rows and the used part of the mosaic.
struct SFullScreenLayout
{
    int32_t images;
    int32_t cols;
    int32_t rows;
    float right;
    float bottom;
};

// The image count equals columns times rows. In the first row 756 is 3 times 252 and 504 is 2
// times 252, so 640 by 480 is the used part of the mosaic. Create refuses a full-screen texture
// whose image count is not listed.
constexpr SFullScreenLayout FullScreenLayouts[] = {
    {6, 3, 2, 640.0f / 756.0f, 480.0f / 504.0f},
    {12, 4, 3, 1.0f, 1.0f},
    {20, 5, 4, 1024.0f / 1260.0f, 768.0f / 1008.0f},
};

// Reads four bits of the style, so a grid side is 1 to 15 and an empty field counts as 1. Style
// 0x234 gives 3 columns at shift 4, 4 rows at shift 0 and 2 frames at shift 8.
int32_t GridField(uint32_t style, int32_t shift)
{
    const auto value = static_cast<int32_t>((style >> shift) & 0xF);
    return value == 0 ? 1 : value;
}

} // namespace

void KeepInterfaceTexture(CTexture* texture)
{
    if (texture == nullptr)
        return;
    std::vector<CTexture*>& kept = KeptTextures();
    if (std::find(kept.begin(), kept.end(), texture) != kept.end())
        return;
    // The list owns one reference per texture. The search above keeps a second load of the same
    // picture from adding another, which the single release later would not balance.
    ++texture->m_refs;
    kept.push_back(texture);
}

int32_t GetKeptInterfaceTextureCount()
{
    return static_cast<int32_t>(KeptTextures().size());
}

void ReleaseInterfaceTextures()
{
    std::vector<CTexture*> kept;
    // Taking the contents out first leaves the shared list empty while the references are given
    // back.
    kept.swap(KeptTextures());
    for (CTexture* texture : kept)
        TextureRelease(texture);
}

CIfTexture::~CIfTexture()
{
    HoldTexture(nullptr);
}

void CIfTexture::HoldTexture(CTexture* texture)
{
    if (texture == m_pTexture)
        return;
    if (texture != nullptr)
        ++texture->m_refs;
    CTexture* old = m_pTexture;
    m_pTexture = texture;
    if (old != nullptr)
        TextureRelease(old);
}

CStr CIfTexture::PicturePath(const CStr& name)
{
    const char* text = name.c_str();
    for (const char* c = text; *c != '\0'; ++c)
    {
        if (*c == '\\' || *c == '.')
            return name;
    }
    CStr path;
    FormatResourcePath(path, InterfaceFolderString, GetResourcePattern(PicturePatternString, nullptr), text);
    return path;
}

int32_t CIfTexture::CreateFromFile(const char16_t* name, uint32_t style, uint32_t uvPacked, const SIfRect& rect,
                                   CIfDialog* parent, int32_t id)
{
    if (name == nullptr)
        return CreateFromFileA(nullptr, style, uvPacked, rect, parent, id);
    const CStr narrow = CWStr(name).ToStr();
    return CreateFromFileA(narrow.c_str(), style, uvPacked, rect, parent, id);
}

int32_t CIfTexture::CreateFromFileA(const char* name, uint32_t style, uint32_t uvPacked, const SIfRect& rect,
                                    CIfDialog* parent, int32_t id)
{
    if (name == nullptr || *name == '\0')
        return Create(nullptr, style, uvPacked, rect, parent, id);
    const CStr path = PicturePath(CStr(name));
    CTexture* texture = TextureLoad(path.c_str(), 1, nullptr, MaxPictureSize);
    KeepInterfaceTexture(texture);
    const int32_t answer = Create(texture, style, uvPacked, rect, parent, id);
    // Gives back the reference from the load. By now the kept list has one and, unless Create
    // refused the layout, the control has its own.
    if (texture != nullptr)
        TextureRelease(texture);
    return answer;
}

int32_t CIfTexture::Create(CTexture* texture, uint32_t style, uint32_t uvPacked, const SIfRect& rect,
                           CIfDialog* parent, int32_t id)
{
    const int32_t images = texture != nullptr ? texture->GetFrameCount() : 0;
    if ((style & FullScreenStyle) != 0 && texture != nullptr)
    {
        const SFullScreenLayout* layout = nullptr;
        for (const SFullScreenLayout& candidate : FullScreenLayouts)
        {
            if (candidate.images == images)
                layout = &candidate;
        }
        if (layout == nullptr)
            return 0;
        m_nTileCols = layout->cols;
        m_nTileRows = layout->rows;
        m_nFrames = 1;
        m_fUV[0] = 0.0f;
        m_fUV[1] = layout->right;
        m_fUV[2] = 0.0f;
        m_fUV[3] = layout->bottom;
    }
    else
    {
        if (images > 1)
        {
            m_nTileCols = GridField(style, 4);
            m_nTileRows = GridField(style, 0);
            m_nFrames = GridField(style, 8);
        }
        else
        {
            m_nTileCols = 1;
            m_nTileRows = 1;
            m_nFrames = 1;
        }
        const float divisor = (style & SixteenthsStyle) != 0 ? 16.0f : 255.0f;
        // The packed bytes run left, top, right, bottom from high to low, while the array runs
        // left, right, top, bottom. 0x0000FFFF over 255 is the whole image; in sixteenths,
        // 0x00000810 is its left half at full height.
        m_fUV[0] = static_cast<float>((uvPacked >> 24) & 0xFF) / divisor;
        m_fUV[2] = static_cast<float>((uvPacked >> 16) & 0xFF) / divisor;
        m_fUV[1] = static_cast<float>((uvPacked >> 8) & 0xFF) / divisor;
        m_fUV[3] = static_cast<float>(uvPacked & 0xFF) / divisor;
    }
    HoldTexture(texture);
    uint32_t flags = CIfControl::StyleToFlags(style);
    // Style and flags number their bits differently: 0x10000 is FullScreenStyle in the style but
    // NoBorderFlag in the flags, so the border bit is translated here.
    if ((style & NoBorderStyle) != 0)
        flags |= NoBorderFlag;
    if (CIfControl::Create(flags, rect, nullptr, parent, id, CIfControl::StyleToCreateFlags(style)) == 0)
        return 0;
    return BuildPicture();
}

int32_t CIfTexture::SetTexture(CTexture* texture, const float* source, const int32_t* grid)
{
    HoldTexture(texture);
    if (texture == nullptr)
    {
        ResetItems(m_rect);
        return 0;
    }
    if (source != nullptr)
        std::copy(source, source + 4, m_fUV);
    if (texture->GetFrameCount() > 1)
    {
        m_nTileCols = grid != nullptr ? grid[0] : 1;
        m_nTileRows = grid != nullptr ? grid[1] : 1;
        m_nFrames = grid != nullptr ? grid[2] : 1;
    }
    return BuildPicture();
}

int32_t CIfTexture::BuildPicture()
{
    // A picture without texture counts as built, so Create can succeed with nothing to draw.
    if (m_pTexture == nullptr)
        return 1;
    const int32_t smooth = (m_flags & NoBorderFlag) != 0 ? 0 : 1;
    return BuildPictureItems(m_pTexture, m_fUV, m_nTileCols, m_nTileRows, m_nFrames, smooth, 0);
}
