#pragma once

#include "core/CStr.h"

#include <cstdint>
#include <vector>

class CTextureFrame;

// A picture resource shared by name: reference counted, with its frames (one reference per element; elements may
// share a frame). Textures come from the texture service (TextureCreate, TextureLoad, TextureLoadFromFile) and go
// back through TextureRelease.
//
// The frames form an array of up to four dimensions, the side colour varying fastest, then the variant, the level
// and the animation frame; a 32-bit selector picks one: bits 0-11 the animation frame, 12-15 the side colour,
// 16-23 the variant and 24-27 a level 0-15 of which only the top bits count.
class CTexture
{
public:
    // Texture flags.
    enum : uint32_t
    {
        FlagParam5 = 0x02,
        FlagFullDetail = 0x08,
        FlagMask = 0x20,
        FlagTextureFlag40 = 0x40,
        FlagAlpha = 0x80,
        FlagSeparateMask = 0x100,
    };

    CTexture() = default;
    virtual ~CTexture();
    CTexture(const CTexture&) = delete;
    CTexture& operator=(const CTexture&) = delete;

    int32_t GetFrameCount() const { return static_cast<int32_t>(m_frames.size()); }
    // The frame of an element; null outside the frames.
    CTextureFrame* GetFrame(int32_t index) const;
    // Appends a frame element (the texture takes the caller's reference).
    void AddFrame(CTextureFrame* frame);
    // Puts a frame into an element, taking the caller's reference and releasing the one it replaces.
    void SetFrame(int32_t index, CTextureFrame* frame);
    // Releases every frame element.
    void ReleaseFrames();
    // Cuts or extends the frame array to `count` elements (new ones empty, dropped ones released).
    void ResizeFrames(int32_t count);
    // Exchanges the frame arrays of two textures.
    void SwapFrames(CTexture& other) { m_frames.swap(other.m_frames); }

    // Derives the selector masks and shifts from the four counts (powers of two are meant; a frame count that is
    // not one takes the next larger number of bits) and keeps the first three counts.
    void SetDimensions(uint32_t frames, uint32_t sideColours, uint32_t levels, uint32_t variants);
    uint32_t GetFrameIndex(uint32_t selector) const;
    // The texture flags derived from frame 0's flags.
    void UpdateFlags();

    int32_t m_refs = 1;
    // Raised by owners that count their users; nothing here reads it.
    int32_t m_usage = 0;
    uint32_t m_frameMask = 0;
    uint32_t m_sideColourMask = 0;
    uint32_t m_levelMask = 0;
    uint32_t m_variantMask = 0;
    uint8_t m_frameShift = 0;
    uint8_t m_sideColourShift = 0;
    uint8_t m_levelShift = 0;
    uint8_t m_levelDrop = 4;
    uint8_t m_variantShift = 0;
    uint32_t m_flags = 0;
    // The file the texture was loaded from, or "#n#" for a texture made by code; the sort key of the texture list.
    CStr m_name;
    // The name a mesh asked for before a folder was put in front of it (the name itself when none was given).
    CStr m_requestName;
    // Set when the device went while a frame had no copy in memory: the file is read again.
    int32_t m_reloadFlag = 0;
    // Bit c: the images of side colour c were not kept because no player used that colour.
    uint32_t m_skippedSideColours = 0;
    uint32_t m_frameCount = 0;
    uint32_t m_sideColourCount = 0;
    uint32_t m_levelCount = 0;

private:
    std::vector<CTextureFrame*> m_frames;
};
