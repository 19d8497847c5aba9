/*
 * Owns a flat array of frame pointers, one reference per slot, and maps a packed selector to a
 * slot in it. SetDimensions computes the masks and shifts that GetFrameIndex then applies, so it
 * has to run first. It does not size the array; AddFrame or ResizeFrames does that. UpdateFlags
 * reads frame 0 and must be called again when that frame or its flags change.
 */
#include "graphics/services/CTexture.h"

#include "graphics/services/CTextureFrame.h"

namespace
{

// floor(log2 n), 0 below 2.
uint32_t FloorBits(uint32_t n)
{
    uint32_t bits = 0;
    while (n >= 2)
    {
        n >>= 1;
        ++bits;
    }
    return bits;
}

// ceil(log2 n), 0 below 2.
uint32_t CeilBits(uint32_t n)
{
    uint32_t bits = 0;
    // Counts up to the first power of two not below n: 5 gives 3, and so does 8.
    while (bits < 32 && (uint64_t{1} << bits) < n)
        ++bits;
    return bits;
}

uint32_t Mask(uint32_t bits)
{
    // Shifting a 32-bit value by 32 is undefined, so the full width is handled apart. 3 bits give
    // 7, 0 bits give 0.
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
}

} // namespace

CTexture::~CTexture()
{
    ReleaseFrames();
}

CTextureFrame* CTexture::GetFrame(int32_t index) const
{
    if (index < 0 || index >= GetFrameCount())
        return nullptr;
    return m_frames[static_cast<size_t>(index)];
}

void CTexture::AddFrame(CTextureFrame* frame)
{
    if (frame != nullptr)
        m_frames.push_back(frame);
}

void CTexture::SetFrame(int32_t index, CTextureFrame* frame)
{
    if (index < 0 || index >= GetFrameCount())
    {
        // The caller's reference is taken even when the index is out of range, so it is dropped
        // here rather than leaked.
        if (frame != nullptr)
            frame->Release();
        return;
    }
    CTextureFrame*& slot = m_frames[static_cast<size_t>(index)];
    if (slot != nullptr)
        slot->Release();
    slot = frame;
}

void CTexture::ReleaseFrames()
{
    std::vector<CTextureFrame*> frames;
    // Empties the member before releasing, so the texture no longer lists frames that may be
    // destroyed in the loop.
    frames.swap(m_frames);
    for (CTextureFrame* frame : frames)
    {
        if (frame != nullptr)
            frame->Release();
    }
}

void CTexture::ResizeFrames(int32_t count)
{
    const size_t wanted = count > 0 ? static_cast<size_t>(count) : 0;
    while (m_frames.size() > wanted)
    {
        CTextureFrame* last = m_frames.back();
        m_frames.pop_back();
        if (last != nullptr)
            last->Release();
    }
    m_frames.resize(wanted, nullptr);
}

void CTexture::SetDimensions(uint32_t frames, uint32_t sideColours, uint32_t levels, uint32_t variants)
{
    // With 4 frames, 16 side colours, 4 levels and 2 variants the bit counts are 2, 4, 2 and 1, so
    // the variant shift is 4, the level shift 5, the frame shift 7 and the level drop 2.
    const uint32_t sideBits = FloorBits(sideColours);
    const uint32_t variantBits = FloorBits(variants);
    const uint32_t levelBits = FloorBits(levels);
    // Rounds up so that every frame number fits: 5 frames take 3 bits. The other counts round
    // down.
    const uint32_t frameBits = CeilBits(frames);
    m_sideColourMask = Mask(sideBits);
    m_sideColourShift = 0;
    m_variantMask = Mask(variantBits);
    m_variantShift = static_cast<uint8_t>(sideBits);
    m_levelMask = Mask(levelBits);
    m_levelShift = static_cast<uint8_t>(sideBits + variantBits);
    m_levelDrop = static_cast<uint8_t>(levelBits >= 4 ? 0 : 4 - levelBits);
    m_frameMask = Mask(frameBits);
    m_frameShift = static_cast<uint8_t>(sideBits + variantBits + levelBits);
    m_frameCount = frames;
    m_sideColourCount = sideColours;
    m_levelCount = levels;
}

uint32_t CTexture::GetFrameIndex(uint32_t selector) const
{
    // Following the SetDimensions example, selector 0x0D013002 has level 13, which drops to 3;
    // frame 2, variant 1 and side colour 3 then give 256 + 96 + 16 + 3 = 371.
    const uint32_t level = ((selector >> 24) & 15) >> m_levelDrop;
    return (selector & m_frameMask) << m_frameShift | level << m_levelShift |
           ((selector >> 16) & m_variantMask) << m_variantShift | ((selector >> 12) & m_sideColourMask);
}

void CTexture::UpdateFlags()
{
    const CTextureFrame* first = GetFrame(0);
    // A texture without a frame 0 ends up with no flags.
    const uint32_t f = first != nullptr ? first->m_flags : 0;
    uint32_t flags = 0;
    if ((f & (CTextureFrame::FlagOneBitAlpha | CTextureFrame::FlagAlpha | CTextureFrame::FlagAlphaBlend)) != 0)
        flags |= FlagAlpha;
    if ((f & CTextureFrame::FlagTextureFlag40) != 0)
        flags |= FlagTextureFlag40;
    if ((f & CTextureFrame::FlagFullDetail) != 0)
        flags |= FlagFullDetail;
    if ((f & CTextureFrame::FlagAlphaMask) != 0)
        flags |= FlagMask | FlagSeparateMask;
    if ((f & CTextureFrame::FlagParam5) != 0)
        flags |= FlagParam5;
    m_flags = flags;
}
