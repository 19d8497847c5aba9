#pragma once

#include "core/TService.h"

#include <cstdint>

class CTexture;
class CTextureFrame;

// What the game logic asks of the texture manager. The graphics subsystem installs its manager (device copies,
// texture files); this interface's own bodies keep textures as frames in memory with no device, read pictures with
// the bitmap codec and load no texture files.
class CTextureService
{
public:
    virtual ~CTextureService() = default;

    // An empty texture of frameCount frames of width x height with its own reference, never shared. bufferSize -1
    // gives every frame width x height pixel words, 0 none, n > 0 n words.
    virtual CTexture* Create(int32_t width, int32_t height, int32_t frameCount, uint32_t flags, const char* name,
                             int32_t bufferSize);
    // The texture of a texture file with one more reference, loading it on first use; with useDefault the default
    // texture stands in for a file that cannot be read. Null without one.
    virtual CTexture* Load(const char* name, int32_t useDefault, const char* requestName, int32_t maxFrames);
    // A picture file (the level preview) as a one-frame texture; null when it cannot be read.
    virtual CTexture* LoadFromFile(const char* path);
    // Drops one reference; at 0 the texture goes. Answers the references left.
    virtual int32_t Release(CTexture* texture);
    // Makes a frame of the texture current for drawing.
    virtual void Select(CTexture* texture, uint32_t selector, int32_t detail);
    // Writes the texture's first frame as a 24-bit bitmap file; 1, or 0 on failure.
    virtual int32_t SaveBitmap(CTexture* texture, const char* path);
    // Towards the device copy of a frame: send a changed rectangle; drop the copy.
    virtual void UpdateRect(CTextureFrame& frame, int32_t left, int32_t top, int32_t right, int32_t bottom);
    virtual void Unload(CTextureFrame& frame);
};

inline CTextureService& TextureService()
{
    return TService<CTextureService>::Get();
}

inline CTexture* TextureCreate(int32_t width, int32_t height, int32_t frameCount, uint32_t flags, const char* name,
                               int32_t bufferSize)
{
    return TextureService().Create(width, height, frameCount, flags, name, bufferSize);
}
inline CTexture* TextureLoad(const char* name, int32_t useDefault, const char* requestName, int32_t maxFrames)
{
    return TextureService().Load(name, useDefault, requestName, maxFrames);
}
inline CTexture* TextureLoadFromFile(const char* path)
{
    return TextureService().LoadFromFile(path);
}
inline int32_t TextureRelease(CTexture* texture)
{
    return TextureService().Release(texture);
}
inline void TextureSelect(CTexture* texture, uint32_t selector, int32_t detail)
{
    TextureService().Select(texture, selector, detail);
}
inline int32_t TextureSaveBitmap(CTexture* texture, const char* path)
{
    return TextureService().SaveBitmap(texture, path);
}
