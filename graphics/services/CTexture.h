#pragma once

#include "core/CStr.h"

#include <cstdint>
#include <vector>

class CTextureFrame;

// A picture resource shared by name: reference counted, with its frames (one reference per element; elements may
// share a frame). Textures come from the texture service (TextureCreate, TextureLoad, TextureLoadFromFile) and go
// back through TextureRelease.
class CTexture
{
public:
    // Texture flags the logic reads or sets.
    enum : uint32_t
    {
        FlagAlpha = 0x80,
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

    int32_t m_refs = 1;
    uint32_t m_flags = 0;
    CStr m_name;

private:
    std::vector<CTextureFrame*> m_frames;
};
